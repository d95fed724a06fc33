// The navigation screen's stops: arrivals at pickups and deliveries, the delivered record and
// the multi-order report, the driver's active orders, and the buyer's two scans of the delivery
// QR code with the status the screen polls. Every driver route takes the driver from the bearer
// token: a driver id in a body must be the caller's and an order must be the caller's own (a
// run of several orders has a made-up "multi_" id). The buyer's scan is public; it records only
// with the order's right code, which the request log masks.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Reports kept; the oldest fall away beyond this.
constexpr std::size_t kScreenStopMaxReports = 2000;
// Counted in bytes, not characters, and used for order ids as well as for the required texts of a
// report.
constexpr std::size_t kScreenStopMaxTextBytes = 200;
// The driver's active orders are the open ones.
constexpr const char* kScreenStopClosedStatuses[] = {"delivered", "movexa_delivered", "cancelled",
                                                "movexa_cancelled"};

const Identity& screenStopDriver(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// Brings ids of different JSON types to one text so they can be compared: 1207, 1207.0 and "1207"
// all give 1207, while 12.5 stays 12.5. Below 9e15 a double still holds whole numbers exactly and
// fits the 64-bit cast; the finite test comes first because casting NaN or infinity is undefined.
std::string screenStopIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  if (id.is_number_float()) {
    const double value = id.get<double>();
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9e15) {
      return std::to_string(static_cast<std::int64_t>(value));
    }
  }
  return id.dump();
}

// An order_id that is present and not null wins over id; with neither the result is null. Lookups,
// reports and replies all go through here, so they agree on which id an order has.
Json screenStopOrderId(const Json& record) {
  if (record.contains("order_id") && !record["order_id"].is_null()) return record["order_id"];
  return record.value("id", Json());
}

// Starting rfind at position 0 allows a match only at the very beginning, which makes this a
// prefix test: "multi_4_9" passes, "a_multi_4" does not.
bool screenStopIsRunId(const std::string& id) { return id.rfind("multi_", 0) == 0; }

// The caller's order with that id: 404 when there is none, 403 when it is another driver's.
Json& screenStopOwnOrder(DevState& state, const Identity& me, const std::string& id) {
  // The search goes on after another driver's order with the same id, because a later record may
  // be the caller's. Only when the whole list is through does this flag decide between 403 and
  // 404. The returned reference points into the stored orders, so callers can change the order
  // through it.
  bool foreign = false;
  for (Json& order : state.movexaBoardOrders) {
    if (screenStopIdText(screenStopOrderId(order)) != id) continue;
    if (me.owns(order.value("driver_id", Json()))) return order;
    foreign = true;
  }
  if (foreign) throw HttpError(403, "Access denied");
  throw HttpError(404, "Order not found");
}

// An order id of a body: one of the caller's orders, or (where a run may be named) a run id.
std::string screenStopRequireOrder(DevState& state, const Identity& me, const Json& body,
                              const char* name, bool runAllowed) {
  const auto it = body.find(name);
  if (it == body.end()) throw HttpError(400, std::string(name) + " is required");
  // Fractional JSON numbers stop here, so 1207.0 in a body gets 400 although screenStopIdText
  // could read it.
  if (!it->is_string() && !it->is_number_integer()) {
    throw HttpError(400, std::string(name) + " must be a number or a text");
  }
  const std::string id = screenStopIdText(*it);
  if (id.empty() || id.size() > kScreenStopMaxTextBytes) {
    throw HttpError(400, std::string(name) + " is not an order id");
  }
  // A run id returns before the order lookup, which would otherwise answer 404 for an id that
  // stands for several orders.
  if (screenStopIsRunId(id)) {
    if (!runAllowed) throw HttpError(400, std::string(name) + " must name an order");
    return id;
  }
  (void)screenStopOwnOrder(state, me, id);
  return id;
}

// A missing driver_id gets 400, anything other than the caller's own integer id 403. That includes
// the right id sent as text.
void screenStopRequireDriver(const Identity& me, const Json& body) {
  const auto it = body.find("driver_id");
  if (it == body.end()) throw HttpError(400, "driver_id is required");
  if (!it->is_number_integer() || !me.owns(*it)) throw HttpError(403, "Access denied");
}

// A {"lat", "lng"} member; `optional` ones may be absent or null.
void screenStopRequirePosition(const Json& body, const char* name, bool optional) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) {
    if (optional) return;
    throw HttpError(400, std::string(name) + " is required");
  }
  // The lambda dereferences the member, so it may run only after the null and object tests have
  // passed. Both limits are inclusive: a lat of 90 is accepted, 90.1 is not. The message names the
  // exact member, for example driver_location.lng.
  const auto coordinate = [&](const char* key, double limit) {
    const auto c = it->find(key);
    if (c == it->end() || !c->is_number() || !std::isfinite(c->get<double>()) ||
        std::abs(c->get<double>()) > limit) {
      throw HttpError(400, std::string(name) + "." + key + " must be a number in range");
    }
  };
  if (!it->is_object()) throw HttpError(400, std::string(name) + " must be an object");
  coordinate("lat", 90);
  coordinate("lng", 180);
}

// Checks only for a text of 1 to 200 bytes. The times in the reports pass through here without
// being parsed, so their format is not enforced.
void screenStopRequireText(const Json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty() ||
      it->get<std::string>().size() > kScreenStopMaxTextBytes) {
    throw HttpError(400, std::string(name) + " must be a text");
  }
}

// Accepts 0 to 1000 inclusive. The integer test comes first because get<std::int64_t>() throws on
// a text or an object.
void screenStopRequireIndex(const Json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > 1000) {
    throw HttpError(400, std::string(name) + " must be a whole number from 0");
  }
}

// Appends the body unchanged, so callers validate it first. The outer driver_id comes from the
// token. One report is added per call and one dropped when the list is over the limit, so the
// 2001st push removes the oldest and 2000 remain.
void screenStopKeep(DevState& state, const std::string& kind, const Identity& me, const Json& body) {
  Json report = Json::object();
  report["kind"] = kind;
  report["driver_id"] = me.userId;
  report["body"] = body;
  state.navigationStopReports.push_back(std::move(report));
  if (state.navigationStopReports.size() > kScreenStopMaxReports) {
    state.navigationStopReports.erase(state.navigationStopReports.begin());
  }
}

// Seconds and milliseconds come from the same clock reading, so they cannot fall on different
// sides of a second. The fraction is padded to three digits: 45 ms becomes .045Z.
std::string screenStopNowIso() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms));
  return std::string(text) + millis;
}

// Every check runs before screenStopKeep, so a refused report leaves nothing behind. Failures in
// the helpers leave by HttpError, those found here by fail().
Reply screenStopArrivedPickup(const Request& request, DevState& state) {
  const Identity& me = screenStopDriver(request);
  const Json& body = request.body;
  screenStopRequireDriver(me, body);
  (void)screenStopRequireOrder(state, me, body, "order_id", true);
  // The comparison is with the JSON value true, so 1, "true" and a missing member are all refused.
  if (body.value("arrived_at_pickup", Json()) != Json(true)) {
    return fail(400, "arrived_at_pickup must be true");
  }
  screenStopRequireText(body, "arrived_at");
  screenStopRequirePosition(body, "pickup_location", false);
  screenStopRequirePosition(body, "driver_location", false);
  screenStopKeep(state, "arrived", me, body);
  return ok(Json{{"message", "Arrival at pickup recorded"}});
}

// Only a report is kept; the order's own status does not change on arrival. The kind text is what
// tells this report from a pickup arrival.
Reply screenStopArrivedDelivery(const Request& request, DevState& state) {
  const Identity& me = screenStopDriver(request);
  const Json& body = request.body;
  screenStopRequireDriver(me, body);
  (void)screenStopRequireOrder(state, me, body, "order_id", true);
  if (body.value("arrived_at_delivery", Json()) != Json(true)) {
    return fail(400, "arrived_at_delivery must be true");
  }
  screenStopRequireText(body, "arrived_at");
  screenStopRequirePosition(body, "delivery_location", false);
  screenStopRequirePosition(body, "driver_location", false);
  screenStopKeep(state, "arrived-delivery", me, body);
  return ok(Json{{"message", "Arrival at delivery recorded"}});
}

// One handler serves both ends of a run, and `pickup` selects the member names and the report
// kind. Unlike the single-order routes, arrived_at_pickup and arrived_at_delivery carry a text
// here, not a true flag.
Reply screenStopMultiArrived(const Request& request, DevState& state, bool pickup) {
  const Identity& me = screenStopDriver(request);
  const Json& body = request.body;
  screenStopRequireDriver(me, body);
  (void)screenStopRequireOrder(state, me, body, "order_id", true);
  screenStopRequireIndex(body, pickup ? "pickup_index" : "delivery_index");
  (void)screenStopRequireOrder(state, me, body,
                          pickup ? "current_pickup_order_id" : "current_delivery_order_id", true);
  screenStopRequireText(body, pickup ? "arrived_at_pickup" : "arrived_at_delivery");
  screenStopRequirePosition(body, pickup ? "pickup_location" : "delivery_location", false);
  screenStopRequirePosition(body, "driver_location", false);
  screenStopKeep(state, pickup ? "multi-order/arrived-pickup" : "multi-order/arrived-delivery", me,
            body);
  return ok(Json{{"message", "Arrival recorded"}});
}

// Keeps a report and leaves the orders themselves as they are; an order is closed through
// screenStopMarkDelivered.
Reply screenStopMultiDeliveryCompleted(const Request& request, DevState& state) {
  const Identity& me = screenStopDriver(request);
  const Json& body = request.body;
  screenStopRequireDriver(me, body);
  (void)screenStopRequireOrder(state, me, body, "order_id", true);
  screenStopRequireIndex(body, "delivery_index");
  (void)screenStopRequireOrder(state, me, body, "current_delivery_order_id", true);
  screenStopRequireText(body, "delivery_completed_at");
  const std::string next = text(body, "next_phase");
  if (next != "completed" && next != "multiOrderDeliveries") {
    return fail(400, "next_phase must be completed or multiOrderDeliveries");
  }
  // The null default makes a missing flag fail the same test as one of the wrong type. Both true
  // and false are accepted.
  if (!body.value("is_final_delivery", Json()).is_boolean()) {
    return fail(400, "is_final_delivery must be a flag");
  }
  screenStopRequirePosition(body, "delivery_location", false);
  screenStopRequirePosition(body, "driver_location", false);
  screenStopKeep(state, "multi-order/delivery-completed", me, body);
  return ok(Json{{"message", "Delivery of the run recorded"}});
}

Reply screenStopMarkDelivered(const Request& request, DevState& state) {
  const Identity& me = screenStopDriver(request);
  const Json& body = request.body;
  screenStopRequireDriver(me, body);
  // The order comes from the path and is looked up directly, so it has to be a stored order of the
  // caller. The reference stays valid through screenStopKeep, which appends to a different list.
  Json& order = screenStopOwnOrder(state, me, request.param("order"));
  screenStopRequireText(body, "delivered_at");
  screenStopRequirePosition(body, "delivery_location", true);
  const std::string notes = text(body, "delivery_notes");
  if (notes.size() > 1000) return fail(400, "delivery_notes is too long");
  // The order is changed only after all checks have passed. "delivered" is one of the closed
  // statuses, so the order drops out of the driver's active orders from here on.
  order["status"] = "delivered";
  order["delivered_at"] = body["delivered_at"];
  // The body need not name the order, so the kept copy gets the id of the order that was found; it
  // replaces any order_id the client sent.
  Json kept = body;
  kept["order_id"] = screenStopOrderId(order);
  screenStopKeep(state, "mark-delivered", me, kept);
  return ok(Json{{"message", "Order marked as delivered"}});
}

Reply screenStopScanStatus(const Request& request, DevState& state) {
  const Identity& me = screenStopDriver(request);
  const Json& order = screenStopOwnOrder(state, me, request.param("order"));
  Json body = Json::object();
  for (const char* key : {"buyer_check_in_at", "buyer_check_out_at"}) {
    // On a const JSON object operator[] requires the key to exist, so contains() must come first.
    // A scan that has not happened is left out of the reply, and before the first scan the reply
    // is an empty object.
    if (order.contains(key) && !order[key].is_null()) body[key] = order[key];
  }
  return ok(std::move(body));
}

// The buyer's phone opens the QR code's address: the first scan with the order's code is the
// check-in, the second the check-out. A wrong code records nothing and says no more than that.
Reply screenStopBuyerScan(const Request& request, DevState& state) {
  const std::string id = request.param("order");
  const std::string code = request.param("code");
  for (Json& order : state.movexaBoardOrders) {
    if (screenStopIdText(screenStopOrderId(order)) != id) continue;
    const std::string expected = order.value("security_code", std::string());
    // An order without a code is skipped, so an empty code can never match it. Skipping also lets
    // an unknown order and a wrong code end in the same 404.
    if (expected.empty() || code != expected) continue;
    // The two stored times are the whole state of the scans. The first scan fills the check-in,
    // the second the check-out, and a third finds both set, changes nothing and answers "done".
    if (!order.contains("buyer_check_in_at") || order["buyer_check_in_at"].is_null()) {
      order["buyer_check_in_at"] = screenStopNowIso();
      return ok(Json{{"scan", "check_in"}, {"message", "Check-in recorded"}});
    }
    if (!order.contains("buyer_check_out_at") || order["buyer_check_out_at"].is_null()) {
      order["buyer_check_out_at"] = screenStopNowIso();
      return ok(Json{{"scan", "check_out"}, {"message", "Check-out recorded"}});
    }
    return ok(Json{{"scan", "done"}, {"message", "Both scans are recorded"}});
  }
  return fail(404, "Unknown order or code");
}

// An order is open unless its status is on the closed list, so a missing or unknown status counts
// as open. Lower-casing first makes "Cancelled" match "cancelled".
bool screenStopIsOpen(const Json& order) {
  const std::string status = lowerAscii(order.value("status", std::string()));
  for (const char* closed : kScreenStopClosedStatuses) {
    if (status == closed) return false;
  }
  return true;
}

// The order's delivery position from its own record: delivery_lat/lng, else `deliveryAddress`
// (a map or its JSON text).
std::pair<Json, Json> screenStopDeliveryPosition(const Json& order) {
  // A numeric delivery_lat alone selects this source. The longitude is then taken from the same
  // record, null if absent, and never mixed with the one in deliveryAddress.
  if (order.contains("delivery_lat") && order["delivery_lat"].is_number()) {
    return {order["delivery_lat"], order.value("delivery_lng", Json())};
  }
  Json address = order.value("deliveryAddress", Json());
  if (address.is_string()) {
    // With exceptions switched off, broken JSON gives a discarded value instead of a throw. That
    // value is not an object, so the result is a pair of nulls.
    address = Json::parse(address.get<std::string>(), nullptr, false);
  }
  if (address.is_object()) return {address.value("lat", Json()), address.value("lng", Json())};
  return {Json(), Json()};
}

// What the order list of the backend keeps beyond the driver's records (pickup positions and
// departments of orders that carry none).
Json screenStopDetails(const DevState& state, const Json& order) {
  // The details are keyed by the id as text, so the order's id must go through the same
  // conversion. An order without details gets an empty object, which lets screenStopValue look up
  // keys without a special case.
  const auto it = state.navigationOrderDetails.find(screenStopIdText(screenStopOrderId(order)));
  return it == state.navigationOrderDetails.end() ? Json::object() : it->second;
}

// The order's own value wins unless it is missing or null; 0 and empty text count as values.
// `details` must be an object, because value() throws on other types.
Json screenStopValue(const Json& order, const Json& details, const char* key) {
  if (order.contains(key) && !order[key].is_null()) return order[key];
  return details.value(key, Json());
}

Reply screenStopActiveOrders(const Request& request, DevState& state) {
  const Identity& me = screenStopDriver(request);
  // The path parameter goes to owns() as text, while the driver_id in a report body must be an
  // integer.
  if (!me.owns(Json(request.param("driver")))) throw HttpError(403, "Access denied");
  Json list = Json::array();
  for (const Json& order : state.movexaBoardOrders) {
    if (!me.owns(order.value("driver_id", Json())) || !screenStopIsOpen(order)) continue;
    const Json details = screenStopDetails(state, order);
    const auto [lat, lng] = screenStopDeliveryPosition(order);
    const std::string status = lowerAscii(order.value("status", std::string()));
    Json entry = Json::object();
    entry["id"] = screenStopOrderId(order);
    entry["order_id"] = screenStopOrderId(order);
    entry["pickup_address"] = screenStopValue(order, details, "pickup_street");
    Json address = order.value("deliveryAddress", Json());
    if (address.is_string()) address = Json::parse(address.get<std::string>(), nullptr, false);
    entry["delivery_address"] = address.is_object() ? address.value("address", Json()) : Json();
    entry["pickup_lat"] = screenStopValue(order, details, "pickup_lat");
    entry["pickup_lng"] = screenStopValue(order, details, "pickup_lng");
    entry["delivery_lat"] = lat;
    entry["delivery_lng"] = lng;
    entry["status"] = order.value("status", Json());
    // Only picked_up means the goods are on board; any other open status sends the driver to the
    // pickup. The comparison uses the lower-cased copy, while the status in the entry keeps its
    // stored spelling.
    entry["current_phase"] = status == "picked_up" ? "toDelivery" : "toPickup";
    entry["pickup_completed"] = status == "picked_up";
    // Constant because screenStopIsOpen has already filtered out the delivered orders.
    entry["delivery_completed"] = false;
    list.push_back(std::move(entry));
  }
  return ok(Json{{"active_orders", list}, {"count", list.size()}});
}

}  // namespace

// Closed orders are included here, unlike in screenStopActiveOrders. Members without a value are
// left out instead of sent as null, and "delivery" appears only when both coordinates are numbers.
Json navigationOrderListEntries(const DevState& state, const Identity& me) {
  Json list = Json::array();
  for (const Json& order : state.movexaBoardOrders) {
    if (!me.owns(order.value("driver_id", Json()))) continue;
    const Json details = screenStopDetails(state, order);
    Json entry = Json::object();
    entry["id"] = screenStopOrderId(order);
    for (const char* key : {"pickup_lat", "pickup_lng", "pickup_street", "pickup_city",
                            "pickup_zip", "product_seller", "seller_department", "department",
                            "loading_instruction", "status"}) {
      const Json value = screenStopValue(order, details, key);
      if (!value.is_null()) entry[key] = value;
    }
    const auto [lat, lng] = screenStopDeliveryPosition(order);
    if (lat.is_number() && lng.is_number()) {
      // The backend sends coordinates as texts.
      Json coordinates = Json::object();
      // dump() on a number gives its JSON text, so 48.5 is sent as "48.5".
      coordinates["lat"] = lat.dump();
      coordinates["lng"] = lng.dump();
      entry["delivery"] = Json{{"coordinates", std::move(coordinates)}};
    }
    list.push_back(std::move(entry));
  }
  return list;
}

void seedNavigationScreen(DevState& state) {
  const Json& fixture = state.fixtures.file("movexa_navigation.json");
  if (!fixture.is_object()) return;
  // Held in a named local because the iterators below point into it; calling value() separately
  // for begin and end would give iterators of two different temporaries.
  const Json details = fixture.value("order_details", Json::object());
  for (auto it = details.begin(); it != details.end(); ++it) {
    state.navigationOrderDetails[it.key()] = it.value();
  }
  // Each order is taken by value, so it can be changed and moved without touching the fixture. An
  // address given as an object is stored as its JSON text, which the readers above parse again.
  for (Json order : fixture.value("extra_orders", Json::array())) {
    if (order.contains("deliveryAddress") && order["deliveryAddress"].is_object()) {
      order["deliveryAddress"] = order["deliveryAddress"].dump();
    }
    state.movexaBoardOrders.push_back(std::move(order));
  }
  const Json settings = fixture.value("waiting_settings", Json::object());
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    // JSON object keys are texts, while user_id is compared as a number, so "42" has to become 42
    // first. stoll throws on a key that does not begin with a number.
    const Json userId = Json(std::stoll(it.key()));
    bool found = false;
    for (Json& driver : state.movexaDrivers) {
      if (driver.value("user_id", Json()) != userId) continue;
      driver["waiting_settings"] = it.value();
      found = true;
    }
    // A driver without a record gets one with just these two members; the vehicle and mileage
    // routes find it later by the same user_id.
    if (!found) state.movexaDrivers.push_back(Json{{"user_id", userId}, {"waiting_settings", it.value()}});
  }
}

void addNavigationScreen(Router& router) {
  const RouteOptions body{.body = BodyRule::Required};
  router.post("/api/navigation/arrived", body, &screenStopArrivedPickup);
  router.post("/api/navigation/arrived-delivery", body, &screenStopArrivedDelivery);
  router.post("/api/navigation/multi-order/arrived-pickup", body,
              [](const Request& request, DevState& state) {
                // The router passes only the request and the state, so a lambda supplies the flag
                // that separates the two multi-order arrivals.
                return screenStopMultiArrived(request, state, true);
              });
  router.post("/api/navigation/multi-order/arrived-delivery", body,
              [](const Request& request, DevState& state) {
                return screenStopMultiArrived(request, state, false);
              });
  router.post("/api/navigation/multi-order/delivery-completed", body,
              &screenStopMultiDeliveryCompleted);
  router.post("/api/movexa/orders/:order/mark-delivered", body, &screenStopMarkDelivered);
  router.get("/api/movexa/orders/:order/delivery-scan-status", &screenStopScanStatus);
  // The buyer scans without a token: the codes of one order are tried a few times a minute.
  router.get("/api/movexa/orders/:order/buyer-scan/:code",
             {.access = Access::Public, .guessesBy = ":order"}, &screenStopBuyerScan);
  router.get("/api/movexa/driver/:driver/active-orders", &screenStopActiveOrders);
}

}  // namespace tellumo::devserver::endpoints
