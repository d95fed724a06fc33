#include "modules/business/pages/orders_page/revenue_chart_rules.h"

#include <QStringList>
#include <map>
#include <unordered_map>

#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

std::optional<QDateTime> revenueLocalTime(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() < 10) return std::nullopt;
  QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(trimmed, Qt::ISODate);
  if (!value.isValid()) {
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, QTime(0, 0));
  }
  // A moment with a zone is shown in local time.
  return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
}

// "YYYY-MM-DDTHH:MM:SS[.fff](Z|+HH:MM|-HH:MM)" as milliseconds since the epoch, read without
// QDateTime; none for any other form (those take the general reading).
std::optional<qint64> revenueZonedUtcMs(QStringView text) {
  const auto digits = [text](qsizetype at, qsizetype count) -> int {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
      const char16_t c = text[i].unicode();
      if (c < u'0' || c > u'9') return -1;
      value = value * 10 + (c - u'0');
    }
    return value;
  };
  if (text.size() < 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
      text[13] != u':' || text[16] != u':') {
    return std::nullopt;
  }
  const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  qsizetype at = 19;
  int millis = 0;
  if (text[at] == u'.') {
    const qsizetype end = at + 4;
    if (text.size() < end + 1 || digits(at + 1, 3) < 0) return std::nullopt;
    millis = digits(at + 1, 3);
    at = end;
  }
  int offsetSeconds = 0;
  if (text[at] == u'Z' && at + 1 == text.size()) {
    offsetSeconds = 0;
  } else if ((text[at] == u'+' || text[at] == u'-') && at + 6 == text.size() &&
             text[at + 3] == u':') {
    const int h = digits(at + 1, 2), m = digits(at + 4, 2);
    if (h < 0 || m < 0 || h > 23 || m > 59) return std::nullopt;
    offsetSeconds = (h * 3600 + m * 60) * (text[at] == u'-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
  return ((days * 86400 + hour * 3600 + minute * 60 + second) - offsetSeconds) * 1000 + millis;
}

// Local calendar dates of instants. The offset from UTC is asked of the system once per UTC day
// and used for the whole day when the next midnight has the same one; a day with a change of
// offset asks for each instant.
class RevenueLocalDates final {
 public:
  QDate dateOf(qint64 utcMs) {
    constexpr qint64 kDayMs = 86400000;
    const qint64 day = utcMs >= 0 ? utcMs / kDayMs : (utcMs - kDayMs + 1) / kDayMs;
    const int start = offsetAt(day * kDayMs);
    if (start != offsetAt((day + 1) * kDayMs)) {
      return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).date();
    }
    return QDateTime::fromMSecsSinceEpoch(utcMs + qint64(start) * 1000, Qt::UTC).date();
  }

 private:
  int offsetAt(qint64 utcMs) {
    const auto it = _offsets.find(utcMs);
    if (it != _offsets.end()) return it->second;
    const int offset = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
    _offsets.emplace(utcMs, offset);
    return offset;
  }
  std::unordered_map<qint64, int> _offsets;
};

// The orders that count with the text of their moment and their amount, in list order.
template <typename Fn>
void revenueCounted(const std::vector<Json>& orders, Fn&& take) {
  static const QStringList skipped = {"cancelled", "canceled", "refunded",
                                      "failed",    "rejected", "pending"};
  static const QStringList settled = {
      "paid",       "bought",           "confirmed",       "accepted",       "completed",
      "delivered",  "succeeded",        "shipped",         "fulfilled",      "picked_up",
      "in_transit", "ready_for_pickup", "driver_accepted", "movexa_accepted"};
  for (const Json& order : orders) {
    const QString status = statusOf(order);
    if (skipped.contains(status)) continue;
    const Json* paid =
        json::first(order, {"paid_at", "payment_date", "completed_at", "delivered_at"});
    QString when = paid ? json::text(*paid).value_or(QString()) : QString();
    if (when.isEmpty()) {
      if (!settled.contains(status)) continue;
      const Json* placed = json::first(order, {"date", "created_at", "order_date"});
      when = placed ? json::text(*placed).value_or(QString()) : QString();
    }
    if (when.isEmpty()) continue;
    take(when, order);
  }
}

double revenueAmountOf(const Json& order) {
  return asDouble(json::first(
      order, {"amount", "total_amount", "seller_subtotal", "product_subtotal", "sellerAmount"}));
}

}  // namespace

Granularity granularityOf(const QString& range) {
  if (range == QLatin1String("1W") || range == QLatin1String("1M")) return Granularity::day;
  if (range == QLatin1String("3M") || range == QLatin1String("6M")) return Granularity::week;
  return Granularity::month;
}

QDate bucketStart(const QDate& date, Granularity granularity) {
  switch (granularity) {
    case Granularity::day:
      return date;
    case Granularity::week:
      return date.addDays(1 - date.dayOfWeek());
    case Granularity::month:
      return QDate(date.year(), date.month(), 1);
  }
  return date;
}

QDate nextBucket(const QDate& start, Granularity granularity) {
  switch (granularity) {
    case Granularity::day:
      return start.addDays(1);
    case Granularity::week:
      return start.addDays(7);
    case Granularity::month:
      return start.month() == 12 ? QDate(start.year() + 1, 1, 1)
                                 : QDate(start.year(), start.month() + 1, 1);
  }
  return start;
}

QDate monthsAgo(const QDate& today, int months) {
  int year = today.year();
  int month = today.month() - months;
  while (month < 1) {
    month += 12;
    --year;
  }
  const int length = QDate(year, month, 1).daysInMonth();
  return QDate(year, month, std::min(today.day(), length));
}

std::vector<RevenueEntry> revenueEntries(const std::vector<Json>& orders) {
  std::vector<RevenueEntry> entries;
  revenueCounted(orders, [&entries](const QString& when, const Json& order) {
    const std::optional<QDateTime> time = revenueLocalTime(when);
    if (!time) return;
    const double amount = revenueAmountOf(order);
    if (amount > 0) entries.push_back({*time, amount});
  });
  return entries;
}

std::vector<RevenueBucket> computeData(const std::vector<Json>& orders, const QString& range,
                                       const QDateTime& now) {
  const Granularity granularity = granularityOf(range);
  // The instant and local date of each counted order; a chart of thousands of orders asks the
  // system for local time once per day, not once per order.
  struct Moment {
    qint64 utcMs;
    QDate date;
    double amount;
  };
  std::vector<Moment> entries;
  RevenueLocalDates localDates;
  revenueCounted(orders, [&](const QString& when, const Json& order) {
    const QString trimmed = when.trimmed();
    Moment moment{0, {}, 0};
    if (const std::optional<qint64> utcMs = revenueZonedUtcMs(trimmed)) {
      moment.utcMs = *utcMs;
      moment.date = localDates.dateOf(*utcMs);
    } else {
      const std::optional<QDateTime> time = revenueLocalTime(trimmed);
      if (!time) return;
      moment.utcMs = time->toMSecsSinceEpoch();
      moment.date = time->date();
    }
    moment.amount = revenueAmountOf(order);
    if (moment.amount > 0) entries.push_back(moment);
  });
  const QDate today = now.toLocalTime().date();
  QDate start;
  if (range == QLatin1String("1W")) {
    start = today.addDays(-7);
  } else if (range == QLatin1String("1M")) {
    start = monthsAgo(today, 1);
  } else if (range == QLatin1String("3M")) {
    start = monthsAgo(today, 3);
  } else if (range == QLatin1String("6M")) {
    start = monthsAgo(today, 6);
  } else if (range == QLatin1String("1Y")) {
    start = QDate(today.year() - 1, today.month(), 1);
    // 29 February a year back is 1 March.
    start = start.addDays(today.day() - 1);
  } else {
    if (entries.empty()) return {};
    const Moment* earliest = &entries.front();
    for (const Moment& entry : entries) {
      if (entry.utcMs < earliest->utcMs) earliest = &entry;
    }
    start = earliest->date;
  }
  const QDate first = bucketStart(start, granularity);
  std::map<QDate, double> sums;
  for (const Moment& entry : entries) {
    const QDate bucket = bucketStart(entry.date, granularity);
    if (bucket < first) continue;
    sums[bucket] += entry.amount;
  }
  if (sums.empty()) return {};
  std::vector<RevenueBucket> series;
  const QDate last = bucketStart(today, granularity);
  for (QDate at = first; at <= last && int(series.size()) < kMaxBuckets;
       at = nextBucket(at, granularity)) {
    const auto it = sums.find(at);
    series.push_back({at, it == sums.end() ? 0.0 : it->second});
  }
  return series;
}

double computeTrend(const std::vector<RevenueBucket>& series) {
  const size_t n = series.size();
  if (n < 2) return 0;
  const size_t h = n / 2;
  double first = 0;
  double second = 0;
  for (size_t i = 0; i < n; ++i) (i < h ? first : second) += series[i].amount;
  if (first != 0) return (second - first) / first * 100.0;
  return second > 0 ? 100.0 : 0.0;
}

RevenueFigures figuresOf(const std::vector<RevenueBucket>& series) {
  RevenueFigures figures;
  bool havePeak = false;
  for (const RevenueBucket& bucket : series) {
    figures.total += bucket.amount;
    if (bucket.amount > 0) ++figures.active;
    if (!havePeak || bucket.amount > figures.peak) {
      figures.peak = bucket.amount;
      havePeak = true;
    }
  }
  figures.trend = computeTrend(series);
  figures.average = figures.active > 0 ? figures.total / figures.active : 0;
  return figures;
}

QString fmtDate(const QDate& date, Granularity granularity) {
  if (granularity == Granularity::month) {
    return QStringLiteral("%1/%2")
        .arg(date.month())
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1.%2").arg(date.day()).arg(date.month());
}

}  // namespace tellumo::app::orders
