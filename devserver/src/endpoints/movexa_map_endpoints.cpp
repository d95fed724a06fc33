// The driver's Map tab: open orders (a bare list, as the order service sends it), active
// auctions with the caller's own bid, and products' pickup positions (the driver's acceptances are
// the Orders tab's). Every route wants a signed-in driver; a driver id in a path must be the
// caller's own.
#include <chrono>
#include <ctime>
#include <string>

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
  (void)mapDriverCaller(request);
  Json list = Json::array();
  for (const Json& order : state.movexaMapOrders) list.push_back(order);
  Reply reply;
  reply.body = std::move(list);
  return reply;
}

Reply mapActiveAuctions(const Request& request, DevState& state) {
  const Identity& me = mapDriverCaller(request);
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
}

}  // namespace tellumo::devserver::endpoints
