// The stand-in's public route and address-search services over real HTTP: the reply shapes the
// client reads, the chosen density of the geometry, and the services' own refusals.
#include <QtTest>
#include "support/test_main.h"

#include <cmath>

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::test;

// Asks the server for routes and places and compares the replies with distances, point counts and
// error codes worked out in the tests. init() starts a new server for each test function and data
// row, so routing settings changed through withState() last for that row only. Such a change has
// to come before the request it should affect. The route tests go through route(), while the
// search and recording tests call _probe directly.
class TestDevserverRouting final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  // Coordinates are longitude,latitude pairs joined by semicolons, and the query comes without its
  // question mark. No login header is sent.
  HttpResult route(const QString& coordinates, const QString& query) {
    return _probe.get(
        QUrl(_server->baseUrl() + "/routing/route/v1/driving/" + coordinates + "?" + query));
  }

 private slots:
  void init() {
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void routeShape() {
    const HttpResult result = route("4.8922,52.3731;4.4792,51.9225",
                                    "overview=full&geometries=geojson&annotations=true&steps=true");
    QCOMPARE(result.status, 200);
    const Json answer = result.json();
    QCOMPARE(answer["code"], Json("Ok"));
    QVERIFY(!answer.contains("success"));
    const Json& first = answer["routes"][0];
    QCOMPARE(first["geometry"]["type"], Json("LineString"));
    const Json& pairs = first["geometry"]["coordinates"];
    // The end points are compared exactly, so they must come back as sent, neither rounded nor
    // moved to a nearby road.
    QCOMPARE(pairs.front(), Json::array({4.8922, 52.3731}));
    QCOMPARE(pairs.back(), Json::array({4.4792, 51.9225}));
    // A whole number written without a decimal point would parse as an integer and fail here.
    QVERIFY(first["distance"].is_number_float() && first["duration"].is_number_float());
    // 1.3 times the great circle, at 50 km/h.
    const double km = first["distance"].get<double>() / 1000;
    // The great circle is about 57.5 km, and 57.5 * 1.3 gives roughly 74.7 km.
    QVERIFY2(km > 74 && km < 76, qPrintable(QString::number(km)));
    QVERIFY(std::abs(first["duration"].get<double>() - km / 50 * 3600) < 1);
    const Json& leg = first["legs"][0];
    QCOMPARE(leg["steps"].front()["maneuver"]["type"], Json("depart"));
    QCOMPARE(leg["steps"].back()["maneuver"]["type"], Json("arrive"));
    // Annotations belong to the gaps between points, so n points have n - 1 distances.
    QCOMPARE(leg["annotation"]["distance"].size(), pairs.size() - 1);
    QCOMPARE(answer["waypoints"].size(), 2u);

    // Without the options: no steps, no annotation, the geometry as an encoded line, or none.
    const Json plain = route("4.8922,52.3731;4.4792,51.9225", "overview=full").json();
    QVERIFY(plain["routes"][0]["geometry"].is_string());
    QVERIFY(plain["routes"][0]["legs"][0]["steps"].empty());
    QVERIFY(!plain["routes"][0]["legs"][0].contains("annotation"));
    const Json bare = route("4.8922,52.3731;4.4792,51.9225", "overview=false").json();
    QVERIFY(!bare["routes"][0].contains("geometry"));
    // Leaving out the geometry must not change the distance, so the two replies have to agree
    // exactly.
    QCOMPARE(bare["routes"][0]["distance"], first["distance"]);
  }

  // With about 74.7 km of road, 0.5 points a km gives ceil(37.4) = 38 points, and 200 a km gives
  // close to 15,000.
  void geometryDensity_data() {
    QTest::addColumn<double>("perKm");
    QTest::addRow("sparse") << 0.5;
    QTest::addRow("dense") << 200.0;
  }
  void geometryDensity() {
    QFETCH(double, perKm);
    _server->server().withState([perKm](devserver::DevState& s) { s.routingPointsPerKm = perKm; });
    const Json first = route("4.8922,52.3731;4.4792,51.9225", "overview=full&geometries=geojson")
                           .json()["routes"][0];
    const double km = first["distance"].get<double>() / 1000;
    // The expected count uses the distance from the same reply, rounded up. The casts give
    // QCOMPARE two values of one type.
    QCOMPARE(int(first["geometry"]["coordinates"].size()), int(std::ceil(km * perKm)));
  }

  // Every row expects status 400, so the code is what tells the refusals apart.
  void routeRefusals_data() {
    QTest::addColumn<QString>("coordinates");
    QTest::addColumn<QString>("code");
    QTest::addRow("not numbers") << "4.89,abc;4.47,51.92"
                                 << "InvalidUrl";
    QTest::addRow("one coordinate") << "4.89,52.37"
                                    << "InvalidQuery";
    // The text parses as a number, but a latitude cannot exceed 90.
    QTest::addRow("latitude 95") << "4.89,95.0;4.47,51.92"
                                 << "InvalidValue";
    QTest::addRow("in the sea") << "0.0,0.0;4.47,51.92"
                                << "NoSegment";
    QTest::addRow("too far") << "4.89,52.37;151.2,-33.86"
                             << "NoRoute";
    // Here the sea point is the destination and the answer is NoRoute, whereas the start at 0,0
    // above gives NoSegment.
    QTest::addRow("no road in the North Sea") << "4.89,52.37;4.0,55.0"
                                              << "NoRoute";
  }
  void streetGrid() {
    _server->server().withState([](devserver::DevState& s) {
      s.routingStreetGridMetres = 100;
      // 100 points a km means one every 10 m, which the limits on dLat and dLng below rely on.
      s.routingPointsPerKm = 100;
    });
    const Json first =
        route("4.8922,52.3731;4.9100,52.3800", "overview=full&geometries=geojson&steps=true")
            .json()["routes"][0];
    const Json& pairs = first["geometry"]["coordinates"];
    QCOMPARE(pairs.front(), Json::array({4.8922, 52.3731}));
    QCOMPARE(pairs.back(), Json::array({4.91, 52.38}));
    // Every piece runs north-south or east-west, a point every 10 m or closer.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
      const double dLng = pairs[i][0].get<double>() - pairs[i - 1][0].get<double>();
      const double dLat = pairs[i][1].get<double>() - pairs[i - 1][1].get<double>();
      // One of the two differences must be zero, with 1e-12 left for floating-point noise; a
      // diagonal piece fails.
      QVERIFY(std::abs(dLng) < 1e-12 || std::abs(dLat) < 1e-12);
      // Ten metres is about 0.00009 degrees of latitude. At 52.4 degrees north a degree of
      // longitude is only some 68 km, so the same ten metres is about 0.00015 degrees there.
      QVERIFY(std::abs(dLat) < 0.0001 && std::abs(dLng) < 0.00016);
    }
    // The road is the staircase: about the sum of the two sides.
    const double km = first["distance"].get<double>() / 1000;
    // The sides are about 0.77 km north and 1.21 km east, 1.98 km together. The direct 1.43 km
    // times 1.3 would be 1.86 km and fall below the lower limit.
    QVERIFY2(km > 1.9 && km < 2.1, qPrintable(QString::number(km)));
    const Json& steps = first["legs"][0]["steps"];
    QVERIFY(steps.size() > 10);
    QCOMPARE(steps.front()["maneuver"]["type"], Json("depart"));
    QCOMPARE(steps.back()["maneuver"]["type"], Json("arrive"));
    // North then east and back: every turn alternates right and left.
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
      QCOMPARE(steps[i]["maneuver"]["type"], Json("turn"));
      // The route departs northwards, so step 1 turns right to the east and step 2 left to the
      // north again: odd steps are right, even ones left.
      QCOMPARE(steps[i]["maneuver"]["modifier"], Json(i % 2 == 1 ? "right" : "left"));
    }
  }

  void requestsAreRecorded() {
    // Emptying the list first makes the count of one below stand for this request alone.
    _server->server().clearRecordedRequests();
    (void)_probe.get(QUrl(_server->baseUrl() +
                          "/routing/route/v1/driving/4.8922,52.3731;4.9,52.38?overview=false"),
                     {{"User-Agent", "TellumoBusinessApp/1.0"}, {"Accept", "application/json"}});
    const auto recorded = _server->server().recordedRequests();
    QCOMPARE(recorded.size(), 1u);
    // Path and query are recorded apart, without the question mark between them.
    QCOMPARE(recorded[0].path, std::string("/routing/route/v1/driving/4.8922,52.3731;4.9,52.38"));
    QCOMPARE(recorded[0].query, std::string("overview=false"));
    QCOMPARE(recorded[0].userAgent, std::string("TellumoBusinessApp/1.0"));
    QCOMPARE(recorded[0].accept, std::string("application/json"));
    QVERIFY(!recorded[0].authorization);
  }

  // Qt Test finds the rows by the name routeRefusals_data, so the two need not stand together.
  void routeRefusals() {
    QFETCH(QString, coordinates);
    QFETCH(QString, code);
    const HttpResult result = route(coordinates, "overview=false");
    QCOMPARE(result.status, 400);
    QCOMPARE(result.json()["code"], Json(code.toStdString()));
    QVERIFY(result.json()["message"].is_string());
  }

  void search() {
    // The query decodes to "Coolsingel 40,  Rotterdam, Germany", with a doubled space and a
    // country, and must still find the street in Rotterdam.
    const HttpResult found = _probe.get(_server->url(
        "/geocoding/search?q=Coolsingel%2040%2C%20%20Rotterdam%2C%20Germany&format=json&limit=1"));
    QCOMPARE(found.status, 200);
    const Json places = found.json();
    QCOMPARE(places.size(), 1u);
    QVERIFY(places[0]["lat"].is_string() && places[0]["lon"].is_string());
    // Coordinates arrive as strings, hence stod. The tolerance of 0.011 degrees of latitude is
    // about 1.2 km.
    QVERIFY(std::abs(std::stod(places[0]["lat"].get<std::string>()) - 51.9244) < 0.011);
    QVERIFY(places[0]["display_name"].get<std::string>().find("Coolsingel 40") == 0);
    // Two streets in one town lie apart.
    const Json other =
        _probe.get(_server->url("/geocoding/search?q=Weena%201%2C%20Rotterdam&format=json")).json();
    QVERIFY(other[0]["lat"] != places[0]["lat"]);
    // An unknown place is an empty array, not an error object.
    QCOMPARE(_probe.get(_server->url("/geocoding/search?q=Atlantis&format=json")).json(),
             Json::array());
    // This query decodes to a comma and a space, with no address text in it, and is refused
    // instead of answered with an empty array.
    QCOMPARE(_probe.get(_server->url("/geocoding/search?q=%2C%20&format=json")).status, 400);
  }
};

TELLUMO_TEST_MAIN(TestDevserverRouting)
#include "test_devserver_routing.moc"
