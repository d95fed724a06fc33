// Route building over the stand-in: the builder each situation gets, the guidance route and its
// offline fallback, the direct delivery route, the previews, superseded builds, and the map's
// polylines.
#include <QtTest>
#include "support/test_main.h"

#include <QSignalSpy>

#include <algorithm>
#include <limits>
#include <optional>

#include "modules/movexa/navigation_modal/route_geometry.h"
#include "navigation_test_support.h"
#include "shared/widgets/map/map_layers.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo::app;
using tellumo::test::kRoutePattern;
using tellumo::Json;
using tellumo::test::waitForTask;

namespace {

// Coordinates are latitude first here, while route requests spell them longitude first.
// fullPreviewWithoutDelivery looks for kPickup in a request path as the literal ";4.6462,52.3874",
// so changing kPickup means changing that text too.
const LatLng kDriver{52.3731, 4.8922};
const LatLng kPickup{52.3874, 4.6462};
const LatLng kDelivery{52.0907, 5.1214};

// Fills in one order with both stops known. Position, guidance flag and phase stay at their
// defaults, because those are what the cases vary. The order must be set before the state is asked
// for a route, since the status held in it takes part in choosing the builder.
void buildSingleOrder(NavigationModalState& state, const char* status = "accepted") {
  state.order = std::make_shared<Json>(Json{{"order_id", 501}, {"status", status}});
  state._currentOrder = state.order;
  state._pickupLocation = kPickup;
  state._deliveryLocation = kDelivery;
}

// Sets up a run of two orders whose stops are matched by index: entry 0 of each list belongs to
// order 600, entry 1 to order 601. Neither _currentOrder nor a status is set, so a case that
// depends on the status adds both itself.
void buildRun(NavigationModalState& state) {
  state.order = std::make_shared<Json>(Json{{"order_id", "multi_1700000000000"}});
  state._isMultiOrderMode = true;
  for (int i = 0; i < 2; ++i) {
    state._allOrders.push_back(std::make_shared<Json>(Json{{"order_id", 600 + i}}));
  }
  // The first stops are the single-order constants, so one expected value serves both kinds of
  // order. The second stops differ from them, which lets a case tell a route to stop 2 from a
  // route to stop 1.
  state._pickupLocations = {kPickup, {52.38, 4.70}};
  state._deliveryLocations = {kDelivery, {52.10, 5.05}};
  state._currentPhase = NavigationPhase::multiOrderPickups;
}

// Condenses lines into one comparable text in drawing order: point count, width, colour, and a "~"
// when the line is translucent. A white line of three points, width 10 and opacity below 1 becomes
// "3x10@#ffffff~". No lines give an empty text.
QString polylineRuns(const std::vector<MapPolyline>& lines) {
  QStringList parts;
  for (const MapPolyline& line : lines) {
    parts << QStringLiteral("%1x%2@%3%4")
                 .arg(line.points.size())
                 .arg(line.width)
                 .arg(line.colour.name())
                 .arg(line.opacity < 1 ? QStringLiteral("~") : QString());
  }
  return parts.join(u' ');
}

// Every member of each line, points included: lines kept from an earlier call must be the
// lines a fresh state builds.
QString polylinesInFull(const std::vector<MapPolyline>& lines) {
  QStringList parts;
  for (const MapPolyline& line : lines) {
    QStringList points;
    for (const LatLng& p : line.points) {
      // Seventeen significant digits tell any two different doubles apart, so equal texts mean
      // equal coordinates and a shift too small to see on a map still shows up.
      points << QString::number(p.latitude, 'g', 17) + u',' + QString::number(p.longitude, 'g', 17);
    }
    parts << QStringLiteral("%1@%2/%3[%4]")
                 .arg(line.width)
                 .arg(line.colour.name(QColor::HexArgb))
                 .arg(line.opacity)
                 .arg(points.join(u' '));
  }
  return parts.join(u'\n');
}

// A route that doubles back on itself, so points of both ways lie equally near some places.
std::vector<LatLng> doublingBackRoute() {
  // Builds 163 points in three stretches: indexes 0 to 60 run north with a small sideways sway, 61
  // to 121 come back south along longitude 4.0006, and 122 to 162 slant off to the east. The
  // outward and return stretches share their latitudes and lie some 30 to 40 metres apart, so a
  // search that looks just around the last progress can settle on the wrong stretch.
  std::vector<LatLng> points;
  for (int i = 0; i <= 60; ++i) points.push_back({52.0 + i * 0.0002, 4.0 + (i % 7) * 0.00003});
  for (int i = 60; i >= 0; --i) points.push_back({52.0 + i * 0.0002, 4.0006});
  for (int i = 0; i <= 40; ++i) points.push_back({52.0 + i * 0.00005, 4.0003 + i * 0.0004});
  return points;
}

}  // namespace

class TestNavigationRouteBuild final : public QObject {
  Q_OBJECT

  std::unique_ptr<tellumo::test::NavigationEnvironment> _env;

 private slots:
  // Each case: a signed-in driver, the stand-in without faults, an empty request record.
  void init() { _env = std::make_unique<tellumo::test::NavigationEnvironment>(); }
  // The states are locals of the test functions, so they are gone by the time the environment is
  // torn down here. A state kept as a member would outlive the server it talks to.
  void cleanup() { _env.reset(); }

  void builderChoice_data() {
    QTest::addColumn<bool>("position");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("navigating");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("firstInstruction");
    QTest::addRow("no position") << false << "picked_up" << true << false
                                 << "📍 Route preview (GPS loading...)";
    QTest::addRow("no position, run") << false << "accepted" << false << true
                                      << "📍 Multi-order route preview (GPS loading...)";
    QTest::addRow("picked up: straight to delivery") << true << "PICKED_UP" << false << false
                                                     << "Turn Left";
    QTest::addRow("guiding") << true << "accepted" << true << false << "Turn Left";
    QTest::addRow("before Go!, run") << true << "accepted" << false << true
                                     << "📍 Complete multi-order route preview";
    QTest::addRow("before Go!") << true << "accepted" << false << false << "📍 Full route preview";
  }
  void builderChoice() {
    QFETCH(bool, position);
    QFETCH(QString, status);
    QFETCH(bool, navigating);
    QFETCH(bool, multi);
    QFETCH(QString, firstInstruction);
    NavigationModalState state;
    if (multi) {
      buildRun(state);
      // buildRun leaves the current order and the status unset, and the builder choice needs them,
      // so they are supplied here.
      state._currentOrder = state.order;
      (*state.order)["status"] = status.toStdString();
    } else {
      buildSingleOrder(state, status.toUtf8().constData());
    }
    if (position) state._currentLocation = kDriver;
    state._navigationStarted = navigating;
    QVERIFY(waitForTask(state._generateRoute()));
    QVERIFY(!state._routeInstructions.isEmpty());
    QCOMPARE(state._routeInstructions.front(), firstInstruction);
    QCOMPARE(state._navigationMode, NavigationMode::online);
    QVERIFY(!state._isLoadingRoute);
    // There is one colour per segment, so one fewer than there are points. An empty route fails
    // here as well: its unsigned size minus one wraps to a huge number.
    QCOMPARE(state._trafficColors.size(), state._routePoints.size() - 1);
  }

  // An index equal to the number of stops, 2 in these runs, means that list is used up. With
  // pickups used up and delivery index 1, the build itself moves the phase on to deliveries and
  // routes to the second one. With deliveries used up too, it moves to completed and makes no
  // route.
  void guidanceRouteLeadsToThePhasesStop_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("pickupIndex");
    QTest::addColumn<int>("deliveryIndex");
    QTest::addColumn<int>("endsAt");  // 0 pickup, 1 delivery, 2 second delivery, -1 no route
    QTest::addColumn<int>("phaseAfter");
    QTest::addRow("to pickup") << int(NavigationPhase::toPickup) << false << 0 << 0 << 0
                               << int(NavigationPhase::toPickup);
    QTest::addRow("to delivery") << int(NavigationPhase::toDelivery) << false << 0 << 0 << 1
                                 << int(NavigationPhase::toDelivery);
    QTest::addRow("run: first pickup") << int(NavigationPhase::multiOrderPickups) << true << 0 << 0
                                       << 0 << int(NavigationPhase::multiOrderPickups);
    QTest::addRow("run: pickups used up") << int(NavigationPhase::multiOrderPickups) << true << 2
                                          << 1 << 2 << int(NavigationPhase::multiOrderDeliveries);
    QTest::addRow("run: deliveries used up") << int(NavigationPhase::multiOrderDeliveries) << true
                                             << 2 << 2 << -1 << int(NavigationPhase::completed);
  }
  void guidanceRouteLeadsToThePhasesStop() {
    QFETCH(int, phase);
    QFETCH(bool, multi);
    QFETCH(int, pickupIndex);
    QFETCH(int, deliveryIndex);
    QFETCH(int, endsAt);
    QFETCH(int, phaseAfter);
    NavigationModalState state;
    int completions = 0;
    int saves = 0;
    // The hooks are replaced by counters, so the case can check that a build either saves the run
    // once or starts the completion once, and not both.
    state.hooks.triggerCompletionAnimation = [&completions] { ++completions; };
    state.hooks.saveNavigationState = [&saves] { ++saves; };
    if (multi) {
      buildRun(state);
    } else {
      buildSingleOrder(state);
    }
    state._currentPhase = NavigationPhase(phase);
    state._currentPickupIndex = pickupIndex;
    state._currentDeliveryIndex = deliveryIndex;
    state._currentLocation = kDriver;
    state._navigationStarted = true;
    QVERIFY(waitForTask(state._generateRoute()));
    QCOMPARE(int(state._currentPhase), phaseAfter);
    // A finished run has no route to inspect, so the row ends here. The empty request record shows
    // that completion was decided before the service was asked.
    if (endsAt < 0) {
      QCOMPARE(completions, 1);
      QVERIFY(_env->routeRequests().empty());
      return;
    }
    const LatLng end = endsAt == 0 ? (multi ? state._pickupLocations[0] : kPickup)
                       : endsAt == 1 ? kDelivery
                                     : state._deliveryLocations[1];
    QCOMPARE(state._routePoints.back(), end);
    QCOMPARE(state._routePoints.front(), kDriver);
    // The map turns to the route's second point and the run is saved.
    QCOMPARE(state._currentBearing,
             navigation::calculateBearing(kDriver, state._routePoints[1]));
    QCOMPARE(saves, 1);
    QCOMPARE(completions, 0);
  }

  // With the service refusing, the build switches to offline mode, takes the approximate route and
  // writes distance-based instructions. The expected values are computed with the same helpers the
  // state uses, so this case checks which of them are applied, not their arithmetic.
  void guidanceFallsBackOffline() {
    tellumo::devserver::Fault refused;
    refused.status = 503;
    _env->server.server().setFault(kRoutePattern, refused);
    NavigationModalState state;
    buildSingleOrder(state);
    state._currentLocation = kDriver;
    state._navigationStarted = true;
    QVERIFY(waitForTask(state._generateRoute()));
    QCOMPARE(state._navigationMode, NavigationMode::offline);
    QCOMPARE(state._routePoints, navigation::generateSimpleRoute(kDriver, kPickup));
    const double km = navigation::calculateDistance(kDriver, kPickup) / 1000;
    QCOMPARE(state._routeInstructions, state._offlineGuidanceInstructions(km));
    // The build ends with the distance update, whose straight figures replace the offline ones.
    QCOMPARE(state._totalDistance, AppSettings::instance().formatDistance(km));
    // The straight-line estimate counts two minutes a kilometre: 10 km would give 20 minutes.
    QCOMPARE(state._estimatedArrival,
             navigation::formatDuration(int(navigation::roundHalfAway(2 * km))));
    // Without a position the update leaves the build's own texts.
    NavigationModalState bare;
    buildSingleOrder(bare);
    bare._currentLocation = kDriver;
    bare._navigationStarted = true;
    // Turns the single order into a run with one delivery by hand, so that the offline build
    // writes its run wording.
    bare._isMultiOrderMode = true;
    bare._currentPhase = NavigationPhase::multiOrderDeliveries;
    bare._deliveryLocations = {kDelivery};
    int updates = 0;
    // The "(multi-order offline)" text is looked for while the build is emitting changed, because
    // the distance update at its end may already have replaced it once the task is done.
    connect(&bare, &NavigationModalState::changed, this, [&bare, &updates] {
      if (bare._totalDistance.endsWith(u"(multi-order offline)")) ++updates;
    });
    QVERIFY(waitForTask(bare._generateRoute()));
    QVERIFY(updates > 0);
    QCOMPARE(state._routeInstructions.size(), 4);
  }

  // The rows bracket the switch from the short to the long-distance wording: 100.0 km still gets
  // the four short lines, 120.4 km the long ones. A run names its current stop in the first line
  // of both forms, and in the last line of the short form.
  void offlineInstructions_data() {
    QTest::addColumn<bool>("multi");
    QTest::addColumn<double>("km");
    QTest::addColumn<QStringList>("instructions");
    QTest::addRow("100 km is short")
        << false << 100.0
        << QStringList{"Head towards your destination (100.0 km away)", "Follow the main roads",
                       "Navigate using your best judgment", "You will arrive at your destination"};
    const QStringList tail{"Follow signs towards destination city",
                           "Exit highway near destination area", "Navigate to final destination"};
    // The hours are the distance at 100 km/h, rounded with halves going up: 149 km is 1.49 and
    // gives 1, 150 km is 1.5 and gives 2, 250 km is 2.5 and gives 3. Rounding halves to even would
    // turn the last into 2.
    for (const auto& [km, hours] : {std::pair{149.0, 1}, std::pair{150.0, 2}, std::pair{250.0, 3}}) {
      QTest::addRow("%d km", int(km))
          << false << km
          << QStringList{QStringLiteral("Head towards destination (%1 km away)")
                             .arg(km, 0, 'f', 1),
                         "Take highway/Autobahn for long-distance travel",
                         QStringLiteral("Continue for approximately %1 hours").arg(hours)} +
                 tail;
    }
    QTest::addRow("run, short")
        << true << 12.0
        << QStringList{"Head towards your pickup 2 of 2 (12.0 km away)",
                       "Follow the main roads towards destination",
                       "Navigate using your best judgment",
                       "Complete pickup 2 of 2, then continue to next destination"};
    QTest::addRow("run, long")
        << true << 120.4
        << QStringList{"Head towards pickup 2 of 2 (120.4 km away)",
                       "Take highway/Autobahn for long-distance travel",
                       "Continue for approximately 1 hours"} +
               tail;
  }
  void offlineInstructions() {
    QFETCH(bool, multi);
    QFETCH(double, km);
    QFETCH(QStringList, instructions);
    NavigationModalState state;
    if (multi) {
      buildRun(state);
      // Indexes count from zero while the texts count from one, so index 1 reads as "pickup 2 of
      // 2".
      state._currentPickupIndex = 1;
    }
    QCOMPARE(state._offlineGuidanceInstructions(km), instructions);
  }

  // Guidance is not started here; the picked-up status alone sends the route to the delivery. The
  // second build reuses the same state, so it also shows that the fallback replaces a road route
  // already in place and takes the mode back from online to offline.
  void directDeliveryRoute() {
    NavigationModalState state;
    buildSingleOrder(state, "picked_up");
    state._currentLocation = kDriver;
    QVERIFY(waitForTask(state._generateRoute()));
    QCOMPARE(state._routePoints.back(), kDelivery);
    QCOMPARE(state._navigationMode, NavigationMode::online);
    // A refused service: the approximate route, offline, and the generic instructions.
    tellumo::devserver::Fault refused;
    refused.status = 502;
    _env->server.server().setFault(kRoutePattern, refused);
    QVERIFY(waitForTask(state._generateRoute()));
    QCOMPARE(state._routePoints, navigation::generateSimpleRoute(kDriver, kDelivery));
    QCOMPARE(state._navigationMode, NavigationMode::offline);
    QCOMPARE(state._routeInstructions.front(), QStringLiteral("Head towards your destination"));
    // A run whose deliveries are used up changes nothing.
    NavigationModalState run;
    buildRun(run);
    (*run.order)["status"] = "picked_up";
    run._currentOrder = run.order;
    // Index 2 is one past the last of the two deliveries. The build has to return before its first
    // write, which the missing changed signal and the empty route confirm.
    run._currentDeliveryIndex = 2;
    run._currentLocation = kDriver;
    QSignalSpy changed(&run, &NavigationModalState::changed);
    QVERIFY(waitForTask(run._generateRoute()));
    QCOMPARE(changed.count(), 0);
    QVERIFY(run._routePoints.empty());
  }

  // A default LatLng stands for an unknown position. With guidance started and the pickup unknown,
  // the build gives up without a request, but it has to lower the loading flag again. The distance
  // keeps its initial text.
  void destinationUnknownBuildsNothing() {
    NavigationModalState state;
    buildSingleOrder(state);
    state._pickupLocation = {};
    state._currentLocation = kDriver;
    state._navigationStarted = true;
    QVERIFY(waitForTask(state._generateRoute()));
    QVERIFY(state._routePoints.empty());
    QVERIFY(!state._isLoadingRoute);
    QCOMPARE(state._totalDistance, QStringLiteral("Loading..."));
    QVERIFY(_env->routeRequests().empty());
  }

  void supersededBuildWritesNothing() {
    // The first build's answer comes late; a second build starts and ends meanwhile.
    tellumo::devserver::Fault slow;
    slow.delayMs = 1500;
    // The delay applies to one request, so the second build's request is answered at once and
    // overtakes the first.
    slow.times = 1;
    _env->server.server().setFault(kRoutePattern, slow);
    NavigationModalState state;
    buildSingleOrder(state);
    state._currentLocation = kDriver;
    state._navigationStarted = true;
    QCoro::Task<> first = state._generateRoute();
    // The first request must have reached the server before the pickup moves. Otherwise it might
    // go out with the new pickup, or the second build might be the one that meets the delay.
    QTRY_COMPARE_WITH_TIMEOUT(int(_env->routeRequests().size()), 1, 20000);
    state._pickupLocation = {52.30, 4.75};
    QVERIFY(waitForTask(state._generateRoute()));
    QCOMPARE(state._routePoints.back(), (LatLng{52.30, 4.75}));
    const std::vector<LatLng> shown = state._routePoints;
    // The spy is created after the second build has ended, so the count covers what happens while
    // the first build finishes, and that must be nothing.
    QSignalSpy changed(&state, &NavigationModalState::changed);
    QVERIFY(waitForTask(std::move(first), 20000));
    QCOMPARE(state._routePoints, shown);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!state._isLoadingRoute);
  }

  // Without a position the preview runs from pickup to delivery. Its figures come from the
  // straight line between them at two minutes a kilometre, although the points drawn come from the
  // route builder, and the "(estimate)" suffix marks the time as approximate.
  void previewsWithoutPosition() {
    NavigationModalState state;
    buildSingleOrder(state);
    QVERIFY(waitForTask(state._generateRoute()));
    const double km = navigation::calculateDistance(kPickup, kDelivery) / 1000;
    const QString dist = AppSettings::instance().formatDistance(km);
    QCOMPARE(state._routeInstructions,
             (QStringList{"📍 Route preview (GPS loading...)", "📦 Start at pickup location",
                          "🚚 Drive " + dist + " to delivery", "✅ Complete delivery at destination"}));
    QCOMPARE(state._totalDistance, dist);
    QCOMPARE(state._estimatedArrival,
             navigation::formatDuration(int(navigation::roundHalfAway(2 * km))) + " (estimate)");
    QCOMPARE(state._routePoints.front(), kPickup);
    QCOMPARE(state._routePoints.back(), kDelivery);
    // The position wait hands over to route building once a position is known.
    _env->server.server().clearRecordedRequests();
    state._currentLocation = kDriver;
    // The macro evaluates this repeatedly while events run, and the list may be empty at some of
    // those moments, so emptiness is tested before front() is called.
    QTRY_VERIFY_WITH_TIMEOUT(!state._routeInstructions.isEmpty() &&
                                 state._routeInstructions.front() == "📍 Full route preview",
                             20000);
  }

  // With a stop unknown the preview returns early and leaves things as they were: the earlier
  // route stays, the loading flag stays up and nothing is requested. The absence of child timers
  // shows that the wait for a position was not started either. Compare
  // destinationUnknownBuildsNothing, where the flag is lowered.
  void previewWithoutPositionStopsAtAnUnknownStop() {
    NavigationModalState state;
    buildSingleOrder(state);
    state._pickupLocation = {};
    state._routePoints = {kPickup, kDelivery};
    QVERIFY(waitForTask(state._generateRoute()));
    QVERIFY(state._isLoadingRoute);
    QCOMPARE(state._routePoints, (std::vector<LatLng>{kPickup, kDelivery}));
    QVERIFY(state.findChildren<QTimer*>().isEmpty());
    QVERIFY(_env->routeRequests().empty());
  }

  void runPreviewWithoutPosition() {
    NavigationModalState state;
    buildRun(state);
    QVERIFY(waitForTask(state._generateRoute()));
    // Distances in the texts are straight lines between stops, in metres divided by 1000, and not
    // the road lengths of the legs requested.
    const auto dist = [](LatLng a, LatLng b) {
      return AppSettings::instance().formatDistance(navigation::calculateDistance(a, b) / 1000);
    };
    const auto& p = state._pickupLocations;
    const auto& d = state._deliveryLocations;
    QCOMPARE(state._routeInstructions,
             (QStringList{"📍 Multi-order route preview (GPS loading...)", "📦 Start at Pickup 1",
                          "🚗 Drive " + dist(p[0], p[1]) + " to Pickup 2",
                          "📦 All pickups collected!",
                          "🚚 Drive " + dist(p[1], d[0]) + " to first delivery",
                          "🏠 Complete Delivery 1", "🚚 Drive " + dist(d[0], d[1]) + " to Delivery 2",
                          "✅ All 2 orders completed!"}));
    // Four stops in the order pickup 1, pickup 2, delivery 1, delivery 2 make three legs, with one
    // request each.
    QCOMPARE(int(_env->routeRequests().size()), 3);
    QCOMPARE(state._routePoints.front(), p[0]);
    QCOMPARE(state._routePoints.back(), d[1]);
    // Each leg after the first joins without repeating its first point.
    for (std::size_t i = 1; i < state._routePoints.size(); ++i) {
      QVERIFY(state._routePoints[i] != state._routePoints[i - 1]);
    }
  }

  void fullPreviewWithoutDelivery() {
    NavigationModalState state;
    buildSingleOrder(state);
    state._deliveryLocation = {};
    state._currentLocation = kDriver;
    QVERIFY(waitForTask(state._generateRoute()));
    QCOMPARE(state._routePoints.back(), kPickup);
    QCOMPARE(state._routeInstructions.at(3), QStringLiteral("🚚 Drive 0 m to delivery"));
    // The trip figures that follow the build ask for the same leg again; nothing asks for the
    // unknown delivery. Counting before they have landed would race with their request.
    QTRY_VERIFY_WITH_TIMEOUT(state._previewMetricsLoaded, 20000);
    const auto requests = _env->routeRequests();
    QCOMPARE(int(requests.size()), 2);
    for (const auto& request : requests) {
      // The path ends with the destination as longitude, latitude, so this suffix means that both
      // requests lead to kPickup.
      QVERIFY2(QString::fromStdString(request.path).endsWith(u";4.6462,52.3874"),
               request.path.c_str());
    }
  }

  // The eight lines are a heading, a step line with two pickups, a step line with two deliveries,
  // and the closing hint. Starting from the driver adds a leg to those of the preview without a
  // position, so five places make four requests.
  void runFullPreview() {
    NavigationModalState state;
    buildRun(state);
    state._currentLocation = kDriver;
    QVERIFY(waitForTask(state._generateRoute()));
    const QStringList& lines = state._routeInstructions;
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("📍 Complete multi-order route preview"));
    QCOMPARE(lines[1], QStringLiteral("📦 Step 1: Pick up from 2 location(s)"));
    QVERIFY(lines[2].startsWith("📦 Pickup 1: "));
    QVERIFY(lines[3].startsWith("📦 Pickup 2: "));
    QCOMPARE(lines[4], QStringLiteral("🚚 Step 2: Deliver to 2 location(s)"));
    QVERIFY(lines[5].startsWith("🏠 Delivery 1: "));
    QCOMPARE(lines[7], QStringLiteral("📱 Tap Go! to start navigation"));
    QVERIFY(state._totalDistance.endsWith(" total"));
    QVERIFY(state._estimatedArrival.endsWith(" (est.)"));
    QCOMPARE(int(_env->routeRequests().size()), 4);
  }

  // The expected text uses the notation of polylineRuns. Most lines come in pairs, a white one of
  // width 10 and a coloured one of width 5 over it, so the order within the text matters. Before
  // guidance the colours are ignored and the whole route is a single black line.
  void polylines_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("colours");  // one letter per segment: b r y o
    QTest::addColumn<bool>("navigating");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("lines");
    QTest::addRow("no route") << 0 << "" << true << 0 << "";
    QTest::addRow("one point, no colours") << 1 << "" << true << 0 << "1x6@#007aff";
    QTest::addRow("preview outline") << 4 << "bry" << false << 0 << "4x10@#ffffff 4x5@#000000";
    // Eight segments, seven red and one blue. The red run is cut after five segments, giving 6
    // points, then the remaining two give 3 points, and the blue one gives 2. Neighbouring pieces
    // share their joining point.
    QTest::addRow("runs of one colour, five segments at most")
        << 9 << "rrrrrrrb" << true << 0
        << "6x10@#ffffff 6x5@#ff3b30 3x10@#ffffff 3x5@#ff3b30 2x10@#ffffff 2x5@#007aff";
    // Progress 2 puts points 0 to 2 in one green line over a translucent outline. The rest starts
    // again at point 2, so the two parts meet without a gap.
    QTest::addRow("travelled part")
        << 5 << "bbyy" << true << 2
        << "3x10@#ffffff~ 3x5@#34c759 3x10@#ffffff 3x5@#ffcc02";
    // Progress 9 on a route of four points is held at the last point, so the whole route counts as
    // travelled. With fewer colours than segments, as in the row after this one, lines are built
    // just for the segments that have a colour.
    QTest::addRow("progress past the end") << 4 << "bbb" << true << 9
                                           << "4x10@#ffffff~ 4x5@#34c759";
    QTest::addRow("fewer colours than segments") << 6 << "by" << true << 0
                                                 << "2x10@#ffffff 2x5@#007aff 2x10@#ffffff 2x5@#ffcc02";
  }
  void polylines() {
    QFETCH(int, points);
    QFETCH(QString, colours);
    QFETCH(bool, navigating);
    QFETCH(int, progress);
    QFETCH(QString, lines);
    NavigationModalState state;
    for (int i = 0; i < points; ++i) state._routePoints.push_back({52.0 + i * 0.001, 4.0});
    for (QChar c : colours) {
      state._trafficColors.push_back(c == u'b'   ? navigation::routeBlue()
                                     : c == u'r' ? navigation::heavyRed()
                                     : c == u'y' ? navigation::denseYellow()
                                                 : navigation::slowOrange());
    }
    state._navigationStarted = navigating;
    state._routeProgressIndex = progress;
    const std::vector<MapPolyline> built = state._buildTrafficAwarePolylines();
    QCOMPARE(polylineRuns(built), lines);
    // The white outline is a separate, wider line beneath the coloured one, which is why the lines
    // themselves carry no border.
    for (const MapPolyline& line : built) {
      QCOMPARE(line.cap, Qt::RoundCap);
      QCOMPARE(line.join, Qt::RoundJoin);
      QCOMPARE(line.borderWidth, 0.0);
    }
  }

  // The lines are kept from one call to the next; whatever came before, each call gives the
  // lines a fresh state builds from the same inputs.
  void polylinesFollowTheirInputs() {
    NavigationModalState kept;
    for (int i = 0; i < 400; ++i) {
      kept._routePoints.push_back({52.0 + i * 0.0001, 4.0 + (i % 5) * 0.00002});
    }
    const QColor palette[] = {navigation::routeBlue(), navigation::heavyRed(),
                              navigation::denseYellow(), navigation::slowOrange()};
    // Integer division makes the colours irregular: the palette indexes begin 0, 0, 0, 1, 2, 3, 1,
    // 3. That mixes runs of one colour with single segments, so the places where lines are cut
    // differ along the route.
    for (int i = 0; i < 399; ++i) kept._trafficColors.push_back(palette[(i * i / 7 + i / 13) % 4]);
    kept._navigationStarted = true;
    // Compares the long-lived state with a new one given the same four inputs. A failing QVERIFY2
    // returns from this lambda and not from the case, so later steps still run; the label tells
    // which one failed.
    const auto step = [&kept](const char* what) {
      NavigationModalState fresh;
      fresh._routePoints = kept._routePoints;
      fresh._trafficColors = kept._trafficColors;
      fresh._navigationStarted = kept._navigationStarted;
      fresh._routeProgressIndex = kept._routeProgressIndex;
      const QString expected = polylinesInFull(fresh._buildTrafficAwarePolylines());
      QVERIFY2(polylinesInFull(kept._buildTrafficAwarePolylines()) == expected, what);
    };
    step("start");
    for (int p = 1; p <= 10; ++p) {
      kept._routeProgressIndex = p;
      step("one point on");
    }
    // Covers moves forward and back, the last point (399) and its neighbour, a value past the end
    // and one below zero. The final 250 stays in force for the steps below, so segment 260 and
    // point 300 lie ahead of the progress, where a changed colour is visible.
    for (int p : {57, 23, 399, 398, 500, 0, -4, 250}) {
      kept._routeProgressIndex = p;
      step("a jump");
    }
    // Picks a colour that is certain to differ from the present one: red if the segment is blue,
    // blue otherwise. The sizes of both lists stay the same, here and in the next step, so the
    // change shows in the contents alone.
    kept._trafficColors[260] = kept._trafficColors[260] == palette[0] ? palette[1] : palette[0];
    step("a colour changed");
    kept._routePoints[300].latitude += 0.00001;
    step("a point moved");
    kept._trafficColors.resize(200);
    step("fewer colours");
    kept._navigationStarted = false;
    step("guidance ended");
    kept._trafficColors.clear();
    step("no colours");
    kept._routePoints.clear();
    step("no route");
  }

  // The nearest point, segment and next point beyond 5 m are the ones a plain search over the
  // whole route finds (the first of equals), wherever the last progress was.
  void nearestSearchesMatchAPlainSearch() {
    NavigationModalState state;
    state._routePoints = doublingBackRoute();
    const std::vector<LatLng>& route = state._routePoints;
    // Mixes places between the outward and return stretches, places kilometres off the route, and
    // points exactly on it. At route[70] the nearest point is 0 m away, while the nearest one
    // beyond 5 m is a neighbour about 22 m off.
    const std::vector<LatLng> places = {{52.0061, 4.0003}, {52.003, 4.0003},  {52.0, 4.0},
                                        {52.012, 4.0006},  {52.1, 4.2},       {51.9, 3.9},
                                        {52.0011, 4.0123}, route[70],         route[150],
                                        {52.00205, 4.0}};
    for (const LatLng& here : places) {
      std::size_t nearest = 0;
      double nearestMetres = std::numeric_limits<double>::infinity();
      std::optional<std::size_t> beyondFive;
      double beyondFiveMetres = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < route.size(); ++i) {
        const double d = navigation::calculateDistance(here, route[i]);
        // The strict comparison keeps the lowest index when two points are equally near, which is
        // the tie rule the state's own search has to follow.
        if (d < nearestMetres) nearestMetres = d, nearest = i;
        if (d > 5 && d < beyondFiveMetres) beyondFiveMetres = d, beyondFive = i;
      }
      double segmentMetres = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        // Measures one segment at a time by giving a separate state a route of two points. The
        // smallest of these values is the distance to the whole route, found without any help from
        // a progress index.
        NavigationModalState single;
        single._routePoints = {route[i], route[i + 1]};
        segmentMetres = std::min(segmentMetres, single._distanceFromRoute(here));
      }
      QVERIFY(beyondFive);
      const double next = navigation::calculateDistance(here, route[*beyondFive]);
      // The progress index may speed up a search but must not alter its result, so the same
      // answers are expected from good hints, poor ones and ones outside the route, such as -3 and
      // 1000.
      for (int hint : {0, 30, 90, int(route.size()) - 1, -3, 1000}) {
        state._routeProgressIndex = hint;
        state._currentLocation = here;
        QCOMPARE(state._nearestRoutePointIndex(here), nearest);
        QCOMPARE(state._distanceFromRoute(here), segmentMetres);
        // The distance is held between 10 m and 20 km, except that anything above 50 km passes
        // unchanged: 7 m becomes 10 m, 30 km becomes 20 km, and 60 km stays 60 km.
        QCOMPARE(state._calculateDistanceToNextManeuver(),
                 next > 50000 ? next : std::clamp(next, 10.0, 20000.0));
      }
    }
  }
};

// The test class is declared in this source file, so its generated moc code has to be included
// here, after the class.
TELLUMO_TEST_MAIN(TestNavigationRouteBuild)
#include "test_navigation_route_build.moc"
