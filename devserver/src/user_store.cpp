/*
 * Holds the user accounts, loads them from a fixture and checks sign-ins. Passwords are kept as
 * salted PBKDF2 hashes, and the slow derivation is cached for the whole process under a digest of
 * salt and password. Closed accounts stay in the list as blank entries, so their ids are not given
 * out again. The two process-wide caches have their own mutexes, but the store itself takes no
 * lock, so callers must serialize access to it.
 */
#include "tellumo/devserver/user_store.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "tellumo/devserver/crypto.h"

namespace tellumo::devserver {

namespace {

// Enough to make a leaked digest costly, little enough for tests that sign in often.
constexpr int kIterations = 20000;

// The digest that keys a kept derivation: of the salt and the password, so no clear password
// stays in memory.
std::string derivationKey(std::string_view salt, std::string_view password) {
  std::string both;
  // Reserving the full size keeps the string from reallocating, which would leave a copy of the
  // password behind that cleanse() does not reach.
  both.reserve(salt.size() + 1 + password.size());
  // The zero byte separates the parts: without it, "ab" with "c" and "a" with "bc" would share a
  // key.
  both.append(salt).push_back('\0');
  both.append(password);
  std::string key = crypto::sha256(both);
  crypto::cleanse(both);
  return key;
}

// A stand-in is made anew for every test case, with the same accounts signing in with the same
// passwords again and again, and each derivation takes 20,000 rounds: one derivation per salt and
// password serves the whole process.
std::string derive(std::string_view password, std::string_view salt) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> kept;
  const std::string key = derivationKey(salt, password);
  {
    const std::lock_guard lock(mutex);
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
  }
  // Runs outside the lock so that other sign-ins need not wait. Two threads may derive the same
  // value at once; the results are equal, and emplace keeps the first.
  std::string derived = crypto::pbkdf2Sha256(password, salt, kIterations);
  const std::lock_guard lock(mutex);
  // Bounds the memory. Dropping everything costs only repeated derivations, not correctness.
  if (kept.size() >= 4096) kept.clear();
  kept.emplace(key, derived);
  return derived;
}

// A fixture account's hash, with the same salt in every stand-in of the process, so that its
// sign-ins meet the kept derivations.
PasswordHash fixtureHash(std::string_view username, std::string_view password) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> salts;
  // The user name takes the salt's place here, so two accounts with the same password still get
  // different salts.
  const std::string key = derivationKey(username, password);
  std::string salt;
  {
    const std::lock_guard lock(mutex);
    auto [it, added] = salts.try_emplace(key);
    // Filled under the same lock that added the entry, so another thread cannot pick up an empty
    // salt.
    if (added) it->second = crypto::randomBytes(16);
    salt = it->second;
  }
  return PasswordHash::create(password, std::move(salt));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The size check must come first, because this form of std::equal reads as many characters from
  // b as a has. The casts matter because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A missing member and one that is not text both give an empty string, so callers need only one
// check.
std::string textMember(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PasswordHash PasswordHash::create(std::string_view password) {
  return create(password, crypto::randomBytes(16));
}

PasswordHash PasswordHash::create(std::string_view password, std::string salt) {
  PasswordHash hash;
  hash._salt = std::move(salt);
  hash._hash = derive(password, hash._salt);
  return hash;
}

bool PasswordHash::matches(std::string_view password) const {
  // An account without a password has no hash and must match nothing, not even an empty password.
  if (_hash.empty()) return false;
  return crypto::constantTimeEquals(derive(password, _salt), _hash);
}

Identity User::identity() const {
  Identity who;
  who.userId = id;
  who.userType = userType;
  who.username = username;
  who.driverId = driverId;
  return who;
}

// Changes the fixture it is given: clear passwords are wiped and removed. A bad record stops the
// loading, while the accounts before it stay in the store. Records are numbered from 0 in the
// messages.
bool UserStore::load(Json& fixture, std::string* error) {
  auto fault = [error](const std::string& text) {
    if (error) *error = "users.json: " + text;
    return false;
  };
  if (!fixture.is_object() || !fixture.contains("users") || !fixture["users"].is_array()) {
    return fault("expected an object with a \"users\" array");
  }
  std::size_t index = 0;
  for (Json& record : fixture["users"]) {
    const std::string where = "user #" + std::to_string(index++);
    if (!record.is_object()) return fault(where + " is not an object");
    User user;
    const auto id = idFromJson(record.value("id", Json()));
    if (!id || *id <= 0) return fault(where + " has no positive \"id\"");
    user.id = *id;
    user.userType = textMember(record, "user_type");
    user.username = textMember(record, "username");
    if (user.userType.empty() || user.username.empty()) {
      return fault(where + " needs \"user_type\" and \"username\"");
    }
    // byLogin ignores case and also looks at e-mail addresses, so "Anna" clashes with an earlier
    // "anna" or with an account whose e-mail is that text.
    if (byId(user.id) || byLogin(user.username)) return fault(where + " repeats an id or name");
    user.email = textMember(record, "email");
    user.firstName = textMember(record, "first_name");
    user.lastName = textMember(record, "last_name");
    user.companyName = textMember(record, "company_name");
    if (record.contains("driver_id")) {
      user.driverId = idFromJson(record["driver_id"]);
      if (!user.driverId) return fault(where + " has a \"driver_id\" that is not a number");
    }
    if (auto it = record.find("password"); it != record.end()) {
      if (!it->is_string()) return fault(where + " has a \"password\" that is not text");
      auto& clear = it->get_ref<std::string&>();
      user.password = fixtureHash(user.username, clear);
      // Overwritten before the erase, since erasing only frees the memory and leaves the
      // characters in it.
      crypto::cleanse(clear);
      record.erase("password");
    }
    // Copied after the password is gone, so the kept record does not contain it.
    user.record = record;
    _users.push_back(std::move(user));
  }
  return true;
}

const User* UserStore::byId(std::int64_t id) const {
  for (const User& user : _users) {
    if (user.id == id && !user.removed) return &user;
  }
  return nullptr;
}

// The const_cast is valid because this method is not const, so the users it reaches are not const
// either.
User* UserStore::byIdForUpdate(std::int64_t id) { return const_cast<User*>(byId(id)); }

bool UserStore::remove(std::int64_t id) {
  User* user = byIdForUpdate(id);
  if (!user) return false;
  // Replaces the account with a blank one. Its id still counts when add() picks the next number,
  // and the empty name and e-mail cannot match a login, so both can be used again.
  User closed;
  closed.id = user->id;
  closed.removed = true;
  *user = std::move(closed);
  return true;
}

const User* UserStore::byLogin(std::string_view userNameOrEmail) const {
  if (userNameOrEmail.empty()) return nullptr;
  for (const User& user : _users) {
    if (equalsIgnoringCase(user.username, userNameOrEmail) ||
        (!user.email.empty() && equalsIgnoringCase(user.email, userNameOrEmail))) {
      return &user;
    }
  }
  return nullptr;
}

const User* UserStore::authenticate(std::string_view userNameOrEmail,
                                    std::string_view password) const {
  // A null result does not tell the caller whether the login is unknown or the password wrong.
  const User* user = byLogin(userNameOrEmail);
  if (!user) {
    // Same work as for a real account, so timing does not tell which logins exist.
    static const PasswordHash decoy = PasswordHash::create("decoy");
    (void)decoy.matches(password);
    return nullptr;
  }
  return user->password.matches(password) ? user : nullptr;
}

User& UserStore::add(User user) {
  if (user.id == 0) {
    std::int64_t next = 1;
    // Removed accounts count too: with ids 3 and a closed 7, the new account gets 8. An empty
    // store starts at 1.
    for (const User& existing : _users) next = std::max(next, existing.id + 1);
    user.id = next;
  }
  // An id set by the caller is stored without a duplicate check, so the caller must make sure that
  // it is free.
  _users.push_back(std::move(user));
  return _users.back();
}

}  // namespace tellumo::devserver
