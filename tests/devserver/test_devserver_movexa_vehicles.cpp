// The stand-in's vehicle and mileage routes over real HTTP: only the token's driver, bodies
// checked before anything is stored, and what the list hands out afterwards.
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Exercises the vehicle and mileage routes through HttpProbe against a server that init() builds
// anew for each test and each data row, so no test sees another's records. The expected counts
// therefore rest on the fixtures: two vehicles and three mileage months. A test sends a request
// with the headers of as() or driver(), checks the reply, then reads the list back over HTTP to
// see what was kept. vehicleBody() supplies a body that is accepted as it stands for the demo
// driver, so a row or test varies just the owner or the primary flag.
QByteArray vehicleBody(const std::string& owner, int primary = 0) {
  Json body = Json::object();
  body["user_id"] = owner;
  body["vehicle_make"] = "Iveco";
  body["vehicle_model"] = "Daily";
  body["vehicle_year"] = "2021";
  body["cargo_capacity"] = "1200.0";
  body["cargoLength"] = "4.2";
  body["vehicleType"] = "frozen";
  body["vehicleSections"] = Json::array({{{"id", "1"}, {"name", "Front"}, {"percentage", 100.0}}});
  body["is_primary_vehicle"] = primary;
  return QByteArray::fromStdString(body.dump());
}

}  // namespace

class TestDevserverMovexaVehicles final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  // Needs a running server, since the bearer header comes from the fixture; call it only between
  // init() and cleanup(). It holds no Content-Type, so tests that use send() with a JSON body
  // append that themselves.
  Headers as(const std::string& who) { return {{"Authorization", _server->bearerHeader(who)}}; }
  Headers driver() { return as("demo.driver"); }
  QUrl url(const QString& path) { return _server->url(path); }
  // Reads as demo.driver whatever user the test acted as, so a signed-out or seller row can still
  // check that driver's list.
  Json listed() { return _probe.get(url("/api/movexa/vehicles/demo.driver"), driver()).json(); }

 private slots:
  void init() {
    // A fresh stand-in with the checked-in fixtures.
    _server = std::make_unique<DevServerFixture>();
    // A failure here makes Qt Test skip the test function, so no test runs against a server that
    // did not start.
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void refusals_data() {
    // The QByteArray columns need explicit QByteArray(...) values in the rows, because a bare
    // string literal is streamed as a QString and would not match the column type.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    QTest::addRow("create for another user") << QByteArray("POST") << "/api/movexa/vehicle"
                                             << vehicleBody("demo.seller") << "demo.driver" << 403;
    QTest::addRow("create by a seller") << QByteArray("POST") << "/api/movexa/vehicle"
                                        << vehicleBody("1001") << "demo.seller" << 403;
    // The empty name makes refusals() leave out the Authorization header altogether, hence 401 and
    // not 403.
    QTest::addRow("create signed out")
        << QByteArray("POST") << "/api/movexa/vehicle" << vehicleBody("demo.driver") << "" << 401;
    QTest::addRow("create without owner")
        << QByteArray("POST") << "/api/movexa/vehicle" << QByteArray(R"({"vehicle_make":"X"})")
        << "demo.driver" << 400;
    QTest::addRow("malformed body") << QByteArray("POST") << "/api/movexa/vehicle"
                                    << QByteArray(R"({"user_id":)") << "demo.driver" << 400;
    // The owner is right, so the refusal comes from the sections alone: "[]" in quotes is text,
    // not a list.
    QTest::addRow("sections not a list")
        << QByteArray("POST") << "/api/movexa/vehicle"
        << QByteArray(R"({"user_id":"demo.driver","vehicleSections":"[]"})") << "demo.driver"
        << 400;
    // Body and driver are acceptable here, which leaves the unknown id 999 as the reason for the
    // 404.
    QTest::addRow("update unknown") << QByteArray("PUT") << "/api/movexa/vehicle/999"
                                    << vehicleBody("demo.driver") << "demo.driver" << 404;
    QTest::addRow("delete unknown") << QByteArray("DELETE") << "/api/movexa/vehicle/999"
                                    << QByteArray() << "demo.driver" << 404;
    QTest::addRow("mileage of another driver")
        << QByteArray("GET") << "/api/movexa/driver/demo.seller/mileage" << QByteArray()
        << "demo.driver" << 403;
    QTest::addRow("mileage bad month")
        << QByteArray("POST") << "/api/movexa/driver/2001/mileage"
        << QByteArray(R"({"monthKey":"2026-13","startKm":1.0,"endKm":2.0})") << "demo.driver"
        << 400;
    // The month 2026-12 is valid, unlike 2026-13 above; what fails is startKm sent as the text "1"
    // instead of a number.
    QTest::addRow("mileage text reading")
        << QByteArray("POST") << "/api/movexa/driver/2001/mileage"
        << QByteArray(R"({"monthKey":"2026-12","startKm":"1","endKm":2.0})") << "demo.driver"
        << 400;
  }
  void refusals() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, who);
    Headers headers;
    if (!who.isEmpty()) headers = as(who.toStdString());
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const HttpResult reply = _probe.send(method, url(path), body, headers);
    // QTEST fetches the row's status column itself, so there is no QFETCH for it above.
    QTEST(reply.status, "status");
    QCOMPARE(reply.json()["success"], Json(false));
    // Nothing was stored.
    QCOMPARE(listed()["vehicles"].size(), 2u);
  }

  void createUpdateDeleteAndPrimary() {
    HttpResult made =
        _probe.postJson(url("/api/movexa/vehicle"), vehicleBody("demo.driver"), driver());
    QCOMPARE(made.status, 200);
    QCOMPARE(made.json()["success"], Json(true));
    const Json id = made.json()["vehicle"]["id"];
    QVERIFY(id.is_number_integer());
    Json list = listed();
    QCOMPARE(list["success"], Json(true));
    QCOMPARE(list["vehicles"].size(), 3u);
    // A reference into list, so it may be used only until list is assigned again after the update.
    // The new vehicle comes third, behind the two from the fixtures.
    const Json& stored = list["vehicles"][2];
    // Stored under the record's own names.
    QCOMPARE(stored["cargo_length"], Json("4.2"));
    QCOMPARE(stored["vehicle_type"], Json("frozen"));
    QCOMPARE(stored["is_primary_vehicle"], Json(0));
    QCOMPARE(list["vehicles"][0]["is_primary_vehicle"], Json(1));

    const QString path = "/api/movexa/vehicle/" + QString::number(id.get<int>());
    Headers json = driver();
    json.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The owner is given as 2001 this time: the number and the name demo.driver are both accepted
    // for the same driver.
    HttpResult changed = _probe.send("PUT", url(path), vehicleBody("2001", 1), json);
    QCOMPARE(changed.status, 200);
    list = listed();
    QCOMPARE(list["vehicles"][2]["is_primary_vehicle"], Json(1));
    // Making one vehicle primary clears the flag on the former one: the first and third go from 1
    // and 0 to 0 and 1.
    QCOMPARE(list["vehicles"][0]["is_primary_vehicle"], Json(0));

    QCOMPARE(_probe.send("DELETE", url(path), {}, driver()).status, 200);
    QCOMPARE(listed()["vehicles"].size(), 2u);
  }

  void theFirstVehicleBecomesPrimary() {
    // These are the two fixture vehicles; with both gone the next one created is the driver's
    // first.
    for (const char* id : {"71", "72"}) {
      QCOMPARE(
          _probe.send("DELETE", url(QString("/api/movexa/vehicle/") + id), {}, driver()).status,
          200);
    }
    QCOMPARE(
        _probe.postJson(url("/api/movexa/vehicle"), vehicleBody("demo.driver"), driver()).status,
        200);
    // The body asked for is_primary_vehicle 0, yet the only vehicle is stored with 1.
    QCOMPARE(listed()["vehicles"][0]["is_primary_vehicle"], Json(1));
  }

  void mileageMonths() {
    const QUrl months = url("/api/movexa/driver/demo.driver/mileage");
    Json list = _probe.get(months, driver()).json();
    QCOMPARE(list["success"], Json(true));
    QCOMPARE(list["entries"].size(), 3u);
    // The fixture's reading is text, while a posted reading comes back as the number it was sent
    // as, see end_km below.
    QCOMPARE(list["entries"][2]["start_km"], Json("125000"));
    QCOMPARE(
        _probe
            .postJson(url("/api/movexa/driver/2001/mileage"),
                      R"({"monthKey":"2026-11","startKm":125000.0,"endKm":127000.5})", driver())
            .status,
        200);
    QCOMPARE(_probe
                 .postJson(months, R"({"monthKey":"2026-08","startKm":120000.0,"endKm":121400.0})",
                           driver())
                 .status,
             200);
    list = _probe.get(months, driver()).json();
    // Two posts add only one entry to the three: 2026-11 was there already and is replaced,
    // 2026-08 is new. The list is ordered by month, so 2026-08 comes first although it was posted
    // last.
    QCOMPARE(list["entries"].size(), 4u);
    QCOMPARE(list["entries"][0]["month_key"], Json("2026-08"));
    QCOMPARE(list["entries"][3]["end_km"], Json(127000.5));
    // A delete repeated after a lost answer is no error.
    const QUrl month = url("/api/movexa/driver/demo.driver/mileage/2026-08");
    QCOMPARE(_probe.send("DELETE", month, {}, driver()).json()["deleted"], Json(true));
    const HttpResult again = _probe.send("DELETE", month, {}, driver());
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json()["deleted"], Json(false));
    QCOMPARE(_probe.get(months, driver()).json()["entries"].size(), 3u);
  }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TELLUMO_TEST_GUILESS_MAIN(TestDevserverMovexaVehicles)
#include "test_devserver_movexa_vehicles.moc"
