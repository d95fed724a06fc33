// The stand-in's Map tab routes over real HTTP: the bare order list, active auctions with end
// times ahead, products' positions, and acceptances of the caller only.
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::test;

class TestDevserverMovexaMap final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  Headers mapDriver() { return {{"Authorization", _server->bearerHeader("demo.driver")}}; }

 private slots:
  void init() {
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void callers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    QTest::addRow("orders signed out") << "/api/movexa/orders"
                                       << "" << 401;
    QTest::addRow("orders of a seller") << "/api/movexa/orders"
                                        << "demo.seller" << 403;
    QTest::addRow("auctions") << "/api/auctions/active"
                              << "demo.driver" << 200;
    QTest::addRow("known product") << "/api/movexa/products/401"
                                   << "demo.driver" << 200;
    QTest::addRow("unknown product") << "/api/movexa/products/999"
                                     << "demo.driver" << 404;
    QTest::addRow("own acceptances") << "/api/movexa/driver-acceptances/2001"
                                     << "demo.driver" << 200;
    // Ids 2001 and 2002 differ only in whose they are, so the 403 is about the owner.
    QTest::addRow("another driver's") << "/api/movexa/driver-acceptances/2002"
                                      << "demo.driver" << 403;
    // This route takes the numeric id alone: the caller's own user name is refused like a
    // stranger's id.
    QTest::addRow("not an id") << "/api/movexa/driver-acceptances/demo.driver"
                               << "demo.driver" << 403;
  }

  void callers() {
    QFETCH(QString, path);
    QFETCH(QString, who);
    Headers headers;
    if (!who.isEmpty()) headers = {{"Authorization", _server->bearerHeader(who.toStdString())}};
    QTEST(_probe.get(_server->url(path), headers).status, "status");
  }

  void replyShapes() {
    const Json orders = _probe.get(_server->url("/api/movexa/orders"), mapDriver()).json();
    QVERIFY(orders.is_array());
    // Also protects front() below, which must not be called on an empty array: a failed QVERIFY
    // leaves the function here.
    QVERIFY(orders.size() >= 5);
    // An auctioned order carries its end time ahead of now, not the fixture's offset.
    const Json& first = orders.front();
    QVERIFY(!first.contains("auction_end_time_in_minutes"));
    const QDateTime end = QDateTime::fromString(
        QString::fromStdString(first["auction_end_time"].get<std::string>()), Qt::ISODateWithMs);
    QVERIFY(end > QDateTime::currentDateTimeUtc());

    const Json auctions = _probe.get(_server->url("/api/auctions/active"), mapDriver()).json();
    QCOMPARE(auctions["success"], Json(true));
    // Without a minimum the loop below would pass on an empty list and prove nothing.
    QVERIFY(auctions["auctions"].size() >= 4);
    for (const Json& auction : auctions["auctions"]) {
      QCOMPARE(auction["status"], Json("active"));
      // The list must not carry the member at all; a null value would fail too.
      QVERIFY(!auction.contains("my_bid"));
    }

    const Json product = _probe.get(_server->url("/api/movexa/products/401"), mapDriver()).json();
    // Numbers with a decimal part are required: a position sent as text or as a whole number does
    // not pass.
    QVERIFY(product["lat"].is_number_float());
    QVERIFY(product["lng"].is_number_float());

    const Json accepted =
        _probe.get(_server->url("/api/movexa/driver-acceptances/2001"), mapDriver()).json();
    // The map's acceptance first, then the Orders tab's; never another driver's (7101).
    QCOMPARE(accepted["acceptances"].size(), 8u);
    QCOMPARE(accepted["acceptances"][0]["order_id"], Json(6105));
    for (const Json& row : accepted["acceptances"]) QVERIFY(row["order_id"] != Json(7101));
  }

  // With the demo records, every auction the Map tab draws takes a bid: those listed as active
  // and those that an open order names as its running auction.
  void demoAuctionsTakeBids() {
    // The new fixture is built before the assignment destroys the one from init, so for a moment
    // both exist.
    _server = std::make_unique<DevServerFixture>(devserver::DevServerOptions{.demoData = true});
    QVERIFY(_server->isRunning());
    const Json orders = _probe.get(_server->url("/api/movexa/orders"), mapDriver()).json();
    const Json listed = _probe.get(_server->url("/api/auctions/active"), mapDriver()).json();
    // Gathers the ids from two sources, the list of active auctions and the orders that name a
    // running one. An auction can appear in both, so duplicates are removed and each gets a single
    // bid.
    QStringList ids;
    for (const Json& auction : listed["auctions"]) ids << QString::number(auction["id"].get<int>());
    for (const Json& order : orders) {
      // On a const Json, operator[] must not be used with a key that is absent, and not each order
      // has to name an auction.
      if (order.contains("active_auction_id")) {
        ids << QString::number(order["active_auction_id"].get<int>());
      }
    }
    ids.removeDuplicates();
    // Makes sure that the known auctions were found before the loop bids; an empty list would
    // otherwise pass unnoticed.
    QVERIFY2(ids.contains("8102") && ids.contains("8120"), qPrintable(ids.join(", ")));
    // The optional members are sent as null and not left out, so the route has to accept null for
    // them. The line breaks lie between members, where JSON allows them.
    const QByteArray bid = R"({"driver_id":2001,"driver_username":"demo.driver",
        "bid_amount":150.0,"price_mode":"total","estimated_delivery_time":null,
        "vehicle_type":"refrigerated","message":null,"cleaning_certificate_price":20.0,
        "vehicle_id":71,"section_index":0,"section_name":"Front compartment"})";
    for (const QString& id : ids) {
      const HttpResult reply =
          _probe.postJson(_server->url("/api/auctions/" + id + "/bid"), bid, mapDriver());
      // The failure text names the auction and shows the reply, since the loop alone would not
      // tell which one refused.
      QVERIFY2(reply.status == 201, qPrintable(id + ": " + reply.body));
    }
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestDevserverMovexaMap)
#include "test_devserver_movexa_map.moc"
