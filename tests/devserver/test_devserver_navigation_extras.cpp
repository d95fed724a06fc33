// The navigation screen's stand-in extras over real HTTP: a leg's start position for the
// caller's own orders only, the auction lookup naming only the caller, a bid with only the quick
// bid's members, the demo's auctioned order nearby, and the directions page.
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::test;

// Checks the extras from two sides: replies are read over HTTP, and the saved start positions are
// also looked up in the server's own state through withState(). Each test and each data row gets
// its own server with the demo records loaded, so counts start from zero and a bid placed in one
// test is unknown to the next. The table-driven tests take their rows from the matching _data
// slot, while the auction tests run as one sequence in which the bid must come before the lookup
// that shows it.
class TestDevserverNavigationExtras final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  // An empty name yields no headers at all, which is how the signed-out cases are sent.
  Headers as(const QString& who) {
    if (who.isEmpty()) return {};
    return {{"Authorization", _server->bearerHeader(who.toStdString())}};
  }
  QUrl url(const QString& path) { return _server->url(path); }

 private slots:
  void init() {
    // A fresh stand-in with the checked-in fixtures and the demo records.
    devserver::DevServerOptions options;
    options.demoData = true;
    // The options are moved into the fixture, so they must be complete before this line and not be
    // read after it.
    _server = std::make_unique<DevServerFixture>(std::move(options));
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void startLocation_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // Deliberately lacks the braces and the order_id, so that each row can put its own order in
    // front and close the object. Rows that need a bad value in one of these members write the
    // whole body out instead.
    const QByteArray rest = R"("driver_start_latitude":52.3731,"driver_start_longitude":4.8922,)"
                            R"("distance_to_pickup":812.5,"timestamp":"2026-03-04T10:15:00.000")";
    QTest::addRow("own order") << "demo.driver"
                               << "{\"order_id\":7001," + rest + "}" << 200;
    // The order number is accepted as text as well as a number.
    QTest::addRow("own order as text") << "demo.driver"
                                       << "{\"order_id\":\"7002\"," + rest + "}" << 200;
    // Such an id is not an order number, so it cannot be looked up like 7001; it is still accepted
    // with 200.
    QTest::addRow("a run of several")
        << "demo.driver"
        << "{\"order_id\":\"multi_1767225600000\"," + rest + "}" << 200;
    // An order that exists but belongs to someone else gives 403, while 4242 below, which does not
    // exist, gives 404.
    QTest::addRow("another driver's order") << "demo.driver"
                                            << "{\"order_id\":7101," + rest + "}" << 403;
    QTest::addRow("unknown order") << "demo.driver"
                                   << "{\"order_id\":4242," + rest + "}" << 404;
    QTest::addRow("signed out") << ""
                                << "{\"order_id\":7001," + rest + "}" << 401;
    QTest::addRow("a seller") << "demo.seller"
                              << "{\"order_id\":7001," + rest + "}" << 403;
    QTest::addRow("no order") << "demo.driver"
                              << "{" + rest + "}" << 400;
    // Latitudes end at 90, so 95 is refused although it is a proper number; the longitude of 4.9
    // is fine.
    QTest::addRow("latitude 95")
        << "demo.driver"
        << QByteArray(R"({"order_id":7001,"driver_start_latitude":95,"driver_start_longitude":4.9,)"
                      R"("distance_to_pickup":1,"timestamp":"2026-03-04T10:15:00"})")
        << 400;
    QTest::addRow("latitude as text")
        << "demo.driver"
        << QByteArray(R"({"order_id":7001,"driver_start_latitude":"52","driver_start_longitude":4,)"
                      R"("distance_to_pickup":1,"timestamp":"2026-03-04T10:15:00"})")
        << 400;
    QTest::addRow("negative distance")
        << "demo.driver"
        << QByteArray(R"({"order_id":7001,"driver_start_latitude":52,"driver_start_longitude":4,)"
                      R"("distance_to_pickup":-1,"timestamp":"2026-03-04T10:15:00"})")
        << 400;
    QTest::addRow("no time")
        << "demo.driver"
        << QByteArray(R"({"order_id":7001,"driver_start_latitude":52,"driver_start_longitude":4,)"
                      R"("distance_to_pickup":1})")
        << 400;
  }

  void startLocation() {
    QFETCH(QString, who);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const HttpResult reply = _probe.postJson(url("/api/driver/save-start-location"), body, as(who));
    QCOMPARE(reply.status, status);
    // The state is reached only inside the lambda, which returns a plain count, so no reference
    // into it is kept afterwards.
    const std::size_t kept = _server->server().withState(
        [](devserver::DevState& state) { return state.movexaStartLocations.size(); });
    // The server is new for each row, so an accepted request leaves exactly one record and a
    // refused one leaves none.
    QCOMPARE(kept, status == 200 ? 1u : 0u);
    // Refused rows end here, because front() below needs a record to exist.
    if (status != 200) return;
    QCOMPARE(reply.json()["success"], Json(true));
    const Json saved = _server->server().withState(
        [](devserver::DevState& state) { return state.movexaStartLocations.front(); });
    // No accepted row sends a driver_id, so the 2001 in the record is supplied by the server for
    // the signed-in driver.
    QCOMPARE(saved["driver_id"], Json(2001));
    QCOMPARE(saved["distance_to_pickup"], Json(812.5));
  }

  void auctionLookupNamesOnlyTheCaller() {
    QCOMPARE(_probe.get(url("/api/auctions/active?driver_id=2001"), as("demo.driver")).status, 200);
    QCOMPARE(_probe.get(url("/api/auctions/active?driver_id=2002"), as("demo.driver")).status, 403);
    // An empty driver_id counts as naming someone else, so it gives 403 and not an unfiltered
    // list.
    QCOMPARE(_probe.get(url("/api/auctions/active?driver_id="), as("demo.driver")).status, 403);
    QCOMPARE(_probe.get(url("/api/auctions/active?driver_id=2001"), as("")).status, 401);
  }

  // The demo driver at the replayed position finds a last-mile order whose auction is open, and
  // can bid on it with the quick bid's members only.
  void demoAuctionedOrderNearbyTakesAQuickBid() {
    const HttpResult near =
        _probe.get(url("/api/movexa/last-mile-opportunities?driver_id=2001&lat=52.3731&lng=4.8922"
                       "&radius=10000"),
                   as("demo.driver"));
    QCOMPARE(near.status, 200);
    const HttpResult auctions =
        _probe.get(url("/api/auctions/active?driver_id=2001"), as("demo.driver"));
    // Stays null unless an order turns up in both lists, so finding no match fails the comparison
    // with 8120.
    Json auctionId;
    // Both lists are copied into named values first, so that the loops below do not walk through
    // part of a temporary.
    const Json opportunities = near.json()["opportunities"];
    const Json open = auctions.json()["auctions"];
    for (const Json& opportunity : opportunities) {
      for (const Json& auction : open) {
        // The two replies are joined on order_id; the auction's own id is what the bid's path
        // needs.
        if (auction["order_id"] == opportunity["order_id"]) auctionId = auction["id"];
      }
    }
    QCOMPARE(auctionId, Json(8120));
    // The amount carries a fraction on purpose: 118.4 is accepted, while 118 further down is
    // refused with 400.
    const QByteArray bid =
        R"({"driver_id":2001,"driver_username":"demo.driver","bid_amount":118.4,)"
        R"("price_mode":"total","vehicle_type":"truck","message":"AI suggestion during navigation"})";
    const HttpResult placed =
        _probe.postJson(url("/api/auctions/8120/bid"), bid, as("demo.driver"));
    QCOMPARE(placed.status, 201);
    QCOMPARE(placed.json()["success"], Json(true));
    const HttpResult again =
        _probe.get(url("/api/auctions/active?driver_id=2001"), as("demo.driver"));
    const Json after = again.json()["auctions"];
    for (const Json& auction : after) {
      // The placed bid shows up as my_bid on the auction in the same lookup that found it; other
      // auctions are passed over.
      if (auction["id"] == Json(8120)) QCOMPARE(auction["my_bid"]["bid_amount"], Json(118.4));
    }
    // Still checked: a whole-number amount, and another driver's name.
    QCOMPARE(_probe
                 .postJson(url("/api/auctions/8120/bid"),
                           R"({"driver_id":2001,"driver_username":"demo.driver","bid_amount":118,)"
                           R"("price_mode":"total","vehicle_type":"truck"})",
                           as("demo.driver"))
                 .status,
             400);
    // The driver_id is still the caller's and 1.5 is an acceptable amount, so the 403 comes from
    // the username alone.
    QCOMPARE(_probe
                 .postJson(url("/api/auctions/8120/bid"),
                           R"({"driver_id":2001,"driver_username":"demo.seller","bid_amount":1.5,)"
                           R"("price_mode":"total","vehicle_type":"truck"})",
                           as("demo.driver"))
                 .status,
             403);
  }

  void directionsPage_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("shows");
    QTest::addRow("destination") << "api=1&destination=52.3779,4.9006&travelmode=driving" << 200
                                 << QByteArray("52.3779,4.9006");
    // The query holds the percent-encoded form of a script tag; the page has to show it decoded
    // but with its angle brackets escaped.
    QTest::addRow("markup escaped") << "api=1&destination=52.3779,4.9006&travelmode=%3Cscript%3E"
                                    << 200 << QByteArray("&lt;script&gt;");
    QTest::addRow("no destination") << "api=1" << 400 << QByteArray("No destination");
    QTest::addRow("latitude 95") << "api=1&destination=95,4.9" << 400
                                 << QByteArray("No destination");
    // Has the comma of a coordinate pair but no numbers, and is answered just like a missing
    // destination.
    QTest::addRow("words") << "api=1&destination=home,work" << 400 << QByteArray("No destination");
  }

  void directionsPage() {
    QFETCH(QString, query);
    QFETCH(QByteArray, shows);
    // Sent without headers: the page is served to callers who are not signed in.
    const HttpResult reply = _probe.get(url("/maps/dir/?" + query));
    QTEST(reply.status, "status");
    // Only the start is compared, which leaves room for a charset; the 400 pages must be HTML too.
    QVERIFY(reply.contentType.startsWith("text/html"));
    QVERIFY2(reply.body.contains(shows), reply.body.constData());
    // Holds for each row, whether or not its query contained markup.
    QVERIFY(!reply.body.contains("<script>"));
  }
};

// The include below brings in the moc output that the Q_OBJECT class in this source file needs to
// link.
TELLUMO_TEST_GUILESS_MAIN(TestDevserverNavigationExtras)
#include "test_devserver_navigation_extras.moc"
