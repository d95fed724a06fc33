// The navigation screen's stops at the stand-in over real HTTP: saved runs per driver keyed by
// their order id, their clearing, and a stop's records with their checks; the demo run's orders.
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::test;

// Saves navigation runs and stop records as the demo driver, then checks the status, the JSON
// reply and what the server has kept. Qt Test calls init() before each test function and each data
// row and cleanup() after it, so every row starts on a new server with no runs or records left
// over. The helpers build their URLs and login headers from _server and therefore work only
// between those two calls, while the one _probe serves all requests. Rows that expect 200 must
// leave one record behind, refused ones none.
class TestDevserverNavigationStops final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  // An empty name yields no headers, so that request goes out without a login.
  Headers as(const QString& who) {
    if (who.isEmpty()) return {};
    return {{"Authorization", _server->bearerHeader(who.toStdString())}};
  }
  QUrl url(const QString& path) { return _server->url(path); }
  // The content type is appended after the login header, so it is sent for an empty name too.
  HttpResult put(const QString& path, const QByteArray& body, const QString& who = "demo.driver") {
    Headers headers = as(who);
    headers.push_back({"Content-Type", "application/json"});
    return _probe.send("PUT", url(path), body, headers);
  }
  HttpResult del(const QString& path, const QString& who = "demo.driver") {
    return _probe.send("DELETE", url(path), {}, as(who));
  }

 private slots:
  // A fresh stand-in with the checked-in fixtures and the demo records.
  void init() {
    devserver::DevServerOptions options;
    // The tests address orders and a driver of the demo records, so these must be switched on
    // before the server is built.
    options.demoData = true;
    _server = std::make_unique<DevServerFixture>(std::move(options));
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void runsPerOrderIdLatestOrBySession() {
    // The body is joined from plain text, so id and phase must not contain quotes or backslashes.
    // The driver is fixed at 2001, the id that demo.driver may use.
    const auto start = [this](const char* id, const char* phase) {
      return _probe.postJson(url("/api/navigation/start"),
                             QByteArray("{\"order_id\":\"") + id +
                                 "\",\"driver_id\":2001,\"current_phase\":\"" + phase + "\"}",
                             as("demo.driver"));
    };
    QCOMPARE(start("7301", "NavigationPhase.toPickup").status, 200);
    QCOMPARE(start("multi_1_2001", "NavigationPhase.multiOrderPickups").status, 200);
    // Starting 7301 again replaces its saved phase and makes it the latest run once more, ahead of
    // multi_1_2001. The next request names no session and depends on that order.
    QCOMPARE(start("7301", "NavigationPhase.atPickup").status, 200);
    HttpResult active = _probe.get(url("/api/navigation/active/2001"), as("demo.driver"));
    QCOMPARE(active.json()["navigation"]["current_phase"], Json("NavigationPhase.atPickup"));
    QCOMPARE(active.json()["hasActiveNavigation"], Json(true));
    // The session id selects the older run, although 7301 was started after it.
    active = _probe.get(url("/api/navigation/active/2001?session_id=multi_1_2001"), as("demo.driver"));
    QCOMPARE(active.json()["navigation"]["order_id"], Json("multi_1_2001"));
    // Another driver's id, in the path or in the body, is refused.
    QCOMPARE(_probe.get(url("/api/navigation/active/2002"), as("demo.driver")).status, 403);
    QCOMPARE(_probe.postJson(url("/api/navigation/start"), R"({"order_id":"1","driver_id":2002})",
                             as("demo.driver"))
                 .status,
             403);
    // The first call removes the run, so the same call again finds nothing and gets 404.
    QCOMPARE(del("/api/navigation/clear/7301").status, 200);
    QCOMPARE(del("/api/navigation/clear/7301").status, 404);
    // The run multi_1_2001 has not been cleared yet, so this 404 does not mean that the driver has
    // no runs left. The call after it, on another path, is the one that succeeds and leaves no
    // active run.
    QCOMPARE(del("/api/navigation/clear-all-sessions/2001").status, 404);
    QCOMPARE(del("/api/movexa/clear-navigation/2001").status, 200);
    active = _probe.get(url("/api/navigation/active/2001"), as("demo.driver"));
    QVERIFY(active.json()["navigation"].is_null());
    QCOMPARE(active.json()["hasActiveNavigation"], Json(false));
  }

  // The status column does double duty: it is the expected reply and also decides whether a record
  // must have been kept.
  void stopRecordsAndTheirChecks_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // From 14:00:00 to 14:24:10 is 24 * 60 + 10 = 1450 seconds, matching waiting_seconds.
    QTest::newRow("waiting time") << "PUT" << "/api/movexa/orders/7301/waiting-time"
        << QByteArray(R"({"phase":"seller","waiting_start_time":"2026-03-01T14:00:00.000","waiting_end_time":"2026-03-01T14:24:10.000","waiting_seconds":1450})")
        << 200;
    // The times are not dates, yet the expected answer is 403 and not 400: whose order it is
    // decides this row.
    QTest::newRow("waiting of another driver's order") << "PUT" << "/api/movexa/orders/7101/waiting-time"
        << QByteArray(R"({"phase":"seller","waiting_start_time":"a","waiting_end_time":"b","waiting_seconds":1})")
        << 403;
    QTest::newRow("check-in without a time") << "PUT" << "/api/movexa/orders/7301/checkin-checkout"
                                             << QByteArray("{}") << 400;
    // A single check-in time is enough; no check-out has to come with it.
    QTest::newRow("check-in") << "PUT" << "/api/movexa/orders/7301/checkin-checkout"
        << QByteArray(R"({"seller_check_in_at":"2026-03-01T14:20:00.000"})") << 200;
    QTest::newRow("loading without seconds") << "PUT" << "/api/movexa/orders/7301/loading-time"
        << QByteArray(R"({"phase":"seller","loading_start_time":"a","loading_end_time":"b"})") << 400;
    // This differs from the next row in the status value alone, so the 400 must come from that
    // value.
    QTest::newRow("status other than picked up") << "PUT" << "/api/movexa/orders/7301/status"
        << QByteArray(R"({"status":"delivered","picked_up_at":"x","driver_id":2001})") << 400;
    QTest::newRow("picked up") << "PUT" << "/api/movexa/orders/7301/status"
        << QByteArray(R"({"status":"picked_up","picked_up_at":"x","driver_id":2001})") << 200;
    QTest::newRow("picked up for another driver") << "PUT" << "/api/movexa/orders/7301/status"
        << QByteArray(R"({"status":"picked_up","picked_up_at":"x","driver_id":2002})") << 403;
    // The driver is the order's expected one and the body is complete; 409 reports a conflict with
    // the state of the order.
    QTest::newRow("delivered order cannot be picked up")
        << "POST" << "/api/movexa/orders/7005/mark-picked-up"
        << QByteArray(R"({"driver_id":2001,"picked_up_at":"x"})") << 409;
    // Index 0 is the first pickup, so a check that took zero for an absent value would wrongly
    // refuse this row.
    QTest::newRow("a batch's pickup") << "POST" << "/api/navigation/multi-order/pickup-completed"
        << QByteArray(R"({"order_id":"multi_1","driver_id":2001,"pickup_index":0,"next_phase":"multiOrderPickups"})")
        << 200;
    QTest::newRow("a batch's pickup without next phase")
        << "POST" << "/api/navigation/multi-order/pickup-completed"
        << QByteArray(R"({"order_id":"multi_1","driver_id":2001,"pickup_index":0})") << 400;
  }
  void stopRecordsAndTheirChecks() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Any method other than PUT is sent as POST, so a row with a third method would need a branch
    // of its own.
    const HttpResult reply = method == "PUT" ? put(path, body)
                                             : _probe.postJson(url(path), body, as("demo.driver"));
    QCOMPARE(reply.status, status);
    // Only the count leaves the callback, so no reference into the server's state is held
    // afterwards.
    const std::size_t kept = _server->server().withState(
        [](devserver::DevState& state) { return state.navigationStopRecords.size(); });
    QCOMPARE(kept, status == 200 ? 1u : 0u);
    // The status is tested as well because the refused row for order 7101 has the same path ending
    // but no charge to compare.
    if (path.endsWith("waiting-time") && status == 200) {
      // The demo driver's own terms: 850 s beyond the 10 free minutes at 30.0 an hour, in
      // whole cents.
      QCOMPARE(reply.json()["waiting_charges"], Json(7.08));
    }
  }

  void demoRunHasCodesSectionsAndDepartments() {
    const HttpResult image = _probe.get(url("/api/movexa/orders/7302"), as("demo.driver"));
    QCOMPARE(image.status, 200);
    const Json order = image.json()["order"];
    // rfind with position 0 can match at the start only, which makes this a prefix test: qrCode
    // holds an image as a data URL, while qr_code holds the text.
    QVERIFY(order["qrCode"].get<std::string>().rfind("data:image", 0) == 0);
    QCOMPARE(order["qr_code"], Json("QR7302XK"));
    const Json first = _probe.get(url("/api/movexa/orders/7301"), as("demo.seller")).json()["order"];
    QCOMPARE(first["section_index"], Json(1));
    // The outer spaces belong to the expected value: the department must arrive untrimmed.
    QCOMPARE(first["department"], Json("  hall b  "));
    QVERIFY(first.contains("loading_instruction"));
  }
};

TELLUMO_TEST_MAIN(TestDevserverNavigationStops)
#include "test_devserver_navigation_stops.moc"
