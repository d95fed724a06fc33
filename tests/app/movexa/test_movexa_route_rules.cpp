// The route and address-search client's text rules, URLs and answer readers, and the route
// preview's rules (duration text, camera target, drawing share, lines and their cache, delivery
// end), as tables.
#include <QtTest>
#include "support/test_main.h"

#include <cmath>

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_maps_page/route_preview_rules.h"
#include "modules/movexa/services/routing_client.h"
#include "support/test_config.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo::app;
using namespace tellumo::app::movexamap;
using tellumo::Json;

namespace {

// Builds the reply that the readers are fed. Status 0 stands for a request that got no HTTP
// answer, so only that status also carries an error text; the "no answer" and "no connection" rows
// use it.
routing::ServiceReply routeRulesReply(int status, const char* body) {
  routing::ServiceReply reply;
  reply.status = status;
  reply.body = body;
  if (status == 0) reply.error = QStringLiteral("Connection refused");
  return reply;
}

// Makes a line whose points all differ, moving 0.001 degrees of latitude and 0.002 of longitude
// per step: index 3 is about 52.003, 4.806. The line and cache cases use only its length and the
// fact that it can be repeated exactly.
std::vector<LatLng> routeRulesLine(int count) {
  std::vector<LatLng> points;
  for (int i = 0; i < count; ++i) points.push_back({52.0 + i * 0.001, 4.8 + i * 0.002});
  return points;
}

}  // namespace

// Lets an outcome travel through a test table, whose cells are stored as QVariant. The macro has
// to stand outside any namespace and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(routing::Outcome)

class TestMovexaRouteRules final : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs a slot ending in _data first and then calls the slot of the same name once per
  // row. The rows ask for the shortest text that reads back as the same double, with ".0" added to
  // whole numbers.
  void coordinateText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("whole keeps .0") << 4.0 << "4.0";
    QTest::addRow("negative whole") << -12.0 << "-12.0";
    QTest::addRow("zero") << 0.0 << "0.0";
    QTest::addRow("shortest, not rounded") << 52.373112345678 << "52.373112345678";
    QTest::addRow("no float noise") << 0.1 << "0.1";
    // In doubles this sum is not 0.3. The long text must come through, which shows that the value
    // is not rounded to a fixed number of digits.
    QTest::addRow("sum with noise kept") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::addRow("negative fraction") << -73.98513 << "-73.98513";
  }
  void coordinateText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(routing::coordinateText(value), text);
  }

  // LatLng is filled latitude first, while the path wants longitude first with a semicolon between
  // points: {52.3731, 4.8922} becomes "4.8922,52.3731". Swapped numbers would still look like a
  // valid position, so the order is pinned here.
  void coordinatePathIsLongitudeFirst() {
    QCOMPARE(routing::coordinatePath({52.3731, 4.8922}, {51.0, -0.5}),
             QStringLiteral("4.8922,52.3731;-0.5,51.0"));
  }

  void encodeUriComponent_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addRow("blank") << "Damrak 1" << QByteArray("Damrak%201");
    // These marks stay as they are, as in JavaScript's encodeURIComponent. QUrl::toPercentEncoding
    // with its default arguments would escape "!", "*", "'" and the parentheses, so that call
    // alone does not satisfy this row.
    QTest::addRow("marks that stay") << "a-b_c.d!e~f*g'h(i)" << QByteArray("a-b_c.d!e~f*g'h(i)");
    QTest::addRow("comma and reserved")
        << "1, 2/3?&=+#" << QByteArray("1%2C%202%2F3%3F%26%3D%2B%23");
    // Escapes are made per UTF-8 byte, not per character: "ß" is the two bytes C3 9F and gives
    // "%C3%9F".
    QTest::addRow("utf-8 bytes") << QString::fromUtf8("Straße ü")
                                 << QByteArray("Stra%C3%9Fe%20%C3%BC");
    // The percent sign is escaped too, so text that is already encoded would be encoded a second
    // time. Callers have to pass raw text.
    QTest::addRow("percent itself") << "100%" << QByteArray("100%25");
  }
  void encodeUriComponent() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(routing::encodeUriComponent(text), encoded);
  }

  void addressSearchText_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addRow("full")
        << R"({"street":"Damrak","house_number":"1","zip_code":"1012 LG","city":"Amsterdam","country":"NL"})"
        << "Damrak 1, 1012 LG Amsterdam, NL";
    // Separators stay when a part is missing. Without a zip code the blank that follows it
    // remains, hence two blanks before "Köln". The house number may be a JSON number, and the
    // country comes from the second argument.
    QTest::addRow("no country is Germany")
        << R"({"street":"Hauptstr.","house_number":5,"city":"Köln"})"
        << QString::fromUtf8("Hauptstr. 5,  Köln, Germany");
    // With no parts at all only the fixed blanks and commas remain, followed by the default
    // country. The text is therefore never empty, and a caller can't use emptiness to detect a
    // missing address.
    QTest::addRow("empty record") << "{}"
                                  << " ,  , Germany";
  }
  void addressSearchText() {
    QFETCH(QString, address);
    QFETCH(QString, text);
    QCOMPARE(routing::addressSearchText(tellumo::parseJsonValue(address.toStdString()),
                                        QStringLiteral("Germany")),
             text);
  }

  // Every request goes to the configured base with its own scheme; nothing is forced to plain
  // HTTP, and the query is sent exactly as built.
  void urlsKeepTheConfiguredBase() {
    // The routing base has a path of its own and a trailing slash. The expected URLs keep "osrm"
    // and have a single slash after it, so joining must neither drop the path nor double the
    // slash.
    tellumo::test::TestConfig config(QStringLiteral("http://127.0.0.1:9"),
                                     Json{{"routing_url", "https://routing.tellumo.example/osrm/"},
                                          {"geocoding_url", "https://geocoding.tellumo.example"}});
    QCOMPARE(routing::previewLegUrl({52.5, 4.0}, {51.9225, 4.4792}).toString(QUrl::FullyEncoded),
             QStringLiteral(
                 "https://routing.tellumo.example/osrm/route/v1/driving/4.0,52.5;4.4792,51.9225"
                 "?overview=full&geometries=geojson&annotations=true&steps=true"));
    // The distance request asks for no geometry, because readRoadDistance needs only the total.
    // The preview request above asks for the full line as GeoJSON, which readPreviewLeg turns into
    // points.
    QCOMPARE(
        routing::roadDistanceUrl({52.5, 4.0}, {51.9, 4.4}).toString(QUrl::FullyEncoded),
        QStringLiteral("https://routing.tellumo.example/osrm/route/v1/driving/4.0,52.5;4.4,51.9"
                       "?overview=false"));
    // Comparing the fully encoded form shows whether QUrl changed the query. The comma must stay
    // "%2C", and a second round of encoding would show up as "%252C".
    QCOMPARE(
        routing::addressSearchUrl(QStringLiteral("Rue d'Italie (2), Paris"))
            .toString(QUrl::FullyEncoded),
        QStringLiteral("https://geocoding.tellumo.example/search?q=Rue%20d'Italie%20(2)%2C%20Paris"
                       "&format=json&limit=1"));
    // This config is made while the first one is still in scope, and the next URL must already use
    // it. The base therefore has to be looked up for each URL and not remembered from an earlier
    // call.
    tellumo::test::TestConfig plain(QStringLiteral("http://127.0.0.1:9"),
                                    Json{{"routing_url", "http://127.0.0.1:3006/routing"}});
    QVERIFY(routing::previewLegUrl({1, 2}, {3, 4})
                .toString()
                .startsWith("http://127.0.0.1:3006/routing/route/v1/driving/2.0,1.0;4.0,3.0?"));
  }

  // A leg is either usable or empty: every row without points also expects 0 km and 0 minutes, so
  // a failed leg adds nothing when totals are summed.
  void previewLegReader_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("minutes");
    // The service counts in metres and seconds: 12500 becomes 12.5 km and 900 becomes 15 minutes.
    // The last pair has latitude 95, which is out of range, yet still counts as a point because
    // the reader does not check ranges.
    QTest::addRow("route")
        << 200
        << R"({"code":"Ok","routes":[{"geometry":{"coordinates":[[4.9,52.3],[4.8,52.4],[4.7,95.0]]},"distance":12500,"duration":900}]})"
        << 3 << 12.5 << 15.0;
    // Only the status and the shape of the body decide here, so "NoRoute" does not matter. Totals
    // written as numeric text are accepted: "1000" gives 1 km and "60" gives 1 minute.
    QTest::addRow("code not looked at")
        << 200
        << R"({"code":"NoRoute","routes":[{"geometry":{"coordinates":[[4.9,52.3]]},"distance":"1000","duration":"60"}]})"
        << 1 << 1.0 << 1.0;
    // Unreadable totals fall back to 0 but the points are kept, so the line can still be drawn.
    QTest::addRow("totals not numbers")
        << 200
        << R"({"routes":[{"geometry":{"coordinates":[[4.9,52.3]]},"distance":"far","duration":null}]})"
        << 1 << 0.0 << 0.0;
    // One pair with a single number empties the whole leg, including totals that could be read.
    // Skipping just that pair would give a line with a gap nobody notices.
    QTest::addRow("malformed pair spoils the leg")
        << 200
        << R"({"routes":[{"geometry":{"coordinates":[[4.9,52.3],[4.8]]},"distance":1000,"duration":60}]})"
        << 0 << 0.0 << 0.0;
    QTest::addRow("no routes") << 200 << R"({"code":"Ok"})" << 0 << 0.0 << 0.0;
    QTest::addRow("empty routes") << 200 << R"({"code":"Ok","routes":[]})" << 0 << 0.0 << 0.0;
    QTest::addRow("no geometry") << 200 << R"({"routes":[{"distance":5}]})" << 0 << 0.0 << 0.0;
    // The body would give a point, so this row fails if the status is not checked before the body
    // is used.
    QTest::addRow("status 500")
        << 500 << R"({"routes":[{"geometry":{"coordinates":[[4.9,52.3]]},"distance":1000}]})" << 0
        << 0.0 << 0.0;
    QTest::addRow("not JSON") << 200 << "<html>" << 0 << 0.0 << 0.0;
    QTest::addRow("no answer") << 0 << "" << 0 << 0.0 << 0.0;
  }
  void previewLegReader() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, points);
    QFETCH(double, km);
    QFETCH(double, minutes);
    // The temporary from toUtf8 lives until the end of this whole statement, so the pointer stays
    // valid while the reply is built and read.
    const routing::PreviewLeg leg =
        routing::readPreviewLeg(routeRulesReply(status, body.toUtf8().constData()));
    QCOMPARE(int(leg.routePoints.size()), points);
    QCOMPARE(leg.distance, km);
    QCOMPARE(leg.duration, minutes);
    // The guard avoids indexing an empty list. A new row with points must begin with the pair
    // [4.9,52.3], because that first point is fixed here and not a column.
    if (points > 0) QCOMPARE(leg.routePoints[0], (LatLng{52.3, 4.9}));
  }

  // Value carries a distance, None means the service answered without one, and Error means no
  // usable answer. This reader is stricter than the preview one: the code must be "Ok" and the
  // distance must be a JSON number.
  void roadDistanceReader_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<routing::Outcome>("outcome");
    QTest::addColumn<double>("km");
    QTest::addRow("distance") << 200 << R"({"code":"Ok","routes":[{"distance":74812.3}]})"
                              << routing::Outcome::Value << 74.8123;
    QTest::addRow("other code") << 200 << R"({"code":"NoRoute","routes":[{"distance":5}]})"
                                << routing::Outcome::None << 0.0;
    QTest::addRow("no route") << 200 << R"({"code":"Ok","routes":[]})" << routing::Outcome::None
                              << 0.0;
    QTest::addRow("status 400") << 400 << R"({"code":"InvalidQuery"})" << routing::Outcome::None
                                << 0.0;
    // A bad status settles the outcome before the body is parsed. The same kind of unreadable body
    // with status 200 is an Error, as the "not JSON" row shows.
    QTest::addRow("error page on 502") << 502 << "<html>" << routing::Outcome::None << 0.0;
    QTest::addRow("distance as text")
        << 200 << R"({"code":"Ok","routes":[{"distance":"5"}]})" << routing::Outcome::Error << 0.0;
    QTest::addRow("not JSON") << 200 << "{\"code\":\"Ok\",\"rou" << routing::Outcome::Error << 0.0;
    QTest::addRow("no connection") << 0 << "" << routing::Outcome::Error << 0.0;
  }
  void roadDistanceReader() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(routing::Outcome, outcome);
    QFETCH(double, km);
    const routing::RoadDistance road =
        routing::readRoadDistance(routeRulesReply(status, body.toUtf8().constData()));
    QCOMPARE(road.outcome, outcome);
    // Checked for every outcome, so None and Error must leave the distance at 0.
    QCOMPARE(road.km, km);
  }

  void addressSearchReader_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<routing::Outcome>("outcome");
    // Only the first hit counts. The second one, at 1, 1, is there so that taking the last hit
    // would fail.
    QTest::addRow("found") << 200 << R"([{"lat":"52.3731","lon":"4.8922"},{"lat":"1","lon":"1"}])"
                           << routing::Outcome::Value;
    QTest::addRow("nothing found") << 200 << "[]" << routing::Outcome::None;
    QTest::addRow("status 503") << 503 << "[]" << routing::Outcome::None;
    // The search service sends coordinates as text, and a JSON number is not accepted in its
    // place, even when the other coordinate is well formed.
    QTest::addRow("lat a number") << 200 << R"([{"lat":52.37,"lon":"4.89"}])"
                                  << routing::Outcome::Error;
    QTest::addRow("lat not numeric")
        << 200 << R"([{"lat":"north","lon":"4.89"}])" << routing::Outcome::Error;
    QTest::addRow("an object") << 200 << R"({"lat":"52","lon":"4"})" << routing::Outcome::Error;
    QTest::addRow("no connection") << 0 << "" << routing::Outcome::Error;
  }
  void addressSearchReader() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(routing::Outcome, outcome);
    const routing::AddressPosition found =
        routing::readAddressSearch(routeRulesReply(status, body.toUtf8().constData()));
    QCOMPARE(found.outcome, outcome);
    // The position is compared only for Value. For the other outcomes these tests promise nothing
    // about it, so callers must look at the outcome first.
    if (outcome == routing::Outcome::Value) QCOMPARE(found.position, (LatLng{52.3731, 4.8922}));
  }

  void routeDuration_data() {
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QString>("text");
    QTest::addRow("30") << 30.0 << "30 min";
    QTest::addRow("0") << 0.0 << "0 min";
    QTest::addRow("59.4 rounds down") << 59.4 << "59 min";
    // Minutes are rounded before they are split into hours: 59.6 becomes 60 and then "1 h".
    // Splitting first would give "60 min".
    QTest::addRow("59.6 is an hour") << 59.6 << "1 h";
    QTest::addRow("half rounds up") << 0.5 << "1 min";
    QTest::addRow("125") << 125.0 << "2 h 5 min";
    QTest::addRow("120") << 120.0 << "2 h";
    // 1439.5 rounds to 1440 minutes, which is 24 hours. Hours are not carried over into days.
    QTest::addRow("1439.5") << 1439.5 << "24 h";
  }
  void routeDuration() {
    QFETCH(double, minutes);
    QFETCH(QString, text);
    QCOMPARE(formatRouteDuration(minutes), text);
  }

  // The zoom follows the larger of the two ranges times 1.5: 0.3 gives a span of 0.45 and zoom 8,
  // 0.4 gives 0.6 and zoom 7. A single point has span 0 and gets the same zoom 12 as a span of
  // 0.03.
  void cameraTarget_data() {
    QTest::addColumn<double>("latRange");
    QTest::addColumn<double>("lngRange");
    QTest::addColumn<double>("zoom");
    QTest::addRow("0.3 by 0.1: span 0.45") << 0.3 << 0.1 << 8.0;
    QTest::addRow("wide") << 0.1 << 0.4 << 7.0;
    QTest::addRow("span 0.15") << 0.1 << 0.0 << 9.0;
    QTest::addRow("span 0.075") << 0.05 << 0.0 << 10.0;
    QTest::addRow("span 0.03") << 0.0 << 0.02 << 12.0;
    QTest::addRow("one point") << 0.0 << 0.0 << 12.0;
  }
  void cameraTarget() {
    QFETCH(double, latRange);
    QFETCH(double, lngRange);
    QFETCH(double, zoom);
    // The line returns to its starting point, so the centre has to come from the bounds. The
    // midpoint of first and last point, or the mean of all three, would be off whenever a range is
    // not zero.
    const auto target =
        routeCameraTarget({{52.0, 4.0}, {52.0 + latRange, 4.0 + lngRange}, {52.0, 4.0}});
    QVERIFY(target);
    QCOMPARE(target->zoom, zoom);
    QCOMPARE(target->centre, (LatLng{52.0 + latRange / 2, 4.0 + lngRange / 2}));
    QVERIFY(!routeCameraTarget({}));
  }

  void cameraEase() {
    QCOMPARE(routeCameraEase(0), 0.0);
    QCOMPARE(routeCameraEase(30), 1.0);
    // Halfway the curve is at 0.875, which is 1 - 0.5³, so it starts fast and slows towards 30.
    // The small tolerance leaves room for floating-point rounding.
    QVERIFY(std::abs(routeCameraEase(15) - 0.875) < 1e-12);
  }

  // The count is the share of points, rounded with halves going up (5 at 0.5 is 2.5, so 3), and at
  // least two because a line needs two ends. That minimum must not exceed the points there are:
  // one point stays one.
  void drawnPoints_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("drawn");
    QTest::addRow("half of 100") << 100 << 0.5 << 50;
    QTest::addRow("start holds two") << 100 << 0.0 << 2;
    QTest::addRow("all") << 100 << 1.0 << 100;
    QTest::addRow("half rounds up") << 5 << 0.5 << 3;
    QTest::addRow("one point") << 1 << 1.0 << 1;
  }
  void drawnPoints() {
    QFETCH(int, count);
    QFETCH(double, progress);
    QFETCH(int, drawn);
    QCOMPARE(int(drawnPointCount(std::size_t(count), progress)), drawn);
  }

  void threeLines() {
    const std::vector<MapPolyline> lines = routeLines(routeRulesLine(100), 0.5);
    // QCOMPARE leaves the function when it fails, so the loop below indexes the list only if it
    // really holds three lines.
    QCOMPARE(lines.size(), 3u);
    const double widths[3] = {10, 7, 5};
    const QColor colours[3] = {Qt::black, Qt::white, Qt::black};
    const double opacities[3] = {0.2, 1.0, 1.0};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(lines[i].points.size(), 50u);
      QCOMPARE(lines[i].width, widths[i]);
      QCOMPARE(lines[i].colour, colours[i]);
      QCOMPARE(lines[i].opacity, opacities[i]);
      QCOMPARE(lines[i].cap, Qt::RoundCap);
      QCOMPARE(lines[i].join, Qt::RoundJoin);
    }
    // A single point can't form a line, so the result is empty instead of three lines with one
    // point each.
    QVERIFY(routeLines(routeRulesLine(1), 1.0).empty());
  }

  // Rebuilt only when the points (exactly) or the progress change.
  void lineCache() {
    RouteLineCache cache;
    std::vector<LatLng> points = routeRulesLine(10);
    bool rebuilt = false;
    QCOMPARE(cache.lines(points, 1.0, &rebuilt).size(), 3u);
    QVERIFY(rebuilt);
    (void)cache.lines(points, 1.0, &rebuilt);
    // The flag was true after the first call, so the cache has to write false itself. Leaving it
    // alone on a hit would fail here.
    QVERIFY(!rebuilt);
    QCOMPARE(cache.builds(), 1);
    // Moves one longitude by the smallest step a double can take. A comparison with a tolerance
    // would miss it and return the old lines.
    points[7].longitude = std::nextafter(points[7].longitude, 10.0);
    (void)cache.lines(points, 1.0, &rebuilt);
    QVERIFY(rebuilt);
    (void)cache.lines(points, 0.4, &rebuilt);
    QVERIFY(rebuilt);
    // The three builds are the first call, the moved point and the new progress; the repeated call
    // added none.
    QCOMPARE(cache.builds(), 3);
    QVERIFY(cache.lines({}, 1.0, &rebuilt).empty());
    QVERIFY(rebuilt);
    // Emptied: the same points again build anew.
    (void)cache.lines(points, 0.4, &rebuilt);
    QVERIFY(rebuilt);
  }

  // Numbers and numeric texts are both accepted, but only under "lat" and "lng". A coordinate of 0
  // counts as not set, even when the other one is good.
  void ownDeliveryPosition_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("found");
    QTest::addRow("numbers") << R"({"lat":51.9225,"lng":4.4792})" << true;
    QTest::addRow("numeric texts") << R"({"lat":"51.9225","lng":"4.4792"})" << true;
    QTest::addRow("text null") << R"({"lat":"null","lng":"4.4792"})" << false;
    QTest::addRow("zero") << R"({"lat":0,"lng":4.4792})" << false;
    QTest::addRow("only latitude/longitude keys")
        << R"({"latitude":51.9,"longitude":4.4})" << false;
    QTest::addRow("not numbers") << R"({"lat":"north","lng":"east"})" << false;
  }
  void ownDeliveryPosition() {
    QFETCH(QString, address);
    QFETCH(bool, found);
    // The namespace is needed because this slot has the same name and would otherwise hide the
    // function under test.
    const auto position =
        movexamap::ownDeliveryPosition(tellumo::parseJsonValue(address.toStdString()));
    QCOMPARE(bool(position), found);
    if (found) QCOMPARE(*position, (LatLng{51.9225, 4.4792}));
  }

  void deliveryText_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addRow("ready line") << R"({"address":"  Coolsingel 40 ","street":"x"})"
                                << "Coolsingel 40";
    QTest::addRow("parts")
        << R"({"street":"Damrak","house_number":1,"zip_code":"1012  LG","city":"Amsterdam"})"
        << "Damrak 1, 1012 LG Amsterdam";
    // The missing parts leave "Damrak , " with trailing blanks, which are then trimmed, while the
    // comma stays. Runs of blanks are also reduced to one, as the zip code in the row above shows;
    // addressSearchText keeps them.
    QTest::addRow("only a street") << R"({"street":"Damrak"})"
                                   << "Damrak ,";
    // The separators alone would leave a lone comma, so the fallback must depend on the parts
    // being empty and not on the joined text.
    QTest::addRow("nothing") << "{}"
                             << "Delivery";
    QTest::addRow("no address") << "null"
                                << "Delivery";
  }
  void deliveryText() {
    QFETCH(QString, address);
    QFETCH(QString, text);
    QCOMPARE(routeDeliveryAddressText(tellumo::parseJsonValue(address.toStdString()),
                                      QStringLiteral("Delivery")),
             text);
  }
};

// The class is declared in a .cpp file, so the moc output has to be included below, after the
// class is complete.
TELLUMO_TEST_MAIN(TestMovexaRouteRules)
#include "test_movexa_route_rules.moc"
