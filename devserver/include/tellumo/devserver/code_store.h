#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tellumo::devserver {

// One-time codes (e-mail verification, two-factor) kept and checked on the server only.
// A code is good once; after kMaxAttempts wrong tries it is void. Safe from any thread.
class CodeStore final {
 public:
  static constexpr int kMaxAttempts = 5;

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
  struct Entry {
    std::string code;
    int attemptsLeft = kMaxAttempts;
  };
  mutable std::mutex _mutex;
  std::map<std::pair<std::string, std::string>, Entry> _codes;
};

}  // namespace tellumo::devserver
