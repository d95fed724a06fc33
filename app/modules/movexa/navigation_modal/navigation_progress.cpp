// Progress along the route, the top bar's figures and the distance to the next maneuver.
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/geo_distance.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

constexpr double kOffRouteMetres = 200;
// Points either side of the last progress measured first in a search for the nearest.
constexpr int kHintReach = 8;

// Metres from `p` to the segment a-b: the foot of the perpendicular in a local flat frame around
// `p`, measured back on the sphere; an end point when the foot falls outside.
double progressSegmentDistance(LatLng p, LatLng a, LatLng b) {
  const double k = std::cos(p.latitude * 3.14159265358979323846 / 180);
  const double ax = (a.longitude - p.longitude) * k;
  const double ay = a.latitude - p.latitude;
  const double bx = (b.longitude - p.longitude) * k;
  const double by = b.latitude - p.latitude;
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length = dx * dx + dy * dy;
  const double t = length > 0 ? -(ax * dx + ay * dy) / length : 0;
  if (t <= 0) return navigation::calculateDistance(p, a);
  if (t >= 1) return navigation::calculateDistance(p, b);
  const LatLng foot{a.latitude + t * (b.latitude - a.latitude),
                    a.longitude + t * (b.longitude - a.longitude)};
  return navigation::calculateDistance(p, foot);
}

// Which points or segments cannot come nearer to `here` than a distance already found, told
// from degrees alone: no point is nearer than its latitude difference along a meridian, nor
// than its meridian passes `here`. A search over a long route measures only the few that can.
class NearnessBound {
 public:
  explicit NearnessBound(LatLng here)
      : _here(here), _cosLatitude(std::cos(here.latitude * kRadiansPerDegree)) {}

  void setBest(double metres) {
    // A hair past the distance, so rounding never skips an equal one.
    const double angle = (metres * (1 + 1e-7) + 1e-6) / geo::kMeanEarthRadiusMetres;
    _latitudeLimit = angle / kRadiansPerDegree;
    const double s = angle < kHalfPi ? std::sin(angle) / _cosLatitude : 2;
    _longitudeLimit =
        s < 1 ? std::asin(s) / kRadiansPerDegree : std::numeric_limits<double>::infinity();
  }
  // Whether everything within the box of `a` and `b` is farther than the best.
  [[nodiscard]] bool beyond(LatLng a, LatLng b) const {
    const double latitudeGap = gap(_here.latitude, a.latitude, b.latitude);
    if (latitudeGap > _latitudeLimit) return true;
    const double longitudeGap = gap(_here.longitude, a.longitude, b.longitude);
    return longitudeGap <= 90 && longitudeGap > _longitudeLimit;
  }
  [[nodiscard]] bool beyond(LatLng a) const { return beyond(a, a); }

 private:
  static constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  static constexpr double kHalfPi = 3.14159265358979323846 / 2;
  static double gap(double at, double a, double b) {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    return at < low ? low - at : (at > high ? at - high : 0);
  }
  LatLng _here;
  double _cosLatitude;
  double _latitudeLimit = std::numeric_limits<double>::infinity();
  double _longitudeLimit = std::numeric_limits<double>::infinity();
};

// The first of the points nearest to `here` among those whose distance `counts`. Points around
// `hint` (where the driver was) are measured first, so the bound skips nearly all the others.
template <typename Counts>
std::optional<std::size_t> nearestPointIndex(const std::vector<LatLng>& points, LatLng here,
                                             int hint, Counts counts) {
  std::optional<std::size_t> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  NearnessBound bound(here);
  const auto consider = [&](std::size_t i) {
    if (bound.beyond(points[i])) return;
    const double d = navigation::calculateDistance(here, points[i]);
    if (!counts(d)) return;
    if (d < bestDistance || (d == bestDistance && best && i < *best)) {
      bestDistance = d;
      best = i;
      bound.setBest(d);
    }
  };
  const int n = int(points.size());
  if (n == 0) return best;
  const int centre = std::clamp(hint, 0, n - 1);
  for (int i = std::max(0, centre - kHintReach); i <= std::min(n - 1, centre + kHintReach); ++i) {
    consider(std::size_t(i));
  }
  for (std::size_t i = 0; i < points.size(); ++i) consider(i);
  return best;
}

LatLng progressTarget(bool multi, const std::vector<LatLng>& list, int index, LatLng single) {
  if (multi && index >= 0 && index < int(list.size())) {
    const LatLng entry = list[std::size_t(index)];
    if (navigation::isKnown(entry)) return entry;
  }
  return single;
}

}  // namespace

std::size_t NavigationModalState::_nearestRoutePointIndex(LatLng p) const {
  return nearestPointIndex(_routePoints, p, _routeProgressIndex, [](double) { return true; })
      .value_or(0);
}

double NavigationModalState::_distanceFromRoute(LatLng p) const {
  if (_routePoints.size() == 1) return _calculateDistance(p, _routePoints[0]);
  double best = std::numeric_limits<double>::infinity();
  NearnessBound bound(p);
  const auto consider = [&](std::size_t i) {
    if (bound.beyond(_routePoints[i], _routePoints[i + 1])) return;
    const double d = progressSegmentDistance(p, _routePoints[i], _routePoints[i + 1]);
    if (d < best) {
      best = d;
      bound.setBest(d);
    }
  };
  // The segments around the last progress first, as in nearestPointIndex.
  const int segments = int(_routePoints.size()) - 1;
  if (segments > 0) {
    const int centre = std::clamp(_routeProgressIndex, 0, segments - 1);
    for (int i = std::max(0, centre - kHintReach); i <= std::min(segments - 1, centre + kHintReach);
         ++i) {
      consider(std::size_t(i));
    }
  }
  for (std::size_t i = 0; i + 1 < _routePoints.size(); ++i) consider(i);
  return best;
}

void NavigationModalState::_updateNavigationProgress() {
  if (!_navigationStarted || _routeInstructions.isEmpty() || _routePoints.empty() ||
      !_currentLocation) {
    return;
  }
  const LatLng here = *_currentLocation;
  const std::size_t nearest = _nearestRoutePointIndex(here);
  // Off route is judged by the nearest segment, so a sparse approximate route does not
  // recalculate every time the driver is between two of its points.
  const double off = _distanceFromRoute(here);
  if (off > kOffRouteMetres) {
    consoleLine(QStringLiteral("[NAV] Off route by %1 m, recalculating")
                    .arg(navigation::roundHalfAway(off)));
    (void)_generateRoute();
    QuillonHaptics::heavyImpact();
    return;
  }
  if (!(off < kOffRouteMetres)) return;
  bool changed = false;
  if (int(nearest) != _routeProgressIndex) {
    _routeProgressIndex = int(nearest);
    changed = true;
  }
  if (nearest + 1 < _routePoints.size()) {
    const double bearing = _calculateBearing(here, _routePoints[nearest + 1]);
    // A plain difference: 359 against 1 turns the map too.
    if (std::abs(_currentBearing - bearing) > 2) {
      setState([this, bearing] { _currentBearing = bearing; });
      const std::optional<double> zoom = _mapController->zoom();
      if (!zoom || !_mapController->move(here, *zoom)) {
        consoleLine(QStringLiteral("[NAV] Camera not ready to follow the turn"));
      }
      changed = true;
    }
  }
  const int count = int(_routeInstructions.size());
  // A route of one point has no share to map; its instruction stays where it is.
  if (_routePoints.size() > 1) {
    const int target = std::min(
        count - 1, int(std::floor(double(nearest) / double(_routePoints.size() - 1) * count)));
    if (target > _currentInstructionIndex) {
      _currentInstructionIndex = target;
      QuillonHaptics::lightImpact();
      changed = true;
    }
  }
  if (changed) setState({});
  _updateCurrentDistanceAndTime();
}

double NavigationModalState::_minutesForStraightDistance(double metres) {
  double minutes = 0;
  if (metres < 500) {
    minutes = metres / 100;
  } else if (metres < 2000) {
    minutes = metres / 1000 * 2.4;
  } else {
    minutes = metres / 1000 * 2;
  }
  return std::max(1.0, minutes);
}

void NavigationModalState::_scheduleInstructionCheck() {
  QTimer::singleShot(100, this, [this] {
    if (mounted()) (void)_getCurrentInstruction();
  });
}

void NavigationModalState::_updateCurrentDistanceAndTime() {
  if (!mounted() || !_currentLocation) return;
  const LatLng here = *_currentLocation;
  if (_navigationStarted || _currentPhase != NavigationPhase::toPickup) {
    const QString status = _orderStatus();
    const LatLng deliveryTarget = progressTarget(_isMultiOrderMode, _deliveryLocations,
                                                 _currentDeliveryIndex, _deliveryLocation);
    const LatLng pickupTarget =
        progressTarget(_isMultiOrderMode, _pickupLocations, _currentPickupIndex, _pickupLocation);
    LatLng destination = _pickupLocation;
    if (status == u"picked_up" || isDeliveryPhase(_currentPhase)) {
      destination = deliveryTarget;
    } else if (_currentPhase == NavigationPhase::toPickup ||
               _currentPhase == NavigationPhase::multiOrderPickups) {
      destination = pickupTarget;
    }
    const double d = _calculateDistance(here, destination);
    const bool roadFigures =
        d >= 5000 && _totalDistance != u"Loading..." && _estimatedArrival != u"Loading..." &&
        !_totalDistance.contains(u"offline") && _navigationMode == NavigationMode::online;
    if (roadFigures) {
      if (_navigationStarted) _scheduleInstructionCheck();
      return;
    }
    setState([this, d] {
      if (d > 0) _totalDistance = AppSettings::instance().formatDistance(d / 1000);
      _estimatedArrival =
          _formatDuration(int(navigation::roundHalfAway(_minutesForStraightDistance(d))));
    });
    if (_navigationStarted) {
      _scheduleInstructionCheck();
      _updateLiveActivity();
    }
    return;
  }
  if (_isFetchingPreviewMetrics || _previewMetricsLoaded) {
    // Asked on every position and rebuild: said once, not many times a second.
    if (!_tripFiguresNoted) consoleLine(QStringLiteral("[NAV] Trip figures already fetched"));
    _tripFiguresNoted = true;
    return;
  }
  _isFetchingPreviewMetrics = true;
  (void)_fetchTripFigures(here);
}

QCoro::Task<> NavigationModalState::_fetchTripFigures(LatLng here) {
  const LatLng pickup = _pickupLocation;
  const LatLng delivery = _deliveryLocation;
  QPointer<NavigationModalState> self(this);
  QCoro::Task<RouteMetrics> first = _fetchRouteWithMetrics(here, pickup);
  const RouteMetrics toPickup = co_await std::move(first);
  if (!self || !mounted()) co_return;
  QCoro::Task<RouteMetrics> second = _fetchRouteWithMetrics(pickup, delivery);
  const RouteMetrics toDelivery = co_await std::move(second);
  if (!self || !mounted()) co_return;
  consoleLine(QStringLiteral("[NAV] To pickup %1 km, %2 min; to delivery %3 km, %4 min")
                  .arg(toPickup.distance / 1000, 0, 'f', 2)
                  .arg(toPickup.duration / 60, 0, 'f', 1)
                  .arg(toDelivery.distance / 1000, 0, 'f', 2)
                  .arg(toDelivery.duration / 60, 0, 'f', 1));
  setState([this, toPickup, toDelivery] {
    _totalDistance =
        AppSettings::instance().formatDistance((toPickup.distance + toDelivery.distance) / 1000);
    _estimatedArrival = _formatDuration(
        int(navigation::roundHalfAway((toPickup.duration + toDelivery.duration) / 60)));
    _isFetchingPreviewMetrics = false;
    _previewMetricsLoaded = true;
  });
}

double NavigationModalState::_calculateDistanceToNextManeuver() const {
  if (_routePoints.empty() || !_currentLocation) return 0;
  const LatLng here = *_currentLocation;
  std::optional<LatLng> next;
  if (const auto index = nearestPointIndex(_routePoints, here, _routeProgressIndex,
                                           [](double d) { return d > 5; })) {
    next = _routePoints[*index];
  }
  if (!next) {
    const auto at = [](const std::vector<LatLng>& list, int index, LatLng fallback) {
      return index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : fallback;
    };
    if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderPickups) {
      next = at(_pickupLocations, _currentPickupIndex, _pickupLocation);
    } else if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderDeliveries) {
      next = at(_deliveryLocations, _currentDeliveryIndex, _deliveryLocation);
    } else {
      next = _currentPhase == NavigationPhase::toPickup ? _pickupLocation : _deliveryLocation;
    }
  }
  const double d = _calculateDistance(here, *next);
  if (d > 50000) return d;
  return std::clamp(d, 10.0, 20000.0);
}

}  // namespace tellumo::app
