// The driver's Map tab: open orders (a bare list, as the order service sends it), active
// auctions with the caller's own bid, and products' pickup positions (the driver's acceptances are
// the Orders tab's). Every route wants a signed-in driver; a driver id in a path must be the
// caller's own.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "endpoints/endpoints.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

const Identity& mapDriverCaller(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

std::string mapIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return id.dump();
}

// UTC ISO-8601 text `minutes` from now, as the auction service writes end times.
std::string mapEndTimeIn(double minutes) {
  const auto end =
      std::chrono::system_clock::now() + std::chrono::seconds(static_cast<long long>(minutes * 60));
  const std::time_t t = std::chrono::system_clock::to_time_t(end);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

Reply mapOrders(const Request& request, DevState& state) {
  const Identity& me = mapDriverCaller(request);
  Json list = Json::array();
  for (const Json& order : state.movexaMapOrders) list.push_back(order);
  // The caller's own orders come too (without items: the map shows none of them); the
  // navigation screen reads their pickup and delivery positions from here.
  for (Json& order : navigationOrderListEntries(state, me)) list.push_back(std::move(order));
  Reply reply;
  reply.body = std::move(list);
  return reply;
}

Reply mapActiveAuctions(const Request& request, DevState& state) {
  const Identity& me = mapDriverCaller(request);
  // The navigation screen names the driver it asks for; only the caller may be named.
  if (const std::optional<std::string> named = request.queryValue("driver_id")) {
    if (!me.owns(Json(*named))) throw HttpError(403, "Access denied");
  }
  Json list = Json::array();
  for (const Json& auction : state.movexaMapAuctions) {
    if (auction.value("status", "") != "active") continue;
    Json copy = auction;
    for (const Json& bid : state.movexaMapBids) {
      if (me.owns(bid.value("driver_id", Json())) &&
          mapIdText(bid.value("auction_id", Json())) == mapIdText(auction.value("id", Json()))) {
        copy["my_bid"] = bid;
      }
    }
    list.push_back(std::move(copy));
  }
  return ok(Json{{"auctions", list}});
}

// A member that must be of one JSON kind; a `nullable` one may also be null or absent (the
// navigation screen's quick bid sends only the price, its mode, the vehicle type and a note).
void mapRequire(const Json& body, const char* name, bool (Json::*is)() const noexcept,
                bool nullable, const char* what) {
  const auto it = body.find(name);
  if (it == body.end()) {
    if (nullable) return;
    throw HttpError(400, std::string(name) + " is required");
  }
  if (nullable && it->is_null()) return;
  if (!((*it).*is)()) throw HttpError(400, std::string(name) + " must be " + what);
}

// A bid on an active auction, as the Map tab sends it: every member present and of its type
// (amounts as reals), for the caller only. The caller's bid replaces an earlier one; a split
// auction puts the rest of its order up as a new auction on its first bid.
Reply mapBid(const Request& request, DevState& state) {
  const Identity& me = mapDriverCaller(request);
  const Json& body = request.body;
  if (!body.is_object()) return fail(400, "A JSON object is required");
  mapRequire(body, "driver_id", &Json::is_number_integer, false, "an integer");
  if (!me.owns(body["driver_id"])) throw HttpError(403, "Access denied");
  mapRequire(body, "driver_username", &Json::is_string, false, "a text");
  if (body["driver_username"].get<std::string>() != me.username) {
    throw HttpError(403, "Access denied");
  }
  mapRequire(body, "bid_amount", &Json::is_number_float, false, "a real number");
  if (!(body["bid_amount"].get<double>() > 0)) return fail(400, "bid_amount must be positive");
  mapRequire(body, "price_mode", &Json::is_string, false, "a text");
  const std::string mode = body["price_mode"].get<std::string>();
  if (mode != "total" && mode != "per_km" && mode != "per_mile") {
    return fail(400, "price_mode must be total, per_km or per_mile");
  }
  mapRequire(body, "estimated_delivery_time", &Json::is_string, true, "a text or null");
  mapRequire(body, "vehicle_type", &Json::is_string, false, "a text");
  mapRequire(body, "message", &Json::is_string, true, "a text or null");
  mapRequire(body, "cleaning_certificate_price", &Json::is_number_float, true, "a real or null");
  mapRequire(body, "vehicle_id", &Json::is_number_integer, true, "an integer or null");
  mapRequire(body, "section_index", &Json::is_number_integer, true, "an integer or null");
  mapRequire(body, "section_name", &Json::is_string, true, "a text or null");
  const std::string id = request.param("auction");
  Json* auction = nullptr;
  for (Json& candidate : state.movexaMapAuctions) {
    if (mapIdText(candidate.value("id", Json())) == id) auction = &candidate;
  }
  if (!auction) return fail(404, "Auction not found");
  if (auction->value("status", "") != "active") return fail(409, "Auction is not active");
  if (auction->value("requires_cleaning_certificate", Json()) == Json(1) ||
      auction->value("requires_cleaning_certificate", Json()) == Json(true)) {
    if (body.value("cleaning_certificate_price", Json()).is_null()) {
      return fail(400, "cleaning_certificate_price is required for this auction");
    }
  }
  Json bid = Json::object();
  bid["auction_id"] = (*auction)["id"];
  bid["driver_id"] = me.userId;
  for (const char* name : {"bid_amount", "price_mode", "cleaning_certificate_price", "vehicle_id",
                           "section_index", "section_name", "estimated_delivery_time", "message"}) {
    bid[name] = body.value(name, Json());
  }
  bid["status"] = "pending";
  bid["created_at"] = mapEndTimeIn(0);
  std::erase_if(state.movexaMapBids, [&](const Json& old) {
    return me.owns(old.value("driver_id", Json())) &&
           mapIdText(old.value("auction_id", Json())) == id;
  });
  state.movexaMapBids.push_back(bid);
  (*auction)["total_bids"] = auction->value("total_bids", 0) + 1;
  const Json overflow = auction->value("overflow_auction_id", Json());
  if (!overflow.is_null()) {
    bool exists = false;
    for (const Json& other : state.movexaMapAuctions) {
      if (mapIdText(other.value("id", Json())) == mapIdText(overflow)) exists = true;
    }
    if (!exists) {
      Json rest = *auction;
      for (const char* name : {"overflow_auction_id", "overflow_order_id", "overflow_order_qty"}) {
        rest.erase(name);
      }
      rest["id"] = overflow;
      rest["total_bids"] = 0;
      rest["total_quantity"] = auction->value("overflow_order_qty", Json(0));
      if (!auction->value("overflow_order_id", Json()).is_null()) {
        rest["order_id"] = (*auction)["overflow_order_id"];
      }
      state.movexaMapAuctions.push_back(std::move(rest));
    }
  }
  Reply reply;
  reply.status = 201;
  reply.body = Json{{"success", true}, {"bid", bid}};
  return reply;
}

Reply mapProduct(const Request& request, DevState& state) {
  (void)mapDriverCaller(request);
  const auto it = state.movexaProducts.find(request.param("product"));
  if (it == state.movexaProducts.end()) return fail(404, "Product not found");
  return ok(it->second);
}

}  // namespace

void seedMovexaMap(DevState& state) {
  const Json& fixture = state.fixtures.file("movexa_map.json");
  if (!fixture.is_object()) return;
  for (Json order : fixture.value("orders", Json::array())) {
    if (order.contains("auction_end_time_in_minutes")) {
      order["auction_end_time"] = mapEndTimeIn(order["auction_end_time_in_minutes"].get<double>());
      order.erase("auction_end_time_in_minutes");
    }
    state.movexaMapOrders.push_back(std::move(order));
  }
  for (Json auction : fixture.value("auctions", Json::array())) {
    if (auction.contains("ends_in_minutes")) {
      auction["end_time"] = mapEndTimeIn(auction["ends_in_minutes"].get<double>());
      auction.erase("ends_in_minutes");
    }
    state.movexaMapAuctions.push_back(std::move(auction));
  }
  const Json products = fixture.value("products", Json::object());
  for (auto it = products.begin(); it != products.end(); ++it) {
    state.movexaProducts[it.key()] = it.value();
  }
  for (const Json& acceptance : fixture.value("acceptances", Json::array())) {
    state.movexaMapAcceptances.push_back(acceptance);
  }
}

void addMovexaMap(Router& router) {
  router.get("/api/movexa/orders", &mapOrders);
  router.get("/api/auctions/active", &mapActiveAuctions);
  router.get("/api/movexa/products/:product", &mapProduct);
  router.post("/api/auctions/:auction/bid", {.body = BodyRule::Required}, &mapBid);
}

}  // namespace tellumo::devserver::endpoints
