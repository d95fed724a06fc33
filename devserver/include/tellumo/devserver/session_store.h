#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tellumo/devserver/identity.h"

namespace tellumo::devserver {

// Bearer tokens of signed-in users. A token has the three dot-separated parts clients
// expect (the middle one carries the user's claims as base64url JSON, which the client
// reads its ids and user name from); what makes it valid is its random last part and
// its presence here, never its payload. Only a digest of each token is kept.
// Safe to use from any thread.
class SessionStore final {
 public:
  // A sign-in beyond this many live sessions of one user ends that user's oldest one.
  static constexpr std::size_t kMaxSessionsPerUser = 64;
  // How long a token is good for unless set otherwise: a month.
  static constexpr std::int64_t kDefaultLifetimeSeconds = 30LL * 24 * 60 * 60;

  // Tokens issued more than this long ago are unknown from then on (0 or less: the default).
  void setLifetimeSeconds(std::int64_t seconds);
  [[nodiscard]] std::int64_t lifetimeSeconds() const;
  // Moves the issue time of a live token `seconds` into the past (tests).
  void ageForTesting(std::string_view token, std::int64_t seconds);

  [[nodiscard]] std::string issue(const Identity& who);
  // The token's user while it is live; an unknown or expired token gives none.
  [[nodiscard]] std::optional<Identity> lookup(std::string_view token) const;
  bool revoke(std::string_view token);
  // The same by the digest that digestOf() gives for the token.
  bool revokeDigest(const std::string& digest);
  [[nodiscard]] static std::string digestOf(std::string_view token);
  // Ends every session of a user; returns how many there were.
  int revokeUser(std::int64_t userId);
  // Ends every session of a user but the one of `keptToken`; returns how many ended.
  int revokeOtherSessions(std::int64_t userId, std::string_view keptToken);
  [[nodiscard]] std::size_t size() const;

 private:
  struct Session {
    Identity who;
    std::int64_t issuedAt = 0;  // seconds of the steady clock
  };

  mutable std::mutex _mutex;
  std::int64_t _lifetime = kDefaultLifetimeSeconds;
  // Mutable: a lookup forgets an expired session.
  mutable std::unordered_map<std::string, Session> _byDigest;
  // Each user's live digests, oldest first.
  mutable std::unordered_map<std::int64_t, std::deque<std::string>> _byUser;
};

}  // namespace tellumo::devserver
