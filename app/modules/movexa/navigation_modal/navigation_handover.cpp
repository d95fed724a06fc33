// Leaving a pickup: the stop's times cleared, the check-out and picked-up records, the turn to
// the delivery or the next pickup; the driver's own delivery scans and the completion of a
// delivery with its verification on the backend.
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
#include "shared/widgets/qr_scanner/qr_scanner_view.h"
#include "shared/widgets/qr_scanner/value_notifiers.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Keeps the key in the request body with a null value when there is no position, rather than
// leaving it out.
Json handoverPosition(const std::optional<LatLng>& here) {
  return here ? navstops::positionJson(*here) : Json(nullptr);
}

}  // namespace

// Ends the stay at the pickup, notes the seller's check-out and moves on. A multi-order run goes
// through its own save first; a single order changes to the delivery phase at once and sends its
// records in the background.
void NavigationModalState::_startDeliveryPhase() {
  _stopWaitingTimer();
  _stopLoadingTimer();
  _resetStopTimes();
  _scanPhase = QStringLiteral("waiting");
  const QDateTime now = Clock::now();
  // One time value is used for the field and for the saved record, so the two agree.
  _sellerCheckOutAt = now;
  (void)_saveCheckinCheckout({.sellerCheckOut = now});

  // The phase and the pickup index are left as they are here, because the save that follows still
  // needs to know which pickup was just finished.
  if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderPickups) {
    (void)_saveMultiOrderPickupThenProceed();
    return;
  }
  // Nobody waits for this record: a slow or failed request does not hold the driver at the pickup.
  if (order) (void)_sendPickedUpRecord(navstops::recordId(*order));
  setState([this] {
    _currentPhase = NavigationPhase::toDelivery;
    _navigationStarted = true;
    _showSecurityCode = false;
    _showArrivedButton = false;
    _showScanner = false;
    // The old index belongs to the pickup leg's instructions, so the new leg starts again from the
    // first.
    _currentInstructionIndex = 0;
  });
  // Follows the state change, so the activity is updated with the delivery phase.
  _updateLiveActivity(true);
  (void)_routeNewLeg(true);
  (void)_saveNavigationState();
  (void)_saveDeliveryPhaseStart();
  QuillonHaptics::mediumImpact();
}

// Draws the leg to the new target: position if asked for, then the route, then distance and time,
// then the camera. Each step builds on the one before, and the screen is checked after each await
// because it may close meanwhile.
QCoro::Task<> NavigationModalState::_routeNewLeg(bool freshPosition) {
  QPointer<NavigationModalState> self(this);
  if (freshPosition) {
    QCoro::Task<> locating = _getCurrentLocation();
    co_await std::move(locating);
    if (!self || !mounted()) co_return;
  }
  QCoro::Task<> building = _generateRoute();
  co_await std::move(building);
  if (!self || !mounted()) co_return;
  // Runs after the route has been built, so that the figures belong to the new leg and not to the
  // finished one.
  _updateCurrentDistanceAndTime();
  // Without a position the leg is drawn from the last known one and the camera stays.
  if (!_currentLocation) co_return;
  // The whole leg is framed first. _zoomToNavigationView then waits another half second before it
  // closes in, so the driver sees both views.
  QTimer::singleShot(_legCameraDelayMs, this, [this] {
    if (!mounted()) return;
    _centerMapOnRoute();
    _zoomToNavigationView();
  });
}

// Turns a failed record into a log line for the single-order path. A multi-order run treats the
// same error differently and skips its navigation record.
QCoro::Task<> NavigationModalState::_sendPickedUpRecord(Json orderId) {
  QCoro::Task<std::optional<QString>> marking = _markOrderAsPickedUp(std::move(orderId));
  const std::optional<QString> error = co_await std::move(marking);
  if (error) consoleLine(QStringLiteral("[NAV] Picked-up record failed, going on: ") + *error);
}

QCoro::Task<> NavigationModalState::_saveDeliveryPhaseStart() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  // Driver, position and order are all required, and without one of them nothing is sent.
  if (!self || !driverId || !_currentLocation || !order) co_return;
  // The same text goes into both time fields, so the pickup ends exactly when the delivery begins.
  const QString now = navstops::isoTime(Clock::now());
  Json body = Json::object();
  body["order_id"] = navstops::recordId(*order);
  body["driver_id"] = *driverId;
  body["current_phase"] = "toDelivery";
  body["navigation_started"] = true;
  body["delivery_started_at"] = now.toStdString();
  body["pickup_completed_at"] = now.toStdString();
  body["current_location"] = navstops::positionJson(*_currentLocation);
  body["pickup_location"] = navstops::positionJson(_pickupLocation);
  body["delivery_location"] = navstops::positionJson(_deliveryLocation);
  body["security_code"] = _securityCode.toStdString();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/navigation/delivery-start");
  request.body = std::move(body);
  // The reply is not looked at: the phase has already changed on the screen, and this record does
  // not decide anything.
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  (void)co_await std::move(sending);
}

// Returns nothing on success and the error text on failure. The callers decide whether to go on,
// so this method logs but does not change the run.
QCoro::Task<std::optional<QString>> NavigationModalState::_markOrderAsPickedUp(Json orderId) {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return QStringLiteral("The screen has closed");
  // The first missing requirement supplies the message, so a missing driver id hides a missing
  // position.
  std::optional<QString> error;
  if (!driverId) error = QStringLiteral("No driver id");
  if (!error && !_currentLocation) error = QStringLiteral("No current position");
  if (error) {
    consoleLine(QStringLiteral("[NAV] Error marking order as picked up: ") + *error);
    co_return error;
  }
  Json body = Json::object();
  body["driver_id"] = *driverId;
  body["picked_up_at"] = navstops::isoTime(Clock::now()).toStdString();
  body["pickup_notes"] = _l10n().tr(QStringLiteral("pickedUpSuccessfullyViaNav")).toStdString();
  // The position was checked above with no await in between, so it still holds a value here.
  body["pickup_location"] = navstops::positionJson(*_currentLocation);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(navstops::idText(orderId)) +
                 QStringLiteral("/mark-picked-up");
  request.body = std::move(body);
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(sending);
  // An unanswered request sets the error even if its text is empty; callers test whether an error
  // is present, not whether it has words.
  if (!reply.answered()) {
    error = reply.error;
  } else if (reply.status != 200 && reply.status != 201) {
    error = QStringLiteral("Failed to mark order as picked up: ") + QString::number(reply.status);
  }
  if (error) consoleLine(QStringLiteral("[NAV] Error marking order as picked up: ") + *error);
  co_return error;
}

// Marks the finished order as picked up, then tells the backend where the run goes next. If the
// first request fails, the second is not sent.
QCoro::Task<> NavigationModalState::_saveMultiOrderPickupCompletion() {
  QPointer<NavigationModalState> self(this);
  const Json runId = order ? navstops::recordId(*order) : Json(0);
  // Copied before the awaits, so that every part of the record speaks of the same stop.
  const int index = _currentPickupIndex;
  // Two ids are at work: the run's own and that of the order at this pickup. An index outside the
  // list falls back to the run's id, and an order without an id is sent as 0.
  Json picked = runId;
  if (index >= 0 && index < int(_allOrders.size()) && _allOrders[std::size_t(index)]) {
    const Json id = navstops::recordId(*_allOrders[std::size_t(index)]);
    picked = id.is_null() ? Json(0) : id;
  }
  QCoro::Task<std::optional<QString>> marking = _markOrderAsPickedUp(picked);
  const std::optional<QString> error = co_await std::move(marking);
  if (!self) co_return;
  if (error) {
    consoleLine(QStringLiteral("[NAV] Multi-order pickup not recorded: ") + *error);
    co_return;
  }
  // The search begins after this stop. With three pickups and index 1, a result of 2 means the
  // third is still open and the next phase stays at pickups; a result of 3 means the deliveries
  // follow.
  const bool morePickups =
      navscreen::nextPendingStop(_allOrders, index + 1, true) < int(_pickupLocations.size());
  const LatLng pickupAt = index >= 0 && index < int(_pickupLocations.size())
                              ? _pickupLocations[std::size_t(index)]
                              : _pickupLocation;
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return;
  // The position is checked again because it may have changed during the requests above.
  if (!driverId || !_currentLocation) {
    consoleLine(QStringLiteral("[NAV] Error saving the multi-order navigation record: ") +
                (driverId ? QStringLiteral("no current position") : QStringLiteral("no driver id")));
    co_return;
  }
  Json body = Json::object();
  body["order_id"] = runId;
  body["driver_id"] = *driverId;
  body["pickup_index"] = index;
  body["current_pickup_order_id"] = picked;
  body["pickup_completed_at"] = navstops::isoTime(Clock::now()).toStdString();
  body["current_phase"] = "multiOrderPickups";
  body["next_phase"] = morePickups ? "multiOrderPickups" : "multiOrderDeliveries";
  body["pickup_location"] = navstops::positionJson(pickupAt);
  body["driver_location"] = handoverPosition(_currentLocation);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/navigation/multi-order/pickup-completed");
  request.body = std::move(body);
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(sending);
  // A failure is only logged. The run goes on either way.
  if (reply.status != 200 && reply.status != 201) {
    consoleLine(QStringLiteral("[NAV] Error saving the multi-order navigation record: ") +
                (reply.answered() ? QString::number(reply.status) : reply.error));
  }
}

QCoro::Task<> NavigationModalState::_saveMultiOrderPickupThenProceed() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<> saving = _saveMultiOrderPickupCompletion();
  co_await std::move(saving);
  // Moves on whether or not the save succeeded, but only after it has ended, so the record is made
  // while the index still names the finished pickup.
  if (self && mounted()) _proceedToNextPickup();
}

void NavigationModalState::_proceedToNextPickup() {
  // Orders fetched or delivered before are passed over, here as at the start of the run.
  const int next = navscreen::nextPendingStop(_allOrders, _currentPickupIndex + 1, true);
  // Searched from the beginning, since deliveries have their own order. The result is used only
  // when no pickup is left.
  const int firstDelivery = navscreen::nextPendingStop(_allOrders, 0, false);
  _stopWaitingTimer();
  _stopLoadingTimer();
  _resetStopTimes();
  // The seller's times belong to the pickup just left; kept, they would look like scans made at
  // the next one.
  _sellerCheckInAt.reset();
  _sellerCheckOutAt.reset();
  _scanPhase = QStringLiteral("waiting");
  setState([this, next, firstDelivery] {
    // With no pickup left the index is past the last location. Code that reads the location by
    // this index has to check the range, as the camera does.
    _currentPickupIndex = next;
    if (next >= int(_pickupLocations.size())) {
      _currentPhase = NavigationPhase::multiOrderDeliveries;
      _currentDeliveryIndex = firstDelivery;
    }
    _showSecurityCode = false;
    _showScanner = false;
    _showArrivedButton = false;
    _navigationStarted = true;
    _currentInstructionIndex = 0;
  });
  _updateLiveActivity(true);
  (void)_routeNewLeg(false);
  (void)_saveNavigationState();
  QuillonHaptics::mediumImpact();
}

// The scan phase decides what a valid code means: the first scan, while waiting, is the check-in,
// and any later one is the check-out that leads to completion.
QCoro::Task<> NavigationModalState::_onDeliveryQRCodeValidationSuccess() {
  QuillonHaptics::heavyImpact();
  if (_scanPhase == QLatin1String("waiting")) {
    QCoro::Task<bool> checkingIn = _recordCheckInScan(true);
    // Without a recorded check-in there is no success message and the scanner is not started again
    // from here.
    if (!co_await std::move(checkingIn)) co_return;
    // The sheet stays open for the check-out scan.
    QTimer::singleShot(_deliveryRearmDelayMs, this, [this] {
      // The controller is tested when the timer fires, because the scanner sheet may have been
      // closed during the delay.
      if (mounted() && _scannerController) _scannerController->start();
    });
    if (mounted()) {
      TopNotification::success(
          context, _l10n().tr(QStringLiteral(
                       "Delivery check-in successful. Timer running – please complete check-out.")));
    }
    co_return;
  }
  QCoro::Task<bool> checkingOut =
      _recordCheckOutScan(true, QStringLiteral("✅ Delivery QR Code Verified!"));
  // A check-out that could not be recorded stops here, so the delivery is not completed on the
  // strength of the scan alone.
  if (!co_await std::move(checkingOut)) co_return;
  if (mounted()) {
    TopNotification::success(
        context,
        _l10n().tr(QStringLiteral("Delivery Check-out erfolgreich. Lieferung wird abgeschlossen.")));
  }
  QTimer::singleShot(_checkOutDelayMs, this, [this] {
    if (!mounted()) return;
    // The scanner closes before the completion starts, so messages and the next stop are not
    // hidden behind it.
    if (_closeScannerSheet) _closeScannerSheet();
    (void)_completeCurrentDeliveryAsync();
  });
}

// Marks the order as delivered, reads it back to verify, and then either saves the run for the
// next stop or clears the session. The buyer's scan found by the poll and the driver's own scan
// both end here.
QCoro::Task<> NavigationModalState::_completeCurrentDeliveryAsync() {
  if (_isCompletingDelivery) {
    consoleLine(QStringLiteral("[NAV] Delivery completion already in progress"));
    co_return;
  }
  QPointer<NavigationModalState> self(this);
  // Set before the first await, so a second trigger returns at the check above. Both the error
  // exit and the normal end must lower it, or no later delivery could be completed.
  _isCompletingDelivery = true;
  _stopWaitingTimer();
  _stopLoadingTimer();
  // Ends the poll on this path too, since a check-out scanned by the driver would otherwise leave
  // it running.
  if (hooks.stopDeliveryPolling) hooks.stopDeliveryPolling();
  const QDateTime now = Clock::now();
  _buyerCheckOutAt = now;
  (void)_saveCheckinCheckout({.buyerCheckOut = now});
  // Holding the shared pointer and a copy keeps the delivered record at hand across the awaits,
  // even if the run's current order changes.
  const std::shared_ptr<Json> delivered = _currentOrder ? _currentOrder : order;
  const Json copy = delivered ? *delivered : Json::object();
  Json id = delivered ? navstops::recordId(*delivered) : Json(0);
  if (id.is_null()) id = 0;

  // An error here is not final. It is kept until the order has been read back, because the backend
  // may have stored the change although the request failed.
  std::optional<QString> recordError;
  if (hooks.markOrderAsDelivered) {
    QCoro::Task<std::optional<QString>> marking = hooks.markOrderAsDelivered(id);
    recordError = co_await std::move(marking);
    if (!self) co_return;
  }
  if (recordError) {
    consoleLine(QStringLiteral("[NAV] Delivered record failed: ") + *recordError);
  } else {
    if (_currentOrder) (*_currentOrder)["status"] = "delivered";
    // In a multi-order run the screen's order can be a different one from the stop's, so it is
    // marked only when the ids match.
    if (order && navstops::idText(navstops::recordId(*order)) == navstops::idText(id)) {
      (*order)["status"] = "delivered";
    }
  }

  QString error;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(navstops::idText(id));
  // The same time limit applies to the deletion of the session further down.
  request.timeoutMs = _orderRequestTimeoutMs;
  QCoro::Task<ApiResponse> verifying = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(verifying);
  if (!self) co_return;
  QString status;
  if (!reply.answered()) {
    error = reply.error;
  } else if (reply.status != 200) {
    error = QStringLiteral("Failed to check order status: ") + QString::number(reply.status);
  } else if (!json::flag(reply.json.value("success", Json()), json::FlagTrue) ||
             !reply.member("order").is_object()) {
    error = QStringLiteral("Invalid response format");
  } else {
    status = json::firstText(reply.member("order"), {"status"}).value_or(QString()).toLower();
  }
  // The verified status outweighs the request's result. A request that timed out passes if the
  // order reads "delivered"; it fails if the order reads anything else. A request that succeeded
  // passes even when the status read back is still the old one.
  if (error.isEmpty() && status != QLatin1String("delivered") && recordError) {
    error = QStringLiteral("Failed to mark order as delivered");
  }
  if (!error.isEmpty()) {
    // The stop stays at its check-out: "Resume Scan" and the next check-out try again.
    _scanPhase = QStringLiteral("loading");
    // Lowered so that another attempt gets past the check at the start.
    _isCompletingDelivery = false;
    if (mounted()) {
      TopNotification::error(context, _l10n().tr(QStringLiteral("errorCompletingDelivery")) +
                                          QStringLiteral(": Exception: ") + error);
      setState({});
    }
    co_return;
  }
  _scanPhase = QStringLiteral("waiting");
  // A next index below the number of deliveries means a stop is still open: with three deliveries,
  // 2 goes on and 3 ends the run.
  const bool moreDeliveries = _isMultiOrderMode && _nextPendingDeliveryIndex() < int(_deliveryLocations.size());
  if (moreDeliveries) {
    // The status sync adds this order to the completed deliveries as it moves on.
    QCoro::Task<> saving = _saveNavigationState();
    // Awaited so that the save has ended before the synchronisation below moves the run to its
    // next stop.
    co_await std::move(saving);
    if (!self) co_return;
  } else {
    // The last delivery is added here, and the session is then deleted on the backend so that it
    // is not found as active later.
    _completedDeliveries.push_back(copy);
    ApiRequest clear;
    clear.method = "DELETE";
    clear.path = QStringLiteral("/api/navigation/clear/") + ApiClient::segment(navstops::idText(id));
    clear.timeoutMs = _orderRequestTimeoutMs;
    QCoro::Task<ApiResponse> clearing = ApiClient::send(std::move(clear));
    const ApiResponse cleared = co_await std::move(clearing);
    if (!self) co_return;
    // A session that could not be cleared is logged and no more, because the delivery itself has
    // already been verified.
    if (cleared.success()) {
      consoleLine(QStringLiteral("[NAV] Navigation session cleared"));
    } else {
      consoleLine(QStringLiteral("[NAV] Navigation session not cleared: ") +
                  (cleared.answered() ? QString::number(cleared.status) : cleared.error));
    }
  }
  // Lowered before the hook runs, so the run it moves on to can complete its own delivery.
  _isCompletingDelivery = false;
  if (mounted() && hooks.synchronizeUIWithDatabaseStatus) {
    hooks.synchronizeUIWithDatabaseStatus(QStringLiteral("delivered"));
  }
}

}  // namespace tellumo::app
