// The stored payout account: opening the bank form, storing its account on the backend (shown
// at once, put back when the store is refused), the removal question and the removal.
#include <QPointer>
#include <QVBoxLayout>
#include <limits>

#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/earnings/stripe_payment_modal.h"
#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Runs the two changes to the stored payout account, which treat the account map in opposite
// order. A save comes from the bank form's callback, writes the map first and then sends the
// request, keeping the earlier value in case it has to go back. A removal asks first, sends its
// request and touches the map only after a 200. Both update the same stored flag, true after a
// save and false after a removal, and both stop after a wait if the page has been destroyed.
const QString kPayoutVerifiedKey = QStringLiteral("movexa_payout_account_verified");

// The identifier may be of another JSON type than text, so it is turned into text for the console
// line; the request sends the value unchanged.
QString storageIdText(const Json& id) { return json::textOr(&id); }

}  // namespace

// The form gets a copy of the account map, or null when none is loaded, so typing in it does not
// change the page's data. Its callback goes through a weak pointer, and a save that arrives after
// the page has gone is dropped.
void MovexaAccountPage::_showAddPaymentMethodModal(bool light) {
  QPointer self(this);
  // Made under the page, the form reads its texts in the page's language; the sheet host takes
  // it from there.
  auto* form = new StripePaymentModal(
      light, _userData ? *_userData : Json(),
      [self](Json account) {
        if (self) self->storePaymentInfo(std::move(account));
      },
      this);
  (void)QuillonBottomSheet::show(form, this);
}

void MovexaAccountPage::storePaymentInfo(Json paymentInfo) {
  if (!_userData) return;
  // Read before the map is overwritten. Null means there was no account, which later tells the
  // revert to erase the key.
  Json previous = _userData->value("paymentInfo", Json());
  (*_userData)["paymentInfo"] = paymentInfo;
  // The rebuild is asked for before the request is sent, so the new card does not wait for the
  // reply.
  scheduleRebuild();
  (void)_updateStripePaymentInDatabase(std::move(paymentInfo), std::move(previous));
}

// Both values are taken by copy because they are needed after the wait, when the revert compares
// one and puts back the other.
QCoro::Task<void> MovexaAccountPage::_updateStripePaymentInDatabase(Json paymentInfo,
                                                                    Json previous) {
  QPointer self(this);
  if (!_userData) co_return;
  // The order of this lookup differs from the one for the removal: a map with a username and an id
  // sends the username here, under the key userId.
  const Json* found = payment::storeUserId(*_userData);
  if (!found) {
    consoleLine(QStringLiteral("❌ No user ID found in userData"));
    TopNotification::error(this, QStringLiteral("User ID not found. Please reload the page."));
    co_return;
  }
  const Json userId = *found;
  consoleLine(QStringLiteral("💳 Updating payment info for user: ") + storageIdText(userId));
  Json body = Json::object();
  body["userId"] = userId;
  body["paymentInfo"] = paymentInfo;
  body["stripeData"] = payment::stripeData(paymentInfo);
  const ApiResponse reply =
      co_await ApiClient::patch(QStringLiteral("/api/driver/stripe-payment"), std::move(body));
  // Has to come first after the wait, since the revert, the texts and the account map are all
  // reached through the page.
  if (!self) co_return;
  // The sheet never shows an account the backend does not hold; a later save is left alone.
  const auto revert = [this, &paymentInfo, &previous] {
    // Compares the map with what this call stored. If account A is saved, then B, and the reply
    // for A is a failure, the map holds B and stays as it is.
    if (!_userData || _userData->value("paymentInfo", Json()) != paymentInfo) return;
    // Erasing leaves the map as it was before the save, without the key, where writing the null
    // back would leave an empty entry.
    if (previous.is_null()) {
      _userData->erase("paymentInfo");
    } else {
      (*_userData)["paymentInfo"] = previous;
    }
    scheduleRebuild();
  };
  // A 200 without a JSON object counts as a failure too, because the account fields read further
  // down could not be found in it.
  if (!reply.answered() || (reply.status == 200 && !reply.isObject())) {
    // Picks the most exact reason at hand: the transport error without an answer, the parser's
    // message for broken JSON, or a fixed text for valid JSON of another type.
    const QString error = reply.answered() ? (reply.jsonError.isEmpty()
                                                  ? QStringLiteral("The reply is not a JSON object")
                                                  : reply.jsonError)
                                           : reply.error;
    consoleLine(QStringLiteral("❌ Error updating payment info: ") + error);
    revert();
    TopNotification::error(this, l10n().tr(QStringLiteral("errorConnectingToStripe")) +
                                     QStringLiteral(": ") + error);
    co_return;
  }
  if (reply.status != 200) {
    // The body may echo the bank data: only the status goes to the console.
    consoleLine(QStringLiteral("❌ Failed to update payment info: ") + QString::number(reply.status));
    revert();
    TopNotification::error(this, l10n().tr(QStringLiteral("errorConnectingPaymentInfo")));
    co_return;
  }
  consoleLine(QStringLiteral("✅ Stripe payment info updated successfully"));
  (void)PreferenceStore::instance().setBool(kPayoutVerifiedKey, true);
  if (const Json* account = json::first(reply.json, {"stripeAccountId"})) {
    // Checked again because the map may have changed during the wait; the new fields are added
    // only where a payment info object is still present.
    if (_userData && _userData->value("paymentInfo", Json()).is_object()) {
      Json& stored = (*_userData)["paymentInfo"];
      stored["stripeAccountId"] = *account;
      const Json* status = json::first(reply.json, {"stripeStatus"});
      // When the reply has an account but no status, the page's own word for active is stored, in
      // the language in use at that moment.
      stored["stripeStatus"] =
          status ? *status : Json(l10n().tr(QStringLiteral("active")).toStdString());
      // A second rebuild is needed because the first one ran on data without the account id and
      // the status.
      scheduleRebuild();
    }
  }
  TopNotification::success(this, l10n().tr(QStringLiteral("paymentConnectedViaStripe")));
}

// Shows the question as a sheet and waits for its answer; the removal itself starts only after a
// yes.
QCoro::Task<void> MovexaAccountPage::_showDeletePaymentConfirmation(bool light) {
  QPointer self(this);
  const AppLocalizations& t = l10n();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("remove_payment_question"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(14);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::CreditCard,
                                          t.tr(QStringLiteral("removePaymentMethod")), light));
  auto* text = new ui::Text(t.tr(QStringLiteral("removePaymentMethodConfirm")), 14, 500,
                            ui::tint(light, 0.7));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  // The sheet around the content is looked up at the press, because it does not exist yet when
  // this function is made: the content is shown only at the end.
  const auto closeWith = [content](bool value) {
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(content)) {
      scope->closeSheet(value);
    }
  };
  QuillonButtonOptions remove;
  remove.label = t.tr(QStringLiteral("removePaymentMethod"));
  remove.isDestructive = true;
  remove.width = std::numeric_limits<double>::infinity();
  remove.onPressed = [closeWith] { closeWith(true); };
  auto* removeButton = new QuillonButton(remove);
  removeButton->setObjectName(QStringLiteral("remove_payment_button"));
  column->addWidget(removeButton);
  QuillonButtonOptions cancel;
  cancel.label = t.tr(QStringLiteral("cancel"));
  cancel.isSecondary = true;
  cancel.width = std::numeric_limits<double>::infinity();
  cancel.onPressed = [closeWith] { closeWith(false); };
  auto* cancelButton = new QuillonButton(cancel);
  cancelButton->setObjectName(QStringLiteral("remove_payment_cancel"));
  column->addWidget(cancelButton);
  const Json answer = co_await QuillonBottomSheet::show(content, this);
  // Only an exact true goes on. Cancel answers false, and a sheet closed with any other answer
  // also leaves the account alone.
  if (!self || answer != Json(true)) co_return;
  (void)_deletePaymentMethod();
}

QCoro::Task<void> MovexaAccountPage::_deletePaymentMethod() {
  QPointer self(this);
  if (!_userData) co_return;
  // This lookup leaves out username and email: a map that holds only those can store an account,
  // but stops here with a notice.
  const Json* found = payment::removalUserId(*_userData);
  if (!found) {
    TopNotification::error(this, l10n().tr(QStringLiteral("userIdNotFound")));
    co_return;
  }
  Json body = Json::object();
  // The id is copied into the body before the wait, so the pointer into the account map is not
  // needed afterwards.
  body["userId"] = *found;
  QCoro::Task<ApiResponse> sending =
      ApiClient::del(QStringLiteral("/api/driver/stripe-payment"), std::move(body));
  const ApiResponse reply = co_await sending;
  if (!self) co_return;
  // Both failure branches return before the map is changed, so the card stays visible and the
  // removal can be tried again.
  if (!reply.answered()) {
    TopNotification::error(this, l10n().tr(QStringLiteral("errorRemovingPaymentMethod")) +
                                     QStringLiteral(": ") + reply.error);
    co_return;
  }
  if (reply.status != 200) {
    TopNotification::error(this, l10n().tr(QStringLiteral("failedToRemovePaymentMethod")));
    co_return;
  }
  // The map is checked again, as it may have been dropped while the request ran. It is cleaned
  // before the rebuild below, which would otherwise draw the old card again.
  if (_userData) payment::forgetBankAccount(*_userData);
  (void)PreferenceStore::instance().setBool(kPayoutVerifiedKey, false);
  scheduleRebuild();
  TopNotification::success(this, QStringLiteral("Payment method removed successfully!"));
}

}  // namespace tellumo::app
