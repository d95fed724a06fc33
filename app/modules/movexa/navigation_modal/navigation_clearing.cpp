// At the start of a run: keep an earlier session of this order, or clear the driver's old ones
// (preferences, backend, the in-memory run). When in doubt everything is kept.
#include <QPointer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/map_controller.h"

namespace tellumo::app {

namespace {

// Whether the backend's active record is this order's run.
bool clearingRecordBelongs(const Json& navigation, const QString& orderId) {
  // Ids are compared as text. A different order_id does not end the search, because the order may
  // still be one stop of a run listed in all_orders.
  if (!navigation.is_object()) return false;
  if (const auto id = navigation.find("order_id"); id != navigation.end()) {
    if (navstops::idText(*id) == orderId) return true;
  }
  const auto all = navigation.find("all_orders");
  if (all == navigation.end() || !all->is_array()) return false;
  for (const Json& entry : *all) {
    if (navstops::idText(navstops::recordId(entry)) == orderId) return true;
  }
  return false;
}

}  // namespace

// Looks at the local state first and asks the backend only if there is none. Each doubtful outcome
// returns early, so the clearing at the end is reached only after a reply that shows no session of
// this order.
QCoro::Task<> NavigationModalState::_checkAndClearSessionsIfNeeded(Json orderId) {
  const QString id = navstops::idText(orderId);
  const std::optional<QString> local =
      PreferenceStore::instance().getString(QStringLiteral("navigation_state"));
  // An empty text and an empty JSON object both count as no stored session.
  if (local && !local->isEmpty() && *local != QLatin1String("{}")) {
    consoleLine(QStringLiteral(
        "[NAV] Active local navigation session found - preserving state for resumption"));
    co_return;
  }
  // The screen can be destroyed during an await. The pointer is checked after each one, before a
  // member is touched again.
  QPointer<NavigationModalState> self(this);
  const auto keepAll = [](const QString& why) {
    consoleLine(QStringLiteral("[NAV] Could not verify DB session before clear (network issue) — "
                               "skipping clear to be safe: ") +
                why);
  };
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return;
  if (!driverId) {
    keepAll(QStringLiteral("no driver id"));
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/navigation/active/") + ApiClient::segment(*driverId);
  request.timeoutMs = _sessionCheckTimeoutMs;
  QCoro::Task<ApiResponse> checking = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(checking);
  if (!self) co_return;
  // No reply at all is different from a reply without a session: offline, an earlier run must
  // survive.
  if (!reply.answered()) {
    keepAll(reply.error.isEmpty() ? QStringLiteral("no answer") : reply.error);
    co_return;
  }
  // A server fault says nothing about the driver's sessions: keep them.
  if (reply.status >= 500) {
    keepAll(QStringLiteral("status ") + QString::number(reply.status));
    co_return;
  }
  // A 200 whose body is not an object cannot be read as "no session", so it is treated like a
  // network failure.
  if (reply.status == 200 && !reply.isObject()) {
    keepAll(reply.jsonError.isEmpty() ? QStringLiteral("malformed reply") : reply.jsonError);
    co_return;
  }
  // A 404, a reply without success and an active record of another order all pass this block and
  // lead to the clearing.
  if (reply.status == 200 && json::flag(reply.json.value("success", Json()), json::FlagTrue)) {
    const Json navigation = reply.member("navigation");
    if (!navigation.is_null() && clearingRecordBelongs(navigation, id)) {
      consoleLine(QStringLiteral(
          "[NAV] Active session of this order found in DB - keeping it for resumption"));
      co_return;
    }
  }
  if (!mounted()) co_return;
  consoleLine(
      QStringLiteral("[NAV] No active session found locally or in DB — clearing old data for fresh start"));
  if (id.startsWith(QLatin1String("multi_"))) {
    consoleLine(QStringLiteral("[NAV] Multi-order detected - clearing ALL old multi-order sessions"));
    (void)_clearAllMultiOrderSessions();
    // A QCoro task starts running at the call, so the reset inside the clearing has already
    // emptied the list here. The batch records are put in afterwards, unless a restore has begun
    // and owns the list.
    if (order && order->contains("batch_orders") && !(*order)["batch_orders"].is_null() &&
        !_startupRestoreBegun) {
      _allOrders = _batchOrderRecords();
    }
  }
  // The mere presence of either key rules out a single order, even when its value is null.
  const bool single =
      order && !order->contains("batch_orders") && !order->contains("additional_orders");
  const QString status =
      order ? json::firstText(*order, {"status"}).value_or(QString()).toLower() : QString();
  // An order already picked up is past its first leg, so its stored data is kept although no
  // session was found.
  if (single && status != QLatin1String("picked_up")) {
    consoleLine(QStringLiteral("[NAV] New single order detected - clearing all old multi-order sessions"));
    (void)_clearAllMultiOrderSessions();
  }
}

// Clears the preferences, then the run in memory, and leaves the backend deletions running on
// their own. There is no await, so the local part is finished when the call returns.
QCoro::Task<> NavigationModalState::_clearAllMultiOrderSessions() {
  PreferenceStore& prefs = PreferenceStore::instance();
  for (const char* key : {"multi_order_session_id", "navigation_state", "quick_navigation_state"}) {
    // A key that cannot be removed is logged and the loop goes on, so one failure does not keep
    // the others.
    if (!prefs.remove(QString::fromLatin1(key))) {
      consoleLine(QStringLiteral("[NAV] Error clearing multi-order sessions: ") +
                  QString::fromLatin1(key) + QStringLiteral(" could not be removed"));
    }
  }
  // Once the start routine has begun its restore, the run in memory is the restored one.
  if (_startupRestoreBegun) {
    consoleLine(QStringLiteral("[NAV] Restore under way - in-memory run left as it is"));
  } else {
    _resetNavigationState();
  }
  (void)_clearDatabaseSessionsAsync();
  co_return;
}

// Tries three deletion paths in turn and stops at the first 200. With a 404 from the first and a
// 200 from the second, the third is not called. Failure is only logged, since the local data has
// been dealt with by then.
QCoro::Task<> NavigationModalState::_clearDatabaseSessionsAsync() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverId();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self) co_return;
  if (!driverId) {
    consoleLine(QStringLiteral("[NAV] Database cleanup error: no driver id"));
    co_return;
  }
  const QString driver = ApiClient::segment(*driverId);
  const QStringList paths = {QStringLiteral("/api/navigation/clear-all-sessions/") + driver,
                             QStringLiteral("/api/navigation/clear-all/") + driver,
                             QStringLiteral("/api/movexa/clear-navigation/") + driver};
  for (const QString& path : paths) {
    ApiRequest request;
    request.method = "DELETE";
    request.path = path;
    request.timeoutMs = _sessionClearTimeoutMs;
    // The address is taken now because the request is moved away by the send, and the log below
    // still needs it.
    const QString url = ApiClient::urlOf(request).toString();
    QCoro::Task<ApiResponse> deleting = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await std::move(deleting);
    if (!self) co_return;
    if (reply.status == 200) {
      consoleLine(QStringLiteral("[NAV] Database sessions cleared via ") + path);
      co_return;
    }
    if (!reply.answered()) {
      consoleLine(QStringLiteral("[NAV] Failed to clear via ") + url + QStringLiteral(": ") +
                  (reply.error.isEmpty() ? QStringLiteral("no answer") : reply.error));
    }
  }
  consoleLine(QStringLiteral("[NAV] All database cleanup attempts failed, but local data is cleared"));
}

// Brings the run back to its starting values. The batch records are collected before the clearing
// and put back at the end, so a batch order keeps its list of stops while everything derived from
// the old run goes.
void NavigationModalState::_resetNavigationState() {
  std::vector<std::shared_ptr<Json>> batch;
  if (order && order->contains("batch_orders") && !(*order)["batch_orders"].is_null()) {
    batch = _batchOrderRecords();
  }
  _allOrders.clear();
  _pickupLocations.clear();
  _deliveryLocations.clear();
  _completedDeliveries.clear();
  _routePoints.clear();
  _routeInstructions.clear();
  _trafficColors.clear();
  _isMultiOrderMode = false;
  _currentBearing = 0.0;
  if (mounted() && _mapController) {
    // The zoom serves as a readiness test: without a positive one the rotation is not attempted.
    const std::optional<double> zoom = _mapController->zoom();
    if (!zoom || *zoom <= 0 || !_mapController->rotate(0)) {
      consoleLine(QStringLiteral("[NAV] Map controller not ready yet, rotation will be reset on render"));
    }
  }
  _isFetchingPreviewMetrics = false;
  _previewMetricsLoaded = false;
  if (!batch.empty()) _allOrders = std::move(batch);
}

// Lets an order that already carries the delivery phase open on its delivery leg. Only the exact
// text counts, and any other phase leaves the state alone.
void NavigationModalState::_checkPreLoadedNavigationState() {
  if (!order) return;
  const auto phase = order->find("navigation_phase");
  // The type is checked before the text is read, because reading a non-string JSON value as a
  // string throws.
  if (phase == order->end() || !phase->is_string() ||
      phase->get<std::string>() != "NavigationPhase.toDelivery") {
    return;
  }
  setState([this] {
    _currentPhase = NavigationPhase::toDelivery;
    _navigationStarted = true;
    _restoredFromDatabase = true;
  });
  // Comes after the state change so that the activity is updated with the delivery phase.
  _updateLiveActivity(true);
}

}  // namespace tellumo::app
