// A signed-in user's security: the login history and its sessions, sign-out, the password
// check, the password change and closing the account.
#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>

#include "endpoints/account_security.h"
#include "endpoints/endpoints.h"
#include "endpoints/field_limits.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Wrong tries in a row before the check locks for kPasswordLockSeconds.
constexpr int kPasswordTries = 5;
constexpr std::int64_t kPasswordLockSeconds = 60;
constexpr std::size_t kMinNewPasswordLength = 8;

std::int64_t securityNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Takes what follows the first run of spaces: in "Bearer  abc" the space is at 6 and the token
// starts at 8. A header without a space gives an empty token.
std::string securityBearer(const Request& request) {
  const std::string value = request.header("Authorization");
  const auto space = value.find(' ');
  if (space == std::string::npos) return {};
  const auto start = value.find_first_not_of(' ', space);
  return start == std::string::npos ? std::string() : value.substr(start);
}

// Throws a 404 when the token's user has no account. The reference points into the user store,
// whose addresses stay valid.
const User& securityCaller(const Request& request, DevState& state) {
  const User* user = state.users.byId(request.identity().userId);
  if (!user) throw HttpError(404, "User not found");
  return *user;
}

// A password member of the body as sent; empty when absent or not text.
std::string securityPassword(const Json& body, const char* name) {
  // Checked before the text is used, so an oversized password is never hashed.
  if (auto refused = refuseOversizedFields(body, {{name, kShortFieldBytes}})) {
    throw HttpError(413, std::string(name) + " is too long");
  }
  return text(body, name);
}

Reply loginHistory(const Request& request, DevState& state) {
  Json entries = Json::array();
  for (const LoginHistory::Entry& entry : state.loginHistory.of(request.identity().userId)) {
    entries.push_back(LoginHistory::toJson(entry));
  }
  Json reply = Json::object();
  reply["loginHistory"] = std::move(entries);
  return ok(std::move(reply));
}

// Ends one of the caller's sessions: its token stops working and it leaves the list.
Reply endSession(const Request& request, DevState& state) {
  const auto id = idFromJson(Json(request.param("id")));
  // Only the caller's own entries are searched, so another user's id gets the same 404 as an
  // unknown or malformed one.
  const auto taken = id ? state.loginHistory.take(request.identity().userId, *id) : std::nullopt;
  if (!taken) return fail(404, "Session not found");
  // Seeded entries have no digest and are just removed. The result is ignored because the session
  // may have expired already.
  if (!taken->tokenDigest.empty()) (void)state.sessions.revokeDigest(taken->tokenDigest);
  return ok(Json{{"message", "Session terminated"}});
}

// Ends only the session of this request's token; its entry stays in the login history.
Reply logout(const Request& request, DevState& state) {
  (void)state.sessions.revoke(securityBearer(request));
  return ok(Json{{"message", "Logged out successfully"}});
}

// The body's `password` checked for the caller: a refusal, or none when it is right.
std::optional<Reply> securityRefusedPassword(const Request& request, DevState& state,
                                             const User& user) {
  std::string password = securityPassword(request.body, "password");
  // Answered before the check, so a missing password does not use up a try.
  if (password.empty()) return refusal(400, "password is required");
  const PasswordCheck check = checkCallerPassword(state, user, password);
  crypto::cleanse(password);
  if (check == PasswordCheck::locked) return refusal(429, "Too many attempts. Try again later.");
  if (check == PasswordCheck::wrong) return refusal(401, "Incorrect password");
  return std::nullopt;
}

Reply verifyPassword(const Request& request, DevState& state) {
  const User& user = securityCaller(request, state);
  if (auto refused = securityRefusedPassword(request, state, user)) return *refused;
  return ok(Json{{"verified", true}});
}

// A wrong current password is a refusal the form shows (200 with `success` false).
Reply changePassword(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const User& user = securityCaller(request, state);
  const Json& body = request.body;
  if (!securityNamesCaller(me, user, body.value("userId", Json()))) {
    return fail(403, "Access denied");
  }
  std::string current = securityPassword(body, "currentPassword");
  std::string next = securityPassword(body, "newPassword");
  auto wipe = [&] {
    crypto::cleanse(current);
    crypto::cleanse(next);
  };
  // From here on, each way out wipes both passwords first.
  if (current.empty() || next.empty()) {
    wipe();
    return refusal(400, "currentPassword and newPassword are required");
  }
  // Checked before the new password's length, so a wrong current password counts as a try whatever
  // the new one is.
  const PasswordCheck check = checkCallerPassword(state, user, current);
  Json refused = Json::object();
  refused["success"] = false;
  if (check != PasswordCheck::right) {
    wipe();
    if (check == PasswordCheck::locked) return refusal(429, "Too many attempts. Try again later.");
    refused["message"] = "Current password is incorrect";
    return ok(std::move(refused));
  }
  // size() counts bytes: 7 are refused, 8 pass. The current password was right by now, so its
  // failed tries are already cleared.
  if (next.size() < kMinNewPasswordLength) {
    wipe();
    refused["message"] = "New password must be at least 8 characters";
    return ok(std::move(refused));
  }
  // `user` is a const view of the same entry, so the change needs the store's mutable access. The
  // hash is made before wipe() empties `next`.
  state.users.byIdForUpdate(user.id)->password = PasswordHash::create(next);
  wipe();
  // Whoever signed in with the old password elsewhere is out; the one who changed it stays.
  (void)state.sessions.revokeOtherSessions(user.id, securityBearer(request));
  return ok(Json{{"message", "Password changed successfully"}});
}

// Closes the account: the user, every session and the history go.
Reply deleteAccount(const Request& request, DevState& state) {
  const User& user = securityCaller(request, state);
  if (auto refused = securityRefusedPassword(request, state, user)) return *refused;
  // Copied because remove() empties the entry that `user` refers to, while the id is needed for
  // each step.
  const std::int64_t id = user.id;
  (void)state.sessions.revokeUser(id);
  state.loginHistory.removeUser(id);
  // The password check above made this entry, so it can only be dropped after it.
  state.passwordChecks.erase(id);
  state.accountProfiles.erase(id);
  (void)state.users.remove(id);
  return ok(Json{{"message", "Account deleted successfully"}});
}

}  // namespace

bool securityNamesCaller(const Identity& me, const User& user, const Json& named) {
  // Ids are tried first; only text goes on to be compared with the user name and e-mail, ignoring
  // ASCII case.
  if (me.owns(named)) return true;
  if (!named.is_string()) return false;
  const std::string value = lowerAscii(named.get<std::string>());
  // The test for an empty e-mail keeps an empty name from matching an account that has none.
  return value == lowerAscii(user.username) ||
         (!user.email.empty() && value == lowerAscii(user.email));
}

PasswordCheck checkCallerPassword(DevState& state, const User& user, std::string_view password) {
  // A first check creates the entry with no failures and no lock.
  DevState::PasswordChecks& tries = state.passwordChecks[user.id];
  // While locked, the password is not compared, and further tries do not lengthen the lock.
  if (tries.lockedUntil > securityNowSeconds()) return PasswordCheck::locked;
  if (!user.password.matches(password)) {
    // The fifth wrong try still answers `wrong` and sets the lock. Set at second 1000, it holds
    // until 1060, when five new tries begin. Failures do not fade with time: only a lock or a
    // right password clears them.
    if (++tries.failures >= kPasswordTries) {
      tries.failures = 0;
      tries.lockedUntil = securityNowSeconds() + kPasswordLockSeconds;
    }
    return PasswordCheck::wrong;
  }
  tries = {};
  return PasswordCheck::right;
}

namespace {

constexpr std::int64_t kJoinCodeProbeWindowSeconds = 60;
// Sessions whose lookups are remembered at once; the ones with nothing recent go first.
constexpr std::size_t kJoinCodeProbeSessions = 4096;

// Gives the times of the session's lookups in the last minute, oldest first, creating an empty
// list for a new session. Callers may therefore use its size as the count.
std::deque<std::int64_t>& joinCodeProbesOf(DevState& state, const Request& request) {
  const std::int64_t since = securityNowSeconds() - kJoinCodeProbeWindowSeconds;
  auto& probes = state.joinCodeProbes;
  // The sweep runs only when the map is full. It drops sessions with no lookup inside the window;
  // if none can go, the first in the map makes room.
  if (probes.size() >= kJoinCodeProbeSessions) {
    for (auto it = probes.begin(); it != probes.end();) {
      it = it->second.empty() || it->second.back() <= since ? probes.erase(it) : std::next(it);
    }
    if (probes.size() >= kJoinCodeProbeSessions) probes.erase(probes.begin());
  }
  // Keyed by digest, so the token itself is not kept here.
  std::deque<std::int64_t>& mine = probes[SessionStore::digestOf(securityBearer(request))];
  while (!mine.empty() && mine.front() <= since) mine.pop_front();
  return mine;
}

}  // namespace

std::optional<Reply> refuseJoinCodeProbe(DevState& state, const Request& request) {
  // With lookups at seconds 100, 110, 120, 130 and 140, one at 150 is refused. At 160 the one from
  // 100 has left the window, four remain, and it goes ahead.
  if (joinCodeProbesOf(state, request).size() <
      static_cast<std::size_t>(kJoinCodeProbesPerMinute)) {
    return std::nullopt;
  }
  return refusal(429, "Too many attempts. Try again later.");
}

void countJoinCodeProbe(DevState& state, const Request& request) {
  // Call this after refuseJoinCodeProbe() gave no refusal; that check alone counts nothing.
  joinCodeProbesOf(state, request).push_back(securityNowSeconds());
}

std::string openSignInSession(DevState& state, const User& user, const Request& request) {
  std::string token = state.sessions.issue(user.identity());
  std::optional<std::string> agent;
  // Tested on the raw request so that a missing header is stored as none rather than as empty
  // text. A long one is cut to kShortFieldBytes.
  if (request.raw && request.raw->has_header("User-Agent")) {
    agent = request.header("User-Agent").substr(0, kShortFieldBytes);
  }
  (void)state.loginHistory.record(user.identity(), messengerStamp(0), std::move(agent), token);
  return token;
}

void seedLoginHistory(DevState& state) {
  const Json& fixture = state.fixtures.file("login_history.json");
  if (!fixture.is_object() || !fixture.contains("entries")) return;
  // Recorded without a token, so ending such an entry revokes nothing. An entry without a user_id
  // looks up id 0.
  for (const Json& entry : fixture.at("entries")) {
    const User* user = state.users.byId(entry.value("user_id", std::int64_t(0)));
    if (!user) continue;
    std::optional<std::string> agent;
    if (entry.contains("userAgent") && entry.at("userAgent").is_string()) {
      agent = entry.at("userAgent").get<std::string>();
    }
    (void)state.loginHistory.record(
        user->identity(), messengerStamp(entry.value("minutes_ago", 0.0) * 60), std::move(agent));
  }
}

void addAccountSecurity(Router& router) {
  // Only the body rule changes: these routes still need a bearer token, and their handlers can
  // rely on a JSON object body. Password tries are limited by checkCallerPassword(), not by
  // guessesBy.
  const RouteOptions required{.body = BodyRule::Required};
  router.get("/api/auth/login-history", &loginHistory);
  router.del("/api/auth/active-sessions/:id", &endSession);
  router.post("/api/auth/logout", &logout);
  router.post("/api/auth/verify-password", required, &verifyPassword);
  router.put("/api/auth/change-password", required, &changePassword);
  router.post("/api/auth/account-delete", required, &deleteAccount);
}

}  // namespace tellumo::devserver::endpoints
