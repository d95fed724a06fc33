#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tellumo/devserver/identity.h"
#include "tellumo/engine/json.h"

namespace tellumo::devserver {

// The sign-ins of every account. An entry made by a sign-in is tied to the session it opened
// (by a digest of its token, never the token); seeded entries belong to no session.
// Not locked: reach it through DevServer::withState or from a handler.
class LoginHistory final {
 public:
  struct Entry {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string username;
    std::string loginTime;  // "2025-03-01T09:30:00.000Z"
    std::optional<std::string> userAgent;
    std::string tokenDigest;  // empty: no session
  };

  // Adds an entry and returns its id; `token` may be empty.
  std::int64_t record(const Identity& who, std::string loginTime,
                      std::optional<std::string> userAgent, std::string_view token = {});
  // The user's entries, newest first.
  [[nodiscard]] std::vector<Entry> of(std::int64_t userId) const;
  // Takes the user's entry out of the history; none when the user has no such entry.
  std::optional<Entry> take(std::int64_t userId, std::int64_t id);
  // The session of `oldToken` goes on under `newToken` (a renewed token).
  void rebind(std::string_view oldToken, std::string_view newToken);
  void removeUser(std::int64_t userId);

  // {id, loginTime, userAgent (only when one came), username}
  [[nodiscard]] static Json toJson(const Entry& entry);
  [[nodiscard]] static std::string digestOf(std::string_view token);

 private:
  std::vector<Entry> _entries;
  std::int64_t _nextId = 1;
};

}  // namespace tellumo::devserver
