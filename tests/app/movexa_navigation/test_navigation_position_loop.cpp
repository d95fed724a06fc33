// The position loop on scripted fixes through the fake plug-in host, a real map shown offscreen
// and the stand-in on loopback: the 10-m move rule, the off-route limit, the map bearing, the
// instruction index, the top bar's figures, the 30-s reports and the loop's cadence.
#include <QtTest>
#include "support/test_main.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>

#include "modules/movexa/navigation_modal/route_geometry.h"
#include "navigation_test_support.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_haptics.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::test::waitForTask;

namespace {

// About 111195 m to a degree of latitude, so the 10-m rule is a matter of some 0.00009 degrees.
constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180;

// Takes its start as an argument, so that fixes can be chained, each a given distance from the one
// before. Negative metres go south.
LatLng loopNorth(LatLng p, double metres) {
  return {p.latitude + metres / kMetresPerDegree, p.longitude};
}

// Only the coordinates are set; the other fields of the fix keep their defaults.
GeoPosition loopFix(LatLng p) {
  GeoPosition fix;
  fix.latitude = p.latitude;
  fix.longitude = p.longitude;
  return fix;
}

// The spy records each requested haptic, whatever its kind, with the kind as first argument.
// Counting by kind keeps a light instruction tap apart from the heavy one of a recalculation.
int loopHaptics(const QSignalSpy& spy, QuillonHaptics::Kind kind) {
  int count = 0;
  for (const QList<QVariant>& call : spy) {
    if (call.at(0).value<QuillonHaptics::Kind>() == kind) ++count;
  }
  return count;
}

const LatLng kHere{52.3731, 4.8922};

// A free coroutine that ends at once without a status. The hooks are plain lambdas that return its
// task, so no lambda capture has to outlive a suspended coroutine.
QCoro::Task<std::optional<QString>> loopNoStatus() { co_return std::nullopt; }

}  // namespace

class TestNavigationPositionLoop final : public QObject {
  Q_OBJECT

  std::unique_ptr<tellumo::test::NavigationEnvironment> _env;
  // The test owns the map and the state's controller gets a raw pointer to it, so cleanup() drops
  // the state before the map, and the environment last.
  std::unique_ptr<TileMapView> _map;
  std::unique_ptr<NavigationModalState> _state;

  // A state over a map that has been shown, so camera moves succeed.
  NavigationModalState& shownState() {
    _state = std::make_unique<NavigationModalState>();
    _map = std::make_unique<TileMapView>(MapViewOptions{.initialCentre = kHere, .initialZoom = 12,
                                                        .minZoom = 8, .maxZoom = 18});
    _map->resize(1400, 900);
    _map->show();
    _state->_mapController->attach(_map.get());
    // QTRY_VERIFY_WITH_TIMEOUT returns without a value when it fails, which a method returning a
    // reference cannot do. The lambda takes that return; the test is then marked failed, but the
    // caller still gets its state.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(_state->_mapController->isReady(), 20000); }();
    return *_state;
  }

 private slots:
  // Each case: a signed-in driver, the stand-in without faults, a fresh state and map.
  void init() { _env = std::make_unique<tellumo::test::NavigationEnvironment>(); }
  void cleanup() {
    _state.reset();
    _map.reset();
    _env.reset();
  }

  void tenMetreRule() {
    NavigationModalState& state = shownState();
    const LatLng first = kHere;
    // The fix has to be queued before the call, because a request that finds none ends in a
    // timeout.
    _env->plugins.queueCurrentPosition(loopFix(first));
    QVERIFY(waitForTask(state._getCurrentLocation()));
    // The first fix is a move: the camera jumps to it at 12 before Go!.
    QCOMPARE(*state._currentLocation, first);
    // The centre is compared with half a metre of slack, which leaves room for rounding in the
    // map's coordinates.
    QVERIFY(navigation::calculateDistance(*state._mapController->centre(), first) < 0.5);
    QCOMPARE(*state._mapController->zoom(), 12.0);
    // Under 10 m is no move: the camera stays where the test put it; the fix is stored.
    const LatLng elsewhere{52.30, 4.80};
    // Moves the camera about 10 km off, so that a jump back to the driver could not go unnoticed.
    QVERIFY(state._mapController->move(elsewhere, 14));
    const LatLng near = loopNorth(first, 9.99);
    _env->plugins.queueCurrentPosition(loopFix(near));
    QVERIFY(waitForTask(state._getCurrentLocation()));
    QCOMPARE(*state._currentLocation, near);
    QVERIFY(navigation::calculateDistance(*state._mapController->centre(), elsewhere) < 0.5);
    // Past 10 m, during guidance: zoom 17.
    state._navigationStarted = true;
    // Measured from `near`, the fix just stored, although the camera did not follow it: 10.02 m
    // from there and 20.01 m from `first`.
    const LatLng away = loopNorth(near, 10.02);
    _env->plugins.queueCurrentPosition(loopFix(away));
    QVERIFY(waitForTask(state._getCurrentLocation()));
    QVERIFY(navigation::calculateDistance(*state._mapController->centre(), away) < 0.5);
    QCOMPARE(*state._mapController->zoom(), 17.0);
  }

  void failedFixKeepsThePosition() {
    NavigationModalState& state = shownState();
    state._currentLocation = kHere;
    // Nothing queued: the source times out.
    QVERIFY(waitForTask(state._getCurrentLocation()));
    QCOMPARE(*state._currentLocation, kHere);
    _env->plugins.setLocationPermission(LocationPermission::DeniedForever);
    // The fix waits 500 m away, so the position would visibly change if it were read despite the
    // refused permission.
    _env->plugins.queueCurrentPosition(loopFix(loopNorth(kHere, 500)));
    QVERIFY(waitForTask(state._getCurrentLocation()));
    QCOMPARE(*state._currentLocation, kHere);
  }

  void offRouteLimit_data() {
    QTest::addColumn<double>("metres");
    QTest::addColumn<bool>("recalculates");
    // The two rows lie on either side of 200 m, measured from the end of the route.
    QTest::addRow("199.9 m stays") << 199.9 << false;
    QTest::addRow("200.5 m recalculates") << 200.5 << true;
  }
  void offRouteLimit() {
    QFETCH(double, metres);
    QFETCH(bool, recalculates);
    NavigationModalState& state = shownState();
    QSignalSpy haptics(&QuillonHaptics::instance(), &QuillonHaptics::requested);
    // The route runs south from its last point, so the driver north of it is nearest to that
    // point and to no segment's inside.
    const LatLng end = kHere;
    // The end is point 2 of 0 to 2, hence the progress index 2 when the driver stays on the route
    // and 0 after a fresh start.
    state._routePoints = {loopNorth(end, -900), loopNorth(end, -450), end};
    state._routeInstructions = QStringList{"a", "b"};
    // About 3 km from the driver, so no arrival gets in the way and a new route has somewhere to
    // go.
    state._pickupLocation = {52.40, 4.90};
    state._navigationStarted = true;
    state._currentLocation = loopNorth(end, metres);
    state._updateNavigationProgress();
    // The haptic is counted straight after the call, with no wait, so it has to be requested
    // within the update itself. The route request comes later and is polled for.
    QCOMPARE(loopHaptics(haptics, QuillonHaptics::Kind::HeavyImpact), recalculates ? 1 : 0);
    if (recalculates) {
      // The guidance route starts afresh and asks the route service.
      QTRY_VERIFY_WITH_TIMEOUT(!_env->routeRequests().empty(), 20000);
      QCOMPARE(state._routeProgressIndex, 0);
    } else {
      QCOMPARE(state._routeProgressIndex, 2);
      QVERIFY(_env->routeRequests().empty());
    }
  }

  void mapBearingTurnsOnPlainDifference_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("towards");  // bearing of the next route point
    QTest::addColumn<bool>("turns");
    // The difference is taken without a wrap at 360: 359 - 1 is 358, well past 2 degrees, although
    // the directions are 2 degrees apart on the compass.
    QTest::addRow("359 against 1") << 359.0 << 1.0 << true;
    QTest::addRow("within 2 degrees") << 10.0 << 11.5 << false;
    QTest::addRow("just past 2 degrees") << 10.0 << 12.5 << true;
  }
  void mapBearingTurnsOnPlainDifference() {
    QFETCH(double, bearing);
    QFETCH(double, towards);
    QFETCH(bool, turns);
    NavigationModalState& state = shownState();
    const double rad = towards * 3.14159265358979323846 / 180;
    // A point about 111 m away in the wanted direction. A degree of longitude is only about 0.61
    // as long as one of latitude here, so the east part is divided by the cosine; without that,
    // 11.5 degrees would come out near 7. The factor 0.01745329 is pi / 180.
    const LatLng next{kHere.latitude + std::cos(rad) * 0.001,
                      kHere.longitude + std::sin(rad) * 0.001 / std::cos(kHere.latitude * 0.01745329)};
    // The driver stands on point 0, so the bearing is taken towards point 1.
    state._routePoints = {kHere, next};
    state._routeInstructions = QStringList{"a"};
    state._navigationStarted = true;
    state._currentLocation = kHere;
    state._currentBearing = bearing;
    state._updateNavigationProgress();
    const double expected = navigation::calculateBearing(kHere, next);
    // Checks the row's geometry first. With less than half a degree of error, a difference of 1.5
    // stays under 2 and one of 2.5 stays over it.
    QVERIFY(std::abs(expected - towards) < 0.5);
    // A turn takes over the new bearing in full, with no smoothing; otherwise the old value stays
    // exactly as it was.
    QCOMPARE(state._currentBearing, turns ? expected : bearing);
  }

  void instructionIndexOnlyMovesForward() {
    NavigationModalState& state = shownState();
    QSignalSpy haptics(&QuillonHaptics::instance(), &QuillonHaptics::requested);
    // Eleven points 100 m apart, so the nearest index is the distance divided by 100 and rounded:
    // 810 m gives 8 and 190 m gives 2.
    for (int i = 0; i <= 10; ++i) state._routePoints.push_back(loopNorth(kHere, i * 100.0));
    state._routeInstructions = QStringList{"a", "b", "c", "d", "e"};
    state._navigationStarted = true;
    state._currentLocation = loopNorth(kHere, 810);
    state._updateNavigationProgress();
    QCOMPARE(state._routeProgressIndex, 8);
    QCOMPARE(state._currentInstructionIndex, 4);
    // The jump to instruction 4 skips the ones between and still gives a single light tap.
    QCOMPARE(loopHaptics(haptics, QuillonHaptics::Kind::LightImpact), 1);
    // Back towards the start: the nearest point goes back, the instruction does not.
    state._currentLocation = loopNorth(kHere, 190);
    state._updateNavigationProgress();
    QCOMPARE(state._routeProgressIndex, 2);
    QCOMPARE(state._currentInstructionIndex, 4);
    // The last point: the index is capped at the last instruction.
    state._currentLocation = loopNorth(kHere, 1000);
    state._updateNavigationProgress();
    QCOMPARE(state._routeProgressIndex, 10);
    QCOMPARE(state._currentInstructionIndex, 4);
  }

  void sparseRouteDoesNotRecalculate() {
    NavigationModalState& state = shownState();
    QSignalSpy haptics(&QuillonHaptics::instance(), &QuillonHaptics::requested);
    // The approximate route of 60 km: points about 5 km apart.
    const LatLng end{52.9131, 4.8922};
    // 0.54 degrees of latitude is about 60 km. Halfway between two points the nearest one is some
    // 2.5 km off, so a limit of 200 m measured to points alone would recalculate all the time; it
    // has to be measured to the segments.
    state._routePoints = navigation::generateSimpleRoute(kHere, end);
    state._routeInstructions = state._offlineGuidanceInstructions(60);
    state._navigationMode = NavigationMode::offline;
    state._navigationStarted = true;
    // Along the line, up to 150 m beside it, far from every point of it.
    for (std::size_t i = 0; i + 1 < state._routePoints.size(); ++i) {
      const LatLng a = state._routePoints[i];
      const LatLng b = state._routePoints[i + 1];
      // 0.002 degrees of longitude is about 135 m at this latitude, so each of the three places
      // per segment is beside the line but inside the 200 m.
      for (double t : {0.3, 0.5, 0.7}) {
        state._currentLocation = LatLng{a.latitude + t * (b.latitude - a.latitude),
                                        a.longitude + t * (b.longitude - a.longitude) + 0.002};
        state._updateNavigationProgress();
      }
    }
    QCOMPARE(loopHaptics(haptics, QuillonHaptics::Kind::HeavyImpact), 0);
    QVERIFY(_env->routeRequests().empty());
    // Staying on the route must not mean standing still: the nearest point still advances along
    // it.
    QVERIFY(state._routeProgressIndex > 0);
  }

  void straightFigures_data() {
    QTest::addColumn<double>("metres");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("arrival");
    // At 0 m the total keeps the text it had, while the arrival time is still replaced.
    QTest::addRow("0 m") << 0.0 << "Loading..." << "1 min";
    // The rows sit on both sides of two steps in the estimate: 499 m gives 5 min but 500 m gives
    // 1, and 1999 m gives 5 min but 2000 m gives 4. The time does not simply grow with the
    // distance.
    QTest::addRow("499 m") << 499.0 << "499 m" << "5 min";
    QTest::addRow("500 m") << 500.0 << "500 m" << "1 min";
    QTest::addRow("1999 m") << 1999.0 << "2.0 km" << "5 min";
    QTest::addRow("2000 m") << 2000.0 << "2.0 km" << "4 min";
    QTest::addRow("60 km offline") << 60000.0 << "60.0 km" << "2 h";
  }
  void straightFigures() {
    QFETCH(double, metres);
    QFETCH(QString, total);
    QFETCH(QString, arrival);
    NavigationModalState state;
    state.order = std::make_shared<Json>(Json{{"order_id", 7001}, {"status", "accepted"}});
    state._currentPhase = NavigationPhase::toDelivery;
    state._deliveryLocation = kHere;
    // Just inside the distance, whatever the last bit of the sum.
    state._currentLocation = loopNorth(kHere, metres == 0 ? 0 : metres + 0.001);
    // The far row starts from a total marked as offline, which the straight figure may replace. A
    // road figure without that mark is kept at the same distance, as roadFiguresStayFarAway shows.
    state._totalDistance = metres >= 5000 ? QStringLiteral("61.0 km (offline)")
                                          : QStringLiteral("Loading...");
    // No row expects "1 h", so a time left untouched would fail.
    state._estimatedArrival = QStringLiteral("1 h");
    state._updateCurrentDistanceAndTime();
    QCOMPARE(state._totalDistance, total);
    QCOMPARE(state._estimatedArrival, arrival);
  }

  void roadFiguresStayFarAway() {
    NavigationModalState state;
    // The order's status decides the target here, not the phase. Measured to the pickup, the total
    // would read "100 m" instead of staying at the road figure.
    state.order = std::make_shared<Json>(Json{{"order_id", 7001}, {"status", "picked_up"}});
    // Picked up while the phase still says pickup: the figures measure to the delivery.
    state._currentPhase = NavigationPhase::toPickup;
    state._navigationStarted = true;
    state._pickupLocation = loopNorth(kHere, 100);
    state._deliveryLocation = loopNorth(kHere, 60000);
    state._currentLocation = kHere;
    state._totalDistance = QStringLiteral("72.4 km");
    state._estimatedArrival = QStringLiteral("58 min");
    state._updateCurrentDistanceAndTime();
    QCOMPARE(state._totalDistance, QStringLiteral("72.4 km"));
    QCOMPARE(state._estimatedArrival, QStringLiteral("58 min"));
    // Offline, the straight estimate replaces them.
    state._navigationMode = NavigationMode::offline;
    state._updateCurrentDistanceAndTime();
    QCOMPARE(state._totalDistance, QStringLiteral("60.0 km"));
    QCOMPARE(state._estimatedArrival, QStringLiteral("2 h"));
  }

  void multiOrderTargetFallsBack() {
    NavigationModalState state;
    state.order = std::make_shared<Json>(Json{{"order_id", "multi_1"}});
    state._isMultiOrderMode = true;
    state._currentPhase = NavigationPhase::multiOrderDeliveries;
    // The entry at index 1 is {0, 0}, which counts as unknown. The target then is the single
    // delivery point at 300 m, not the other entry at 800 m.
    state._deliveryLocations = {loopNorth(kHere, 800), {0, 0}};
    state._currentDeliveryIndex = 1;
    state._deliveryLocation = loopNorth(kHere, 300);
    state._currentLocation = kHere;
    state._updateCurrentDistanceAndTime();
    QCOMPARE(state._totalDistance, QStringLiteral("300 m"));
  }

  void tripFiguresBeforeGo() {
    NavigationModalState state;
    state._currentLocation = kHere;
    state._pickupLocation = {52.3874, 4.6462};
    state._deliveryLocation = {52.0907, 5.1214};
    state._updateCurrentDistanceAndTime();
    QTRY_VERIFY_WITH_TIMEOUT(state._previewMetricsLoaded, 20000);
    QVERIFY(!state._isFetchingPreviewMetrics);
    // Position, pickup and delivery make two legs, which matches the two requests.
    QCOMPARE(int(_env->routeRequests().size()), 2);
    const QString total = state._totalDistance;
    // The figure comes from the route service, so only its unit is checked and the value kept to
    // compare with after the second call.
    QVERIFY(total.endsWith(" km"));
    // Once per screen.
    state._updateCurrentDistanceAndTime();
    // Gives a second fetch time to show up before the requests are counted again.
    QTest::qWait(100);
    QCOMPARE(int(_env->routeRequests().size()), 2);
    QCOMPARE(state._totalDistance, total);
  }

  void tripFiguresWithUnknownPickup() {
    NavigationModalState state;
    // The pickup stays unset. The preview still finishes and sets its loaded flag, with zero
    // figures and without asking the route service.
    state._currentLocation = kHere;
    state._updateCurrentDistanceAndTime();
    QTRY_VERIFY_WITH_TIMEOUT(state._previewMetricsLoaded, 20000);
    QCOMPARE(state._totalDistance, QStringLiteral("0 m"));
    QCOMPARE(state._estimatedArrival, QStringLiteral("0 min"));
    QVERIFY(_env->routeRequests().empty());
  }

  void distanceToNextManeuver_data() {
    QTest::addColumn<double>("pointMetres");  // the only route point, north of the driver
    QTest::addColumn<double>("stopMetres");   // the delivery, north of the driver
    QTest::addColumn<double>("expected");
    // The point 3 m ahead is too near to be the next manoeuvre, so the distance falls back to the
    // stop.
    QTest::addRow("all points within 5 m: the stop") << 3.0 << 800.0 << 800.0;
    // The same fallback finds the stop at 3 m, and the result is raised to the least value of 10.
    QTest::addRow("3 m to the stop reads 10") << 3.0 << 3.0 << 10.0;
    // 30 000 m is cut to 20 000 while 60 000 m in the next row passes unchanged, so the cut covers
    // a middle range only. The stop lies on the driver in these rows and takes no part.
    QTest::addRow("30 km reads 20 000") << 30000.0 << 0.0 << 20000.0;
    QTest::addRow("60 km reads 60 000") << 60000.0 << 0.0 << 60000.0;
    QTest::addRow("1 km") << 1000.0 << 0.0 << 1000.0;
  }
  void distanceToNextManeuver() {
    QFETCH(double, pointMetres);
    QFETCH(double, stopMetres);
    QFETCH(double, expected);
    NavigationModalState state;
    // Without a position and a route the distance is 0, below the 10 m that a real one is raised
    // to.
    QCOMPARE(state._calculateDistanceToNextManeuver(), 0.0);
    state._currentLocation = kHere;
    state._currentPhase = NavigationPhase::toDelivery;
    state._routePoints = {loopNorth(kHere, pointMetres)};
    state._deliveryLocation = loopNorth(kHere, stopMetres);
    QVERIFY(std::abs(state._calculateDistanceToNextManeuver() - expected) < 0.01);
  }

  void permissionRefusedMeansNoLoop() {
    NavigationModalState& state = shownState();
    _env->plugins.setLocationPermission(LocationPermission::DeniedForever);
    // The task ends normally when permission is refused; the missing timer is the only sign.
    QVERIFY(waitForTask(state._startLocationTracking()));
    QVERIFY(!state._locationTimer);
  }

  void cadenceAndReports() {
    NavigationModalState& state = shownState();
    state.order = std::make_shared<Json>(Json{{"order_id", 7001}, {"status", "accepted"}});
    state._navigationStarted = true;
    QStringList statusChecks;
    int lastMile = 0;
    // The hooks refer to locals of this method, but the state lives until cleanup(), so the timer
    // has to be stopped before the method ends.
    state.hooks.checkOrderStatus = [&statusChecks](QString id) {
      statusChecks << id;
      return loopNoStatus();
    };
    state.hooks.checkLastMileOpportunities = [&lastMile] { ++lastMile; };
    // Steps of 20 m are past the 10-m rule, so each fix counts as a move. Sixty are enough for the
    // 45 ticks waited for.
    for (int i = 0; i < 60; ++i) _env->plugins.queueCurrentPosition(loopFix(loopNorth(kHere, i * 20.0)));
    // The loop counts ticks, not time, so a shorter interval speeds up the test without changing
    // the ratios.
    state._locationTickIntervalMs = 20;
    QVERIFY(waitForTask(state._startLocationTracking()));
    QVERIFY(state._locationTimer);
    QTRY_VERIFY_WITH_TIMEOUT(state._locationTick >= 45, 20000);
    // Stopped before the tick count is read, so that the counts below belong to the same number.
    state._locationTimer->stop();
    const int ticks = state._locationTick;
    // Status checks come on each 15th tick and last-mile looks on each 22nd: 45 ticks give 3 and
    // 2.
    QCOMPARE(statusChecks.size(), ticks / 15);
    QCOMPARE(statusChecks.front(), QStringLiteral("7001"));
    QCOMPARE(lastMile, ticks / 22);
    // The reports travel to the server after their tick, so the count is polled until the last one
    // is in.
    QTRY_COMPARE_WITH_TIMEOUT(
        _env->server.server().requestCount("/api/orders/:order/driver-location"), ticks / 15, 20000);
    const Json location = _env->server.server().withState([](tellumo::devserver::DevState& s) {
      for (const Json& order : s.movexaBoardOrders) {
        if (order.value("order_id", Json()) == Json(7001)) return order.value("driver_location", Json());
      }
      return Json();
    });
    QVERIFY(location.is_object());
    // 0.01 degrees is about 1.1 km of latitude. The slack is needed because the driver may have
    // moved on since the last report.
    QVERIFY(std::abs(location.value("lat", 0.0) - state._currentLocation->latitude) < 0.01);
    // No last-mile look before Go!.
    state._navigationStarted = false;
    lastMile = 0;
    // The next tick is the 22nd, which would look for last-mile work if guidance were on.
    state._locationTick = 21;
    state._onLocationTick();
    QCOMPARE(lastMile, 0);
  }

  void runReportsEachOrderOnBoard() {
    NavigationModalState& state = shownState();
    state.order = std::make_shared<Json>(Json{{"order_id", "multi_1765800000000"}});
    state._isMultiOrderMode = true;
    // One order for each case: accepted and picked up are reported, delivered is not.
    state._allOrders = {std::make_shared<Json>(Json{{"order_id", 7001}, {"status", "accepted"}}),
                        std::make_shared<Json>(Json{{"order_id", 7003}, {"status", "picked_up"}}),
                        std::make_shared<Json>(Json{{"order_id", 7005}, {"status", "delivered"}})};
    QStringList statusChecks;
    state.hooks.checkOrderStatus = [&statusChecks](QString id) {
      statusChecks << id;
      return loopNoStatus();
    };
    state._currentLocation = kHere;
    // The next tick is the 15th, the one that sends reports, so a single call is enough and no
    // timer is needed.
    state._locationTick = 14;
    state._onLocationTick();
    // The route pattern counts requests for whichever order; the checks below use full paths to
    // tell the orders apart. Waiting for both reports first gives a third one a chance to appear.
    QTRY_COMPARE_WITH_TIMEOUT(
        _env->server.server().requestCount("/api/orders/:order/driver-location"), 2, 20000);
    QCOMPARE(_env->server.server().requestCount("/api/orders/7001/driver-location"), 1);
    QCOMPARE(_env->server.server().requestCount("/api/orders/7003/driver-location"), 1);
    QCOMPARE(_env->server.server().requestCount("/api/orders/7005/driver-location"), 0);
    // The status check keeps the run's id.
    QCOMPARE(statusChecks, QStringList{"multi_1765800000000"});
  }

  void positionReportIsTheDriversOwn() {
    // The order belongs to driver 9999, not to the one who is signed in, and goes to the back of
    // the list, where it is read again below.
    _env->server.server().withState([](tellumo::devserver::DevState& s) {
      s.movexaBoardOrders.push_back(Json{{"order_id", 7999}, {"driver_id", 9999}, {"status", "accepted"}});
    });
    NavigationModalState state;
    state._currentLocation = kHere;
    QVERIFY(waitForTask(state._updateOrderLocation(QStringLiteral("7999"))));
    // The request did reach the server, so the empty position below is the server's refusal to
    // store it and not a report that was never sent.
    QCOMPARE(_env->server.server().requestCount("/api/orders/7999/driver-location"), 1);
    const Json stored = _env->server.server().withState([](tellumo::devserver::DevState& s) {
      return s.movexaBoardOrders.back().value("driver_location", Json());
    });
    // A missing field reads as null, so this holds only if no position was written to the order.
    QVERIFY(stored.is_null());
  }
};

// As in the other test, the moc output has to follow in the same file, because the Q_OBJECT class
// is defined here and not in a header.
TELLUMO_TEST_MAIN(TestNavigationPositionLoop)
#include "test_navigation_position_loop.moc"
