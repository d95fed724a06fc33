// The start of the screen: the steps before the first frame, then the start routine after it:
// waiting terms, the restore twice around the fresh order data, the active-navigation check and
// the final steps with the start-up status rule.
#include <QPointer>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/top_notification.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

// A coordinate read through its text form; absent, empty or unparsable is 0.
double startCoordinate(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it == record.end() ? 0 : json::number(*it).value_or(0);
}

// Replaces `into` with the member's number when it is present and parses.
void startReplaceIfParsable(const Json& map, const char* key, double& into) {
  const auto it = map.find(key);
  if (it == map.end()) return;
  if (const std::optional<double> value = json::number(*it)) into = *value;
}

// One zero component is enough to count a position as missing, so {48.1, 0} is as absent as {0,
// 0}. Text that does not parse reads as 0 and ends up here as well.
bool startHasZero(LatLng p) { return p.latitude == 0 || p.longitude == 0; }

// Members taken over one to one from a fresh list entry. The batch merge writes null for a member
// the entry lacks, the single merge keeps the record's own value. The department is handled apart
// because it is normalized first.
const char* const kStartPickupKeys[] = {"pickup_lat", "pickup_lng", "pickup_street",
                                        "pickup_city", "pickup_zip", "product_seller",
                                        "seller_department"};

}  // namespace

// Runs before the first frame and only prepares state; everything that waits on the network is
// left to _loadCoordinatesAndInitialize after that frame. `order` may be null here, and the start
// routine then ends at once.
void NavigationModalState::initState() {
  _isFetchingPreviewMetrics = false;
  _previewMetricsLoaded = false;
  // The four controllers and the map controller come with the state; the pulse repeats.
  _currentOrder = order;
  // What the stop workflow calls of the screen.
  if (!hooks.showDeliveryBottomSheet) {
    // Each hook is filled only while it is empty, so one set before this call stays in force.
    hooks.showDeliveryBottomSheet = [this] { return _showDeliveryBottomSheet(); };
  }
  if (!hooks.stopDeliveryPolling) hooks.stopDeliveryPolling = [this] { _stopDeliveryPolling(); };
  if (!hooks.markOrderAsDelivered) {
    hooks.markOrderAsDelivered = [this](Json id) { return _markOrderAsDelivered(std::move(id)); };
  }
  if (!hooks.synchronizeUIWithDatabaseStatus) {
    hooks.synchronizeUIWithDatabaseStatus = [this](QString status) {
      _synchronizeUIWithDatabaseStatus(std::move(status));
    };
  }
  const Json orderId = order ? navstops::recordId(*order) : Json(nullptr);
  (void)_checkAndClearSessionsIfNeeded(orderId);
  // The reset has to come before the two steps below, or it would wipe what they set.
  _resetNavigationState();
  _checkPreLoadedNavigationState();
  _initializeMultiOrderModeSync();
  // The callback may run after the state is destroyed. The QPointer is null by then, so it is
  // tested before mounted(), which is itself a member call.
  QPointer<NavigationModalState> self(this);
  FrameScheduler::addPostFrameCallback([self] {
    if (self && self->mounted()) (void)self->_loadCoordinatesAndInitialize();
  });
  FrameScheduler::requestFrame();
}

QString NavigationModalState::_getNavigationPhaseText() const {
  return navscreen::phaseTitle({_currentPhase, _isMultiOrderMode, _currentPickupIndex,
                                int(_pickupLocations.size()), _currentDeliveryIndex,
                                int(_deliveryLocations.size())});
}

// The id is returned even when the screen went away during the wait; only the notice is dropped.
// Callers therefore test their own guard before they touch a member, whatever this returns.
QCoro::Task<std::optional<qint64>> NavigationModalState::_getDriverIdOrSaySo() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (self && !driverId) _reportMissingDriverId();
  co_return driverId;
}

// Both merges end here to give a run that has not started its first route. The two conditions are
// tested now and once more after the frame, because the start routine goes on in between and may
// restore a started run or complete it.
void NavigationModalState::_scheduleStartRoute() {
  if (_navigationStarted || _currentPhase == NavigationPhase::completed) return;
  QPointer<NavigationModalState> self(this);
  FrameScheduler::addPostFrameCallback([self] {
    if (!self || !self->mounted()) return;
    if (self->_navigationStarted || self->_currentPhase == NavigationPhase::completed) return;
    (void)self->_generateRoute();
  });
  FrameScheduler::requestFrame();
}

// Shared by the start-up status rule and the status synchronization. It plays no animation, sends
// no callback and closes no screen; each caller adds what it needs afterwards.
void NavigationModalState::_enterCompletedPhase() {
  // The run is over: no scan is awaited any more, and a stop sheet still open would ask for one
  // over the overlay. Closing it saves nothing (the completed phase skips the sheet's save).
  _stopDeliveryPolling();
  _closeStopSheets();
  setState([this] {
    _currentPhase = NavigationPhase::completed;
    _navigationStarted = false;
    _showArrivedButton = false;
    _showSecurityCode = false;
    _showScanner = false;
  });
}

// Several steps ask for the driver id, and the flag keeps them from repeating the same notice. It
// stays unset when the screen is not mounted, so such a call does not use up the one report.
// Without a context only the console line is written.
void NavigationModalState::_reportMissingDriverId() {
  if (_missingDriverIdReported || !mounted()) return;
  _missingDriverIdReported = true;
  consoleLine(QStringLiteral("⚠️ [NAV] No driver id: nothing is saved or reported for this run"));
  if (context) {
    TopNotification::warning(
        context, QStringLiteral("No driver account found: this run is not saved or reported."));
  }
}

// The start routine proper, a chain of waits. The screen can close during each of them, so after
// every co_await `self` is tested first and members are read only then. An early co_return leaves
// the remaining steps undone.
QCoro::Task<> NavigationModalState::_loadCoordinatesAndInitialize() {
  QPointer<NavigationModalState> self(this);
  if (!order) co_return;
  const Json orderId = navstops::recordId(*order);
  QCoro::Task<> settings = _loadWaitingTimeSettings();
  co_await std::move(settings);
  if (!self) co_return;
  // Two signs mark a batch, but only the `batch_orders` member leads to the batch merge. An order
  // with the id "multi_7" and no such member has batch true and batchMerge false, and so takes the
  // single-order path below.
  const bool batch =
      order->contains("batch_orders") || navstops::idText(orderId).startsWith(u"multi_");
  // From here a late clearing of old sessions leaves the restored run alone.
  _startupRestoreBegun = true;
  QCoro::Task<> restore = _loadNavigationState();
  co_await std::move(restore);
  if (!self || !mounted()) co_return;
  if (batch && order->contains("batch_orders") && !(*order)["batch_orders"].is_null()) {
    _allOrders = _batchOrderRecords();
  }

  // The whole order list is fetched; the merges find their entries in it by id. The request
  // follows the first restore, so a saved run does not wait for the network.
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders");
  QCoro::Task<ApiResponse> loading = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(loading);
  if (!self || !mounted()) co_return;
  const bool batchMerge = batch && order->contains("batch_orders");
  if (reply.status == 200 && reply.json.is_array()) {
    if (batchMerge) {
      _mergeFreshBatchData(reply.json);
    } else {
      _mergeFreshSingleData(reply.json);
    }
  } else {
    // An answer with a status other than 200 writes no line here but takes the same fallback as no
    // answer. A batch then keeps the records it has, and its locations are extracted further down.
    if (!reply.answered()) {
      consoleLine(QStringLiteral("⚠️ Could not pre-load delivery coordinates: ") + reply.error);
    } else if (reply.status == 200) {
      consoleLine(QStringLiteral("⚠️ Could not pre-load delivery coordinates: the reply is no list"));
    }
    // Without the fresh data a single order still has its own positions and code.
    if (!batchMerge) _extractOrderLocations();
  }
  QCoro::Task<> active = _checkAndLoadActiveNavigation();
  co_await std::move(active);
  if (!self || !mounted()) co_return;
  // The merge may have set the phase back to the pickups and the session check may have changed it
  // again, so the saved state is loaded once more on top of both.
  QCoro::Task<> again = _loadNavigationState();
  co_await std::move(again);
  if (!self || !mounted()) co_return;
  // The fresh order data and the backend's session are in: a reopened sheet shows what it has.
  if (_restoredSheetDataPending) setState([this] { _restoredSheetDataPending = false; });

  // The final steps: the multi-order set-up runs to its first wait, then the status rule.
  const QString status =
      json::firstText(*order, {"status"}).value_or(QString()).toLower();
  // The two callbacks are queued in this order so that the status rule acts on the phase the
  // multi-order set-up leaves at its first wait. The restored flag is read inside the callback,
  // after the checks above have had their say.
  FrameScheduler::addPostFrameCallback([self] {
    if (!self || !self->mounted()) return;
    if (self->_restoredFromDatabase) {
      consoleLine(
          QStringLiteral("🔄 Skipping multi-order initialization - state was restored from DB"));
    } else {
      (void)self->_initializeMultiOrderMode();
    }
    // An empty change only asks for a rebuild. The guard is repeated because the set-up has run in
    // between.
    if (self && self->mounted()) self->setState({});
  });
  // `status` is captured by value: this coroutine may be finished, and its locals gone, when the
  // frame comes.
  FrameScheduler::addPostFrameCallback([self, status] {
    if (self && self->mounted()) self->_applyStartupStatusRule(status);
  });
  FrameScheduler::requestFrame();
  // A successful batch merge has extracted the locations already. This covers a run that still
  // lacks one of the two lists, for example after a failed request.
  if (_isMultiOrderMode && !_allOrders.empty() &&
      (_pickupLocations.empty() || _deliveryLocations.empty())) {
    _extractAllLocations();
  }
  QCoro::Task<> locating = _getCurrentLocation();
  co_await std::move(locating);
  if (!self || !mounted()) co_return;
  if (_currentLocation) {
    consoleLine(QStringLiteral("📍 [NAV] Start position %1, %2")
                    .arg(_currentLocation->latitude, 0, 'f', 6)
                    .arg(_currentLocation->longitude, 0, 'f', 6));
  }
  // _scheduleStartRoute passes over a run that is already started, which a restored one may be, so
  // its route is generated here, once the position request is through.
  if (_restoredFromDatabase && _currentPhase != NavigationPhase::completed) {
    QCoro::Task<> route = _generateRoute();
    co_await std::move(route);
    if (!self || !mounted()) co_return;
  }
  _updateCurrentDistanceAndTime();
  (void)_startLocationTracking();
}

// Writes the fresh data into the records of _allOrders through their shared pointers, so whoever
// holds the same record sees the change. Run ids are skipped because they are no orders, and a
// record without a match keeps its old data.
void NavigationModalState::_mergeFreshBatchData(const Json& list) {
  for (const std::shared_ptr<Json>& entry : _allOrders) {
    if (!entry || !entry->is_object()) continue;
    const Json id = navstops::recordId(*entry);
    if (navstops::idText(id).startsWith(u"multi_")) continue;
    const Json* match = nullptr;
    for (const Json& candidate : list) {
      if (candidate.is_object() && navstops::sameIdValue(navscreen::listEntryId(candidate), id)) {
        match = &candidate;
        break;
      }
    }
    if (!match) continue;
    Json& record = *entry;
    // The entry replaces the old values completely: without a `pickup_zip` in it, the record's zip
    // becomes null rather than staying at the old one.
    for (const char* key : kStartPickupKeys) record[key] = match->value(key, Json());
    // `department` wins over `seller_department`; when neither yields a value the record holds
    // null.
    std::optional<QString> department =
        _normalizedDepartmentValue(match->value("department", Json()));
    if (!department) department = _normalizedDepartmentValue(match->value("seller_department", Json()));
    record["department"] = department ? Json(department->toStdString()) : Json();
    record["loading_instruction"] = match->value("loading_instruction", Json());
    // The record's own delivery position is replaced only when the entry carries a coordinates
    // object. One that lacks `lat` or `lng` writes null for it, which later reads as 0.
    const Json delivery = match->value("delivery", Json());
    if (delivery.is_object() && delivery.contains("coordinates") &&
        delivery["coordinates"].is_object()) {
      record["delivery_lat"] = delivery["coordinates"].value("lat", Json());
      record["delivery_lng"] = delivery["coordinates"].value("lng", Json());
    }
    record["status"] = match->value("status", Json());
  }
  _extractAllLocations();
  if (!_allOrders.empty()) {
    // The phase goes to the pickups even for a run restored further along; the start routine loads
    // the saved state again after this merge.
    setState([this] {
      _isMultiOrderMode = true;
      _currentPhase = NavigationPhase::multiOrderPickups;
    });
    _extractAllLocations();
  }
  _scheduleStartRoute();
}

// The gentler of the two merges: apart from the department, members the entry lacks leave the
// record alone. Without a match the record is used as it is, and the locations are still
// extracted.
void NavigationModalState::_mergeFreshSingleData(const Json& list) {
  const Json id = navstops::recordId(*order);
  const Json* match = nullptr;
  for (const Json& candidate : list) {
    if (candidate.is_object() && navscreen::sameIdByText(navscreen::listEntryId(candidate), id)) {
      match = &candidate;
      break;
    }
  }
  if (match) {
    Json& record = *order;
    // Pickup data is taken as a block, and only from an entry with both coordinates. Otherwise
    // street, seller and department stay as they were too, so that they keep describing the same
    // place.
    if (match->contains("pickup_lat") && match->contains("pickup_lng")) {
      for (const char* key : kStartPickupKeys) {
        if (match->contains(key)) record[key] = (*match)[key];
      }
      std::optional<QString> department =
          _normalizedDepartmentValue(match->value("department", Json()));
      if (!department) {
        department = _normalizedDepartmentValue(match->value("seller_department", Json()));
      }
      record["department"] = department ? Json(department->toStdString()) : Json();
      if (match->contains("loading_instruction")) {
        record["loading_instruction"] = (*match)["loading_instruction"];
      }
    }
    const Json delivery = match->value("delivery", Json());
    if (delivery.is_object() && delivery.contains("coordinates") &&
        delivery["coordinates"].is_object()) {
      // The fresh position goes to _deliveryLocation, not into the record. _extractOrderLocations
      // falls back on it when the record's own members give no complete position.
      const LatLng fresh{startCoordinate(delivery["coordinates"], "lat"),
                         startCoordinate(delivery["coordinates"], "lng")};
      if (fresh.latitude != 0 && fresh.longitude != 0) _deliveryLocation = fresh;
    }
    if (match->contains("status")) record["status"] = (*match)["status"];
  }
  _extractOrderLocations();
  _scheduleStartRoute();
}

// Looks for the delivery position in a fixed order: `delivery_lat`/`delivery_lng`,
// `latitude`/`longitude`, `deliveryAddress`, `delivery.coordinates`, and last the position already
// held. A later source is asked only while a component is 0. With `delivery_lat` 48.1, no
// `delivery_lng` and `longitude` 11.5 the result is {48.1, 11.5}, and the rest is skipped. The
// pickup has no such fallbacks.
void NavigationModalState::_extractOrderLocations() {
  if (!order) return;
  const Json& record = *order;
  _pickupLocation = {startCoordinate(record, "pickup_lat"), startCoordinate(record, "pickup_lng")};
  if (startHasZero(_pickupLocation)) {
    consoleLine(QStringLiteral("⚠️ Invalid pickup coordinates for order %1: %2, %3")
                    .arg(navstops::idText(navstops::recordId(record)))
                    .arg(_pickupLocation.latitude)
                    .arg(_pickupLocation.longitude));
  }
  LatLng delivery{startCoordinate(record, "delivery_lat"), startCoordinate(record, "delivery_lng")};
  if (delivery.latitude == 0) startReplaceIfParsable(record, "latitude", delivery.latitude);
  if (delivery.longitude == 0) startReplaceIfParsable(record, "longitude", delivery.longitude);
  // From here on a source may replace both components, not just the missing one, so that the two
  // come from one place: {48.1, 0} with an address object of 48.2 and 11.6 becomes {48.2, 11.6}.
  if (startHasZero(delivery) && record.contains("deliveryAddress")) {
    const Json& address = record["deliveryAddress"];
    if (address.is_object()) {
      startReplaceIfParsable(address, "lat", delivery.latitude);
      startReplaceIfParsable(address, "lng", delivery.longitude);
    } else if (address.is_string()) {
      const Json parsed = parseJsonValue(address.get<std::string>());
      if (parsed.is_discarded()) {
        consoleLine(QStringLiteral("⚠️ Error parsing deliveryAddress JSON: not valid JSON"));
      } else if (parsed.is_object()) {
        // Unlike the object form, a key missing from the text sets its component to 0. {48.1, 0}
        // with a text holding only `lng` 11.6 becomes {0, 11.6}, still incomplete, and the next
        // source is asked. A member that is present but unparsable leaves the component alone.
        const auto read = [&parsed](const char* key, double& into) {
          const auto it = parsed.find(key);
          if (it == parsed.end()) {
            into = 0;
          } else if (const std::optional<double> value = json::number(*it)) {
            into = *value;
          }
        };
        read("lat", delivery.latitude);
        read("lng", delivery.longitude);
      }
    }
  }
  if (startHasZero(delivery) && record.contains("delivery")) {
    const Json& inner = record["delivery"];
    if (inner.is_object() && inner.contains("coordinates") && inner["coordinates"].is_object()) {
      startReplaceIfParsable(inner["coordinates"], "lat", delivery.latitude);
      startReplaceIfParsable(inner["coordinates"], "lng", delivery.longitude);
    } else {
      consoleLine(QStringLiteral("❌ delivery object does not contain coordinates"));
    }
  }
  // The held position counts only as a whole; it never fills up a single missing component.
  if (startHasZero(delivery) && !startHasZero(_deliveryLocation)) delivery = _deliveryLocation;
  _deliveryLocation = delivery;
  // The code found in the order is set at once; the database lookup is started without being
  // awaited, so the caller does not wait for it.
  _securityCode = _extractSecurityCodeFromOrder();
  (void)_loadSecurityCodeFromDatabase();
}

// Asks the backend for the driver's active session and takes over its phase and started flag if it
// belongs to this order. In all other cases the state stays untouched. A take-over sets
// _restoredFromDatabase, which makes the start routine skip the multi-order set-up and the status
// rule and generate the route itself.
QCoro::Task<> NavigationModalState::_checkAndLoadActiveNavigation() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !mounted()) co_return;
  if (!driverId) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/api/navigation/active/") + ApiClient::segment(*driverId);
  QCoro::Task<ApiResponse> checking = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(checking);
  if (!self || !mounted()) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Error in immediate navigation check: ") + reply.error);
    co_return;
  }
  const Json navigation = reply.member("navigation");
  if (reply.status != 200 || !json::flag(reply.member("success"), json::FlagTrue) ||
      !navigation.is_object()) {
    co_return;
  }
  const Json sessionId = navigation.value("order_id", Json());
  // A null id equals nothing in the comparison by text; as 0 it can still match a session stored
  // under 0.
  Json screenId = navstops::recordId(*order);
  if (screenId.is_null()) screenId = 0;
  bool takeOver = navscreen::sameIdByText(sessionId, screenId);
  // A run's session carries an id of its own, so its order list decides. For the screen's order
  // 13, a session "multi_order_5" listing {order_id: 12} and {id: 13} is taken over through the
  // second entry; a list without 13 leaves the session ignored.
  if (!takeOver && navstops::idText(sessionId).contains(u"multi_order")) {
    const Json all = navigation.value("all_orders", Json());
    if (all.is_array()) {
      for (const Json& entry : all) {
        if (!entry.is_object()) continue;
        if (navscreen::sameIdByText(entry.value("order_id", Json()), screenId) ||
            navscreen::sameIdByText(entry.value("id", Json()), screenId)) {
          takeOver = true;
        }
      }
    }
    if (!takeOver) {
      consoleLine(QStringLiteral("❌ Multi-order session does not contain current order ") +
                  navstops::idText(screenId) + QStringLiteral(" - ignoring old session"));
      co_return;
    }
  }
  if (!takeOver) {
    consoleLine(QStringLiteral("❌ Navigation order mismatch - not restoring (nav: ") +
                navstops::idText(sessionId) + QStringLiteral(", order: ") +
                navstops::idText(screenId) + QStringLiteral(")"));
    co_return;
  }
  const QString phase = json::text(navigation.value("current_phase", Json())).value_or(QString());
  const bool started = json::flag(navigation.value("navigation_started", Json()), json::FlagTrue);
  setState([this, phase, started] {
    _currentPhase = navigationPhaseFromText(phase);
    _navigationStarted = started;
    _restoredFromDatabase = true;
  });
}

// Sets the phase from the order's status when no backend session did; a restored session is more
// exact and wins. Statuses are compared in lower case, as the caller passes them. One not named
// here changes nothing.
void NavigationModalState::_applyStartupStatusRule(const QString& status) {
  if (!mounted() || _restoredFromDatabase) return;
  if (status == u"picked_up") {
    setState([this] {
      _currentPhase = NavigationPhase::toDelivery;
      _navigationStarted = true;
    });
  } else if (status == u"delivered") {
    _enterCompletedPhase();
    QPointer<NavigationModalState> self(this);
    // The animation is triggered 100 ms from now and again 500 ms after that. `this` as context
    // cancels the timer with the object; the guard inside also covers a screen that is unmounted
    // while its object still lives.
    QTimer::singleShot(100, this, [self] {
      if (!self || !self->mounted()) return;
      self->_triggerCompletionAnimation();
      QTimer::singleShot(500, self, [self] {
        if (self && self->mounted()) self->_triggerCompletionAnimation();
      });
    });
  } else if (status == u"accepted") {
    setState([this] {
      _currentPhase = NavigationPhase::toPickup;
      // A run the local copy brought back stays started.
      if (!_restoredFromLocalCopy) _navigationStarted = false;
    });
  }
}

}  // namespace tellumo::app
