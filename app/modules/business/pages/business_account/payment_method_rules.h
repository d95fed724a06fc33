#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The rules under the seller's saved bank account and cards: which saved methods count as a bank
// account, what the bank card shows, the checks of the add sheet's input and the bodies the save
// sends.
namespace tellumo::app::payment_method_rules {

// The bank of a US routing number: a known full number first, then a known 7-digit prefix;
// empty for anything else (and for fewer than 4 characters).
[[nodiscard]] QString bankFromRoutingNumber(const QString& text);

// A bank account for the Bank Account section: sepa, sepa_debit, ach, us_bank_account or wire in
// any letter case. The add sheet's question leaves wire out.
[[nodiscard]] bool isBankForSection(const Json& method);
[[nodiscard]] bool isBankForAddSheet(const Json& method);
[[nodiscard]] bool isSepa(const Json& method);
// "•••• 7466": the last four digits, else the end of the IBAN or account number.
[[nodiscard]] QString bankCardNumberLine(const Json& method);
// The bank name in upper case, else "SEPA BANK" or "US BANK".
[[nodiscard]] QString bankCardName(const Json& method);

// What the add sheet holds when Save is pressed, in its field order.
struct PaymentFields {
  QString accountHolder;
  QString routingNumber;
  QString accountNumber;
  QString iban;
  QString bic;
  QString bankName;
  QString cardNumber;
  QString expiry;
  QString cvc;
  QString cardholderName;
};

// A card is saved when a card number, expiry or CVC is typed; the holder name alone (which the
// sheet fills in from the profile) does not make a card.
[[nodiscard]] bool takesCardPath(const PaymentFields& fields);

// The checked payment data, or the first failed check: a translation key (empty for the card
// texts, which are not translated) and its English text.
struct PaymentCheck {
  std::optional<Json> data;
  QString key;
  QString text;
  bool card = false;
};
[[nodiscard]] PaymentCheck checkPaymentFields(const PaymentFields& fields, bool usLayout);

// The payment data as the processor receives it, and the body of the customer creation (every
// member twice, camelCase then snake_case).
[[nodiscard]] Json processorPaymentData(const Json& paymentData);
[[nodiscard]] Json customerBody(const Json& paymentData, const QString& email,
                                const QString& businessName);

// A refusal's `error`, else its `message`, at most 200 characters; empty when it names neither.
[[nodiscard]] QString refusalDetail(const Json& reply);

}  // namespace tellumo::app::payment_method_rules
