// The navigation screen's stops on the stand-in over real HTTP: arrival and run reports for the
// caller's own orders only, the delivered record, the driver's active orders, the order list's
// own entries, and the buyer's two scans with the right code (the code never in the log).
#include <QtTest>
#include "support/test_main.h"

#include <mutex>

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Posts stop reports, delivery marks and buyer scans as the demo driver, then compares the HTTP
// reply with what the server kept. reports() and boardOrder() look into the server's state for
// this, and the log that init() captures shows what the server wrote about a request. Each test
// and each data row has a new server and an empty log, so expected counts are absolute. This one
// position serves as both the stop's and the driver's location in the bodies, and is a JSON object
// ready to be spliced in after a key.
const QByteArray kStopsHere = R"({"lat":52.3731,"lng":4.8922})";

}  // namespace

class TestDevserverNavigationScreen final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;
  // Guards _log: the server's log callback and the scan test both take it before touching the
  // lines.
  std::mutex _logMutex;
  std::vector<std::string> _log;

  // No name means no Authorization header, which gives the signed-out rows their 401.
  Headers as(const QString& who) {
    if (who.isEmpty()) return {};
    return {{"Authorization", _server->bearerHeader(who.toStdString())}};
  }
  QUrl url(const QString& path) { return _server->url(path); }
  // Counts the kept reports of one kind. The kind is the route's tail, for example "arrived" or
  // "multi-order/arrived-pickup".
  int reports(const std::string& kind) {
    return _server->server().withState([&](devserver::DevState& state) {
      int n = 0;
      // The comparison is a bool, so each matching report adds 1 and the others add 0.
      for (const Json& report : state.navigationStopReports) n += report["kind"] == kind;
      return n;
    });
  }
  // Returns a copy of the board record, so it shows the order as it was at the call; call again
  // after a request to see a change. An unknown id gives a null Json.
  Json boardOrder(std::int64_t id) {
    return _server->server().withState([&](devserver::DevState& state) {
      for (const Json& order : state.movexaBoardOrders) {
        // The null default lets a record without an order_id be passed over, since null equals no
        // number.
        if (order.value("order_id", Json()) == Json(id)) return order;
      }
      return Json();
    });
  }

 private slots:
  void init() {
    // A fresh stand-in with the checked-in fixtures and the demo records, its log kept.
    devserver::DevServerOptions options;
    options.demoData = true;
    // The callback captures this and writes into _log, so the server must not outlive the test
    // object. The view is copied into a string, as it need not stay valid after the call.
    options.log = [this](std::string_view line) {
      std::lock_guard lock(_logMutex);
      _log.emplace_back(line);
    };
    // One test object serves all tests, so lines from the previous one would otherwise remain. No
    // lock is needed, because cleanup() has already ended the earlier server and the new one does
    // not exist yet.
    _log.clear();
    _server = std::make_unique<DevServerFixture>(std::move(options));
    QVERIFY(_server->isRunning());
  }
  // Members are destroyed in reverse order, _log before _server, so ending the server here also
  // keeps its callback from reaching a log that is gone.
  void cleanup() { _server.reset(); }

  void reports_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // An open fragment without braces or order_id; each row adds its own order in front, as text,
    // number or run id.
    const QByteArray pickup = R"("driver_id":2001,"arrived_at_pickup":true,)"
                              R"("arrived_at":"2026-03-04T10:15:00.123","current_phase":"atPickup",)"
                              R"("security_code_shown":true,"pickup_location":)" +
                              kStopsHere + R"(,"driver_location":)" + kStopsHere;
    QTest::addRow("pickup, own order") << "demo.driver" << "/api/navigation/arrived"
                                       << "{\"order_id\":\"7001\"," + pickup + "}" << 200;
    QTest::addRow("pickup, a run") << "demo.driver" << "/api/navigation/arrived"
                                   << "{\"order_id\":\"multi_17\"," + pickup + "}" << 200;
    QTest::addRow("pickup, another driver's order")
        << "demo.driver" << "/api/navigation/arrived" << "{\"order_id\":7101," + pickup + "}"
        << 403;
    QTest::addRow("pickup, signed out") << "" << "/api/navigation/arrived"
                                        << "{\"order_id\":7001," + pickup + "}" << 401;
    QByteArray otherDriver = pickup;
    // QByteArray::replace changes every occurrence in place, which is fine here because 2001
    // appears only as the driver_id.
    otherDriver.replace("2001", "2999");
    QTest::addRow("pickup, another driver id") << "demo.driver" << "/api/navigation/arrived"
                                               << "{\"order_id\":7001," + otherDriver + "}"
                                               << 403;
    QByteArray noPosition = pickup;
    // The pattern takes the leading comma along, so the rest stays valid JSON and the 400 is for
    // the absent position. It has to match the end of pickup exactly, or the row would send an
    // unchanged body.
    noPosition.replace(",\"driver_location\":" + kStopsHere, "");
    QTest::addRow("pickup without a position")
        << "demo.driver" << "/api/navigation/arrived" << "{\"order_id\":7001," + noPosition + "}"
        << 400;
    // Uses driver id 501 where the pickup uses 2001; both are accepted for demo.driver. The time
    // has no fraction here, and that is accepted as well.
    const QByteArray delivery = R"("driver_id":501,"arrived_at_delivery":true,)"
                                R"("arrived_at":"2026-03-04T10:15:00","current_phase":"atDelivery",)"
                                R"("security_code_shown":true,"delivery_location":)" +
                                kStopsHere + R"(,"driver_location":)" + kStopsHere;
    QTest::addRow("delivery, by driver id") << "demo.driver" << "/api/navigation/arrived-delivery"
                                            << "{\"order_id\":7003," + delivery + "}" << 200;
    // A complete object, unlike the fragments above. The order_id names the run, and
    // current_pickup_order_id names the order at this stop.
    const QByteArray multiPickup =
        R"({"order_id":"multi_17_2001","driver_id":2001,"pickup_index":1,)"
        R"("current_pickup_order_id":7002,"arrived_at_pickup":"2026-03-04T10:15:00",)"
        R"("current_phase":"multiOrderPickups","security_code_shown":false,"pickup_location":)" +
        kStopsHere + R"(,"driver_location":)" + kStopsHere + "}";
    QTest::addRow("run pickup") << "demo.driver" << "/api/navigation/multi-order/arrived-pickup"
                                << multiPickup << 200;
    QByteArray foreignStop = multiPickup;
    // Only the order at the stop changes, from 7002 to 7101. The 403 shows that ownership is
    // checked for that order even when the run's id and the driver are the caller's.
    foreignStop.replace("7002", "7101");
    QTest::addRow("run pickup of another driver's order")
        << "demo.driver" << "/api/navigation/multi-order/arrived-pickup" << foreignStop << 403;
    const QByteArray completed =
        R"({"order_id":"multi_17_2001","driver_id":2001,"delivery_index":0,)"
        R"("current_delivery_order_id":7001,"delivery_completed_at":"2026-03-04T10:15:00",)"
        R"("current_phase":"multiOrderDeliveries","next_phase":"multiOrderDeliveries",)"
        R"("is_final_delivery":false,"delivery_location":)" +
        kStopsHere + R"(,"driver_location":)" + kStopsHere + "}";
    QTest::addRow("run delivery completed")
        << "demo.driver" << "/api/navigation/multi-order/delivery-completed" << completed << 200;
    QByteArray badPhase = completed;
    // The key is part of the pattern because current_phase holds the same value and must stay
    // valid.
    badPhase.replace("\"next_phase\":\"multiOrderDeliveries\"", "\"next_phase\":\"elsewhere\"");
    QTest::addRow("run delivery, unknown next phase")
        << "demo.driver" << "/api/navigation/multi-order/delivery-completed" << badPhase << 400;
  }
  void reports() {
    QFETCH(QString, who);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const HttpResult reply = _probe.postJson(url(path), body, as(who));
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, status);
    // Cuts the prefix off the path: "/api/navigation/arrived-delivery" becomes "arrived-delivery",
    // the kind the server files the report under.
    const std::string kind = path.mid(QStringLiteral("/api/navigation/").size()).toStdString();
    // Refused reports must leave no trace; an accepted one is kept once.
    QCOMPARE(reports(kind), status == 200 ? 1 : 0);
    if (status == 200) QCOMPARE(reply.json().value("success", Json()), Json(true));
  }

  void markDelivered() {
    const QByteArray body = R"({"driver_id":2001,"delivered_at":"2026-03-04T10:15:00.5",)"
                            R"("delivery_notes":"Order delivered successfully via navigation system",)"
                            R"("delivery_location":)" +
                            kStopsHere + "}";
    HttpResult reply =
        _probe.postJson(url("/api/movexa/orders/7003/mark-delivered"), body, as("demo.driver"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(boardOrder(7003).value("status", Json()), Json("delivered"));
    // Delivery marks are kept in the same list as the arrival reports, told apart by their kind.
    QCOMPARE(reports("mark-delivered"), 1);
    // Without a position is fine; another driver's order is not.
    reply = _probe.postJson(url("/api/movexa/orders/7001/mark-delivered"),
                            R"({"driver_id":2001,"delivered_at":"2026-03-04T10:15:00"})",
                            as("demo.driver"));
    QCOMPARE(reply.status, 200);
    reply = _probe.postJson(url("/api/movexa/orders/7101/mark-delivered"),
                            R"({"driver_id":2001,"delivered_at":"2026-03-04T10:15:00"})",
                            as("demo.driver"));
    QCOMPARE(reply.status, 403);
    // The refused call left the other driver's order as it was.
    QCOMPARE(boardOrder(7101).value("status", Json()), Json("accepted"));
    // The order is the caller's own this time, but the driver_id in the body is not, and that
    // alone gives 403.
    reply = _probe.postJson(url("/api/movexa/orders/7002/mark-delivered"),
                            R"({"driver_id":2999,"delivered_at":"2026-03-04T10:15:00"})",
                            as("demo.driver"));
    QCOMPARE(reply.status, 403);
    // Four calls were made and two accepted, 7003 and 7001, so the refused ones for 7101 and 7002
    // added no report.
    QCOMPARE(reports("mark-delivered"), 2);
  }

  void activeOrders() {
    HttpResult reply =
        _probe.get(url("/api/movexa/driver/2001/active-orders"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const Json list = reply.json()["active_orders"];
    // The demo driver's open orders: four of the fixture and the three of the demo run.
    QCOMPARE(list.size(), std::size_t(7));
    const Json first = list[0];
    // Pins the exact number of members per entry, so adding or dropping one in the reply has to be
    // matched here.
    QCOMPARE(first.size(), std::size_t(12));
    QCOMPARE(first["id"], Json(7001));
    QCOMPARE(first["pickup_lat"], Json(52.3802));
    QCOMPARE(first["delivery_lat"], Json(52.3606));
    // 7002's pickup position comes from the backend's own order data.
    QCOMPARE(list[1]["pickup_lat"], Json(52.3668));
    QCOMPARE(list[2]["status"], Json("picked_up"));
    // The flag agrees with the picked_up status of the same entry.
    QCOMPARE(list[2]["pickup_completed"], Json(true));
    // The path takes 501 as well as 2001 for this driver, while 2999 is refused.
    reply = _probe.get(url("/api/movexa/driver/501/active-orders"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    reply = _probe.get(url("/api/movexa/driver/2999/active-orders"), as("demo.driver"));
    QCOMPARE(reply.status, 403);
  }

  void orderListCarriesOwnOrders() {
    const HttpResult reply = _probe.get(url("/api/movexa/orders"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const Json list = reply.json();
    QVERIFY(list.is_array());
    // Remains null if 7001 is not listed, which the is_object() check below then catches.
    Json own;
    bool foreign = false;
    // Runs through the whole list without stopping at 7001, because 7101 must be absent everywhere
    // in it.
    for (const Json& entry : list) {
      if (entry.value("id", Json()) == Json(7001)) own = entry;
      foreign = foreign || entry.value("id", Json()) == Json(7101);
    }
    QVERIFY(!foreign);
    QVERIFY(own.is_object());
    QVERIFY(!own.contains("items"));
    // Coordinates are text in this list, whereas the active orders give the same latitude as the
    // number 52.3606.
    QCOMPARE(own["delivery"]["coordinates"]["lat"], Json("52.3606"));
    QCOMPARE(own["delivery"]["coordinates"]["lng"], Json("4.8709"));
    QCOMPARE(own["department"], Json("Cold store"));
    // The board record does hold a code, which buyerScans() reads from the state; the driver's
    // list must not hand it out.
    QVERIFY(!own.contains("security_code"));
  }

  void buyerScans() {
    // Taken from the server's state, since the order list does not carry it.
    const QString code = QString::fromStdString(boardOrder(7001)["security_code"]);
    QVERIFY(!code.isEmpty());
    // Each call sends a new request, so it shows the state after the latest scan; results kept in
    // seen do not change with it.
    const auto status = [this] {
      const HttpResult reply =
          _probe.get(url("/api/movexa/orders/7001/delivery-scan-status"), as("demo.driver"));
      return reply.status == 200 ? reply.json() : Json();
    };
    QVERIFY(!status().contains("buyer_check_in_at"));
    // A wrong code records nothing.
    HttpResult reply = _probe.get(url("/api/movexa/orders/7001/buyer-scan/WRONG1"));
    QCOMPARE(reply.status, 404);
    QVERIFY(!status().contains("buyer_check_in_at"));
    // The buyer needs no account; the first scan checks in, the second out.
    reply = _probe.get(url("/api/movexa/orders/7001/buyer-scan/" + code));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()["scan"], Json("check_in"));
    // After one scan only the check-in time exists; the check-out time must wait for the second.
    Json seen = status();
    QVERIFY(seen["buyer_check_in_at"].is_string());
    QVERIFY(!seen.contains("buyer_check_out_at"));
    reply = _probe.get(url("/api/movexa/orders/7001/buyer-scan/" + code));
    QCOMPARE(reply.json()["scan"], Json("check_out"));
    seen = status();
    QVERIFY(seen["buyer_check_out_at"].is_string());
    // A third scan is answered with "done" and must not move the check-out time, which is compared
    // below with the one read after the second scan.
    reply = _probe.get(url("/api/movexa/orders/7001/buyer-scan/" + code));
    QCOMPARE(reply.json()["scan"], Json("done"));
    QCOMPARE(status()["buyer_check_out_at"], seen["buyer_check_out_at"]);
    // Another driver's order's status is not served; the code of one order opens no other.
    QCOMPARE(_probe.get(url("/api/movexa/orders/7101/delivery-scan-status"), as("demo.driver"))
                 .status,
             403);
    // The code is a real one but belongs to 7001, so for 7002 it gets the same 404 as a made-up
    // code.
    QCOMPARE(_probe.get(url("/api/movexa/orders/7002/buyer-scan/" + code)).status, 404);
    // The server is still running here and its callback may append, so the lock is held for the
    // whole loop.
    std::lock_guard lock(_logMutex);
    bool masked = false;
    for (const std::string& line : _log) {
      QVERIFY2(line.find(code.toStdString()) == std::string::npos, line.c_str());
      // At least one line must show the masked path. Without this, a log that recorded no scan at
      // all would pass the check for the code.
      masked = masked || line.find("/buyer-scan/***") != std::string::npos;
    }
    QVERIFY(masked);
  }

  void demoWaitingSettings() {
    const HttpResult reply =
        _probe.get(url("/api/movexa/driver/2001/waiting-settings"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    // Both settings arrive as JSON numbers, not as text.
    QCOMPARE(reply.json()["waiting_free_minutes"], Json(10));
    QCOMPARE(reply.json()["waiting_rate_per_hour"], Json(30.0));
  }
};

// The moc output included below is needed because the Q_OBJECT class lives in this source file.
TELLUMO_TEST_GUILESS_MAIN(TestDevserverNavigationScreen)
#include "test_devserver_navigation_screen.moc"
