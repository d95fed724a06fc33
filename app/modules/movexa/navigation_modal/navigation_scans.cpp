// The two scans of a stop: the scanner sheet, the code check against the order on the backend,
// the failure line and rearm, the check-in and check-out at the pickup, the loading timer, the
// waiting charge and the records of the times.
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/qr_scanner/qr_scanner_view.h"
#include "shared/widgets/qr_scanner/value_notifiers.h"
#include "shared/widgets/qr_scanner_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"
#include "modules/movexa/navigation_modal/pickup_sheet.h"

namespace tellumo::app {

namespace {

// Carries a stop's scans from the scanner sheet to the records on the backend. A detected code
// locks further detections, the order is fetched afresh and the code compared with its stored
// ones; a failure shows its line and rearms the camera, a match goes to the pickup or the delivery
// handler. At the pickup _scanPhase tells the two scans apart: in "waiting" a match is the
// check-in, which ends the waiting time and starts the loading time, otherwise it is the
// check-out, which ends the loading time. Records that fail to save are logged and do not hold the
// driver up.
const QString kCheckInOk = QStringLiteral("✅ Check-in OK · Jetzt Check-out scannen");

// Makes an animation that is not started here. _showQRCodeScanner sets its time from the success
// controller, so one clock drives fade and scale, each with its own curve.
QVariantAnimation* scanFollower(QObject* owner, QEasingCurve::Type curve) {
  auto* follower = new QVariantAnimation(owner);
  follower->setStartValue(0.0);
  follower->setEndValue(1.0);
  follower->setDuration(1200);
  follower->setEasingCurve(curve);
  return follower;
}

// A stored code as text; none when absent; an error when it is of another kind.
struct StoredCode {
  std::optional<QString> text;
  // Keeps a code of the wrong type apart from a missing one: a stored number 1234 sets this flag
  // and is not turned into the text "1234".
  bool wrongKind = false;
};
// Looks under the first spelling of the key, then under the fallback spelling.
StoredCode scanStoredCode(const Json& order, const char* key, const char* fallback) {
  const Json* value = json::first(order, {key, fallback});
  if (!value) return {};
  if (!value->is_string()) return {std::nullopt, true};
  return {QString::fromStdString(value->get<std::string>()), false};
}

}  // namespace

// Back to the first frame, so that the success animation can play again for the next code.
void NavigationModalState::_resetScanSuccess() {
  if (!_scanSuccessController) return;
  _scanSuccessController->stop();
  _scanSuccessController->setCurrentTime(0);
}

// The current stop's id, else that of the run's order. 0 stands for no id, and callers compare
// with Json(0) before they load by it.
Json NavigationModalState::_stopOrderId() const {
  const std::shared_ptr<Json> record = _currentOrder ? _currentOrder : order;
  if (!record) return 0;
  const Json id = navstops::recordId(*record);
  return id.is_null() ? Json(0) : id;
}

// Runs for as long as the sheet is open: it prepares a fresh controller, shows the sheet, waits
// until it closes and then cleans up. Success, failure and a sheet closed by hand all end in the
// same cleanup.
QCoro::Task<> NavigationModalState::_showQRCodeScanner() {
  QPointer<NavigationModalState> self(this);
  if (QrScannerController* old = _scannerController.data()) {
    // The member is cleared at once so that no other method reaches the old controller, while
    // stopping and deleting it wait for the delay. The timer hangs on the old controller and goes
    // with it if that is destroyed sooner.
    _scannerController = nullptr;
    QPointer<QrScannerController> guard(old);
    QTimer::singleShot(_scannerReleaseDelayMs, old, [guard] {
      if (!guard) return;
      guard->stop();
      guard->deleteLater();
    });
  }
  if (!mounted()) co_return;
  // Followers and connection are made at the first opening and kept; connecting again on each
  // opening would move them several times per frame.
  if (!_scanSuccessFade) {
    _scanSuccessFade = scanFollower(this, QEasingCurve::OutQuad);
    _scanSuccessScale = scanFollower(this, QEasingCurve::OutElastic);
    connect(_scanSuccessController, &QVariantAnimation::valueChanged, this, [this] {
      const int at = _scanSuccessController->currentTime();
      _scanSuccessFade->setCurrentTime(at);
      _scanSuccessScale->setCurrentTime(at);
    });
  }
  _resetScanSuccess();
  // A hook may supply the controller, and it may return null, which ends in the camera error
  // sheet.
  QrScannerController* controller =
      hooks.makeScannerController ? hooks.makeScannerController(this) : new QrScannerController(this);
  if (!controller) {
    _showCameraErrorSheet(QStringLiteral("The camera scanner could not be created"));
    co_return;
  }
  _scannerController = controller;
  // Leftovers of the last scan go before the sheet opens. A lock still set from a finished
  // check-out would make _onQRCodeDetected ignore every code.
  _scanStatusMessage.clear();
  _isProcessingScan = false;
  _takenCode.clear();
  _scanProcessingNotifier->setValue(false);
  _scanMessageNotifier->setValue(QString());
  setState([this] {
    _showSecurityCode = false;
    _showScanner = true;
  });
  _updateLiveActivity(true);
  QuillonHaptics::mediumImpact();

  QCoro::Task<void> showing = showQRScannerSheet(
      context, controller, _scanProcessingNotifier,
      [self](const QrDetection& detection) {
        // The sheet's callbacks hold a guarded pointer instead of this, so a call that comes after
        // the screen is gone does nothing.
        if (self) self->_onQRCodeDetected({detection});
      },
      [self](QrScannerSheetOps ops) {
        // The sheet hands over its own close function. The check-in and check-out timers call it
        // later, and it is cleared once the sheet has closed.
        if (self) self->_closeScannerSheet = ops.close;
      },
      _scanMessageNotifier, _scanSuccessController, _scanSuccessFade, _scanSuccessScale);
  co_await std::move(showing);
  if (!self) co_return;
  _closeScannerSheet = nullptr;
  // The pointer is kept aside because the member is cleared first; the controller is stopped and
  // deleted at the end, when no method can reach it through the member.
  QrScannerController* used = _scannerController.data();
  _scannerController = nullptr;
  _scanProcessingNotifier->setValue(false);
  _scanMessageNotifier->setValue(QString());
  setState([this] {
    _showScanner = false;
    _scanStatusMessage.clear();
    _isProcessingScan = false;
    // With waiting started the arrived button offers to resume the scan.
    if (_waitingStartTime) _showArrivedButton = true;
  });
  _updateLiveActivity(true);
  if (used) {
    used->stop();
    used->deleteLater();
  }
}

// Used when no controller could be made. The state goes back as after a closed sheet, so the
// arrived button offers the scan again if waiting has begun.
void NavigationModalState::_showCameraErrorSheet(const QString& error) {
  consoleLine(QStringLiteral("[NAV] Error opening the QR scanner: ") + error);
  if (!mounted()) return;
  setState([this] {
    _showScanner = false;
    _isProcessingScan = false;
    if (_waitingStartTime) _showArrivedButton = true;
  });
  (void)showCameraErrorSheet(context, error);
}

void NavigationModalState::_onQRCodeDetected(const QList<QrDetection>& codes) {
  // The camera can report the same code many times. The lock lets the first one through and holds
  // until a failure, a check-in or the closing of the sheet releases it; of several codes in one
  // report the first counts.
  if (_isProcessingScan || codes.isEmpty()) return;
  const QString code = codes.first().text;
  if (code.isEmpty()) return;
  _isProcessingScan = true;
  // Kept apart from the status line, which later messages overwrite, because the check runs after
  // a delay and compares this text.
  _takenCode = code;
  _scanStatusMessage = code;
  _scanMessageNotifier->setValue(code);
  _scanProcessingNotifier->setValue(true);
  if (_scannerController) _scannerController->stop();
  // The animation starts before the backend is asked, so it confirms that a code was read, not
  // that it matches. A failure resets it.
  _scanSuccessController->setDirection(QAbstractAnimation::Forward);
  _scanSuccessController->start();
  QuillonHaptics::heavyImpact();
  QTimer::singleShot(_scanVerifyDelayMs, this, [this] {
    if (mounted()) (void)_validateQRCodeWithDatabase();
  });
}

QCoro::Task<> NavigationModalState::_validateQRCodeWithDatabase() {
  QPointer<NavigationModalState> self(this);
  // Order, kind of stop and code are taken before the wait, so a change of stop while the request
  // is out cannot mix one stop's code with another's order.
  const Json id = _stopOrderId();
  const bool delivery = _currentPhase == NavigationPhase::toDelivery ||
                        (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderDeliveries);
  const QString taken = _takenCode;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(navstops::idText(id));
  request.timeoutMs = _orderRequestTimeoutMs;
  QCoro::Task<ApiResponse> fetching = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(fetching);
  if (!self || !mounted()) co_return;
  const QString failed = QStringLiteral("Validation failed: ");
  // No answer, a status other than 200, an unusable body and a code of the wrong type each get
  // their own text but end in the same handler, which rearms the scanner.
  if (!reply.answered()) {
    _onQRCodeValidationFailure(failed + QStringLiteral("Exception: ") + reply.error);
    co_return;
  }
  if (reply.status != 200) {
    _onQRCodeValidationFailure(failed + QStringLiteral("Exception: Server error: ") +
                               QString::number(reply.status));
    co_return;
  }
  const Json orderJson = reply.member("order");
  if (!json::flag(reply.json.value("success", Json()), json::FlagTrue) || !orderJson.is_object()) {
    _onQRCodeValidationFailure(failed + QStringLiteral("Exception: Invalid response format"));
    co_return;
  }
  const StoredCode qr = scanStoredCode(orderJson, "qrCode", "qr_code");
  const StoredCode security = scanStoredCode(orderJson, "securityCode", "security_code");
  // One stored code of the wrong type fails the check, even if the other one would match.
  if (qr.wrongKind || security.wrongKind) {
    _onQRCodeValidationFailure(failed + QStringLiteral("stored code is not text"));
    co_return;
  }
  // Exact: no trimming, case counts.
  const bool matches = (qr.text && !qr.text->isEmpty() && *qr.text == taken) ||
                       (security.text && !security.text->isEmpty() && *security.text == taken);
  // Either stored code is enough. Missing and empty codes match nothing, so an order with neither
  // cannot be confirmed by a scan.
  if (!matches) {
    _onQRCodeValidationFailure(QStringLiteral("QR Code does not match order"));
    co_return;
  }
  if (delivery) {
    QCoro::Task<> handing = _onDeliveryQRCodeValidationSuccess();
    co_await std::move(handing);
  } else {
    QCoro::Task<> handing = _onQRCodeValidationSuccess();
    co_await std::move(handing);
  }
}

// Shows the failure, releases the lock and rearms the scanner after a pause in which the driver
// can read the line.
void NavigationModalState::_onQRCodeValidationFailure(const QString& message) {
  QuillonHaptics::mediumImpact();
  _resetScanSuccess();
  const QString line = QStringLiteral("❌ ") + message;
  setState([this, line] {
    _scanStatusMessage = line;
    _isProcessingScan = false;
  });
  _scanMessageNotifier->setValue(line);
  _scanProcessingNotifier->setValue(false);
  // The camera has been off since the detection, so releasing the lock alone would not bring a new
  // scan. If the sheet was closed during the pause, the camera stays off.
  QTimer::singleShot(_scanRearmDelayMs, this, [this] {
    if (!mounted() || !_showScanner) return;
    setState([this] { _scanStatusMessage.clear(); });
    _scanMessageNotifier->setValue(QString());
    if (_scannerController) _scannerController->start();
  });
}

// Handles a matching code at the pickup. The first match is the check-in and sets _scanPhase to
// "loading", so the next match takes the check-out path below.
QCoro::Task<> NavigationModalState::_onQRCodeValidationSuccess() {
  QuillonHaptics::heavyImpact();
  if (_scanPhase == QLatin1String("waiting")) {
    QCoro::Task<bool> checkingIn = _recordCheckInScan(false);
    // False means the screen was destroyed during the wait, so no member may be touched after it.
    if (!co_await std::move(checkingIn)) co_return;
    QTimer::singleShot(_checkInCloseDelayMs, this, [this] {
      // The close function is empty once the sheet has closed, for instance by hand during the
      // delay.
      if (mounted() && _closeScannerSheet) _closeScannerSheet();
    });
    if (mounted()) {
      TopNotification::success(
          context,
          _l10n().tr(QStringLiteral("Check-in successful. Now start check-out in pickup confirmation.")));
    }
    co_return;
  }
  QCoro::Task<bool> checkingOut =
      _recordCheckOutScan(false, QStringLiteral("✅ QR Code Verified!"));
  if (!co_await std::move(checkingOut)) co_return;
  if (mounted()) {
    TopNotification::success(context,
                             _l10n().tr(QStringLiteral("Check-out successful. Proceeding to delivery.")));
  }
  (void)_updateOrderStatusToPickedUp();
  // The delay leaves the verified line on show for a moment. The phase goes back to "waiting"
  // before the delivery starts, so that the next stop begins with a check-in again.
  QTimer::singleShot(_checkOutDelayMs, this, [this] {
    if (!mounted()) return;
    if (_closeScannerSheet) _closeScannerSheet();
    _scanPhase = QStringLiteral("waiting");
    _startDeliveryPhase();
  });
}

// Serves both sides of an order; buyer chooses the field and the phase word. Returns false just
// when the screen was destroyed during the save.
QCoro::Task<bool> NavigationModalState::_recordCheckInScan(bool buyer) {
  QPointer<NavigationModalState> self(this);
  // Stopping comes first, as it fixes the seconds and the charge that the record and the screen
  // then use. The loading time starts after the save has ended, whether or not it succeeded.
  _stopWaitingTimer();
  QCoro::Task<> saving =
      _saveWaitingTimeToOrder(buyer ? QStringLiteral("buyer") : QStringLiteral("seller"));
  co_await std::move(saving);
  if (!self) co_return false;
  _startLoadingTimer();
  const QDateTime now = Clock::now();
  setState([this, now, buyer] {
    _scanPhase = QStringLiteral("loading");
    (buyer ? _buyerCheckInAt : _sellerCheckInAt) = now;
    _scanStatusMessage = kCheckInOk;
    _isProcessingScan = false;
  });
  // One field is set, so the record carries this check-in alone and says nothing of the other
  // times.
  CheckinCheckoutTimes times;
  (buyer ? times.buyerCheckIn : times.sellerCheckIn) = now;
  (void)_saveCheckinCheckout(times);
  // The check-in changes the stop: a run ended before the sheet closes must not lose it.
  (void)_saveNavigationState();
  _scanMessageNotifier->setValue(kCheckInOk);
  _scanProcessingNotifier->setValue(false);
  _resetScanSuccess();
  co_return true;
}

// The text is taken by value because the coroutine uses it after a wait, when the caller's
// temporary may be gone. The scan lock stays set on success, so no further code is taken before
// the sheet closes.
QCoro::Task<bool> NavigationModalState::_recordCheckOutScan(bool buyer, QString verified) {
  QPointer<NavigationModalState> self(this);
  _stopLoadingTimer();
  QCoro::Task<> saving =
      _saveLoadingTimeToOrder(buyer ? QStringLiteral("buyer") : QStringLiteral("seller"));
  co_await std::move(saving);
  if (!self) co_return false;
  setState([this, verified] { _scanStatusMessage = verified; });
  _scanMessageNotifier->setValue(verified);
  co_return true;
}

void NavigationModalState::_startLoadingTimer() {
  // Start time and count belong together: the record sends both, and _saveLoadingTimeToOrder sends
  // nothing without a start time.
  _loadingStartTime = Clock::now();
  _loadingElapsedSeconds = 0;
  if (_loadingTimer) {
    _loadingTimer->stop();
    _loadingTimer->deleteLater();
  }
  auto* timer = new QTimer(this);
  timer->setInterval(_loadingTickIntervalMs);
  // The handler holds its own timer, so on a closed screen it stops the one that fired, even if
  // the member already points to another.
  connect(timer, &QTimer::timeout, this, [this, timer] {
    if (!mounted()) {
      timer->stop();
      return;
    }
    setState([this] { ++_loadingElapsedSeconds; });
    // Called on each tick but passes true once a minute, at 60, 120 and so on.
    _updateLiveActivity(_loadingElapsedSeconds % 60 == 0);
  });
  _loadingTimer = timer;
  timer->start();
}

// The start time and the seconds stay in place, because the loading record is built from them
// right after this.
void NavigationModalState::_stopLoadingTimer() {
  if (_loadingTimer) {
    _loadingTimer->stop();
    _loadingTimer->deleteLater();
    _loadingTimer = nullptr;
  }
  consoleLine(QStringLiteral("[NAV] Loading time: ") + _formatWaitingTime(_loadingElapsedSeconds));
}

// The last charge is calculated after the timer has stopped, so it fits the final count. The start
// time stays for the waiting record.
void NavigationModalState::_stopWaitingTimer() {
  if (_waitingTimer) {
    _waitingTimer->stop();
    _waitingTimer->deleteLater();
    _waitingTimer = nullptr;
  }
  _calculateWaitingCharges();
  consoleLine(QStringLiteral("[NAV] Waiting time: ") + _formatWaitingTime(_waitingElapsedSeconds) +
              QStringLiteral(", charge ") + QString::number(_totalWaitingCharges, 'f', 2));
}

// Clears the figures of a finished stop but stops no timer. It has to run before a new waiting
// time starts, or it would wipe the new start time.
void NavigationModalState::_resetStopTimes() {
  _waitingStartTime.reset();
  _loadingStartTime.reset();
  _waitingElapsedSeconds = 0;
  _loadingElapsedSeconds = 0;
  _totalWaitingCharges = 0.0;
  _freeTimeWarningShown = false;
  _freeTimeExpiredShown = false;
}

// The screen's own figure from free minutes, seconds waited and hourly rate. When the waiting
// record is saved, a charge in the reply takes its place.
void NavigationModalState::_calculateWaitingCharges() {
  _totalWaitingCharges =
      navstops::waitingCharge(_waitingFreeMinutes, _waitingElapsedSeconds, _waitingRatePerHour);
}

namespace {

// One of the stop's records: PUT under the order, logged by status; the reply when it came.
QCoro::Task<ApiResponse> putStopRecord(Json orderId, QString what, Json body) {
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/movexa/orders/") +
                 ApiClient::segment(navstops::idText(orderId)) + u'/' + what;
  request.body = std::move(body);
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  ApiResponse reply = co_await std::move(sending);
  if (!reply.answered()) {
    consoleLine(QStringLiteral("[NAV] Error saving ") + what + QStringLiteral(": ") + reply.error);
  } else if (reply.status != 200) {
    QString line = QStringLiteral("[NAV] Saving ") + what + QStringLiteral(" answered ") +
                   QString::number(reply.status);
    // For this record the log also gets the start of the reply, cut at 200 bytes so that a long
    // error page does not fill it.
    if (what == QLatin1String("checkin-checkout")) {
      line += QStringLiteral(": ") + QString::fromUtf8(reply.body.left(200));
    }
    consoleLine(line);
  }
  co_return reply;
}

}  // namespace

QCoro::Task<> NavigationModalState::_saveWaitingTimeToOrder(QString phase) {
  // Without a start time there was no waiting to record, so nothing is sent.
  if (!_waitingStartTime) co_return;
  QPointer<NavigationModalState> self(this);
  Json body{{"phase", phase.toStdString()},
            {"waiting_start_time", navstops::isoTime(*_waitingStartTime).toStdString()},
            {"waiting_end_time", navstops::isoTime(Clock::now()).toStdString()},
            {"waiting_seconds", _waitingElapsedSeconds}};
  QCoro::Task<ApiResponse> sending =
      putStopRecord(_stopOrderId(), QStringLiteral("waiting-time"), std::move(body));
  const ApiResponse reply = co_await std::move(sending);
  if (!self || !mounted() || reply.status != 200) co_return;
  const Json charges = reply.member("waiting_charges");
  // A number from the backend overrides the charge calculated here; without one the local figure
  // stays.
  if (charges.is_number()) setState([this, c = charges.get<double>()] { _totalWaitingCharges = c; });
}

// Unlike the waiting record it takes nothing from the reply and touches no member after the wait,
// so it needs no guard for a destroyed screen.
QCoro::Task<> NavigationModalState::_saveLoadingTimeToOrder(QString phase) {
  if (!_loadingStartTime) co_return;
  Json body{{"phase", phase.toStdString()},
            {"loading_start_time", navstops::isoTime(*_loadingStartTime).toStdString()},
            {"loading_end_time", navstops::isoTime(Clock::now()).toStdString()},
            {"loading_seconds", _loadingElapsedSeconds}};
  QCoro::Task<ApiResponse> sending =
      putStopRecord(_stopOrderId(), QStringLiteral("loading-time"), std::move(body));
  (void)co_await std::move(sending);
}

QCoro::Task<> NavigationModalState::_saveCheckinCheckout(CheckinCheckoutTimes times) {
  Json body = Json::object();
  // A time that is not set is left out of the body instead of being sent as null, and a body
  // without any time sends no request.
  const auto put = [&body](const char* key, const std::optional<QDateTime>& time) {
    if (time) body[key] = navstops::isoTime(*time).toStdString();
  };
  put("seller_check_in_at", times.sellerCheckIn);
  put("seller_check_out_at", times.sellerCheckOut);
  put("buyer_check_in_at", times.buyerCheckIn);
  put("buyer_check_out_at", times.buyerCheckOut);
  if (body.empty()) co_return;
  QCoro::Task<ApiResponse> sending =
      putStopRecord(_stopOrderId(), QStringLiteral("checkin-checkout"), std::move(body));
  (void)co_await std::move(sending);
}

QCoro::Task<> NavigationModalState::_updateOrderStatusToPickedUp() {
  QPointer<NavigationModalState> self(this);
  // The id is read before the driver id is awaited, since the delivery phase may start meanwhile
  // and change the current order.
  const Json id = _stopOrderId();
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return;
  // The status is not sent without a driver id; the check-out on the screen goes on regardless, as
  // nothing waits for this task.
  if (!driverId) {
    consoleLine(QStringLiteral("[NAV] Picked-up status not sent: no driver id"));
    co_return;
  }
  Json body{{"status", "picked_up"},
            {"picked_up_at", navstops::isoTime(Clock::now()).toStdString()},
            {"driver_id", *driverId}};
  QCoro::Task<ApiResponse> sending = putStopRecord(id, QStringLiteral("status"), std::move(body));
  (void)co_await std::move(sending);
}

}  // namespace tellumo::app
