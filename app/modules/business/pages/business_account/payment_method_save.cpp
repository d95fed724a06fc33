// Storing and removing the seller's bank account and cards: the save behind the add sheet, the
// customer creation at the backend, the verification report, and the deletion behind its
// confirmation. Card and bank data go to the backend only and are never logged.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <limits>

#include "config/app_config.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_method_rules.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_line.h"

namespace tellumo::app {

namespace pp = payment_parts;
namespace rules = payment_method_rules;

namespace {

// A text equal to its key is treated as untranslated and gives way to the fallback. The card
// checks pass an empty key, so their English text is used directly.
QString methodText(const QWidget* context, const QString& key, const QString& fallback) {
  if (key.isEmpty()) return fallback;
  const QString text = AppLocalizations::ofOrEnglish(context).tr(key);
  return text.isEmpty() || text == key ? fallback : text;
}

QString methodText(const QWidget* context, const char* key, const char* fallback) {
  return methodText(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QString profileText(const Json& profile, const char* key) {
  return json::textOr(json::first(profile, {key})).trimmed();
}

// Built outside the coroutines: GCC 12 mishandles text literals in their initialiser lists.
Json failure(const QString& error) { return Json{{"success", false}, {"error", error.toStdString()}}; }

// The success counterpart of failure: both set success, which _savePaymentSettings tests before it
// reads customer_id from here or error from there.
Json created(const Json& customer, const Json& method) {
  return Json{{"success", true}, {"customer_id", customer}, {"payment_method_id", method}};
}

// A null username becomes JSON null. The name is copied into the body, so the pointer need not
// outlive this call.
Json verificationBody(const Json* username, const QString& type, Json data) {
  return Json{{"username", username ? *username : Json()},
              {"verificationType", type.toStdString()},
              {"verificationData", std::move(data)}};
}

// The answer given to closeSheet is what the awaited show task in _deletePaymentMethod yields. A
// sheet that is already gone is left alone.
void closeWith(QPointer<QWidget> content, bool answer) {
  if (!content) return;
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(answer);
}

// The yes/no sheet in front of a deletion.
QWidget* buildDeleteConfirmation(const QWidget* context, bool isCard, bool isLight) {
  // Created without a parent; the caller hands it to QuillonBottomSheet::show.
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("delete_method_confirmation"));
  QVBoxLayout* column = pp::column(sheet, 16);
  column->setContentsMargins(24, 8, 24, 28);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* title = new QHBoxLayout();
  title->setSpacing(10);
  title->addWidget(pp::iconTile(QuillonGlyph::Trash, pp::kRed, 40));
  auto* titleText = isCard ? pp::line(methodText(context, "removePaymentMethod", "Remove Payment Method"), 20, 800)
                           : pp::line(methodText(context, "deleteBankAccount", "Delete Bank Account"), 20, 800);
  titleText->setObjectName(QStringLiteral("delete_method_title"));
  title->addWidget(titleText, 1);
  column->addLayout(title);
  auto* question = pp::wrappedText(
      isCard ? methodText(context, "removePaymentMethodConfirm",
                          "Are you sure you want to remove this payment method? This action cannot be undone.")
             : methodText(context, "deleteBankAccountConfirmAlt",
                          "Are you sure you want to delete this bank account? This action cannot be undone."),
      14, 0.7, isLight, Qt::AlignCenter);
  question->setObjectName(QStringLiteral("delete_method_question"));
  column->addWidget(question);
  // The button callbacks hold this guarded pointer instead of the raw one, so a press that arrives
  // after the sheet is destroyed does nothing.
  QPointer<QWidget> sheetRef(sheet);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  auto* no = new QuillonButton(QuillonButtonOptions{
      .label = methodText(context, "cancel", "Cancel"),
      .onPressed = [sheetRef] { closeWith(sheetRef, false); },
      .isSecondary = true,
      .width = std::numeric_limits<double>::infinity()});
  no->setObjectName(QStringLiteral("delete_method_cancel"));
  // The empty fallback makes methodText return nothing when deleteAccount has no translation, and
  // the button then keeps the plain "Delete" label. Cards skip this lookup.
  QString yesLabel = methodText(context, "delete", "Delete");
  if (!isCard) {
    const QString account = methodText(context, "deleteAccount", "");
    if (!account.isEmpty()) yesLabel = account;
  }
  auto* yes = new QuillonButton(QuillonButtonOptions{
      .label = yesLabel,
      .onPressed = [sheetRef] { closeWith(sheetRef, true); },
      .backgroundColor = pp::kRed,
      .foregroundColor = QColor(Qt::white),
      .width = std::numeric_limits<double>::infinity()});
  yes->setObjectName(QStringLiteral("delete_method_confirm"));
  buttons->addWidget(no, 1);
  buttons->addWidget(yes, 1);
  column->addLayout(buttons);
  // Takes up spare height below the buttons, so the rows above stay together at the top.
  column->addStretch(1);
  return sheet;
}

}  // namespace

QString BusinessAccountPage::_detectBankFromRoutingNumber(const QString& text) {
  return rules::bankFromRoutingNumber(text);
}

// Asks first, then sends the deletion, reloads the user data and reports the outcome. The
// parameters are taken by value because the coroutine goes on after its caller has moved on. The
// finished counter rises once on each ending, cancelling included, unless the page is destroyed
// first.
QCoro::Task<void> BusinessAccountPage::_deletePaymentMethod(QString methodId, bool isLight,
                                                            bool isCard) {
  // The page can be destroyed during any co_await below, so this pointer is tested after each one
  // before a member is used.
  QPointer self(this);
  QCoro::Task<Json> shown =
      QuillonBottomSheet::show(buildDeleteConfirmation(this, isCard, isLight), this, QuillonSheetOptions{});
  const Json answer = co_await shown;
  if (!self) co_return;
  // Only JSON true deletes. Any other result of the sheet counts as a no, and nothing is sent.
  if (answer != Json(true)) {
    ++_paymentMethodDeletesFinished;
    co_return;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request = StoredToken::request(
      "DELETE", QStringLiteral("/api/stripe/bank-account/") + ApiClient::segment(methodId), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // The status alone decides, since a 204 reply has no body to inspect.
  if (reply.status == 200 || reply.status == 204) {
    // The reload is awaited before the message and the counter, so a raised counter after a
    // deletion means that the reload has ended too.
    co_await _loadUserData();
    if (!self) co_return;
    _showSafeNotification(isCard ? methodText(this, "deleted", "Deleted")
                                 : methodText(this, "bankAccountDeletedSuccessfully",
                                              "Bank account deleted successfully!"));
    ++_paymentMethodDeletesFinished;
    co_return;
  }
  // The backend's own words or the status; its raw body is never shown.
  QString failure;
  // An answered request uses the reply's own text or else its status: a 500 without error or
  // message reads "Failed to delete from Stripe: 500". With no answer there is no status to show,
  // so the transport error stands in.
  if (reply.answered()) {
    QString detail = rules::refusalDetail(reply.json);
    if (detail.isEmpty()) detail = QString::number(reply.status);
    failure = QStringLiteral("Failed to delete from Stripe: ") + detail;
  } else {
    failure = reply.error;
  }
  _showSafeNotification((isCard ? methodText(this, "errorRemovingPaymentMethod", "Error removing payment method")
                                : methodText(this, "errorDeletingBankAccount", "Error deleting bank account")) +
                            QStringLiteral(": ") + failure,
                        true);
  ++_paymentMethodDeletesFinished;
}

// Runs in a fixed order: check the input, close the sheet, create the customer, update the
// verification, reload, report. Failures before the sheet closes leave it open, so the seller can
// correct the input. The finished counter rises once on each ending, unless the page is destroyed
// first.
QCoro::Task<void> BusinessAccountPage::_savePaymentSettings(QPointer<QWidget> sheet, bool usLayout,
                                                            rules::PaymentFields fields) {
  QPointer self(this);
  const rules::PaymentCheck check = rules::checkPaymentFields(fields, usLayout);
  // What was typed is not kept beyond the checked payment data.
  fields = {};
  if (!check.data) {
    _showSafeNotification(methodText(this, check.key, check.text), true);
    ++_paymentMethodSavesFinished;
    co_return;
  }
  // A missing e-mail is accepted, as the customer creation has its own fallbacks. One that is not
  // a string is refused here, because get<std::string>() further down would throw on it.
  const Json* email = json::first(_userData, {"email"});
  if (email && !email->is_string()) {
    _showSafeNotification(methodText(this, "failedToSavePaymentSettings", "Failed to save payment settings") +
                              QStringLiteral(": the profile's e-mail is not text"),
                          true);
    ++_paymentMethodSavesFinished;
    co_return;
  }
  if (sheet) {
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
  }
  _showSafeNotification(methodText(this, "connectingStripe", "Connecting to Stripe and saving payment details..."),
                        false, true);
  // Copied out before the next co_await, because the pointer leads into _userData, which may be
  // replaced while this coroutine waits.
  const QString givenEmail = email ? QString::fromStdString(email->get<std::string>()) : QString();
  QCoro::Task<Json> creating = _createStripeCustomerAndPaymentMethod(
      *check.data, givenEmail, json::textOr(json::first(_userData, {"businessName"})));
  const Json result = co_await creating;
  if (!self) co_return;
  if (result.value("success", false) != true) {
    // The detail is added for bank accounts only, for example "Stripe integration failed: Unknown
    // Stripe error". A card failure shows the general sentence alone.
    QString text = methodText(this, "stripeIntegrationFailed", "Stripe integration failed");
    if (!check.card) text += QStringLiteral(": ") + json::textOr(json::first(result, {"error"}));
    _showSafeNotification(text, true);
    ++_paymentMethodSavesFinished;
    co_return;
  }
  Json verification = Json::object();
  verification["stripeCustomerId"] = result.value("customer_id", Json());
  // This call returns no outcome, so a verification update that fails does not stop the save or
  // change its success message.
  co_await _updateVerificationStatus(check.card ? QStringLiteral("card") : QStringLiteral("bank_account"),
                                     std::move(verification));
  if (!self) co_return;
  co_await _loadUserData();
  if (!self) co_return;
  co_await _refreshPaymentSetupStatus();
  if (!self) co_return;
  _showSafeNotification(methodText(this, "paymentSettingsSaved", "Payment settings saved to Stripe successfully!"));
  ++_paymentMethodSavesFinished;
}

// Ends in an object with a success member, built by created or failure, so the caller can test one
// shape whether the token, the network or the backend was at fault.
QCoro::Task<Json> BusinessAccountPage::_createStripeCustomerAndPaymentMethod(Json paymentData,
                                                                             QString email,
                                                                             QString businessName) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  // With the page gone there is no widget to look up a translation through, hence the plain
  // literal.
  if (!self) co_return failure(QStringLiteral("Authentication required"));
  if (!token) co_return failure(methodText(this, "authenticationRequired", "Authentication required"));
  // Taken after the token wait, and as a copy, so the name and e-mail choices below work on one
  // state of the profile.
  const Json profile = _userData;
  // The username comes first, then userId when no username is found, then the translated word for
  // "Business" when neither is. It matters beyond its own use: the e-mail and the business name
  // fall back on it.
  QString username = profileText(profile, "username");
  if (!json::first(profile, {"username"})) username = profileText(profile, "userId");
  if (!json::first(profile, {"username", "userId"})) username = methodText(this, "business", "Business").trimmed();
  // Three sources in turn: the caller's address, the profile's, and one made from the username and
  // the configured domain. The body is therefore given an address even when the seller has none on
  // file.
  QString customerEmail = email.trimmed();
  if (customerEmail.isEmpty()) customerEmail = profileText(profile, "email");
  if (customerEmail.isEmpty()) {
    customerEmail = username + QStringLiteral("@") + AppConfig::current().customerEmailDomain;
  }
  QString name = businessName.trimmed();
  if (name.isEmpty()) name = profileText(profile, "businessName");
  if (name.isEmpty()) name = username;

  ApiRequest request = StoredToken::request(
      "POST", QStringLiteral("/api/stripe/create-customer-payment-method"), token);
  request.body = rules::customerBody(paymentData, customerEmail, name);
  // The request now carries what it needs. Parameters live in the coroutine frame until it ends,
  // so without this the card or bank data would stay there during the whole wait for the reply.
  paymentData = Json();
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return failure(QStringLiteral("The page closed"));
  if (!reply.answered()) {
    co_return failure(methodText(this, "networkError", "Network error") + QStringLiteral(": ") + reply.error);
  }
  // Status 200 is not enough: the body must also say success true, or the reply is treated as a
  // refusal.
  if (reply.status == 200) {
    if (reply.member("success") == Json(true)) {
      co_return created(reply.member("customer_id"), reply.member("payment_method_id"));
    }
    // Copying only error into a fresh object keeps refusalDetail from falling back to message,
    // which for a 200 reply is left out of the text shown. Replies with another status go in
    // whole, so there message can be used.
    Json refusal = Json::object();
    refusal["error"] = reply.member("error");
    QString error = rules::refusalDetail(refusal);
    if (error.isEmpty()) error = methodText(this, "unknownStripeError", "Unknown Stripe error");
    co_return failure(error);
  }
  QString detail = rules::refusalDetail(reply.json);
  if (detail.isEmpty()) detail = methodText(this, "stripeApiRequestFailed", "Stripe API request failed");
  co_return failure(detail);
}

// Reports success only. A closed page, a missing token or a refused update ends it without a
// message, and the save carries on.
QCoro::Task<void> BusinessAccountPage::_updateVerificationStatus(QString verificationType,
                                                                 Json verificationData) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self || !token) co_return;
  // Points into _userData, so it is good only until the next suspension; verificationBody copies
  // the value before the request is awaited.
  const Json* username = json::first(_userData, {"username"});
  ApiRequest request = StoredToken::request(
      "POST", QStringLiteral("/api/business-groups/update-verification"), token);
  request.body = verificationBody(username, verificationType, std::move(verificationData));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status != 200 || reply.member("success") != Json(true)) co_return;
  _showSafeNotification(QStringLiteral("Verification updated! New score: ") +
                        json::textOr(json::first(reply.json, {"verificationScore"})) + QStringLiteral("%"));
}

}  // namespace tellumo::app
