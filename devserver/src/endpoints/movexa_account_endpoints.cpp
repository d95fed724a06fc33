// The driver's Account tab: earnings, reviews, the waiting terms and clearing the saved
// navigation sessions (its driver groups: movexa_groups_endpoints.cpp). Paths name the caller
// by user name, e-mail, user id or driver id; anyone else is refused.
#include <cstdio>
#include <string>

#include "endpoints/endpoints.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Returns the caller's identity or throws a 403, so code after the call can rely on having a
// driver.
const Identity& accountDriver(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// Each handler calls this before it touches a record. The name in the path is only checked here:
// the record itself is then chosen by the caller's user id. User name and e-mail must match
// exactly, letter case included, while ids go through me.owns. The e-mail has to be fetched from
// the user store, and a user missing there is refused.
void accountRequireCaller(const Request& request, const DevState& state, const std::string& name) {
  const Identity& me = accountDriver(request);
  if (name.empty()) throw HttpError(403, "Access denied");
  if (name == me.username || me.owns(Json(name))) return;
  const User* user = state.users.byId(me.userId);
  if (user && name == user->email) return;
  throw HttpError(403, "Access denied");
}

// Finds the caller's record by user id, or appends one that holds nothing but that id, so even a
// read can create it. The handlers fill absent fields with defaults. The reference points into
// movexaDrivers and should be used before that list changes again.
Json& accountRecord(DevState& state, const Identity& me) {
  for (Json& driver : state.movexaDrivers) {
    if (driver.value("user_id", Json()) == Json(me.userId)) return driver;
  }
  state.movexaDrivers.push_back(Json{{"user_id", me.userId}});
  return state.movexaDrivers.back();
}

Reply accountEarnings(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  const Json& driver = accountRecord(state, request.identity());
  const Json earnings = driver.value("earnings", Json::object());
  Json body = Json::object();
  // Summary and balance fall back to zeros independently, so a record that has one of them still
  // gives a complete answer.
  body["summary"] =
      earnings.value("summary", Json{{"total_deliveries", 0}, {"total_distance_km", 0.0}});
  body["balance"] = earnings.value("balance", Json{{"available", 0.0}, {"total_earned", 0.0}});
  return ok(std::move(body));
}

Reply accountReviews(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  const Json reviews = accountRecord(state, request.identity()).value("reviews", Json::array());
  double sum = 0;
  // A review without a rating adds 0 and still counts in the divisor. Ratings 4, 5 and 5 give 14 /
  // 3 and are sent as "4.7". An empty list skips the division and gives "0.0".
  for (const Json& review : reviews) sum += review.value("rating", 0.0);
  const double average = reviews.empty() ? 0.0 : sum / static_cast<double>(reviews.size());
  // Sent as a text with one decimal, as the backend's database driver hands it out.
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", average);
  return ok(Json{{"data", reviews}, {"averageRating", std::string(text)}});
}

// Until the driver saves terms of their own, 15 free minutes and a rate of 25.0 per hour apply.
// The keys are the same two that accountPutWaiting stores.
Json accountWaitingOf(const Json& driver) {
  return driver.value("waiting_settings",
                      Json{{"waiting_free_minutes", 15}, {"waiting_rate_per_hour", 25.0}});
}

Reply accountGetWaiting(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  Json body = accountWaitingOf(accountRecord(state, request.identity()));
  return ok(std::move(body));
}

Reply accountPutWaiting(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  const Json& body = request.body;
  const auto minutes = body.find("waiting_free_minutes");
  const auto rate = body.find("waiting_rate_per_hour");
  // The body must hold exactly these two keys, so an additional field is refused as well. Minutes
  // must be a JSON integer, which rules out 15.0, while the rate may be any number. The end()
  // tests have to come before the iterators are dereferenced. Looking keys up before the object
  // test is fine because find gives end() on other JSON types.
  if (!body.is_object() || body.size() != 2 || minutes == body.end() || rate == body.end() ||
      !minutes->is_number_integer() || !rate->is_number()) {
    return fail(400, "waiting_free_minutes and waiting_rate_per_hour are required");
  }
  const auto freeMinutes = minutes->get<std::int64_t>();
  const double perHour = rate->get<double>();
  // Both limits are inclusive: 0 to 120 minutes and 0 to 500 per hour. The rate test is written as
  // a negated range so that a NaN would fail it too.
  if (freeMinutes < 0 || freeMinutes > 120 || !(perHour >= 0 && perHour <= 500)) {
    return fail(400, "Waiting settings out of range");
  }
  // The record is fetched after validation, so a refused body neither creates nor changes one.
  Json& driver = accountRecord(state, request.identity());
  driver["waiting_settings"] =
      Json{{"waiting_free_minutes", freeMinutes}, {"waiting_rate_per_hour", perHour}};
  return ok(driver["waiting_settings"]);
}

Reply accountClearNavigation(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  Json& driver = accountRecord(state, request.identity());
  // The count is taken before the array is emptied. It adds the sessions kept in the driver's
  // record to the number navigationStopsClearRuns returns for the user.
  const std::size_t removed = driver.value("navigation_sessions", Json::array()).size() +
                              navigationStopsClearRuns(state, request.identity().userId);
  driver["navigation_sessions"] = Json::array();
  return ok(Json{{"deleted", removed}});
}

}  // namespace

// The handlers check the caller themselves through accountRequireCaller, so a route added here
// needs that call too. The driver group routes are registered from here as well.
void addMovexaAccount(Router& router) {
  router.get("/api/movexa/driver/:driver/earnings", &accountEarnings);
  router.get("/api/reviews/driver/:driver", &accountReviews);
  router.get("/api/movexa/driver/:driver/waiting-settings", &accountGetWaiting);
  router.put("/api/movexa/driver/:driver/waiting-settings", {.body = BodyRule::Required},
             &accountPutWaiting);
  router.del("/api/navigation/clear-all/:driver", &accountClearNavigation);
  addMovexaGroups(router);
}

}  // namespace tellumo::devserver::endpoints
