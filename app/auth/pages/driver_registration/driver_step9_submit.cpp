// Page 9's check of signature and agreements, and the submission of the record.
#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_step10_success.h"
#include "auth/pages/driver_registration/driver_step9_rules.h"
#include "auth/pages/driver_registration/driver_step9_verification.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// A message that is not a JSON string gives an empty text, which the callers replace with a
// general wording.
QString step9Message(const ApiResponse& reply) {
  const Json message = reply.member("message");
  return message.is_string() ? QString::fromStdString(message.get<std::string>()) : QString();
}

}  // namespace

// Takes the same path as the submit button but can be awaited: it ends when the check has failed
// or the submission is over.
QCoro::Task<void> DriverStep9Verification::pressSubmit() { co_await _validateAndContinue(); }

QCoro::Task<void> DriverStep9Verification::_validateAndContinue() {
  QPointer self(this);
  // Clears the marks of the last press before checking again, so a corrected entry loses its red
  // even if another one still fails.
  _signatureError = false;
  _termsError = false;
  _privacyError = false;
  _refresh();

  const QString signature = driver_signature::normalise(_signature->text());
  const QString expected = expectedSignature();
  // Tested before the comparison, so an empty signature gets its own message and is refused even
  // when the record holds no name and the expected text is empty too.
  if (signature.isEmpty()) {
    _signatureError = true;
    TopNotification::error(
        this, t("pleaseEnterFullNameAsSignature", "Please enter your full name as signature"));
  } else if (signature != expected) {
    _signatureError = true;
    TopNotification::error(
        this, t("signatureMustMatchName", "Signature must match your registered name:") +
                  QLatin1Char(' ') + expected);
  }
  // A missing agreement shows only as its red card.
  if (!_agreeTerms) _termsError = true;
  if (!_agreePrivacy) _privacyError = true;
  // All three checks have run by now, so one press marks everything that is missing. Nothing has
  // been written to the record yet.
  if (_signatureError || _termsError || _privacyError) {
    _refresh();
    co_return;
  }

  Json& record = *_record;
  // Stored as it stands in the field, not in the normalised form used for the comparison.
  driver_record::setText(record, "signatureName", _signature->text());
  driver_record::setText(record, "signatureDate", _currentDate);
  driver_record::setText(record, "signatureTime", _currentTime);
  driver_record::setText(record, "signatureDateTime", _currentDateTime);
  driver_record::setFlag(record, "agreeTermsConditions", true);
  driver_record::setFlag(record, "agreePrivacyPolicy", true);
  // The moment of this press, whereas the signature date and time above were taken when the page
  // was built. A page opened at 14:03 and submitted at 14:10 stores both.
  driver_record::setText(record, "agreedAt", driver_signature::agreedAt(Clock::now()));
  // Comes last because the request body is built from the record filled above.
  co_await _submitRegistration();
}

QCoro::Task<void> DriverStep9Verification::_submitRegistration() {
  QPointer self(this);
  _submitting = true;
  // The sheet object lives in the coroutine, not in the page, so it can be closed after the wait
  // before self is tested.
  DriverLoadingSheet loading;
  loading.open(this);

  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/driver-registration/complete-registration");
  // A copy: the record keeps "MM/dd/yyyy" while the body carries "yyyy-MM-dd".
  request.body = driver_record::submissionBody(*_record);
  request.signedIn = false;
  request.acceptJson = true;
  request.timeoutMs = DriverRegistrationTimings::current().submitTimeoutMs;
  consoleLine(QStringLiteral("[DEBUG] Submitting the driver registration"));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // Closed on every path, once: a reply, a time-out or a lost connection.
  loading.close();
  // The page may be gone once the reply arrives; from here on its members and its place in the
  // widget tree are used.
  if (!self) co_return;
  _submitting = false;
  consoleLine(QStringLiteral("[DEBUG] Driver registration status: %1").arg(reply.status));

  const AppLocalizations* l10n = AppLocalizations::of(this);
  // Stays empty on success; a text set by one of the branches below is what the driver gets to
  // read.
  QString failure;
  // The order matters: a time-out and a lost connection are sorted out before the status is read,
  // and the body is searched for a message only when it is an object. A 500 without a message
  // becomes "Server error: 500".
  if (reply.timedOut) {
    failure = QStringLiteral("Request timeout");
  } else if (!reply.answered()) {
    failure = reply.error.isEmpty() ? QStringLiteral("Network error") : reply.error;
  } else if (reply.status != 200) {
    const QString message = reply.isObject() ? step9Message(reply) : QString();
    failure = driver_signature::mapMessage(
        message.isEmpty() ? QStringLiteral("Server error: %1").arg(reply.status) : message, l10n);
  } else if (!reply.isObject()) {
    failure = QStringLiteral("Invalid response from server");
  } else {
    const Json success = reply.member("success");
    // Status 200 is not enough: success must be the JSON boolean true. A missing value, the number
    // 1 or the text "true" counts as a failure.
    if (!(success.is_boolean() && success.get<bool>())) {
      const QString message = step9Message(reply);
      failure = driver_signature::mapMessage(
          message.isEmpty() ? t("registrationFailed", "Registration failed") : message, l10n);
    }
  }
  if (!failure.isEmpty()) {
    consoleLine(QStringLiteral("[ERROR] Driver registration failed"));
    TopNotification::error(this, failure);
    // The page stays open with its fields and the filled record, so the driver can press submit
    // again.
    co_return;
  }
  consoleLine(QStringLiteral("[SUCCESS] Driver registration submitted"));
  // The registration gives way to the e-mail code page, which takes the same record.
  if (Navigator* navigator = Navigator::of(this)) {
    // Built inside the navigator, so its texts come in the user's language.
    (void)navigator->pushReplacement(new DriverStep10Success(_record, navigator), RouteSettings{});
  }
}

}  // namespace tellumo::app
