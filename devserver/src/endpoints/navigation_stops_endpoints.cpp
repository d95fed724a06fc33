// The navigation screen's stops: the saved runs of each driver (one per `order_id`), their
// clearing, and the records of a stop (waiting and loading time, check-in and check-out times,
// the picked-up status and record, the delivery start, a batch's pickups). Every route wants
// the signed-in driver; a driver id in a path or body must be the caller's own, and an order's
// records go only to its driver. What arrives is kept for tests.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Both caps drop the oldest entry to make room. The run cap counts for each driver on their own,
// the record cap for all drivers together.
constexpr std::size_t kStopsMaxRuns = 50;
constexpr std::size_t kStopsMaxRecords = 2000;

// Throws instead of returning a reply, so each handler calls it first and can use the identity
// without a check of its own. A caller who is no driver gets the 403 before the body or the state
// is looked at.
const Identity& stopsCaller(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// Takes an id as a JSON integer, as bodies carry it, or as a string of digits, as path parameters
// arrive. The test for empty text is needed because `all_of` is true for an empty range. A string
// such as "12a" or "-12" is refused before ownership is asked.
void stopsRequireDriver(const Identity& me, const Json& value) {
  const std::string text = jsonIdText(value);
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isdigit(c);
  });
  if ((value.is_number_integer() || digits) && me.owns(Json(text))) return;
  throw HttpError(403, "Access denied");
}

// The body's `driver_id`: required, an integer, the caller's.
void stopsRequireBodyDriver(const Identity& me, const Json& body) {
  // A missing or non-integer id is a 400, an integer that is not the caller's a 403. A body that
  // is not a JSON object finds no member and so ends here too.
  const auto it = body.find("driver_id");
  if (it == body.end() || !it->is_number_integer()) throw HttpError(400, "driver_id is required");
  stopsRequireDriver(me, *it);
}

// Handlers call this only after their own checks have passed, so a refused request leaves no
// record.
void stopsKeep(DevState& state, const char* route, const Json& orderId, const Identity& me,
               const Json& body) {
  // Making room before the push keeps the list at 2000 at most: with 2000 held, the first goes and
  // the new one becomes the last.
  if (state.navigationStopRecords.size() >= kStopsMaxRecords) {
    state.navigationStopRecords.erase(state.navigationStopRecords.begin());
  }
  state.navigationStopRecords.push_back(
      Json{{"route", route}, {"order_id", orderId}, {"driver", me.userId}, {"body", body}});
}

// Absent, null, non-string and "" all count as missing. The text is not parsed as a time.
bool stopsIsText(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() && !it->get<std::string>().empty();
}

// Zero passes, while 2.0 and "2" do not, being no JSON integers. An unsigned value too large for
// int64 turns negative in the conversion and is refused as well.
bool stopsIsCount(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0;
}

// --- Saved runs ------------------------------------------------------------------------------

Reply stopsStart(const Request& request, DevState& state) {
  // Saves the body as the driver's newest run, replacing an earlier run of the same order. New
  // runs go to the end of the list, and stopsActive relies on that order to find the latest.
  const Identity& me = stopsCaller(request);
  const Json& body = request.body;
  stopsRequireBodyDriver(me, body);
  const auto id = body.find("order_id");
  if (id == body.end() || !(id->is_string() || id->is_number_integer()) ||
      jsonIdText(*id).empty()) {
    return fail(400, "order_id is required");
  }
  // Creates the driver's list on the first save. The push below always follows, so no empty list
  // is left behind from here.
  std::vector<Json>& runs = state.movexaNavigationSessions[me.userId];
  const std::string key = jsonIdText(*id);
  // The old run of this order must go before the cap is tested. Saving one of 50 runs again leaves
  // 49 here, so no other run is dropped and the list is back at 50.
  runs.erase(std::remove_if(runs.begin(), runs.end(),
                            [&key](const Json& run) {
                              return jsonIdText(run.value("order_id", Json())) == key;
                            }),
             runs.end());
  if (runs.size() >= kStopsMaxRuns) runs.erase(runs.begin());
  runs.push_back(body);
  return ok(Json{{"message", "Navigation saved"}});
}

// Answers with the run saved last, or with the one whose `order_id` equals the optional
// `session_id`. Having no run is a normal 200 with `hasActiveNavigation` false, not an error.
Reply stopsActive(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  stopsRequireDriver(me, Json(request.param("driver")));
  const auto it = state.movexaNavigationSessions.find(me.userId);
  const Json none{{"hasActiveNavigation", false}, {"navigation", nullptr}};
  if (it == state.movexaNavigationSessions.end() || it->second.empty()) return ok(none);
  const std::vector<Json>& runs = it->second;
  // `back()` needs a list with entries, which the return above makes sure of.
  const Json* found = &runs.back();
  if (const std::optional<std::string> session = request.queryValue("session_id")) {
    // Cleared so that an unknown `session_id` answers with no navigation instead of falling back
    // to the latest run.
    found = nullptr;
    for (const Json& run : runs) {
      if (jsonIdText(run.value("order_id", Json())) == *session) found = &run;
    }
    if (!found) return ok(none);
  }
  return ok(Json{{"hasActiveNavigation", true}, {"navigation", *found}});
}

// Looks only in the caller's own list, so an order saved by another driver gives the same 404 as
// one never saved.
Reply stopsClearOne(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  const auto it = state.movexaNavigationSessions.find(me.userId);
  const std::string id = request.param("order");
  if (it != state.movexaNavigationSessions.end()) {
    std::vector<Json>& runs = it->second;
    const auto before = runs.size();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&id](const Json& run) {
                                return jsonIdText(run.value("order_id", Json())) == id;
                              }),
               runs.end());
    // Worked out before the list may be erased from the map: after that erase `runs` refers to
    // nothing and must not be read.
    const bool removed = runs.size() != before;
    if (runs.empty()) state.movexaNavigationSessions.erase(it);
    if (removed) return ok(Json{{"message", "Navigation cleared"}});
  }
  // Reached when the driver has no list and also when no run in it matched.
  return fail(404, "No saved navigation for this order");
}

Reply stopsClearAll(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  stopsRequireDriver(me, Json(request.param("driver")));
  // With nothing saved this is still a 200, with `deleted` 0, so the call can be repeated.
  return ok(Json{{"deleted", navigationStopsClearRuns(state, me.userId)}});
}

// Not served: clients fall through to the next way of clearing.
Reply stopsClearAllSessions(const Request& request, DevState&) {
  // The checks run before the fixed 404, so a driver asking for someone else's id gets a 403 here
  // as on the other routes.
  const Identity& me = stopsCaller(request);
  stopsRequireDriver(me, Json(request.param("driver")));
  return fail(404, "Not found");
}

// --- A stop's records ------------------------------------------------------------------------

Json stopsWaitingTerms(const DevState& state, const Identity& me) {
  for (const Json& driver : state.movexaDrivers) {
    // An entry without `user_id` yields null, which equals no number. A driver without settings
    // and a caller who is not listed both end in an empty object, which leaves stopsWaitingTime
    // with its defaults.
    if (driver.value("user_id", Json()) == Json(me.userId)) {
      return driver.value("waiting_settings", Json::object());
    }
  }
  return Json::object();
}

// Takes a report while the wait still runs or when it has ended. Both store the seconds, but a
// running wait is charged 0, and only the finished one gets the amount.
Reply stopsWaitingTime(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  Json& order = movexaOwnOrder(state, me, request.param("order"));
  const Json& body = request.body;
  const std::string phase = text(body, "phase");
  // The phase becomes part of the member names written to the order, such as
  // `seller_waiting_seconds`, so just these two values may pass.
  if (phase != "seller" && phase != "buyer") return fail(400, "phase must be seller or buyer");
  if (!stopsIsText(body, "waiting_start_time") || !stopsIsCount(body, "waiting_seconds")) {
    return fail(400, "waiting_start_time and waiting_seconds are required");
  }
  // A body without `in_progress` counts as finished and must then carry the end time.
  const bool running = body.value("in_progress", false) == true;
  if (!running && !stopsIsText(body, "waiting_end_time")) {
    return fail(400, "waiting_end_time is required");
  }
  const Json terms = stopsWaitingTerms(state, me);
  // The type of each default decides how the setting is read: the free time as whole minutes, the
  // rate as a fraction. Without settings these are 15 minutes and 25.0 an hour.
  const std::int64_t freeMinutes = terms.value("waiting_free_minutes", std::int64_t{15});
  const double rate = terms.value("waiting_rate_per_hour", 25.0);
  const std::int64_t seconds = body["waiting_seconds"].get<std::int64_t>();
  // With the defaults, 2000 seconds leave 2000 - 900 = 1100 to bill: 1100 / 3600 * 25 is 7.638...,
  // stored as 7.64. At 900 seconds or fewer this is zero or negative and the charge is 0.
  const double over = static_cast<double>(seconds - freeMinutes * 60);
  // Whole cents, as the backend bills them.
  const double charges =
      running || over <= 0 ? 0.0 : std::round(over / 3600.0 * rate * 100.0) / 100.0;
  stopsKeep(state, "waiting-time", movexaOrderId(order), me, body);
  // A later report for the same phase overwrites the earlier one, so the final charge replaces the
  // 0 of the running reports. The other phase's members stay as they were.
  order[phase + "_waiting_seconds"] = seconds;
  order[phase + "_waiting_charges"] = charges;
  return ok(Json{{"waiting_charges", charges}});
}

Reply stopsLoadingTime(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  Json& order = movexaOwnOrder(state, me, request.param("order"));
  const Json& body = request.body;
  const std::string phase = text(body, "phase");
  if (phase != "seller" && phase != "buyer") return fail(400, "phase must be seller or buyer");
  if (!stopsIsText(body, "loading_start_time") || !stopsIsText(body, "loading_end_time") ||
      !stopsIsCount(body, "loading_seconds")) {
    return fail(400, "loading_start_time, loading_end_time and loading_seconds are required");
  }
  stopsKeep(state, "loading-time", movexaOrderId(order), me, body);
  // Stored as sent: the seconds are not worked out from the start and end times, which need only
  // be non-empty text.
  order[phase + "_loading_seconds"] = body["loading_seconds"];
  return ok(Json{{"message", "Loading time saved"}});
}

Reply stopsCheckinCheckout(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  Json& order = movexaOwnOrder(state, me, request.param("order"));
  const Json& body = request.body;
  bool any = false;
  // Takes any subset of the four times, so a stop can be reported step by step. Other members of
  // the body do not reach the order but are kept in the record.
  for (const char* key :
       {"seller_check_in_at", "seller_check_out_at", "buyer_check_in_at", "buyer_check_out_at"}) {
    // Only an absent key is skipped. A key sent as null is present, fails the text test and gets
    // the 400.
    if (!body.contains(key)) continue;
    if (!stopsIsText(body, key)) return fail(400, std::string(key) + " must be a time");
    order[key] = body[key];
    any = true;
  }
  if (!any) return fail(400, "At least one check-in or check-out time is required");
  stopsKeep(state, "checkin-checkout", movexaOrderId(order), me, body);
  return ok(Json{{"message", "Times saved"}});
}

Reply stopsStatus(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  Json& order = movexaOwnOrder(state, me, request.param("order"));
  const Json& body = request.body;
  stopsRequireBodyDriver(me, body);
  if (text(body, "status") != "picked_up") return fail(400, "status must be picked_up");
  const std::string now = order.value("status", std::string());
  // `picked_up` is accepted again so that a repeated request succeeds. An order without a status
  // reads as empty text and gets the 409.
  if (now != "accepted" && now != "picked_up") {
    return fail(409, "Only an accepted order can be picked up");
  }
  stopsKeep(state, "status", movexaOrderId(order), me, body);
  order["status"] = "picked_up";
  // The client's own time wins. A missing, empty or non-string one is replaced by the server's
  // time without a refusal, so a repeat without a time moves `picked_up_at` to now.
  order["picked_up_at"] = stopsIsText(body, "picked_up_at") ? body["picked_up_at"] : Json(utcNowIso());
  return ok(Json{{"message", "Status updated"}});
}

// Less strict than stopsStatus: it wants no `status` in the body and moves the order to
// `picked_up` from whatever state it is in, apart from the two delivered ones.
Reply stopsMarkPickedUp(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  Json& order = movexaOwnOrder(state, me, request.param("order"));
  const Json& body = request.body;
  stopsRequireBodyDriver(me, body);
  const std::string now = order.value("status", std::string());
  if (now == "delivered" || now == "movexa_delivered") {
    return fail(409, "The order is delivered already");
  }
  stopsKeep(state, "mark-picked-up", movexaOrderId(order), me, body);
  order["status"] = "picked_up";
  order["picked_up_at"] = stopsIsText(body, "picked_up_at") ? body["picked_up_at"] : Json(utcNowIso());
  return ok(Json{{"message", "Order marked as picked up"}});
}

Reply stopsDeliveryStart(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  const Json& body = request.body;
  stopsRequireBodyDriver(me, body);
  // `contains` alone would let an explicit null through as an order id.
  if (!body.contains("order_id") || body["order_id"].is_null()) {
    return fail(400, "order_id is required");
  }
  // Only the record is written; no order is looked up or changed.
  stopsKeep(state, "delivery-start", body["order_id"], me, body);
  return ok(Json{{"message", "Delivery started"}});
}

Reply stopsMultiPickup(const Request& request, DevState& state) {
  const Identity& me = stopsCaller(request);
  const Json& body = request.body;
  stopsRequireBodyDriver(me, body);
  // The phase must match one of two names exactly, upper and lower case included. All three
  // members share one refusal, so the reply does not tell which was wrong.
  const std::string next = text(body, "next_phase");
  if (!body.contains("order_id") || !stopsIsCount(body, "pickup_index") ||
      (next != "multiOrderPickups" && next != "multiOrderDeliveries")) {
    return fail(400, "order_id, pickup_index and next_phase are required");
  }
  stopsKeep(state, "multi-order/pickup-completed", body["order_id"], me, body);
  return ok(Json{{"message", "Pickup recorded"}});
}

}  // namespace

// Stands outside the unnamed namespace so that other code can clear a driver's runs too. It
// removes the whole map entry and returns how many runs that held, 0 if there was none.
std::size_t navigationStopsClearRuns(DevState& state, std::int64_t userId) {
  const auto it = state.movexaNavigationSessions.find(userId);
  if (it == state.movexaNavigationSessions.end()) return 0;
  // Read before the erase, which destroys the list and makes `it` unusable.
  const std::size_t removed = it->second.size();
  state.movexaNavigationSessions.erase(it);
  return removed;
}

// The names after the colon must match what the handlers pass to `param`: `driver` for the routes
// about saved runs and `order` for those about one order. Handlers that read a body are registered
// with it as required.
void addNavigationStops(Router& router) {
  router.post("/api/navigation/start", {.body = BodyRule::Required}, &stopsStart);
  router.get("/api/navigation/active/:driver", &stopsActive);
  router.del("/api/navigation/clear/:order", &stopsClearOne);
  router.del("/api/navigation/clear-all-sessions/:driver", &stopsClearAllSessions);
  router.del("/api/movexa/clear-navigation/:driver", &stopsClearAll);
  router.put("/api/movexa/orders/:order/waiting-time", {.body = BodyRule::Required},
             &stopsWaitingTime);
  router.put("/api/movexa/orders/:order/loading-time", {.body = BodyRule::Required},
             &stopsLoadingTime);
  router.put("/api/movexa/orders/:order/checkin-checkout", {.body = BodyRule::Required},
             &stopsCheckinCheckout);
  router.put("/api/movexa/orders/:order/status", {.body = BodyRule::Required}, &stopsStatus);
  router.post("/api/movexa/orders/:order/mark-picked-up", {.body = BodyRule::Required},
              &stopsMarkPickedUp);
  router.post("/api/navigation/delivery-start", {.body = BodyRule::Required},
              &stopsDeliveryStart);
  router.post("/api/navigation/multi-order/pickup-completed", {.body = BodyRule::Required},
              &stopsMultiPickup);
}

}  // namespace tellumo::devserver::endpoints
