/*
 * Signs a newly registered driver in and stores the resulting session. signInNewDriver checks the
 * credentials, posts them, and turns a time-out, transport error, bad status or incomplete reply
 * into an Outcome with a reason. A reply that passes isCompleteLogin goes to recordSession, which
 * writes the secure store, then the preferences, then AppSettings, and stops at the first write
 * that fails. No state is kept here between calls.
 */
#include "auth/pages/driver_registration/driver_step10_login.h"

#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::driver_login {

namespace {

// Gives an empty string for a non-object, a missing key, a null or a value that has no text form,
// so callers need only one isEmpty() test.
QString loginText(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  return json::text(*it).value_or(QString());
}

}  // namespace

bool isCompleteLogin(const Json& reply) {
  if (!reply.is_object()) return false;
  const auto success = reply.find("success");
  // The type is tested before the value is read, so the string "true" or the number 1 does not
  // count as success.
  if (success == reply.end() || !success->is_boolean() || !success->get<bool>()) return false;
  if (loginText(reply, "token").isEmpty()) return false;
  const auto user = reply.find("user");
  if (user == reply.end() || !user->is_object()) return false;
  return !loginText(*user, "id").isEmpty();
}

// Takes the reply by value so that it lives in the coroutine frame across the suspensions. A
// missing refresh token is written as an empty string and does not fail the session.
QCoro::Task<bool> recordSession(Json reply) {
  const QString token = loginText(reply, "token");
  const QString refreshToken = loginText(reply, "refreshToken");
  const Json user = reply["user"];
  const QString tokenKey = QStringLiteral("auth_token");
  const QString refreshKey = QStringLiteral("refresh_token");
  const SecureStorage secure;
  const bool tokenStored = co_await secure.write(tokenKey, token);
  if (!tokenStored) co_return false;
  const bool refreshStored = co_await secure.write(refreshKey, refreshToken);
  if (!refreshStored) co_return false;
  PreferenceStore& prefs = PreferenceStore::instance();
  if (!prefs.setString(QStringLiteral("user_data"), QString::fromStdString(user.dump()))) {
    co_return false;
  }
  if (!prefs.setBool(QStringLiteral("is_movexa_mode"), true)) co_return false;
  AppSettings& settings = AppSettings::instance();
  // The signed-in state is set only after the tokens and the user record are stored, so a failure
  // above never leaves a signed-in state without them.
  if (!settings.setIsLoggedIn()) co_return false;
  const QString email = loginText(user, "email");
  const QString name = loginText(user, "name");
  const QString userId = loginText(user, "id");
  const QString userType = QStringLiteral("Driver");
  const QString method = QStringLiteral("email");
  const bool stored = co_await settings.setUserData(email, name, token, userId, userType, method);
  co_return stored;
}

QCoro::Task<Outcome> signInNewDriver(QString username, QString password, int timeoutMs) {
  if (username.isEmpty() || password.isEmpty()) {
    co_return Outcome{false, QStringLiteral("Login credentials not found")};
  }
  Json body = Json::object();
  body["email"] = username.toStdString();
  body["password"] = password.toStdString();
  body["isMovexaMode"] = true;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/login");
  request.body = std::move(body);
  request.signedIn = false;
  request.acceptJson = true;
  request.timeoutMs = timeoutMs;
  consoleLine(QStringLiteral("[DEBUG] Signing in the new driver: %1").arg(username));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (reply.timedOut) co_return Outcome{false, QStringLiteral("TimeoutException")};
  if (!reply.answered()) co_return Outcome{false, reply.error};
  // The status is judged before the body, so a 401 reads "Login server error: 401" even when its
  // JSON carries a message.
  if (reply.status != 200) {
    co_return Outcome{false, QStringLiteral("Login server error: %1").arg(reply.status)};
  }
  if (!isCompleteLogin(reply.json)) {
    const QString message = loginText(reply.json, "message");
    co_return Outcome{false, message.isEmpty() ? QStringLiteral("Login failed") : message};
  }
  const bool recorded = co_await recordSession(reply.json);
  if (!recorded) co_return Outcome{false, QStringLiteral("The session could not be stored")};
  consoleLine(QStringLiteral("[SUCCESS] New driver signed in: %1").arg(username));
  co_return Outcome{true, {}};
}

}  // namespace tellumo::app::driver_login
