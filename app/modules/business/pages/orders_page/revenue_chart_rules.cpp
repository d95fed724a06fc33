#include "modules/business/pages/orders_page/revenue_chart_rules.h"

#include <QStringList>
#include <map>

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
  static const QStringList skipped = {"cancelled", "canceled", "refunded",
                                      "failed",    "rejected", "pending"};
  static const QStringList settled = {
      "paid",       "bought",           "confirmed",       "accepted",       "completed",
      "delivered",  "succeeded",        "shipped",         "fulfilled",      "picked_up",
      "in_transit", "ready_for_pickup", "driver_accepted", "movexa_accepted"};
  std::vector<RevenueEntry> entries;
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
    const std::optional<QDateTime> time = revenueLocalTime(when);
    if (!time) continue;
    const double amount = asDouble(json::first(
        order, {"amount", "total_amount", "seller_subtotal", "product_subtotal", "sellerAmount"}));
    if (!(amount > 0)) continue;
    entries.push_back({*time, amount});
  }
  return entries;
}

std::vector<RevenueBucket> computeData(const std::vector<Json>& orders, const QString& range,
                                       const QDateTime& now) {
  const Granularity granularity = granularityOf(range);
  const std::vector<RevenueEntry> entries = revenueEntries(orders);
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
    QDateTime earliest = entries.front().time;
    for (const RevenueEntry& entry : entries) earliest = std::min(earliest, entry.time);
    start = earliest.date();
  }
  const QDate first = bucketStart(start, granularity);
  std::map<QDate, double> sums;
  for (const RevenueEntry& entry : entries) {
    const QDate bucket = bucketStart(entry.time.date(), granularity);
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
