/*
 * Issues session tokens and answers whose session a token stands for. Sessions are stored under
 * the token's digest, and a second map lists each user's digests from oldest to newest; both are
 * guarded by one mutex and must be changed together. Expiry is checked when a token is looked up,
 * not by a timer. Revoking works by token, by digest, for a whole user, or for all of a user's
 * sessions but one.
 */
#include "tellumo/devserver/session_store.h"

#include <algorithm>
#include <chrono>

#include "tellumo/devserver/crypto.h"
#include "tellumo/engine/json.h"

namespace tellumo::devserver {

namespace {

Json claimsOf(const Identity& who) {
  Json claims = Json::object();
  claims["id"] = who.userId;
  claims["user_id"] = who.userId;
  claims["username"] = who.username;
  claims["user_type"] = who.userType;
  if (who.driverId) claims["driver_id"] = *who.driverId;
  // Wall-clock time, for whoever reads the token. Expiry does not use it but relies on
  // steadySeconds(), which changes to the system clock cannot disturb.
  claims["iat"] = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return claims;
}

std::int64_t steadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void SessionStore::setLifetimeSeconds(std::int64_t seconds) {
  std::lock_guard lock(_mutex);
  // Takes effect for sessions already issued too, because lookup compares their age with the
  // current value.
  _lifetime = seconds > 0 ? seconds : kDefaultLifetimeSeconds;
}

std::int64_t SessionStore::lifetimeSeconds() const {
  std::lock_guard lock(_mutex);
  return _lifetime;
}

void SessionStore::ageForTesting(std::string_view token, std::int64_t seconds) {
  std::lock_guard lock(_mutex);
  const auto it = _byDigest.find(digestOf(token));
  // Moving the issue time back makes the session look older without waiting.
  if (it != _byDigest.end()) it->second.issuedAt -= seconds;
}

std::string SessionStore::issue(const Identity& who) {
  static const std::string header = crypto::base64Url(R"({"alg":"none","typ":"JWT"})");
  const std::string payload = crypto::base64Url(claimsOf(who).dump());
  // 32 random bytes: the only part of the token nobody can guess.
  std::string token = header + "." + payload + "." + crypto::toHex(crypto::randomBytes(32));
  std::string digest = digestOf(token);
  std::lock_guard lock(_mutex);
  _byDigest[digest] = Session{who, steadySeconds()};
  std::deque<std::string>& mine = _byUser[who.userId];
  mine.push_back(std::move(digest));
  if (mine.size() > kMaxSessionsPerUser) {
    // The list holds the oldest digest in front, and it must be erased from the map before
    // pop_front() destroys it.
    _byDigest.erase(mine.front());
    mine.pop_front();
  }
  return token;
}

std::optional<Identity> SessionStore::lookup(std::string_view token) const {
  if (token.empty()) return std::nullopt;
  const std::string digest = digestOf(token);
  std::lock_guard lock(_mutex);
  const auto it = _byDigest.find(digest);
  if (it == _byDigest.end()) return std::nullopt;
  // An age equal to the lifetime already counts as expired: with 60 seconds, a session issued at
  // 100 works until 159 and is refused at 160.
  if (steadySeconds() - it->second.issuedAt >= _lifetime) {
    // Expired: gone as if revoked, from the user's list too.
    if (const auto user = _byUser.find(it->second.who.userId); user != _byUser.end()) {
      std::deque<std::string>& mine = user->second;
      mine.erase(std::remove(mine.begin(), mine.end(), digest), mine.end());
      if (mine.empty()) _byUser.erase(user);
    }
    _byDigest.erase(it);
    return std::nullopt;
  }
  return it->second.who;
}

std::string SessionStore::digestOf(std::string_view token) { return crypto::sha256(token); }

bool SessionStore::revoke(std::string_view token) { return revokeDigest(digestOf(token)); }

bool SessionStore::revokeDigest(const std::string& digest) {
  std::lock_guard lock(_mutex);
  const auto it = _byDigest.find(digest);
  if (it == _byDigest.end()) return false;
  // The user's list is tidied while the iterator still gives access to the user id; erasing the
  // session first would invalidate it.
  if (const auto user = _byUser.find(it->second.who.userId); user != _byUser.end()) {
    std::deque<std::string>& mine = user->second;
    mine.erase(std::remove(mine.begin(), mine.end(), digest), mine.end());
    if (mine.empty()) _byUser.erase(user);
  }
  _byDigest.erase(it);
  return true;
}

int SessionStore::revokeUser(std::int64_t userId) {
  std::lock_guard lock(_mutex);
  _byUser.erase(userId);
  int count = 0;
  // Goes through the sessions themselves and counts what it erases, including expired ones that no
  // lookup has removed yet.
  for (auto it = _byDigest.begin(); it != _byDigest.end();) {
    if (it->second.who.userId == userId) {
      it = _byDigest.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

int SessionStore::revokeOtherSessions(std::int64_t userId, std::string_view keptToken) {
  const std::string kept = digestOf(keptToken);
  std::lock_guard lock(_mutex);
  const auto user = _byUser.find(userId);
  if (user == _byUser.end()) return 0;
  int count = 0;
  std::deque<std::string> remaining;
  // If the kept token is not in this user's list, nothing matches and all of the user's sessions
  // end.
  for (std::string& digest : user->second) {
    if (digest == kept) {
      remaining.push_back(std::move(digest));
    } else {
      count += static_cast<int>(_byDigest.erase(digest));
    }
  }
  if (remaining.empty()) {
    _byUser.erase(user);
  } else {
    user->second = std::move(remaining);
  }
  return count;
}

std::size_t SessionStore::size() const {
  std::lock_guard lock(_mutex);
  // Expired sessions count until a lookup or a revocation removes them.
  return _byDigest.size();
}

}  // namespace tellumo::devserver
