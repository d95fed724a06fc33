// The navigation screen's requests to the route service over real HTTP to the stand-in: what
// each form sends, how form 1 fails and what it writes, how forms 2 and 3 fall back, and the
// maneuver texts.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/navigation_modal/route_geometry.h"
#include "modules/movexa/navigation_modal/route_instructions.h"
#include "navigation_test_support.h"
#include "shared/services/app_localizations.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::test::waitForTask;

namespace {

// Latitude comes first in LatLng, but the service's paths and geometry put longitude first. The
// expected path in formsAsTheServiceSeesThem spells out these two points and has to change with
// them.
const LatLng kAmsterdam{52.3731, 4.8922};
const LatLng kHaarlem{52.3874, 4.6462};
const char* kRoutePattern = "/routing/route/v1/driving/:coordinates";

// The texts form 1 leaves behind when a request fails. They contain no distance, unlike the
// offline guidance the route builder writes.
QStringList genericInstructions() {
  return {"Head towards your destination", "Follow the main roads",
          "Turn when necessary based on GPS", "You will arrive at your destination"};
}

}  // namespace

// Form 1, _fetchRealRoute, writes the route into the state and returns an error text that is empty
// on success. Forms 2 and 3, _fetchRoutePoints and _fetchRouteWithMetrics, return their result and
// hide failures behind an approximate route. The value from waitForTask is checked before it is
// dereferenced, because it may hold nothing.
class TestNavigationRouteService final : public QObject {
  Q_OBJECT

  std::unique_ptr<tellumo::test::NavigationEnvironment> _env;

 private slots:
  // Each case: a signed-in driver, no faults, the full waits and an empty request record.
  void init() { _env = std::make_unique<tellumo::test::NavigationEnvironment>(); }
  void cleanup() { _env.reset(); }

  // Form 1 alone asks for steps, since it is the one that writes instructions. Forms 2 and 3 send
  // the same query and differ just in their headers.
  void formsAsTheServiceSeesThem_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("userAgent");
    QTest::addColumn<QString>("accept");
    QTest::addRow("1 with steps") << 1
                                  << "overview=full&geometries=geojson&steps=true&alternatives=false"
                                  << "TellumoBusinessApp/1.0"
                                  << "application/json";
    QTest::addRow("2 segment") << 2 << "overview=full&geometries=geojson&alternatives=false"
                               << "TellumoBusinessApp/1.0"
                               << "application/json";
    // The totals form names no agent of its own and asks for no type.
    QTest::addRow("3 totals") << 3 << "overview=full&geometries=geojson&alternatives=false"
                              << "" << "";
  }
  void formsAsTheServiceSeesThem() {
    QFETCH(int, form);
    QFETCH(QString, query);
    QFETCH(QString, userAgent);
    QFETCH(QString, accept);
    NavigationModalState state;
    if (form == 1) {
      QVERIFY(waitForTask(state._fetchRealRoute(kAmsterdam, kHaarlem)));
    } else if (form == 2) {
      QVERIFY(waitForTask(state._fetchRoutePoints(kAmsterdam, kHaarlem)));
    } else {
      QVERIFY(waitForTask(state._fetchRouteWithMetrics(kAmsterdam, kHaarlem)));
    }
    const auto requests = _env->routeRequests();
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(QString::fromStdString(requests[0].path),
             QStringLiteral("/routing/route/v1/driving/4.8922,52.3731;4.6462,52.3874"));
    QCOMPARE(QString::fromStdString(requests[0].query), query);
    // An empty expectation means the app sets no agent, not that the header is missing: the
    // network library may send one of its own. So the check is that the app's name is absent. The
    // accept header is treated in the same way below.
    if (userAgent.isEmpty()) {
      QVERIFY(!QString::fromStdString(requests[0].userAgent).startsWith("Tellumo"));
    } else {
      QCOMPARE(QString::fromStdString(requests[0].userAgent), userAgent);
    }
    if (accept.isEmpty()) {
      QVERIFY(QString::fromStdString(requests[0].accept) != "application/json");
    } else {
      QCOMPARE(QString::fromStdString(requests[0].accept), accept);
    }
    // A driver is signed in during these cases, so this shows that the session's credentials are
    // not passed on to the route service.
    QVERIFY(!requests[0].authorization);
  }

  void roadRouteWritesTheRoute() {
    NavigationModalState state;
    const auto error = waitForTask(state._fetchRealRoute(kAmsterdam, kHaarlem));
    QVERIFY(error);
    // A result that is present but empty means success; the same value carries the error text when
    // the request fails.
    QCOMPARE(*error, QString());
    QVERIFY(state._routePoints.size() > 2);
    QCOMPARE(state._routePoints.front(), kAmsterdam);
    QCOMPARE(state._routePoints.back(), kHaarlem);
    QCOMPARE(state._trafficColors.size(), state._routePoints.size() - 1);
    // The stand-in's steps: depart (dropped), a slight left, a roundabout exit, the arrival.
    QCOMPARE(state._routeInstructions,
             (QStringList{"Turn Left", "Take the 2nd exit at the roundabout",
                          "You have arrived at your destination"}));
    const auto totals = waitForTask(routing::fetchRouteSegment(kAmsterdam, kHaarlem, false));
    QVERIFY(totals && totals->found);
    QCOMPARE(state._totalDistance, AppSettings::instance().formatDistance(totals->distance / 1000));
    QCOMPARE(state._estimatedArrival,
             navigation::formatDuration(int(navigation::roundHalfAway(totals->duration / 60))));
  }

  void roadRouteFailures_data() {
    QTest::addColumn<QString>("body");  // the answer's body in place of the route, or empty
    QTest::addColumn<int>("status");    // a failing status in place of the route, or 0
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<double>("endLatitude");
    QTest::addColumn<QString>("error");
    QTest::addRow("503") << "" << 503 << 0 << kHaarlem.latitude << "OSRM API failed: 503";
    QTest::addRow("NoRoute with 200")
        << R"({"code":"NoRoute","message":"Impossible route between points"})" << 0 << 0
        << kHaarlem.latitude << "No route found: NoRoute - Impossible route between points";
    QTest::addRow("no message") << R"({"code":"InvalidQuery"})" << 0 << 0 << kHaarlem.latitude
                                << "No route found: InvalidQuery - Unknown error";
    QTest::addRow("Ok without routes") << R"({"code":"Ok","routes":[]})" << 0 << 0
                                       << kHaarlem.latitude
                                       << "No route found: Ok - Unknown error";
    QTest::addRow("no geometry") << R"({"code":"Ok","routes":[{"distance":5,"duration":1}]})" << 0
                                 << 0 << kHaarlem.latitude << "No route geometry found in response";
    QTest::addRow("only latitude 95")
        << R"({"code":"Ok","routes":[{"geometry":{"coordinates":[[4.9,95],[4.9,96]]}}]})" << 0 << 0
        << kHaarlem.latitude << "No valid route coordinates found";
    QTest::addRow("roadless area") << "" << 0 << 0 << 55.0 << "OSRM API failed: 400";
    QTest::addRow("time-out") << "" << 0 << 3000 << kHaarlem.latitude
                              << "Network timeout after 30 seconds - using offline route";
  }
  void roadRouteFailures() {
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(double, endLatitude);
    QFETCH(QString, error);
    tellumo::devserver::Fault fault;
    fault.status = status;
    fault.delayMs = delayMs;
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    if (status || delayMs || !body.isEmpty()) _env->server.server().setFault(kRoutePattern, fault);
    // The wait is cut to 300 ms against an answer delayed by 3000 ms, so the row times out
    // quickly. The "30 seconds" in the expected message is fixed text and does not follow the
    // shortened wait.
    if (delayMs) routing::setGuidanceWaitForTesting(300);
    NavigationModalState state;
    // A marker from an earlier route, so the comparison below proves that a failure replaces the
    // instructions. Points and distance, by contrast, keep their initial values.
    state._routeInstructions = QStringList{"old"};
    const auto result = waitForTask(state._fetchRealRoute(kAmsterdam, {endLatitude, 4.0}));
    QVERIFY(result);
    QCOMPARE(*result, error);
    QCOMPARE(state._routeInstructions, genericInstructions());
    QVERIFY(state._routePoints.empty());
    QCOMPARE(state._totalDistance, QStringLiteral("Loading..."));
  }

  // Of the six entries, two survive: [4.9,52.0] and [4.91,52.01], stored latitude first. Latitude
  // 95 and longitude 181 are out of range, [4.92] has no second number and "x" is no pair. The
  // totals are still read from the answer: 1500 m becomes "1.5 km" and 120 s becomes "2 min".
  void roadRouteSkipsPairsOutOfRange() {
    tellumo::devserver::Fault fault;
    fault.replaceBody =
        R"({"code":"Ok","routes":[{"distance":1500,"duration":120,)"
        R"("geometry":{"coordinates":[[4.9,52.0],[4.9,95],[181,52],[4.91,52.01],[4.92],"x"]}}]})";
    _env->server.server().setFault(kRoutePattern, fault);
    NavigationModalState state;
    const auto result = waitForTask(state._fetchRealRoute(kAmsterdam, kHaarlem));
    QVERIFY(result && result->isEmpty());
    QCOMPARE(state._routePoints, (std::vector<LatLng>{{52.0, 4.9}, {52.01, 4.91}}));
    QCOMPARE(state._totalDistance, QStringLiteral("1.5 km"));
    QCOMPARE(state._estimatedArrival, QStringLiteral("2 min"));
    // No legs: no instructions, the route stays.
    QVERIFY(state._routeInstructions.isEmpty());
  }

  // A point at 0, 0 counts as unset and has its own message for each end. The range check covers
  // the other cases, with limits of 90 degrees for latitude and 180 for longitude.
  void invalidEndsSendNothing_data() {
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<QString>("error");
    QTest::addRow("no start") << 0.0 << 0.0 << 52.0 << 4.0 << "Invalid start coordinates";
    QTest::addRow("no end") << 52.0 << 4.0 << 0.0 << 0.0 << "Invalid end coordinates";
    QTest::addRow("latitude 95") << 95.0 << 4.0 << 52.0 << 4.0 << "Invalid coordinate range";
    QTest::addRow("longitude -181") << 52.0 << 4.0 << 52.0 << -181.0 << "Invalid coordinate range";
  }
  void invalidEndsSendNothing() {
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(QString, error);
    NavigationModalState state;
    // Ends rejected before sending leave the old instructions in place, unlike a failed request,
    // which replaces them with the generic ones.
    state._routeInstructions = QStringList{"kept"};
    const auto result = waitForTask(state._fetchRealRoute({lat1, lng1}, {lat2, lng2}));
    QVERIFY(result);
    QCOMPARE(*result, error);
    QCOMPARE(state._routeInstructions, QStringList{"kept"});
    // The segment form takes the approximate route without asking either.
    const auto points = waitForTask(state._fetchRoutePoints({lat1, lng1}, {lat2, lng2}));
    QVERIFY(points);
    QCOMPARE(*points, navigation::generateSimpleRoute({lat1, lng1}, {lat2, lng2}));
    QVERIFY(_env->routeRequests().empty());
  }

  // Status 0 keeps the answer a success, so those rows test the body alone: an error code, a
  // geometry with no usable pair, and text that does not parse.
  void segmentsFallBack_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addRow("503") << 503 << "";
    QTest::addRow("NoRoute with 200") << 0 << R"({"code":"NoRoute","routes":[]})";
    QTest::addRow("only latitude 95")
        << 0 << R"({"code":"Ok","routes":[{"geometry":{"coordinates":[[4.9,95]]}}]})";
    QTest::addRow("not JSON") << 0 << "<html>";
  }
  void segmentsFallBack() {
    QFETCH(int, status);
    QFETCH(QString, body);
    tellumo::devserver::Fault fault;
    fault.status = status;
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault(kRoutePattern, fault);
    NavigationModalState state;
    const auto points = waitForTask(state._fetchRoutePoints(kAmsterdam, kHaarlem));
    QVERIFY(points);
    QCOMPARE(*points, navigation::generateSimpleRoute(kAmsterdam, kHaarlem));
    // The metrics fall back to the straight line for the distance as well as for the points, so
    // the figures agree with the line that is drawn.
    const auto metrics = waitForTask(state._fetchRouteWithMetrics(kAmsterdam, kHaarlem));
    QVERIFY(metrics);
    const double d = navigation::calculateDistance(kAmsterdam, kHaarlem);
    QCOMPARE(metrics->points, navigation::generateSimpleRoute(kAmsterdam, kHaarlem));
    QCOMPARE(metrics->distance, d);
    // One minute a kilometre.
    QCOMPARE(metrics->duration, d / 1000 * 60);
    // The fault is still set for the second call, so a count of two shows that both forms asked
    // the service once and did not retry before falling back.
    QCOMPARE(_env->server.server().requestCount(kRoutePattern), 2);
  }

  // With an unknown end the totals are zero, so a sum over several legs is not distorted by a
  // distance measured from 0, 0. The points are still the approximate route.
  void metricsOfAnUnknownEnd() {
    NavigationModalState state;
    const auto metrics = waitForTask(state._fetchRouteWithMetrics({}, kHaarlem));
    QVERIFY(metrics);
    QCOMPARE(metrics->distance, 0.0);
    QCOMPARE(metrics->duration, 0.0);
    QCOMPARE(metrics->points, navigation::generateSimpleRoute({}, kHaarlem));
    // This has to come before the next fetch, which does send a request. That fetch shows the
    // contrast: a road distance longer than the straight line.
    QVERIFY(_env->routeRequests().empty());
    const auto road = waitForTask(state._fetchRouteWithMetrics(kAmsterdam, kHaarlem));
    QVERIFY(road && road->distance > navigation::calculateDistance(kAmsterdam, kHaarlem));
    QCOMPARE(road->points.front(), kAmsterdam);
  }

  // The modifier counts just for the type "turn": "continue" with "left" still reads as straight
  // on, and a fork has one fixed text whichever side is given. Exit numbers are found in the
  // instruction text without regard to case, and a fourth exit gets the unnumbered wording. Types
  // are matched exactly, so "Turn" falls through to the general text.
  void maneuvers_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("text");
    QTest::addRow("depart") << "depart" << "" << "Head north" << "Start your journey";
    QTest::addRow("turn slight left") << "turn" << "slight left" << "" << "Turn Left";
    QTest::addRow("turn sharp right") << "turn" << "sharp right" << "" << "Turn Right";
    QTest::addRow("turn straight") << "turn" << "straight" << "" << "Continue Straight";
    QTest::addRow("turn uturn, no text") << "turn" << "uturn" << "" << "Turn";
    QTest::addRow("turn uturn with text") << "turn" << "uturn" << "Make a U-turn" << "Make a U-turn";
    QTest::addRow("turn, text says left") << "turn" << "" << "Bear LEFT" << "Turn Left";
    QTest::addRow("new name") << "new name" << "" << "" << "Continue on the road";
    QTest::addRow("continue") << "continue" << "left" << "" << "Continue Straight";
    QTest::addRow("arrive") << "arrive" << "" << "" << "You have arrived at your destination";
    QTest::addRow("merge") << "merge" << "" << "" << "Merge onto the main road";
    QTest::addRow("on ramp") << "on ramp" << "" << "" << "Take the on-ramp";
    QTest::addRow("off ramp") << "off ramp" << "" << "" << "Take the exit";
    QTest::addRow("fork left") << "fork" << "left" << "Keep left" << "At the fork, keep right";
    QTest::addRow("end of road") << "end of road" << "" << "" << "At the end of the road, turn";
    QTest::addRow("roundabout") << "roundabout" << "" << "" << "Enter the roundabout";
    QTest::addRow("rotary") << "rotary" << "" << "" << "Enter the roundabout";
    QTest::addRow("1st exit") << "roundabout turn" << "" << "Take the 1st exit"
                              << "Take the 1st exit at the roundabout";
    QTest::addRow("3rd exit") << "roundabout turn" << "" << "take the 3RD exit"
                              << "Take the 3rd exit at the roundabout";
    QTest::addRow("4th exit") << "roundabout turn" << "" << "Take the 4th exit"
                              << "Take the exit at the roundabout";
    QTest::addRow("notification") << "notification" << "" << "" << "Road name changes";
    QTest::addRow("use lane, no text") << "use lane" << "" << "" << "Follow the route";
    QTest::addRow("exit roundabout") << "exit roundabout" << "" << "Exit the roundabout"
                                     << "Exit the roundabout";
    QTest::addRow("case of the type matters") << "Turn" << "" << "" << "Follow the route";
  }
  void maneuvers() {
    QFETCH(QString, type);
    QFETCH(QString, modifier);
    QFETCH(QString, instruction);
    QFETCH(QString, text);
    const AppLocalizations& l10n = AppLocalizations::english();
    // A turn takes two passes: turnInstruction settles the direction from the modifier or the
    // text, and its result goes into convertOsrmInstruction as the instruction. Other types go in
    // with their text unchanged and their modifier unused.
    const QString step =
        type == u"turn" ? navigation::turnInstruction(modifier, instruction, l10n) : instruction;
    QCOMPARE(navigation::convertOsrmInstruction(type, step, l10n), text);
  }

  // Comparing with the German table alone would also pass if that table held the English words, so
  // the text is first checked to differ from the English one.
  void germanTexts() {
    const AppLocalizations german(Locale(QStringLiteral("de"), QString()));
    QVERIFY(navigation::convertOsrmInstruction("turn", "left", german) != "Turn Left");
    QCOMPARE(navigation::convertOsrmInstruction("turn", "left", german),
             german.tr(QStringLiteral("turnLeft")));
  }
};

// The generated moc code is included after the class, because a Q_OBJECT class declared in a
// source file has no header to carry it.
TELLUMO_TEST_MAIN(TestNavigationRouteService)
#include "test_navigation_route_service.moc"
