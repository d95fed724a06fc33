// The navigation session record: the backend copy posted at every milestone of a run, the
// smaller local copy in the preferences, and the ids that name both.
#include <QPointer>

#include <cmath>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"

namespace tellumo::app {

namespace {

constexpr const char* kQuickStateKey = "quick_navigation_state";
constexpr const char* kMultiSessionKey = "multi_order_session_id";
// Limits the instruction list in the posted record; a route with 35 instructions sends the first
// 20.
constexpr std::size_t kMaxSentInstructions = 20;

// Copies each order as it stands at the moment of saving, with its codes for the backend or
// stripped of them for the preferences. Null entries are passed over because they are dereferenced
// below.
Json orderList(const std::vector<std::shared_ptr<Json>>& orders, bool withCodes) {
  Json list = Json::array();
  for (const std::shared_ptr<Json>& order : orders) {
    if (!order) continue;
    list.push_back(withCodes ? *order : navstops::withoutCodes(*order));
  }
  return list;
}

}  // namespace

// A save is left out only while every sign of activity is missing: one running timer, an open
// scanner or a phase other than toPickup is enough to let it through. A multi-order run is
// therefore saved as soon as its phase is multiOrderPickups.
bool NavigationModalState::_navigationSaveSkipped() const {
  return !_navigationStarted && !_waitingStartTime && !_loadingStartTime && !_showScanner &&
         !_showSecurityCode && !_showArrivedButton && _currentPhase == NavigationPhase::toPickup;
}

// Wider than the flag of the same name: a running waiting or loading timer, or a phase beyond
// toPickup, also counts as started. A run at atPickup is reported as started even when
// _navigationStarted is false.
bool NavigationModalState::_navigationStartedValue() const {
  return _navigationStarted || _waitingStartTime.has_value() || _loadingStartTime.has_value() ||
         _currentPhase != NavigationPhase::toPickup;
}

// Keeps the posted route to at most 50 points, by taking every k-th one. The first and last points
// are kept, so the line still begins and ends where the route does.
std::vector<LatLng> NavigationModalState::_simplifyRouteForAPI(const std::vector<LatLng>& points) {
  const std::size_t n = points.size();
  if (n <= 50) return points;
  // Rounds n / 40 up. 51 points give k = 2 and 26 points in the result; 1000 points give k = 25,
  // thus 38 inner points plus both ends, 40 in all.
  const std::size_t k = (n + 39) / 40;
  std::vector<LatLng> thinned;
  thinned.push_back(points.front());
  // Stopping before n - k leaves more than one full step before the end, so the last point pushed
  // below is not crowded by a sampled neighbour. The unsigned subtraction cannot wrap, since n is
  // above 50 here and k is far smaller.
  for (std::size_t i = k; i < n - k; i += k) thinned.push_back(points[i]);
  thinned.push_back(points.back());
  return thinned;
}

// Writes the stop's timers, charges and check-in times into the backend record and the local copy
// alike, so both use the same keys. A time that is not set goes in as null, which keeps the key
// present.
void NavigationModalState::_putStopTimes(Json& into) const {
  into["scan_phase"] = _scanPhase.toStdString();
  into["waiting_start_time"] = navstops::timeJson(_waitingStartTime);
  into["waiting_elapsed_seconds"] = _waitingElapsedSeconds;
  into["waiting_free_minutes"] = _waitingFreeMinutes;
  into["waiting_rate_per_hour"] = double(_waitingRatePerHour);
  into["total_waiting_charges"] = double(_totalWaitingCharges);
  into["free_time_warning_shown"] = _freeTimeWarningShown;
  into["free_time_expired_shown"] = _freeTimeExpiredShown;
  into["loading_start_time"] = navstops::timeJson(_loadingStartTime);
  into["loading_elapsed_seconds"] = _loadingElapsedSeconds;
  into["seller_check_in_at"] = navstops::timeJson(_sellerCheckInAt);
  into["seller_check_out_at"] = navstops::timeJson(_sellerCheckOutAt);
  into["buyer_check_in_at"] = navstops::timeJson(_buyerCheckInAt);
  into["buyer_check_out_at"] = navstops::timeJson(_buyerCheckOutAt);
}

// Builds the body from the members as they are now and changes none of them. The session id goes
// in as "order_id": for a multi-order run that is the "multi_" text, for a single run the order's
// own id.
Json NavigationModalState::_navigationRecord(const QString& sessionId, qint64 driverId) const {
  const bool started = _navigationStartedValue();
  // An unknown position goes as (0, 0), which a restore passes over: the stop's own position
  // would put the restored driver at the stop.
  const LatLng here = _currentLocation.value_or(LatLng{});
  Json points = Json::array();
  for (const LatLng& p : _simplifyRouteForAPI(_routePoints)) points.push_back(navstops::positionJson(p));
  Json instructions = Json::array();
  for (qsizetype i = 0; i < _routeInstructions.size() && std::size_t(i) < kMaxSentInstructions;
       ++i) {
    instructions.push_back(_routeInstructions[i].toStdString());
  }
  Json completed = Json::array();
  for (const Json& done : _completedDeliveries) completed.push_back(done);

  Json record = Json::object();
  record["order_id"] = sessionId.toStdString();
  record["driver_id"] = driverId;
  record["current_phase"] = navigationPhaseText(_currentPhase).toStdString();
  record["navigation_started"] = started;
  record["driver_started_driving"] = started;
  record["started_at"] = navstops::isoTime(Clock::now()).toStdString();
  record["current_location"] = navstops::positionJson(here);
  record["pickup_location"] = navstops::positionJson(_pickupLocation);
  record["delivery_location"] = navstops::positionJson(_deliveryLocation);
  record["current_instruction_index"] = _currentInstructionIndex;
  record["route_points"] = std::move(points);
  record["route_instructions"] = std::move(instructions);
  record["total_distance"] = _totalDistance.toStdString();
  record["estimated_arrival"] = _estimatedArrival.toStdString();
  record["navigation_mode"] = navigationModeText(_navigationMode).toStdString();
  record["security_code"] = _securityCode.toStdString();
  record["is_multi_order_mode"] = _isMultiOrderMode;
  record["current_pickup_index"] = _currentPickupIndex;
  record["current_delivery_index"] = _currentDeliveryIndex;
  // Full copies, codes included, but only for a multi-order run; a single run sends an empty list
  // and relies on "current_order".
  record["all_orders"] = _isMultiOrderMode ? orderList(_allOrders, true) : Json::array();
  record["multi_order_session_id"] =
      _multiOrderSessionId ? Json(_multiOrderSessionId->toStdString()) : Json(nullptr);
  record["show_security_code"] = _showSecurityCode;
  record["show_arrived_button"] = _showArrivedButton;
  record["current_order"] = _currentOrder ? *_currentOrder : Json(nullptr);
  record["completed_deliveries"] = std::move(completed);
  _putStopTimes(record);
  return record;
}

Json NavigationModalState::_localNavigationCopy() const {
  Json orderId = nullptr;
  // The current stop's order names the copy; the order the screen was opened with stands in while
  // no stop is current.
  if (_currentOrder) {
    orderId = navstops::recordId(*_currentOrder);
  } else if (order) {
    orderId = navstops::recordId(*order);
  }
  // The preferences are a plain file: no code is kept in it. A restore reloads the code.
  Json copy = Json::object();
  copy["navigation_active"] = _navigationStarted;
  copy["current_order_id"] = orderId;
  copy["current_phase"] = navigationPhaseText(_currentPhase).toStdString();
  copy["show_security_code"] = _showSecurityCode;
  copy["show_arrived_button"] = _showArrivedButton;
  copy["is_multi_order_mode"] = _isMultiOrderMode;
  copy["current_pickup_index"] = _currentPickupIndex;
  copy["current_delivery_index"] = _currentDeliveryIndex;
  // The codes are removed from copies, so the records in memory keep theirs for the running
  // screen.
  copy["all_orders"] = orderList(_allOrders, false);
  copy["current_order"] = _currentOrder ? navstops::withoutCodes(*_currentOrder) : Json(nullptr);
  copy["security_code"] = "";
  copy["updated_at"] = navstops::isoTime(Clock::now()).toStdString();
  _putStopTimes(copy);
  return copy;
}

void NavigationModalState::_saveNavigationStateToSharedPreferences() {
  try {
    const Json copy = _localNavigationCopy();
    // The replace handler turns invalid UTF-8 into the replacement character; with the default
    // handler dump would throw and the whole copy would be lost. Indent -1 writes it on one line.
    const std::string text = copy.dump(-1, ' ', false, Json::error_handler_t::replace);
    (void)PreferenceStore::instance().setString(QString::fromLatin1(kQuickStateKey),
                                                QString::fromStdString(text));
  } catch (...) {
    // A local copy that cannot be written is left out; the backend copy still holds the run.
  }
}

// The stored id is preferred and the token is read only when the preferences hold no usable one.
// No member is used after the wait, so the screen may go meanwhile without a check here.
QCoro::Task<std::optional<qint64>> NavigationModalState::_getDriverId() {
  if (const std::optional<qint64> stored = navstops::driverIdFromPreferences()) co_return stored;
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await std::move(reading);
  if (!token) co_return std::nullopt;
  co_return navstops::driverIdFromToken(*token);
}

// Returns the stored id of the multi-order session, or makes and stores one. Without a driver id
// nothing is stored, so a later call can try again.
QCoro::Task<std::optional<QString>> NavigationModalState::_getOrCreateMultiOrderSessionId() {
  PreferenceStore& prefs = PreferenceStore::instance();
  const std::optional<QString> stored = prefs.getString(QString::fromLatin1(kMultiSessionKey));
  // Texts go back as fresh copies: GCC 12 can hand out a moved-from text for a named local.
  if (stored && !stored->isEmpty()) co_return QString(*stored);
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!driverId) co_return std::nullopt;
  // Another save may have made one meanwhile; the first one made stays.
  const std::optional<QString> again = prefs.getString(QString::fromLatin1(kMultiSessionKey));
  // Two callers can both find the key empty and then wait for the driver id. This second look lets
  // the later one take over the id already stored instead of replacing it.
  if (again && !again->isEmpty()) co_return QString(*again);
  // Joins the time in milliseconds and the driver id: driver 42 at 1700000000000 gets
  // "multi_1700000000000_42". _extractAllLocations recognises such ids by their "multi_" start.
  const QString id = QStringLiteral("multi_") + QString::number(Clock::now().toMSecsSinceEpoch()) +
                     u'_' + QString::number(*driverId);
  (void)prefs.setString(QString::fromLatin1(kMultiSessionKey), id);
  co_return id;
}

// Names the run for the backend. A multi-order run uses the id held in the member, or fetches and
// keeps it there; a single run uses its order's id, or "0" when there is none.
QCoro::Task<std::optional<QString>> NavigationModalState::_getSessionId() {
  if (_isMultiOrderMode) {
    if (_multiOrderSessionId && !_multiOrderSessionId->isEmpty()) {
      co_return QString(*_multiOrderSessionId);
    }
    QPointer<NavigationModalState> self(this);
    QCoro::Task<std::optional<QString>> making = _getOrCreateMultiOrderSessionId();
    const std::optional<QString> made = co_await std::move(making);
    // Tested before the assignment below, which writes into the screen object.
    if (!self) co_return std::nullopt;
    if (!made) co_return std::nullopt;
    _multiOrderSessionId = *made;
    co_return QString(*made);
  }
  const Json id = order ? navstops::recordId(*order) : Json(nullptr);
  co_return id.is_null() ? QStringLiteral("0") : navstops::idText(id);
}

// Posts the run to the backend and then writes the local copy. The screen can disappear during
// each of the three waits, so each is followed by a test of self before a member is read.
QCoro::Task<> NavigationModalState::_saveNavigationState() {
  // A hook, when set, replaces the whole save, including the skip test and the local copy.
  if (hooks.saveNavigationState) {
    hooks.saveNavigationState();
    co_return;
  }
  if (_navigationSaveSkipped()) {
    consoleLine(QStringLiteral("[NAV] No active navigation state - skipping database save"));
    co_return;
  }
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<QString>> naming = _getSessionId();
  const std::optional<QString> sessionId = co_await std::move(naming);
  if (!self) co_return;
  std::optional<qint64> driverId;
  // The driver id is not asked for when the session has no name, because both are needed to post.
  if (sessionId) {
    QCoro::Task<std::optional<qint64>> asking = _getDriverId();
    driverId = co_await std::move(asking);
    if (!self) co_return;
  }
  if (!sessionId || !driverId) {
    consoleLine(QStringLiteral("[NAV] Error saving navigation to cloud: no driver id"));
    // Without the ids nothing can be posted, but the local copy needs neither and is still
    // written.
    _saveNavigationStateToSharedPreferences();
    co_return;
  }
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/navigation/start");
  // Built after both ids are known, directly before sending, so the record carries changes made to
  // the run during the waits.
  request.body = _navigationRecord(*sessionId, *driverId);
  QCoro::Task<ApiResponse> sending = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(sending);
  if (!self) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("[NAV] Error saving navigation to cloud: ") + reply.error);
  } else if (reply.status == 200 || reply.status == 201) {
    if (reply.success()) consoleLine(QStringLiteral("[NAV] Navigation saved to cloud"));
  } else {
    consoleLine(QStringLiteral("[NAV] Failed to save navigation to cloud: ") +
                QString::number(reply.status));
  }
  // Runs whether the backend took the record, refused it or did not answer. It reads the members
  // afresh, so it can be newer than the record just posted.
  _saveNavigationStateToSharedPreferences();
}

}  // namespace tellumo::app
