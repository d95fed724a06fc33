// Arrival at a pickup or a delivery, the waiting timer with its free time and notices, the
// driver's waiting terms, and closing the screen with the run saved for later.
#include <QPointer>
#include <QTimer>

#include <cmath>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Takes the driver through an arrival and the waiting that follows. An arrival makes the stop's
// order the current one, starts the waiting timer, loads the security code, reports to the
// backend, saves the run and opens the stop's sheet, in that order. Each tick of the timer
// recalculates the charge and raises the free time notices, using the driver's terms loaded from
// the backend. Closing the screen reports a running waiting or loading time and saves the run
// before it leaves. After each wait the code checks that the screen still exists before it touches
// it.
QString arrivalNow() { return navstops::isoTime(Clock::now()); }

bool arrivalIndexInside(int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; }

// The translation of `key`, else the call site's English text.
QString arrivalText(const AppLocalizations& l10n, const QString& key, const QString& fallback) {
  // A text equal to its key counts as not translated.
  const QString text = l10n.tr(key);
  return text == key ? fallback : text;
}

// The hourly rate as the notices write it: in the display currency, without decimals.
QString arrivalRate(double usdPerHour) {
  // The rate is kept in US dollars and rounded to a whole number after conversion: 25.4 shows as
  // 25 followed by the symbol.
  const AppSettings& settings = AppSettings::instance();
  return QString::number(qRound64(settings.convertCurrency(usdPerHour))) +
         settings.currencySymbol();
}

// Arrived at the stop at `index`: its order is the current one, in the phase of that stop.
void arrivalTakeStop(NavigationModalState& state, int index, NavigationPhase inRun,
                     NavigationPhase single) {
  // These are plain writes, so callers run this inside setState. An index outside the run's orders
  // falls back to the run's own order and the single-order phase, and that phase later decides
  // which report is sent.
  state._showArrivedButton = false;
  state._navigationStarted = true;
  if (state._isMultiOrderMode && arrivalIndexInside(index, state._allOrders.size())) {
    state._currentOrder = state._allOrders[std::size_t(index)];
    state._currentPhase = inRun;
  } else {
    state._currentOrder = state.order;
    state._currentPhase = single;
  }
}

// The waiting at a new stop begins, and the backend hears of it.
void arrivalStartWaiting(NavigationModalState& state, const QString& side) {
  // The timer has to start before the report, which sends nothing while _waitingStartTime is
  // empty. The report is not awaited, so a slow network does not delay the arrival.
  QuillonHaptics::heavyImpact();
  state._scanPhase = QStringLiteral("waiting");
  state._startWaitingTimer();
  (void)state._saveWaitingStartToOrder(side);
}

// Back at a stop already waited at: only its sheet again.
QCoro::Task<> arrivalSheetAgain(NavigationModalState& state, bool delivery) {
  // Neither the timer nor the reports are touched, so a second press does not restart the free
  // time.
  state.setState([&state] { state._showArrivedButton = false; });
  QCoro::Task<> sheet = delivery ? state._showDeliveryBottomSheet() : state._showPickupBottomSheet();
  co_await std::move(sheet);
}

// The arrival goes to the backend and into the local copy, then the stop's sheet opens.
QCoro::Task<> arrivalSaveAndShowSheet(NavigationModalState& state, bool delivery) {
  // The state comes by reference and may be destroyed during the save, so the guarded pointer is
  // tested before the reference is used again.
  QPointer<NavigationModalState> self(&state);
  QCoro::Task<> save = state._saveNavigationState();
  co_await std::move(save);
  if (!self || !state.mounted()) co_return;
  state._saveNavigationStateToSharedPreferences();
  QCoro::Task<> sheet = delivery ? state._showDeliveryBottomSheet() : state._showPickupBottomSheet();
  co_await std::move(sheet);
}

// The driver id an arrival report carries; none without a position to report.
QCoro::Task<std::optional<qint64>> arrivalReportDriverId(NavigationModalState& state) {
  // The reports read the value of _currentLocation for driver_location. Without a position they
  // get no id here and send nothing.
  if (!state._currentLocation) co_return std::nullopt;
  QCoro::Task<std::optional<qint64>> asking = state._getDriverIdOrSaySo();
  co_return co_await std::move(asking);
}

}  // namespace

// The id of the order the run was opened with, whichever stop is current, or 0 if there is none.
// Reports for several orders send it beside the id of the stop's order.
Json NavigationModalState::_runOrderIdForReports() const {
  const Json id = order ? navstops::recordId(*order) : Json(nullptr);
  return id.is_null() ? Json(0) : id;
}

QCoro::Task<> NavigationModalState::_loadWaitingTimeSettings() {
  // The flag keeps a second load from running beside the first. It is cleared at the end after
  // success and failure alike, so a later call can try again.
  if (_waitingSettingsLoading) co_return;
  QPointer<NavigationModalState> self(this);
  setState([this] { _waitingSettingsLoading = true; });
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return;
  // Without a driver id nothing is requested and the settings already in the members stay.
  if (!driverId) {
    consoleLine(QStringLiteral("⚠️ No driver ID found, using default waiting settings"));
  } else {
    ApiRequest request;
    request.path = QStringLiteral("/api/movexa/driver/") + ApiClient::segment(*driverId) +
                   QStringLiteral("/waiting-settings");
    QCoro::Task<ApiResponse> loading = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await std::move(loading);
    if (!self) co_return;
    if (!reply.answered()) {
      consoleLine(QStringLiteral("❌ Error loading waiting settings: ") + reply.error);
    } else if (reply.status == 200 && json::flag(reply.member("success"), json::FlagTrue)) {
      // In order: minutes that are no whole number make the reply unusable; a rate that is no
      // number keeps the old rate.
      const Json minutes = reply.member("waiting_free_minutes");
      const Json rate = reply.member("waiting_rate_per_hour");
      // Stays empty for minutes that cannot be used: 20 and 20.0 both give 20, while 20.5 and the
      // text "20" give nothing, and then the rate in the reply is not taken either.
      std::optional<int> free;
      if (minutes.is_null()) {
        // A null value falls back to 15 free minutes, as a null rate below does to 25.0 per hour.
        free = 15;
      } else if (minutes.is_number_integer()) {
        free = int(minutes.get<qint64>());
      } else if (minutes.is_number_float() && minutes.get<double>() == std::floor(minutes.get<double>())) {
        free = int(minutes.get<double>());
      }
      if (free) {
        setState([&] {
          _waitingFreeMinutes = *free;
          if (rate.is_null()) {
            _waitingRatePerHour = 25.0;
          } else if (rate.is_number()) {
            _waitingRatePerHour = rate.get<double>();
          }
        });
      } else {
        consoleLine(QStringLiteral("❌ Error loading waiting settings: free minutes are no whole number"));
      }
    }
  }
  if (mounted()) setState([this] { _waitingSettingsLoading = false; });
}

// Begins a fresh waiting time with count, charge and notice flags at zero. Whatever was there
// before is lost, so callers first check whether the driver already waits at this stop.
void NavigationModalState::_startWaitingTimer() {
  _waitingStartTime = Clock::now();
  _waitingElapsedSeconds = 0;
  _freeTimeWarningShown = false;
  _freeTimeExpiredShown = false;
  _totalWaitingCharges = 0.0;
  consoleLine(QStringLiteral("⏱️ Starting waiting timer - Free time: %1 minutes").arg(_waitingFreeMinutes));
  // An old timer still running would count along with the new one and make the seconds go twice as
  // fast.
  if (_waitingTimer) {
    _waitingTimer->stop();
    _waitingTimer->deleteLater();
  }
  _waitingTimer = new QTimer(this);
  _waitingTimer->setInterval(_waitingTickIntervalMs);
  connect(_waitingTimer, &QTimer::timeout, this, [this] { _onWaitingTick(false); });
  _waitingTimer->start();
}

// One second of waiting. With resumed set, the expiry notice is held back if it was shown before,
// and the live activity is updated too.
void NavigationModalState::_onWaitingTick(bool resumed) {
  if (!mounted()) {
    if (_waitingTimer) _waitingTimer->stop();
    return;
  }
  // A second changes the waiting figures alone: the screen redraws its waiting pill, not
  // the whole view (and never the map).
  ++_waitingElapsedSeconds;
  // The charge follows the new count, so listeners of waitingTicked read seconds and charge that
  // belong together.
  _calculateWaitingCharges();
  const navscreen::FreeTimeNotices notices = navscreen::freeTimeNotices(
      _waitingElapsedSeconds, _waitingFreeMinutes, _freeTimeWarningShown, _freeTimeExpiredShown);
  // The flags are set before anything is shown, because the next tick passes them to
  // freeTimeNotices again to decide what is still due.
  if (notices.warning) _freeTimeWarningShown = true;
  if (notices.expired) _freeTimeExpiredShown = true;
  if (!_disposed) emit waitingTicked();
  if (notices.warning) _showWaitingTimeWarning();
  // _freeTimeExpiredNotified is kept apart from the Shown flag, which _startWaitingTimer resets;
  // on a resumed tick it stops the notice from coming twice.
  if (notices.expired && (!resumed || !_freeTimeExpiredNotified)) {
    _freeTimeExpiredNotified = true;
    _showFreeTimeExpiredNotification();
  }
  if (resumed) _updateLiveActivity(_waitingElapsedSeconds % 60 == 0);
}

// The rate appears just in the English fallback; a translation is shown as it stands, without the
// amount. The notice needs a mounted screen with a context, the vibration and the log line do not.
void NavigationModalState::_showWaitingTimeWarning() {
  QuillonHaptics::heavyImpact();
  if (mounted() && context) {
    const AppLocalizations& l10n = _l10n();
    TopNotification::warning(
        context,
        arrivalText(l10n, QStringLiteral("freeWaitingTimeExpiresIn5Min"),
                    QStringLiteral("Free waiting time expires in 5 minutes. After that, ") +
                        arrivalRate(_waitingRatePerHour) + QStringLiteral("/hr will be charged.")),
        arrivalText(l10n, QStringLiteral("fiveMinutesRemaining"),
                    l10n.tr(QStringLiteral("5 Minutes Remaining"))));
  }
  consoleLine(QStringLiteral("⚠️ 5-minute warning shown"));
}

void NavigationModalState::_showFreeTimeExpiredNotification() {
  QuillonHaptics::heavyImpact();
  QPointer<NavigationModalState> self(this);
  // A second vibration makes the expiry feel different from the warning. The timer hangs on this
  // object and is dropped with it.
  QTimer::singleShot(200, this, [] { QuillonHaptics::heavyImpact(); });
  if (mounted() && context) {
    const AppLocalizations& l10n = _l10n();
    TopNotification::error(
        context,
        arrivalText(l10n, QStringLiteral("chargingPerHourStartingNow"),
                    QStringLiteral("Charging ") + arrivalRate(_waitingRatePerHour) +
                        QStringLiteral("/hr starting now.")),
        arrivalText(l10n, QStringLiteral("freeWaitingTimeExpired"),
                    l10n.tr(QStringLiteral("Free Waiting Time Expired"))));
  }
  consoleLine(QStringLiteral("🔴 Free time expired - charging started"));
}

// Arrival at a pickup. The sheet opens last, after the code was asked for and the arrival
// reported, and opens even if those requests failed, since their results are not checked.
QCoro::Task<> NavigationModalState::_markAsArrived() {
  QPointer<NavigationModalState> self(this);
  // A start time means the driver already waits here, so just the sheet is opened again.
  if (_waitingStartTime) {
    QCoro::Task<> again = arrivalSheetAgain(*this, false);
    co_await std::move(again);
    co_return;
  }
  setState([this] {
    arrivalTakeStop(*this, _currentPickupIndex, NavigationPhase::multiOrderPickups,
                    NavigationPhase::atPickup);
  });
  arrivalStartWaiting(*this, QStringLiteral("seller"));
  const Json stopId = _stopOrderId();
  // An order without an id has nothing to load the code by, so the step is skipped.
  if (stopId != Json(0)) {
    QCoro::Task<bool> code = _loadSecurityCodeFromDatabaseForCurrentOrder(stopId);
    (void)co_await std::move(code);
    if (!self || !mounted()) co_return;
  }
  QCoro::Task<> report = _saveArrivalStatus();
  co_await std::move(report);
  if (!self || !mounted()) co_return;
  QCoro::Task<> showing = arrivalSaveAndShowSheet(*this, false);
  co_await std::move(showing);
}

// Sends the pickup arrival in one of two forms, chosen by mode and phase. A failure is logged and
// not passed on, so the caller goes on to open the sheet.
QCoro::Task<> NavigationModalState::_saveArrivalStatus() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = arrivalReportDriverId(*this);
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !driverId) co_return;
  ApiRequest request;
  request.method = "POST";
  Json body = Json::object();
  body["order_id"] = _runOrderIdForReports();
  body["driver_id"] = *driverId;
  if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderPickups) {
    // Orders and pickup positions are separate lists and are checked separately, each with its own
    // fallback: the run's order id and the single pickup position.
    const bool inside = arrivalIndexInside(_currentPickupIndex, _allOrders.size());
    Json stopOrder = inside ? navstops::recordId(*_allOrders[std::size_t(_currentPickupIndex)])
                            : _runOrderIdForReports();
    if (stopOrder.is_null()) stopOrder = 0;
    const LatLng pickup = arrivalIndexInside(_currentPickupIndex, _pickupLocations.size())
                              ? _pickupLocations[std::size_t(_currentPickupIndex)]
                              : _pickupLocation;
    request.path = QStringLiteral("/api/navigation/multi-order/arrived-pickup");
    body["pickup_index"] = _currentPickupIndex;
    body["current_pickup_order_id"] = stopOrder;
    // In this form the field holds the time of arrival; in the single form below it is true and
    // the time goes into arrived_at.
    body["arrived_at_pickup"] = arrivalNow().toStdString();
    body["current_phase"] = "multiOrderPickups";
    body["security_code_shown"] = _showSecurityCode;
    body["pickup_location"] = navstops::positionJson(pickup);
  } else {
    request.path = QStringLiteral("/api/navigation/arrived");
    body["arrived_at_pickup"] = true;
    body["arrived_at"] = arrivalNow().toStdString();
    body["current_phase"] = "atPickup";
    body["security_code_shown"] = true;
    body["pickup_location"] = navstops::positionJson(_pickupLocation);
  }
  body["driver_location"] = navstops::positionJson(*_currentLocation);
  request.body = std::move(body);
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(sending);
  if (!reply.answered()) consoleLine(QStringLiteral("❌ Arrival report failed: ") + reply.error);
}

// Arrival at a delivery. It follows the same steps as the pickup but first clears what the earlier
// stop left behind.
QCoro::Task<> NavigationModalState::_markArrivedAtDelivery() {
  QPointer<NavigationModalState> self(this);
  // The phase is tested as well because the pickup's start time survives its check-in; without
  // that test the first press at the delivery would take this path and start no waiting time.
  if (_waitingStartTime && (_currentPhase == NavigationPhase::toDelivery ||
                            _currentPhase == NavigationPhase::multiOrderDeliveries)) {
    QCoro::Task<> again = arrivalSheetAgain(*this, true);
    co_await std::move(again);
    co_return;
  }
  setState([this] {
    arrivalTakeStop(*this, _currentDeliveryIndex, NavigationPhase::multiOrderDeliveries,
                    NavigationPhase::toDelivery);
    // Has to come before arrivalStartWaiting, which sets the new start time. It also clears the
    // pickup's loading time, so none of it is counted at this stop.
    _resetStopTimes();
    // A new stop: the buyer's scans of an earlier stop are not this one's.
    _buyerCheckInAt.reset();
    _buyerCheckOutAt.reset();
    _buyerCheckInSeen = false;
    _buyerCheckOutSeen = false;
  });
  arrivalStartWaiting(*this, QStringLiteral("buyer"));
  const Json stopId = _stopOrderId();
  if (stopId == Json(0)) {
    // Without an id the code can come just from the order data already held.
    setState([this] { _securityCode = _extractSecurityCodeFromCurrentOrder(); });
  } else {
    QCoro::Task<bool> code = _loadSecurityCodeFromDatabaseForCurrentOrder(stopId);
    (void)co_await std::move(code);
    if (!self || !mounted()) co_return;
  }
  // The phase set by arrivalTakeStop decides here: if the index lay outside the orders, the phase
  // is toDelivery and the single report is sent even in a run.
  if (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderDeliveries) {
    QCoro::Task<> report = _saveMultiOrderDeliveryArrival();
    co_await std::move(report);
  } else {
    QCoro::Task<> report = _saveArrivalAtDeliveryStatus();
    co_await std::move(report);
  }
  if (!self || !mounted()) co_return;
  QCoro::Task<> showing = arrivalSaveAndShowSheet(*this, true);
  co_await std::move(showing);
}

// Reports a single delivery under the current stop's order id.
QCoro::Task<> NavigationModalState::_saveArrivalAtDeliveryStatus() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = arrivalReportDriverId(*this);
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !driverId) co_return;
  Json body = Json::object();
  body["order_id"] = _stopOrderId();
  body["driver_id"] = *driverId;
  body["arrived_at_delivery"] = true;
  body["arrived_at"] = arrivalNow().toStdString();
  // The backend gets its own word for this moment; on the screen the phase is still toDelivery.
  body["current_phase"] = "atDelivery";
  body["security_code_shown"] = true;
  body["delivery_location"] = navstops::positionJson(_deliveryLocation);
  body["driver_location"] = navstops::positionJson(*_currentLocation);
  QCoro::Task<ApiResponse> sending =
      ApiClient::post(QStringLiteral("/api/navigation/arrived-delivery"), std::move(body));
  const ApiResponse reply = co_await std::move(sending);
  if (!reply.answered()) consoleLine(QStringLiteral("❌ Arrival report failed: ") + reply.error);
}

// The delivery side of the report for several orders. order_id names the run's order and
// current_delivery_order_id the stop's, which falls back to the run's id and then to 0.
QCoro::Task<> NavigationModalState::_saveMultiOrderDeliveryArrival() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = arrivalReportDriverId(*this);
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !driverId) co_return;
  const bool inside = arrivalIndexInside(_currentDeliveryIndex, _allOrders.size());
  Json stopOrder = inside ? navstops::recordId(*_allOrders[std::size_t(_currentDeliveryIndex)])
                          : _runOrderIdForReports();
  if (stopOrder.is_null()) stopOrder = 0;
  const LatLng delivery = arrivalIndexInside(_currentDeliveryIndex, _deliveryLocations.size())
                              ? _deliveryLocations[std::size_t(_currentDeliveryIndex)]
                              : _deliveryLocation;
  Json body = Json::object();
  body["order_id"] = _runOrderIdForReports();
  body["driver_id"] = *driverId;
  body["delivery_index"] = _currentDeliveryIndex;
  body["current_delivery_order_id"] = stopOrder;
  body["arrived_at_delivery"] = arrivalNow().toStdString();
  body["current_phase"] = "multiOrderDeliveries";
  body["security_code_shown"] = _showSecurityCode;
  body["delivery_location"] = navstops::positionJson(delivery);
  body["driver_location"] = navstops::positionJson(*_currentLocation);
  QCoro::Task<ApiResponse> sending = ApiClient::post(
      QStringLiteral("/api/navigation/multi-order/arrived-delivery"), std::move(body));
  (void)co_await std::move(sending);
}

// Returns the first usable text among four keys, security codes before QR codes. The result is
// meant for showing, so it can also be a placeholder.
QString NavigationModalState::_extractSecurityCodeFromCurrentOrder() {
  if (!_currentOrder) return _extractSecurityCodeFromOrder();
  for (const char* key : {"securityCode", "security_code", "qrCode", "qr_code"}) {
    const auto it = _currentOrder->find(key);
    if (it == _currentOrder->end() || it->is_null()) continue;
    const QString text = json::text(*it).value_or(QString());
    // A field may hold a picture as a data URI instead of a code. It is passed over and the search
    // goes on with the next key.
    if (!text.isEmpty() && !text.startsWith(u"data:image")) return text;
  }
  const Json stopId = _stopOrderId();
  // The load is started but not awaited, so the caller gets the placeholder at once. With an id of
  // 0 no load is started.
  if (stopId != Json(0)) (void)_loadSecurityCodeFromDatabaseForCurrentOrder(stopId);
  return QStringLiteral("Loading...");
}

// Reports that waiting is under way, at an arrival and again when the screen closes. Nothing is
// sent without a start time.
QCoro::Task<> NavigationModalState::_saveWaitingStartToOrder(QString phase) {
  if (!_waitingStartTime) co_return;
  QCoro::Task<> reporting = _reportRunningTime(QStringLiteral("waiting-time"), phase);
  co_await std::move(reporting);
}

QCoro::Task<> NavigationModalState::_saveLoadingProgressToOrder(QString phase) {
  if (!_loadingStartTime) co_return;
  QCoro::Task<> reporting = _reportRunningTime(QStringLiteral("loading-time"), phase);
  co_await std::move(reporting);
}

// Shared by the waiting and the loading report; kind is both the last part of the path and the
// choice of body. No end time is sent, in contrast to the records saved at check-in and check-out.
QCoro::Task<> NavigationModalState::_reportRunningTime(QString kind, QString phase) {
  const bool waiting = kind == u"waiting-time";
  ApiRequest request;
  request.method = "PUT";
  request.path = QStringLiteral("/api/movexa/orders/") +
                 ApiClient::segment(navstops::idText(_stopOrderId())) + u'/' + kind;
  Json body = Json::object();
  body["phase"] = phase.toStdString();
  if (waiting) {
    body["waiting_start_time"] = navstops::timeJson(_waitingStartTime);
    body["waiting_seconds"] = _waitingElapsedSeconds;
    // Tells the backend that the timer is still running.
    body["in_progress"] = true;
  } else {
    body["loading_start_time"] = navstops::timeJson(_loadingStartTime);
    body["loading_seconds"] = _loadingElapsedSeconds;
  }
  request.body = std::move(body);
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(sending);
  const QString what = waiting ? QStringLiteral("waiting start") : QStringLiteral("loading progress");
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Error saving ") + what + QStringLiteral(": ") + reply.error);
  } else if (reply.status == 200) {
    consoleLine(QStringLiteral("✅ [") + phase +
                (waiting ? QStringLiteral("] Waiting START saved to orders (timer still running)")
                         : QStringLiteral("] Loading progress saved (timer still running)")));
  } else {
    consoleLine(QStringLiteral("⚠️ Failed to save ") + what + QStringLiteral(": ") +
                QString::number(reply.status));
  }
}

// Brings back the stop's sheet between check-in and check-out. It does nothing while the scanner
// is showing or when that sheet is already open.
void NavigationModalState::_reopenActiveScanBottomSheet() {
  if (!mounted() || _scanPhase != u"loading" || _showScanner) return;
  if (navscreen::isDeliveryStop(_currentPhase, _isMultiOrderMode)) {
    if (!_isDeliverySheetOpen) (void)_showDeliveryBottomSheet();
  } else if (!_isPickupSheetOpen) {
    (void)_showPickupBottomSheet();
  }
}

QCoro::Task<> NavigationModalState::_closeNavigation(QPointer<QWidget> buildContext) {
  // A screen already left stays left: a press that reaches it while its page goes saves nothing.
  if (_isClosing || !mounted()) {
    consoleLine(QStringLiteral("⚠️ Close navigation already in progress - ignoring duplicate call"));
    co_return;
  }
  QPointer<NavigationModalState> self(this);
  // Set before the first wait, so a second press during the save finds it and leaves.
  _isClosing = true;
  consoleLine(QStringLiteral("🚪 Closing navigation - saving current state for later resumption "
                             "(phase %1, started %2, pickup %3, delivery %4)")
                  .arg(navigationPhaseText(_currentPhase))
                  .arg(_navigationStarted)
                  .arg(_currentPickupIndex)
                  .arg(_currentDeliveryIndex));
  // The same words the timed records use, so the report goes to the side the driver is at.
  const QString word = isDeliveryPhase(_currentPhase) ? QStringLiteral("buyer")
                                                      : QStringLiteral("seller");
  // After a check-in both start times can be set, as the waiting one is kept, so _scanPhase
  // decides which time is reported. The reports are not awaited and do not hold up the closing.
  if (_scanPhase == u"waiting" && _waitingStartTime) {
    (void)_saveWaitingStartToOrder(word);
  } else if (_scanPhase == u"loading" && _loadingStartTime) {
    (void)_saveLoadingProgressToOrder(word);
  }
  // The save reports its own failures; the screen is left in every case.
  QCoro::Task<> save = _saveNavigationState();
  co_await std::move(save);
  if (!self) co_return;
  _saveNavigationStateToSharedPreferences();
  if (mounted() && buildContext && closeScreen) {
    // _isClosing stays set on this path, so further presses on the leaving page end at the first
    // test.
    closeScreen();
    // The page may still take presses while it goes; they find the close under way.
    co_return;
  }
  // Reached when the screen could not be closed, for lack of a widget or a close function;
  // clearing the flag lets a later press try again.
  if (self) _isClosing = false;
}

}  // namespace tellumo::app
