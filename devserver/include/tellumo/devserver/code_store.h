#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tellumo::devserver {

// One-time codes (e-mail verification, two-factor) kept and checked on the server only.
// A code is good once; after kMaxAttempts wrong tries it is void. At most kMaxCodes are
// pending: a new one beyond that voids the oldest. Safe from any thread.
class CodeStore final {
 public:
  static constexpr int kMaxAttempts = 5;
  static constexpr std::size_t kMaxCodes = 4096;

  // A fresh random code of `digits` digits for a subject (a user id or an e-mail) and a
  // purpose ("email_verification", "two_factor", ...); replaces an earlier one.
  [[nodiscard]] std::string issue(const std::string& subject, const std::string& purpose,
                                  int digits = 6);
  // `digits` random decimal digits, each equally likely.
  [[nodiscard]] static std::string randomDigits(int digits);
  // A known code, for demo accounts that have no mailbox.
  void set(const std::string& subject, const std::string& purpose, const std::string& code);
  [[nodiscard]] bool verify(const std::string& subject, const std::string& purpose,
                            std::string_view code);
  // Replaces a pending code but keeps its tries left, so that sending a code again grants
  // no fresh guesses. False when none is pending.
  bool renew(const std::string& subject, const std::string& purpose, const std::string& code);
  // What was "sent", for tests that play the user reading their mail.
  [[nodiscard]] std::optional<std::string> peek(const std::string& subject,
                                                const std::string& purpose) const;

 private:
  using Key = std::pair<std::string, std::string>;
  struct Entry {
    std::string code;
    int attemptsLeft = kMaxAttempts;
    std::uint64_t serial = 0;
  };
  void voidOldest();

  mutable std::mutex _mutex;
  std::map<Key, Entry> _codes;
  // Keys in the order their codes were set; an item whose serial no longer matches is stale.
  std::deque<std::pair<Key, std::uint64_t>> _order;
  std::uint64_t _serial = 0;
};

}  // namespace tellumo::devserver
