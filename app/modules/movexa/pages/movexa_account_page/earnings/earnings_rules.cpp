/*
 * Turns raw payout and waiting-time records into dates, amounts, sentences and table rows for
 * display. Small readers take single fields and replace absent or unusable values with defaults,
 * and the text builders rest on them, so a total, a list line and a receipt read a field the same
 * way. Date fields pass through isoDate first, whose empty result each caller turns into its own
 * placeholder. The functions keep no state between calls and can be used in any order.
 */
#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::earnings {

namespace {

// A null result marks a field that was not found, which lets payoutStatus and receiptRows put
// their own default in its place.
const Json* earningsMember(const Json& record, const char* key) {
  return json::first(record, {key});
}

}  // namespace

QDate nextPayoutDate(const QDate& today) {
  if (today.day() == 1) return today;
  // addMonths shortens the day where needed, so 31 January still lands in February before the day
  // is set to 1. It also carries the year: 15 December 2024 gives 1 January 2025.
  const QDate next = today.addMonths(1);
  return QDate(next.year(), next.month(), 1);
}

std::optional<GroupBanner> groupBanner(const Json& aggregation) {
  if (!aggregation.is_object() || !json::flag(earningsMember(aggregation, "isInGroup"), json::FlagTrue)) {
    return std::nullopt;
  }
  if (json::flag(earningsMember(aggregation, "isHost"), json::FlagTrue)) {
    bool ok = false;
    const qint64 parsed = json::textOr(earningsMember(aggregation, "memberCount")).toLongLong(&ok);
    // One is taken off for the host, so a memberCount of 5 reads as 4 members. A count that cannot
    // be parsed is taken as 1 and reads as 0.
    const qint64 members = (ok ? parsed : 1) - 1;
    return GroupBanner{true, QStringLiteral("You receive all earnings from your group (") +
                                 QString::number(members) + QStringLiteral(" members).")};
  }
  QString host = json::textOr(earningsMember(aggregation, "hostName"));
  // The user id stands in for a host without a name.
  if (host.isEmpty()) host = json::textOr(earningsMember(aggregation, "hostUserId"));
  return GroupBanner{false, QStringLiteral("Your earnings go to group host: ") + host + u'.'};
}

std::optional<QDate> isoDate(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  // The pattern checks the shape and fromString the calendar. 2024-02-30 fits the pattern but is
  // no date, and ends here without reaching the date-time parsing.
  if (dateOnly.match(text).hasMatch()) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
  }
  QString normalised = text;
  // A blank between date and time is as good as a "T".
  if (normalised.size() > 10 && normalised[10] == u' ') normalised[10] = u'T';
  QDateTime moment = QDateTime::fromString(normalised, Qt::ISODateWithMs);
  if (!moment.isValid()) moment = QDateTime::fromString(normalised, Qt::ISODate);
  if (!moment.isValid()) return std::nullopt;
  // A stated offset can move the day: 2024-03-05T23:30:00-02:00 is 01:30 UTC on the 6th and gives
  // 6 March, while the same text without the offset gives 5 March.
  if (moment.timeSpec() == Qt::UTC || moment.timeSpec() == Qt::OffsetFromUTC) {
    return moment.toUTC().date();
  }
  return moment.date();
}

// Day and month are padded to two digits whatever the language: 5 March 2024 becomes 05.03.2024.
QString dottedDate(const QDate& date) {
  return QStringLiteral("%1.%2.%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year());
}

qint64 waitingSeconds(const Json& record, const char* key) {
  const std::optional<double> value = json::number(record.is_object() ? record.value(key, Json())
                                                                      : Json());
  // Truncation goes towards zero, so 59.9 seconds count as 59.
  return value ? static_cast<qint64>(std::trunc(*value)) : 0;
}

qint64 waitingMinutes(const Json& record) {
  const qint64 total =
      waitingSeconds(record, "seller_waiting_seconds") + waitingSeconds(record, "buyer_waiting_seconds");
  // Rounds up once, after adding. 61 and 50 seconds make 111 and so 2 minutes; rounding each part
  // would give 3. The division is done in double because an integer one would drop the remainder
  // before ceil sees it.
  return static_cast<qint64>(std::ceil(static_cast<double>(total) / 60.0));
}

QString sellerName(const Json& record, const AppLocalizations& t) {
  if (const std::optional<QString> name =
          json::firstText(record, {"seller_name", "seller_username"})) {
    return *name;
  }
  return t.tr(QStringLiteral("unknownLabel"));
}

double amountOf(const Json& record, const char* key) {
  return json::number(record.is_object() ? record.value(key, Json()) : Json()).value_or(0.0);
}

QString orderIdText(const Json& record) { return json::textOr(earningsMember(record, "order_id")); }

QString compensationLine(const Json& record, const AppLocalizations& t) {
  return t.tr(QStringLiteral("sellerColon")) + u' ' + sellerName(record, t) +
         QStringLiteral(" • ") + QString::number(waitingMinutes(record)) + QStringLiteral(" Min");
}

double totalCharges(const Json& records) {
  double sum = 0;
  // Looping over an object would walk its member values, so anything but an array adds up to 0.
  if (!records.is_array()) return sum;
  for (const Json& record : records) sum += amountOf(record, "total_charges");
  return sum;
}

// Shows the two largest units: 3725 seconds give 1h 2m with the 5 seconds dropped, 125 give 2m 5s,
// and 0 gives 0s. It expects no negative input; receiptRows clamps or skips such values
// beforehand.
QString fmtSec(qint64 seconds) {
  const qint64 h = seconds / 3600;
  const qint64 m = (seconds % 3600) / 60;
  const qint64 r = seconds % 60;
  if (h > 0) return QStringLiteral("%1h %2m").arg(h).arg(m);
  if (m > 0) return QStringLiteral("%1m %2s").arg(m).arg(r);
  return QStringLiteral("%1s").arg(r);
}

bool isPaid(const Json& record) {
  // Accepts the number 1 as well as true, unlike the group flags above, which ask for true.
  return json::flag(earningsMember(record, "waiting_charges_paid"), json::FlagTrue | json::FlagNumberOne);
}

// Gives five to eight rows: pickup waiting, delivery waiting and the rate appear only when above
// zero, so a row cannot be found by a fixed index.
QList<std::pair<QString, QString>> receiptRows(const Json& record, const AppSettings& settings,
                                               const AppLocalizations& t) {
  const qint64 s = waitingSeconds(record, "seller_waiting_seconds");
  const qint64 b = waitingSeconds(record, "buyer_waiting_seconds");
  const Json* freeValue = earningsMember(record, "waiting_free_minutes");
  const std::optional<double> freeMinutes = freeValue ? json::number(*freeValue) : std::nullopt;
  // The default of 15 applies when the field is absent or no number. A stored 0 is kept, since the
  // test is on the optional and not on its value.
  const qint64 f = freeMinutes ? static_cast<qint64>(std::trunc(*freeMinutes)) : 15;
  const double rate = amountOf(record, "waiting_rate_per_hour");
  const qint64 total = s + b;
  // Negative waiting from the backend counts as none rather than as a negative duration.
  const qint64 chargeable = std::max<qint64>(0, std::min(total, total - f * 60));
  const std::optional<QDate> date =
      isoDate(record.is_object() ? record.value("order_date", Json()) : Json());

  QList<std::pair<QString, QString>> rows;
  rows.append({t.tr(QStringLiteral("Date")), date ? dottedDate(*date) : QStringLiteral("—")});
  rows.append({t.tr(QStringLiteral("Seller")), sellerName(record, t)});
  rows.append({t.tr(QStringLiteral("freeWaiting")), QString::number(f) + QStringLiteral(" min")});
  rows.append({t.tr(QStringLiteral("Total Waited")), fmtSec(std::max<qint64>(0, total))});
  if (s > 0) rows.append({t.tr(QStringLiteral("Pickup Waiting")), fmtSec(s)});
  if (b > 0) rows.append({t.tr(QStringLiteral("Delivery Waiting")), fmtSec(b)});
  rows.append({t.tr(QStringLiteral("Chargeable Time")), fmtSec(chargeable)});
  if (rate > 0) rows.append({t.tr(QStringLiteral("Rate/hr")), settings.formatCurrency(rate)});
  return rows;
}

PayoutStatus payoutStatus(const Json& record, bool light, const AppLocalizations& t) {
  const Json* value = earningsMember(record, "status");
  // A record without a status counts as pending. The comparisons below are exact, so another
  // spelling or case falls through to the grey entry, which shows the status text as received.
  const QString status = value ? json::textOr(value) : QStringLiteral("pending");
  if (status == QLatin1String("completed")) {
    return {QStringLiteral("Completed"), QuillonGlyph::CheckCircleFilled, QColor(0x34, 0xC7, 0x59)};
  }
  if (status == QLatin1String("pending")) {
    return {t.tr(QStringLiteral("pending")), QuillonGlyph::Clock, QColor(0xFF, 0x95, 0x00)};
  }
  if (status == QLatin1String("failed")) {
    return {QStringLiteral("Failed"), QuillonGlyph::Exclamation, QColor(0xFF, 0x3B, 0x30)};
  }
  QColor grey = light ? QColor(Qt::black) : QColor(Qt::white);
  grey.setAlphaF(0.3F);
  return {status, QuillonGlyph::Question, grey};
}

std::optional<QString> payoutId(const Json& record) {
  return json::firstText(record, {"id", "payout_id"});
}

QString payoutDateLabel(const Json& record, const AppLocalizations& t) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::optional<QDate> date =
      isoDate(record.is_object() ? record.value("created_at", Json()) : Json());
  if (!date) return t.tr(QStringLiteral("naValue"));
  // month() runs from 1 to 12 because isoDate returns valid dates only, so the index stays within
  // the table.
  return QString::number(date->day()) + u' ' + QString::fromLatin1(kMonths[date->month() - 1]);
}

QString deliveriesLine(const Json& record) {
  const qint64 n = json::integer(record.is_object() ? record.value("total_deliveries", Json())
                                                    : Json())
                       .value_or(0);
  // Singular for exactly 1; a missing count is 0 and takes the plural.
  return QString::number(n) + (n == 1 ? QStringLiteral(" delivery") : QStringLiteral(" deliveries"));
}

QString invoiceFileName(const QString& id) {
  QString safe;
  safe.reserve(id.size());
  for (const QChar c : id) {
    const bool plain = c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.';
    // isLetterOrNumber also accepts letters beyond ASCII, so the code limit is needed as well.
    // Separators become underscores, which keeps the result a single path component: a/b gives
    // Payout_a_b.pdf.
    safe.append(plain && c.unicode() < 0x80 ? c : QChar(u'_'));
  }
  return QStringLiteral("Payout_") + safe + QStringLiteral(".pdf");
}

}  // namespace tellumo::app::earnings
