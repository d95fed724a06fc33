// Google sign-in on loopback: a stand-in of the authorization page, the product's redirect
// page that hands the result to the desktop client's callback scheme, and the code exchange.
#include <cctype>
#include <string>

#include "endpoints/auth_routes.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kCodePurpose = "google_authorization_code";
constexpr const char* kCallbackScheme = "tellumo-business";
constexpr const char* kRedirectPath = "/auth/google-business-callback";

std::string query(const Request& request, const char* name) {
  return request.queryValue(name).value_or(std::string());
}

std::string percentEncode(const std::string& value) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Only the product's own redirect page may receive codes, as the provider's client
// registration would demand.
bool acceptedRedirect(const std::string& uri) {
  const bool web = uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
  return web && uri.find('?') == std::string::npos && endsWith(uri, kRedirectPath);
}

Reply redirect(const std::string& location) {
  Reply reply = rawReply(302, "text/html; charset=utf-8",
                         "<html><body>Redirecting&hellip;</body></html>");
  reply.headers.emplace_back("Location", location);
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// The stand-in signs in the account named by `login_hint`, else the first seller: there is
// no account chooser on loopback.
const User* chosenAccount(const Request& request, const DevState& state) {
  const std::string hint = query(request, "login_hint");
  if (!hint.empty()) return state.users.byLogin(hint);
  for (const User& user : state.users.all()) {
    if (user.userType == "Business") return &user;
  }
  return nullptr;
}

Reply authorize(const Request& request, DevState& state) {
  const std::string redirectUri = query(request, "redirect_uri");
  const std::string stateValue = query(request, "state");
  if (query(request, "client_id").empty() || !acceptedRedirect(redirectUri)) {
    return rawReply(400, "text/html; charset=utf-8",
                    "<html><body>Error 400: invalid_request</body></html>");
  }
  const std::string back = redirectUri + "?state=" + percentEncode(stateValue);
  if (query(request, "response_type") != "code" || stateValue.empty()) {
    return redirect(back + "&error=invalid_request");
  }
  const User* user = chosenAccount(request, state);
  if (!user) return redirect(back + "&error=access_denied");
  const std::string code = crypto::base64Url(crypto::randomBytes(24));
  // Bound to the account and the redirect address; single use.
  state.codes.set("google:" + code, kCodePurpose, std::to_string(user->id) + "\n" + redirectUri);
  return redirect(back + "&code=" + percentEncode(code));
}

// The product's web page behind the redirect address: it passes the result on to the app.
Reply redirectPage(const Request& request, DevState&) {
  std::string location = std::string(kCallbackScheme) + "://auth?";
  bool first = true;
  for (const char* name : {"code", "state", "error"}) {
    const auto value = request.queryValue(name);
    if (!value) continue;
    location += (first ? "" : "&") + std::string(name) + "=" + percentEncode(*value);
    first = false;
  }
  return redirect(location);
}

Reply exchange(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string code = text(body, "code");
  const std::string redirectUri = text(body, "redirectUri");
  if (code.empty() || redirectUri.empty()) return refusal(400, "code and redirectUri are required");
  const std::string subject = "google:" + code;
  const auto grant = state.codes.peek(subject, kCodePurpose);
  if (!grant || !state.codes.verify(subject, kCodePurpose, *grant)) {
    return refusal(400, "Invalid or expired authorization code");
  }
  const auto split = grant->find('\n');
  if (grant->substr(split + 1) != redirectUri) return refusal(400, "redirect_uri mismatch");
  const User* user = state.users.byId(std::stoll(grant->substr(0, split)));
  if (!user) return refusal(400, "Invalid or expired authorization code");
  const auto movexa = body.find("isMovexaMode");
  if (movexa != body.end() && movexa->is_boolean() && movexa->get<bool>() &&
      user->userType != "Driver") {
    return refusal(403, "This account is not a driver account");
  }
  Json record = user->record;
  record.erase("two_factor_code");
  record.erase("demo_email_code");
  record["firstname"] = user->firstName;
  record["lastname"] = user->lastName;
  Json reply = Json::object();
  reply["message"] = "Google sign-in successful";
  reply["token"] = state.sessions.issue(user->identity());
  reply["user"] = std::move(record);
  return ok(std::move(reply));
}

}  // namespace

void addGoogleSignIn(Router& router) {
  // Served on the provider's path and on the short one the test configurations name.
  for (const char* path : {"/o/oauth2/v2/auth", "/oauth/authorize"}) {
    router.get(path, {.access = Access::Public}, &authorize);
  }
  router.get(kRedirectPath, {.access = Access::Public}, &redirectPage);
  router.post("/api/auth/google-oauth-desktop",
              {.access = Access::Public, .body = BodyRule::Required}, &exchange);
}

}  // namespace tellumo::devserver::endpoints
