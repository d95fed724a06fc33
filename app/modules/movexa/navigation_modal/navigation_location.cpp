// The 2-second position loop: the driver's fix, the progress it makes, and every 30 s the
// position report for the order and the status check.
#include <QPointer>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/platform/geolocation_client.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

namespace {

constexpr int kFixTimeLimitMs = 30000;

// An empty result means no usable id; _updateOrderLocation logs that and sends nothing.
QString locationOrderId(const Json& record) {
  const Json* id = json::first(record, {"order_id", "id"});
  return id ? json::text(*id).value_or(QString()) : QString();
}

}  // namespace

// Settles permission first, then requests a first fix at once and starts the repeating timer. A
// refusal ends here with no timer. The page can go away during either wait, so self and mounted()
// are checked after each one.
QCoro::Task<> NavigationModalState::_startLocationTracking() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<LocationPermission> check = _geolocation->checkPermission();
  LocationPermission permission = co_await std::move(check);
  if (!self || !mounted()) co_return;
  if (permission == LocationPermission::Denied) {
    QCoro::Task<LocationPermission> ask = _geolocation->requestPermission();
    permission = co_await std::move(ask);
    if (!self || !mounted()) co_return;
  }
  if (permission == LocationPermission::Denied ||
      permission == LocationPermission::DeniedForever) {
    co_return;
  }
  (void)_getCurrentLocation();
  // A repeated call still requests a fresh fix but keeps the existing timer, so ticks are not
  // doubled.
  if (_locationTimer) co_return;
  _locationTimer = new QTimer(this);
  _locationTimer->setInterval(_locationTickIntervalMs);
  connect(_locationTimer, &QTimer::timeout, this, &NavigationModalState::_onLocationTick);
  _locationTimer->start();
}

// Checks permission again on each call, since it can change after tracking began. A good fix is
// always stored, but the camera follows only when the driver has moved; a failure leaves the last
// known position in place.
QCoro::Task<> NavigationModalState::_getCurrentLocation() {
  QPointer<NavigationModalState> self(this);
  // This lambda reads members through this, so call it only after self has been checked following
  // a wait.
  const auto fail = [this](const QString& error) {
    consoleLine(QStringLiteral("[NAV] Position request failed: ") + error +
                (_currentLocation ? QStringLiteral(" (last known %1, %2)")
                                        .arg(_currentLocation->latitude, 0, 'f', 6)
                                        .arg(_currentLocation->longitude, 0, 'f', 6)
                                  : QStringLiteral(" (no position known yet)")));
  };
  QCoro::Task<LocationPermission> check = _geolocation->checkPermission();
  LocationPermission permission = co_await std::move(check);
  if (!self) co_return;
  if (permission == LocationPermission::DeniedForever) {
    fail(QStringLiteral("Location permissions are permanently denied"));
    co_return;
  }
  if (permission == LocationPermission::Denied) {
    QCoro::Task<LocationPermission> ask = _geolocation->requestPermission();
    permission = co_await std::move(ask);
    if (!self) co_return;
    if (permission == LocationPermission::Denied) {
      fail(QStringLiteral("Location permissions are denied"));
      co_return;
    }
    if (permission == LocationPermission::DeniedForever) {
      fail(QStringLiteral("Location permissions are permanently denied"));
      co_return;
    }
  }
  QCoro::Task<PositionResult> request = _geolocation->getCurrentPosition(kFixTimeLimitMs);
  const PositionResult fix = co_await std::move(request);
  if (!self || !mounted()) co_return;
  if (!fix.ok()) {
    fail(fix.errorMessage.isEmpty() ? QString::fromStdString(fix.errorCode) : fix.errorMessage);
    co_return;
  }
  const LatLng position{fix.position->latitude, fix.position->longitude};
  // Must be worked out before setState replaces the old position, or the distance would be zero.
  // The first fix counts as a move; later ones need more than 10 m, which keeps small jitter from
  // shifting the map.
  const bool moved = !_currentLocation || _calculateDistance(*_currentLocation, position) > 10;
  setState([this, position] { _currentLocation = position; });
  if (moved) {
    // If the camera refuses, the rest of this update is skipped, but the position is already
    // stored and the next tick works from it.
    if (!_mapController->move(position, _navigationStarted ? 17 : 12)) {
      fail(QStringLiteral("the map camera is not ready"));
      co_return;
    }
    _updateNavigationProgress();
  }
  _updateCurrentDistanceAndTime();
}

// The fix request is not awaited, so the progress update below uses the last stored position
// unless the request has already finished.
void NavigationModalState::_onLocationTick() {
  if (!mounted()) return;
  const int tick = ++_locationTick;
  (void)_getCurrentLocation();
  if (_navigationStarted) {
    _updateNavigationProgress();
  } else {
    _updateCurrentDistanceAndTime();
  }
  // At 2 seconds a tick, 15 ticks make the 30 s report; the last-mile check further down runs
  // every 22 ticks, or 44 s.
  if (tick % 15 == 0) {
    const QString orderId = order ? locationOrderId(*order) : QString();
    if (_isMultiOrderMode && !_allOrders.empty()) {
      // A run's id names no order: each order still on board gets the position, so the
      // sellers' maps follow it.
      for (const std::shared_ptr<Json>& entry : _allOrders) {
        if (!entry || !entry->is_object()) continue;
        const QString status = json::text(entry->value("status", Json())).value_or(QString());
        const QString id = locationOrderId(*entry);
        // Delivered orders, matched in any letter case, and orders without an id get no report.
        if (id.isEmpty() || status.toLower() == u"delivered") continue;
        (void)_updateOrderLocation(id);
      }
    } else {
      (void)_updateOrderLocation(orderId);
    }
    (void)_reportOrderStatus(orderId);
  }
  if (tick % 22 == 0 && _navigationStarted) _checkLastMileOpportunities();
}

// The status is only logged and does not change the phase. The id is taken by value because the
// coroutine still needs it after the caller has returned.
QCoro::Task<> NavigationModalState::_reportOrderStatus(QString orderId) {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<QString>> check = _checkOrderStatus(orderId);
  const std::optional<QString> status = co_await std::move(check);
  if (!self || !mounted() || !status) co_return;
  consoleLine(QStringLiteral("[NAV] Order %1 status %2 in phase %3")
                  .arg(orderId, *status, navigationPhaseText(_currentPhase)));
}

// Both values are read into the request before the wait and no member is touched after it, so no
// QPointer guard is needed. Add one if later code uses the state there.
QCoro::Task<> NavigationModalState::_updateOrderLocation(QString orderId) {
  if (!_currentLocation) {
    consoleLine(QStringLiteral("[NAV] Position report skipped: no current position"));
    co_return;
  }
  if (orderId.isEmpty()) {
    consoleLine(QStringLiteral("[NAV] Position report skipped: no order id"));
    co_return;
  }
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/orders/") + ApiClient::segment(orderId) +
                 QStringLiteral("/driver-location");
  request.body = Json{{"driver_latitude", _currentLocation->latitude},
                      {"driver_longitude", _currentLocation->longitude}};
  QCoro::Task<ApiResponse> send = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(send);
  // Any status other than 200 is logged, including other success codes. Nothing is retried here;
  // the next periodic report sends the position anew.
  if (!reply.answered()) {
    consoleLine(QStringLiteral("[NAV] Position report failed: ") + reply.error);
  } else if (reply.status != 200) {
    consoleLine(QStringLiteral("[NAV] Position report answered ") + QString::number(reply.status));
  }
}

}  // namespace tellumo::app
