/*
 * Runs the two sign-in calls and turns each HTTP reply into one flat JSON result, so the caller
 * need not know status codes or transport failures. Both calls build a POST with signInRequest,
 * wait for ApiClient::send, then let replyError pick out replies that have no usable body. Those
 * become a connectionFailure result; the rest go to mapLogin or mapVerify, which choose the
 * outcome from the status and the body. The two waits are the only state that changes, and the
 * whole process shares them.
 */
#include "shared/services/api_service.h"

#include "config/api_config.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {

constexpr int kLoginTimeoutMs = 30000;
constexpr int kVerifyTimeoutMs = 15000;
int gLoginTimeoutMs = kLoginTimeoutMs;
int gVerifyTimeoutMs = kVerifyTimeoutMs;

const QString kHeavyRule = QString(39, QChar(0x2550));  // ═
const QString kLightRule = QString(39, QChar(0x2500));  // ─

// A failure of the call itself, as the sign-in screens show it.
struct CallError {
  QString type;
  QString text;
};

// Gives null both for an absent key and for an explicit JSON null, so callers cannot tell the two
// apart.
Json member(const Json& body, const char* name) {
  const auto it = body.find(name);
  return it == body.end() ? Json() : *it;
}

// Replaces only a missing or null member; an empty string or a number from the server is kept as
// it is.
Json memberOr(const Json& body, const char* name, const char* fallback) {
  const Json value = member(body, name);
  return value.is_null() ? Json(fallback) : value;
}

QString display(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QStringLiteral("null");
  return QString::fromStdString(value.dump());
}

// The type test must come first, since get<bool>() throws on another type. The number 1 and the
// string "true" count as false.
bool isTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

// Why a reply cannot be mapped; none when its body is a JSON object.
std::optional<CallError> replyError(const ApiResponse& reply) {
  // Tested before answered(), because a timed-out reply also has status 0 and would otherwise be
  // reported as a ClientException.
  if (reply.timedOut) {
    return CallError{QStringLiteral("TimeoutException"),
                     QStringLiteral("Exception: Request timeout")};
  }
  if (!reply.answered()) {
    return CallError{QStringLiteral("ClientException"),
                     QStringLiteral("ClientException: ") + reply.error};
  }
  // Must precede the object test: a discarded value is no object either, so the parse reason would
  // be lost behind the TypeError.
  if (!reply.hasJson()) {
    const QString why =
        reply.jsonError.isEmpty() ? QStringLiteral("The reply is not JSON") : reply.jsonError;
    return CallError{QStringLiteral("FormatException"), QStringLiteral("FormatException: ") + why};
  }
  if (!reply.isObject()) {
    return CallError{QStringLiteral("TypeError"),
                     QStringLiteral("TypeError: The reply is not a JSON object")};
  }
  return std::nullopt;
}

Json connectionFailure(const CallError& error) {
  Json result = Json::object();
  result["success"] = false;
  result["message"] = (QStringLiteral("Connection error: ") + error.text).toStdString();
  return result;
}

Json loginBody(const QString& identifier, const QString& password, bool isMovexaMode,
               const std::optional<QString>& code) {
  Json body = Json::object();
  body["email"] = identifier.toStdString();
  body["password"] = password.toStdString();
  body["isMovexaMode"] = isMovexaMode;
  if (code) body["twoFACode"] = code->toStdString();
  return body;
}

Json verifyBody(const QString& code, bool isMovexaMode, const Json& userId) {
  Json body = Json::object();
  // Passed on with its JSON type intact: a numeric 42 stays a number and does not become "42".
  body["userId"] = userId;
  body["twoFACode"] = code.toStdString();
  body["isMovexaMode"] = isMovexaMode;
  return body;
}

ApiRequest signInRequest(const QString& path, Json body, int timeoutMs) {
  ApiRequest request;
  request.method = "POST";
  request.path = path;
  request.body = std::move(body);
  request.acceptJson = true;
  // The default of true would attach the session's bearer token to a sign-in call.
  request.signedIn = false;
  request.timeoutMs = timeoutMs;
  return request;
}

// Expects an object body, which replyError has already checked. `success` starts as false and only
// status 200 turns it on, so a 202 that asks for a second factor does not count as signed in.
Json mapLogin(const ApiResponse& reply) {
  const Json& body = reply.json;
  Json result = Json::object();
  result["success"] = false;
  if (reply.status == 200) {
    result["success"] = true;
    result["user"] = member(body, "user");
    result["token"] = member(body, "token");
    result["message"] = member(body, "message");
    consoleLine(QStringLiteral("✅ Login successful"));
  } else if (reply.status == 202) {
    const Json requires2FA = member(body, "requiresTwoFA");
    // Status 202 alone selects this branch; a missing flag is reported as false, and the other
    // fields are still filled in.
    result["requiresTwoFA"] = requires2FA.is_null() ? Json(false) : requires2FA;
    result["step"] = member(body, "step");
    result["userId"] = member(body, "userId");
    result["message"] = memberOr(body, "message", "2FA required");
    consoleLine(QStringLiteral("🔐 2FA required"));
  } else if (reply.status == 403 && isTrue(member(body, "requiresEmailVerification"))) {
    // A 403 gets here only when the flag is a JSON true; any other 403 ends in the plain failure
    // branch below.
    result["requiresEmailVerification"] = true;
    result["userId"] = member(body, "userId");
    result["message"] = memberOr(body, "message", "Please verify your email address first");
    consoleLine(QStringLiteral("📧 Email verification required"));
  } else {
    result["message"] = memberOr(body, "message", "Login failed");
    consoleLine(QStringLiteral("❌ Login failed: ") + display(result["message"]));
  }
  return result;
}

// Stricter than mapLogin about 202: it counts as a further step only when requiresTwoFA is a JSON
// true, else it is reported as a failed verification. Needs an object body too.
Json mapVerify(const ApiResponse& reply) {
  const Json& body = reply.json;
  Json result = Json::object();
  result["success"] = false;
  if (reply.status == 200) {
    result["success"] = true;
    result["user"] = member(body, "user");
    result["token"] = member(body, "token");
    result["message"] = memberOr(body, "message", "2FA verified successfully");
    consoleLine(QStringLiteral("✅ 2FA verification successful"));
  } else if (reply.status == 202 && isTrue(member(body, "requiresTwoFA"))) {
    result["requiresTwoFA"] = true;
    result["step"] = member(body, "step");
    result["userId"] = member(body, "userId");
    result["message"] = memberOr(body, "message", "Email code required");
    consoleLine(QStringLiteral("🔐 Static code verified, now requiring email code"));
  } else {
    result["message"] = memberOr(body, "message", "2FA verification failed");
    consoleLine(QStringLiteral("❌ 2FA verification failed: ") + display(result["message"]));
  }
  return result;
}

}  // namespace

QString ApiService::baseUrl() {
  const QString base = ApiConfig::baseUrl();
  return (base.isEmpty() ? ApiConfig::defaultBaseUrl() : base) + QStringLiteral("/api");
}

// Each wait is set on its own: (50, 0) gives login 50 ms and puts verification back to 15000 ms. A
// negative value restores as well.
void ApiService::setTimeoutsForTesting(int loginMs, int verifyMs) {
  gLoginTimeoutMs = loginMs > 0 ? loginMs : kLoginTimeoutMs;
  gVerifyTimeoutMs = verifyMs > 0 ? verifyMs : kVerifyTimeoutMs;
}

// The parameters are taken by value because the coroutine must own them while it is suspended in
// co_await.
QCoro::Task<Json> ApiService::login(QString identifier, bool isMovexaMode, QString password,
                                    std::optional<QString> twoFACode) {
  // Used for the console only. The request below names its path from "/api/" on, since ApiClient
  // sets it on the origin itself.
  const QString url = baseUrl() + QStringLiteral("/auth/login");
  consoleLine(kHeavyRule);
  consoleLine(QStringLiteral("🌐 API SERVICE LOGIN CALL"));
  consoleLine(kHeavyRule);
  consoleLine(QStringLiteral("🔗 Base URL: ") + baseUrl());
  consoleLine(QStringLiteral("🔗 Full URL: ") + url);
  consoleLine(QStringLiteral("🔑 Has 2FA Code: ") +
              (twoFACode ? QStringLiteral("true") : QStringLiteral("false")));
  consoleLine(QStringLiteral("🚗 Movexa Mode: ") +
              (isMovexaMode ? QStringLiteral("true") : QStringLiteral("false")));

  ApiRequest request =
      signInRequest(QStringLiteral("/api/auth/login"),
                    loginBody(identifier, password, isMovexaMode, twoFACode), gLoginTimeoutMs);
  consoleLine(kLightRule);
  consoleLine(QStringLiteral("📡 Sending HTTP POST request..."));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));

  if (reply.timedOut) {
    consoleLine(QStringLiteral("❌ REQUEST TIMEOUT after %1 seconds").arg(kLoginTimeoutMs / 1000));
  } else if (reply.answered()) {
    consoleLine(kLightRule);
    consoleLine(QStringLiteral("📥 Response received!"));
    consoleLine(QStringLiteral("📥 Status code: %1").arg(reply.status));
  }
  // The status plays no part in this test: a 502 with an HTML page ends here as a FormatException,
  // while a 401 with an object body goes on to mapLogin.
  if (const std::optional<CallError> error = replyError(reply)) {
    consoleLine(kHeavyRule);
    consoleLine(QStringLiteral("💥 API SERVICE LOGIN ERROR"));
    consoleLine(kHeavyRule);
    consoleLine(QStringLiteral("💥 Error Type: ") + error->type);
    consoleLine(QStringLiteral("💥 Error Message: ") + error->text);
    consoleLine(QStringLiteral("💥 Error Details: ") + error->text);
    consoleLine(QStringLiteral("🌐 Was trying: ") + url);
    consoleLine(kHeavyRule);
    co_return connectionFailure(*error);
  }
  co_return mapLogin(reply);
}

QCoro::Task<Json> ApiService::verify2FA(QString twoFACode, bool isMovexaMode, Json userId) {
  consoleLine(QStringLiteral("🔐 Verifying 2FA code for user: ") + display(userId));
  ApiRequest request = signInRequest(QStringLiteral("/api/auth/verify-2fa"),
                                     verifyBody(twoFACode, isMovexaMode, userId), gVerifyTimeoutMs);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (reply.answered()) {
    consoleLine(QStringLiteral("📥 2FA Response status: %1").arg(reply.status));
  }
  if (const std::optional<CallError> error = replyError(reply)) {
    consoleLine(QStringLiteral("💥 2FA verification error: ") + error->text);
    co_return connectionFailure(*error);
  }
  co_return mapVerify(reply);
}

}  // namespace tellumo::app
