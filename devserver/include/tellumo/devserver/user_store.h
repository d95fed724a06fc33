#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "tellumo/devserver/identity.h"
#include "tellumo/engine/json.h"

namespace tellumo::devserver {

// A salted PBKDF2-SHA-256 digest; the password itself is never kept.
class PasswordHash final {
 public:
  [[nodiscard]] static PasswordHash create(std::string_view password);
  // With a salt of the caller's (16 random bytes, as `create` takes).
  [[nodiscard]] static PasswordHash create(std::string_view password, std::string salt);
  [[nodiscard]] bool matches(std::string_view password) const;
  [[nodiscard]] bool empty() const { return _hash.empty(); }

 private:
  std::string _salt;
  std::string _hash;
};

struct User {
  std::int64_t id = 0;
  std::string userType;  // "Business" or "Driver"
  std::string username;
  std::string email;
  std::string firstName;
  std::string lastName;
  std::string companyName;
  std::optional<std::int64_t> driverId;
  Json record = Json::object();  // every fixture member but the password, in fixture order
  PasswordHash password;
  bool removed = false;

  [[nodiscard]] Identity identity() const;
};

// The accounts, seeded from users.json: {"users": [{"id", "user_type", "username",
// "email", "first_name", "last_name", "company_name", "driver_id", "password", ...}]}.
// Not locked: reach it through DevServer::withState or from a handler.
class UserStore final {
 public:
  // Takes the records of a users fixture; the clear-text passwords in `fixture` are hashed
  // and wiped. False, with `error` set, on a record without id, user type or user name,
  // or with an id or user name that is already taken.
  [[nodiscard]] bool load(Json& fixture, std::string* error);

  [[nodiscard]] const User* byId(std::int64_t id) const;
  [[nodiscard]] User* byIdForUpdate(std::int64_t id);
  // By user name or e-mail, ignoring case.
  [[nodiscard]] const User* byLogin(std::string_view userNameOrEmail) const;
  // The user when the password is right; takes as long for an unknown login.
  [[nodiscard]] const User* authenticate(std::string_view userNameOrEmail,
                                         std::string_view password) const;

  // For registration: an id of 0 gets the next free one. Returns the stored user, whose
  // address stays valid while the store lives.
  User& add(User user);
  // Closes an account for good: it no longer signs in or is found, and its name and e-mail
  // are free again. The entry stays (empty), so other users' addresses stay valid.
  bool remove(std::int64_t id);
  [[nodiscard]] const std::deque<User>& all() const { return _users; }

 private:
  std::deque<User> _users;
};

}  // namespace tellumo::devserver
