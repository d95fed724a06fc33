// The previews of the whole trip: before Go!, and while the driver's position is not known yet.
#include <QPointer>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {

QString previewDist(double km) { return AppSettings::instance().formatDistance(km); }

// Counts two minutes per kilometre, the rate _minutesForStraightDistance uses from 2 km up: 3.2 km
// gives 6.4, rounded to 6.
QString previewEstimate(double km, const char* suffix) {
  return navigation::formatDuration(int(navigation::roundHalfAway(2 * km))) +
         QString::fromUtf8(suffix);
}

// Appends `leg`, less its first point when points are already collected.
void previewAppendLeg(std::vector<LatLng>& points, const std::vector<LatLng>& leg) {
  if (leg.empty()) return;
  auto from = leg.begin();
  // Consecutive legs meet at a stop, so the first point of a later leg would repeat the last one
  // collected. It is dropped without comparing the two, and a later leg of a single point adds
  // nothing.
  if (!points.empty()) ++from;
  points.insert(points.end(), from, leg.end());
}

// A new preview: whatever an earlier one still fetches is dropped when it answers.
int previewBegin(NavigationModalState& state) {
  // The caller keeps this number and compares it with _routeBuild after each co_await. A
  // difference means another build has begun, and the older coroutine must end without touching
  // the state.
  const int build = ++state._routeBuild;
  state.setState([&state] {
    state._isLoadingRoute = true;
    state._routeInstructions.clear();
  });
  return build;
}

// The preview's route, steps and figures, drawn in one go.
void previewShow(NavigationModalState& state, std::vector<LatLng> points, QStringList instructions,
                 QString distance, QString arrival) {
  // The points must be in place before the setState below, because the traffic colours are
  // generated inside it for the new route.
  state._routePoints = std::move(points);
  state._routeInstructions = std::move(instructions);
  state._totalDistance = std::move(distance);
  state._estimatedArrival = std::move(arrival);
  // _updateCurrentDistanceAndTime keeps the figures set here only in online mode and when the
  // destination is at least 5 km away; otherwise it may replace them with its own estimate.
  state._navigationMode = NavigationMode::online;
  state.setState([&state] {
    state._isLoadingRoute = false;
    state._generateTrafficColors();
  });
}

}  // namespace

void NavigationModalState::_startPositionWait() {
  // The state object is the timer's parent, so a wait still running is destroyed along with it.
  // The timer repeats every two seconds until a position is known or the widget is unmounted.
  auto* wait = new QTimer(this);
  wait->setInterval(2000);
  connect(wait, &QTimer::timeout, this, [this, wait] {
    if (!mounted()) {
      wait->stop();
      // This runs inside the timer's own timeout signal, so deletion is left to the event loop.
      wait->deleteLater();
      return;
    }
    if (!_currentLocation) return;
    // Stopped before the route is requested, so one wait starts the real route only once.
    wait->stop();
    wait->deleteLater();
    (void)_generateRoute();
  });
  wait->start();
}

QCoro::Task<> NavigationModalState::_generateRouteWithoutGPS() {
  if (_isMultiOrderMode) {
    QCoro::Task<> multi = _generateMultiOrderRouteWithoutGPS();
    co_await std::move(multi);
    co_return;
  }
  const int build = previewBegin(*this);
  // A location at exactly 0, 0 counts as not set. The build number has already moved on by now, so
  // an earlier fetch is still dropped.
  if ((_pickupLocation.latitude == 0 && _pickupLocation.longitude == 0) ||
      (_deliveryLocation.latitude == 0 && _deliveryLocation.longitude == 0)) {
    co_return;
  }
  // Copies, because the members can change while the coroutine is suspended, and the distance
  // below must belong to the same two stops as the fetched points.
  const LatLng pickup = _pickupLocation;
  const LatLng delivery = _deliveryLocation;
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::vector<LatLng>> leg = _fetchRoutePoints(pickup, delivery);
  std::vector<LatLng> points = co_await std::move(leg);
  // `self` has to be tested first: it turns null when the object is destroyed, and both other
  // tests read that object.
  if (!self || !mounted() || build != _routeBuild) co_return;
  // Measured between the two stops, not along the fetched points, so the figures don't depend on
  // what the fetch returned.
  const double km = _calculateDistance(pickup, delivery) / 1000;
  previewShow(*this, std::move(points),
              QStringList{
                  QStringLiteral("📍 Route preview (GPS loading...)"),
                  QStringLiteral("📦 Start at pickup location"),
                  QStringLiteral("🚚 Drive ") + previewDist(km) + QStringLiteral(" to delivery"),
                  QStringLiteral("✅ Complete delivery at destination"),
              },
              previewDist(km), previewEstimate(km, " (estimate)"));
  _centerMapOnRoute();
  _startPositionWait();
}

QCoro::Task<> NavigationModalState::_generateMultiOrderRouteWithoutGPS() {
  const int build = previewBegin(*this);
  // Both lists need an entry, since pickups.back() and deliveries[0] are read without a further
  // check.
  if (_pickupLocations.empty() || _deliveryLocations.empty()) co_return;
  const std::vector<LatLng> pickups = _pickupLocations;
  const std::vector<LatLng> deliveries = _deliveryLocations;
  QPointer<NavigationModalState> self(this);
  std::vector<LatLng> points;
  QStringList instructions{QStringLiteral("📍 Multi-order route preview (GPS loading...)")};
  double totalMetres = 0;
  // Collects the points, adds to the total and returns the formatted distance for the instruction
  // line. The distance comes from the two stops, so a leg that came back empty still counts in the
  // total.
  const auto addLeg = [&](LatLng from, LatLng to, const std::vector<LatLng>& leg) {
    previewAppendLeg(points, leg);
    const double metres = _calculateDistance(from, to);
    totalMetres += metres;
    return previewDist(metres / 1000);
  };
  instructions << QStringLiteral("📦 Start at Pickup 1");
  // Each pass drives from stop k - 1 to stop k, and the label is one higher than the index: k = 1
  // reads "Pickup 2". A single pickup skips the loop.
  for (std::size_t k = 1; k < pickups.size(); ++k) {
    QCoro::Task<std::vector<LatLng>> request = _fetchRoutePoints(pickups[k - 1], pickups[k]);
    const std::vector<LatLng> leg = co_await std::move(request);
    if (!self || !mounted() || build != _routeBuild) co_return;
    instructions << QStringLiteral("🚗 Drive ") + addLeg(pickups[k - 1], pickups[k], leg) +
                        QStringLiteral(" to Pickup ") + QString::number(k + 1);
  }
  {
    // Joins the two chains, from the last pickup to the first delivery.
    QCoro::Task<std::vector<LatLng>> request = _fetchRoutePoints(pickups.back(), deliveries[0]);
    const std::vector<LatLng> leg = co_await std::move(request);
    if (!self || !mounted() || build != _routeBuild) co_return;
    const QString dist = addLeg(pickups.back(), deliveries[0], leg);
    instructions << QStringLiteral("📦 All pickups collected!")
                 << QStringLiteral("🚚 Drive ") + dist + QStringLiteral(" to first delivery");
  }
  instructions << QStringLiteral("🏠 Complete Delivery 1");
  // Three deliveries give two legs here, as the first delivery was reached by the joining leg
  // above.
  for (std::size_t k = 1; k < deliveries.size(); ++k) {
    QCoro::Task<std::vector<LatLng>> request =
        _fetchRoutePoints(deliveries[k - 1], deliveries[k]);
    const std::vector<LatLng> leg = co_await std::move(request);
    if (!self || !mounted() || build != _routeBuild) co_return;
    instructions << QStringLiteral("🚚 Drive ") + addLeg(deliveries[k - 1], deliveries[k], leg) +
                        QStringLiteral(" to Delivery ") + QString::number(k + 1);
  }
  instructions << QStringLiteral("✅ All %1 orders completed!").arg(_allOrders.size());
  // 12400 m in total becomes 12.4 km and an estimate of 24.8, rounded to 25 minutes.
  previewShow(*this, std::move(points), std::move(instructions), previewDist(totalMetres / 1000),
              previewEstimate(totalMetres / 1000, " (estimate)"));
  _centerMapOnMultiOrderRoute();
  _startPositionWait();
}

QCoro::Task<> NavigationModalState::_generateFullPreviewRoute() {
  const int build = previewBegin(*this);
  const LatLng start = _currentLocation.value_or(LatLng{});
  const LatLng pickup = _pickupLocation;
  const LatLng delivery = _deliveryLocation;
  QPointer<NavigationModalState> self(this);
  QCoro::Task<RouteMetrics> first = _fetchRouteWithMetrics(start, pickup);
  RouteMetrics toPickup = co_await std::move(first);
  if (!self || !mounted() || build != _routeBuild) co_return;
  RouteMetrics toDelivery;
  // Without a delivery location the second request is skipped and `toDelivery` stays as default
  // constructed.
  if (delivery.latitude != 0 || delivery.longitude != 0) {
    QCoro::Task<RouteMetrics> second = _fetchRouteWithMetrics(pickup, delivery);
    toDelivery = co_await std::move(second);
    if (!self || !mounted() || build != _routeBuild) co_return;
  }
  // Only the points are moved out; the distance and duration of `toPickup` are still read below.
  std::vector<LatLng> points = std::move(toPickup.points);
  points.insert(points.end(), toDelivery.points.begin(), toDelivery.points.end());
  // Distance and time come from the fetched metrics here, not from the two-minutes rule. Durations
  // are in seconds: 600 and 930 make 25.5 minutes, rounded to 26.
  previewShow(*this, std::move(points),
              QStringList{
                  QStringLiteral("📍 Full route preview"),
                  QStringLiteral("🚗 Drive ") + previewDist(toPickup.distance / 1000) +
                      QStringLiteral(" to pickup location"),
                  QStringLiteral("📦 Collect items at pickup"),
                  QStringLiteral("🚚 Drive ") + previewDist(toDelivery.distance / 1000) +
                      QStringLiteral(" to delivery"),
                  QStringLiteral("✅ Complete delivery at destination"),
              },
              previewDist((toPickup.distance + toDelivery.distance) / 1000),
              _formatDuration(int(
                  navigation::roundHalfAway((toPickup.duration + toDelivery.duration) / 60))));
  _centerMapOnRoute();
  _updateCurrentDistanceAndTime();
}

QCoro::Task<> NavigationModalState::_generateMultiOrderFullRoute() {
  // Returns before previewBegin, so with no stops at all a running build and the loading flag are
  // left alone. One empty list is accepted.
  if (_pickupLocations.empty() && _deliveryLocations.empty()) co_return;
  const int build = previewBegin(*this);
  const std::vector<LatLng> pickups = _pickupLocations;
  const std::vector<LatLng> deliveries = _deliveryLocations;
  LatLng previous = _currentLocation.value_or(LatLng{});
  QPointer<NavigationModalState> self(this);
  std::vector<LatLng> points;
  double totalMetres = 0;
  QStringList pickupLines;
  QStringList deliveryLines;
  // Pickups first, then deliveries. `previous` carries over between the two sides, so the first
  // delivery leg starts at the last pickup.
  for (int side = 0; side < 2; ++side) {
    const std::vector<LatLng>& stops = side == 0 ? pickups : deliveries;
    for (std::size_t k = 0; k < stops.size(); ++k) {
      QCoro::Task<std::vector<LatLng>> request = _fetchRoutePoints(previous, stops[k]);
      const std::vector<LatLng> leg = co_await std::move(request);
      if (!self || !mounted() || build != _routeBuild) co_return;
      // A leg without points adds no distance and no instruction line, unlike in the preview
      // without a position, where it would still count.
      if (!leg.empty()) {
        auto from = leg.begin();
        // Drops the first point only when it equals the last one collected, so a leg that starts
        // elsewhere keeps all its points.
        if (!points.empty() && points.back() == leg.front()) ++from;
        points.insert(points.end(), from, leg.end());
        const double metres = _calculateDistance(previous, stops[k]);
        totalMetres += metres;
        const QString line = (side == 0 ? QStringLiteral("📦 Pickup %1: ")
                                        : QStringLiteral("🏠 Delivery %1: "))
                                 .arg(k + 1) +
                             previewDist(metres / 1000);
        (side == 0 ? pickupLines : deliveryLines) << line;
      }
      // Moves on even after an empty leg: if the leg to stop 2 fails to bring points, the next one
      // still starts at stop 2.
      previous = stops[k];
    }
  }
  const QString go = _l10n().tr(QStringLiteral("goExclamation"));
  // The other previews that got their legs count as online; this one does too.
  previewShow(
      *this, std::move(points),
      QStringList{QStringLiteral("📍 Complete multi-order route preview"),
                  QStringLiteral("📦 Step 1: Pick up from %1 location(s)").arg(pickups.size())} +
          pickupLines +
          QStringList{QStringLiteral("🚚 Step 2: Deliver to %1 location(s)").arg(deliveries.size())} +
          deliveryLines +
          QStringList{QStringLiteral("📱 Tap ") + go + QStringLiteral(" to start navigation")},
      previewDist(totalMetres / 1000) + QStringLiteral(" total"),
      previewEstimate(totalMetres / 1000, " (est.)"));
  _centerMapOnRoute();
  _updateCurrentDistanceAndTime();
}

}  // namespace tellumo::app
