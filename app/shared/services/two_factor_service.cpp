/*
 * Turns two-factor sign-in on at the backend, reads its state back and keeps a local copy of the
 * code in the secure store. Both backend calls first need an identifier from the preference store
 * and send nothing without one. Their results read in opposite ways: none means failure for the
 * status but success for enabling. Enabling writes to this machine only after the backend has
 * accepted the change.
 */
#include "shared/services/two_factor_service.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

namespace {

// The stored user id, else the user name; either may be text or a number.
std::optional<QString> storedIdentifier() {
  const PreferenceStore& prefs = PreferenceStore::instance();
  // The order decides: a user id that is absent, gives no text or is empty falls through to the
  // user name, so an empty id beside the name "ann" gives "ann".
  for (const char* key : {settings_keys::kUserId, settings_keys::kUsername}) {
    const std::optional<Json> value = prefs.value(QString::fromLatin1(key));
    if (!value) continue;
    const std::optional<QString> text = json::text(*value);
    if (text && !text->isEmpty()) return text;
  }
  return std::nullopt;
}

ApiRequest statusRequest(const QString& identifier) {
  ApiRequest request;
  request.path = QStringLiteral("/api/user-settings");
  request.query.addQueryItem(QStringLiteral("userId"), identifier);
  return request;
}

// Fills in both keys whatever the body holds: without a data object the record is twoFactorEnabled
// false and twoFactorCode null. An enabled value that is not null passes through with the type the
// backend gave it.
Json statusRecord(const Json& body) {
  Json data = body.is_object() && body.contains("data") && body["data"].is_object()
                  ? body["data"]
                  : Json::object();
  Json record = Json::object();
  const Json enabled = data.value("twoFactorEnabled", Json());
  record["twoFactorEnabled"] = enabled.is_null() ? Json(false) : enabled;
  record["twoFactorCode"] = data.value("twoFactorCode", Json());
  return record;
}

}  // namespace

QCoro::Task<std::optional<Json>> TwoFactorService::getTwoFactorStatus() {
  const std::optional<QString> identifier = storedIdentifier();
  if (!identifier) {
    consoleLine(QStringLiteral("No userId found"));
    co_return std::nullopt;
  }
  const ApiResponse reply = co_await ApiClient::send(statusRequest(*identifier));
  if (!reply.answered()) {
    consoleLine(QStringLiteral("Error getting 2FA status: ") + reply.error);
    co_return std::nullopt;
  }
  consoleLine(QStringLiteral("2FA Status Response: %1").arg(reply.status));
  if (reply.status != 200) {
    consoleLine(QStringLiteral("Failed to get 2FA status: %1").arg(reply.status));
    co_return std::nullopt;
  }
  if (!reply.isObject()) {
    consoleLine(QStringLiteral("Error getting 2FA status: the reply is not a JSON object"));
    co_return std::nullopt;
  }
  co_return statusRecord(reply.json);
}

QCoro::Task<std::optional<QString>> TwoFactorService::getLocalTwoFactorCode() {
  const SecureStorage storage;
  const std::optional<QString> code =
      co_await storage.read(QString::fromLatin1(settings_keys::kTwoFactorCode));
  // A code that is merely absent is not logged; only a read that left an error text is.
  if (!code && !storage.lastError().isEmpty()) {
    consoleLine(QStringLiteral("Error getting local 2FA code: ") + storage.lastError());
  }
  co_return code;
}

// The code is taken by value because it is used again after the request has suspended the
// coroutine, when a caller's own string might be gone.
QCoro::Task<std::optional<QString>> TwoFactorService::enableTwoFactor(QString code) {
  const std::optional<QString> identifier = storedIdentifier();
  if (!identifier) co_return QStringLiteral("No userId found");
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/user-settings");
  request.body = Json{{"userId", identifier->toStdString()},
                      {"twoFactorEnabled", true},
                      {"twoFactorCode", code.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!reply.answered()) co_return reply.error;
  consoleLine(QStringLiteral("2FA Update Response: %1").arg(reply.status));
  if (!reply.success()) co_return reply.message(QStringLiteral("HTTP %1").arg(reply.status));
  // The sign-in asks for this code from now on; this machine keeps it for the setup sheet.
  const SecureStorage storage;
  const bool kept =
      co_await storage.write(QString::fromLatin1(settings_keys::kTwoFactorCode), code);
  // The backend has already accepted the code at this point, so the text returned here reports
  // only the missing local copy. The fallback wording keeps a failure from coming back as an empty
  // message.
  if (!kept) {
    consoleLine(QStringLiteral("Error saving local 2FA code: ") + storage.lastError());
    co_return storage.lastError().isEmpty() ? QStringLiteral("Secure storage unavailable")
                                            : storage.lastError();
  }
  co_return std::nullopt;
}

QString TwoFactorService::randomCode() {
  QString code;
  for (int i = 0; i < 8; ++i) {
    // bounded(10) excludes its limit, so each draw is 0 to 9 and a 7 becomes the character '7'.
    // Building text rather than a number keeps leading zeros, as in "00412345".
    code += QChar(u'0' + static_cast<char16_t>(QRandomGenerator::system()->bounded(10)));
  }
  return code;
}

}  // namespace tellumo::app
