/*
 * Keeps logins in memory, each with its user and a digest of the session token instead of the
 * token itself. Reading gives copies, newest first, while taking an entry removes it and hands it
 * over. When a session changes its token, rebind moves the entry to the new digest. None of the
 * methods locks, so calls from several threads must be serialized by the caller.
 */
#include "tellumo/devserver/login_history.h"

#include <algorithm>

#include "tellumo/devserver/session_store.h"

namespace tellumo::devserver {

std::string LoginHistory::digestOf(std::string_view token) {
  return token.empty() ? std::string() : SessionStore::digestOf(token);
}

std::int64_t LoginHistory::record(const Identity& who, std::string loginTime,
                                  std::optional<std::string> userAgent, std::string_view token) {
  Entry entry;
  // Removing entries leaves the counter alone, so an id is not handed out again.
  entry.id = _nextId++;
  entry.userId = who.userId;
  entry.username = who.username;
  entry.loginTime = std::move(loginTime);
  entry.userAgent = std::move(userAgent);
  entry.tokenDigest = digestOf(token);
  _entries.push_back(std::move(entry));
  return _entries.back().id;
}

std::vector<LoginHistory::Entry> LoginHistory::of(std::int64_t userId) const {
  std::vector<Entry> mine;
  for (const Entry& entry : _entries) {
    if (entry.userId == userId) mine.push_back(entry);
  }
  // The stamps share one UTC form, so their text order is their time order.
  std::stable_sort(mine.begin(), mine.end(), [](const Entry& a, const Entry& b) {
    if (a.loginTime != b.loginTime) return a.loginTime > b.loginTime;
    // Logins with the same stamp fall back to the id, the later one first.
    return a.id > b.id;
  });
  return mine;
}

std::optional<LoginHistory::Entry> LoginHistory::take(std::int64_t userId, std::int64_t id) {
  const auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) {
    // Both must match, so another user's entry looks the same as an unknown id.
    return entry.id == id && entry.userId == userId;
  });
  if (it == _entries.end()) return std::nullopt;
  Entry taken = std::move(*it);
  _entries.erase(it);
  return taken;
}

void LoginHistory::rebind(std::string_view oldToken, std::string_view newToken) {
  const std::string oldDigest = digestOf(oldToken);
  // Entries recorded without a token have an empty digest; without this check an empty old token
  // would match them all.
  if (oldDigest.empty()) return;
  for (Entry& entry : _entries) {
    if (entry.tokenDigest == oldDigest) entry.tokenDigest = digestOf(newToken);
  }
}

void LoginHistory::removeUser(std::int64_t userId) {
  std::erase_if(_entries, [userId](const Entry& entry) { return entry.userId == userId; });
}

// The user id and the token digest are left out of the JSON.
Json LoginHistory::toJson(const Entry& entry) {
  Json json = Json::object();
  json["id"] = entry.id;
  json["loginTime"] = entry.loginTime;
  if (entry.userAgent) json["userAgent"] = *entry.userAgent;
  json["username"] = entry.username;
  return json;
}

}  // namespace tellumo::devserver
