// The e-mail code page's three requests: verify the code, send a new one, sign in.
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "auth/pages/driver_registration/driver_step10_login.h"
#include "auth/pages/driver_registration/driver_step10_rules.h"
#include "auth/pages/driver_registration/driver_step10_success.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Both code requests go out without a session and under the same time limit. The path is read as
// Latin-1, so keep it plain ASCII.
ApiRequest step10CodeRequest(const char* path, Json body) {
  ApiRequest request;
  request.method = "POST";
  request.path = QString::fromLatin1(path);
  request.body = std::move(body);
  request.signedIn = false;
  request.acceptJson = true;
  request.timeoutMs = DriverRegistrationTimings::current().codeTimeoutMs;
  return request;
}

// A pause that ends on its own, whatever happens to the page.
QCoro::Task<void> step10Pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

}  // namespace

// Ends when the whole run has ended, the automatic sign-in included, so a caller can await the
// outcome.
QCoro::Task<void> DriverStep10Success::pressVerify() { co_await _verifyCode(); }

QCoro::Task<void> DriverStep10Success::pressResend() { co_await _resendVerificationEmail(); }

// Checks the code, then signs the driver in. _isVerifying stays on over both steps and goes off in
// one place at the end, reached after a refused code or a failed sign-in. A driver who is signed
// in leaves by the early return, with the page still busy.
QCoro::Task<void> DriverStep10Success::_verifyCode() {
  QPointer self(this);
  const QString entered = code();
  // Checks the length alone. It returns before the busy flag is set, so there is nothing to undo.
  if (entered.size() != 8) {
    TopNotification::error(this, t("pleaseEnterThe8DigitCode", "Please enter the 8-digit code"));
    co_return;
  }
  _isVerifying = true;
  _refreshBusy();
  QuillonHaptics::lightImpact();
  const QString email = driver_record::text(*_record, "email");
  Json body = Json::object();
  body["email"] = email.toStdString();
  body["code"] = entered.toStdString();
  consoleLine(QStringLiteral("[DEBUG] Verifying the e-mail code for %1").arg(email));
  ApiRequest request = step10CodeRequest("/api/driver-registration/verify-code", std::move(body));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // The reply's own words only choose the banner; the English fallback keeps that choice the
  // same in every language.
  const QString failure =
      driver_code::failureOf(reply, QStringLiteral("Invalid verification code"));
  // An empty failure text stands for success here and in the resend below.
  if (failure.isEmpty()) {
    QuillonHaptics::mediumImpact();
    TopNotification::success(
        this, t("emailVerifiedLoggingIn", "Email verified successfully! Logging you in..."));
    const bool signedIn = co_await _performAutomaticLogin();
    if (!self) co_return;
    if (signedIn) co_return;
  } else {
    consoleLine(QStringLiteral("[ERROR] E-mail code refused for %1: %2").arg(email, failure));
    TopNotification::error(this, driver_code::verifyBanner(failure, AppLocalizations::of(this)));
  }
  _isVerifying = false;
  _refreshBusy();
}

// Has its own busy flag, separate from the code check. Success and refusal both reach the last
// lines, which clear it; only a page that has gone ends the run earlier, and then there is no flag
// left to clear.
QCoro::Task<void> DriverStep10Success::_resendVerificationEmail() {
  QPointer self(this);
  _isResending = true;
  _refreshBusy();
  QuillonHaptics::lightImpact();
  const QString email = driver_record::text(*_record, "email");
  Json body = Json::object();
  body["email"] = email.toStdString();
  consoleLine(QStringLiteral("[DEBUG] Asking for a new e-mail code for %1").arg(email));
  ApiRequest request =
      step10CodeRequest("/api/driver-registration/resend-verification", std::move(body));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const QString failure = driver_code::failureOf(reply, QStringLiteral("Failed to resend code"));
  if (failure.isEmpty()) {
    TopNotification::success(
        this, t("verificationCodeSent", "Verification code sent! Please check your inbox."));
  } else {
    consoleLine(QStringLiteral("[ERROR] New e-mail code refused for %1: %2").arg(email, failure));
    TopNotification::error(this, driver_code::resendBanner(failure, AppLocalizations::of(this)));
  }
  _isResending = false;
  _refreshBusy();
}

// Tells whether the driver is signed in, not whether the page moved on: it is true also when the
// page went meanwhile or no navigator is found. The failure message is shown here, so _verifyCode
// adds none and only ends the busy state.
QCoro::Task<bool> DriverStep10Success::_performAutomaticLogin() {
  QPointer self(this);
  const QString username = driver_record::text(*_record, "username");
  const QString password = driver_record::text(*_record, "password");
  const int timeoutMs = DriverRegistrationTimings::current().loginTimeoutMs;
  // Runs to its end apart from the page: a good answer records the session even when the
  // page has gone meanwhile.
  const driver_login::Outcome outcome =
      co_await driver_login::signInNewDriver(username, password, timeoutMs);
  // The outcome is a local of this coroutine, so it can be returned without the page; the caller
  // then checks its own pointer before going on.
  if (!self) co_return outcome.signedIn;
  if (!outcome.signedIn) {
    consoleLine(QStringLiteral("[ERROR] Automatic sign-in failed for %1: %2")
                    .arg(username, outcome.failure));
    TopNotification::error(
        this, QStringLiteral("Login failed. Please use \"Return to Login\" button to login "
                             "manually."));
    co_return false;
  }
  TopNotification::success(this, QStringLiteral("✅ Login successful! Welcome to Movexa!"));
  // The page stays up for the pause, which leaves time to read the success message. It can go
  // during that time, hence the second check before the navigator is looked up.
  co_await step10Pause(DriverRegistrationTimings::current().loginPauseMs);
  if (!self) co_return true;
  if (Navigator* navigator = Navigator::of(this)) {
    // The predicate refuses every route, so no earlier page is a stopping point and going back
    // does not lead into the finished registration.
    navigator->showNamedAndRemoveUntil(QStringLiteral("/movexa-main"),
                                       [](const RouteSettings&) { return false; });
  }
  co_return true;
}

}  // namespace tellumo::app
