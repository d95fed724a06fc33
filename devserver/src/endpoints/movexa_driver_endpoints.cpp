// The driver frame and Home tab: the driver's profile and the driver list, delivery statistics,
// vehicles with their loading sections, last-mile opportunities, open auctions, bids and direct
// acceptances. Every route wants a signed-in driver; ids and user names in paths, queries and
// bodies must be the caller's own.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// In metres, so driverHaversine returns metres too and can be compared directly with the radius
// query value.
constexpr double kDriverEarthRadiusMetres = 6371000.0;

// Refuses by throwing rather than returning, so a handler that gets past this call holds a
// driver's identity. Even handlers that don't use the result call it for that check.
const Identity& driverCaller(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// A user id, a driver id (digits) or the caller's own user name.
bool namesCaller(const Identity& me, const std::string& value) {
  // A missing id reaches here as an empty string. It has to be refused before the digit test,
  // because all_of is true for an empty range.
  if (value.empty()) return false;
  if (value == me.username) return true;
  // isdigit takes a value in the range of unsigned char; a plain negative char from a non-ASCII
  // name would be undefined behaviour, hence the lambda's parameter type. Only all-digit text goes
  // on to owns().
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }) &&
         me.owns(Json(value));
}

// A missing id and somebody else's id both end as 403 here, so handlers pass value_or("") without
// testing for absence first.
void requireCaller(const Identity& me, const std::string& value) {
  if (!namesCaller(me, value)) throw HttpError(403, "Access denied");
}

// Finds the caller's record or appends an empty one, so even a GET may add to movexaDrivers. The
// ids are compared as JSON values: a record whose user_id is the string "7" does not match user 7.
Json& driverRecord(DevState& state, const Identity& me) {
  for (Json& driver : state.movexaDrivers) {
    if (driver.value("user_id", Json()) == Json(me.userId)) return driver;
  }
  // The empty containers matter to later readers: occupied_sections must be an object because
  // value() throws on null, and the lists let a new driver's replies show [] instead of null.
  Json fresh = Json::object();
  fresh["user_id"] = me.userId;
  fresh["vehicles"] = Json::array();
  fresh["monthly"] = Json::array();
  fresh["occupied_sections"] = Json::object();
  state.movexaDrivers.push_back(std::move(fresh));
  return state.movexaDrivers.back();
}

// Brings ids to one text form, so that 42 in a fixture and "42" in a path compare equal. Anything
// that is neither string nor integer is dumped: a missing id becomes "null", which requireCaller
// turns away unless it is the caller's user name.
std::string idText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return id.dump();
}

// The pointer leads into the driver's own record, and nullptr means the vehicle isn't this
// driver's. Since only the caller's record is searched, another driver's vehicle looks the same as
// one that doesn't exist.
Json* vehicleOf(Json& driver, const std::string& id) {
  for (Json& vehicle : driver["vehicles"]) {
    if (idText(vehicle.value("id", Json())) == id) return &vehicle;
  }
  return nullptr;
}

// Great-circle distance by the haversine formula, with inputs in degrees. One degree of latitude
// along a meridian gives 6371000 * pi / 180, about 111195 metres.
double driverHaversine(double lat1, double lng1, double lat2, double lng2) {
  const auto rad = [](double d) { return d * std::numbers::pi / 180.0; };
  const double s1 = std::sin(rad(lat2 - lat1) / 2);
  const double s2 = std::sin(rad(lng2 - lng1) / 2);
  const double h = s1 * s1 + std::cos(rad(lat1)) * std::cos(rad(lat2)) * s2 * s2;
  return 2 * kDriverEarthRadiusMetres * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

// Absent, empty, malformed, infinite and NaN values all come back as nullopt, so the caller can't
// tell them apart and decides itself whether that is an error or a default.
std::optional<double> queryNumber(const Request& request, const char* name) {
  const std::optional<std::string> text = request.queryValue(name);
  if (!text || text->empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const double value = std::stod(*text, &used);
    // stod stops at the first character it can't use and reports how many it read. For "12km" it
    // reads 2 of 4, so the value is refused instead of being taken as 12.
    if (used != text->size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    // stod throws when nothing can be converted or the number is out of range; both count as no
    // value.
    return std::nullopt;
  }
}

Reply profile(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  // The Account tab may look the driver up by e-mail as well.
  const User* user = state.users.byId(me.userId);
  // The empty-email test keeps an account without an e-mail from matching an empty path value. The
  // e-mail is accepted only here; namesCaller doesn't know it.
  if (!(user && !user->email.empty() && request.param("username") == user->email)) {
    requireCaller(me, request.param("username"));
  }
  const Json& driver = driverRecord(state, me);
  const auto it = driver.find("profile");
  // A record just created by driverRecord has no profile, so a driver without seeded data gets 404
  // here rather than an empty user.
  if (it == driver.end() || !it->is_object()) return fail(404, "Profile not found");
  return ok(Json{{"user", *it}});
}

Reply allDrivers(const Request& request, DevState& state) {
  (void)driverCaller(request);
  Json list = Json::array();
  for (const User& user : state.users.all()) {
    // Names come from the user store and pictures from the driver records, joined by user id. A
    // driver without a record is still listed, with an empty profile_image.
    if (user.userType != "Driver") continue;
    Json entry = Json::object();
    entry["id"] = user.id;
    entry["username"] = user.username;
    entry["email"] = user.email;
    entry["first_name"] = user.firstName;
    entry["last_name"] = user.lastName;
    std::string image;
    for (const Json& driver : state.movexaDrivers) {
      if (driver.value("user_id", Json()) == Json(user.id)) {
        image = driver.value("profile", Json::object()).value("profile_image", "");
      }
    }
    entry["profile_image"] = image;
    list.push_back(std::move(entry));
  }
  return ok(Json{{"data", list}});
}

Reply deliveryStats(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  requireCaller(me, request.queryValue("driverId").value_or(""));
  const Json& driver = driverRecord(state, me);
  return ok(Json{{"data", driver.value("stats", Json::object())}});
}

Reply monthlyStats(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  requireCaller(me, request.queryValue("driverId").value_or(""));
  const Json& driver = driverRecord(state, me);
  return ok(Json{{"data", driver.value("monthly", Json::array())}});
}

Reply vehicles(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  requireCaller(me, request.param("driver"));
  const Json& driver = driverRecord(state, me);
  return ok(Json{{"vehicles", driver.value("vehicles", Json::array())}});
}

Reply occupiedSections(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  Json& driver = driverRecord(state, me);
  const std::string id = request.param("vehicle");
  // Checked before the sections are read, so a vehicle the caller owns but with nothing occupied
  // answers with an empty list, while a foreign or unknown one answers 404.
  if (!vehicleOf(driver, id)) return fail(404, "Vehicle not found");
  const Json sections = driver["occupied_sections"].value(id, Json::array());
  return ok(Json{{"vehicle_id", id}, {"occupied_sections", sections}});
}

Reply setPrimary(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  Json& driver = driverRecord(state, me);
  const std::string id = request.param("vehicle");
  // Must come before the loop: with an unknown id the loop would set every flag to 0 and leave the
  // driver without a primary vehicle.
  if (!vehicleOf(driver, id)) return fail(404, "Vehicle not found");
  for (Json& vehicle : driver["vehicles"]) {
    // Writes all vehicles in one pass, so exactly those with the chosen id hold 1 and the former
    // primary drops to 0. The flag is a number, not a boolean.
    vehicle["is_primary_vehicle"] = idText(vehicle.value("id", Json())) == id ? 1 : 0;
  }
  return ok(Json{{"message", "Primary vehicle updated"}});
}

Reply opportunities(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  requireCaller(me, request.queryValue("driver_id").value_or(""));
  const std::optional<double> lat = queryNumber(request, "lat");
  const std::optional<double> lng = queryNumber(request, "lng");
  // The null tests come first because the range tests dereference the optionals. The limits
  // themselves are valid: latitude 90 passes, 90.5 is refused.
  if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) {
    return fail(400, "lat and lng must be coordinates");
  }
  // Metres. A missing or unreadable radius falls back to 10000, which a pickup 0.05 degrees of
  // latitude away (about 5560 m) meets and one 0.1 degrees away (about 11119 m) does not.
  const double radius = queryNumber(request, "radius").value_or(10000);
  if (radius < 0) return fail(400, "radius must not be negative");
  Json found = Json::array();
  for (const Json& opportunity : state.movexaOpportunities) {
    // Orders recorded by acceptOrder or seeded as taken drop out here; the opportunity itself
    // stays in the list.
    if (state.movexaTakenOrders.count(idText(opportunity.value("order_id", Json())))) continue;
    const double plat = opportunity.value("pickup_lat", 0.0);
    const double plng = opportunity.value("pickup_lng", 0.0);
    if (driverHaversine(*lat, *lng, plat, plng) <= radius) found.push_back(opportunity);
  }
  return ok(Json{{"opportunities", found}, {"count", found.size()}});
}

Reply openAuctions(const Request& request, DevState& state) {
  (void)driverCaller(request);
  const std::string status = request.queryValue("status").value_or("");
  Json list = Json::array();
  for (const Json& auction : state.movexaAuctions) {
    // Without a status query every auction is listed, whatever its state; otherwise the text must
    // match exactly.
    if (status.empty() || auction.value("status", "") == status) list.push_back(auction);
  }
  return ok(Json{{"auctions", list}});
}

Reply placeBid(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  const Json& body = request.body;
  requireCaller(me, idText(body.value("driver_id", Json())));
  const auto name = body.find("driver_username");
  // The name may be left out, but if the key is present it must be the caller's name as a string;
  // null or a number is refused as well.
  if (name != body.end() && !(name->is_string() && name->get<std::string>() == me.username)) {
    throw HttpError(403, "Access denied");
  }
  const auto amount = body.find("bid_amount");
  // A number sent as text, such as "12.5", is refused, and so are zero and negative amounts.
  if (amount == body.end() || !amount->is_number() || !(amount->get<double>() > 0)) {
    return fail(400, "bid_amount must be a positive number");
  }
  const std::string id = request.param("auction");
  for (Json& auction : state.movexaAuctions) {
    if (idText(auction.value("id", Json())) != id) continue;
    if (auction.value("status", "") != "open") return fail(409, "Auction is not open");
    // The bid keeps whatever else the client sent. The two ids are written after the copy, so the
    // path's auction and the signed-in user win over values in the body.
    Json bid = body;
    bid["auction_id"] = auction["id"];
    bid["driver_id"] = me.userId;
    state.movexaBids.push_back(bid);
    // A missing count starts at 0, so the first bid makes it 1.
    auction["bid_count"] = auction.value("bid_count", 0) + 1;
    return created(Json{{"bid", bid}});
  }
  return fail(404, "Auction not found");
}

Reply acceptOrder(const Request& request, DevState& state) {
  const Identity& me = driverCaller(request);
  const Json& body = request.body;
  requireCaller(me, idText(body.value("driver_id", Json())));
  const std::string order = request.param("order");
  // Tested before the order is looked up, so a second acceptance gets 409, and so does a seeded
  // taken order that has no opportunity.
  if (state.movexaTakenOrders.count(order)) return fail(409, "Order already taken");
  bool known = false;
  for (const Json& opportunity : state.movexaOpportunities) {
    if (idText(opportunity.value("order_id", Json())) == order) known = true;
  }
  if (!known) return fail(404, "Order not found");
  // From here on opportunities() hides the order and a repeated call gets 409. The set holds ids
  // as text, the form that idText and the path both give.
  state.movexaTakenOrders.insert(order);
  Json accepted = body;
  accepted["order_id"] = order;
  accepted["driver_id"] = me.userId;
  state.movexaAcceptances.push_back(accepted);
  return ok(Json{{"message", "Order accepted"}, {"order_id", order}});
}

}  // namespace

// Fills the shared state that these handlers and the group handlers work on. Without a JSON object
// in the fixture it changes nothing.
void seedMovexaDriver(DevState& state) {
  const Json& fixture = state.fixtures.file("movexa_driver.json");
  if (!fixture.is_object()) return;
  state.movexaDrivers = fixture.value("drivers", Json::array());
  state.movexaOpportunities = fixture.value("opportunities", Json::array());
  state.movexaAuctions = fixture.value("auctions", Json::array());
  state.movexaGroups = fixture.value("groups", Json::array());
  for (const Json& order : fixture.value("taken_orders", Json::array())) {
    // Stored as text so that a numeric id in the fixture matches the path text in acceptOrder.
    state.movexaTakenOrders.insert(idText(order));
  }
}

// The names after the colons must match the request.param() calls in the handlers; a renamed
// placeholder breaks the lookup without a compile error.
void addMovexaDriver(Router& router) {
  router.get("/api/movexa/profile/:username", &profile);
  router.get("/api/driver/all-users", &allDrivers);
  router.get("/api/delivery-stats", &deliveryStats);
  router.get("/api/delivery-stats/monthly", &monthlyStats);
  router.get("/api/movexa/vehicles/:driver", &vehicles);
  router.get("/api/movexa/vehicles/:vehicle/occupied-sections", &occupiedSections);
  router.put("/api/movexa/vehicle/:vehicle/set-primary", &setPrimary);
  router.get("/api/movexa/last-mile-opportunities", &opportunities);
  router.get("/api/movexa/auctions", &openAuctions);
  router.post("/api/movexa/auctions/:auction/bids", {.body = BodyRule::Required}, &placeBid);
  router.post("/api/movexa/accept-order/:order", {.body = BodyRule::Required}, &acceptOrder);
}

}  // namespace tellumo::devserver::endpoints
