/*
 * Turns loosely typed JSON and typed text into the numbers, labels and records the payment pages
 * show. The functions keep no changing state, so they can be called in whatever order suits. JSON
 * fields are mostly read through ruleMember, which makes a missing field and a null look alike,
 * and amounts then go through real, which yields 0 for what it cannot read. Bad input therefore
 * ends in a default, an empty text or an empty optional rather than an error. Fee tiers, schedule
 * indexes and waiting-time arithmetic work on plain values and can be checked by hand.
 */
#include "modules/business/pages/business_account/payment_rules.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/utils/json_read.h"

namespace tellumo::app::payment_rules {

namespace {

// A record that is not an object gives null just like an absent key, so callers have one empty
// case to handle and need no type check of their own.
Json ruleMember(const Json& record, const char* key) {
  if (!record.is_object()) return Json();
  const auto it = record.find(key);
  return it == record.end() ? Json() : *it;
}

std::string ruleUtf8(const QString& text) { return text.toStdString(); }

}  // namespace

double real(const Json& value) {
  if (value.is_null()) return 0.0;
  if (value.is_number()) return value.get<double>();
  const std::optional<QString> text = json::text(value);
  if (!text) return 0.0;
  bool ok = false;
  const double parsed = text->trimmed().toDouble(&ok);
  return ok ? parsed : 0.0;
}

double real(const Json& record, const char* key) { return real(ruleMember(record, key)); }

// The result has the same five keys whatever comes in, with the four totals as numbers.
// lastUpdated is passed on untouched and is null when absent.
Json earningsSummary(const Json& earnings) {
  const Json e = earnings.is_object() ? earnings : Json::object();
  return Json{{"totalEarnings", real(e, "totalEarnings")},
              {"availableBalance", real(e, "availableBalance")},
              // The backend names the paid-out total `totalPaidOut`; `totalPayouts` is not read.
              {"totalPayouts", real(e, "totalPaidOut")},
              {"totalWaitingCharges", real(e, "totalWaitingCharges")},
              {"lastUpdated", ruleMember(e, "lastUpdated")}};
}

Json zeroEarnings() { return earningsSummary(Json::object()); }

Json groupEarningsRecord(const Json& group) {
  // Replaces just a missing or null count by 0. Other values keep their type, so a count sent as
  // text stays text, unlike the amounts that go through real.
  const auto orZero = [&group](const char* key) {
    const Json value = ruleMember(group, key);
    return value.is_null() ? Json(0) : value;
  };
  return Json{{"groupId", ruleMember(group, "groupId")},
              {"groupName", ruleMember(group, "groupName")},
              {"totalEarnings", real(group, "totalEarnings")},
              {"totalMembers", orZero("totalMembers")},
              {"totalDeliveries", orZero("totalDeliveries")},
              {"averagePerDelivery", real(group, "averagePerDelivery")}};
}

// Gives each payout the same seven keys, with null for absent ones and a numeric amount. Input
// that is not an array yields an empty list, so callers can iterate without checking.
Json recentPayoutRecords(const Json& payouts) {
  Json list = Json::array();
  if (!payouts.is_array()) return list;
  for (const Json& payout : payouts) {
    list.push_back(Json{{"id", ruleMember(payout, "id")},
                        {"amount", real(payout, "amount")},
                        {"payout_date", ruleMember(payout, "payout_date")},
                        {"created_at", ruleMember(payout, "created_at")},
                        {"status", ruleMember(payout, "status")},
                        {"stripe_transfer_id", ruleMember(payout, "stripe_transfer_id")},
                        {"notes", ruleMember(payout, "notes")}});
  }
  return list;
}

double ordersEarnings(const Json& orders) {
  static const QStringList earned = {QStringLiteral("paid"),      QStringLiteral("bought"),
                                     QStringLiteral("confirmed"), QStringLiteral("completed"),
                                     QStringLiteral("delivered"), QStringLiteral("succeeded")};
  double sum = 0.0;
  if (!orders.is_array()) return sum;
  for (const Json& order : orders) {
    const QString status = json::text(ruleMember(order, "status")).value_or(QString()).toLower();
    // The status was lowercased above, so "PAID" counts; an order with no status or an unlisted
    // one adds nothing. A paid 10 and a pending 5 sum to 10.
    if (!earned.contains(status)) continue;
    const Json* amount = json::first(order, {"amount", "total_amount"});
    sum += amount ? real(*amount) : 0.0;
  }
  return sum;
}

// Accepts several spellings of the same field and takes them in the order listed. Without a
// description it builds one from the id and status: id 42 with status paid gives "Order #42 ·
// paid", and without a status just "Order #42".
Json earningsHistoryRow(const Json& entry, const QString& sale) {
  const QString orderId = json::firstText(entry, {"orderId", "order_id", "id"}).value_or(QString());
  const std::optional<QString> created = json::firstText(entry, {"created_at", "date", "createdAt"});
  QString description;
  if (const std::optional<QString> given = json::text(ruleMember(entry, "description"))) {
    description = *given;
  } else {
    description = QStringLiteral("Order #") + orderId;
    const QString status = json::text(ruleMember(entry, "status")).value_or(QString());
    if (!status.isEmpty()) description += QStringLiteral(" · ") + status;
  }
  return Json{
      {"amount", real(entry, "amount")},
      {"source", ruleUtf8(json::text(ruleMember(entry, "source")).value_or(sale))},
      {"description", ruleUtf8(description)},
      {"created_at", created ? Json(ruleUtf8(*created)) : Json()},
      {"customer",
       ruleUtf8(json::firstText(entry, {"customer", "buyerUsername", "buyer_username"}).value_or(QString()))},
      {"order_id", ruleUtf8(orderId)}};
}

// With a name the order is the plain path with the name as query, the account path, the plain path
// without the query, and the account path again. Without a name it is the plain path twice. The
// account path still holds "%1", which must be filled before sending.
std::vector<Candidate> accountCandidates(const QString& username, const QString& leaf) {
  const QString plain = QStringLiteral("/api/business/") + leaf;
  if (username.isEmpty()) return {{plain, false}, {plain, false}};
  // The caller percent-encodes the name as one segment; see ApiClient::segment.
  const QString account = QStringLiteral("/api/business/account/%1/") + leaf;
  return {{plain, true}, {account, false}, {plain, false}, {account, false}};
}

double displayableBalance(const Json& value) {
  const double amount = real(value);
  if (std::isnan(amount)) return amount;
  return amount < 0 ? 0.0 : amount;
}

double availableFigure(const Json& earnings, const Json& groupEarnings) {
  const double group = groupEarnings.is_object() ? real(groupEarnings, "totalEarnings") : 0.0;
  // The floor at 0 applies to the seller's balance alone. A balance of -5 with a group total of 20
  // gives 20, but 10 with a group total of -4 gives 6.
  return displayableBalance(ruleMember(earnings, "availableBalance")) + group;
}

bool isCard(const Json& method) {
  return json::text(ruleMember(method, "type")).value_or(QString()).toLower() == QLatin1String("card");
}

QString walletDateText(const QString& text) {
  if (text.isEmpty()) return {};
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The second attempt reads the text as plain ISO 8601 when the format with milliseconds does not
  // accept it.
  const QDateTime value = parsed.isValid() ? parsed : QDateTime::fromString(text, Qt::ISODate);
  if (!value.isValid()) return {};
  // The fields as written: a "Z" or an offset is not turned into local time.
  const QDate date = value.date();
  return QStringLiteral("%1.%2.%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year());
}

// Rebuilds the whole text from its digits on each change, so separators already in the field do no
// harm. Adding 4 to "1.23" gives the digits 1234 and "12.34"; deleting the last digit of "12.34"
// leaves 123 and "1.23".
QString centsEntryText(const QString& typed, bool german) {
  QString digits;
  for (const QChar c : typed) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  if (digits.isEmpty()) return {};
  bool ok = false;
  qint64 cents = digits.toLongLong(&ok);
  // More digits than a qint64 can hold do not parse, and the field then shows a zero amount.
  if (!ok) cents = 0;
  // Whole cents in integers: no binary rounding on the way to the text.
  const QString whole = QString::number(cents / 100);
  QString grouped;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    // A separator goes in where the digits still to come are a multiple of three. For 12345 that
    // is at i = 2, giving "12,345", or "12.345" in German format.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += german ? QLatin1Char('.') : QLatin1Char(',');
    grouped += whole[i];
  }
  return grouped + (german ? QLatin1Char(',') : QLatin1Char('.')) +
         QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

std::optional<double> enteredAmount(const QString& text, bool german) {
  QString plain = text;
  plain.remove(QRegularExpression(QStringLiteral("\\s")));
  // Grouping marks must go before the decimal comma becomes a point, or the two could not be told
  // apart: German "1.234,56" becomes "1234,56" and then "1234.56".
  plain.remove(german ? QLatin1Char('.') : QLatin1Char(','));
  if (german) plain.replace(QLatin1Char(','), QLatin1Char('.'));
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!number.match(plain).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = plain.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

double dollarsFromDisplay(double amount, double rate) {
  // A rate that is zero, negative, NaN or infinite cannot be divided by sensibly, so the amount is
  // taken as dollars already. Otherwise 10 at a rate of 0.92 gives 10.87.
  if (!(rate > 0) || !std::isfinite(rate)) return std::round(amount * 100.0) / 100.0;
  return std::round(amount / rate * 100.0) / 100.0;
}

MethodTile methodTile(const Json& method) {
  const QString type = json::text(ruleMember(method, "type")).value_or(QString()).toLower();
  const std::optional<QString> last4 = json::text(ruleMember(method, "last4"));
  const QString dots = QStringLiteral("•••• ");
  if (type == QLatin1String("card")) {
    return {json::text(ruleMember(method, "brand")).value_or(QStringLiteral("Card")).toUpper(),
            dots + last4.value_or(QStringLiteral("****")), QColor(0x63, 0x66, 0xF1), true};
  }
  if (type == QLatin1String("sepa") || type == QLatin1String("sepa_debit")) {
    // An empty last4 counts as absent here, so the subtitle is "SEPA" rather than bare dots.
    const bool shown = last4 && !last4->isEmpty();
    return {QStringLiteral("SEPA"), shown ? dots + *last4 : QStringLiteral("SEPA"),
            QColor(0x3B, 0x82, 0xF6), false};
  }
  QString name = json::text(ruleMember(method, "bank_name")).value_or(QStringLiteral("Bank"));
  // Names of up to 12 characters stay whole; longer ones keep their first ten plus an ellipsis, so
  // 13 characters become 11.
  if (name.size() > 12) name = name.left(10) + QStringLiteral("…");
  return {name, dots + last4.value_or(QStringLiteral("****")), QColor(0x8B, 0x5C, 0xF6), false};
}

// The rate applies to the whole balance, not to slices of it, so the fee drops at a boundary:
// 99999 costs 1499.985 but 100000 costs 1250. The top tier starts strictly above its limit, so
// exactly 500000 still pays 1%, or 5000.
PayoutFee payoutFee(double balance) {
  PayoutFee tier;
  if (balance > 500000) {
    tier.rate = 0.005;
    tier.label = QStringLiteral("0.5% (enterprise)");
  } else if (balance >= 150000) {
    tier.rate = 0.01;
    tier.label = QStringLiteral("1%");
  } else if (balance >= 100000) {
    tier.rate = 0.0125;
    tier.label = QStringLiteral("1.25%");
  } else {
    tier.rate = 0.015;
    tier.label = QStringLiteral("1.5%");
  }
  tier.fee = balance * tier.rate;
  tier.net = balance - tier.fee;
  return tier;
}

// The comparison is case-sensitive, so "Daily" or an empty text counts as manual. The indexes must
// match the control's segments and scheduleValue.
int scheduleIndex(const QString& schedule) {
  if (schedule == QLatin1String("daily")) return 0;
  if (schedule == QLatin1String("weekly")) return 1;
  if (schedule == QLatin1String("monthly")) return 2;
  return 3;
}

QString scheduleValue(int index) {
  static const char* const values[] = {"daily", "weekly", "monthly", "manual"};
  // Clamping keeps the lookup inside the table: -1 gives "daily" and 7 gives "manual".
  return QString::fromLatin1(values[std::clamp(index, 0, 3)]);
}

qint64 waitingSeconds(const Json& record) {
  const Json value = ruleMember(record, "waiting_seconds");
  if (!value.is_number()) return 0;
  const double seconds = value.get<double>();
  if (!std::isfinite(seconds)) return 0;
  // Cutting goes toward zero, so 90.9 becomes 90. The clamp comes before the cast because
  // converting a double outside the qint64 range is undefined behaviour.
  return static_cast<qint64>(std::clamp(std::trunc(seconds), -1e15, 1e15));
}

qint64 rowMinutes(qint64 seconds) {
  // 61 seconds give 2 minutes. Rounding is toward the larger value, so -61 gives -1, where
  // invoiceMinutes gives 0.
  return static_cast<qint64>(std::ceil(static_cast<double>(seconds) / 60.0));
}

qint64 invoiceMinutes(qint64 seconds) { return seconds <= 0 ? 0 : rowMinutes(seconds); }

double chargeableMinutes(qint64 minutes, double free) {
  // With 15 free minutes, 22 minutes leave 7 to charge and 10 leave 0.
  return std::clamp(static_cast<double>(minutes) - free, 0.0, 999999.0);
}

QString freeMinutesText(const Json& record) {
  const Json value = ruleMember(record, "free_minutes");
  // The fallback "15" has to match the 15.0 in freeMinutes, or the text shown would differ from
  // the number used in the calculation.
  return value.is_number() ? json::text(value).value_or(QStringLiteral("15")) : QStringLiteral("15");
}

double freeMinutes(const Json& record) {
  const Json value = ruleMember(record, "free_minutes");
  return value.is_number() ? value.get<double>() : 15.0;
}

double ratePerHour(const Json& record) {
  const Json value = ruleMember(record, "rate_per_hour");
  // A rate sent as text is not parsed and gets the default of 25, unlike amounts read through
  // real.
  return value.is_number() ? value.get<double>() : 25.0;
}

namespace {

// The one parser behind parsesAsDateTime, waitingDate and waitingTime, so they agree: the dash
// appears exactly when parsesAsDateTime is false. Values that are not strings, numeric timestamps
// included, are refused.
std::optional<QDateTime> ruleStamp(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>());
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

}  // namespace

bool parsesAsDateTime(const Json& value) { return ruleStamp(value).has_value(); }

QString waitingDate(const Json& value) {
  const std::optional<QDateTime> stamp = ruleStamp(value);
  if (!stamp) return QStringLiteral("–");
  const QDate date = stamp->date();
  return QStringLiteral("%1.%2.%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year());
}

QString waitingTime(const Json& value) {
  const std::optional<QDateTime> stamp = ruleStamp(value);
  if (!stamp) return QStringLiteral("–");
  const QTime time = stamp->time();
  // Seconds are dropped, not rounded: 07:05:59 shows as "07:05".
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace tellumo::app::payment_rules
