// The driver registration: the payment processor's US tax form (session, a loopback form page
// and the completion check), the submission of the registration, and the e-mailed code that
// confirms the new driver, who then signs in on the driver side.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <httplib.h>

#include "endpoints/endpoints.h"
#include "endpoints/field_limits.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Codes are filed under the user's id and this purpose; sendDriverCode and verifyDriverCode have
// to use the same pair, or an entered code would never be found.
constexpr const char* kDriverCodePurpose = "driver_email_verification";
constexpr int kDriverCodeDigits = 8;
// With demo data on there is no mailbox to read, so every driver's code is this one.
constexpr const char* kDriverDemoCode = "20252025";
// Start of both the form link and the form's action. The two routes in addDriverRegistration spell
// this path out again, so a change here has to be made there as well.
constexpr const char* kTaxFormPath = "/stand-in/tax-form/";

// Cuts blanks at both ends only: for " a b " first is 1 and last is 3, so three characters from 1
// give "a b". An all-blank value has no first position and comes back empty, which lets callers
// treat blank as missing.
std::string driverTrimmed(const std::string& value) {
  const auto first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

// Only a JSON true counts; a missing member, false, the text "true" and the number 1 all read as
// not set.
bool driverFlagSet(const Json& body, const char* name) {
  const auto it = body.find(name);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// Compares trimmed input without regard to ASCII case, over users of every type. A blank address
// returns null at once and users without an address are passed over, so two empty values never
// match.
User* driverByEmail(DevState& state, const std::string& email) {
  const std::string wanted = lowerAscii(driverTrimmed(email));
  if (wanted.empty()) return nullptr;
  for (const User& user : state.users.all()) {
    if (!user.email.empty() && lowerAscii(user.email) == wanted) {
      // The store hands out const users; the records live in the (non-const) state.
      return const_cast<User*>(&user);
    }
  }
  return nullptr;
}

// Also scans users of every type, so a new driver cannot take a name that another kind of account
// already has, whatever its case.
const User* driverByUsername(const DevState& state, const std::string& name) {
  const std::string wanted = lowerAscii(name);
  for (const User& user : state.users.all()) {
    if (lowerAscii(user.username) == wanted) return &user;
  }
  return nullptr;
}

// A driver counts as pending only when the record holds email_verified as a boolean false. A
// record without that member is not pending, so it can neither be verified nor be sent a code.
bool pendingDriver(const User& user) {
  const auto it = user.record.find("email_verified");
  return user.userType == "Driver" && it != user.record.end() && it->is_boolean() &&
         !it->get<bool>();
}

// The user's id is the subject of the code, so the user must already be in the store when this is
// called.
void sendDriverCode(DevState& state, const User& user) {
  const std::string subject = std::to_string(user.id);
  if (state.demoData) {
    state.codes.set(subject, kDriverCodePurpose, kDriverDemoCode);
  } else {
    (void)state.codes.issue(subject, kDriverCodePurpose, kDriverCodeDigits);
  }
}

// Only the stand-in's own loopback address goes into a form link.
std::optional<std::string> loopbackOrigin(const Request& request) {
  // The whole header must match: "localhost:8080" passes, while "localhost.example:80" or a
  // missing host does not. Being static, the pattern is compiled once.
  static const std::regex allowed(R"(^(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)");
  const std::string host = request.header("Host");
  if (!std::regex_match(host, allowed)) return std::nullopt;
  return "http://" + host;
}

// Opens a tax account in two linked maps: the session token leads to the account id, and the id to
// the e-mail and completion flag. The link carries only the token; the client keeps the id for
// verifyTaxCompletion and for its registration.
Reply createTaxSession(const Request& request, DevState& state) {
  const std::string email = driverTrimmed(text(request.body, "email"));
  if (email.empty()) return refusal(400, "email is required");
  if (auto refused = refuseOversizedFields(request.body, {{"email", kShortFieldBytes}})) {
    return *refused;
  }
  const auto origin = loopbackOrigin(request);
  if (!origin) return refusal(400, "Unexpected host");
  // Eight random bytes give 16 hex characters after the prefix. The token's 18 bytes are a
  // multiple of three, so they fill 24 base64 characters exactly, with no padding to carry in the
  // path.
  const std::string accountId = "acct_" + crypto::toHex(crypto::randomBytes(8));
  const std::string session = crypto::base64Url(crypto::randomBytes(18));
  // Both entries are written together because the form handlers follow a session straight to its
  // account and do not check that the account exists.
  state.taxAccounts[accountId] = DevState::TaxAccount{email, false};
  state.taxFormSessions[session] = accountId;
  Json data = Json::object();
  data["url"] = *origin + kTaxFormPath + session;
  data["accountId"] = accountId;
  return ok(Json{{"data", std::move(data)}});
}

// Builds the form for the first showing and for a refused one; an empty notice leaves its
// paragraph out. E-mail, notice and session are escaped because the e-mail is whatever the client
// sent and would otherwise be read as markup.
std::string taxFormPage(const std::string& email, const std::string& session,
                        const std::string& notice) {
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tax form (stand-in)</title>"
      "<style>body{font-family:sans-serif;max-width:520px;margin:40px auto;padding:0 16px}"
      "label{display:block;margin-top:14px}input{width:100%;padding:8px;font-size:15px}"
      "button{margin-top:20px;padding:10px 18px;font-size:15px}.notice{color:#b00}</style>"
      "</head><body><h1>W-9 Request for Taxpayer Identification Number</h1>"
      "<p>Stand-in of the payment processor's tax form for " +
      htmlEscaped(email) + ".</p>";
  if (!notice.empty()) page += "<p class=\"notice\">" + htmlEscaped(notice) + "</p>";
  // The form posts back to the path it was shown under, so submitTaxForm finds the same session.
  // It reads the inputs by the names name, tin and certify, which must stay in step with it.
  page += "<form method=\"post\" action=\"" + std::string(kTaxFormPath) + htmlEscaped(session) +
          "\"><label>Name (as shown on your income tax return)"
          "<input name=\"name\" autocomplete=\"name\"></label>"
          "<label>Taxpayer identification number (SSN or EIN, 9 digits)"
          "<input name=\"tin\" inputmode=\"numeric\"></label>"
          "<label><input type=\"checkbox\" name=\"certify\" value=\"yes\" style=\"width:auto\"> "
          "Under penalties of perjury, I certify that the information is correct.</label>"
          "<button type=\"submit\">Submit</button></form></body></html>";
  return page;
}

// A page rather than a JSON refusal, since a browser follows the link. Showing and submitting
// share it.
Reply taxFormNotFound() {
  return rawReply(404, "text/html; charset=utf-8",
                  "<!doctype html><html><body><h1>This tax form link is not valid.</h1>"
                  "</body></html>");
}

Reply showTaxForm(const Request& request, DevState& state) {
  const auto session = state.taxFormSessions.find(request.param("session"));
  if (session == state.taxFormSessions.end()) return taxFormNotFound();
  // Indexing would insert a blank account for an unknown id; it finds an existing one here because
  // createTaxSession stored the id along with the session.
  const DevState::TaxAccount& account = state.taxAccounts[session->second];
  if (account.completed) {
    return rawReply(200, "text/html; charset=utf-8",
                    "<!doctype html><html><body><h1>Your tax form is complete.</h1>"
                    "<p>Return to the app and tap Verify.</p></body></html>");
  }
  return rawReply(200, "text/html; charset=utf-8", taxFormPage(account.email, session->first, {}));
}

// Takes its values from the raw request's parameters, because a browser sends the form as form
// fields and not as JSON. Name and number are only checked and then dropped; the completion flag
// is all that stays.
Reply submitTaxForm(const Request& request, DevState& state) {
  const auto session = state.taxFormSessions.find(request.param("session"));
  if (session == state.taxFormSessions.end()) return taxFormNotFound();
  DevState::TaxAccount& account = state.taxAccounts[session->second];
  const httplib::Request* raw = request.raw;
  const std::string name = raw ? driverTrimmed(raw->get_param_value("name")) : std::string();
  std::string tin = raw ? raw->get_param_value("tin") : std::string();
  // Removes hyphens and spaces, so "123-45-6789" becomes "123456789" and passes. Any other
  // character stays in and fails the digit check below.
  tin.erase(
      std::remove_if(tin.begin(), tin.end(), [](unsigned char c) { return c == '-' || c == ' '; }),
      tin.end());
  // The length is tested as well because all_of is true for an empty text. The unsigned char
  // matters: isdigit is undefined for negative values, which a plain char may hold.
  const bool digits = tin.size() == 9 && std::all_of(tin.begin(), tin.end(), [](unsigned char c) {
                        return std::isdigit(c) != 0;
                      });
  // Browsers leave an unticked checkbox out of the form altogether, so its absence reads as not
  // certified.
  const bool certified = raw && raw->get_param_value("certify") == "yes";
  if (name.empty() || !digits || !certified) {
    return rawReply(400, "text/html; charset=utf-8",
                    taxFormPage(account.email, session->first,
                                "Please give your name, a 9-digit number and the certification."));
  }
  // This flag is what verifyTaxCompletion reports and what completeRegistration demands for a W-9.
  // The session stays, so opening the link again shows the completed page.
  account.completed = true;
  return rawReply(200, "text/html; charset=utf-8",
                  "<!doctype html><html><body><h1>Thank you. Your tax form is complete.</h1>"
                  "<p>Return to the app and tap Verify.</p></body></html>");
}

Reply verifyTaxCompletion(const Request& request, DevState& state) {
  const std::string accountId = request.queryValue("accountId").value_or("");
  if (accountId.empty()) return refusal(400, "accountId is required");
  // Looks up with find so that asking for an unknown id does not create an account, as indexing
  // would.
  const auto account = state.taxAccounts.find(accountId);
  if (account == state.taxAccounts.end()) return refusal(404, "Unknown tax account");
  Json data = Json::object();
  data["isCompleted"] = account->second.completed;
  return ok(Json{{"data", std::move(data)}});
}

// Works byte by byte: "max_7" passes, while "ab" is too short and "Max" has a capital. Bytes of
// non-ASCII letters lie outside the ranges and fail too.
bool driverUsernameValid(const std::string& name) {
  return name.size() >= 3 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
         });
}

// The fields a registration cannot do without; the rest the client sends as it has them.
const char* const kRequiredTexts[] = {"firstName",     "lastName",       "birthdate",     "email",
                                      "username",      "password",       "phone",         "country",
                                      "street",        "streetNumber",   "zipCode",       "city",
                                      "signatureName", "legalStructure", "companyCountry"};

// Every member of the registration but the password, as the account keeps it.
Json driverProfile(const Json& body) {
  // Only texts, booleans and nulls are copied; numbers, arrays and objects are left out. Skipping
  // the password keeps its plain text out of the stored record.
  Json profile = Json::object();
  for (auto it = body.begin(); it != body.end(); ++it) {
    if (it.key() == "password") continue;
    if (it->is_string() || it->is_boolean() || it->is_null()) profile[it.key()] = *it;
  }
  return profile;
}

// A registration is a flat record of form fields: a bounded number of members, each a short
// value, so a client cannot make the stand-in keep megabytes per account.
constexpr std::size_t kDriverRecordMembers = 96;

// Must run before the body's members are used: it settles that the body is an object, then that it
// has at most 96 members, the password included. None is returned when the record may go on.
std::optional<Reply> refuseOversizedRecord(const Json& body) {
  if (!body.is_object()) return refusal(400, "The registration must be a JSON object");
  if (body.size() > kDriverRecordMembers) {
    return refusal(
        413, "The registration has more than " + std::to_string(kDriverRecordMembers) + " members");
  }
  for (auto it = body.begin(); it != body.end(); ++it) {
    // Member names are the client's choice, so each one found is measured under its own name; a
    // fixed list would let unexpected members through unmeasured.
    if (auto refused = refuseOversizedFields(body, {{it.key().c_str(), kShortFieldBytes}})) {
      return refused;
    }
  }
  return std::nullopt;
}

// Checks run from cheap to stateful: size, missing fields, formats, tax form, then clashes with
// existing users. Nothing is stored until all have passed, so a refused registration leaves no
// account behind and can be sent again.
Reply completeRegistration(const Request& request, DevState& state) {
  const Json& body = request.body;
  std::string password = text(body, "password");
  // Wipes the local password on the way out. It captures by reference, since a captured copy would
  // be wiped instead of the original; a new early return has to go through it or cleanse by hand.
  const auto refuse = [&password](int status, const std::string& message) {
    crypto::cleanse(password);
    return refusal(status, message);
  };
  if (auto refused = refuseOversizedRecord(body)) {
    crypto::cleanse(password);
    return *refused;
  }
  // Collects every missing name before answering, so the client gets one list, such as "phone,
  // agreeTerms", rather than one refusal per attempt.
  std::vector<std::string> missing;
  for (const char* name : kRequiredTexts) {
    if (driverTrimmed(text(body, name)).empty()) missing.emplace_back(name);
  }
  for (const char* flag : {"agreeTerms", "agreeTermsConditions", "agreePrivacyPolicy"}) {
    if (!driverFlagSet(body, flag)) missing.emplace_back(flag);
  }
  // False is a valid answer here, so only the presence of a boolean is asked for; driverFlagSet,
  // used for the consents above, would refuse it.
  if (!body.contains("isSingleDriver") || !body["isSingleDriver"].is_boolean()) {
    missing.emplace_back("isSingleDriver");
  }
  if (!missing.empty()) {
    std::string list;
    for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
    return refuse(400, "Missing required fields: " + list);
  }
  // The username is taken untrimmed, so one with a leading blank fails the character check,
  // whereas blanks around the e-mail are dropped.
  const std::string username = text(body, "username");
  const std::string email = driverTrimmed(text(body, "email"));
  if (!driverUsernameValid(username)) {
    return refuse(400, "Username may only contain a-z, 0-9 and _ (at least 3)");
  }
  if (password.size() < 6) return refuse(400, "Password must be at least 6 characters");
  // Tests the written form, so "1990-5-1" is refused for its missing zeros.
  static const std::regex isoDate(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}$)");
  if (!std::regex_match(text(body, "birthdate"), isoDate)) {
    return refuse(400, "birthdate must be yyyy-MM-dd");
  }
  // Only a registration that names the W-9 needs a completed tax account. An unknown account id
  // and an unfinished form get the same answer.
  if (text(body, "taxFormType") == "w9") {
    const auto account = state.taxAccounts.find(text(body, "stripeAccountId"));
    if (account == state.taxAccounts.end() || !account->second.completed) {
      return refuse(400, "The tax form is not completed");
    }
  }
  // Worded as the database the real backend stands on reports a clash.
  if (driverByUsername(state, username)) {
    return refuse(409, "Duplicate entry '" + username + "' for key 'username'");
  }
  if (driverByEmail(state, email)) {
    return refuse(409, "Duplicate entry '" + email + "' for key 'email'");
  }

  User user;
  user.userType = "Driver";
  user.username = username;
  user.email = email;
  user.firstName = driverTrimmed(text(body, "firstName"));
  user.lastName = driverTrimmed(text(body, "lastName"));
  user.companyName = text(body, "companyName");
  // One above the highest driver id in use: with 3 and 7 taken the next is 8, and with none it is
  // 1. Users without a driver id are skipped, and gaps are not filled.
  std::int64_t nextDriver = 1;
  for (const User& existing : state.users.all()) {
    if (existing.driverId) nextDriver = std::max(nextDriver, *existing.driverId + 1);
  }
  user.driverId = nextDriver;
  // The account keeps only the hash. The plain password is wiped right after, as no later step
  // needs it.
  user.password = PasswordHash::create(password);
  crypto::cleanse(password);
  // The client's members go in first and the server's own are written over them, so a sent
  // "email_verified" or "driver_id" has no effect. Reversing the order would let the client set
  // them.
  Json record = driverProfile(body);
  record["user_type"] = user.userType;
  record["first_name"] = user.firstName;
  record["last_name"] = user.lastName;
  record["name"] = user.firstName + " " + user.lastName;
  record["driver_id"] = nextDriver;
  // Makes the new driver pending, the state verifyDriverCode and resendDriverCode require.
  record["email_verified"] = false;
  // Only the stand-in's own verification of the uploaded card and the selfie counts; the
  // client's word for it is not taken.
  record["faceVerified"] = identityVerified(state, body.value("frontImageUrl", Json()));
  record["identity_verified"] = record["faceVerified"];
  user.record = std::move(record);
  // From here on the stored user is the one to use, since the local one has been moved from. The
  // record's id and the code's subject both come from its id, so the code is sent last.
  User& stored = state.users.add(std::move(user));
  stored.record["id"] = stored.id;
  sendDriverCode(state, stored);

  Json reply = Json::object();
  reply["message"] = "Registration received. Please check your email for the code.";
  reply["driverId"] = nextDriver;
  return ok(std::move(reply));
}

// A refusal the code page reads as one: it takes any status but 200 for a server fault, so a
// wrong code is a 200 whose `success` is false.
Reply codeRefused(const std::string& message) {
  Reply reply = ok(Json{{"success", false}, {"message", message}});
  return reply;
}

// Finds the driver first, because the code is filed under the user's id and not under the e-mail.
// Missing input is a 400, while an unknown or already verified address is answered like a wrong
// code, with success false.
Reply verifyDriverCode(const Request& request, DevState& state) {
  const std::string email = text(request.body, "email");
  const std::string code = driverTrimmed(text(request.body, "code"));
  if (email.empty() || code.empty()) return refusal(400, "email and code are required");
  User* user = driverByEmail(state, email);
  if (!user || !pendingDriver(*user)) return codeRefused("Invalid or expired verification code");
  // Single use; after five wrong tries the code is void.
  if (!state.codes.verify(std::to_string(user->id), kDriverCodePurpose, code)) {
    return codeRefused("Invalid verification code");
  }
  // Ends the pending state, so later calls to verify or resend for this driver are refused before
  // any code is looked at.
  user->record["email_verified"] = true;
  return ok(Json{{"message", "Email verified successfully"}});
}

// Serves pending drivers only and goes through sendDriverCode, so with demo data on the same fixed
// code is simply set again.
Reply resendDriverCode(const Request& request, DevState& state) {
  const std::string email = text(request.body, "email");
  if (email.empty()) return refusal(400, "email is required");
  User* user = driverByEmail(state, email);
  if (!user || !pendingDriver(*user))
    return codeRefused("No verification is pending for this email");
  sendDriverCode(state, *user);
  return ok(Json{{"message", "A new code has been sent"}});
}

}  // namespace

// Every route is public because the caller has no account to sign in with until the registration
// is through.
void addDriverRegistration(Router& router) {
  const RouteOptions publicQuery{.access = Access::Public};
  const RouteOptions publicJson{.access = Access::Public, .body = BodyRule::Required};
  router.post("/api/stripe/create-tax-session", publicJson, &createTaxSession);
  router.get("/api/stripe/verify-tax-completion", publicQuery, &verifyTaxCompletion);
  router.get("/stand-in/tax-form/:session", publicQuery, &showTaxForm);
  // Uses the options without a required body although it is a post, because the handler reads form
  // parameters and not a JSON body.
  router.post("/stand-in/tax-form/:session", publicQuery, &submitTaxForm);
  router.post("/api/driver-registration/complete-registration", publicJson, &completeRegistration);
  router.post("/api/driver-registration/verify-code",
              {.access = Access::Public, .body = BodyRule::Required, .guessesBy = "email"},
              &verifyDriverCode);
  router.post("/api/driver-registration/resend-verification", publicJson, &resendDriverCode);
}

}  // namespace tellumo::devserver::endpoints
