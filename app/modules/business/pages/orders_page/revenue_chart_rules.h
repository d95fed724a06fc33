#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "tellumo/engine/json.h"

// The revenue chart's rules: which orders count, when and how much, the buckets of a range and
// the figures drawn from them. Dates are local calendar dates.
namespace tellumo::app::orders {

enum class Granularity { day, week, month };

struct RevenueBucket {
  QDate start;
  double amount = 0;
};

struct RevenueEntry {
  QDateTime time;  // local
  double amount = 0;
};

[[nodiscard]] Granularity granularityOf(const QString& range);
[[nodiscard]] QDate bucketStart(const QDate& date, Granularity granularity);
[[nodiscard]] QDate nextBucket(const QDate& start, Granularity granularity);
// The same day `months` months before `today`, the day lowered to that month's length.
[[nodiscard]] QDate monthsAgo(const QDate& today, int months);
// The orders that count, in list order.
[[nodiscard]] std::vector<RevenueEntry> revenueEntries(const std::vector<Json>& orders);
// A counted order with revenue: its instant, its local calendar date and its amount.
struct RevenueMoment {
  qint64 utcMs = 0;
  QDate date;
  double amount = 0;
};
// The counted orders with revenue, in list order; the dates in the local time of this call.
[[nodiscard]] std::vector<RevenueMoment> revenueMoments(const std::vector<Json>& orders);
// The bucket series of `range` at `now`; empty when no bucket has revenue. At most kMaxBuckets.
inline constexpr int kMaxBuckets = 600;
[[nodiscard]] std::vector<RevenueBucket> computeData(const std::vector<RevenueMoment>& moments,
                                                     const QString& range, const QDateTime& now);
[[nodiscard]] std::vector<RevenueBucket> computeData(const std::vector<Json>& orders,
                                                     const QString& range, const QDateTime& now);

struct RevenueFigures {
  double total = 0;
  double trend = 0;
  int active = 0;
  double average = 0;
  double peak = 0;
};
[[nodiscard]] RevenueFigures figuresOf(const std::vector<RevenueBucket>& series);
[[nodiscard]] double computeTrend(const std::vector<RevenueBucket>& series);
// "3/25" for a month bucket, "7.3" for a day or week one.
[[nodiscard]] QString fmtDate(const QDate& date, Granularity granularity);

}  // namespace tellumo::app::orders
