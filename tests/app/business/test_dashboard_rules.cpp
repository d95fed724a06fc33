// The Home dashboard's rules apart from its widgets: the stats ranges of the six periods in
// local time, counts, the chart's change, pictures in records and how a load's replies apply.
#include <QTest>
#include "support/test_main.h"
// Complete, so that QCOMPARE's qfloat16 overload rules Json out instead of failing to build.
#include <QtCore/qfloat16.h>
#include <QTimeZone>
#include <ctime>

#include "modules/business/pages/business_home_page/dashboard_rules.h"
#include "shared/services/api_client.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// Fills body and json from the same text, as a row needs both to agree. The last argument of parse
// turns exceptions off: a body such as "<html>" or one cut in half gives a discarded value instead
// of stopping the test while its rows are built.
ApiResponse dashboardReply(int status, const char* body) {
  ApiResponse reply;
  reply.status = status;
  reply.body = body;
  reply.json = Json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
  return reply;
}

// Only the error text is set; status and JSON keep their defaults, as no reply came in.
ApiResponse dashboardNoAnswer() {
  ApiResponse reply;
  reply.error = QStringLiteral("Connection refused");
  return reply;
}

// Replies name their keys in camel case, while the figures are kept in snake case, so applying a
// reply also renames them.
const char* const kStatsOk =
    R"({"success":true,"stats":{"totalRevenue":880.75,"totalOrders":6,"followersCount":3,"totalViews":627}})";
// 4 here against 3 in the stats reply and 2 in the shown figures, so a result tells which source
// it came from.
const char* const kFollowersOk = R"({"success":true,"stats":{"followers_count":4}})";
const char* const kTopOk =
    R"({"success":true,"data":[{"title":"Apples","imageUrl":"","views":3}]})";

// What the page shows before the replies arrive. Revenue 10.5 and 2 followers occur in no reply,
// so finding them in the result means that the old figures were kept.
dashboard::Figures shownFigures() {
  dashboard::Figures figures;
  figures.stats = Json{
      {"total_revenue", 10.5}, {"total_orders", 1}, {"followers_count", 2}, {"total_views", 3}};
  figures.topProducts = {Json{{"title", "Old"}}};
  return figures;
}

}  // namespace

// Needed to carry the outcome in a test data column. The macro has to stand outside every
// namespace, hence the full name.
Q_DECLARE_METATYPE(tellumo::app::dashboard::LoadOutcome)

class TestDashboardRules final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void statsRanges_data();
  void statsRanges();
  void rangesFollowTheLocalZone();
  void counts_data();
  void counts();
  void change_data();
  void change();
  void pictures_data();
  void pictures();
  void spanKeys();
  void repliesApply_data();
  void repliesApply();
  void chartSeries_data();
  void chartSeries();

 private:
  // The TZ value found at the start, put back at the end.
  QByteArray _zone;
};

void TestDashboardRules::initTestCase() {
  // One zone for every case, with summer time, so local dates are the ones written here.
  _zone = qgetenv("TZ");
  // Local time follows TZ only after tzset() has read it again, so the two calls belong together
  // and in this order.
  qputenv("TZ", "Europe/Berlin");
  tzset();
}

void TestDashboardRules::cleanupTestCase() {
  // qgetenv gives an empty value both for an unset and for an empty TZ; either way the variable is
  // removed.
  if (_zone.isEmpty()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", _zone);
  }
  tzset();
}

// The calendar periods start at local midnight and end at second 59 with zero milliseconds. Only
// the last three months end at the given moment itself, milliseconds included.
void TestDashboardRules::statsRanges_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QString>("start");  // empty: no range
  QTest::addColumn<QString>("end");
  const QDateTime january(QDate(2025, 1, 15), QTime(10, 30, 45, 123));
  // 2024 is a leap year, so the month before this date ends on 29 February.
  const QDateTime leapMarch(QDate(2024, 3, 10), QTime(8, 0, 0, 7));
  // The day 31 does not exist in February. Going back a month from here must still give 1 to 28
  // February and not spill over into March.
  const QDateTime march(QDate(2025, 3, 31), QTime(12, 0));
  // The last millisecond of the year must still count as December 2025.
  const QDateTime yearEnd(QDate(2025, 12, 31), QTime(23, 59, 59, 999));
  QTest::newRow("all time") << "all-time" << january << ""
                            << "";
  // A key that is not known behaves like all time: no range, rather than an error.
  QTest::newRow("unknown key") << "last-week" << january << ""
                               << "";
  QTest::newRow("January, this month") << "this-month" << january << "2025-01-01T00:00:00.000"
                                       << "2025-01-31T23:59:59.000";
  QTest::newRow("January, last month") << "last-month" << january << "2024-12-01T00:00:00.000"
                                       << "2024-12-31T23:59:59.000";
  // Begins on the first day of the month three back: January minus three is October of the year
  // before. With the part of January it spans more than three months.
  QTest::newRow("January, last 3 months") << "last-3-months" << january << "2024-10-01T00:00:00.000"
                                          << "2025-01-15T10:30:45.123";
  QTest::newRow("January, this year") << "this-year" << january << "2025-01-01T00:00:00.000"
                                      << "2025-12-31T23:59:59.000";
  QTest::newRow("January, last year") << "last-year" << january << "2024-01-01T00:00:00.000"
                                      << "2024-12-31T23:59:59.000";
  QTest::newRow("leap March, this month") << "this-month" << leapMarch << "2024-03-01T00:00:00.000"
                                          << "2024-03-31T23:59:59.000";
  QTest::newRow("leap March, last month") << "last-month" << leapMarch << "2024-02-01T00:00:00.000"
                                          << "2024-02-29T23:59:59.000";
  QTest::newRow("March, last month") << "last-month" << march << "2025-02-01T00:00:00.000"
                                     << "2025-02-28T23:59:59.000";
  QTest::newRow("year end, this month") << "this-month" << yearEnd << "2025-12-01T00:00:00.000"
                                        << "2025-12-31T23:59:59.000";
  // December minus three is September, and the end keeps the 999 ms of the given moment.
  QTest::newRow("year end, last 3 months")
      << "last-3-months" << yearEnd << "2025-09-01T00:00:00.000"
      << "2025-12-31T23:59:59.999";
  QTest::newRow("year end, last year") << "last-year" << yearEnd << "2024-01-01T00:00:00.000"
                                       << "2024-12-31T23:59:59.000";
}

void TestDashboardRules::statsRanges() {
  QFETCH(QString, key);
  QFETCH(QDateTime, now);
  QFETCH(QString, start);
  QFETCH(QString, end);
  const auto range = dashboard::statsRange(key, now);
  // An empty start in the row stands for "no range", so this checks both that a range is there and
  // that none is.
  QCOMPARE(range.has_value(), !start.isEmpty());
  // Rows without a range end here, as there is nothing to dereference.
  if (!range) return;
  QCOMPARE(range->start, start);
  QCOMPARE(range->end, end);
}

// Relies on the zone set in initTestCase: Berlin is one hour ahead of UTC in winter, so 23:30
// becomes 00:30 of the next day. Counting in UTC would give January instead.
void TestDashboardRules::rangesFollowTheLocalZone() {
  // 1 February, 00:30 in Berlin is still 31 January in UTC: the local date decides.
  const QDateTime instant =
      QDateTime(QDate(2025, 1, 31), QTime(23, 30), QTimeZone::utc()).toLocalTime();
  const auto range = dashboard::statsRange(QStringLiteral("this-month"), instant);
  QVERIFY(range);
  QCOMPARE(range->start, QStringLiteral("2025-02-01T00:00:00.000"));
  QCOMPARE(range->end, QStringLiteral("2025-02-28T23:59:59.000"));
}

void TestDashboardRules::counts_data() {
  QTest::addColumn<QString>("value");  // JSON
  QTest::addColumn<qint64>("count");
  // The casts matter: a data column accepts only values of its exact type, and a plain 12 is an
  // int.
  QTest::newRow("integer") << "12" << qint64(12);
  QTest::newRow("text") << "\"12\"" << qint64(12);
  // A real number counts when it has no fraction. One with a fraction, as in the next row, gives 0
  // and is not cut down to 12.
  QTest::newRow("whole real") << "12.0" << qint64(12);
  QTest::newRow("real") << "12.5" << qint64(0);
  QTest::newRow("missing") << "null" << qint64(0);
  QTest::newRow("words") << "\"twelve\"" << qint64(0);
  // A flag is not read as 1.
  QTest::newRow("flag") << "true" << qint64(0);
}

void TestDashboardRules::counts() {
  QFETCH(QString, value);
  QFETCH(qint64, count);
  // The row holds JSON text, so the quotes inside it decide whether countOf sees a number or a
  // string.
  QCOMPARE(dashboard::countOf(Json::parse(value.toStdString())), count);
}

void TestDashboardRules::change_data() {
  QTest::addColumn<std::vector<double>>("values");
  QTest::addColumn<double>("change");
  QTest::newRow("none") << std::vector<double>{} << 0.0;
  QTest::newRow("one value") << std::vector<double>{5} << 0.0;
  // The base is the first value above zero and the end is the last value; the 6 in between plays
  // no part: (2 - 4) / 4 = -50 %.
  QTest::newRow("first above zero is the base") << std::vector<double>{0, 0, 4, 6, 2} << -50.0;
  QTest::newRow("falls to zero") << std::vector<double>{3, 0} << -100.0;
  // Without a value above zero there is no base to divide by, and the change is 0.
  QTest::newRow("all zero") << std::vector<double>{0, 0, 0} << 0.0;
  QTest::newRow("doubles") << std::vector<double>{2, 4} << 100.0;
  // The -1 is skipped like a zero, so the base is 2: (4 - 2) / 2 = 100 %.
  QTest::newRow("negative start is no base") << std::vector<double>{-1, 2, 4} << 100.0;
}

void TestDashboardRules::change() {
  QFETCH(std::vector<double>, values);
  QFETCH(double, change);
  // QCOMPARE allows doubles a tiny difference relative to their size, so the rows that expect 0
  // need an exact 0.
  QCOMPARE(dashboard::changePercent(values), change);
}

void TestDashboardRules::pictures_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("bytes");  // empty: none
  // What stands before the first comma is dropped without regard to the picture type it names.
  QTest::newRow("data URI") << "data:image/png;base64,aGVsbG8=" << QByteArray("hello");
  QTest::newRow("bare") << "aGVsbG8=" << QByteArray("hello");
  // Only the piece between the first and the second comma is decoded: "aGk=" gives "hi".
  QTest::newRow("part after the first comma only") << "x,aGk=,rest" << QByteArray("hi");
  QTest::newRow("empty") << "" << QByteArray();
  QTest::newRow("words") << "no picture here!" << QByteArray();
  // Decoding is strict: a line break is not skipped, it makes the whole text invalid.
  QTest::newRow("line break inside") << "aGVs\nbG8=" << QByteArray();
  // Seven characters are no multiple of four, and the missing sign is not added.
  QTest::newRow("missing padding") << "aGVsbG8" << QByteArray();
  QTest::newRow("padding inside") << "aG=sbG8=" << QByteArray();
  // The last group holds two bytes, so the two lowest bits of its third character must be zero.
  // "8" is 60 and ends in 00; "9" is 61 and ends in 01, so the text is refused.
  QTest::newRow("bits left over") << "aGVsbG9=" << QByteArray();
  // "-" and "_" belong to the URL form of Base64, which is not accepted here.
  QTest::newRow("url alphabet") << "a-_sbG8=" << QByteArray();
}

void TestDashboardRules::pictures() {
  QFETCH(QString, text);
  QFETCH(QByteArray, bytes);
  const auto decoded = dashboard::safeBase64Decode(text);
  // Empty bytes in the row mean that no value may come back; an empty text therefore gives no
  // picture rather than a picture of zero bytes.
  QCOMPARE(decoded.has_value(), !bytes.isEmpty());
  if (decoded) QCOMPARE(*decoded, bytes);
}

void TestDashboardRules::spanKeys() {
  const QStringList labels = {"24 Hours", "7 Days", "1 Month", "6 Months", "1 Year"};
  QCOMPARE(dashboard::chartKeyForLabel("24 Hours", labels), QStringLiteral("24h"));
  QCOMPARE(dashboard::chartKeyForLabel("1 Month", labels), QStringLiteral("1m"));
  QCOMPARE(dashboard::chartKeyForLabel("1 Year", labels), QStringLiteral("1y"));
  // A label of another language than the current one.
  QCOMPARE(dashboard::chartKeyForLabel("6 Monate", labels), QStringLiteral("7d"));
  QCOMPARE(dashboard::metricForTitle("Orders", "Orders", "Followers"), QStringLiteral("orders"));
  QCOMPARE(dashboard::metricForTitle("Followers", "Orders", "Followers"),
           QStringLiteral("followers"));
  // Views is what remains: the title matches neither of the two labels passed in.
  QCOMPARE(dashboard::metricForTitle("Product Views", "Orders", "Followers"),
           QStringLiteral("views"));
}

// Outcomes come in two kinds. Applied takes each reply by itself, so one may be kept out while the
// others count. Unauthorized and Failed hold for the whole load and leave all shown figures as
// they were.
void TestDashboardRules::repliesApply_data() {
  QTest::addColumn<ApiResponse>("stats");
  QTest::addColumn<ApiResponse>("followers");
  QTest::addColumn<ApiResponse>("top");
  QTest::addColumn<dashboard::LoadOutcome>("outcome");
  QTest::addColumn<double>("revenue");
  QTest::addColumn<QString>("followerCount");  // JSON
  QTest::addColumn<int>("products");
  using O = dashboard::LoadOutcome;
  // The good replies are shared, so a row shows by what it replaces which reply it is about.
  const ApiResponse stats = dashboardReply(200, kStatsOk);
  const ApiResponse followers = dashboardReply(200, kFollowersOk);
  const ApiResponse top = dashboardReply(200, kTopOk);
  // Both replies carry a follower count; the 4 of the followers reply wins over the 3 of the
  // stats.
  QTest::newRow("all applied") << stats << followers << top << O::Applied << 880.75 << "4" << 1;
  QTest::newRow("stats success false keeps them")
      << dashboardReply(200, R"({"success":false,"stats":{"totalRevenue":1}})") << followers << top
      << O::Applied << 10.5 << "4" << 1;
  QTest::newRow("followers without stats keep the stats' count")
      << stats << dashboardReply(200, R"({"success":true})") << top << O::Applied << 880.75 << "3"
      << 1;
  // The current count is already the 3 of the stats reply and not the 2 shown before, so the stats
  // have to be applied ahead of the followers.
  QTest::newRow("followers reply without a count keeps the current one")
      << stats << dashboardReply(200, R"({"success":true,"stats":{}})") << top << O::Applied
      << 880.75 << "3" << 1;
  // The body is no JSON, but with status 500 it is passed over and the load still applies. With
  // status 200 a broken body fails the whole load, as a later row shows.
  QTest::newRow("top products failing keep the old list")
      << stats << followers << dashboardReply(500, "<html>") << O::Applied << 880.75 << "4" << 1;
  // Unlike stats, this reply needs no success field. An empty list is a valid answer and replaces
  // the old product.
  QTest::newRow("top products apply without success")
      << stats << followers << dashboardReply(200, R"({"data":[]})") << O::Applied << 880.75 << "4"
      << 0;
  // Success without any stats sets the figures to zero, whereas success false keeps them. The 404
  // on followers then leaves that 0 in place.
  QTest::newRow("missing figures are zero")
      << dashboardReply(200, R"({"success":true})") << dashboardReply(404, "{}") << top
      << O::Applied << 0.0 << "0" << 1;
  QTest::newRow("403 on top products alone")
      << stats << followers << dashboardReply(403, "{}") << O::Unauthorized << 10.5 << "2" << 1;
  QTest::newRow("401 on stats") << dashboardReply(401, "{}") << followers << top << O::Unauthorized
                                << 10.5 << "2" << 1;
  // The stats reply is good, yet its 880.75 is not taken: one request without an answer fails the
  // load.
  QTest::newRow("no answer keeps everything")
      << stats << dashboardNoAnswer() << top << O::Failed << 10.5 << "2" << 1;
  QTest::newRow("a body cut in half keeps everything")
      << dashboardReply(200, R"({"success":true,"stats":{"totalRev)") << followers << top
      << O::Failed << 10.5 << "2" << 1;
  // Text is not converted for revenue, although countOf accepts a count written as text.
  QTest::newRow("revenue as text keeps everything")
      << dashboardReply(200, R"({"success":true,"stats":{"totalRevenue":"880"}})") << followers
      << top << O::Failed << 10.5 << "2" << 1;
  QTest::newRow("a product that is no object keeps everything")
      << stats << followers << dashboardReply(200, R"({"data":["Apples"]})") << O::Failed << 10.5
      << "2" << 1;
}

void TestDashboardRules::repliesApply() {
  QFETCH(ApiResponse, stats);
  QFETCH(ApiResponse, followers);
  QFETCH(ApiResponse, top);
  QFETCH(dashboard::LoadOutcome, outcome);
  QFETCH(double, revenue);
  QFETCH(QString, followerCount);
  QFETCH(int, products);
  // Each row gets fresh shown figures, so no row sees what another one applied.
  const dashboard::LoadResult result =
      dashboard::applyReplies(stats, followers, top, shownFigures());
  QCOMPARE(result.outcome, outcome);
  QCOMPARE(result.figures.stats.value("total_revenue", 0.0), revenue);
  // Compared as JSON, with null as the default: a missing count would differ from 0, and a count
  // kept as text would differ from the number.
  QCOMPARE(result.figures.stats.value("followers_count", Json()),
           Json::parse(followerCount.toStdString()));
  QCOMPARE(int(result.figures.topProducts.size()), products);
  // An applied load logs the stats status first, whatever that status is.
  if (outcome == dashboard::LoadOutcome::Applied) {
    QCOMPARE(result.log.first(), QStringLiteral("📊 Stats response: %1").arg(stats.status));
  }
  if (outcome == dashboard::LoadOutcome::Failed) {
    // A failed load may have logged other lines before, but the error comes last.
    QVERIFY(result.log.last().startsWith(QStringLiteral("❌ Error loading dashboard data: ")));
  }
}

// Whatever goes wrong, the result is an empty series and never an error; changePercent turns an
// empty series into 0.
void TestDashboardRules::chartSeries_data() {
  QTest::addColumn<ApiResponse>("reply");
  QTest::addColumn<std::vector<double>>("values");
  QTest::newRow("series") << dashboardReply(200, R"({"success":true,"data":[1,2.5,0]})")
                          << std::vector<double>{1, 2.5, 0};
  QTest::newRow("data is an object")
      << dashboardReply(200, R"({"success":true,"data":{}})") << std::vector<double>{};
  QTest::newRow("success false") << dashboardReply(200, R"({"success":false,"data":[1]})")
                                 << std::vector<double>{};
  // One wrong element discards the whole series; the 1 before it is not kept.
  QTest::newRow("an element is text")
      << dashboardReply(200, R"({"success":true,"data":[1,"2"]})") << std::vector<double>{};
  // The body would be a valid series, so this row shows that the status decides first.
  QTest::newRow("403") << dashboardReply(403, R"({"success":true,"data":[1]})")
                       << std::vector<double>{};
  QTest::newRow("no answer") << dashboardNoAnswer() << std::vector<double>{};
}

void TestDashboardRules::chartSeries() {
  QFETCH(ApiResponse, reply);
  QFETCH(std::vector<double>, values);
  QCOMPARE(dashboard::chartSeries(reply), values);
}

TELLUMO_TEST_APPLESS_MAIN(TestDashboardRules)
#include "test_dashboard_rules.moc"
