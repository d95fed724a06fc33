// The seller registration: availability of user names and e-mail addresses, the sign-up
// itself and the e-mailed confirmation code, which only the server knows and checks.
#include <algorithm>
#include <cctype>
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

// Codes are filed under user and purpose, which keeps these apart from the password reset codes of
// the same user.
constexpr const char* kPurpose = "email_verification";
// With demo data on there is no mailbox to read, so every registration code is this one.
constexpr const char* kDemoCode = "20252025";

// Strips the ends only: "  a b " gives "a b". Text of nothing but blanks gives "", which the
// callers' tests for empty fields then catch.
std::string trimmed(const std::string& value) {
  const auto first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

// Capitals fail here, so both callers lower the name first. There is no minimum length beyond one
// character.
bool validUsername(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  });
}

// Ignores case on both sides but does not trim, which the callers do. The pointer leads into the
// user store and is null if nobody has the name.
const User* byUsername(const DevState& state, const std::string& name) {
  const std::string wanted = lowerAscii(name);
  for (const User& user : state.users.all()) {
    if (lowerAscii(user.username) == wanted) return &user;
  }
  return nullptr;
}

const User* byEmail(const DevState& state, const std::string& email) {
  const std::string wanted = lowerAscii(trimmed(email));
  for (const User& user : state.users.all()) {
    // Accounts without an address are passed over, so an empty search text cannot match one of
    // them.
    if (!user.email.empty() && lowerAscii(user.email) == wanted) return &user;
  }
  return nullptr;
}

// An account without the field counts as confirmed; only sign-ups that wrote false wait for a
// code. A value that is not a boolean counts as unconfirmed.
bool verified(const User& user) {
  const auto it = user.record.find("email_verified");
  return it == user.record.end() || (it->is_boolean() && it->get<bool>());
}

// The store hands out const users only; the records themselves live in the (non-const) state,
// so confirming an address may change one.
User* registeredUserForUpdate(DevState&, const User* user) { return const_cast<User*>(user); }

// "Sends" the code: issued (or, with demo data, set) on the server and never in a reply.
void sendCode(DevState& state, const User& user) {
  // The id in text form is the key under which verifyEmail looks the code up again, so the user
  // must be in the store before a code is sent.
  const std::string subject = std::to_string(user.id);
  if (state.demoData) {
    state.codes.set(subject, kPurpose, kDemoCode);
  } else {
    (void)state.codes.issue(subject, kPurpose, kMailedCodeDigits);
  }
}

// Works on a copy, so the extra `companyName` goes into the reply without being added to the
// stored record.
Json registeredUserRecord(const User& user) {
  Json record = user.record;
  record["companyName"] = user.companyName;
  return record;
}

// Drivers' names take no dots; they are the ones asked without a scope.
bool validDriverUsername(const std::string& name) {
  return name.size() >= 3 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
         });
}

Reply checkUsername(const Request& request, DevState& state) {
  const std::string name = trimmed(request.queryValue("username").value_or(""));
  if (name.empty()) return refusal(400, "username is required");
  const bool seller = request.queryValue("scope").value_or("") == "seller";
  // A seller's name is lowered before the test because registerSeller lowers it too. Without the
  // scope it is tested as typed, so "Anna" is fine for a seller but not available to a driver.
  const bool valid = seller ? validUsername(lowerAscii(name)) : validDriverUsername(name);
  Json reply = Json::object();
  // A name that breaks the rules is reported as not available, with a 200, just like one that is
  // taken.
  reply["available"] = valid && byUsername(state, name) == nullptr;
  return ok(std::move(reply));
}

Reply checkEmail(const Request& request, DevState& state) {
  const std::string email = trimmed(request.queryValue("email").value_or(""));
  if (email.empty()) return refusal(400, "email is required");
  Json reply = Json::object();
  // Mind the opposite sense to checkUsername: true here means the address is already in use.
  reply["exists"] = byEmail(state, email) != nullptr;
  return ok(std::move(reply));
}

// Runs from the cheap checks to the lookups and only then stores the user and sends the code, so a
// refusal leaves nothing behind. Once the password has been copied out of the body, each way out
// must cleanse that copy.
Reply registerSeller(const Request& request, DevState& state) {
  const Json& body = request.body;
  // Comes first so that oversized values are refused before they are copied, trimmed or hashed.
  if (auto refused = refuseOversizedFields(body, {{"username", kShortFieldBytes},
                                                  {"email", kShortFieldBytes},
                                                  {"password", kShortFieldBytes},
                                                  {"firstname", kShortFieldBytes},
                                                  {"lastname", kShortFieldBytes},
                                                  {"birthdate", kShortFieldBytes},
                                                  {"companyName", kShortFieldBytes},
                                                  {"businessAddress", kShortFieldBytes},
                                                  {"businessCountry", kShortFieldBytes},
                                                  {"businessSize", kShortFieldBytes},
                                                  {"phone", kShortFieldBytes},
                                                  {"website", kShortFieldBytes},
                                                  {"ein", kShortFieldBytes},
                                                  {"businessDescription", kLongFieldBytes}})) {
    return *refused;
  }
  // The name is stored in lower case, while the e-mail address keeps its case and is compared
  // without it in byEmail.
  const std::string username = lowerAscii(trimmed(text(body, "username")));
  const std::string email = trimmed(text(body, "email"));
  // Not trimmed, since blanks may belong to a password, and not const, so that it can be wiped.
  std::string password = text(body, "password");
  const std::string firstName = trimmed(text(body, "firstname"));
  const std::string lastName = trimmed(text(body, "lastname"));
  const std::string birthdate = trimmed(text(body, "birthdate"));
  const std::string country = trimmed(text(body, "businessCountry"));
  const std::string address = trimmed(text(body, "businessAddress"));
  // The company name, size, description, phone, website and `ein` are not asked for here and may
  // be missing.
  if (username.empty() || email.empty() || password.empty() || firstName.empty() ||
      lastName.empty() || birthdate.empty() || country.empty() || address.empty()) {
    crypto::cleanse(password);
    return refusal(400, "Please fill in all required fields");
  }
  if (!validUsername(username)) {
    crypto::cleanse(password);
    return refusal(400, "Username may only contain a-z, 0-9, _ and .");
  }
  // Only the @ is checked; whether the address works is left to the code sent to it.
  if (email.find('@') == std::string::npos) {
    crypto::cleanse(password);
    return refusal(400, "Please enter a valid email");
  }
  if (password.size() < 8) {
    crypto::cleanse(password);
    return refusal(400, "Password must be at least 8 characters");
  }
  // Both lookups must come before the user is added. If name and address are both taken, the reply
  // speaks of the name.
  if (byUsername(state, username)) {
    crypto::cleanse(password);
    return refusal(409, "Username is already taken");
  }
  if (byEmail(state, email)) {
    crypto::cleanse(password);
    return refusal(409, "Email is already registered");
  }

  User user;
  user.userType = "Business";
  user.username = username;
  user.email = email;
  user.firstName = firstName;
  user.lastName = lastName;
  // Read as plain JSON and tested afterwards, so a number or null becomes an empty company name
  // instead of a conversion error.
  const Json company = body.value("companyName", Json());
  user.companyName = company.is_string() ? trimmed(company.get<std::string>()) : std::string();
  // The hash is all that is kept of the password; it goes into the user and not into the record,
  // which is sent to clients.
  user.password = PasswordHash::create(password);
  crypto::cleanse(password);
  Json record = Json::object();
  record["user_type"] = user.userType;
  record["username"] = user.username;
  record["email"] = user.email;
  record["first_name"] = user.firstName;
  record["last_name"] = user.lastName;
  record["company_name"] = user.companyName;
  record["birthdate"] = birthdate;
  for (const char* member : {"businessDescription", "businessAddress", "businessCountry",
                             "businessSize", "phone", "website", "ein"}) {
    const Json value = body.value(member, Json());
    // Missing and non-string values become null, so each record has all seven members.
    record[member] = value.is_string() ? value : Json();
  }
  // Must be written out as false: verified() takes a missing field for a confirmed address.
  record["email_verified"] = false;
  user.record = std::move(record);
  User& stored = state.users.add(std::move(user));
  // The id is read from the stored user, so it can be put into the record only after `add`.
  // Writing through the returned reference changes the store's own entry.
  stored.record["id"] = stored.id;
  sendCode(state, stored);

  Json reply = Json::object();
  // The reply holds no token; a session is opened only once verifyEmail has accepted the code.
  reply["requiresVerification"] = true;
  reply["username"] = stored.username;
  reply["email"] = stored.email;
  reply["message"] = "Registration successful. Please check your email for the code.";
  return created(std::move(reply));
}

Reply verifyEmail(const Request& request, DevState& state) {
  const std::string username = trimmed(text(request.body, "username"));
  const std::string code = trimmed(text(request.body, "code"));
  if (username.empty() || code.empty()) return refusal(400, "username and code are required");
  // An unknown name stays null through the cast and is caught on the next line.
  User* user = registeredUserForUpdate(state, byUsername(state, username));
  // A confirmed account is turned away before its code is looked at, so this route cannot serve as
  // a sign-in later on.
  if (!user || verified(*user)) return refusal(400, "Invalid or expired code");
  if (!state.codes.verify(std::to_string(user->id), kPurpose, code)) {
    return refusal(400, "Invalid verification code");
  }
  // Set before the reply is built, so the record sent back already shows the address as confirmed.
  user->record["email_verified"] = true;
  Json reply = Json::object();
  reply["message"] = "Email verified successfully";
  reply["token"] = openSignInSession(state, *user, request);
  reply["user"] = registeredUserRecord(*user);
  return ok(std::move(reply));
}

Reply resendVerification(const Request& request, DevState& state) {
  const std::string username = trimmed(text(request.body, "username"));
  if (username.empty()) return refusal(400, "username is required");
  const User* user = byUsername(state, username);
  // Only an account still waiting for confirmation gets a new code.
  if (!user || verified(*user)) return refusal(400, "No verification is pending for this account");
  sendCode(state, *user);
  return ok(Json{{"message", "A new code has been sent"}});
}

}  // namespace

// The two queries need no body, the three posts do. Verifying also names `username`, the body
// field that tells accounts apart, as the key by which guesses are counted.
void addRegistration(Router& router) {
  const RouteOptions publicQuery{.access = Access::Public};
  const RouteOptions publicJson{.access = Access::Public, .body = BodyRule::Required};
  router.get("/api/auth/check-username", publicQuery, &checkUsername);
  router.get("/api/auth/check-email", publicQuery, &checkEmail);
  router.post("/api/auth/register", publicJson, &registerSeller);
  router.post("/api/auth/verify-email",
              {.access = Access::Public, .body = BodyRule::Required, .guessesBy = "username"},
              &verifyEmail);
  router.post("/api/auth/resend-verification", publicJson, &resendVerification);
}

}  // namespace tellumo::devserver::endpoints
