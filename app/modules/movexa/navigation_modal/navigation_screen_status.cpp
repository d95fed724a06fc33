// The backend's order status applied to the screen, the delivered record, the next delivery of
// a run, and the end of a run.
#include <QPointer>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// An index equal to the number of stops is a regular value, meaning that no stop is pending, so
// lookups by index ask here first.
bool statusIndexInside(int index, std::size_t size) {
  return index >= 0 && std::size_t(index) < size;
}

}  // namespace

// Finds the order among the driver's acceptances, applies its status to the screen and returns it.
// No driver id, a failed reply and an order that is not listed all give nullopt, so the result
// does not tell them apart. The id is taken by value because the coroutine may outlive the
// caller's string.
QCoro::Task<std::optional<QString>> NavigationModalState::_checkOrderStatusOnBackend(
    QString orderId) {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !mounted() || !driverId) co_return std::nullopt;
  QCoro::Task<ApiResponse> loading = ApiClient::get(
      QStringLiteral("/api/movexa/driver-acceptances/") + ApiClient::segment(*driverId));
  const ApiResponse reply = co_await std::move(loading);
  if (!self || !mounted()) co_return std::nullopt;
  const Json acceptances = reply.member("acceptances");
  if (reply.status != 200 || !json::flag(reply.member("success"), json::FlagTrue) ||
      !acceptances.is_array()) {
    co_return std::nullopt;
  }
  for (const Json& entry : acceptances) {
    if (!entry.is_object()) continue;
    if (navstops::idText(navstops::recordId(entry)) != orderId) continue;
    const std::optional<QString> text = json::text(entry.value("status", Json()));
    const QString status = text ? text->toLower() : _l10n().tr(QStringLiteral("unknown"));
    // The id is set just for this call and tells the synchronization that the status belongs to
    // one certain order. There is no wait between setting and clearing, so no other task sees it.
    _statusCheckOrderId = orderId;
    _synchronizeUIWithDatabaseStatus(status);
    _statusCheckOrderId.clear();
    co_return status;
  }
  co_return std::nullopt;
}

// Acts on two statuses and only logs the rest. Both are tied to the phase, so a repeated report
// does no harm: after the first "picked_up" the phase is toDelivery and the condition no longer
// holds. In the phases of a run of several orders "picked_up" moves nothing.
void NavigationModalState::_synchronizeUIWithDatabaseStatus(QString status) {
  if (!mounted()) return;
  consoleLine(QStringLiteral("🔄 Synchronizing UI with database status: ") + status +
              QStringLiteral(" (") + navigationPhaseText(_currentPhase) + QStringLiteral(")"));
  if (status == u"picked_up" &&
      (_currentPhase == NavigationPhase::toPickup || _currentPhase == NavigationPhase::atPickup)) {
    // The pickup is over: its waiting and loading must not run on into the delivery, where
    // they would stand for the buyer's and keep the arrival there from being recorded.
    _stopWaitingTimer();
    _stopLoadingTimer();
    setState([this] {
      _currentPhase = NavigationPhase::toDelivery;
      _navigationStarted = true;
      _showArrivedButton = false;
      _showSecurityCode = false;
      _showScanner = false;
      _resetStopTimes();
      _scanPhase = QStringLiteral("waiting");
    });
    (void)_saveNavigationState();
    // Nor does its sheet stay open over the drive to the delivery.
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) {
      // The sheet is recognized by the object name of a widget inside it. One that is already
      // closing is left to finish.
      if (sheet->findChild<QWidget*>(QStringLiteral("pickup_sheet")) && !sheet->isClosing()) {
        sheet->closeWith(nullptr);
      }
    }
    QPointer<NavigationModalState> self(this);
    QTimer::singleShot(100, this, [self] {
      if (!self || !self->mounted()) return;
      self->_updateCurrentDistanceAndTime();
      (void)self->_getCurrentInstruction();
    });
    return;
  }
  if (status != u"delivered" || _currentPhase == NavigationPhase::completed) return;
  // A status check speaks of its own order: it moves the run on only when that is the current
  // stop's, and not while the delivery completion of that stop runs (which moves it itself).
  if (!_statusCheckOrderId.isEmpty()) {
    if (_isCompletingDelivery) return;
    // With orders 11, 12 and 13 and the delivery index at 1, a check that finds 11 delivered ends
    // here, because the current stop is 12. Otherwise the late answer about 11 would skip the
    // delivery of 12.
    if (_isMultiOrderMode) {
      const Json current = statusIndexInside(_currentDeliveryIndex, _allOrders.size())
                               ? navstops::recordId(*_allOrders[std::size_t(_currentDeliveryIndex)])
                               : Json(nullptr);
      if (navstops::idText(current) != _statusCheckOrderId) return;
    }
  }
  // Only a run with a stop left goes on; its last delivery falls through to the completion below,
  // like a single order. The report is called first because its task runs at once up to its first
  // wait and takes the index of the delivered stop, which _proceedToNextDelivery then changes.
  if (_isMultiOrderMode && _nextPendingDeliveryIndex() < int(_deliveryLocations.size())) {
    (void)_saveMultiOrderDeliveryCompletion();
    // A copy of the record is kept, so later changes to the order do not reach the completed list.
    // This too has to happen before the index moves.
    if (statusIndexInside(_currentDeliveryIndex, _allOrders.size())) {
      _completedDeliveries.push_back(*_allOrders[std::size_t(_currentDeliveryIndex)]);
    }
    _proceedToNextDelivery();
    if (mounted() && context) {
      TopNotification::success(
          context,
          _l10n().tr(QStringLiteral("✅ Delivery completed! Proceeding to next delivery...")));
    }
    return;
  }
  _enterCompletedPhase();
  _triggerCompletionAnimation();
  // The flag makes sure the owner is told of the completion once, even if this point is reached
  // again. It is set before the call, so a callback that leads back here finds it set.
  if (!_completionCallbackSent) {
    _completionCallbackSent = true;
    if (onNavigationCompleted) onNavigationCompleted();
  }
  QPointer<NavigationModalState> self(this);
  QTimer::singleShot(_completionCloseDelayMs, this, [self] {
    if (!self || !self->mounted()) return;
    consoleLine(QStringLiteral("🚪 Auto-closing navigation - all deliveries completed"));
    if (self->closeScreen) self->closeScreen();
  });
}

// Returns nullopt on success and an error text otherwise, so a result that holds a value means
// failure. The order record and the phase are left to the caller.
QCoro::Task<std::optional<QString>> NavigationModalState::_markOrderAsDelivered(Json orderId) {
  QPointer<NavigationModalState> self(this);
  const QString id = navstops::idText(orderId);
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return QStringLiteral("The screen has closed");
  if (!driverId) {
    const QString error = QStringLiteral("No driver id");
    consoleLine(QStringLiteral("❌ Error marking order ") + id + QStringLiteral(" as delivered: ") + error);
    co_return error;
  }
  Json body = Json::object();
  body["driver_id"] = *driverId;
  body["delivered_at"] = navstops::isoTime(Clock::now()).toStdString();
  body["delivery_notes"] = _l10n().tr(QStringLiteral("deliveredSuccessfullyViaNav")).toStdString();
  if (_currentLocation) body["delivery_location"] = navstops::positionJson(*_currentLocation);
  QCoro::Task<ApiResponse> sending = ApiClient::post(
      QStringLiteral("/api/movexa/orders/") + ApiClient::segment(id) + QStringLiteral("/mark-delivered"),
      std::move(body));
  // From here on only locals are used, so the outcome is reported correctly even if the screen
  // closed while the request was under way.
  const ApiResponse reply = co_await std::move(sending);
  if (reply.status == 200 || reply.status == 201) {
    consoleLine(QStringLiteral("✅ Order ") + id + QStringLiteral(" marked as delivered: ") +
                reply.message());
    co_return std::nullopt;
  }
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Error marking order ") + id + QStringLiteral(" as delivered: ") +
                reply.error);
    co_return reply.error;
  }
  // The log gets the first 400 bytes of the reply, the caller only the status number.
  consoleLine(QStringLiteral("❌ Failed to mark order ") + id +
              QStringLiteral(" as delivered: HTTP ") + QString::number(reply.status) +
              QStringLiteral(" - ") + QString::fromUtf8(reply.body.left(400)));
  co_return QStringLiteral("Failed to mark order as delivered: ") + QString::number(reply.status);
}

QCoro::Task<> NavigationModalState::_saveMultiOrderDeliveryCompletion() {
  QPointer<NavigationModalState> self(this);
  // Everything of the delivered stop is taken now, before the run moves on.
  const Json runId = _runOrderIdForReports();
  const int index = _currentDeliveryIndex;
  // Outside the list the run's own id is reported in place of an order's, and a null id goes out
  // as 0.
  Json delivered = statusIndexInside(index, _allOrders.size())
                       ? navstops::recordId(*_allOrders[std::size_t(index)])
                       : runId;
  if (delivered.is_null()) delivered = 0;
  // Final means that no pending stop follows, not that the index is the last one. Of three stops
  // with index 1, the next pending index is normally 2 and the delivery is not final; if the third
  // was delivered before, it is 3 and this one is.
  const bool finalDelivery = _nextPendingDeliveryIndex() >= int(_deliveryLocations.size());
  const LatLng stop = statusIndexInside(index, _deliveryLocations.size())
                          ? _deliveryLocations[std::size_t(index)]
                          : _deliveryLocation;
  // The stop's delivered record went out already (the completion's, or the backend's own
  // status); this step only reports it for the run.
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return;
  if (!driverId) co_return;
  // The driver's position is read after the wait, so it is the latest known, while the stop's data
  // above dates from the call. Without a position nothing is sent.
  if (!_currentLocation) {
    consoleLine(QStringLiteral("⚠️ Multi-order delivery report skipped: no driver position"));
    co_return;
  }
  Json body = Json::object();
  body["order_id"] = runId;
  body["driver_id"] = *driverId;
  body["delivery_index"] = index;
  body["current_delivery_order_id"] = delivered;
  body["delivery_completed_at"] = navstops::isoTime(Clock::now()).toStdString();
  body["current_phase"] = "multiOrderDeliveries";
  body["next_phase"] = finalDelivery ? "completed" : "multiOrderDeliveries";
  body["is_final_delivery"] = finalDelivery;
  body["delivery_location"] = navstops::positionJson(stop);
  body["driver_location"] = navstops::positionJson(*_currentLocation);
  QCoro::Task<ApiResponse> sending = ApiClient::post(
      QStringLiteral("/api/navigation/multi-order/delivery-completed"), std::move(body));
  const ApiResponse reply = co_await std::move(sending);
  // A failed report is only logged; the run has moved on meanwhile and does not depend on it.
  if (!reply.answered()) {
    consoleLine(QStringLiteral("⚠️ Multi-order delivery report failed: ") + reply.error);
  } else if (reply.status != 200 && reply.status != 201) {
    consoleLine(QStringLiteral("⚠️ Multi-order delivery report answered ") +
                QString::number(reply.status) + QStringLiteral(": ") +
                QString::fromUtf8(reply.body.left(400)));
  }
}

// Closes both kinds of stop sheet and leaves other side sheets open, telling them apart by the
// object name of a widget inside.
void NavigationModalState::_closeStopSheets() {
  for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) {
    const bool stopSheet = sheet->findChild<QWidget*>(QStringLiteral("pickup_sheet")) ||
                           sheet->findChild<QWidget*>(QStringLiteral("delivery_sheet"));
    if (stopSheet && !sheet->isClosing()) sheet->closeWith(nullptr);
  }
}

// The search begins behind the current stop, so that one is not found again while its record still
// says it is undelivered. Stops before it are not looked at. The result is the number of stops
// when none is left.
int NavigationModalState::_nextPendingDeliveryIndex() const {
  // Orders delivered before (in an earlier run or by the backend) keep no stop.
  return navscreen::nextPendingStop(_allOrders, _currentDeliveryIndex + 1, false);
}

// Moves the run to its next stop and clears what belonged to the old one. The index changes first
// and the times are reset before the route and the save are started, so both work with the new
// stop. Callers check beforehand that a stop is left.
void NavigationModalState::_proceedToNextDelivery() {
  _currentDeliveryIndex = _nextPendingDeliveryIndex();
  _stopWaitingTimer();
  _stopLoadingTimer();
  _stopDeliveryPolling();
  _resetStopTimes();
  _buyerCheckInAt.reset();
  _buyerCheckOutAt.reset();
  _scanPhase = QStringLiteral("waiting");
  // A new stop: the poll's sightings start afresh.
  _buyerCheckInSeen = false;
  _buyerCheckOutSeen = false;
  setState([this] {
    _showSecurityCode = false;
    _showScanner = false;
    _showArrivedButton = false;
    _navigationStarted = true;
    _currentInstructionIndex = 0;
    // The screen shares the list's record rather than copying it. With an index past the end the
    // previous order stays current.
    if (statusIndexInside(_currentDeliveryIndex, _allOrders.size())) {
      _currentOrder = _allOrders[std::size_t(_currentDeliveryIndex)];
    }
  });
  // The leg's route, figures and camera, as every new leg of the run.
  (void)_routeNewLeg(false);
  (void)_saveNavigationState();
  QuillonHaptics::mediumImpact();
}

}  // namespace tellumo::app
