// What a run finally consists of: an existing session of the driver taken over or merged into a
// two-order run, the driver's other active orders joined, and where a run of several orders
// starts.
#include <QPointer>
#include <QUrlQuery>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The twelve keys an active order keeps in a combined run.
const char* const kActiveSummaryKeys[] = {
    "id",           "order_id",     "pickup_address", "delivery_address",
    "pickup_lat",   "pickup_lng",   "delivery_lat",   "delivery_lng",
    "status",       "current_phase", "pickup_completed", "delivery_completed"};

// All three conditions must hold, so callers can read fields of "navigation" without testing its
// type again.
bool multiCounts(const ApiResponse& reply) {
  return reply.status == 200 &&
         json::flag(reply.member("hasActiveNavigation"), json::FlagTrue) &&
         reply.member("navigation").is_object();
}

// Lower-casing lets "PICKED_UP" match "picked_up". A missing status gives an empty string and so
// counts as not picked up.
QString multiStatus(const Json& record) {
  return json::firstText(record, {"status"}).value_or(QString()).toLower();
}

}  // namespace

// Looks for an existing session first, then joins other active orders, and only then fills the
// order list and picks the starting phase. If an earlier step already switched on the multi-order
// mode, its order list is kept and not rebuilt from the opened order.
QCoro::Task<> NavigationModalState::_initializeMultiOrderMode() {
  QPointer<NavigationModalState> self(this);
  if (!order) co_return;
  const bool batch = order->contains("batch_orders");
  const bool added = order->contains("additional_orders");
  // An order without either list key and with status "ready_for_pickup" is new and skips both
  // lookups; the same order with "picked_up" goes through them. The keys count by presence, so
  // even a null "batch_orders" makes this false.
  const bool newSingle = !batch && !added && multiStatus(*order) != u"picked_up";
  const bool combinable =
      batch || added || navstops::idText(navstops::recordId(*order)).startsWith(u"multi_");
  if (newSingle) {
    consoleLine(QStringLiteral("🆕 New single order (ready_for_pickup) - skipping existing "
                               "navigation checks and auto-combining"));
  } else {
    QCoro::Task<> existing = _checkForExistingNavigation();
    co_await std::move(existing);
    // A restored run keeps its own orders, phase and indexes, so nothing below may touch them.
    if (!self || !mounted() || _restoredFromDatabase) co_return;
    if (combinable) {
      QCoro::Task<> combining = _checkAndCombineActiveOrders();
      co_await std::move(combining);
      if (!self || !mounted()) co_return;
    } else {
      consoleLine(QStringLiteral(
          "📦 Single order in picked_up status - NOT auto-combining with other active orders"));
    }
  }
  setState([this, batch, added] {
    if (!_isMultiOrderMode) {
      // Presence of the key is not enough here: a null "batch_orders" falls through to the
      // additional orders or to the single-order branch.
      if (batch && !(*order)["batch_orders"].is_null()) {
        _allOrders = _batchOrderRecords();
        _isMultiOrderMode = true;
      } else if (added && !(*order)["additional_orders"].is_null()) {
        // The opened order stands first and the extras follow in their given order, so two extras
        // make a list of three.
        _allOrders = {order};
        if ((*order)["additional_orders"].is_array()) {
          for (const Json& entry : (*order)["additional_orders"]) {
            _allOrders.push_back(std::make_shared<Json>(entry));
          }
        }
        _isMultiOrderMode = true;
      } else {
        _allOrders = {order};
        _isMultiOrderMode = false;
        _currentPhase = multiStatus(*order) == u"picked_up" ? NavigationPhase::toDelivery
                                                              : NavigationPhase::toPickup;
      }
      _extractAllLocations();
    }
    // The reset must come before _determineOptimalNextPhase, which never lowers the delivery
    // index; a leftover value would skip stops.
    if (!_restoredFromDatabase && _isMultiOrderMode) {
      _currentPickupIndex = 0;
      _currentDeliveryIndex = 0;
    }
    if (_isMultiOrderMode && _allOrders.size() > 1 && !_restoredFromDatabase) {
      _determineOptimalNextPhase();
    }
  });
}

// Pickups come before deliveries: while a pickup is pending the run stays in the pickup phase, and
// it counts as completed only when both indexes are past the end of their lists. A restored run is
// left alone.
void NavigationModalState::_determineOptimalNextPhase() {
  if (_restoredFromDatabase) return;
  // The first order still to fetch, not a count: orders picked up need not stand in front.
  const navscreen::PendingStops pending = navscreen::firstPendingStops(_allOrders);
  _currentPickupIndex = pending.pickupIndex;
  if (_currentPickupIndex < int(_pickupLocations.size())) {
    _currentPhase = NavigationPhase::multiOrderPickups;
    return;
  }
  // Orders already delivered keep no delivery stop.
  _currentDeliveryIndex = std::max(_currentDeliveryIndex, pending.deliveryIndex);
  // The index only moves forward: at 0 with the first pending delivery at 1 it becomes 1, while at
  // 2 it stays 2.
  if (_currentDeliveryIndex < int(_deliveryLocations.size())) {
    _currentPhase = NavigationPhase::multiOrderDeliveries;
    return;
  }
  _currentPhase = NavigationPhase::completed;
  _triggerCompletionAnimation();
}

// Asks at most twice. The first request names the session and accepts only a multi-order record;
// the second asks for the driver's active navigation in general, which is loaded if it belongs to
// the opened order and merged with it otherwise. Without a driver id or a usable reply the state
// stays as it was.
QCoro::Task<> NavigationModalState::_checkForExistingNavigation() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !mounted()) co_return;
  if (!driverId) co_return;
  QCoro::Task<std::optional<QString>> naming = _getOrCreateMultiOrderSessionId();
  const std::optional<QString> sessionId = co_await std::move(naming);
  if (!self || !mounted()) co_return;
  const QString path = QStringLiteral("/api/navigation/active/") + ApiClient::segment(*driverId);
  if (sessionId && !sessionId->isEmpty()) {
    ApiRequest request;
    request.path = path;
    request.query.addQueryItem(QStringLiteral("session_id"), *sessionId);
    QCoro::Task<ApiResponse> first = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await std::move(first);
    if (!self || !mounted()) co_return;
    if (multiCounts(reply)) {
      const Json navigation = reply.member("navigation");
      // A record for a single order is not taken over here; control falls through to the general
      // request below.
      if (navstops::idText(navigation.value("order_id", Json())).startsWith(u"multi_")) {
        _multiOrderSessionId = sessionId;
        _isMultiOrderMode = true;
        QCoro::Task<> loading = _loadExistingNavigationState(navigation);
        co_await std::move(loading);
        co_return;
      }
    }
  }
  ApiRequest request;
  request.path = path;
  QCoro::Task<ApiResponse> second = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(second);
  if (!self || !mounted() || !multiCounts(reply)) co_return;
  const Json navigation = reply.member("navigation");
  // Points into the opened order, so it is valid only as long as that record is unchanged. An
  // order with neither key takes the merge branch.
  const Json* inputId = json::first(*order, {"id", "order_id"});
  if (inputId && navstops::sameIdValue(*inputId, navigation.value("order_id", Json()))) {
    QCoro::Task<> loading = _loadExistingNavigationState(navigation);
    co_await std::move(loading);
  } else {
    QCoro::Task<> merging = _mergeWithExistingNavigation(navigation);
    co_await std::move(merging);
  }
}

// Takes over phase, route, figures and security code from a stored record. The phase is matched by
// containment, so a longer text such as "NavigationPhase.toPickup" also fits. A missing phase
// reads as "toPickup", while an unrecognised one falls to the last branch, which uses the
// single-order pickup phase with both indexes at 0.
QCoro::Task<> NavigationModalState::_loadExistingNavigationState(Json navigation) {
  if (!mounted()) co_return;
  const QString phase =
      json::text(navigation.value("current_phase", Json())).value_or(QStringLiteral("toPickup"));
  const bool started =
      json::flag(navigation.value("navigation_started", Json()), json::FlagTrue) ||
      json::flag(navigation.value("driver_started_driving", Json()), json::FlagTrue);
  // Carries the result out of the setState callback, so the completion animation starts only after
  // the state change is done.
  bool completion = false;
  setState([&] {
    _navigationStarted = started;
    const int pickups = int(_pickupLocations.size());
    const int deliveries = int(_deliveryLocations.size());
    if (phase.contains(u"toPickup") || phase.contains(u"multiOrderPickups")) {
      _currentPhase = NavigationPhase::multiOrderPickups;
      // An index past the end starts over: with two pickups, index 2 becomes 0 and index 1 stays.
      if (_currentPickupIndex >= pickups) _currentPickupIndex = 0;
    } else if (phase.contains(u"toDelivery") || phase.contains(u"multiOrderDeliveries")) {
      _currentPhase = NavigationPhase::multiOrderDeliveries;
      // Setting the index to the number of pickups marks them all as done, since an index equal to
      // the list size means none is left.
      _currentPickupIndex = pickups;
      if (_currentDeliveryIndex >= deliveries) _currentDeliveryIndex = 0;
    } else if (phase.contains(u"completed")) {
      _currentPhase = NavigationPhase::completed;
      _currentPickupIndex = pickups;
      _currentDeliveryIndex = deliveries;
      completion = true;
    } else {
      _currentPhase = NavigationPhase::toPickup;
      _currentPickupIndex = 0;
      _currentDeliveryIndex = 0;
    }
    const Json points = navigation.value("route_points", Json());
    // Only an array replaces the route; otherwise the points already held stay. Entries that are
    // not objects are dropped, and a missing coordinate reads as 0.
    if (points.is_array()) {
      _routePoints.clear();
      for (const Json& p : points) {
        if (!p.is_object()) continue;
        _routePoints.push_back({json::number(p.value("lat", Json())).value_or(0),
                                json::number(p.value("lng", Json())).value_or(0)});
      }
    }
    // Unknown figures stay unknown (the untranslated marker the pills leave out).
    _totalDistance = json::text(navigation.value("total_distance", Json()))
                         .value_or(QStringLiteral("Loading..."));
    _estimatedArrival = json::text(navigation.value("estimated_arrival", Json()))
                            .value_or(QStringLiteral("Loading..."));
    const std::optional<QString> code = json::text(navigation.value("security_code", Json()));
    // A record without a code falls back to the one in the opened order.
    _securityCode = code ? *code : _extractSecurityCodeFromOrder();
  });
  if (completion) _triggerCompletionAnimation();
}

// Fetches the other order in full, because the navigation record is used only for its id. The
// existing order goes first and the opened one second. If the fetch fails nothing changes, and
// _initializeMultiOrderMode carries on with the opened order.
QCoro::Task<> NavigationModalState::_mergeWithExistingNavigation(Json navigation) {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<Json>> fetching = _getOrderData(navigation.value("order_id", Json()));
  const std::optional<Json> other = co_await std::move(fetching);
  if (!self || !mounted() || !other) co_return;
  _allOrders = {std::make_shared<Json>(*other), order};
  _isMultiOrderMode = true;
  _extractAllLocations();
  if (context) {
    TopNotification::success(context, QStringLiteral("🚚 Orders combined! %1 orders in route")
                                          .arg(_allOrders.size()));
  }
}

// Folds every failure into an empty result: an empty id, which sends no request, a status other
// than 200, a success flag that is not true, or an "order" that is not an object.
QCoro::Task<std::optional<Json>> NavigationModalState::_getOrderData(Json orderId) {
  const QString id = navstops::idText(orderId);
  if (id.isEmpty()) co_return std::nullopt;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") + ApiClient::segment(id);
  QCoro::Task<ApiResponse> fetching = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(fetching);
  const Json found = reply.member("order");
  if (reply.status != 200 || !json::flag(reply.member("success"), json::FlagTrue) ||
      !found.is_object()) {
    co_return std::nullopt;
  }
  co_return found;
}

// Fetches the driver's active orders and passes them on unless the opened order is the only one
// among them. A request that got no answer is logged, while an unusable reply ends quietly.
QCoro::Task<> NavigationModalState::_checkAndCombineActiveOrders() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<qint64>> asking = _getDriverIdOrSaySo();
  const std::optional<qint64> driverId = co_await std::move(asking);
  if (!self || !mounted()) co_return;
  if (!driverId) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/driver/") + ApiClient::segment(*driverId) +
                 QStringLiteral("/active-orders");
  QCoro::Task<ApiResponse> loading = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(loading);
  if (!self || !mounted()) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ [DEBUG] Error in _checkAndCombineActiveOrders: ") + reply.error);
    co_return;
  }
  const Json active = reply.member("active_orders");
  if (reply.status != 200 || !json::flag(reply.member("success"), json::FlagTrue) ||
      !active.is_array()) {
    co_return;
  }
  Json kept = Json::array();
  for (const Json& entry : active) {
    // Caps the list at the first five: of eight active orders the last three are left out. If the
    // opened order is one of those, it counts as not active below.
    if (kept.size() == 5) break;
    kept.push_back(entry);
  }
  if (kept.empty()) co_return;
  const Json* currentId = json::first(*order, {"id", "order_id"});
  bool alreadyActive = false;
  for (const Json& entry : kept) {
    if (entry.is_object() && currentId &&
        navscreen::sameIdByText(entry.value("id", Json()), *currentId)) {
      alreadyActive = true;
    }
  }
  // One entry that is the opened order itself leaves nothing to combine. One entry for another
  // order, or two and more entries of whatever kind, lead to a combined run.
  if (!alreadyActive || kept.size() > 1) {
    consoleLine(QStringLiteral("✅ [DEBUG] Combining current order with %1 active orders")
                    .arg(kept.size()));
    QCoro::Task<> combining = _combineWithActiveOrders(std::move(kept));
    co_await std::move(combining);
  }
}

// Builds the combined list from trimmed summaries of the active orders, followed by the opened
// order. It replaces _allOrders as a whole, including a list that _mergeWithExistingNavigation may
// have set just before.
QCoro::Task<> NavigationModalState::_combineWithActiveOrders(Json orders) {
  if (!mounted() || !orders.is_array()) co_return;
  std::vector<std::shared_ptr<Json>> combined;
  for (const Json& entry : orders) {
    auto summary = std::make_shared<Json>(Json::object());
    // Missing fields are written as null, so each summary has the same keys; an entry that is not
    // an object becomes a summary of nulls.
    for (const char* key : kActiveSummaryKeys) {
      (*summary)[key] = entry.is_object() ? entry.value(key, Json()) : Json();
    }
    combined.push_back(std::move(summary));
  }
  // The opened order joins as the full record and not as a summary, at the end of the list.
  combined.push_back(order);
  _allOrders = std::move(combined);
  _isMultiOrderMode = true;
  if (!_restoredFromDatabase) _currentPhase = NavigationPhase::multiOrderPickups;
  // Runs after _allOrders is replaced, as in the other places that change the list, so that the
  // stops match the new orders.
  _extractAllLocations();
  setState({});
  if (context) {
    TopNotification::success(context, QStringLiteral("Multi-Order Navigation: %1 orders combined")
                                          .arg(_allOrders.size()));
  }
  co_return;
}

}  // namespace tellumo::app
