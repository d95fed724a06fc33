/*
 * Turns a list of order records into the bars of a revenue chart and the figures beside them. A
 * single filter decides which orders count and which of their members gives the moment; the
 * moments built from it carry an instant, a local date and an amount. These do not depend on the
 * range, so a caller can build them once and run the bucketing again for each range. Bucketing
 * sums the amounts by day, week or month and fills the gaps with zeros, and the figures are then
 * reduced from that series alone.
 */
#include "modules/business/pages/orders_page/revenue_chart_rules.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <unordered_map>

#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

// The general reading, for texts the quick zoned reading turns down. It tries ISO with
// milliseconds, then plain ISO, then a bare date, which counts from local midnight. Anything
// shorter than the ten characters of "yyyy-MM-dd" gives none.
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
// QDateTime; none for any other form (those take the general reading). `at(i)` gives the code
// unit at i of a text of `size` units.
template <typename At>
std::optional<qint64> revenueZonedUtcMs(qsizetype size, At&& at) {
  // Reads `count` decimal digits, or gives -1 as soon as one unit is not a digit, so callers test
  // for a negative result. It does no bounds check: the size must be known to cover the span
  // first.
  const auto digits = [&at](qsizetype from, qsizetype count) -> int {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
      const char16_t c = at(i);
      if (c < u'0' || c > u'9') return -1;
      value = value * 10 + (c - u'0');
    }
    return value;
  };
  // Nineteen units reach the end of the seconds and at least one more must name the zone, hence
  // 20. The size test stands first so that no `at` call reads past the end.
  if (size < 20 || at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':' ||
      at(16) != u':') {
    return std::nullopt;
  }
  const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  // The digits alone would let 30 February through; QDate's own check turns it down.
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  qsizetype pos = 19;
  int millis = 0;
  // Position 19 exists because the size is at least 20. A fraction must have exactly three digits
  // with a zone after them: ".250Z" is read here, while ".25Z" and ".2500Z" are left to the
  // general reading.
  if (at(pos) == u'.') {
    const qsizetype end = pos + 4;
    if (size < end + 1 || digits(pos + 1, 3) < 0) return std::nullopt;
    millis = digits(pos + 1, 3);
    pos = end;
  }
  int offsetSeconds = 0;
  // The zone has to end the text exactly, so trailing characters make the whole reading fail. The
  // length is compared before the colon at `pos + 3` is read.
  if (at(pos) == u'Z' && pos + 1 == size) {
    offsetSeconds = 0;
  } else if ((at(pos) == u'+' || at(pos) == u'-') && pos + 6 == size && at(pos + 3) == u':') {
    const int h = digits(pos + 1, 2), m = digits(pos + 4, 2);
    if (h < 0 || m < 0 || h > 23 || m > 59) return std::nullopt;
    offsetSeconds = (h * 3600 + m * 60) * (at(pos) == u'-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // The offset is subtracted, as local time east of UTC runs ahead. For
  // "1970-01-02T01:00:00+02:00", days is 1 and the sum is 86400 + 3600 - 7200 = 82800 seconds,
  // which is 23:00 UTC on 1 January.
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
    // Rounds down for instants before 1970 as well: -1 ms gives day -1, where plain division would
    // give day 0 and so the wrong midnights.
    const qint64 day = utcMs >= 0 ? utcMs / kDayMs : (utcMs - kDayMs + 1) / kDayMs;
    const int start = offsetAt(day * kDayMs);
    if (start != offsetAt((day + 1) * kDayMs)) {
      return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).date();
    }
    // Shifting the instant by the offset and reading it as UTC yields the local date without
    // asking the system again. With an offset of 7200, 23:00 UTC becomes 01:00 of the next day.
    return QDateTime::fromMSecsSinceEpoch(utcMs + qint64(start) * 1000, Qt::UTC).date();
  }

 private:
  // The end of one UTC day is the start of the next, so neighbouring days share an entry. The
  // cache is never refreshed; it is meant to live no longer than one pass over the orders.
  int offsetAt(qint64 utcMs) {
    const auto it = _offsets.find(utcMs);
    if (it != _offsets.end()) return it->second;
    const int offset = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
    _offsets.emplace(utcMs, offset);
    return offset;
  }
  // Seconds east of UTC, keyed by the UTC midnight in milliseconds.
  std::unordered_map<qint64, int> _offsets;
};

// `skipped` orders never count. `settled` ones may fall back to the order's own date, while
// `other` ones count only with a payment, completion or delivery moment.
enum class RevenueStatus { skipped, settled, other };

// The status as the counting rules see it, in lower case. Plain ASCII statuses, nearly all of
// them, are compared without a QString.
RevenueStatus revenueStatusOf(const Json& order) {
  static constexpr std::array<std::string_view, 6> skipped = {
      "cancelled", "canceled", "refunded", "failed", "rejected", "pending"};
  static constexpr std::array<std::string_view, 14> settled = {
      "paid",       "bought",           "confirmed",       "accepted",       "completed",
      "delivered",  "succeeded",        "shipped",         "fulfilled",      "picked_up",
      "in_transit", "ready_for_pickup", "driver_accepted", "movexa_accepted"};
  const Json* status = json::first(order, {"status"});
  if (!status) return RevenueStatus::other;
  if (status->is_string()) {
    const std::string& text = status->get_ref<const std::string&>();
    // The longest listed word has 16 characters, so 24 are enough for every match. A longer text
    // leaves `ascii` false and goes to the general comparison below.
    std::array<char, 24> lower{};
    bool ascii = text.size() <= lower.size();
    for (size_t i = 0; ascii && i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      ascii = c < 0x80;
      lower[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (ascii) {
      // The view points into `lower` and covers only the characters written, so the zeros after
      // them take no part in the comparison.
      const std::string_view word(lower.data(), text.size());
      if (std::find(skipped.begin(), skipped.end(), word) != skipped.end()) {
        return RevenueStatus::skipped;
      }
      if (std::find(settled.begin(), settled.end(), word) != settled.end()) {
        return RevenueStatus::settled;
      }
      return RevenueStatus::other;
    }
  }
  // Any other text (a long one, or one beyond ASCII that may lower to a listed word).
  const QString text = statusOf(order);
  // A status that is not a text is compared here too. The lists and their order of testing are the
  // same as above, so both routes give the same class for the same word.
  for (const std::string_view word : skipped) {
    if (text == QLatin1String(word.data(), qsizetype(word.size()))) return RevenueStatus::skipped;
  }
  for (const std::string_view word : settled) {
    if (text == QLatin1String(word.data(), qsizetype(word.size()))) return RevenueStatus::settled;
  }
  return RevenueStatus::other;
}

// A member whose text form is empty: only an empty text (null members are passed over).
bool revenueEmptyText(const Json* value) {
  return !value || (value->is_string() && value->get_ref<const std::string&>().empty());
}

// The orders that count with the member holding their moment, in list order.
template <typename Fn>
void revenueCounted(const std::vector<Json>& orders, Fn&& take) {
  for (const Json& order : orders) {
    const RevenueStatus status = revenueStatusOf(order);
    if (status == RevenueStatus::skipped) continue;
    const Json* when =
        json::first(order, {"paid_at", "payment_date", "completed_at", "delivered_at"});
    // A "shipped" order with only `created_at` counts on that date; an order with an unlisted
    // status and only `created_at` does not count at all.
    if (revenueEmptyText(when)) {
      if (status != RevenueStatus::settled) continue;
      when = json::first(order, {"date", "created_at", "order_date"});
    }
    if (revenueEmptyText(when)) continue;
    take(*when, order);
  }
}

// The zoned instant of a text member read straight from its bytes; none where the general
// reading is needed (other forms, or ends that are not ASCII: QString trims Unicode spaces).
std::optional<qint64> revenueZonedUtcMsOfBytes(const Json& when) {
  if (!when.is_string()) return std::nullopt;
  std::string_view text = when.get_ref<const std::string&>();
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // Only the two ends need this check. A byte beyond ASCII further inside matches no digit or
  // separator, so the zoned reading turns it down by itself.
  if (text.empty() || static_cast<unsigned char>(text.front()) >= 0x80 ||
      static_cast<unsigned char>(text.back()) >= 0x80) {
    return std::nullopt;
  }
  return revenueZonedUtcMs(qsizetype(text.size()), [text](qsizetype i) {
    return char16_t(static_cast<unsigned char>(text[size_t(i)]));
  });
}

// Both callers keep only results above zero, so an order without revenue yields neither an entry
// nor a moment.
double revenueAmountOf(const Json& order) {
  return asDouble(json::first(
      order, {"amount", "total_amount", "seller_subtotal", "product_subtotal", "sellerAmount"}));
}

}  // namespace

// Every range not named here, "1Y" and "ALL" among them, is drawn by month.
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
      // Weeks start on Monday, which is day 1: a Wednesday, day 3, moves by 1 - 3 = -2 days.
      return date.addDays(1 - date.dayOfWeek());
    case Granularity::month:
      return QDate(date.year(), date.month(), 1);
  }
  return date;
}

// Expects a date that `bucketStart` gave. Stepping from there lands on bucket starts again, which
// the lookup by date in `computeData` relies on.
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

// For January and 3 months, 1 - 3 = -2 becomes October of the year before. 31 March less one month
// gives the last day of February, since QDate would not accept the 31st.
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

// Applies the same order filter as `revenueMoments`, but reads each moment through QDateTime and
// returns that local time instead of an instant and a date.
std::vector<RevenueEntry> revenueEntries(const std::vector<Json>& orders) {
  std::vector<RevenueEntry> entries;
  revenueCounted(orders, [&entries](const Json& when, const Json& order) {
    const std::optional<QDateTime> time = revenueLocalTime(json::text(when).value_or(QString()));
    if (!time) return;
    const double amount = revenueAmountOf(order);
    if (amount > 0) entries.push_back({*time, amount});
  });
  return entries;
}

std::vector<RevenueMoment> revenueMoments(const std::vector<Json>& orders) {
  std::vector<RevenueMoment> moments;
  // A chart of thousands of orders asks the system for local time once per day, not once per
  // order.
  RevenueLocalDates localDates;
  revenueCounted(orders, [&](const Json& when, const Json& order) {
    const double amount = revenueAmountOf(order);
    // Written as a negation so that a NaN amount is dropped along with zero and negative ones.
    if (!(amount > 0)) return;
    RevenueMoment moment{0, {}, amount};
    // Three readings run from the cheapest to the most general: the raw bytes, the trimmed
    // QString, then QDateTime. The second catches zoned texts wrapped in Unicode spaces.
    if (const std::optional<qint64> utcMs = revenueZonedUtcMsOfBytes(when)) {
      moment.utcMs = *utcMs;
      moment.date = localDates.dateOf(*utcMs);
    } else {
      const QString trimmed = json::text(when).value_or(QString()).trimmed();
      if (const std::optional<qint64> zoned = revenueZonedUtcMs(
              trimmed.size(), [&trimmed](qsizetype i) { return trimmed[i].unicode(); })) {
        moment.utcMs = *zoned;
        moment.date = localDates.dateOf(*zoned);
      } else {
        const std::optional<QDateTime> time = revenueLocalTime(trimmed);
        if (!time) return;
        moment.utcMs = time->toMSecsSinceEpoch();
        moment.date = time->date();
      }
    }
    moments.push_back(moment);
  });
  return moments;
}

std::vector<RevenueBucket> computeData(const std::vector<Json>& orders, const QString& range,
                                       const QDateTime& now) {
  return computeData(revenueMoments(orders), range, now);
}

std::vector<RevenueBucket> computeData(const std::vector<RevenueMoment>& entries,
                                       const QString& range, const QDateTime& now) {
  const Granularity granularity = granularityOf(range);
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
    // "ALL" and unknown ranges begin at the earliest moment. It is searched for because the
    // entries keep the order of the list, which need not be by time.
    if (entries.empty()) return {};
    const RevenueMoment* earliest = &entries.front();
    for (const RevenueMoment& entry : entries) {
      if (entry.utcMs < earliest->utcMs) earliest = &entry;
    }
    start = earliest->date;
  }
  // The start moves back to the beginning of its bucket so that the first bar is a whole one. For
  // "3M" on 10 April 2024 it is Wednesday 10 January, and the first bucket starts on Monday 8
  // January.
  const QDate first = bucketStart(start, granularity);
  std::map<QDate, double> sums;
  for (const RevenueMoment& entry : entries) {
    const QDate bucket = bucketStart(entry.date, granularity);
    if (bucket < first) continue;
    sums[bucket] += entry.amount;
  }
  // No revenue gives an empty series, not a row of zeros; callers tell the two apart by `empty()`.
  if (sums.empty()) return {};
  std::vector<RevenueBucket> series;
  const QDate last = bucketStart(today, granularity);
  // Both ends are included, so "1W" gives eight daily buckets. Buckets without a sum are added as
  // zero to keep the bars evenly spaced in time. The cap bounds the loop for very old dates: 600
  // monthly buckets are 50 years.
  for (QDate at = first; at <= last && int(series.size()) < kMaxBuckets;
       at = nextBucket(at, granularity)) {
    const auto it = sums.find(at);
    series.push_back({at, it == sums.end() ? 0.0 : it->second});
  }
  return series;
}

// Compares the second half of the series with the first, in percent. With an odd count the middle
// bucket belongs to the second half: 10, 20, 30 gives 10 against 50, so 400. When the first half
// is zero no ratio exists, and any later revenue reads as 100.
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
  // The average is taken over buckets with revenue only: 0, 30, 10 gives 40 / 2 = 20. The test
  // also avoids dividing by zero for an empty series.
  figures.average = figures.active > 0 ? figures.total / figures.active : 0;
  return figures;
}

QString fmtDate(const QDate& date, Granularity granularity) {
  if (granularity == Granularity::month) {
    // The year keeps two digits, so 2005 shows as "05"; the month is not padded.
    return QStringLiteral("%1/%2")
        .arg(date.month())
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1.%2").arg(date.day()).arg(date.month());
}

}  // namespace tellumo::app::orders
