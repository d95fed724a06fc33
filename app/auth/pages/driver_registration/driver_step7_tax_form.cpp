// Page 7's US tax form: created through the backend, opened in the browser, checked on
// "Verify"; and the sheets that stand in when no browser opens.
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/sign_in_layout.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Asks the backend for a tax form session, tries to bring the form up in a browser, and later asks
// the backend whether it was finished. _createStripeTaxSession puts the address and account id
// into the page and the record, then awaits _openStripeTaxForm, which falls back to a sheet with
// the URL when launching fails. _verifyTaxFormCompletion needs an account id, which a successful
// creation stores. The methods are coroutines on a widget that may be destroyed while they wait,
// so those that use the page after a wait hold a QPointer and test it first.
QString step7JsonText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The true passed here is how the code awaiting the sheet tells Copy URL from Close. If no scope
// encloses the content, nothing is closed.
void step7CloseSheet(QWidget* content) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(Json(true));
}

// The manual and the URL sheet: a title, a line, the address to copy, perhaps a second line,
// Copy URL and Close. Closes with true after Copy URL.
QWidget* step7UrlSheet(const QString& title, const QString& intro, const QString& url,
                       const QString& after, const QString& copyLabel, const QString& closeLabel) {
  // Created without a parent; both callers pass it straight to QuillonBottomSheet::show.
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("tax_url_sheet"));
  QVBoxLayout* column = signInSheetColumn(sheet);
  column->setContentsMargins(24, 8, 24, 16);
  column->addWidget(new DragHandle(sheet));
  column->addWidget(driverSheetTitle(QuillonGlyph::Document, title, sheet));
  column->addSpacing(14);
  column->addWidget(driverLabel(intro, 14, 400, 0.75, sheet));
  column->addSpacing(12);
  auto* box = new DriverCard(sheet, 12);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(12, 10, 12, 10);
  DriverLabel* address = driverLabel(url, 13, 400, 1.0, box);
  address->setObjectName(QStringLiteral("tax_url"));
  // The system font brings its own size, so 13 pixels are set on it before it replaces the label's
  // font.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(13);
  address->setFont(mono);
  address->setTextInteractionFlags(Qt::TextSelectableByMouse);
  address->setWordWrap(true);
  boxLayout->addWidget(address);
  column->addWidget(box);
  if (!after.isEmpty()) {
    column->addSpacing(12);
    column->addWidget(driverLabel(after, 13, 400, 0.6, sheet));
  }
  column->addSpacing(20);
  // The button handlers capture this guard instead of the raw pointer, so a click handled after
  // the sheet is gone finds null.
  QPointer<QWidget> guard(sheet);
  QuillonButton* copy = signInButton(
      copyLabel,
      [guard, url] {
        // Copying comes before the guard test and uses a captured copy of the address, so it does
        // not depend on the sheet still existing.
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
        if (guard) step7CloseSheet(guard);
      },
      true, 48, sheet);
  copy->setObjectName(QStringLiteral("copy_url_button"));
  column->addWidget(copy);
  column->addSpacing(10);
  QuillonButton* close = signInButton(
      closeLabel,
      [guard] {
        // Closes without a value, so the callers' is_boolean() test has no true to find and no
        // "copied" message follows.
        if (auto* scope = guard ? QuillonBottomSheetScope::of(guard) : nullptr) scope->closeSheet();
      },
      false, 48, sheet);
  close->setObjectName(QStringLiteral("close_button"));
  column->addWidget(close);
  return sheet;
}

}  // namespace

// The old address and account id are dropped before the request, so after a failed creation the
// page holds neither and Verify asks to start the form first. _isLoading stays true until
// _openStripeTaxForm returns; on the fallback path that means until the URL sheet has closed.
QCoro::Task<void> DriverStep7Consent::_createStripeTaxSession() {
  QPointer self(this);
  _isLoading = true;
  _taxFormUrl.reset();
  _stripeAccountId.reset();
  _taxFormStatus = QStringLiteral("pending");
  _rebuildTaxSection();
  _validateForm();

  const Json& record = *_record;
  QString country = driver_record::text(record, "country");
  // The has() test must come first, because a const JSON object may not be indexed with a missing
  // key. A missing or null country becomes the localized name of the United States, or an empty
  // text without localizations.
  if (!driver_record::has(record, "country") || record["country"].is_null()) {
    const AppLocalizations* l10n = AppLocalizations::of(this);
    country = l10n ? l10n->unitedStates() : QString();
  }
  Json body = Json::object();
  body["email"] = driver_record::text(record, "email").toStdString();
  body["firstName"] = driver_record::text(record, "firstName").toStdString();
  body["lastName"] = driver_record::text(record, "lastName").toStdString();
  body["country"] = country.toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/stripe/create-tax-session");
  request.body = std::move(body);
  request.signedIn = false;
  consoleLine(QStringLiteral("[DEBUG] Creating tax session"));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The page may have been destroyed during the request, so no member may be touched before this
  // test.
  if (!self) co_return;
  consoleLine(QStringLiteral("[DEBUG] Tax session status: %1").arg(reply.status));

  const Json data = reply.member("data");
  // value() throws on anything but an object, hence the is_object() test; a missing key yields
  // null, which the type checks below reject.
  const Json url = data.is_object() ? data.value("url", Json()) : Json();
  const Json account = data.is_object() ? data.value("accountId", Json()) : Json();
  const Json success = reply.member("success");
  // The boolean type is tested before get<bool>(), which would throw on another type. The address
  // and the id must both be strings, since both are stored below.
  const bool created = reply.status == 200 && success.is_boolean() && success.get<bool>() &&
                       url.is_string() && account.is_string();
  if (!created) {
    // Splits only the log line. A 200 with success false logs the backend's message; a 200 with
    // success true but a numeric accountId takes the other branch, which logs the status when
    // reply.error is empty.
    if (reply.status == 200 && !(success.is_boolean() && success.get<bool>())) {
      consoleLine(QStringLiteral("[ERROR] Tax session refused: %1")
                      .arg(step7JsonText(reply.member("message"))));
    } else {
      consoleLine(QStringLiteral("[ERROR] Tax session failed: %1")
                      .arg(reply.error.isEmpty() ? QString::number(reply.status) : reply.error));
    }
    TopNotification::error(
        this, t("failedToCreateTaxForm", "Failed to create tax form. Please try again."));
    _isLoading = false;
    _rebuildTaxSection();
    co_return;
  }

  const QString formUrl = step7JsonText(url);
  _taxFormUrl = formUrl;
  _stripeAccountId = step7JsonText(account);
  _taxFormStatus = QStringLiteral("pending");
  // The record is written before the browser is tried, so the account id is already there for
  // Verify even when opening fails.
  Json& stored = *_record;
  driver_record::setText(stored, "stripeAccountId", *_stripeAccountId);
  driver_record::setText(stored, "taxFormUrl", formUrl);
  driver_record::setText(stored, "taxFormStatus", QStringLiteral("pending"));
  _rebuildTaxSection();
  co_await _openStripeTaxForm(formUrl);
  if (!self) co_return;
  _isLoading = false;
  _rebuildTaxSection();
}

// The address is taken by value because the coroutine outlives the call expression; a reference
// could dangle across a wait.
QCoro::Task<void> DriverStep7Consent::_openStripeTaxForm(QString url) {
  QPointer self(this);
  const QUrl parsed(url, QUrl::StrictMode);
  // A relative address such as "forms/tax" is valid for QUrl but has no scheme, so it is refused
  // here too. Its errorString() is empty, which is when the "Invalid URL" text is used.
  if (!parsed.isValid() || parsed.scheme().isEmpty()) {
    const QString why =
        parsed.errorString().isEmpty() ? QStringLiteral("Invalid URL") : parsed.errorString();
    consoleLine(QStringLiteral("[ERROR] Tax form address unusable: %1").arg(why));
    TopNotification::error(
        this, t("errorOpeningBrowser", "Error opening browser") + QStringLiteral(": ") + why);
    // The raw text is still offered for copying, although QUrl could not use it.
    co_await _showUrlSheet(url);
    co_return;
  }
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  if (!self) co_return;
  if (!can) {
    consoleLine(QStringLiteral("[ERROR] The URL launcher cannot open the tax form"));
    TopNotification::error(this, t("couldNotOpenBrowser", "Could not open browser"));
    co_await _showEmbeddedTaxForm(url);
    co_return;
  }
  // The in-app view is tried first and the platform's default only if that fails; the sheet
  // appears when both return false.
  bool opened = co_await launcher.launch(url, UrlLauncher::Mode::InAppWebView);
  if (!self) co_return;
  consoleLine(QStringLiteral("[DEBUG] In-app browser opened: %1").arg(opened ? "true" : "false"));
  if (!opened) {
    opened = co_await launcher.launch(url, UrlLauncher::Mode::PlatformDefault);
    if (!self) co_return;
    consoleLine(
        QStringLiteral("[DEBUG] Default browser opened: %1").arg(opened ? "true" : "false"));
  }
  if (opened) {
    TopNotification::show(
        this,
        t("completeTaxFormInBrowser", "Complete the tax form in browser, then return to verify"),
        NotificationType::info);
    co_return;
  }
  TopNotification::show(
      this, t("couldNotOpenBrowserManual", "Could not open browser. Showing manual option."),
      NotificationType::warning);
  co_await _showEmbeddedTaxForm(url);
}

// Finishes only when the sheet has closed, so a caller awaiting it waits for the user.
QCoro::Task<void> DriverStep7Consent::_showEmbeddedTaxForm(QString url) {
  QPointer self(this);
  QWidget* sheet =
      step7UrlSheet(t("taxForm", "Tax Form"),
                    t("pleaseOpenUrlInBrowserToCompleteTaxForm",
                      "Please open this URL in your browser to complete the tax form:"),
                    url,
                    t("afterCompletingFormReturnHere",
                      "After completing the form, return here and tap \"Verify\" to continue."),
                    t("copyUrl", "Copy URL"), t("close", "Close"));
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, this);
  const Json copied = co_await std::move(shown);
  // Only Copy URL closes the sheet with a boolean, so any other result ends here silently.
  if (!self || !copied.is_boolean()) co_return;
  TopNotification::success(this, t("urlCopiedToClipboardOpenItInSafariChrome",
                                   "URL copied to clipboard! Open it in Safari/Chrome"));
}

// Differs from _showEmbeddedTaxForm in leaving out the hint about returning to Verify: the empty
// fifth argument makes step7UrlSheet skip that line.
QCoro::Task<void> DriverStep7Consent::_showUrlSheet(QString url) {
  QPointer self(this);
  QWidget* sheet =
      step7UrlSheet(t("taxFormUrl", "Tax Form URL"),
                    t("pleaseOpenThisUrlInYourBrowser", "Please open this URL in your browser:"),
                    url, {}, t("copyUrl", "Copy URL"), t("close", "Close"));
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, this);
  const Json copied = co_await std::move(shown);
  if (!self || !copied.is_boolean()) co_return;
  TopNotification::success(this, t("urlCopiedToClipboard", "URL copied to clipboard!"));
}

// The reply ends in one of three ways: failed shows an error, known updates the status, and
// neither leaves status and record as they were without a message. The last covers an answered
// reply with a status other than 200, and a 200 object whose success is not true.
QCoro::Task<void> DriverStep7Consent::_verifyTaxFormCompletion() {
  QPointer self(this);
  if (!_stripeAccountId || _stripeAccountId->isEmpty()) {
    TopNotification::error(this,
                           t("pleaseStartTheTaxFormFirst", "Please start the tax form first"));
    co_return;
  }
  _isLoading = true;
  _rebuildTaxSection();
  ApiRequest request;
  request.path = QStringLiteral("/api/stripe/verify-tax-completion");
  // Encoded as a query value, whatever the backend put into the id.
  request.query.addQueryItem(QStringLiteral("accountId"), *_stripeAccountId);
  request.signedIn = false;
  request.jsonContentType = false;
  consoleLine(QStringLiteral("[DEBUG] Checking tax form completion"));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("[DEBUG] Tax completion status: %1").arg(reply.status));

  bool failed = !reply.answered();
  bool known = false;
  bool completed = false;
  if (reply.status == 200) {
    const Json success = reply.member("success");
    if (!reply.isObject()) {
      failed = true;
    } else if (success.is_boolean() && success.get<bool>()) {
      const Json data = reply.member("data");
      const Json flag = data.is_object() ? data.value("isCompleted", Json()) : Json();
      // A missing or null isCompleted counts as not completed, while another type, such as the
      // text "true", makes the check fail.
      if (!data.is_object() || !(flag.is_null() || flag.is_boolean())) {
        failed = true;
      } else {
        known = true;
        completed = flag.is_boolean() && flag.get<bool>();
      }
    }
  }
  if (failed) {
    consoleLine(QStringLiteral("[ERROR] Tax completion check failed"));
    TopNotification::error(this, t("failedToVerifyTaxFormPleaseTryAgain",
                                   "Failed to verify tax form. Please try again."));
  } else if (known) {
    _taxFormStatus = completed ? QStringLiteral("completed") : QStringLiteral("pending");
    // Page and record are set together so that they agree on the status.
    driver_record::setText(*_record, "taxFormStatus", _taxFormStatus);
    if (completed) {
      TopNotification::success(
          this, t("taxFormCompletedSuccessfully", "✅ Tax form completed successfully!"));
      _validateForm();
    } else {
      TopNotification::info(
          this, QStringLiteral("Tax form not yet completed. Please finish it in your browser."));
    }
  }
  _isLoading = false;
  _rebuildTaxSection();
}

// Uses no member after the wait, so unlike the other coroutines it needs no QPointer.
QCoro::Task<void> DriverStep7Consent::_showErrorDialog(QString message) {
  const QString title = t("error", "Error");
  const QString ok = t("ok", "OK");
  QCoro::Task<void> shown = showDriverErrorSheet(this, title, std::move(message), ok);
  co_await std::move(shown);
}

}  // namespace tellumo::app
