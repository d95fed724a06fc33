// Google sign-in on loopback: a stand-in of the authorization page with its own sign-in
// form, the product's redirect page that hands the result to the desktop client's callback
// scheme, and the code exchange.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "endpoints/account_security.h"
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

// Only a redirect address of the client's registration may receive codes, compared exactly
// as the provider does: by default the stand-in's own redirect page.
bool acceptedRedirect(const std::string& uri, const DevState& state) {
  if (uri.empty()) return false;
  if (state.oauthRedirectUris.empty()) return uri == state.origin + kRedirectPath;
  for (const std::string& accepted : state.oauthRedirectUris) {
    if (uri == accepted) return true;
  }
  return false;
}

Reply redirect(const std::string& location) {
  Reply reply =
      rawReply(302, "text/html; charset=utf-8", "<html><body>Redirecting&hellip;</body></html>");
  reply.headers.emplace_back("Location", location);
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// The provider's own sign-in: the form posts back to the address it was opened with, so the
// request's parameters travel along in its query and only the credentials in the body.
Reply signInPage(int status, const std::string& loginHint, const std::string& problem) {
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>"
      "<h1>Sign in</h1>";
  if (!problem.empty()) page += "<p role=\"alert\">" + htmlEscaped(problem) + "</p>";
  page +=
      "<form method=\"post\">"
      "<label>E-mail or user name <input name=\"login\" autocomplete=\"username\" value=\"" +
      htmlEscaped(loginHint) +
      "\"></label>"
      "<label>Password <input name=\"password\" type=\"password\" "
      "autocomplete=\"current-password\"></label>"
      "<button type=\"submit\">Next</button></form></body></html>";
  Reply reply = rawReply(status, "text/html; charset=utf-8", std::move(page));
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// The fields of an "application/x-www-form-urlencoded" body.
std::map<std::string, std::string> formFields(const Request& request) {
  std::map<std::string, std::string> fields;
  if (!request.raw) return fields;
  const std::string type = request.header("Content-Type");
  if (type.rfind("application/x-www-form-urlencoded", 0) != 0) return fields;
  const std::string& body = request.raw->body;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(start, end - start);
    std::replace(pair.begin(), pair.end(), '+', ' ');
    const auto equals = pair.find('=');
    if (equals != std::string::npos) {
      fields.emplace(percentDecode(pair.substr(0, equals)), percentDecode(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
  return fields;
}

// What every step of the page checks first: an error page, a redirect with an error, or
// nothing when the request may go on.
std::optional<Reply> refusedAuthorization(const Request& request, const DevState& state) {
  const std::string redirectUri = query(request, "redirect_uri");
  if (query(request, "client_id").empty() || !acceptedRedirect(redirectUri, state)) {
    return rawReply(400, "text/html; charset=utf-8",
                    "<html><body>Error 400: invalid_request</body></html>");
  }
  const std::string stateValue = query(request, "state");
  if (query(request, "response_type") != "code" || stateValue.empty()) {
    return redirect(redirectUri + "?state=" + percentEncode(stateValue) + "&error=invalid_request");
  }
  return std::nullopt;
}

// Shows the sign-in form: nobody is signed in by opening the page, whatever `login_hint`
// names; the hint only fills in the form.
Reply authorize(const Request& request, DevState& state) {
  if (auto refused = refusedAuthorization(request, state)) return *refused;
  return signInPage(200, query(request, "login_hint"), "");
}

// The form's answer: a code for the account whose password was given, and for no other.
Reply signInAndAuthorize(const Request& request, DevState& state) {
  if (auto refused = refusedAuthorization(request, state)) return *refused;
  const std::map<std::string, std::string> fields = formFields(request);
  const auto field = [&fields](const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  const std::string login = field("login");
  std::string password = field("password");
  const User* user =
      login.empty() || password.empty() ? nullptr : state.users.authenticate(login, password);
  crypto::cleanse(password);
  if (!user) return signInPage(401, login, "Wrong e-mail, user name or password.");
  const std::string redirectUri = query(request, "redirect_uri");
  const std::string code = crypto::base64Url(crypto::randomBytes(24));
  // Bound to the account and the redirect address; single use.
  state.codes.set("google:" + code, kCodePurpose, std::to_string(user->id) + "\n" + redirectUri);
  return redirect(redirectUri + "?state=" + percentEncode(query(request, "state")) +
                  "&code=" + percentEncode(code));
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
  reply["token"] = openSignInSession(state, *user, request);
  reply["user"] = std::move(record);
  return ok(std::move(reply));
}

}  // namespace

void addGoogleSignIn(Router& router) {
  // Served on the provider's path and on the short one the test configurations name.
  for (const char* path : {"/o/oauth2/v2/auth", "/oauth/authorize"}) {
    router.get(path, {.access = Access::Public}, &authorize);
    router.post(path, {.access = Access::Public}, &signInAndAuthorize);
  }
  router.get(kRedirectPath, {.access = Access::Public}, &redirectPage);
  router.post("/api/auth/google-oauth-desktop",
              {.access = Access::Public, .body = BodyRule::Required}, &exchange);
}

}  // namespace tellumo::devserver::endpoints
