#pragma once

#include <QDate>
#include <QString>

// Checks that catch bank and card details a payout or a charge could never reach: a typo in an
// IBAN or a routing number is refused before it is stored as a connected account.
namespace tellumo::app::bank_checks {

// ISO 13616: two letters, two check digits (02 to 98) and letters or digits, whose number with
// the first four characters moved to the end leaves 1 when divided by 97 (ISO 7064 MOD 97-10).
// Blanks are ignored and letter case does not matter; the length is left to the caller.
[[nodiscard]] bool ibanChecksumValid(const QString& iban);

// An ABA routing number: exactly nine digits (other characters are ignored) whose weighted sum
// 3-7-1 is a multiple of ten.
[[nodiscard]] bool routingNumberChecksumValid(const QString& routingNumber);

// A card is usable through the last day of its expiry month: true when that month lies before
// the month of `today`.
[[nodiscard]] bool cardExpiryPassed(int month, int year, const QDate& today);

}  // namespace tellumo::app::bank_checks
