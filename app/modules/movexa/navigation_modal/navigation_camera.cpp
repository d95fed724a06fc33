// The navigation map's camera: framing the route or the stops, the zoom to the guidance view
// and the my-location button.
#include <QMarginsF>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/services/console_log.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

// Also gives a lone point a real area: one stop becomes a box 0.02 degrees on a side, so the fit
// does not get a box of zero size.
constexpr double kCameraBorderDegrees = 0.01;
constexpr double kGuidanceZoom = 17;
constexpr double kMyLocationZoom = 16;

// A coordinate of exactly zero counts as not set, and one such coordinate is enough to drop the
// point: (0, 13.4) is left out just like (0, 0).
bool cameraUsable(LatLng p) { return p.latitude != 0 && p.longitude != 0; }

// The usable points' box, widened by the border on each side.
std::optional<LatLngBounds> cameraBox(const std::vector<LatLng>& points, std::size_t atLeast) {
  LatLngBounds box;
  std::size_t usable = 0;
  for (const LatLng& p : points) {
    if (!cameraUsable(p)) continue;
    box.extend(p);
    ++usable;
  }
  // The count is of usable points, not distinct ones, so two equal points satisfy a minimum of
  // two.
  if (usable < atLeast) return std::nullopt;
  // Latitudes 52.50 and 52.54 give a box from 52.49 to 52.55.
  box.southWest = {box.southWest.latitude - kCameraBorderDegrees,
                   box.southWest.longitude - kCameraBorderDegrees};
  box.northEast = {box.northEast.latitude + kCameraBorderDegrees,
                   box.northEast.longitude + kCameraBorderDegrees};
  return box;
}

}  // namespace

// Frames the driver together with the route line, or with the target of the current phase while
// there is no line. Nothing happens without a position.
void NavigationModalState::_centerMapOnRoute() {
  if (!mounted() || !_currentLocation) return;
  std::vector<LatLng> points{*_currentLocation};
  if (!_routePoints.empty()) {
    points.insert(points.end(), _routePoints.begin(), _routePoints.end());
  } else if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderPickups) {
    // The index equals the number of pickups once none is left, so it must be checked before use.
    // Out of range, only the position remains and the box below is refused.
    if (_currentPickupIndex >= 0 && _currentPickupIndex < int(_pickupLocations.size())) {
      points.push_back(_pickupLocations[std::size_t(_currentPickupIndex)]);
    }
  } else if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderDeliveries) {
    if (_currentDeliveryIndex >= 0 && _currentDeliveryIndex < int(_deliveryLocations.size())) {
      points.push_back(_deliveryLocations[std::size_t(_currentDeliveryIndex)]);
    }
  } else if (_currentPhase == NavigationPhase::toPickup) {
    points.push_back(_pickupLocation);
  } else if (_currentPhase == NavigationPhase::toDelivery) {
    points.push_back(_deliveryLocation);
  }
  // Two points are required because the driver's position alone does not show a leg.
  const std::optional<LatLngBounds> box = cameraBox(points, 2);
  if (!box) {
    consoleLine(QStringLiteral("[NAV] No valid points to frame"));
    return;
  }
  // During guidance the close view replaces the frame. A bearing of 0, the value a reset leaves,
  // reads as not known yet and falls through to the fit.
  if (_navigationStarted && _currentBearing != 0) {
    (void)_mapController->move(*_currentLocation, kGuidanceZoom);
    return;
  }
  (void)_mapController->fitBounds(*box, QMarginsF(80, 80, 80, 80));
}

// Frames the whole run and needs no driver position: the route line if there is one, else every
// pickup and delivery. One usable point is enough here.
void NavigationModalState::_centerMapOnMultiOrderRoute() {
  if (!mounted()) return;
  std::vector<LatLng> points = _routePoints;
  if (points.empty()) {
    points = _pickupLocations;
    points.insert(points.end(), _deliveryLocations.begin(), _deliveryLocations.end());
  }
  const std::optional<LatLngBounds> box = cameraBox(points, 1);
  if (!box) {
    consoleLine(QStringLiteral("[NAV] No valid points to frame"));
    return;
  }
  if (!_mapController->fitBounds(*box, QMarginsF(50, 50, 50, 50))) {
    consoleLine(QStringLiteral("[NAV] Could not frame the run: the map is not ready"));
  }
}

// The position is read when the timer fires, not when it is set, so the view lands where the
// driver is by then. After _centerMapOnRoute the delay leaves the whole leg in view for half a
// second.
void NavigationModalState::_zoomToNavigationView() {
  QTimer::singleShot(500, this, [this] {
    if (!mounted() || !_currentLocation) return;
    if (!_mapController->move(*_currentLocation, kGuidanceZoom)) {
      consoleLine(QStringLiteral("[NAV] Could not zoom to the guidance view: the map is not ready"));
    }
  });
}

void NavigationModalState::_centerOnMyLocation() {
  if (!mounted()) return;
  if (!_currentLocation) {
    consoleLine(QStringLiteral("[NAV] My location: no position available"));
    return;
  }
  const LatLng here = *_currentLocation;
  if (_navigationStarted && _routePoints.size() >= 2) {
    const std::size_t nearest = _nearestRoutePointIndex(here);
    // The bearing points at the route point after the nearest one. At the last point there is no
    // next one, so the plain move below is used and the bearing stays as it was.
    if (nearest + 1 < _routePoints.size()) {
      const double bearing = _calculateBearing(here, _routePoints[nearest + 1]);
      setState([this, bearing] { _currentBearing = bearing; });
      // The move comes after the bearing change has been applied, and reads the position again
      // because it may have changed in the meantime.
      QTimer::singleShot(100, this, [this] {
        if (!mounted() || !_currentLocation) return;
        if (!_mapController->move(*_currentLocation, kMyLocationZoom)) {
          consoleLine(QStringLiteral("[NAV] Could not zoom to my location: the map is not ready"));
        }
      });
      return;
    }
  }
  if (!_mapController->move(here, kMyLocationZoom)) {
    consoleLine(QStringLiteral("[NAV] Could not move to my location: the map is not ready"));
    return;
  }
  QuillonHaptics::mediumImpact();
  consoleLine(QStringLiteral("[NAV] Centred on my location %1, %2")
                  .arg(here.latitude, 0, 'f', 6)
                  .arg(here.longitude, 0, 'f', 6));
}

}  // namespace tellumo::app
