/*
 * Turns a decoded sign-in answer into a stored session and reports the outcome as banner text, or
 * as no value on success. storeSession() first checks that a user record and a token are there,
 * then stores the user data, then sets the signed-in flag, and last writes the optional extras.
 * This order keeps a half-stored session from counting as signed in. The small readers beside it
 * make the loosely typed answer usable, whether an id arrives as text or as a number.
 */
#include "auth/pages/sign_in_session.h"

#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::signin {

QString textOf(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  if (it->is_number_unsigned()) return QString::number(it->get<quint64>());
  // Anything else comes out as its JSON text: true gives "true", 1.5 gives "1.5", and an object
  // gives its serialized form.
  return QString::fromStdString(it->dump());
}

QString userDataMissing() {
  return QStringLiteral("Login error: user data missing. Please try again.");
}

QString userTypeOf(const Json& user) {
  const QString type = json::textOr(
      json::first(user, {"user_type", "userType"}, json::SkipNull | json::SkipBlankText));
  // The match is exact, including case: "driver" gives an empty string, just like an unknown type.
  return type == QLatin1String("Driver") || type == QLatin1String("Business") ? type : QString();
}

QCoro::Task<std::optional<QString>> storeSession(Json result, SessionOptions options) {
  // A missing "user" becomes a null Json, which fails the object check below.
  const Json user = result.is_object() ? result.value("user", Json()) : Json();
  const QString token = textOf(result, "token");
  // Without a token the settings would keep the previous session's beside this user's data.
  if (!user.is_object() || token.isEmpty()) {
    const QString message = textOf(result, "message");
    // The answer's own message is shown only when there is no user record. {"message": "Wrong
    // code"} gives "Wrong code", but a user record without a token gives the general text even if
    // a message is present.
    co_return message.isEmpty() || user.is_object() ? userDataMissing() : message;
  }
  const QString userId = textOf(user, "id");
  QString username = textOf(user, "username");
  if (username.isEmpty()) username = userId;

  // The seller's sign-in also admits drivers; storing them as sellers would open the wrong side.
  const bool driver = options.isDriver || userTypeOf(user) == QLatin1String("Driver");
  AppSettings& settings = AppSettings::instance();
  const bool stored = co_await settings.setUserData(
      textOf(user, "email"), textOf(user, "name"), token, userId,
      driver ? QStringLiteral("Driver") : QStringLiteral("Business"), options.method);
  // The || means setIsLoggedIn() is not called when storing the user data failed.
  if (!stored || !settings.setIsLoggedIn()) {
    consoleLine(QStringLiteral("❌ The session could not be stored"));
    co_return QStringLiteral("Login failed: the session could not be stored");
  }
  if (options.isDriver) (void)settings.setLastApp();
  // The results of these writes are discarded: the session already stands, so a failure here does
  // not turn the sign-in into an error.
  if (options.withProfile) {
    PreferenceStore& prefs = PreferenceStore::instance();
    (void)prefs.setString(QStringLiteral("username"), username);
    const QString company = textOf(user, "companyName");
    if (!company.isEmpty()) (void)prefs.setString(QStringLiteral("company_name"), company);
    const QString phone = textOf(user, "phone");
    if (!phone.isEmpty()) (void)prefs.setString(QStringLiteral("phone"), phone);
  }
  co_return std::nullopt;
}

}  // namespace tellumo::app::signin
