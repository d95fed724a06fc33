// The restore of a saved run: the local copy first, then the backend session when it belongs
// to the screen's order, and the timers counted on from their stored starts.
#include <QPointer>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/map/map_controller.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

// A value of the record that a restore cannot use (an index text that is no number): the
// restore ends there, what was applied stays.
struct RestoreUnreadable {};

// An index: an integer, or the text of one.
int restoreIndex(const Json& value) {
  // Integers are taken as they stand, negative ones included, so the code that uses an index as a
  // position tests both ends of the list first. A number with a fraction or a JSON null is neither
  // case here and ends in the throw.
  if (value.is_number_integer()) return int(value.get<qint64>());
  if (value.is_string()) {
    bool ok = false;
    // The text is trimmed before it is read, so " 3 " gives 3, while "3a" or an empty text leaves
    // ok false and falls through to the throw.
    const int index = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    if (ok) return index;
  }
  throw RestoreUnreadable{};
}

// A missing key reads as JSON null here, so the caller needs no contains test unless a missing key
// must leave the old value alone. The record itself must be a JSON object.
bool restoreFlag(const Json& record, const char* key) {
  return json::flag(record.value(key, Json()), json::FlagTrue);
}

// Folds a missing map, a missing key and a value that is no number into 0. The callers that choose
// a stop or the driver's position therefore treat zero as "not known" and keep what they had.
double restoreCoordinate(const Json& map, const char* key) {
  if (!map.is_object()) return 0;
  return json::number(map.value(key, Json())).value_or(0);
}

// Copies each entry into a JSON value of its own, so the resulting list outlives the record it was
// read from. Anything but an array gives an empty list.
std::vector<std::shared_ptr<Json>> restoreOrders(const Json& list) {
  std::vector<std::shared_ptr<Json>> orders;
  if (!list.is_array()) return orders;
  for (const Json& entry : list) orders.push_back(std::make_shared<Json>(entry));
  return orders;
}

// Cuts the fraction off, so 12.9 becomes 12, and gives 0 when there is no number.
qint64 restoreWholeSeconds(const Json& value) {
  const std::optional<double> number = json::number(value);
  return number ? qint64(*number) : 0;
}

}  // namespace

// Runs in layers: the local copy fills the state first, then the backend session overwrites it if
// it belongs to this order. Every co_await may outlast the widget, so the QPointer and mounted()
// are tested after each one here before a member is touched again. Without an order nothing is
// loaded; without a driver id both layers are skipped, but the security code is still asked for.
QCoro::Task<> NavigationModalState::_loadNavigationState() {
  QPointer<NavigationModalState> self(this);
  if (!order) co_return;
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !mounted()) co_return;
  Json screenId = navstops::recordId(*order);
  // An order without an id is compared as 0 from here on, both in the ownership tests and in the
  // coordinate lookup.
  if (screenId.is_null()) screenId = 0;
  if (driverId) {
    QCoro::Task<std::optional<QString>> naming = _getSessionId();
    (void)co_await std::move(naming);
    if (!self || !mounted()) co_return;
    // This must finish before the backend part, because it may set _isMultiOrderMode and
    // _allOrders, which the ownership test below takes as the screen's own orders.
    QCoro::Task<> local = _loadQuickNavigationState();
    co_await std::move(local);
    if (!self || !mounted()) co_return;

    ApiRequest request;
    request.path = QStringLiteral("/api/navigation/active/") + ApiClient::segment(*driverId);
    QCoro::Task<ApiResponse> asking2 = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await std::move(asking2);
    if (!self || !mounted()) co_return;
    const Json navigation = reply.member("navigation");
    if (reply.status != 200) {
      // The backend part ends quietly.
    } else if (!json::flag(reply.member("success"), json::FlagTrue) || !navigation.is_object()) {
      consoleLine(QStringLiteral("❌ No navigation data found in response"));
    } else {
      const navscreen::SessionOwnership owned =
          navscreen::backendSessionOwnership(navigation, screenId, _isMultiOrderMode, _allOrders);
      if (!owned.belongs) {
        consoleLine(
            QStringLiteral("❌ Navigation NOT restored - order mismatch or condition not met"));
      } else {
        // sessionOrders is set only when the session carries a non-null "all_orders", so the plain
        // lookup of that key below always finds it. A session that has the orders but no mode flag
        // counts as multi-order.
        if (owned.sessionOrders) {
          const Json multi = navigation.value("is_multi_order_mode", Json(true));
          _isMultiOrderMode = json::flag(multi, json::FlagTrue);
          _allOrders = restoreOrders(navigation["all_orders"]);
          _extractAllLocations();
        }
        // Fetched before the record is applied, so the record's own delivery position, if it has
        // one, replaces this one; if it has none, the fetched position remains.
        QCoro::Task<> reload = _reloadDeliveryCoordinates(screenId);
        co_await std::move(reload);
        if (!self || !mounted()) co_return;
        // Stays false when the record throws part way. The scan sheet, the live activity and the
        // route below are then skipped, while the final update and the security code still follow.
        bool applied = false;
        try {
          _applyNavigationRecord(navigation);
          applied = true;
        } catch (const RestoreUnreadable&) {
          consoleLine(QStringLiteral("❌ [NAV] Restore stopped: the session holds an unreadable value"));
        } catch (const std::exception& error) {
          consoleLine(QStringLiteral("❌ [NAV] Restore stopped: ") + QString::fromUtf8(error.what()));
        }
        if (applied) {
          _restoredFromDatabase = true;
          _restoreActiveScanSheetIfNeeded();
          // The callback runs later, when the widget may be gone, so it holds the QPointer and
          // tests it again instead of relying on the checks made here.
          FrameScheduler::addPostFrameCallback([self] {
            if (!self || !self->mounted()) return;
            self->setState([&] { self->_updateCurrentDistanceAndTime(); });
            if (self->_navigationStarted) self->_updateLiveActivity(true);
          });
          FrameScheduler::requestFrame();
          // On the way to a delivery the coordinates are fetched again, because applying the
          // record may just have replaced the first result. The flag mutes the messages the first
          // call has already had the chance to print.
          if (_currentPhase == NavigationPhase::toDelivery && !navstops::recordId(*order).is_null()) {
            QCoro::Task<> second = _reloadDeliveryCoordinates(screenId, true);
            co_await std::move(second);
            if (!self || !mounted()) co_return;
          }
          // A route is generated for any phase once navigation has started. Before that only
          // toPickup, toDelivery and completed qualify, so a run waiting atPickup that was not
          // started gets none.
          const NavigationPhase phase = _currentPhase;
          if (_navigationStarted || phase == NavigationPhase::completed ||
              phase == NavigationPhase::toPickup || phase == NavigationPhase::toDelivery) {
            FrameScheduler::addPostFrameCallback([self] {
              if (self && self->mounted()) (void)self->_generateRoute();
            });
            FrameScheduler::requestFrame();
            // The timer reads _currentPhase again when it fires, not the copy taken above, so a
            // phase change within the half second is respected. A completed run shows the whole
            // route, and only if there are points; other phases move to the driver's position when
            // it is known.
            QTimer::singleShot(500, this, [self] {
              if (!self || !self->mounted()) return;
              if (self->_currentPhase == NavigationPhase::completed) {
                if (!self->_routePoints.empty()) self->_centerMapOnRoute();
              } else if (self->_currentLocation) {
                (void)self->_mapController->move(*self->_currentLocation, 17);
              }
            });
          }
        }
      }
    }
  } else {
    _reportMissingDriverId();
  }
  // All outcomes that leave the screen mounted meet here, including a failed reply, a session of
  // another order and a record that stopped half way.
  if (!mounted()) co_return;
  setState({});
  consoleLine(QStringLiteral("[NAV] Loading security code after navigation state restoration..."));
  QCoro::Task<> code = _loadSecurityCodeFromDatabase();
  co_await std::move(code);
}

// Applies the session record in an order that matters: mode, indices and orders first, then flags,
// timers and finally the stop positions, which depend on the earlier values. It may throw
// RestoreUnreadable from an index; the caller catches that, and the fields set before the throw
// keep their new values.
void NavigationModalState::_applyNavigationRecord(const Json& navigation) {
  // One update: a value found unreadable half way still shows what came before it.
  struct Announce {
    NavigationModalState* state;
    // The destructor runs on a normal return and while an exception unwinds, so both ways out
    // announce the change exactly once.
    ~Announce() { state->setState({}); }
  } announce{this};
  _navigationStarted = restoreFlag(navigation, "navigation_started") ||
                       restoreFlag(navigation, "driver_started_driving");
  // Only a missing key means 0. A key that is present but holds null reaches restoreIndex and ends
  // the restore.
  _currentInstructionIndex =
      navigation.contains("current_instruction_index")
          ? restoreIndex(navigation["current_instruction_index"])
          : 0;
  // Unknown figures stay unknown: the untranslated marker, which no pill shows.
  _totalDistance = json::text(navigation.value("total_distance", Json()))
                       .value_or(QStringLiteral("Loading..."));
  _estimatedArrival = json::text(navigation.value("estimated_arrival", Json()))
                          .value_or(QStringLiteral("Loading..."));
  // Takes over just the keys the record has, so it can be run on the session and then on its
  // nested data without wiping fields the later record lacks. Replacing _allOrders must be
  // followed by _extractAllLocations, since the stop lists indexed further down have to match the
  // orders.
  const auto applyRun = [&](const Json& record, bool withSessionId) {
    if (record.contains("current_pickup_index")) {
      _currentPickupIndex = restoreIndex(record["current_pickup_index"]);
    }
    if (record.contains("current_delivery_index")) {
      _currentDeliveryIndex = restoreIndex(record["current_delivery_index"]);
    }
    if (record.contains("all_orders") && record["all_orders"].is_array()) {
      _allOrders = restoreOrders(record["all_orders"]);
      _extractAllLocations();
    }
    if (record.contains("current_order") && record["current_order"].is_object()) {
      _currentOrder = std::make_shared<Json>(record["current_order"]);
    }
    if (withSessionId && record.contains("multi_order_session_id") &&
        record["multi_order_session_id"].is_string()) {
      _multiOrderSessionId = QString::fromStdString(record["multi_order_session_id"].get<std::string>());
    }
  };
  if (restoreFlag(navigation, "is_multi_order_mode")) {
    _isMultiOrderMode = true;
    // The one pass that also takes the session id; the later passes leave _multiOrderSessionId
    // alone.
    applyRun(navigation, true);
  }
  _currentPhase = navigationPhaseFromText(
      json::text(navigation.value("current_phase", Json())).value_or(QString()));
  _restoredFromDatabase = true;
  _navigationMode = navigationModeFromText(
      json::text(navigation.value("navigation_mode", Json())).value_or(QString()));
  // The position is dropped only when both parts are 0, so a point on the equator, such as
  // latitude 0 and longitude 9.5, is still accepted.
  if (navigation.contains("current_location")) {
    const Json& at = navigation["current_location"];
    const LatLng here{restoreCoordinate(at, "lat"), restoreCoordinate(at, "lng")};
    if (here.latitude != 0 || here.longitude != 0) _currentLocation = here;
  }
  // A stored array replaces the old points even when it is empty; the colours are then not
  // generated, as there is no line to colour.
  if (navigation.contains("route_points") && navigation["route_points"].is_array()) {
    _routePoints.clear();
    for (const Json& p : navigation["route_points"]) {
      _routePoints.push_back({restoreCoordinate(p, "lat"), restoreCoordinate(p, "lng")});
    }
    if (!_routePoints.empty()) _generateTrafficColors();
  }
  if (navigation.contains("security_code")) {
    _securityCode = json::text(navigation["security_code"]).value_or(QString());
  }
  if (navigation.contains("is_multi_order_mode")) {
    _isMultiOrderMode = restoreFlag(navigation, "is_multi_order_mode");
  }
  applyRun(navigation, false);
  // A fallback for sessions whose top level does not say multi-order: the run may be nested, as an
  // object or as JSON text. Text that does not parse to an object is ignored. Unlike applyRun,
  // this resets a missing index to 0 instead of keeping the earlier value.
  if (!_isMultiOrderMode && navigation.contains("multi_order_data")) {
    Json data = navigation["multi_order_data"];
    if (data.is_string()) data = parseJsonValue(data.get<std::string>());
    if (data.is_object()) {
      _isMultiOrderMode = restoreFlag(data, "is_multi_order_mode");
      _currentPickupIndex =
          data.contains("current_pickup_index") ? restoreIndex(data["current_pickup_index"]) : 0;
      _currentDeliveryIndex = data.contains("current_delivery_index")
                                  ? restoreIndex(data["current_delivery_index"])
                                  : 0;
      applyRun(data, false);
    }
  }
  // Called twice on purpose of order: the first call gives the branch below the stored
  // _showSecurityCode to test, the second puts stored values back over what the branch derived.
  // The derived values therefore last only for keys the record does not have. With
  // "show_arrived_button" missing at atPickup, for example, the button ends up hidden.
  const auto storedFlags = [&] {
    if (navigation.contains("show_security_code")) {
      _showSecurityCode = restoreFlag(navigation, "show_security_code");
    }
    if (navigation.contains("show_arrived_button")) {
      _showArrivedButton = restoreFlag(navigation, "show_arrived_button");
    }
  };
  storedFlags();
  if (_currentPhase == NavigationPhase::atPickup ||
      (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderPickups &&
       _showSecurityCode)) {
    _showSecurityCode = true;
    _showArrivedButton = false;
  } else if (_isMultiOrderMode &&
             (_currentPhase == NavigationPhase::toPickup ||
              _currentPhase == NavigationPhase::multiOrderPickups) &&
             _currentPickupIndex >= 0 && _currentPickupIndex < int(_pickupLocations.size()) &&
             _currentLocation) {
    // The condition above has already bounded the index, so with three pickups 0 to 2 reach this
    // line and 3 does not. The limit of 5000 is in whatever unit _calculateDistance returns.
    const LatLng pickup = _pickupLocations[std::size_t(_currentPickupIndex)];
    if (_calculateDistance(*_currentLocation, pickup) < 5000) {
      _showArrivedButton = true;
      _showSecurityCode = false;
    }
  }
  storedFlags();
  // The timers are restored before the scan sheet is looked at, so that call finds _scanPhase and
  // the check-in times of this record and not those of the local copy.
  _restoreTimerState(navigation);
  _restoreActiveScanSheetIfNeeded();
  if (_currentOrder && _currentOrder->is_object()) {
    const Json& record = *_currentOrder;
    // The pickup is replaced only when both parts are non-zero, which is stricter than the test
    // for the driver's position above.
    if (record.contains("pickup_lat") && record.contains("pickup_lng")) {
      const LatLng pickup{json::number(record["pickup_lat"]).value_or(0),
                          json::number(record["pickup_lng"]).value_or(0)};
      if (pickup.latitude != 0 && pickup.longitude != 0) _pickupLocation = pickup;
    }
    LatLng delivery{json::number(record.value("delivery_lat", Json())).value_or(0),
                    json::number(record.value("delivery_lng", Json())).value_or(0)};
    // Captures delivery by reference, so each call judges the latest candidate. The sources are
    // tried in turn: the flat fields, then "delivery"."coordinates", then "deliveryAddress" as an
    // object or as JSON text. With flat fields of 0 and coordinates of 52.1 and 4.3, the second
    // source wins and the address is not read.
    const auto zero = [&delivery] { return delivery.latitude == 0 || delivery.longitude == 0; };
    if (zero() && record.contains("delivery") && record["delivery"].is_object() &&
        record["delivery"].contains("coordinates") && record["delivery"]["coordinates"].is_object()) {
      const Json& at = record["delivery"]["coordinates"];
      delivery = {restoreCoordinate(at, "lat"), restoreCoordinate(at, "lng")};
    }
    if (zero() && record.contains("deliveryAddress")) {
      const Json& address = record["deliveryAddress"];
      if (address.is_object()) {
        delivery = {restoreCoordinate(address, "lat"), restoreCoordinate(address, "lng")};
      } else if (address.is_string()) {
        const Json parsed = parseJsonValue(address.get<std::string>());
        if (parsed.is_discarded()) {
          consoleLine(QStringLiteral("⚠️ Error parsing deliveryAddress: not valid JSON"));
        } else if (parsed.is_object()) {
          delivery = {restoreCoordinate(parsed, "lat"), restoreCoordinate(parsed, "lng")};
        }
      }
    }
    // If no source gave a usable point, the position already held stays, for instance the one
    // loaded by _reloadDeliveryCoordinates.
    if (!zero()) _deliveryLocation = delivery;
  }
  // In a multi-order run the stop lists have the last word over the current order's own
  // coordinates. An index outside its list, such as 3 with three deliveries, leaves the position
  // set above.
  if (_isMultiOrderMode) {
    if (_currentDeliveryIndex >= 0 && _currentDeliveryIndex < int(_deliveryLocations.size())) {
      _deliveryLocation = _deliveryLocations[std::size_t(_currentDeliveryIndex)];
    }
    if (_currentPickupIndex >= 0 && _currentPickupIndex < int(_pickupLocations.size())) {
      _pickupLocation = _pickupLocations[std::size_t(_currentPickupIndex)];
    }
  }
}

// Fills the screen from the stored copy without any request. A missing text, a text that is no
// JSON object, or a copy of another order leaves the state untouched. There is no co_await inside,
// so the widget needs no new check between the steps.
QCoro::Task<> NavigationModalState::_loadQuickNavigationState() {
  if (!order) co_return;
  const std::optional<QString> text =
      PreferenceStore::instance().getString(QStringLiteral("quick_navigation_state"));
  if (!text) co_return;
  const Json copy = parseJsonValue(text->toStdString());
  if (!copy.is_object()) co_return;
  Json screenId = navstops::recordId(*order);
  if (screenId.is_null()) screenId = 0;
  if (!navscreen::localCopyBelongs(copy, screenId)) co_return;
  try {
    setState([&] {
      _navigationStarted = restoreFlag(copy, "navigation_active");
      // Follows the active flag, so a copy that belongs to this order but holds no running
      // navigation does not count as restored.
      _restoredFromLocalCopy = _navigationStarted;
      _showSecurityCode = restoreFlag(copy, "show_security_code");
      _showArrivedButton = restoreFlag(copy, "show_arrived_button");
      _securityCode = json::text(copy.value("security_code", Json())).value_or(QString());
      // The copy can only switch multi-order mode on. When its flag is not set, the mode, indices
      // and orders keep their present values.
      if (restoreFlag(copy, "is_multi_order_mode")) {
        _isMultiOrderMode = true;
        _currentPickupIndex = copy.contains("current_pickup_index")
                                  ? restoreIndex(copy["current_pickup_index"])
                                  : 0;
        _currentDeliveryIndex = copy.contains("current_delivery_index")
                                    ? restoreIndex(copy["current_delivery_index"])
                                    : 0;
        if (copy.contains("all_orders") && copy["all_orders"].is_array()) {
          _allOrders = restoreOrders(copy["all_orders"]);
          _extractAllLocations();
        }
        if (copy.contains("current_order") && copy["current_order"].is_object()) {
          _currentOrder = std::make_shared<Json>(copy["current_order"]);
        }
      }
      _restoreTimerState(copy);
      _restoreActiveScanSheetIfNeeded();
    });
  } catch (const RestoreUnreadable&) {
    consoleLine(QStringLiteral("❌ [NAV] Local copy holds an unreadable value; left there"));
    // The throw left the update above early, so another one is requested to show the fields that
    // were set before the unreadable value.
    setState({});
  }
  if (_navigationStarted) {
    QPointer<NavigationModalState> self(this);
    FrameScheduler::addPostFrameCallback([self] {
      if (self && self->mounted()) self->_updateLiveActivity(true);
    });
    FrameScheduler::requestFrame();
  }
}

// Serves both the local copy and the backend session, so it may run twice in one load with the
// later record winning. The start times, free minutes and rate are set before the elapsed seconds
// and charges are worked out. Fields fall into two kinds: some keep their value when the key is
// missing, while the notice flags and the total charges fall back to false and 0.
void NavigationModalState::_restoreTimerState(const Json& record) {
  const QString phase = json::text(record.value("scan_phase", Json())).value_or(QString());
  if (!phase.isEmpty()) _scanPhase = phase;
  // A missing key keeps the time already held, but a key whose value cannot be parsed clears it,
  // because parseRecordTime then returns no value.
  const auto time = [&record](const char* key, std::optional<QDateTime>& into) {
    if (record.contains(key)) into = navscreen::parseRecordTime(record[key]);
  };
  time("seller_check_in_at", _sellerCheckInAt);
  time("seller_check_out_at", _sellerCheckOutAt);
  time("buyer_check_in_at", _buyerCheckInAt);
  time("buyer_check_out_at", _buyerCheckOutAt);
  if (const std::optional<double> minutes = json::number(record.value("waiting_free_minutes", Json()))) {
    _waitingFreeMinutes = int(*minutes);
  }
  if (const std::optional<double> rate = json::number(record.value("waiting_rate_per_hour", Json()))) {
    _waitingRatePerHour = *rate;
  }
  _freeTimeWarningShown = restoreFlag(record, "free_time_warning_shown");
  _freeTimeExpiredShown = restoreFlag(record, "free_time_expired_shown");
  _totalWaitingCharges = json::number(record.value("total_waiting_charges", Json())).value_or(0);
  time("waiting_start_time", _waitingStartTime);
  time("loading_start_time", _loadingStartTime);
  // The stored seconds are a snapshot from the time of saving. They are used only for a stage that
  // has ended; a running stage is counted from its start time instead.
  const qint64 storedWaiting = restoreWholeSeconds(record.value("waiting_elapsed_seconds", Json()));
  const qint64 storedLoading = restoreWholeSeconds(record.value("loading_elapsed_seconds", Json()));
  const QDateTime now = Clock::now();
  // The time since the start includes any time the app was closed: started at 10:00:00 and
  // restored at 10:07:30 gives 450 seconds. A start that lies ahead of this device's clock gives 0
  // and not a negative count. Without a start time no branch runs and no timer is started.
  if (_scanPhase == u"waiting" && _waitingStartTime) {
    _waitingElapsedSeconds = int(std::max<qint64>(0, _waitingStartTime->secsTo(now)));
    _calculateWaitingCharges();
    _startResumedWaitingTimer();
    consoleLine(QStringLiteral("🔄 Waiting timer resumed — elapsed: ") +
                _formatWaitingTime(_waitingElapsedSeconds));
  } else if (_scanPhase == u"loading" && _loadingStartTime) {
    _loadingElapsedSeconds = int(std::max<qint64>(0, _loadingStartTime->secsTo(now)));
    // Waiting is over once loading runs, so it stays at the saved figure, which the charges are
    // then calculated from.
    _waitingElapsedSeconds = int(storedWaiting);
    _calculateWaitingCharges();
    _startResumedLoadingTimer();
    consoleLine(QStringLiteral("🔄 Loading timer resumed — elapsed: ") +
                _formatWaitingTime(_loadingElapsedSeconds));
  } else if (_scanPhase == u"done") {
    // Both stages have ended, so both figures come from the record and no timer is started.
    _waitingElapsedSeconds = int(storedWaiting);
    _loadingElapsedSeconds = int(storedLoading);
    _calculateWaitingCharges();
    consoleLine(QStringLiteral("🔄 Timers restored (both complete) — waiting: ") +
                _formatWaitingTime(_waitingElapsedSeconds) + QStringLiteral(", loading: ") +
                _formatWaitingTime(_loadingElapsedSeconds));
  }
}

// Replaces a timer that already exists, since the local copy and the session can each resume one;
// two running timers would tick twice. deleteLater leaves the deletion to the event loop, so the
// old timer is not destroyed in the middle of its own signal.
void NavigationModalState::_startResumedWaitingTimer() {
  if (_waitingTimer) {
    _waitingTimer->stop();
    _waitingTimer->deleteLater();
  }
  _waitingTimer = new QTimer(this);
  _waitingTimer->setInterval(_waitingTickIntervalMs);
  connect(_waitingTimer, &QTimer::timeout, this, [this] { _onWaitingTick(true); });
  _waitingTimer->start();
}

void NavigationModalState::_startResumedLoadingTimer() {
  if (_loadingTimer) {
    _loadingTimer->stop();
    _loadingTimer->deleteLater();
  }
  _loadingTimer = new QTimer(this);
  _loadingTimer->setInterval(_loadingTickIntervalMs);
  // The callback keeps the pointer of its own timer, so it stops that one even if _loadingTimer
  // has since been given another.
  QTimer* timer = _loadingTimer;
  connect(_loadingTimer, &QTimer::timeout, this, [this, timer] {
    if (!mounted()) {
      timer->stop();
      return;
    }
    // Counts ticks instead of reading the clock again, so the figure rests on the start value
    // computed at the restore. The live activity gets true on full minutes: at 120 seconds, but
    // not at 121.
    setState([this] { ++_loadingElapsedSeconds; });
    _updateLiveActivity(_loadingElapsedSeconds % 60 == 0);
  });
  _loadingTimer->start();
}

// Downloads the order list and takes the delivery position of the first entry whose id matches.
// The id is passed by value because the coroutine still needs it after the await, when a caller's
// reference might no longer hold. On every failure _deliveryLocation keeps its value; second mutes
// some messages, but not the ones for an unanswered request or zero coordinates.
QCoro::Task<> NavigationModalState::_reloadDeliveryCoordinates(Json orderId, bool second) {
  QPointer<NavigationModalState> self(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders");
  QCoro::Task<ApiResponse> loading = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(loading);
  if (!self || !mounted()) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("⚠️ Could not reload order data from API: ") + reply.error);
    co_return;
  }
  if (reply.status != 200) {
    if (!second) consoleLine(QStringLiteral("⚠️ API returned status ") + QString::number(reply.status));
    co_return;
  }
  if (!reply.json.is_array()) co_return;
  for (const Json& entry : reply.json) {
    if (!entry.is_object() || !navstops::sameIdValue(navscreen::listEntryId(entry), orderId)) {
      continue;
    }
    const Json delivery = entry.value("delivery", Json());
    if (!delivery.is_object() || !delivery.contains("coordinates")) {
      if (!second) consoleLine(QStringLiteral("⚠️ No delivery coordinates in the order data"));
      co_return;
    }
    const LatLng fresh{restoreCoordinate(delivery["coordinates"], "lat"),
                       restoreCoordinate(delivery["coordinates"], "lng")};
    // Both parts must be non-zero, as 0 is also what restoreCoordinate returns for a missing
    // value.
    if (fresh.latitude != 0 && fresh.longitude != 0) {
      _deliveryLocation = fresh;
    } else {
      consoleLine(QStringLiteral("⚠️ API returned 0.0 coordinates for delivery"));
    }
    // The search ends with the first match, even if its coordinates were not usable.
    co_return;
  }
  if (!second) consoleLine(QStringLiteral("⚠️ The order is not in the order data"));
}

}  // namespace tellumo::app
