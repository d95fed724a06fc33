// The seller's orders: the list, read marks, the seller information, the delivery-service switch,
// the accepting driver and the driver's position, paying the driver and messaging about an order.
// Every order belongs to one seller (`seller_id`) and exists for no one else: another seller's
// order answers 404 like a missing one. With demo data a new order comes in, and a driver accepts
// one, every few minutes.
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kBusinessOrdersFile = "business_orders.json";
// 180,000 milliseconds. Together with the interval below it gives four new orders and three
// acceptances in twelve minutes, so open orders slowly pile up.
constexpr std::int64_t kBusinessDemoOrderEveryMs = 3 * 60 * 1000;
constexpr std::int64_t kBusinessDemoAcceptEveryMs = 4 * 60 * 1000;

// The steady clock is not moved by changes to the system time, so the demo never jumps or runs
// backwards. Its value means nothing by itself; only differences between two readings are used.
std::int64_t businessOrdersNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// An order whose `seller_id` is missing or not an integer belongs to nobody, so no seller can see
// or change it.
bool businessOrderOf(const Json& order, std::int64_t sellerId) {
  const auto it = order.find("seller_id");
  return it != order.end() && it->is_number_integer() && it->get<std::int64_t>() == sellerId;
}

// Ids may be numbers or strings in the data. Both become text, so 1001 and "1001" alike match the
// path part "1001". An order without a usable id gives an empty string.
std::string businessOrderIdText(const Json& order) {
  const auto it = order.find("id");
  if (it == order.end()) return {};
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_string()) return it->get<std::string>();
  return {};
}

// The caller's order named by the path, or 404.
Json& businessOrderFor(const Request& request, DevState& state) {
  // Throwing instead of returning null lets the handlers use the result without a check. The
  // reference is to the stored order, so writing to it changes the state; it must not be kept
  // across an insertion into `state.businessOrders`.
  const Identity& me = request.identity();
  const std::string id = request.param("id");
  for (Json& order : state.businessOrders) {
    if (businessOrderIdText(order) == id && businessOrderOf(order, me.userId)) return order;
  }
  throw HttpError(404, "Order not found");
}

std::int64_t businessNextOrderId(const DevState& state) {
  // Numbering starts at 1000 even when the list is empty or holds only lower ids. With 1004 as the
  // highest the next is 1005. Ids stored as strings are not counted.
  std::int64_t next = 1000;
  for (const Json& order : state.businessOrders) {
    const auto it = order.find("id");
    if (it != order.end() && it->is_number_integer())
      next = std::max(next, it->get<std::int64_t>() + 1);
  }
  return next;
}

// The demo's clock: orders and acceptances due since the first request come in now.
void businessDemoTick(DevState& state, std::int64_t sellerId) {
  if (!state.demoData) return;
  const std::int64_t now = businessOrdersNowMs();
  // Zero means the demo has not started. The first call sets the start, so its elapsed time is 0
  // and nothing comes in yet.
  if (state.businessDemoStartMs == 0) state.businessDemoStartMs = now;
  const std::int64_t elapsed = now - state.businessDemoStartMs;
  static const char* const buyers[] = {"deli.zuid", "cafe.noord", "market.west", "hotel.centrum"};
  static const char* const goods[] = {"Honeycrisp Apples", "Rye flour", "Gouda cheese wheels",
                                      "Williams Pears"};
  // Catches up on everything due since the last call: after 13 minutes 780,000 / 180,000 gives 4
  // orders in total, and the counter keeps those already made from being made again. The counter
  // is shared by all sellers, so what is due goes to the seller whose list is asked for first.
  while (state.businessDemoOrdersAdded < elapsed / kBusinessDemoOrderEveryMs) {
    const int n = state.businessDemoOrdersAdded++;
    // The amount goes through seven steps from 40.00 to 145.00 and starts over. For n = 8 it is 40
    // + 17.5 * 1 = 57.50, with buyer and product 0 and a quantity of 18; the unit price is the
    // amount divided by the quantity, so the cart adds up to the amount.
    const double amount = 40.0 + 17.5 * (n % 7);
    Json order = {{"id", businessNextOrderId(state)},
                  {"seller_id", sellerId},
                  {"status", "pending"},
                  {"username", buyers[n % 4]},
                  {"amount", amount},
                  {"created_at", utcNowIso()},
                  {"is_read", 0},
                  {"seller_info_completed", 0},
                  {"movexa", 1},
                  {"shipping_payment_status", "buyer_pays"},
                  {"cart", Json::array({{{"product_name", goods[n % 4]},
                                         {"quantity", 10 + n},
                                         {"price", amount / (10 + n)}}})}};
    state.businessOrders.push_back(std::move(order));
  }
  // Runs after the new orders were added, so an order that has just come in can be accepted in the
  // same call.
  while (state.businessDemoAcceptances < elapsed / kBusinessDemoAcceptEveryMs) {
    // Counted before the search: when no open order is found this acceptance is used up, which
    // also makes sure the loop ends.
    ++state.businessDemoAcceptances;
    for (Json& order : state.businessOrders) {
      // Only orders with the delivery service on can be taken by a driver; businessOrderMovexa
      // sets this field to 0 to keep an order out.
      if (!businessOrderOf(order, sellerId) || order.value("movexa", 0) != 1) continue;
      const std::string status = lowerAscii(order.value("status", std::string()));
      if (status != "pending" && status != "processing") continue;
      order["status"] = "driver_accepted";
      // This is the field businessDriverOf reads, so from here on the acceptance and location
      // requests for the order find a driver.
      order["driver_id"] = 2001;
      // One acceptance takes one order, the first open one in the list.
      break;
    }
  }
}

Reply businessOrdersList(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  // The demo moves on only when a list is requested, and before the orders are read, so new ones
  // are already in this reply.
  businessDemoTick(state, me.userId);
  Json list = Json::array();
  std::int64_t count = 0;
  double revenue = 0;
  for (const Json& order : state.businessOrders) {
    if (!businessOrderOf(order, me.userId)) continue;
    Json shown = order;
    // Removed from the copy only. The stored order needs `seller_id`, since without it
    // businessOrderOf would no longer match and the order would be gone for its seller.
    shown.erase("seller_id");
    list.push_back(std::move(shown));
    ++count;
    const std::string status = lowerAscii(order.value("status", std::string()));
    const auto amount = order.find("amount");
    // Revenue counts finished orders with a numeric amount, while `total_orders` counts all of the
    // seller's. A delivered order of 100 and a pending one of 40 give a total of 2 and a revenue
    // of 100.
    if ((status == "delivered" || status == "completed") && amount != order.end() &&
        amount->is_number()) {
      revenue += amount->get<double>();
    }
  }
  return ok({{"orders", std::move(list)},
             {"stats", {{"total_orders", count}, {"gross_revenue", revenue}}}});
}

// Tests the form, not the calendar: ten characters, hyphens at index 4 and 7, digits in the other
// eight places.
bool businessIsIsoDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The seller information: both dates as yyyy-MM-dd, a batch, optional notes; the status the
// order moves to after it.
Reply businessOrderUpdate(const Request& request, DevState& state) {
  // The reference is to the stored order, so all checks come before the first assignment; a
  // refused request must not leave it half filled in.
  Json& order = businessOrderFor(request, state);
  const Json& body = request.body;
  for (const char* key : {"best_before_date", "production_date"}) {
    if (!businessIsIsoDate(text(body, key)))
      return fail(400, std::string(key) + " must be a date (yyyy-MM-dd)");
  }
  if (text(body, "batch_number").empty()) return fail(400, "batch_number is required");
  const auto notes = body.find("seller_notes");
  // Notes may be left out or null; any other value that is not text is refused.
  if (notes != body.end() && !notes->is_string() && !notes->is_null())
    return fail(400, "seller_notes must be text");
  const std::string status = text(body, "status");
  if (status != "ready_for_pickup" && status != "confirmed")
    return fail(400, "status must be ready_for_pickup or confirmed");
  // Only the seller's own charges block the order; charges to the buyer do not. A charge of 0 or a
  // missing one is not owed, and businessPayWaitingCharges lifts the block by setting
  // `waiting_charges_paid` to true.
  const auto charges = order.find("seller_waiting_charges");
  const bool owed = charges != order.end() && charges->is_number() && charges->get<double>() > 0 &&
                    order.value("waiting_charges_paid", Json(false)) != Json(true);
  if (owed) return fail(409, "Waiting charges must be paid first");
  order["best_before_date"] = text(body, "best_before_date");
  order["production_date"] = text(body, "production_date");
  order["batch_number"] = text(body, "batch_number");
  order["seller_notes"] = text(body, "seller_notes");
  order["status"] = status;
  order["seller_info_completed"] = 1;
  Json shown = order;
  shown.erase("seller_id");
  return ok({{"message", "Seller information saved"}, {"order", std::move(shown)}});
}

// Only switching the delivery service off is offered; an order a driver took cannot leave it.
Reply businessOrderMovexa(const Request& request, DevState& state) {
  Json& order = businessOrderFor(request, state);
  const auto enabled = request.body.find("movexa_enabled");
  if (enabled == request.body.end() || !enabled->is_boolean())
    return fail(400, "movexa_enabled must be true or false");
  // Either key with a value that is not null means a driver is involved, whatever its type. The
  // test comes before the requested value is looked at, so with a driver the switch is refused in
  // both directions.
  for (const char* key : {"driver_id", "assigned_driver_id"}) {
    const auto driver = order.find(key);
    if (driver != order.end() && !driver->is_null()) return fail(409, "A driver has this order");
  }
  // Stored as the number 1 or 0, the form new demo orders have and businessDemoTick compares with.
  order["movexa"] = enabled->get<bool>() ? 1 : 0;
  return ok({{"message", enabled->get<bool>() ? "Movexa enabled" : "Movexa disabled"}});
}

// Zero stands for no driver. `driver_id` goes first; if it is missing, null or not an integer,
// `assigned_driver_id` is tried, so null and 2001 give 2001.
std::int64_t businessDriverOf(const Json& order) {
  for (const char* key : {"driver_id", "assigned_driver_id"}) {
    const auto it = order.find(key);
    if (it != order.end() && it->is_number_integer()) return it->get<std::int64_t>();
  }
  return 0;
}

Reply businessDriverAcceptance(const Request& request, DevState& state) {
  const Json& order = businessOrderFor(request, state);
  const std::int64_t driverId = businessDriverOf(order);
  if (driverId == 0) return fail(404, "No driver has accepted this order");
  // The account supplies only the front part of the e-mail address. The driver's other details,
  // the vehicle and the section are fixed demo values, the same for every order.
  const User* driver = state.users.byId(driverId);
  const std::string name = driver ? driver->username : "Movexa driver";
  return ok(
      {{"driverAcceptance",
        {{"driverId", driverId},
         {"acceptedAt", order.value("driver_accepted_at", std::string("2026-12-14T10:05:00Z"))},
         {"sectionIndex", 1},
         {"sectionName", "Cooled section"},
         {"estimatedDeliveryTime", "45 min"},
         {"driver",
          {{"name", "Sem Jansen"},
           {"phone", "+31 6 5550 2001"},
           {"email", name + "@drivers.example"},
           {"rating", 4.8},
           {"totalDeliveries", 312}}},
         {"vehicle",
          {{"info", "Volvo FL Electric 2024"},
           {"licensePlate", "VX-482-K"},
           {"licenseCountry", "Netherlands"},
           {"licenseCountryCode", "NL"},
           {"licenseState", ""}}}}}});
}

// The driver's last ping when there is one, else a point of the demo route, one further at each
// request.
Reply businessDriverLocation(const Request& request, DevState& state) {
  const Json& order = businessOrderFor(request, state);
  const std::int64_t driverId = businessDriverOf(order);
  if (driverId == 0) return fail(404, "No driver is on the way");
  double lat = 0;
  double lng = 0;
  std::string stamp = utcNowIso();
  const auto ping = state.driverLocations.find(driverId);
  // A stored position takes priority over the demo route. Without `updated_at` it keeps the
  // current time already in `stamp`; without coordinates it reports 0.
  if (ping != state.driverLocations.end() && ping->second.is_object()) {
    lat = ping->second.value("lat", 0.0);
    lng = ping->second.value("lng", 0.0);
    stamp = ping->second.value("updated_at", stamp);
  } else {
    // Must come before the remainder below, which would divide by zero on an empty route.
    if (state.businessDemoRoute.empty()) return fail(404, "No driver location yet");
    // Lives as long as the process and is shared by all orders and sellers, so two screens asking
    // in turn advance the same route. With three points the requests get 0, 1, 2 and then 0 again.
    static std::size_t step = 0;
    const Json& point = state.businessDemoRoute[step++ % state.businessDemoRoute.size()];
    lat = point.value("lat", 0.0);
    lng = point.value("lng", 0.0);
  }
  return ok({{"location",
              {{"latitude", lat},
               {"longitude", lng},
               {"timestamp", stamp},
               {"speed", 38.5},
               {"heading", 90},
               {"accuracy", 6},
               {"driver_name", "Sem Jansen"},
               {"estimated_arrival", "12 min"},
               {"distance_to_pickup", "3.4 km"}}}});
}

// Three kinds of saved method for every seller until it has its own.
std::vector<Json>& businessMethodsOf(DevState& state, std::int64_t userId) {
  // The defaults are stored at the first look, not just returned, so later changes through the
  // reference last. A seller who has removed every method keeps an empty list, because the entry
  // still exists.
  auto it = state.businessPaymentMethods.find(userId);
  if (it == state.businessPaymentMethods.end()) {
    it = state.businessPaymentMethods
             .emplace(userId, std::vector<Json>{{{"id", "pm_card_4242"},
                                                 {"type", "card"},
                                                 {"brand", "visa"},
                                                 {"last4", "4242"},
                                                 {"label", "Visa •••• 4242"},
                                                 {"detail", "Expires 08/28"}},
                                                {{"id", 7301},
                                                 {"type", "sepa_debit"},
                                                 {"bank_name", "ING Bank"},
                                                 {"last4", "3000"},
                                                 {"label", "SEPA •••• 3000"},
                                                 {"detail", "ING Bank"}},
                                                {{"id", "pm_us_6789"},
                                                 {"type", "us_bank_account"},
                                                 {"bank_name", "Chase"},
                                                 {"last4", "6789"},
                                                 {"label", "Checking •••• 6789"},
                                                 {"detail", ""}}})
             .first;
  }
  return it->second;
}

// A seller seen for the first time gets 250.00, stored at once. The result is a copy, so a payment
// has to write the new balance back itself.
double businessWalletOf(DevState& state, std::int64_t userId) {
  const auto it = state.businessWallets.find(userId);
  if (it != state.businessWallets.end()) return it->second;
  return state.businessWallets[userId] = 250.0;
}

// The seller pays a driver's shipping: from the wallet (402 when it holds too little) or a saved
// method; a second payment answers `already_paid`.
Reply businessPayShipping(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  Json* found = nullptr;
  for (Json& order : state.businessOrders) {
    // Looks for the id and the seller together, so another seller's order with this id gives the
    // same 404 as no order.
    if (businessOrderIdText(order) == request.param("id") && businessOrderOf(order, me.userId))
      found = &order;
  }
  if (!found) return fail(404, "Order not found");
  Json& order = *found;
  const std::string seller = text(request.body, "seller_username");
  if (seller.empty()) return fail(400, "seller_username is required");
  // The name in the body is only a cross-check against the signed-in seller; the wallet and the
  // methods used below are chosen by `me.userId`.
  if (lowerAscii(seller) != lowerAscii(me.username)) return fail(403, "Access denied");
  const std::string type = text(request.body, "payment_type");
  if (type != "wallet" && type != "card") return fail(400, "payment_type must be wallet or card");
  // Comes before any money is touched, so a repeated request cannot take the cost from the wallet
  // twice.
  if (order.value("shipping_payment_status", std::string()) == "paid") {
    Reply reply = fail(409, "Shipping already paid");
    reply.body["already_paid"] = true;
    reply.body["message"] = "Shipping already paid";
    return reply;
  }
  const double cost = jsonNumber(order, "shipping_cost");
  if (type == "wallet") {
    const double wallet = businessWalletOf(state, me.userId);
    // A balance equal to the cost is enough. With 250.00 and a cost of 62.50 the wallet keeps
    // 187.50; with a cost of 250.01 it is refused and nothing changes.
    if (wallet < cost) {
      Reply reply = fail(402, "Insufficient wallet balance");
      reply.body["message"] = "Insufficient wallet balance";
      return reply;
    }
    state.businessWallets[me.userId] = wallet - cost;
  } else {
    const std::string method = text(request.body, "payment_method_id");
    bool known = false;
    for (const Json& saved : businessMethodsOf(state, me.userId)) {
      // `saved` is const, and reading a missing key that way is not allowed in the JSON library,
      // so each saved method must have an `id`.
      const Json& id = saved["id"];
      // Saved ids are strings or numbers, and the request is compared as text: 7301 becomes
      // "7301". Strings are taken out directly because dump() would put quotes around them.
      const std::string idText = id.is_string() ? id.get<std::string>() : id.dump();
      known = known || idText == method;
    }
    if (!known) return fail(400, "Unknown payment method");
  }
  // Reached by both ways of paying only after their checks have passed; it is what makes the next
  // attempt answer `already_paid`.
  order["shipping_payment_status"] = "paid";
  return ok({{"message", "Driver payment confirmed"}, {"amount", cost}});
}

// The waiting charges, paid once and only at the order's total.
Reply businessPayWaitingCharges(const Request& request, DevState& state) {
  Json& order = businessOrderFor(request, state);
  const auto amount = request.body.find("amount");
  if (amount == request.body.end() || !amount->is_number())
    return fail(400, "amount must be a number");
  if (order.value("waiting_charges_paid", Json(false)) == Json(true))
    return fail(409, "Waiting charges already paid");
  // The seller's and the buyer's charges are paid together: 12.50 and 7.25 make 19.75.
  const double total = jsonNumber(order, "seller_waiting_charges") +
                       jsonNumber(order, "buyer_waiting_charges");
  // Written as a negation so that a total that is not a number is refused as well as zero or less.
  if (!(total > 0)) return fail(409, "No waiting charges on this order");
  // Half a cent of play absorbs rounding in floating-point numbers. For 19.75 an amount of 19.754
  // passes and 19.76 does not. The reply gives the order's total, not the amount sent.
  if (std::abs(amount->get<double>() - total) > 0.005)
    return fail(400, "amount must be the order's waiting charges");
  // Also releases the order in businessOrderUpdate, which refuses the seller information while
  // this is not true.
  order["waiting_charges_paid"] = true;
  return ok({{"message", "Waiting charges transferred"}, {"amount", total}});
}

Reply businessSendMessage(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const Json& body = request.body;
  const std::string type = text(body, "recipient_type");
  if (text(body, "recipient_name").empty()) return fail(400, "recipient_name is required");
  if (type != "customer" && type != "driver")
    return fail(400, "recipient_type must be customer or driver");
  if (text(body, "message").empty()) return fail(400, "message is required");
  const auto orderId = body.find("order_id");
  if (orderId == body.end() || orderId->is_null()) return fail(400, "order_id is required");
  // The client may send the id as a string or a number; both end up as the text
  // businessOrderIdText produces.
  const std::string id = orderId->is_string() ? orderId->get<std::string>() : orderId->dump();
  bool own = false;
  for (const Json& order : state.businessOrders) {
    // Checked against the caller's own orders, so nobody can write about another seller's order or
    // learn that it exists.
    own = own || (businessOrderIdText(order) == id && businessOrderOf(order, me.userId));
  }
  if (!own) return fail(404, "Order not found");
  Json kept = body;
  // Set after the body was copied, so a `sender_id` sent by the client is overwritten by the
  // signed-in seller.
  kept["sender_id"] = me.userId;
  state.businessMessages.push_back(std::move(kept));
  Json reply = {{"message", "Message sent"}};
  // Both branches send the same body; only the kind of success reply differs, chosen by a switch
  // in the state.
  return state.businessMessagesAnswerCreated ? created(std::move(reply)) : ok(std::move(reply));
}

Reply businessOrderRead(const Request& request, DevState& state) {
  Json& order = businessOrderFor(request, state);
  // Repeating the request changes nothing more and gets the same reply.
  order["is_read"] = 1;
  return ok({{"message", "Order marked as read"}});
}

}  // namespace

void seedBusinessOrders(DevState& state) {
  const Json& fixture = state.fixtures.file(kBusinessOrdersFile);
  if (!fixture.is_object()) return;
  // A missing list counts as empty and entries that are not objects are dropped, because the code
  // above calls find() and value() on each order as an object.
  for (const Json& order : fixture.value("orders", Json::array())) {
    if (order.is_object()) state.businessOrders.push_back(order);
  }
  for (const Json& point : fixture.value("demo_route", Json::array())) {
    if (point.is_object()) state.businessDemoRoute.push_back(point);
  }
}

// Lets code outside this source reach the helper, which is private to it. The reference is to the
// stored list, defaults included, so changes made through it are seen by businessPayShipping.
std::vector<Json>& businessSavedMethods(DevState& state, std::int64_t sellerId) {
  return businessMethodsOf(state, sellerId);
}

// businessWalletOf is called for its side effect: it creates a missing wallet with 250.00. The
// index operator alone would create it with 0. Writing to the returned reference changes the
// stored balance.
double& businessWalletBalance(DevState& state, std::int64_t sellerId) {
  (void)businessWalletOf(state, sellerId);
  return state.businessWallets[sellerId];
}

// The handlers that read fields from `request.body` are registered with a required body; marking
// an order as read needs nothing but the path.
void addBusinessOrders(Router& router) {
  router.get("/api/business/orders", &businessOrdersList);
  router.patch("/api/business/orders/:id/read", &businessOrderRead);
  router.put("/api/business/orders/:id", {.body = BodyRule::Required}, &businessOrderUpdate);
  router.patch("/api/business/orders/:id/movexa", {.body = BodyRule::Required},
               &businessOrderMovexa);
  router.get("/api/business/orders/:id/driver-acceptance", &businessDriverAcceptance);
  router.get("/api/business/orders/:id/driver-location", &businessDriverLocation);
  // Under the delivery service's path, but the seller pays.
  router.post("/api/movexa/orders/:id/pay-shipping",
              {.body = BodyRule::Required, .role = Role::Business}, &businessPayShipping);
  router.post("/api/business/orders/:id/pay-waiting-charges", {.body = BodyRule::Required},
              &businessPayWaitingCharges);
  router.post("/api/business/send-message", {.body = BodyRule::Required}, &businessSendMessage);
}

}  // namespace tellumo::devserver::endpoints
