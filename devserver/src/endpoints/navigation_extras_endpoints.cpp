// The navigation screen's extras: where a driver started a leg, and the public directions page
// a map link falls back to in the browser. The start position wants a signed-in driver and an
// order of that driver (or a run of several, "multi_..."); the directions page is public.
#include <cmath>
#include <cstdint>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Kept start positions; the oldest fall away beyond this.
constexpr std::size_t kMaxStartLocations = 500;

std::string extrasIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return id.dump();
}

double extrasNumber(const Json& body, const char* name, double limit) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_number()) {
    throw HttpError(400, std::string(name) + " must be a number");
  }
  const double value = it->get<double>();
  if (!std::isfinite(value) || std::abs(value) > limit) {
    throw HttpError(400, std::string(name) + " is out of range");
  }
  return value;
}

// The order must be one the caller drives; a run of several orders has a made-up id.
void requireOwnOrder(const DevState& state, const Identity& me, const Json& orderId) {
  if (!(orderId.is_string() || orderId.is_number_integer())) {
    throw HttpError(400, "order_id must be a number or a text");
  }
  const std::string id = extrasIdText(orderId);
  if (id.empty()) throw HttpError(400, "order_id must not be empty");
  if (id.rfind("multi_", 0) == 0) return;
  for (const Json& order : state.movexaBoardOrders) {
    const Json own = order.contains("order_id") ? order["order_id"] : order.value("id", Json());
    if (extrasIdText(own) != id) continue;
    if (!me.owns(order.value("driver_id", Json()))) throw HttpError(403, "Access denied");
    return;
  }
  throw HttpError(404, "Order not found");
}

Reply saveStartLocation(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  const Json& body = request.body;
  const auto order = body.find("order_id");
  if (order == body.end()) return fail(400, "order_id is required");
  requireOwnOrder(state, me, *order);
  const double latitude = extrasNumber(body, "driver_start_latitude", 90);
  const double longitude = extrasNumber(body, "driver_start_longitude", 180);
  const double distance = extrasNumber(body, "distance_to_pickup", 4.1e7);
  if (distance < 0) return fail(400, "distance_to_pickup must not be negative");
  const std::string timestamp = text(body, "timestamp");
  if (timestamp.empty()) return fail(400, "timestamp must be a text");
  Json saved = Json::object();
  saved["order_id"] = *order;
  saved["driver_id"] = me.userId;
  saved["driver_start_latitude"] = latitude;
  saved["driver_start_longitude"] = longitude;
  saved["distance_to_pickup"] = distance;
  saved["timestamp"] = timestamp;
  state.movexaStartLocations.push_back(std::move(saved));
  if (state.movexaStartLocations.size() > kMaxStartLocations) {
    state.movexaStartLocations.erase(state.movexaStartLocations.begin());
  }
  return ok(Json{{"message", "Start location saved"}});
}

bool extrasCoordinate(const std::string& text, double limit, double* value) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    *value = std::stod(text, &used);
    return used == text.size() && std::isfinite(*value) && std::abs(*value) <= limit;
  } catch (const std::exception&) {
    return false;
  }
}

// The browser's directions page: the destination read back, so a person sees where it leads.
Reply directionsPage(const Request& request, DevState&) {
  const std::string destination = request.queryValue("destination").value_or("");
  const std::size_t comma = destination.find(',');
  double lat = 0;
  double lng = 0;
  if (comma == std::string::npos || !extrasCoordinate(destination.substr(0, comma), 90, &lat) ||
      !extrasCoordinate(destination.substr(comma + 1), 180, &lng)) {
    return rawReply(400, "text/html; charset=utf-8",
                    "<!doctype html><title>Directions</title><p>No destination.</p>");
  }
  const std::string mode = request.queryValue("travelmode").value_or("driving");
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Directions</title>"
      "</head><body><h1>Directions</h1><p id=\"destination\">";
  page += htmlEscaped(destination);
  page += "</p><p id=\"mode\">";
  page += htmlEscaped(mode);
  page += "</p></body></html>";
  return rawReply(200, "text/html; charset=utf-8", page);
}

}  // namespace

void addNavigationExtras(Router& router) {
  router.post("/api/driver/save-start-location", {.body = BodyRule::Required}, &saveStartLocation);
  router.get("/maps/dir/", {.access = Access::Public}, &directionsPage);
}

}  // namespace tellumo::devserver::endpoints
