// The seller's dashboard area of the stand-in over real HTTP: the own profile only, figures of
// a period, followers, top products in their three picture forms, chart series, the uploaded
// avatar, and the record of requests the client tests read.
#include <QDateTime>
#include <QImage>
#include <QTest>
#include <QUrlQuery>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {

QUrl dashboardUrl(const DevServerFixture& server, const QString& path,
                  const QList<QPair<QString, QString>>& query = {}) {
  QUrl url = server.url(path);
  QUrlQuery q;
  for (const auto& [key, value] : query) q.addQueryItem(key, value);
  if (!query.isEmpty()) url.setQuery(q);
  return url;
}

}  // namespace

class TestDevServerBusinessDashboard final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void profileIsTheCallersOwn();
  void statsSumTheOrdersOfARange();
  void malformedRequestsAreRefused_data();
  void malformedRequestsAreRefused();
  void followersAndTopProducts();
  void chartSeriesPerSpan();
  void uploadedAvatarIsServedWithoutToken();
  void requestsAreRecordedWithoutTheirToken();

 private:
  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<HttpProbe> _http;
  Headers _seller;
};

void TestDevServerBusinessDashboard::initTestCase() {
  _server = std::make_unique<DevServerFixture>();
  QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
  _http = std::make_unique<HttpProbe>();
  _seller = {{"Authorization", _server->bearerHeader("demo.seller")}};
}

void TestDevServerBusinessDashboard::cleanupTestCase() {
  _http.reset();
  _server.reset();
}

void TestDevServerBusinessDashboard::profileIsTheCallersOwn() {
  const HttpResult own = _http->get(
      dashboardUrl(*_server, "/api/business/profile", {{"username", "Demo.Seller"}}), _seller);
  QCOMPARE(own.status, 200);
  const Json profile = own.json();
  QCOMPARE(profile.value("userName", std::string()), std::string("demo.seller"));
  QCOMPARE(profile.value("businessName", std::string()), std::string("Lindqvist Orchard Goods"));
  QVERIFY(profile.value("profilePic", std::string()).rfind("/uploads/", 0) == 0);

  const HttpResult other = _http->get(
      dashboardUrl(*_server, "/api/business/profile", {{"username", "demo.driver"}}), _seller);
  QCOMPARE(other.status, 403);
  const HttpResult anonymous =
      _http->get(dashboardUrl(*_server, "/api/business/profile", {{"username", "demo.seller"}}));
  QCOMPARE(anonymous.status, 401);
  const HttpResult forged =
      _http->get(dashboardUrl(*_server, "/api/business/profile", {{"username", "demo.seller"}}),
                 {{"Authorization", "Bearer a.b.c"}});
  QCOMPARE(forged.status, 401);
  QCOMPARE(forged.json().value("error", std::string()), std::string("Invalid or expired session"));
}

void TestDevServerBusinessDashboard::statsSumTheOrdersOfARange() {
  const HttpResult all = _http->get(dashboardUrl(*_server, "/api/business/stats"), _seller);
  QCOMPARE(all.status, 200);
  const Json stats = all.json()["stats"];
  QVERIFY(stats.is_object());
  QCOMPARE(stats["totalOrders"].get<int>(), 6);
  QCOMPARE(stats["totalRevenue"].get<double>(), 880.75);
  QCOMPARE(stats["followersCount"].get<int>(), 3);
  QCOMPARE(stats["totalViews"].get<int>(), 627);

  // The last ten days hold the orders of 0.2, 2 and 9 days ago.
  const QDateTime now = QDateTime::currentDateTime();
  const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
  const HttpResult recent =
      _http->get(dashboardUrl(*_server, "/api/business/stats",
                              {{"startDate", now.addDays(-10).toString(format)},
                               {"endDate", now.addSecs(60).toString(format)}}),
                 _seller);
  QCOMPARE(recent.status, 200);
  QCOMPARE(recent.json()["stats"]["totalOrders"].get<int>(), 3);
  QCOMPARE(recent.json()["stats"]["totalRevenue"].get<double>(), 260.4);
  // Microseconds and no fraction at all read as well.
  const HttpResult longForm = _http->get(dashboardUrl(*_server, "/api/business/stats",
                                                      {{"startDate", "2000-01-01T00:00:00.123456"},
                                                       {"endDate", "2000-01-02T00:00:00"}}),
                                         _seller);
  QCOMPARE(longForm.status, 200);
  QCOMPARE(longForm.json()["stats"]["totalOrders"].get<int>(), 0);
}

void TestDevServerBusinessDashboard::malformedRequestsAreRefused_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("query");
  QTest::addColumn<QString>("error");
  QTest::newRow("date without time") << "/api/business/stats"
                                     << "startDate=2025-01-01&endDate=2025-01-31T23:59:59.000"
                                     << "Invalid startDate";
  QTest::newRow("month 13") << "/api/business/stats"
                            << "startDate=2025-01-01T00:00:00.000&endDate=2025-13-01T00:00:00.000"
                            << "Invalid endDate";
  QTest::newRow("start alone") << "/api/business/stats"
                               << "startDate=2025-01-01T00:00:00.000"
                               << "startDate and endDate go together";
  QTest::newRow("seven fraction digits")
      << "/api/business/stats"
      << "startDate=2025-01-01T00:00:00.1234567&endDate=2025-01-02T00:00:00.000"
      << "Invalid startDate";
  QTest::newRow("unknown metric") << "/api/business/analytics/chart"
                                  << "metric=sales&period=7d"
                                  << "Unknown metric";
  QTest::newRow("unknown period") << "/api/business/analytics/chart"
                                  << "metric=orders&period=2w"
                                  << "Unknown period";
  QTest::newRow("profile without name") << "/api/business/profile"
                                        << ""
                                        << "username is required";
}

void TestDevServerBusinessDashboard::malformedRequestsAreRefused() {
  QFETCH(QString, path);
  QFETCH(QString, query);
  QFETCH(QString, error);
  QUrl url = _server->url(path);
  url.setQuery(query);
  const HttpResult reply = _http->get(url, _seller);
  QCOMPARE(reply.status, 400);
  QCOMPARE(QString::fromStdString(reply.json().value("error", std::string())), error);
}

void TestDevServerBusinessDashboard::followersAndTopProducts() {
  const HttpResult followers =
      _http->get(dashboardUrl(*_server, "/api/business/followers"), _seller);
  QCOMPARE(followers.status, 200);
  QCOMPARE(followers.json()["stats"]["followers_count"].get<int>(), 3);
  QCOMPARE(followers.json()["followers"].size(), std::size_t(3));
  // Each follower's public card: name, picture, business flag, follow date and own count.
  const Json first = followers.json()["followers"][0];
  QCOMPARE(first["username"], Json("greenmarket.lund"));
  QCOMPARE(first["name"], Json("Greenmarket Lund"));
  QCOMPARE(first["isBusiness"], Json(true));
  QCOMPARE(first["profilePic"], Json("/uploads/profile-images/profile-demo-seller.png"));
  QCOMPARE(first["stats"]["followers"], Json(214));
  QCOMPARE(first["followedDate"], first["followedAt"]);
  QVERIFY(QDateTime::fromString(QString::fromStdString(first["followedDate"].get<std::string>()),
                                Qt::ISODateWithMs)
              .isValid());
  QCOMPARE(followers.json()["followers"][2]["isBusiness"], Json(false));

  const HttpResult top = _http->get(dashboardUrl(*_server, "/api/business/products/top"), _seller);
  QCOMPARE(top.status, 200);
  const Json rows = top.json()["data"];
  QCOMPARE(rows.size(), std::size_t(3));
  QCOMPARE(rows[0]["title"], Json("Honeycrisp Apples"));
  // A PNG data URI, a bare Base64 JPEG, and a text that is no picture, most viewed first.
  const std::string png = rows[0]["imageUrl"].get<std::string>();
  QVERIFY(png.rfind("data:image/png;base64,", 0) == 0);
  const QByteArray jpeg =
      QByteArray::fromBase64(QByteArray::fromStdString(rows[1]["imageUrl"].get<std::string>()));
  QVERIFY(!QImage::fromData(jpeg, "JPG").isNull());
  QCOMPARE(rows[2]["imageUrl"], Json("no picture here!"));
  QVERIFY(rows[0]["views"].get<int>() > rows[1]["views"].get<int>());

  // Another seller has none of them.
  const HttpResult empty = _http->get(dashboardUrl(*_server, "/api/business/products/top"),
                                      {{"Authorization", _server->bearerHeader("demo.driver")}});
  QCOMPARE(empty.json()["data"], Json::array());
}

void TestDevServerBusinessDashboard::chartSeriesPerSpan() {
  for (const char* period : {"24h", "7d", "1m", "6m", "1y"}) {
    const HttpResult chart = _http->get(dashboardUrl(*_server, "/api/business/analytics/chart",
                                                     {{"metric", "views"}, {"period", period}}),
                                        _seller);
    QCOMPARE(chart.status, 200);
    QVERIFY2(chart.json()["data"].is_array() && !chart.json()["data"].empty(), period);
  }
  const HttpResult none = _http->get(dashboardUrl(*_server, "/api/business/analytics/chart",
                                                  {{"metric", "orders"}, {"period", "7d"}}),
                                     {{"Authorization", _server->bearerHeader("demo.driver")}});
  QCOMPARE(none.status, 200);
  QCOMPARE(none.json()["data"], Json::array());
}

void TestDevServerBusinessDashboard::uploadedAvatarIsServedWithoutToken() {
  const HttpResult avatar =
      _http->get(_server->url("/uploads/profile-images/profile-demo-seller.png"));
  QCOMPARE(avatar.status, 200);
  QCOMPARE(avatar.contentType, QByteArray("image/png"));
  QVERIFY(!QImage::fromData(avatar.body, "PNG").isNull());
  QCOMPARE(_http->get(_server->url("/uploads/profile-images/nobody.png")).status, 404);
}

void TestDevServerBusinessDashboard::requestsAreRecordedWithoutTheirToken() {
  _server->server().clearRecordedRequests();
  (void)_http->get(dashboardUrl(*_server, "/api/business/profile", {{"username", "demo.seller"}}),
                   _seller);
  (void)_http->get(dashboardUrl(*_server, "/api/business/followers"));
  const auto records = _server->server().recordedRequests();
  QCOMPARE(records.size(), std::size_t(2));
  QCOMPARE(records[0].path, std::string("/api/business/profile"));
  QCOMPARE(records[0].query, std::string("username=demo.seller"));
  QVERIFY(records[0].authorization);
  QVERIFY(!records[1].authorization);
  for (const auto& record : records) {
    QVERIFY(record.query.find("Bearer") == std::string::npos);
  }
}

TELLUMO_TEST_MAIN(TestDevServerBusinessDashboard)
#include "test_devserver_business_dashboard.moc"
