// Password reset: a code mailed to the account's address, checked, then exchanged once for a
// new password, which ends every session the account had.
#include <string>

#include "endpoints/auth_routes.h"
#include "endpoints/field_limits.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kResetPurpose = "password_reset";
// Set once the mailed code was checked, so reset-password needs that same code again and a
// checked code is good for one reset only.
constexpr const char* kResetCheckedPurpose = "password_reset_checked";
constexpr std::size_t kMinPasswordLength = 8;

// The store hands out const users; the password is the one member a reset may change.
User* userByEmailForReset(DevState& state, const std::string& email) {
  return const_cast<User*>(state.users.byLogin(email));
}

Reply forgotPassword(const Request& request, DevState& state) {
  const std::string email = text(request.body, "email");
  if (email.empty()) return refusal(400, "email is required");
  // The same answer for unknown addresses: the call must not tell which accounts exist.
  if (const User* user = state.users.byLogin(email)) {
    const std::string subject = std::to_string(user->id);
    const std::string demoCode = text(user->record, "demo_email_code");
    if (!demoCode.empty()) {
      state.codes.set(subject, kResetPurpose, demoCode);
    } else {
      (void)state.codes.issue(subject, kResetPurpose, kMailedCodeDigits);
    }
  }
  return ok(Json{{"message", "If the address is registered, a reset code has been sent"}});
}

Reply verifyResetCode(const Request& request, DevState& state) {
  const std::string code = text(request.body, "code");
  if (code.empty()) return refusal(400, "email and code are required");
  const User* user = state.users.byLogin(text(request.body, "email"));
  if (!user) return refusal(400, "Invalid or expired code");
  const std::string subject = std::to_string(user->id);
  if (!state.codes.verify(subject, kResetPurpose, code)) {
    return refusal(400, "Invalid or expired code");
  }
  state.codes.set(subject, kResetCheckedPurpose, code);
  return ok(Json{{"message", "Code verified"}});
}

Reply resetPassword(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string code = text(body, "code");
  if (auto refused = refuseOversizedFields(body, {{"newPassword", kShortFieldBytes}})) {
    return *refused;
  }
  std::string password = text(body, "newPassword");
  if (code.empty() || password.empty()) {
    return refusal(400, "email, code and newPassword are required");
  }
  if (password.size() < kMinPasswordLength) {
    crypto::cleanse(password);
    return refusal(400, "Password must be at least 8 characters");
  }
  User* user = userByEmailForReset(state, text(body, "email"));
  if (!user || !state.codes.verify(std::to_string(user->id), kResetCheckedPurpose, code)) {
    crypto::cleanse(password);
    return refusal(400, "Invalid or expired code");
  }
  user->password = PasswordHash::create(password);
  crypto::cleanse(password);
  // Whoever held a session before the reset, perhaps the reason for it, holds none now.
  (void)state.sessions.revokeUser(user->id);
  return ok(Json{{"message", "Password reset successful"}});
}

}  // namespace

void addPasswordReset(Router& router) {
  const RouteOptions publicJson{.access = Access::Public, .body = BodyRule::Required};
  router.post("/api/auth/forgot-password", publicJson, &forgotPassword);
  // The mailed code is tried a few times a minute per account.
  const RouteOptions guessed{
      .access = Access::Public, .body = BodyRule::Required, .guessesBy = "email"};
  router.post("/api/auth/verify-reset-code", guessed, &verifyResetCode);
  router.post("/api/auth/reset-password", guessed, &resetPassword);
}

}  // namespace tellumo::devserver::endpoints
