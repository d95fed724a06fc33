// Which route the screen shows and follows, the direct delivery route and the guidance route.
#include <QPointer>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

namespace {

// Picks which route the screen builds and builds the two that start from the driver's live
// position, the direct delivery route and the guidance route. Both raise _routeBuild and clear the
// old route before they wait for the route service, and drop the answer if the number has moved
// on, so the latest build wins. An empty error text from _fetchRealRoute means it has already
// filled in the route; otherwise they generate a simple route here and mark the mode offline. Both
// then drop the loading flag, refresh distance and time and centre the map.
QString routeBuildDist(double km) { return AppSettings::instance().formatDistance(km); }

}  // namespace

// The current stop's order goes before the run's own order. No order, no status field or a status
// that is not text gives an empty string, which equals none of the statuses callers compare with.
// Lower case lets "Picked_Up" match "picked_up".
QString NavigationModalState::_orderStatus() const {
  const Json* record = _currentOrder ? _currentOrder.get() : order.get();
  if (!record || !record->is_object()) return {};
  const auto it = record->find("status");
  if (it == record->end()) return {};
  return json::text(*it).value_or(QString()).toLower();
}

// The order of the tests matters. A missing position comes first, because the direct and guidance
// builders take it as their start. "picked_up" comes before _navigationStarted, so a loaded order
// goes straight to its delivery even while guidance runs. The previews are left for a run that has
// not started.
QCoro::Task<> NavigationModalState::_generateRoute() {
  if (!_currentLocation) {
    QCoro::Task<> preview = _generateRouteWithoutGPS();
    co_await std::move(preview);
  } else if (_orderStatus() == u"picked_up") {
    QCoro::Task<> direct = _generateDirectDeliveryRoute();
    co_await std::move(direct);
  } else if (_navigationStarted) {
    QCoro::Task<> guidance = _generateGuidanceRoute();
    co_await std::move(guidance);
  } else if (_isMultiOrderMode) {
    QCoro::Task<> preview = _generateMultiOrderFullRoute();
    co_await std::move(preview);
  } else {
    QCoro::Task<> preview = _generateFullPreviewRoute();
    co_await std::move(preview);
  }
}

QCoro::Task<> NavigationModalState::_generateDirectDeliveryRoute() {
  LatLng destination = _deliveryLocation;
  if (_isMultiOrderMode) {
    // An index outside the list leaves before _routeBuild is raised, so the route on show and a
    // build still waiting both stay valid.
    if (_currentDeliveryIndex < 0 || _currentDeliveryIndex >= int(_deliveryLocations.size())) {
      co_return;
    }
    destination = _deliveryLocations[std::size_t(_currentDeliveryIndex)];
  }
  // The number tells this build from later ones. If build 4 is still waiting when build 5 starts,
  // build 4 finds 4 != 5 on its return and leaves the screen to build 5.
  const int build = ++_routeBuild;
  const LatLng start = _currentLocation.value_or(LatLng{});
  setState([this] {
    _isLoadingRoute = true;
    _routePoints.clear();
    _routeInstructions.clear();
  });
  // The screen can be destroyed while the fetch is out. After the wait self has to be tested
  // first, since even mounted() would read a dead object.
  QPointer<NavigationModalState> self(this);
  QCoro::Task<QString> fetch = _fetchRealRoute(start, destination, build);
  const QString error = co_await std::move(fetch);
  if (!self || !mounted() || build != _routeBuild) co_return;
  if (error.isEmpty()) {
    _navigationMode = NavigationMode::online;
  } else {
    // Points come before colours, because the colours are made for the current number of points.
    // The instructions are left as _fetchRealRoute set them: general ones after a failed request,
    // none when it refused the coordinates.
    _routePoints = _generateSimpleRoute(start, destination);
    _generateTrafficColors();
    _navigationMode = NavigationMode::offline;
  }
  setState([this] { _isLoadingRoute = false; });
  _updateCurrentDistanceAndTime();
  _centerMapOnRoute();
}

// Words the steps for a route without road data, from the distance alone. Trips over 100 km share
// a highway tail, shorter ones get a few general hints; exactly 100 km still counts as short. In a
// run of several orders the first line also names the stop.
QStringList NavigationModalState::_offlineGuidanceInstructions(double km) const {
  const AppLocalizations& l10n = _l10n();
  const QString dist = routeBuildDist(km);
  const bool longTrip = km > 100;
  // Reckons with 100 km per hour, so 260 km gives 2.6 and reads as 3 hours. The text is used just
  // for long trips, so it does not fall to 0.
  const QString hours = QString::number(navigation::roundHalfAway(km / 100));
  const QStringList longTail{
      QStringLiteral("Take highway/Autobahn for long-distance travel"),
      QStringLiteral("Continue for approximately ") + hours + QStringLiteral(" hours"),
      l10n.tr(QStringLiteral("followSignsTowardsDestination")),
      l10n.tr(QStringLiteral("exitHighwayNearDestination")),
      l10n.tr(QStringLiteral("navigateToFinalDestination")),
  };
  if (_isMultiOrderMode) {
    // The indexes count from 0 and the text from 1: index 0 of three pickups reads "pickup 1 of
    // 3".
    const QString leg =
        _currentPhase == NavigationPhase::multiOrderPickups
            ? QStringLiteral("pickup %1 of %2")
                  .arg(_currentPickupIndex + 1)
                  .arg(_pickupLocations.size())
            : QStringLiteral("delivery %1 of %2")
                  .arg(_currentDeliveryIndex + 1)
                  .arg(_deliveryLocations.size());
    if (longTrip) {
      return QStringList{QStringLiteral("Head towards ") + leg + QStringLiteral(" (") + dist +
                         QStringLiteral(" away)")} +
             longTail;
    }
    return {QStringLiteral("Head towards your ") + leg + QStringLiteral(" (") + dist +
                QStringLiteral(" away)"),
            l10n.tr(QStringLiteral("followMainRoadsTowardsDestination")),
            l10n.tr(QStringLiteral("navigateUsingBestJudgment")),
            QStringLiteral("Complete ") + leg +
                QStringLiteral(", then continue to next destination")};
  }
  if (longTrip) {
    return QStringList{QStringLiteral("Head towards destination (") + dist +
                       QStringLiteral(" away)")} +
           longTail;
  }
  return {QStringLiteral("Head towards your destination (") + dist + QStringLiteral(" away)"),
          l10n.tr(QStringLiteral("followMainRoads")),
          l10n.tr(QStringLiteral("navigateUsingBestJudgment")),
          l10n.tr(QStringLiteral("youWillArriveAtDestination"))};
}

// Chooses the destination from the phase, then fetches the road route to it. Unlike the direct
// build it also writes its own totals and instructions when the fetch fails, turns the camera to
// the first leg and saves the run.
QCoro::Task<> NavigationModalState::_generateGuidanceRoute() {
  LatLng destination;
  if (_isMultiOrderMode) {
    // Plain writes: they show with the state change at the end of the build.
    if (_currentPhase == NavigationPhase::multiOrderPickups &&
        _currentPickupIndex >= int(_pickupLocations.size())) {
      // With all pickups done, say index 3 of 3, the phase moves on before the destination is
      // chosen, so this same call already leads to a delivery.
      _currentPhase = NavigationPhase::multiOrderDeliveries;
    }
    if (_currentPhase == NavigationPhase::multiOrderPickups) {
      destination = _pickupLocations[std::size_t(std::max(0, _currentPickupIndex))];
    } else if (_currentPhase == NavigationPhase::multiOrderDeliveries) {
      // An index at the end of the list means the last delivery is done. The run is completed here
      // and no route is built.
      if (_currentDeliveryIndex >= int(_deliveryLocations.size())) {
        _currentPhase = NavigationPhase::completed;
        _triggerCompletionAnimation();
        co_return;
      }
      destination = _deliveryLocations[std::size_t(std::max(0, _currentDeliveryIndex))];
    } else {
      destination = _pickupLocation;
    }
  } else {
    // For a single order just the way to the pickup leads there; from atPickup on the route
    // already goes to the delivery.
    destination = _currentPhase == NavigationPhase::toPickup ||
                          _currentPhase == NavigationPhase::multiOrderPickups
                      ? _pickupLocation
                      : _deliveryLocation;
  }
  const int build = ++_routeBuild;
  const LatLng start = _currentLocation.value_or(LatLng{});
  setState([this] {
    _isLoadingRoute = true;
    _totalDistance = QStringLiteral("Loading...");
    _estimatedArrival = QStringLiteral("Loading...");
    _routePoints.clear();
    _trafficColors.clear();
    _routeInstructions.clear();
  });
  // Zero for both coordinates means the destination is not set. The test comes after the build
  // number was raised and the old route cleared, so neither an earlier answer nor the old line can
  // stay on the map.
  if (destination.latitude == 0 && destination.longitude == 0) {
    setState([this] { _isLoadingRoute = false; });
    co_return;
  }
  QPointer<NavigationModalState> self(this);
  QCoro::Task<QString> fetch = _fetchRealRoute(start, destination, build);
  const QString error = co_await std::move(fetch);
  if (!self || !mounted() || build != _routeBuild) co_return;
  if (error.isEmpty()) {
    _navigationMode = NavigationMode::online;
  } else {
    _navigationMode = NavigationMode::offline;
    _routePoints = _generateSimpleRoute(start, destination);
    _generateTrafficColors();
    // The distance comes in metres. The estimate takes two minutes per kilometre, so 12.3 km gives
    // 24.6 and shows as 25 minutes.
    const double km = _calculateDistance(start, destination) / 1000;
    _totalDistance = routeBuildDist(km) + (_isMultiOrderMode ? QStringLiteral(" (multi-order offline)")
                                                             : QStringLiteral(" (offline)"));
    _estimatedArrival =
        _formatDuration(int(navigation::roundHalfAway(2 * km))) + QStringLiteral(" (est.)");
    // Replaces the general instructions that _fetchRealRoute leaves after a failed request.
    _routeInstructions = _offlineGuidanceInstructions(km);
  }
  setState([this] { _isLoadingRoute = false; });
  if (_navigationStarted && _routePoints.size() >= 2 && _currentLocation) {
    // Point 0 is where the route starts, so the direction of travel is taken towards point 1; that
    // is why at least two points are needed.
    _currentBearing = _calculateBearing(*_currentLocation, _routePoints[1]);
    const std::optional<double> zoom = _mapController->zoom();
    // No zoom or a refused move means the map cannot take the camera yet. That is just logged, as
    // the delayed centring below follows anyway.
    if (!zoom || !_mapController->move(*_currentLocation, *zoom)) {
      consoleLine(QStringLiteral("[NAV] Camera not ready for the new route"));
    }
  }
  _updateCurrentDistanceAndTime();
  // The timer hangs on this object, so Qt drops it when the object is destroyed; mounted() covers
  // a screen that has closed while its object still exists.
  QTimer::singleShot(300, this, [this] {
    if (mounted()) _centerMapOnRoute();
  });
  if (_navigationStarted) _saveNavigationState();
}

}  // namespace tellumo::app
