#pragma once

#include <QDateTime>
#include <QString>

#include "shared/widgets/credit_card_widget.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
}

// Which bank account the account map holds and how its card reads.
namespace tellumo::app::payment {

// "USA", "ACH", or the US label of any language the program offers: a US account stays one
// after a change of language.
[[nodiscard]] bool isUsPaymentSystem(const QString& system);
// The bank card is shown.
[[nodiscard]] bool hasPaymentInfo(const Json* map);
// A payout may be asked for, and no "Add Payment Method" entry is needed.
[[nodiscard]] bool hasConnectedAccount(const Json* map);
// After the backend removed the payout account: the map keeps nothing that still shows it
// (the payment info, the profile's bank fields, the bank details as a load without one).
void forgetBankAccount(Json& map);
[[nodiscard]] BankAccountWidget::Data bankCardData(const Json& map);

// The identifier the store sends (username, email, user_id, userId, id) and the one the
// removal sends (user_id, userId, id): the first present, unchanged.
[[nodiscard]] const Json* storeUserId(const Json& map);
[[nodiscard]] const Json* removalUserId(const Json& map);
// The copy of the payout account the backend hands to the payment processor.
[[nodiscard]] Json stripeData(const Json& paymentInfo);

// What the bank form holds when it saves.
struct BankForm {
  bool us = true;
  QString holder;
  QString bankName;
  QString accountNumber;
  QString routingNumber;
  QString accountType = QStringLiteral("checking");
  QString iban;
  QString bic;
};
// The key of the first failing check, in the form's order; empty when all pass.
[[nodiscard]] QString firstFormError(const BankForm& form);
// The payout account map in its key order; `now` is the local time of the save.
[[nodiscard]] Json payoutAccountMap(const BankForm& form, const QDateTime& now);

// The routing number's bank from the table of prefixes; empty when none fits.
[[nodiscard]] QString bankFromRoutingNumber(const QString& number);

}  // namespace tellumo::app::payment
