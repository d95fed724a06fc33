// The driver's Account tab: earnings, reviews, the waiting terms and clearing the saved
// navigation sessions. Paths name the caller by user name, e-mail, user id or driver id;
// anyone else is refused.
#include <cstdio>
#include <string>

#include "endpoints/endpoints.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

const Identity& accountDriver(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

void accountRequireCaller(const Request& request, const DevState& state, const std::string& name) {
  const Identity& me = accountDriver(request);
  if (name.empty()) throw HttpError(403, "Access denied");
  if (name == me.username || me.owns(Json(name))) return;
  const User* user = state.users.byId(me.userId);
  if (user && name == user->email) return;
  throw HttpError(403, "Access denied");
}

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
  body["summary"] =
      earnings.value("summary", Json{{"total_deliveries", 0}, {"total_distance_km", 0.0}});
  body["balance"] = earnings.value("balance", Json{{"available", 0.0}, {"total_earned", 0.0}});
  return ok(std::move(body));
}

Reply accountReviews(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  const Json reviews = accountRecord(state, request.identity()).value("reviews", Json::array());
  double sum = 0;
  for (const Json& review : reviews) sum += review.value("rating", 0.0);
  const double average = reviews.empty() ? 0.0 : sum / static_cast<double>(reviews.size());
  // Sent as a text with one decimal, as the backend's database driver hands it out.
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", average);
  return ok(Json{{"data", reviews}, {"averageRating", std::string(text)}});
}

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
  if (!body.is_object() || body.size() != 2 || minutes == body.end() || rate == body.end() ||
      !minutes->is_number_integer() || !rate->is_number()) {
    return fail(400, "waiting_free_minutes and waiting_rate_per_hour are required");
  }
  const auto freeMinutes = minutes->get<std::int64_t>();
  const double perHour = rate->get<double>();
  if (freeMinutes < 0 || freeMinutes > 120 || !(perHour >= 0 && perHour <= 500)) {
    return fail(400, "Waiting settings out of range");
  }
  Json& driver = accountRecord(state, request.identity());
  driver["waiting_settings"] =
      Json{{"waiting_free_minutes", freeMinutes}, {"waiting_rate_per_hour", perHour}};
  return ok(driver["waiting_settings"]);
}

Reply accountClearNavigation(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("driver"));
  Json& driver = accountRecord(state, request.identity());
  const std::size_t removed = driver.value("navigation_sessions", Json::array()).size();
  driver["navigation_sessions"] = Json::array();
  return ok(Json{{"deleted", removed}});
}

std::string accountMemberId(const Json& member) {
  const Json id = member.value("userId", Json());
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return {};
}

bool accountIsMember(const Json& group, const std::string& userId) {
  for (const Json& member : group.value("members", Json::array())) {
    if (accountMemberId(member) == userId) return true;
  }
  return false;
}

// A group as its members see it: without the chat, with the count and the caller's role.
Json accountGroupFor(const Json& group, const std::string& userId) {
  Json shown = group;
  shown.erase("messages");
  shown["memberCount"] = shown.value("members", Json::array()).size();
  shown["isHost"] = group.value("hostUserId", "") == userId;
  return shown;
}

Reply accountUserGroups(const Request& request, DevState& state) {
  accountRequireCaller(request, state, request.param("user"));
  const std::string me = std::to_string(request.identity().userId);
  Json groups = Json::array();
  for (const Json& group : state.movexaGroups) {
    if (accountIsMember(group, me)) groups.push_back(accountGroupFor(group, me));
  }
  return ok(Json{{"groups", groups}});
}

Reply accountLeaveGroup(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string userId =
      body.is_object() && body.contains("userId") ? accountMemberId(body) : std::string();
  accountRequireCaller(request, state, userId);
  const std::string me = std::to_string(request.identity().userId);
  const Json id = body.value("groupId", Json());
  for (auto it = state.movexaGroups.begin(); it != state.movexaGroups.end(); ++it) {
    if (!id.is_string() || it->value("groupId", "") != id.get<std::string>()) continue;
    if (!accountIsMember(*it, me)) return fail(403, "Not a member of this group");
    Json members = Json::array();
    for (const Json& member : (*it)["members"]) {
      if (accountMemberId(member) != me) members.push_back(member);
    }
    if (members.empty()) {
      state.movexaGroups.erase(it);
      return ok(Json{{"deleted", true}});
    }
    if (it->value("hostUserId", "") == me) {
      // The role goes to the member who joined first.
      std::size_t longest = 0;
      for (std::size_t i = 1; i < members.size(); ++i) {
        if (members[i].value("joinedAt", "") < members[longest].value("joinedAt", "")) longest = i;
      }
      for (Json& member : members) member["isHost"] = false;
      members[longest]["isHost"] = true;
      (*it)["hostUserId"] = accountMemberId(members[longest]);
      (*it)["hostName"] = members[longest].value("userName", "");
    }
    (*it)["members"] = std::move(members);
    return ok(Json{{"deleted", false}});
  }
  return fail(404, "Group not found");
}

}  // namespace

void addMovexaAccount(Router& router) {
  router.get("/api/movexa-groups/user/:user", &accountUserGroups);
  router.post("/api/movexa-groups/movexa/leave", {.body = BodyRule::Required}, &accountLeaveGroup);
  router.get("/api/movexa/driver/:driver/earnings", &accountEarnings);
  router.get("/api/reviews/driver/:driver", &accountReviews);
  router.get("/api/movexa/driver/:driver/waiting-settings", &accountGetWaiting);
  router.put("/api/movexa/driver/:driver/waiting-settings", {.body = BodyRule::Required},
             &accountPutWaiting);
  router.del("/api/navigation/clear-all/:driver", &accountClearNavigation);
}

}  // namespace tellumo::devserver::endpoints
