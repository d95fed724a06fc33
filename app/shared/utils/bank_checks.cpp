/*
 * Validates IBANs and routing numbers by arithmetic alone, and card expiry by comparing calendar
 * months. Each checksum function reads its text in one pass, keeps its running total in local
 * variables and reports malformed input as false.
 */
#include "shared/utils/bank_checks.h"

namespace tellumo::app::bank_checks {

namespace {

// Limited to ASCII on purpose: digits of other scripts would break the subtraction of '0' in the
// sums below.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isAsciiLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

}  // namespace

bool ibanChecksumValid(const QString& iban) {
  QString compact = iban.toUpper();
  compact.remove(QLatin1Char(' '));
  if (compact.size() < 5) return false;
  if (!isAsciiLetter(compact[0]) || !isAsciiLetter(compact[1]) || !isAsciiDigit(compact[2]) ||
      !isAsciiDigit(compact[3])) {
    return false;
  }
  // 00, 01 and 99 leave the right remainder too, but no issuer ever gives them out.
  const int checkDigits = compact.mid(2, 2).toInt();
  if (checkDigits < 2 || checkDigits > 98) return false;
  const QString rearranged = compact.mid(4) + compact.left(4);
  int remainder = 0;
  // Reducing at each step keeps the value below 97, so an IBAN of any length fits an int. With
  // remainder 5, the letter B (11) gives 511 % 97 = 26.
  for (const QChar c : rearranged) {
    if (isAsciiDigit(c)) {
      remainder = (remainder * 10 + (c.unicode() - '0')) % 97;
    } else if (isAsciiLetter(c)) {
      // A letter stands for two digits: A is 10, Z is 35.
      remainder = (remainder * 100 + (c.unicode() - 'A' + 10)) % 97;
    } else {
      return false;
    }
  }
  return remainder == 1;
}

bool routingNumberChecksumValid(const QString& routingNumber) {
  static constexpr int kWeights[9] = {3, 7, 1, 3, 7, 1, 3, 7, 1};
  int count = 0;
  int sum = 0;
  for (const QChar c : routingNumber) {
    if (!isAsciiDigit(c)) continue;
    // A tenth digit is refused before it could index past the nine weights.
    if (count == 9) return false;
    sum += kWeights[count++] * (c.unicode() - '0');
  }
  // For 123456780 the sum is 3+14+3+12+35+6+21+56+0 = 150, which passes.
  return count == 9 && sum % 10 == 0;
}

bool cardExpiryPassed(int month, int year, const QDate& today) {
  return year < today.year() || (year == today.year() && month < today.month());
}

}  // namespace tellumo::app::bank_checks
