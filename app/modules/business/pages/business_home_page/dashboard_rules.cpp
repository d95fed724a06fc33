/*
 * Computes what the Home dashboard shows from a period key, the clock and the backend's replies,
 * and keeps no state between calls. applyReplies takes the three replies in a fixed order: it
 * checks that each was answered, then looks for a refused login, then reads stats, followers and
 * top products. Followers come after stats because their count goes over the one from stats. A
 * read error raised on the way is caught in the same function, which then returns the current
 * figures. The chart has its own path, where chartSeries yields the values and changePercent sums
 * them up.
 */
#include "modules/business/pages/business_home_page/dashboard_rules.h"

#include <QDate>
#include <QTime>

#include "shared/services/api_client.h"
#include "shared/utils/base64_image.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::dashboard {

namespace {

QDateTime dashboardStartOfDay(const QDate& date) { return QDateTime(date, QTime(0, 0, 0, 0)); }

// The milliseconds are zero as well, so the end of a whole-day range reads "T23:59:59.000" once
// isoLocal has written it.
QDateTime dashboardEndOfDay(const QDate& date) { return QDateTime(date, QTime(23, 59, 59, 0)); }

// Thrown inside applyReplies for what makes a load fail; caught there.
struct DashboardReadError {
  QString text;
};

// Turns a reply without JSON into the read error that applyReplies catches; `what` names the reply
// in the text, as in "stats reply is not JSON".
Json dashboardParse(const ApiResponse& reply, const char* what) {
  if (!reply.hasJson()) throw DashboardReadError{QStringLiteral("%1 reply is not JSON").arg(what)};
  return reply.json;
}

}  // namespace

// The period sheet finds a row by a key's index in this list, so its table of options has to keep
// the same order.
const QStringList& periodKeys() {
  static const QStringList keys = {"all-time",      "this-month", "last-month",
                                   "last-3-months", "this-year",  "last-year"};
  return keys;
}

// chartKeyForLabel pairs these with the selector's labels by index.
const QStringList& chartPeriodKeys() {
  static const QStringList keys = {"24h", "7d", "1m", "6m", "1y"};
  return keys;
}

QString isoLocal(const QDateTime& moment) {
  return moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::optional<DateRange> statsRange(const QString& periodKey, const QDateTime& now) {
  const QDate today = now.date();
  // Month steps start from day 1, which each month has. From 31 March, addMonths(-1) would clip to
  // the last day of February.
  const QDate monthStart(today.year(), today.month(), 1);
  if (periodKey == QLatin1String("this-month")) {
    // The end is the day before the next month's first, which gets the month's length right: 29
    // February in 2028, 28 in 2026.
    return DateRange{isoLocal(dashboardStartOfDay(monthStart)),
                     isoLocal(dashboardEndOfDay(monthStart.addMonths(1).addDays(-1)))};
  }
  if (periodKey == QLatin1String("last-month")) {
    // Crosses the year by itself: on 2026-01-10 the range runs from 2025-12-01 to 2025-12-31.
    const QDate start = monthStart.addMonths(-1);
    return DateRange{isoLocal(dashboardStartOfDay(start)),
                     isoLocal(dashboardEndOfDay(monthStart.addDays(-1)))};
  }
  // Three whole months plus the running one up to this moment: on 2026-04-20 the range starts at
  // 2026-01-01.
  if (periodKey == QLatin1String("last-3-months")) {
    // The clock keeps milliseconds only, so the moment never carries microseconds.
    return DateRange{isoLocal(dashboardStartOfDay(monthStart.addMonths(-3))), isoLocal(now)};
  }
  if (periodKey == QLatin1String("this-year")) {
    return DateRange{isoLocal(dashboardStartOfDay(QDate(today.year(), 1, 1))),
                     isoLocal(dashboardEndOfDay(QDate(today.year(), 12, 31)))};
  }
  if (periodKey == QLatin1String("last-year")) {
    return DateRange{isoLocal(dashboardStartOfDay(QDate(today.year() - 1, 1, 1))),
                     isoLocal(dashboardEndOfDay(QDate(today.year() - 1, 12, 31)))};
  }
  return std::nullopt;
}

// Reals and texts go through json::integer, and no value from it counts as 0. Null, booleans,
// lists and objects are 0 without a try.
qint64 countOf(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float() || value.is_string()) return json::integer(value).value_or(0);
  return 0;
}

// Zeros at the start are skipped, so the division never meets a zero base: {0, 50, 40, 75} has
// base 50 and gives 50 percent. If only the last value is above 0, it is its own base and the
// change is 0.
double changePercent(const std::vector<double>& values) {
  if (values.size() < 2) return 0;
  for (const double base : values) {
    if (base > 0) return (values.back() - base) / base * 100.0;
  }
  return 0;
}

QString metricForTitle(const QString& title, const QString& ordersTitle,
                       const QString& followersTitle) {
  if (title == ordersTitle) return QStringLiteral("orders");
  if (title == followersTitle) return QStringLiteral("followers");
  return QStringLiteral("views");
}

// The loop stops at the shorter of the two lists, so a label list of another length cannot read
// past either; the third label gives "1m".
QString chartKeyForLabel(const QString& label, const QStringList& labels) {
  const QStringList& keys = chartPeriodKeys();
  for (int i = 0; i < labels.size() && i < keys.size(); ++i) {
    if (labels[i] == label) return keys[i];
  }
  return QStringLiteral("7d");
}

std::optional<QByteArray> safeBase64Decode(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return base64_image::decodeStrict(base64_image::betweenFirstAndSecondComma(text));
}

// New values gather in `shown` and `products` and reach the result only at the end, so an error
// halfway leaves nothing half applied. A reply with another status, say 500, keeps its part of the
// current figures and the outcome is still Applied.
LoadResult applyReplies(const ApiResponse& stats, const ApiResponse& followers,
                        const ApiResponse& topProducts, const Figures& current) {
  LoadResult result;
  result.figures = current;
  try {
    for (const ApiResponse* reply : {&stats, &followers, &topProducts}) {
      if (!reply->answered()) throw DashboardReadError{reply->error};
    }
    // A separate loop after the first: a missing answer therefore outranks a 401 in another reply.
    for (const ApiResponse* reply : {&stats, &followers, &topProducts}) {
      if (reply->status == 401 || reply->status == 403) {
        result.outcome = LoadOutcome::Unauthorized;
        result.figures = current;
        return result;
      }
    }

    // Starts from the current stats so that the followers reply can change its one count even when
    // the stats reply does not apply. It has to be an object, because value() throws on other JSON
    // types.
    Json shown = current.stats.is_object() ? current.stats : Json::object();
    result.log << QStringLiteral("📊 Stats response: %1").arg(stats.status);
    if (stats.status == 200) {
      const Json body = dashboardParse(stats, "stats");
      if (stats.success()) {
        // contains comes first, as the const operator[] needs an existing key. Missing or null
        // stats become an empty object, which makes all four figures 0.
        const Json data =
            body.contains("stats") && !body["stats"].is_null() ? body["stats"] : Json::object();
        if (!data.is_object()) throw DashboardReadError{QStringLiteral("stats is not an object")};
        const Json revenue = data.value("totalRevenue", Json());
        if (!revenue.is_null() && !revenue.is_number()) {
          throw DashboardReadError{QStringLiteral("totalRevenue is not a number")};
        }
        Json next = Json::object();
        next["total_revenue"] = revenue.is_null() ? 0.0 : revenue.get<double>();
        // These three keep the JSON type they arrive in. The default serves a missing key only, so
        // a null stays null, which countOf reads as 0.
        next["total_orders"] = data.value("totalOrders", Json(0));
        next["followers_count"] = data.value("followersCount", Json(0));
        next["total_views"] = data.value("totalViews", Json(0));
        shown = std::move(next);
      }
    }

    result.log << QStringLiteral("👥 Followers response: %1").arg(followers.status);
    if (followers.status == 200) {
      const Json body = dashboardParse(followers, "followers");
      // Unlike the stats reply, a followers reply without stats changes nothing instead of setting
      // zeros.
      if (followers.success() && body.contains("stats") && !body["stats"].is_null()) {
        const Json& data = body["stats"];
        if (!data.is_object()) throw DashboardReadError{QStringLiteral("stats is not an object")};
        Json count = data.value("followers_count", Json());
        // Falls back on the count in `shown`, which may have just come from the stats reply: 40
        // there and null here keeps 40.
        if (count.is_null()) count = shown.value("followers_count", Json(0));
        shown["followers_count"] = count;
        result.log << QStringLiteral("👥 Followers count updated: %1")
                          .arg(json::text(count).value_or(QStringLiteral("0")));
      }
    }

    QList<Json> products = current.topProducts;
    result.log << QStringLiteral("🏆 Top products response: %1").arg(topProducts.status);
    if (topProducts.status == 200) {
      const Json body = dashboardParse(topProducts, "top products");
      const Json data = body.is_object() ? body.value("data", Json()) : Json();
      // The replace handler matters: a strict dump throws on invalid UTF-8, and the catch below
      // takes only DashboardReadError.
      result.log << QStringLiteral("🏆 Top products data: %1")
                        .arg(QString::fromStdString(
                            data.dump(-1, ' ', false, Json::error_handler_t::replace)));
      if (!data.is_null() && !data.is_array()) {
        throw DashboardReadError{QStringLiteral("data is not a list")};
      }
      // With status 200, missing or null data empties the list; only another status keeps the
      // products shown now.
      products.clear();
      // One row of the wrong type fails the whole load, the stats read above included.
      for (const Json& row : data.is_array() ? data : Json::array()) {
        if (!row.is_object())
          throw DashboardReadError{QStringLiteral("a product is not an object")};
        products.append(row);
      }
      result.log << QStringLiteral("🏆 Loaded %1 top products").arg(products.size());
    }
    result.figures.stats = std::move(shown);
    result.figures.topProducts = std::move(products);
  } catch (const DashboardReadError& error) {
    // What is on screen stays: zeros would look like real figures.
    result.outcome = LoadOutcome::Failed;
    result.error = error.text;
    result.figures = current;
    result.log << QStringLiteral("❌ Error loading dashboard data: %1").arg(error.text);
  }
  return result;
}

// One entry that is not a number empties the whole series, so [1, null, 3] gives no values rather
// than a shortened chart.
std::vector<double> chartSeries(const ApiResponse& reply) {
  if (!reply.success()) return {};
  const Json data = reply.member("data");
  if (!data.is_array()) return {};
  std::vector<double> values;
  values.reserve(data.size());
  for (const Json& value : data) {
    if (!value.is_number()) return {};
    values.push_back(value.get<double>());
  }
  return values;
}

}  // namespace tellumo::app::dashboard
