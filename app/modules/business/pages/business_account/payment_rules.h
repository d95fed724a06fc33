#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

// The rules under the seller's money screens: how the earnings, history and wallet replies become
// the figures shown, and what the top-up amount field accepts.
namespace tellumo::app::payment_rules {

// A value's text form read as a decimal number; absent, null or unreadable gives 0.
[[nodiscard]] double real(const Json& record, const char* key);
[[nodiscard]] double real(const Json& value);

// The summary the page keeps, from the earnings reply's `earnings` object.
[[nodiscard]] Json earningsSummary(const Json& earnings);
[[nodiscard]] Json zeroEarnings();
// The group's earnings from the reply's `groupEarnings`.
[[nodiscard]] Json groupEarningsRecord(const Json& group);
[[nodiscard]] Json recentPayoutRecords(const Json& payouts);
// The sum of the orders that count as earned (paid, bought, confirmed, completed, delivered,
// succeeded in any letter case); `amount`, else `total_amount`.
[[nodiscard]] double ordersEarnings(const Json& orders);
// One earnings-history row; `sale` is the source of an entry that names none.
[[nodiscard]] Json earningsHistoryRow(const Json& entry, const QString& sale);

// The paths the history and waiting-charge loaders try, in order; `byName` adds the user name
// as the `username` query value.
struct Candidate {
  QString path;
  bool byName = false;
};
[[nodiscard]] std::vector<Candidate> accountCandidates(const QString& username,
                                                       const QString& leaf);

// A balance as shown: texts parsed, none 0, negative 0 (NaN stays NaN).
[[nodiscard]] double displayableBalance(const Json& value);
// Available: the seller's displayable balance plus the group's total earnings.
[[nodiscard]] double availableFigure(const Json& earnings, const Json& groupEarnings);
[[nodiscard]] bool isCard(const Json& method);

// "05.03.2025" from an ISO-8601 date-time's own fields; empty for anything else.
[[nodiscard]] QString walletDateText(const QString& text);

// The amount field's text after the user's change `typed`: its digits as cents, written with
// two decimals in the active number format; empty when no digit is left.
[[nodiscard]] QString centsEntryText(const QString& typed, bool german);
// The amount in the field as the cents entry writes it; none when it is no number.
[[nodiscard]] std::optional<double> enteredAmount(const QString& text, bool german);
// An amount typed in the display currency as US dollars, to the cent; `rate` is display units
// per dollar.
[[nodiscard]] double dollarsFromDisplay(double amount, double rate);

// What a method tile of the top-up sheet shows.
struct MethodTile {
  QString title;
  QString subtitle;
  QColor accent;
  bool card = false;
};
[[nodiscard]] MethodTile methodTile(const Json& method);

// The platform fee of a payout of the whole available balance B: 0.5 % above 500000, 1 % from
// 150000, 1.25 % from 100000, 1.5 % below; fee and net unrounded.
struct PayoutFee {
  double rate = 0;
  QString label;
  double fee = 0;
  double net = 0;
};
[[nodiscard]] PayoutFee payoutFee(double balance);
inline constexpr double kMinimumPayout = 10.0;

// The schedule control's segment: daily 0, weekly 1, monthly 2, anything else 3 (manual).
[[nodiscard]] int scheduleIndex(const QString& schedule);
[[nodiscard]] QString scheduleValue(int index);

// A waiting charge: whole seconds (a real is cut), minutes for the invoice (0 up to 0 s) and for
// the row (rounded up also below 0), chargeable minutes (minutes less the free ones, within 0
// and 999999).
[[nodiscard]] qint64 waitingSeconds(const Json& record);
[[nodiscard]] qint64 invoiceMinutes(qint64 seconds);
[[nodiscard]] qint64 rowMinutes(qint64 seconds);
[[nodiscard]] double chargeableMinutes(qint64 minutes, double freeMinutes);
// The free minutes as the record writes them (15 when absent), and their number.
[[nodiscard]] QString freeMinutesText(const Json& record);
[[nodiscard]] double freeMinutes(const Json& record);
[[nodiscard]] double ratePerHour(const Json& record);
// "05.03.2025" and "07:05" from a date-time's own fields ("Z" and offsets are not converted);
// "–" for none or a text that does not parse.
[[nodiscard]] QString waitingDate(const Json& value);
[[nodiscard]] QString waitingTime(const Json& value);
[[nodiscard]] bool parsesAsDateTime(const Json& value);

}  // namespace tellumo::app::payment_rules
