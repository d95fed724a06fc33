/*
 * Builds and tears down the navigation screen's state, and holds the small helpers the other
 * operations lean on. The constructor makes the animations, notifiers, map controller and position
 * service. From then on setState applies changes and signals a redraw, until dispose sets the flag
 * that shuts it off. Status and last-mile checks go to a hook when one is set, otherwise to this
 * state's own coroutine.
 */
#include "modules/movexa/navigation_modal/navigation_modal_state.h"

#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

#include "shared/platform/geolocation_client.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/qr_scanner/qr_scanner_view.h"
#include "shared/widgets/qr_scanner/value_notifiers.h"

namespace tellumo::app {

namespace {

// Takes the pointer by reference so the member itself ends up null. Deletion is deferred, which
// lets a timer be stopped from its own timeout handler.
void navigationStopTimer(QPointer<QTimer>& timer) {
  if (!timer) return;
  timer->stop();
  timer->deleteLater();
  timer = nullptr;
}

}  // namespace

// Progress outside [begin, end] is clamped, and an empty span counts as finished. With 0 to 1 over
// [0.4, 0.8], a controller value of 0.6 gives t = 0.5, which InOutCubic maps to 0.5. Elastic
// curves may overshoot `to` on the way.
double NavigationCurve::at(double controllerValue) const {
  const double span = end - begin;
  double t = span <= 0 ? 1.0 : (controllerValue - begin) / span;
  t = std::clamp(t, 0.0, 1.0);
  return from + (to - from) * QEasingCurve(curve).valueForProgress(t);
}

NavigationModalState::NavigationModalState(QObject* parent) : QObject(parent) {
  _setupAnimations();
  _scanProcessingNotifier = new BoolValueNotifier(false, this);
  _scanMessageNotifier = new TextValueNotifier(QString(), this);
  _mapController = new MapController(this);
  _geolocation = new Geolocation(this);
}

NavigationModalState::~NavigationModalState() { dispose(); }

void NavigationModalState::dispose() {
  if (_disposed) return;
  // Set before the teardown, so a setState call reached while the controllers stop changes
  // nothing.
  _disposed = true;
  for (QVariantAnimation* controller : {_pulseController, _completionController,
                                        _securityCodePanelController, _scanSuccessController}) {
    if (controller) controller->stop();
  }
  if (QrScannerController* scanner = _scannerController.data()) {
    _scannerController = nullptr;
    scanner->deleteLater();
  }
  navigationStopTimer(_locationTimer);
  navigationStopTimer(_waitingTimer);
  navigationStopTimer(_loadingTimer);
  navigationStopTimer(_deliveryPollingTimer);
}

// The change runs before the signal, so listeners read the new values; an empty function still
// announces.
void NavigationModalState::setState(const std::function<void()>& change) {
  if (_disposed) return;
  if (change) change();
  emit changed();
}

double NavigationModalState::progressOf(const QVariantAnimation* controller) {
  return controller ? controller->currentValue().toDouble() : 0.0;
}

QCoro::Task<std::optional<QString>> NavigationModalState::_checkOrderStatus(QString orderId) {
  QCoro::Task<std::optional<QString>> check = hooks.checkOrderStatus
                                                  ? hooks.checkOrderStatus(orderId)
                                                  : _checkOrderStatusOnBackend(orderId);
  std::optional<QString> status = co_await std::move(check);
  co_return status;
}

// The built-in check is not awaited: it carries on by itself after this returns, and its result is
// dropped.
void NavigationModalState::_checkLastMileOpportunities() {
  if (hooks.checkLastMileOpportunities) {
    hooks.checkLastMileOpportunities();
    return;
  }
  (void)_checkLastMileNow();
}

QString NavigationModalState::screenOrderId() const {
  if (!order) return {};
  const Json* id = json::first(*order, {"order_id", "id"});
  return id ? json::text(*id).value_or(QString()) : QString();
}

}  // namespace tellumo::app

#include "moc_navigation_modal_state.cpp"
