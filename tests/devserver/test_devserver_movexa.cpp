// The stand-in's driver area over real HTTP: only signed-in drivers, only their own ids and
// user names, the opportunities within the radius, and the answers to bids and acceptances.
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::test;

class TestDevserverMovexa final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  // Built anew on each call, since init replaces the server and the header has to come from the
  // one now running.
  Headers driver() { return {{"Authorization", _server->bearerHeader("demo.driver")}}; }
  QUrl url(const QString& path) { return _server->url(path); }

 private slots:
  void init() {
    // A fresh stand-in with the checked-in fixtures.
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  // Signed out gives 401, while a signed-in caller with the wrong role or the wrong id gets 403.
  // The caller's data can be named in several ways: by user name, by 2001 or, for the statistics,
  // by 501.
  void callersAndTheirOwnIds_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("who");  // "" signed out, else a user name
    QTest::addColumn<int>("status");
    QTest::addRow("own user name") << "/api/movexa/profile/demo.driver"
                                   << "demo.driver" << 200;
    QTest::addRow("another user name") << "/api/movexa/profile/demo.seller"
                                       << "demo.driver" << 403;
    QTest::addRow("signed out") << "/api/movexa/profile/demo.driver"
                                << "" << 401;
    QTest::addRow("a seller") << "/api/driver/all-users"
                              << "demo.seller" << 403;
    QTest::addRow("stats by user name") << "/api/delivery-stats?driverId=demo.driver"
                                        << "demo.driver" << 200;
    QTest::addRow("stats by driver id") << "/api/delivery-stats?driverId=501"
                                        << "demo.driver" << 200;
    QTest::addRow("stats of another id") << "/api/delivery-stats/monthly?driverId=1001"
                                         << "demo.driver" << 403;
    QTest::addRow("own vehicles") << "/api/movexa/vehicles/2001"
                                  << "demo.driver" << 200;
    // A vehicle that is not the driver's answers 404 here, not the 403 that a foreign user name or
    // driver id gets.
    QTest::addRow("foreign vehicle sections") << "/api/movexa/vehicles/999/occupied-sections"
                                              << "demo.driver" << 404;
    // The driver id is the caller's own, so only the latitude can be the reason for the 400. The
    // next row turns this round: good coordinates and another's id.
    QTest::addRow("bad latitude")
        << "/api/movexa/last-mile-opportunities?driver_id=2001&lat=north&lng=4.9"
        << "demo.driver" << 400;
    QTest::addRow("another driver id")
        << "/api/movexa/last-mile-opportunities?driver_id=2002&lat=52.37&lng=4.89"
        << "demo.driver" << 403;
  }

  void callersAndTheirOwnIds() {
    QFETCH(QString, path);
    QFETCH(QString, who);
    Headers headers;
    // An empty name leaves the headers empty, which sends the request signed out.
    if (!who.isEmpty()) headers = {{"Authorization", _server->bearerHeader(who.toStdString())}};
    const HttpResult reply = _probe.get(url(path), headers);
    // QTEST compares with the "status" column of the current row.
    QTEST(reply.status, "status");
  }

  // Position and driver are the same in both requests and only the radius changes: 1000 finds one
  // opportunity, 10000 finds three.
  void opportunitiesWithinTheRadius() {
    HttpResult near =
        _probe.get(url("/api/movexa/"
                       "last-mile-opportunities?driver_id=2001&lat=52.3731&lng=4.8922&radius=1000"),
                   driver());
    QCOMPARE(near.status, 200);
    QCOMPARE(near.json()["opportunities"].size(), 1u);
    const HttpResult all = _probe.get(
        url("/api/movexa/"
            "last-mile-opportunities?driver_id=2001&lat=52.3731&lng=4.8922&radius=10000"),
        driver());
    QCOMPARE(all.json()["opportunities"].size(), 3u);
  }

  void bidsAndAcceptances() {
    const QByteArray bid =
        R"({"driver_id":2001,"driver_username":"demo.driver","bid_amount":25.0})";
    // The same body goes to three auctions, so the 409 and the 404 come from the auctions and not
    // from the bid.
    QCOMPARE(_probe.postJson(url("/api/movexa/auctions/903/bids"), bid, driver()).status, 201);
    QCOMPARE(_probe.postJson(url("/api/movexa/auctions/904/bids"), bid, driver()).status, 409);
    QCOMPARE(_probe.postJson(url("/api/movexa/auctions/999/bids"), bid, driver()).status, 404);
    // The driver id is right and the user name is not; one mismatch is enough to refuse the bid.
    // The next request has a wrong id and no name at all.
    QCOMPARE(_probe
                 .postJson(url("/api/movexa/auctions/903/bids"),
                           R"({"driver_id":2001,"driver_username":"demo.seller","bid_amount":5})",
                           driver())
                 .status,
             403);
    QCOMPARE(_probe
                 .postJson(url("/api/movexa/auctions/903/bids"),
                           R"({"driver_id":1001,"bid_amount":5})", driver())
                 .status,
             403);
    const QByteArray accept =
        R"({"driver_id":2001,"bid_amount":12.0,"accepted_via":"ai_suggestion_background"})";
    // The first acceptance takes the order, so repeating the same request must conflict. An
    // unknown order gives 404 instead.
    QCOMPARE(_probe.postJson(url("/api/movexa/accept-order/5233"), accept, driver()).status, 200);
    QCOMPARE(_probe.postJson(url("/api/movexa/accept-order/5233"), accept, driver()).status, 409);
    QCOMPARE(_probe.postJson(url("/api/movexa/accept-order/4242"), accept, driver()).status, 404);
    // The taken order is no longer offered.
    const HttpResult left = _probe.get(
        url("/api/movexa/"
            "last-mile-opportunities?driver_id=2001&lat=52.3731&lng=4.8922&radius=10000"),
        driver());
    // The same query finds three before any acceptance, as opportunitiesWithinTheRadius shows, so
    // exactly one has gone.
    QCOMPARE(left.json()["opportunities"].size(), 2u);
  }

  // Setting one vehicle as primary must also clear the flag of the other, so both are read back.
  void setPrimaryMovesTheFlag() {
    QCOMPARE(_probe.send("PUT", url("/api/movexa/vehicle/72/set-primary"), {}, driver()).status,
             200);
    const Json vehicles =
        _probe.get(url("/api/movexa/vehicles/demo.driver"), driver()).json()["vehicles"];
    // The flag is the number 0 or 1. Json does not treat false as equal to 0, so a reply with
    // booleans would fail.
    QCOMPARE(vehicles[0]["is_primary_vehicle"], Json(0));
    QCOMPARE(vehicles[1]["is_primary_vehicle"], Json(1));
    // The same change without a header: the route must refuse it even though the vehicle exists.
    QCOMPARE(_probe.send("PUT", url("/api/movexa/vehicle/72/set-primary"), {}, {}).status, 401);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestDevserverMovexa)
#include "test_devserver_movexa.moc"
