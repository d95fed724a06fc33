#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {

struct ApiResponse;

// The Home dashboard's rules apart from any widget: periods and their date ranges, how counts
// and pictures are read, the chart's change and how the three replies of a load apply.
namespace dashboard {

// The period keys in the order of the period sheet; anything else counts as "all-time".
[[nodiscard]] const QStringList& periodKeys();
// The chart spans as the backend names them, in the order of the selector.
[[nodiscard]] const QStringList& chartPeriodKeys();

struct DateRange {
  QString start;
  QString end;
};
// The range the stats request carries for `periodKey` at `now` (local time); none for
// "all-time" and unknown keys.
[[nodiscard]] std::optional<DateRange> statsRange(const QString& periodKey, const QDateTime& now);
// "2026-12-01T00:00:00.000": local, without a zone, with milliseconds.
[[nodiscard]] QString isoLocal(const QDateTime& moment);

// A count as the stats card shows it: an integer as it is, a whole real (12.0) as that integer,
// a text of digits ("12") read; anything else (12.5, missing) 0.
[[nodiscard]] qint64 countOf(const Json& value);
// The change between the first value above 0 and the last one, in percent; 0 with fewer than two
// values or none above 0.
[[nodiscard]] double changePercent(const std::vector<double>& values);

// "orders", "followers" or "views" for a stat row's title.
[[nodiscard]] QString metricForTitle(const QString& title, const QString& ordersTitle,
                                     const QString& followersTitle);
// The chart period key of the first of `labels` (the five span labels, in order) equal to
// `label`; "7d" when none is.
[[nodiscard]] QString chartKeyForLabel(const QString& label, const QStringList& labels);

// The picture bytes of a top product's `imageUrl`: the part between the first and the second
// comma of a data URI, or the whole text, as strict Base64; none for anything else.
[[nodiscard]] std::optional<QByteArray> safeBase64Decode(const QString& text);

// What the page shows.
struct Figures {
  Json stats = Json::object();  // total_revenue, total_orders, followers_count, total_views
  QList<Json> topProducts;
};

enum class LoadOutcome {
  Applied,       // the figures were replaced by what the replies allow
  Unauthorized,  // a 401 or 403 among the replies: nothing applies
  Failed,        // no answer, or a body that cannot be read: nothing applies
};

struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Applied;
  Figures figures;
  QString error;
  // The console lines of the load, in order.
  QStringList log;
};

// The three replies of one load over the figures shown now.
[[nodiscard]] LoadResult applyReplies(const ApiResponse& stats, const ApiResponse& followers,
                                      const ApiResponse& topProducts, const Figures& current);

// The chart series of a chart reply: the `data` list as reals; empty on any failure.
[[nodiscard]] std::vector<double> chartSeries(const ApiResponse& reply);

}  // namespace dashboard
}  // namespace tellumo::app
