#pragma once

#include <QString>

namespace tellumo::app {

class AppLocalizations;
struct ApiResponse;

// How the e-mail code page reads the answers to its two code requests and what it tells the
// driver. The backend's own message decides only through the words it contains.
namespace driver_code {

// Why a verify or resend reply is not an acceptance ("" when it is): "Server error: " and the
// status, the reply's message or `fallback`, a text with "TimeoutException" for a time-out, or
// the transport's own description.
[[nodiscard]] QString failureOf(const ApiResponse& reply, const QString& fallback);

// The banner for a failed verification, by the first word that matches: "Invalid", "500",
// "TimeoutException", else the general text.
[[nodiscard]] QString verifyBanner(const QString& failure, const AppLocalizations* l10n);
// The same for a failed resend: "500", "TimeoutException", else the general text.
[[nodiscard]] QString resendBanner(const QString& failure, const AppLocalizations* l10n);

}  // namespace driver_code

}  // namespace tellumo::app
