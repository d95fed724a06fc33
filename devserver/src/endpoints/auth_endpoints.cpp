// Sign-in with password, static two-factor code and e-mailed code; the start-up
// two-factor check; token renewal; the user's settings; the driver's location reports.
#include <algorithm>
#include <string>

#include "endpoints/account_security.h"
#include "endpoints/auth_routes.h"
#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kEmailPurpose = "two_factor_email";
// Set by a right password, so the static code alone never opens a session. Its tries are
// the tries of that sign-in: wrong codes use them up and then the sign-in starts over.
constexpr const char* kStaticPendingPurpose = "two_factor_static_pending";
// Wrong static codes against one session at the start-up unlock, keyed by its token.
constexpr const char* kUnlockPurpose = "two_factor_unlock";
constexpr const char* kLockedMessage = "Too many wrong codes. Please sign in again";

Reply withStatus(int status, Json body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

bool flag(const Json& record, const char* name) {
  const auto it = record.find(name);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

bool twoFactorOn(const User& user) { return flag(user.record, "two_factor_enabled"); }

std::string twoFactorMethod(const User& user) {
  const std::string method = text(user.record, "two_factor_method");
  return method.empty() ? "email" : method;
}

bool staticCodeMatches(const User& user, const std::string& code) {
  const std::string expected = text(user.record, "two_factor_code");
  return !expected.empty() && crypto::constantTimeEquals(expected, code);
}

// The account as the client sees it: never the codes kept for it.
Json publicUser(const User& user) {
  Json record = user.record;
  record.erase("two_factor_code");
  record.erase("demo_email_code");
  if (!record.contains("name")) {
    std::string name = user.firstName;
    if (!user.lastName.empty()) name += (name.empty() ? "" : " ") + user.lastName;
    record["name"] = name.empty() ? user.username : name;
  }
  record["two_factor_enabled"] = twoFactorOn(user);
  return record;
}

Reply signedIn(const User& user, DevState& state, const Request& request, const char* message) {
  Json body = Json::object();
  body["message"] = message;
  body["token"] = openSignInSession(state, user, request);
  body["user"] = publicUser(user);
  return ok(std::move(body));
}

Reply twoFactorRequest(const User& user, const char* step, const char* message) {
  Json body = Json::object();
  body["success"] = false;
  body["requiresTwoFA"] = true;
  body["step"] = step;
  body["userId"] = user.id;
  body["message"] = message;
  return withStatus(202, std::move(body));
}

std::string bearer(const Request& request) {
  const std::string value = request.header("Authorization");
  const auto space = value.find(' ');
  if (space == std::string::npos) return {};
  const auto start = value.find_first_not_of(' ', space);
  return start == std::string::npos ? std::string() : value.substr(start);
}

// One wrong code against a pending challenge; true while the challenge still stands.
bool challengeSurvivesWrongCode(DevState& state, const std::string& subject, const char* purpose) {
  (void)state.codes.verify(subject, purpose, "");
  return state.codes.peek(subject, purpose).has_value();
}

// Voids what an earlier sign-in left pending, so each one starts over.
void clearChallenges(DevState& state, const std::string& subject) {
  for (const char* purpose : {kStaticPendingPurpose, kEmailPurpose}) {
    if (const auto pending = state.codes.peek(subject, purpose)) {
      (void)state.codes.verify(subject, purpose, *pending);
    }
  }
}

// "Sends" the e-mail code. Demo accounts have no mailbox, so theirs is known. Sending it
// again keeps the tries left of the code it replaces.
Reply startEmailStep(const User& user, DevState& state, bool again = false) {
  const std::string subject = std::to_string(user.id);
  std::string code = text(user.record, "demo_email_code");
  if (code.empty()) code = CodeStore::randomDigits(kMailedCodeDigits);
  if (!again || !state.codes.renew(subject, kEmailPurpose, code)) {
    state.codes.set(subject, kEmailPurpose, code);
  }
  return twoFactorRequest(user, "email_code", "A verification code has been sent to your email");
}

std::optional<Reply> wrongSide(const User& user, const Json& body) {
  if (flag(body, "isMovexaMode") && user.userType != "Driver") {
    return refusal(403, "This account is not a driver account");
  }
  return std::nullopt;
}

Reply login(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string login = text(body, "email");
  std::string password = text(body, "password");
  if (login.empty() || password.empty()) {
    return refusal(400, "Email and password are required");
  }
  const User* user = state.users.authenticate(login, password);
  crypto::cleanse(password);
  if (!user) return refusal(401, "Invalid email or password");
  if (auto refused = wrongSide(*user, body)) return *refused;
  if (user->record.contains("email_verified") && !flag(user->record, "email_verified")) {
    Json reply = Json::object();
    reply["success"] = false;
    reply["requiresEmailVerification"] = true;
    reply["userId"] = user->id;
    reply["message"] = "Please verify your email address first";
    return withStatus(403, std::move(reply));
  }
  if (!twoFactorOn(*user)) return signedIn(*user, state, request, "Login successful");

  const std::string subject = std::to_string(user->id);
  const std::string method = twoFactorMethod(*user);
  const std::string code = text(body, "twoFACode");
  if (method == "email" || code.empty()) {
    clearChallenges(state, subject);
    if (method == "email") return startEmailStep(*user, state);
    (void)state.codes.issue(subject, kStaticPendingPurpose, kMailedCodeDigits);
    return twoFactorRequest(*user, "static_code", "Please enter your 2FA code");
  }
  // The code step of a sign-in whose password step asked for it, within that step's tries.
  const auto pending = state.codes.peek(subject, kStaticPendingPurpose);
  if (!pending) return refusal(401, "No sign-in is waiting for a code. Please sign in again");
  if (!staticCodeMatches(*user, code)) {
    if (challengeSurvivesWrongCode(state, subject, kStaticPendingPurpose)) {
      return refusal(401, "Invalid 2FA code");
    }
    return refusal(429, kLockedMessage);
  }
  (void)state.codes.verify(subject, kStaticPendingPurpose, *pending);
  if (method == "static_email") return startEmailStep(*user, state);
  return signedIn(*user, state, request, "Login successful");
}

Reply verifyTwoFactor(const Request& request, DevState& state) {
  const Json& body = request.body;
  const auto id = idFromJson(body.value("userId", Json()));
  const std::string code = text(body, "twoFACode");
  if (!id || code.empty()) return refusal(400, "userId and twoFACode are required");
  const User* user = state.users.byId(*id);
  if (!user || !twoFactorOn(*user)) return refusal(401, "Invalid or expired code");
  if (auto refused = wrongSide(*user, body)) return *refused;
  const std::string subject = std::to_string(user->id);

  // The static step comes first when both are pending.
  if (const auto pending = state.codes.peek(subject, kStaticPendingPurpose)) {
    if (!staticCodeMatches(*user, code)) {
      if (challengeSurvivesWrongCode(state, subject, kStaticPendingPurpose)) {
        return refusal(401, "Invalid 2FA code");
      }
      return refusal(429, kLockedMessage);
    }
    (void)state.codes.verify(subject, kStaticPendingPurpose, *pending);
    if (twoFactorMethod(*user) == "static_email") return startEmailStep(*user, state);
    return signedIn(*user, state, request, "2FA verified successfully");
  }
  if (!state.codes.peek(subject, kEmailPurpose)) return refusal(401, "Invalid or expired code");
  if (!state.codes.verify(subject, kEmailPurpose, code)) {
    if (!state.codes.peek(subject, kEmailPurpose)) return refusal(429, kLockedMessage);
    return refusal(401, "Invalid verification code");
  }
  return signedIn(*user, state, request, "2FA verified successfully");
}

// Sends the e-mail code again, only while an e-mail step of a sign-in is pending.
Reply resendTwoFactorEmail(const Request& request, DevState& state) {
  const Json named = request.body.value("username", Json());
  const User* user = nullptr;
  if (const auto id = idFromJson(named)) {
    user = state.users.byId(*id);
  } else if (named.is_string()) {
    user = state.users.byLogin(named.get<std::string>());
  }
  if (!user || !state.codes.peek(std::to_string(user->id), kEmailPurpose)) {
    return refusal(400, "No verification is pending for this account");
  }
  (void)startEmailStep(*user, state, true);
  return ok(Json{{"message", "New email has been sent"}});
}

// Without `code`: whether the account asks for a second factor. Unknown accounts answer
// false, so the call tells nobody which addresses exist. With `code`: the start-up unlock of
// an earlier sign-in, whose session token must come with the code; wrong codes end that
// session after a few tries.
Reply checkTwoFactor(const Request& request, DevState& state) {
  const Json& body = request.body;
  const User* user = state.users.byLogin(text(body, "email"));
  if (!body.contains("code")) {
    Json reply = Json::object();
    reply["requiresTwoFA"] = user != nullptr && twoFactorOn(*user);
    return ok(std::move(reply));
  }
  const std::string code = text(body, "code");
  if (code.empty()) return refusal(400, "code is required");
  if (!request.caller) return refusal(401, "Please sign in again");
  if (!user || user->id != request.caller->userId) return refusal(403, "Access denied");
  if (auto refused = wrongSide(*user, body)) return *refused;
  const std::string token = bearer(request);
  const std::string subject = "session:" + token;
  if (!state.codes.peek(subject, kUnlockPurpose)) {
    state.codes.set(subject, kUnlockPurpose, CodeStore::randomDigits(16));
  }
  if (!twoFactorOn(*user) || !staticCodeMatches(*user, code)) {
    if (challengeSurvivesWrongCode(state, subject, kUnlockPurpose)) {
      return refusal(401, "Invalid 2FA code");
    }
    (void)state.sessions.revoke(token);
    return refusal(429, kLockedMessage);
  }
  if (const auto unlock = state.codes.peek(subject, kUnlockPurpose)) {
    (void)state.codes.verify(subject, kUnlockPurpose, *unlock);
  }
  Json reply = Json::object();
  reply["codeVerified"] = true;
  reply["message"] = "2FA code verified";
  return ok(std::move(reply));
}

Reply userSettings(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const User* user = state.users.byId(me.userId);
  if (!user) return refusal(404, "User not found");
  // The client names the user by id, or by user name when it has no id.
  const std::optional<std::string> named = request.queryValue("userId");
  if (named && !named->empty() && *named != user->username && !me.owns(Json(*named))) {
    return refusal(403, "Access denied");
  }
  const std::string staticCode = text(user->record, "two_factor_code");
  Json data = Json::object();
  data["userId"] = user->id;
  data["twoFactorEnabled"] = twoFactorOn(*user);
  data["twoFactorMethod"] = twoFactorOn(*user) ? Json(twoFactorMethod(*user)) : Json();
  data["twoFactorCode"] = staticCode.empty() ? Json() : Json(staticCode);
  data["emailVerified"] =
      !user->record.contains("email_verified") || flag(user->record, "email_verified");
  return ok(Json{{"data", data}});
}

bool eightDigits(const Json& code) {
  if (!code.is_string()) return false;
  const std::string& text = code.get_ref<const std::string&>();
  return text.size() == 8 && std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Turns the static code of the sign-in on for the caller, with a new code of 8 digits.
Reply updateUserSettings(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  User* user = state.users.byIdForUpdate(me.userId);
  if (!user) return refusal(404, "User not found");
  const Json& body = request.body;
  const Json named = body.value("userId", Json());
  const bool ownName = named.is_string() && named.get<std::string>() == user->username;
  if (!ownName && !me.owns(named)) return refusal(403, "Access denied");
  if (body.value("twoFactorEnabled", Json()) != Json(true)) {
    return refusal(400, "twoFactorEnabled must be true");
  }
  const Json code = body.value("twoFactorCode", Json());
  if (!eightDigits(code)) return refusal(400, "twoFactorCode must be a code of 8 digits");
  Json& record = user->record;
  record["two_factor_enabled"] = true;
  // An account that also gets an e-mailed code keeps it.
  if (record.value("two_factor_method", Json()) != Json("static_email")) {
    record["two_factor_method"] = "static";
  }
  record["two_factor_code"] = code;
  return ok(Json{{"message", "Two-factor authentication enabled"}});
}

Reply refreshToken(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const Json body = request.body.is_object() ? request.body : Json::object();
  // The account tab names the seller by user name, other callers by id.
  const Json named = body.value("userId", Json());
  const bool ownName = named.is_string() && state.users.byLogin(named.get<std::string>()) &&
                       state.users.byLogin(named.get<std::string>())->id == me.userId;
  if (!ownName) {
    if (auto refused = refuseOtherUser(request, named)) return *refused;
  }
  const User* user = state.users.byId(me.userId);
  if (!user) return refusal(401, "Invalid or expired session");
  const std::string email = text(body, "email");
  if (!email.empty() && state.users.byLogin(email) != user) return refusal(403, "Access denied");
  const std::string token = state.sessions.issue(user->identity());
  // The renewed token goes on as the same session of the login history.
  state.loginHistory.rebind(bearer(request), token);
  (void)state.sessions.revoke(bearer(request));
  Json reply = Json::object();
  reply["message"] = "Token refreshed";
  reply["token"] = token;
  return ok(std::move(reply));
}

Reply driverLocation(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (!me.isDriver() || !me.driverId) return refusal(403, "Driver account required");
  BodyPosition position = bodyPosition(request.body, "lat", "lng");
  if (!position.error.empty()) return refusal(400, position.error);
  state.driverLocations[*me.driverId] = std::move(position.location);
  return ok(Json{{"message", "Location updated"}});
}

}  // namespace

void addAuth(Router& router) {
  const RouteOptions publicJson{.access = Access::Public, .body = BodyRule::Required};
  // Passwords and codes are tried a few times a minute per account.
  const auto guessedBy = [](const char* member) {
    return RouteOptions{.access = Access::Public, .body = BodyRule::Required, .guessesBy = member};
  };
  router.post("/api/auth/login", guessedBy("email"), &login);
  router.post("/api/auth/verify-2fa", guessedBy("userId"), &verifyTwoFactor);
  router.post("/api/auth/resend-2fa-email", publicJson, &resendTwoFactorEmail);
  router.post("/api/auth/check-2fa", guessedBy("email"), &checkTwoFactor);
  router.post("/api/auth/refresh-token", &refreshToken);
  router.get("/api/user-settings", &userSettings);
  router.put("/api/user-settings", {.body = BodyRule::Required}, &updateUserSettings);
  router.patch("/api/driver/location", {.body = BodyRule::Required}, &driverLocation);
  addPasswordReset(router);
  addGoogleSignIn(router);
}

}  // namespace tellumo::devserver::endpoints
