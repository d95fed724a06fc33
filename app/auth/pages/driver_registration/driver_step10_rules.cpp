/*
 * Turns a reply to a code request into a failure text, and that text into a banner for the driver.
 * failureOf returns an empty string for an acceptance; the two banner functions search any other
 * text for known words, so the wording produced here is part of the contract between them.
 */
#include "auth/pages/driver_registration/driver_step10_rules.h"

#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"

namespace tellumo::app::driver_code {

QString failureOf(const ApiResponse& reply, const QString& fallback) {
  if (reply.timedOut) return QStringLiteral("TimeoutException: no answer in time");
  if (!reply.answered()) {
    // An empty transport error gets a text of its own, because an empty result would read as an
    // acceptance. For the same reason `fallback` must not be empty.
    return reply.error.isEmpty() ? QStringLiteral("Network error") : reply.error;
  }
  if (reply.status != 200) return QStringLiteral("Server error: %1").arg(reply.status);
  if (!reply.isObject()) return QStringLiteral("FormatException: the reply is not JSON");
  const Json success = reply.member("success");
  if (success.is_boolean() && success.get<bool>()) return {};
  const Json message = reply.member("message");
  if (message.is_string() && !message.get<std::string>().empty()) {
    return QString::fromStdString(message.get<std::string>());
  }
  return fallback;
}

// The search is case-sensitive and the order matters: "Invalid code" wins over a later "500",
// while "Server error: 500" reaches the second test. Without l10n the English texts are used.
QString verifyBanner(const QString& failure, const AppLocalizations* l10n) {
  const AppLocalizations& texts = l10n ? *l10n : AppLocalizations::english();
  if (failure.contains(QLatin1String("Invalid"))) return texts.invalidCodeCheckAndTryAgain();
  if (failure.contains(QLatin1String("500"))) return texts.serverErrorContactSupport();
  if (failure.contains(QLatin1String("TimeoutException"))) return texts.connectionTimeoutTryAgain();
  return texts.verificationFailed();
}

QString resendBanner(const QString& failure, const AppLocalizations* l10n) {
  const AppLocalizations& texts = l10n ? *l10n : AppLocalizations::english();
  if (failure.contains(QLatin1String("500"))) return texts.serverErrorContactSupport();
  if (failure.contains(QLatin1String("TimeoutException"))) {
    return texts.connectionTimeoutCheckInternet();
  }
  return texts.failedToResendCodeTryAgain();
}

}  // namespace tellumo::app::driver_code
