// The navigation map's camera on a real map shown offscreen: framing the route and a run's stops,
// the zoom to the guidance view and the my-location button.
#include <QtTest>
#include "support/test_main.h"

#include <QSignalSpy>

#include "modules/movexa/navigation_modal/route_geometry.h"
#include "navigation_test_support.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_haptics.h"

using namespace tellumo::app;

namespace {

// The two points lie roughly 15 km apart, far more than cameraNear allows, so a camera that moved
// cannot be taken for one that stayed.
const LatLng kHere{52.3731, 4.8922};
const LatLng kAway{52.3000, 4.7000};

// Counts one kind of feedback only, so requests of other kinds do not disturb the result.
int cameraHaptics(const QSignalSpy& spy, QuillonHaptics::Kind kind) {
  int count = 0;
  for (const QList<QVariant>& call : spy) {
    if (call.at(0).value<QuillonHaptics::Kind>() == kind) ++count;
  }
  return count;
}

// A map without a centre counts as not near, so a check fails cleanly instead of reading an empty
// optional.
bool cameraNear(std::optional<LatLng> a, LatLng b) {
  return a && navigation::calculateDistance(*a, b) < 1.0;
}

}  // namespace

class TestNavigationCamera final : public QObject {
  Q_OBJECT

  std::unique_ptr<tellumo::test::NavigationEnvironment> _env;
  std::unique_ptr<TileMapView> _map;
  std::unique_ptr<NavigationModalState> _state;

  // Gives a state whose controller is attached to a shown map and ready. The map starts at kAway
  // and zoom 12, which lets a case recognise an untouched camera. The wait is in a lambda because
  // its bare return would not fit a function that returns a reference.
  NavigationModalState& shownState() {
    _state = std::make_unique<NavigationModalState>();
    _map = std::make_unique<TileMapView>(MapViewOptions{.initialCentre = kAway, .initialZoom = 12,
                                                        .minZoom = 0, .maxZoom = 18});
    _map->resize(1400, 900);
    _map->show();
    _state->_mapController->attach(_map.get());
    [&] { QTRY_VERIFY_WITH_TIMEOUT(_state->_mapController->isReady(), 20000); }();
    return *_state;
  }

 private slots:
  // Each case: a fresh state over a fresh map centred away from the driver at zoom 12.
  void init() { _env = std::make_unique<tellumo::test::NavigationEnvironment>(); }
  void cleanup() {
    // The state goes first: its controller is attached to the map, so the map has to outlive it.
    _state.reset();
    _map.reset();
    _env.reset();
  }

  void framesTheRoute() {
    NavigationModalState& state = shownState();
    state._currentLocation = kHere;
    state._routePoints = {kHere, {52.40, 4.95}, {52.45, 5.05}};
    state._centerMapOnRoute();
    const auto visible = state._mapController->visibleBounds();
    QVERIFY(visible);
    // The border of 0.01 degrees lies inside the view, and the zoom fits the box.
    for (const LatLng p : {LatLng{52.3631, 4.8822}, LatLng{52.46, 5.06}}) {
      QVERIFY2(visible->contains(p), qPrintable(QString::number(p.latitude)));
    }
    QVERIFY(*state._mapController->zoom() > 9 && *state._mapController->zoom() < 13);
    // During guidance with a turned map: straight to the driver at 17.
    state._navigationStarted = true;
    state._currentBearing = 30;
    state._centerMapOnRoute();
    QVERIFY(cameraNear(state._mapController->centre(), kHere));
    QCOMPARE(*state._mapController->zoom(), 17.0);
    // With the bearing at exactly 0 the route is framed again.
    state._currentBearing = 0;
    state._centerMapOnRoute();
    // Guidance is still on, so the bearing alone decides between following the driver and framing
    // the route.
    QVERIFY(*state._mapController->zoom() < 13);
  }

  void framesNothingWithoutTwoUsablePoints_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("zeroRoute");
    // Driver and pickup are both known here, yet in these two phases the pickup is not taken as
    // the next stop. That leaves one point, too few for a box.
    QTest::addRow("at pickup, no route") << int(NavigationPhase::atPickup) << false;
    QTest::addRow("completed, no route") << int(NavigationPhase::completed) << false;
    QTest::addRow("route on the zero meridian") << int(NavigationPhase::toPickup) << true;
  }
  void framesNothingWithoutTwoUsablePoints() {
    QFETCH(int, phase);
    QFETCH(bool, zeroRoute);
    NavigationModalState& state = shownState();
    state._currentPhase = NavigationPhase(phase);
    state._pickupLocation = {52.40, 4.95};
    if (zeroRoute) {
      state._currentLocation = LatLng{52.1, 0.0};
      // A point with either coordinate at 0 counts as unset. The driver and both route points have
      // one each, so none of them can be framed.
      state._routePoints = {{52.2, 0.0}, {0.0, 4.9}};
    } else {
      state._currentLocation = kHere;
    }
    state._centerMapOnRoute();
    QVERIFY(cameraNear(state._mapController->centre(), kAway));
    QCOMPARE(*state._mapController->zoom(), 12.0);
  }

  void framesTheNextStopWithoutRoute() {
    NavigationModalState& state = shownState();
    state._currentLocation = kHere;
    state._currentPhase = NavigationPhase::toPickup;
    // With no route, the box is spanned by the driver and this pickup. Widened by 0.01, its
    // corners are 52.3631, 4.8822 and 52.51, 5.01, the points checked below.
    state._pickupLocation = {52.50, 5.00};
    state._centerMapOnRoute();
    QVERIFY(state._mapController->visibleBounds()->contains({52.51, 5.01}));
    QVERIFY(state._mapController->visibleBounds()->contains({52.3631, 4.8822}));
  }

  void framesARunsSingleStop() {
    NavigationModalState& state = shownState();
    state._isMultiOrderMode = true;
    // One stop and no driver position: the box has no extent of its own and gets its size from the
    // border alone, 52.49 to 52.51 by 4.99 to 5.01, centred on the stop.
    state._pickupLocations = {{52.50, 5.00}};
    state._centerMapOnMultiOrderRoute();
    const auto visible = state._mapController->visibleBounds();
    QVERIFY(visible->contains({52.49, 4.99}) && visible->contains({52.51, 5.01}));
    QVERIFY(cameraNear(state._mapController->centre(), {52.50, 5.00}));
    // The box of 0.02 degrees fills the view less its 50-pixel margins: far in, not the world.
    QVERIFY(*state._mapController->zoom() > 12);
  }

  void zoomToGuidanceView() {
    NavigationModalState& state = shownState();
    state._currentLocation = kHere;
    state._zoomToNavigationView();
    // Right after the call the camera is still at its start, which shows that the move is animated
    // and not a jump. The arrival is therefore polled.
    QVERIFY(cameraNear(state._mapController->centre(), kAway));
    QTRY_VERIFY_WITH_TIMEOUT(cameraNear(state._mapController->centre(), kHere), 20000);
    QCOMPARE(*state._mapController->zoom(), 17.0);
  }

  void myLocationButton_data() {
    QTest::addColumn<bool>("navigating");
    QTest::addColumn<int>("routeSize");  // the driver stands on the route's first point
    QTest::addColumn<bool>("turns");
    QTest::addRow("guiding along the route") << true << 3 << true;
    QTest::addRow("guiding, nearest is the last point") << true << 1 << false;
    QTest::addRow("guiding, empty route") << true << 0 << false;
    QTest::addRow("before Go!") << false << 3 << false;
  }
  void myLocationButton() {
    QFETCH(bool, navigating);
    QFETCH(int, routeSize);
    QFETCH(bool, turns);
    NavigationModalState& state = shownState();
    QSignalSpy haptics(&QuillonHaptics::instance(), &QuillonHaptics::requested);
    state._navigationStarted = navigating;
    state._currentLocation = kHere;
    // The size picks a case and is not the number of points. Size 1 builds two points with the
    // driver on the last, so no next point is left to head for; size 0 leaves the route empty.
    if (routeSize == 1) {
      state._routePoints = {{52.30, 4.80}, kHere};
    } else if (routeSize == 3) {
      state._routePoints = {kHere, {52.3800, 4.8922}, {52.39, 4.90}};
    }
    state._centerOnMyLocation();
    // The two paths differ in how they move. With a next point the camera glides and no medium
    // haptic is asked for; otherwise it is there at once, with exactly one.
    if (turns) {
      QCOMPARE(state._currentBearing, navigation::calculateBearing(kHere, {52.3800, 4.8922}));
      QVERIFY(cameraNear(state._mapController->centre(), kAway));
      QTRY_VERIFY_WITH_TIMEOUT(cameraNear(state._mapController->centre(), kHere), 20000);
      QCOMPARE(cameraHaptics(haptics, QuillonHaptics::Kind::MediumImpact), 0);
    } else {
      QCOMPARE(state._currentBearing, 0.0);
      QVERIFY(cameraNear(state._mapController->centre(), kHere));
      QCOMPARE(cameraHaptics(haptics, QuillonHaptics::Kind::MediumImpact), 1);
    }
    // Both paths end at 16, one step further out than the guidance view's 17.
    QCOMPARE(*state._mapController->zoom(), 16.0);
  }

  // No position has been set, so there is nowhere to go and the camera must stay where it started.
  void myLocationWithoutPosition() {
    NavigationModalState& state = shownState();
    state._centerOnMyLocation();
    QVERIFY(cameraNear(state._mapController->centre(), kAway));
  }

  // This state has no map attached, so its controller is not ready. Each camera call has to return
  // without one, even with a position and a usable route set.
  void cameraCallsBeforeTheMapShowsAreHarmless() {
    NavigationModalState state;
    state._currentLocation = kHere;
    state._routePoints = {kHere, {52.40, 4.95}};
    state._centerMapOnRoute();
    state._centerMapOnMultiOrderRoute();
    state._centerOnMyLocation();
    QVERIFY(!state._mapController->isReady());
  }
};

TELLUMO_TEST_MAIN(TestNavigationCamera)
#include "test_navigation_camera.moc"
