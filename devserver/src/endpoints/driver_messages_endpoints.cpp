// The driver's Messages tab: one summary per order or direct conversation of the caller, partner
// profiles from the users table, blocks by user name, each conversation's messages, sends and
// read marks. Messages share the messenger's store,
// so a seller and a driver read the same chat.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kDriverMessagesFile = "driver_messages.json";

const Json& driverMessagesList(const DevState& state, const char* name) {
  static const Json empty = Json::array();
  const Json& file = state.fixtures.file(kDriverMessagesFile);
  if (!file.is_object()) return empty;
  const auto it = file.find(name);
  return it != file.end() && it->is_array() ? *it : empty;
}

bool sameName(const std::string& a, const std::string& b) {
  return !a.empty() && lowerAscii(a) == lowerAscii(b);
}

// The path names the caller, else 403.
std::optional<Reply> refuseOtherName(const Request& request, const std::string& name) {
  if (sameName(name, request.identity().username)) return std::nullopt;
  return fail(403, "Access denied");
}

// The order a message belongs to; 0 for a direct message.
std::int64_t orderOf(const Json& message) {
  const auto it = message.find("order_id");
  if (it == message.end()) return 0;
  return idFromJson(*it).value_or(0);
}

std::string bodyOf(const Json& message) {
  const std::string text = endpoints::text(message, "message_text");
  return text.empty() ? endpoints::text(message, "message") : text;
}

std::string stampOf(const Json& message) {
  const std::string created = text(message, "created_at");
  return created.empty() ? text(message, "sentAt") : created;
}

// The kinds the tab knows: business, movexa (drivers) and user (buyers).
std::string partnerKind(std::string kind) {
  if (kind == "driver") return "movexa";
  if (kind == "customer") return "user";
  return kind;
}

const Json* userProfile(const DevState& state, const std::string& key, const std::string& value) {
  for (const Json& profile : driverMessagesList(state, "user_profiles")) {
    if (sameName(text(profile, key.c_str()), value)) return &profile;
  }
  return nullptr;
}

std::string displayName(const DevState& state, const std::string& username) {
  const Json* profile = userProfile(state, "username", username);
  if (!profile) return username;
  std::string name = text(*profile, "first_name");
  const std::string last = text(*profile, "last_name");
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  return name.empty() ? username : name;
}

Reply conversationSummaries(const Request& request, DevState& state) {
  if (auto refused = refuseOtherName(request, request.param("user"))) return *refused;
  const std::string& me = request.identity().username;
  struct Conversation {
    Json last;
    std::string partner;
    std::string partnerType;
    int unread = 0;
  };
  // Keyed by order, or by partner for direct chats.
  std::map<std::string, Conversation> byKey;
  for (const Json& message : state.messengerMessages) {
    const bool sent = sameName(text(message, "sender"), me);
    const bool received = sameName(text(message, "receiver"), me);
    if (!sent && !received) continue;
    const std::string partner = text(message, sent ? "receiver" : "sender");
    const std::int64_t order = orderOf(message);
    const std::string key = order != 0 ? "order_" + std::to_string(order) : "direct_" + partner;
    Conversation& c = byKey[key];
    if (c.last.is_null() || stampOf(message) >= stampOf(c.last)) c.last = message;
    if (c.partner.empty()) {
      c.partner = partner;
      c.partnerType = partnerKind(text(message, sent ? "receiver_type" : "sender_type"));
    }
    if (received && !message.value("isRead", false)) ++c.unread;
  }
  std::vector<const Conversation*> ordered;
  for (const auto& [key, c] : byKey) ordered.push_back(&c);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Conversation* a, const Conversation* b) {
                     return stampOf(a->last) > stampOf(b->last);
                   });
  Json summaries = Json::array();
  for (const Conversation* c : ordered) {
    const std::int64_t order = orderOf(c->last);
    Json summary = Json::object();
    summary["order_id"] = order != 0 ? Json(order) : Json();
    summary["other_username"] = c->partner;
    summary["other_user_type"] = c->partnerType;
    summary["sender_id"] = text(c->last, "sender");
    summary["customer_name"] = displayName(state, c->partner);
    summary["message_count"] = c->unread;
    summary["last_message"] = bodyOf(c->last);
    summary["last_message_time"] = stampOf(c->last);
    summaries.push_back(std::move(summary));
  }
  return ok(Json{{"messages", std::move(summaries)}});
}

Json publicUserProfile(const Json& profile) {
  Json data = Json::object();
  for (const char* key : {"username", "first_name", "last_name", "businessName", "isBusiness",
                          "businessLogo", "profilePic", "profilePicture"}) {
    if (profile.contains(key)) data[key] = profile[key];
  }
  return data;
}

Reply userProfileByName(const Request& request, DevState& state) {
  const Json* profile = userProfile(state, "username", request.param("user"));
  if (!profile) return fail(404, "User not found");
  return ok(Json{{"data", publicUserProfile(*profile)}});
}

Reply userProfileByEmail(const Request& request, DevState& state) {
  const Json* profile = userProfile(state, "email", request.param("email"));
  if (!profile) return fail(404, "User not found");
  return ok(Json{{"data", publicUserProfile(*profile)}});
}

// Blocks are kept with the numeric id of the one who blocked, as the seller's list keeps them.
Reply blockedUsers(const Request& request, DevState& state) {
  if (auto refused = refuseOtherName(request, request.param("user"))) return *refused;
  Json names = Json::array();
  for (const Json& entry : state.messengerBlocked) {
    if (entry.value("user_id", Json()) == request.identity().userId) {
      names.push_back(entry.value("blocked_username", ""));
    }
  }
  return ok(Json{{"blocked_users", std::move(names)}});
}

std::optional<Reply> refuseBlockBody(const Request& request) {
  if (auto refused = refuseOtherName(request, text(request.body, "blocker_id"))) return *refused;
  if (text(request.body, "blocked_id").empty()) return fail(400, "blocked_id is required");
  return std::nullopt;
}

bool blockedBy(const Json& entry, const Identity& me, const std::string& name) {
  return entry.value("user_id", Json()) == me.userId &&
         sameName(entry.value("blocked_username", ""), name);
}

Reply blockUser(const Request& request, DevState& state) {
  if (auto refused = refuseBlockBody(request)) return *refused;
  const Identity& me = request.identity();
  const std::string name = text(request.body, "blocked_id");
  const bool known = std::any_of(state.messengerBlocked.begin(), state.messengerBlocked.end(),
                                 [&](const Json& e) { return blockedBy(e, me, name); });
  if (!known) {
    state.messengerBlocked.push_back(Json{
        {"user_id", me.userId}, {"blocked_username", name}, {"blocked_at", messengerStamp(0)}});
  }
  return created(Json{{"message", "User blocked"}});
}

Reply unblockUser(const Request& request, DevState& state) {
  if (auto refused = refuseBlockBody(request)) return *refused;
  const Identity& me = request.identity();
  const std::string name = text(request.body, "blocked_id");
  auto& blocked = state.messengerBlocked;
  const auto it = std::find_if(blocked.begin(), blocked.end(),
                               [&](const Json& e) { return blockedBy(e, me, name); });
  if (it == blocked.end()) return fail(404, "User is not blocked");
  blocked.erase(it);
  return ok(Json{{"message", "User unblocked"}});
}

// The caller took part in the order's chat, or is named a party of it.
bool orderParty(const DevState& state, std::int64_t order, const std::string& username) {
  for (const Json& message : state.messengerMessages) {
    if (orderOf(message) != order) continue;
    if (sameName(text(message, "sender"), username) ||
        sameName(text(message, "receiver"), username)) {
      return true;
    }
  }
  for (const char* file : {"messenger.json", kDriverMessagesFile}) {
    const Json& fixture = state.fixtures.file(file);
    if (!fixture.is_object() || !fixture.contains("order_parties")) continue;
    for (const Json& party : fixture["order_parties"]) {
      if (party.value("order_id", Json()) != order) continue;
      for (const Json& name : party.value("parties", Json::array())) {
        if (name.is_string() && sameName(name.get<std::string>(), username)) return true;
      }
    }
  }
  return false;
}

// A stored message as the driver's screens read it: the text always under `message_text`.
Json shownMessage(Json message) {
  if (!message.contains("message_text")) message["message_text"] = bodyOf(message);
  return message;
}

bool between(const Json& message, const std::string& a, const std::string& b) {
  const std::string sender = text(message, "sender");
  const std::string receiver = text(message, "receiver");
  return (sameName(sender, a) && sameName(receiver, b)) ||
         (sameName(sender, b) && sameName(receiver, a));
}

// Messages between the caller and a partner, of one order or, with order 0, direct ones.
Reply userMessages(const Request& request, DevState& state) {
  if (auto refused = refuseOtherName(request, request.param("me"))) return *refused;
  const std::string me = request.identity().username;
  const std::string partner = request.param("partner");
  const auto order = idFromJson(Json(request.queryValue("order_id").value_or("0")));
  if (!order) return fail(400, "Invalid order id");
  Json messages = Json::array();
  for (const Json& message : state.messengerMessages) {
    if (orderOf(message) == *order && between(message, me, partner)) {
      messages.push_back(shownMessage(message));
    }
  }
  return ok(Json{{"messages", std::move(messages)}});
}

Reply orderMessages(const Request& request, DevState& state) {
  const auto order = idFromJson(Json(request.param("id")));
  if (!order || *order == 0) return fail(400, "Invalid order id");
  if (!orderParty(state, *order, request.identity().username)) return fail(403, "Access denied");
  Json messages = Json::array();
  for (const Json& message : state.messengerMessages) {
    if (orderOf(message) == *order) messages.push_back(shownMessage(message));
  }
  return ok(Json{{"messages", std::move(messages)}});
}

Reply directMessages(const Request& request, DevState& state) {
  if (auto refused = refuseOtherName(request, request.param("me"))) return *refused;
  const std::string me = request.identity().username;
  const std::string partner = request.param("partner");
  const std::optional<std::string> type = request.queryValue("user_type");
  Json messages = Json::array();
  for (const Json& message : state.messengerMessages) {
    if (orderOf(message) != 0 || !between(message, me, partner)) continue;
    if (type && !type->empty()) {
      const bool fromPartner = sameName(text(message, "sender"), partner);
      const std::string kind =
          partnerKind(text(message, fromPartner ? "sender_type" : "receiver_type"));
      if (kind != partnerKind(*type)) continue;
    }
    messages.push_back(shownMessage(message));
  }
  return ok(Json{{"messages", std::move(messages)}});
}

Reply sharedOrders(const Request& request, DevState& state) {
  if (auto refused = refuseOtherName(request, request.param("me"))) return *refused;
  const std::string me = request.identity().username;
  const std::string partner = request.param("partner");
  std::set<std::int64_t> orders;
  for (const Json& message : state.messengerMessages) {
    const std::int64_t order = orderOf(message);
    if (order != 0 && orderParty(state, order, me) && orderParty(state, order, partner)) {
      orders.insert(order);
    }
  }
  Json list = Json::array();
  for (const std::int64_t order : orders) list.push_back(Json{{"order_id", order}});
  return ok(Json{{"orders", std::move(list)}});
}

Reply postDirectMessage(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (auto refused = refuseOtherName(request, text(request.body, "sender"))) return *refused;
  const std::string receiver = text(request.body, "receiver");
  const std::string body = text(request.body, "message_text");
  if (receiver.empty() || body.empty()) return fail(400, "receiver and message_text are required");
  std::int64_t next = 1;
  for (const Json& message : state.messengerMessages) {
    if (const auto id = idFromJson(message.value("id", Json()))) next = std::max(next, *id + 1);
  }
  const std::string now = messengerStamp(0);
  Json message{{"id", next},
               {"sender", me.username},
               {"receiver", receiver},
               {"message", body},
               {"message_text", body},
               {"message_type", "text"},
               {"sender_type", text(request.body, "sender_type")},
               {"receiver_type", text(request.body, "receiver_type")},
               {"order_id", nullptr},
               {"isRead", false},
               {"created_at", now},
               {"sentAt", now}};
  state.messengerMessages.push_back(message);
  return created(Json{{"message", std::move(message)}});
}

Reply markOrderRead(const Request& request, DevState& state) {
  const auto order = idFromJson(Json(request.param("id")));
  if (!order || *order == 0) return fail(400, "Invalid order id");
  const std::string& me = request.identity().username;
  if (!orderParty(state, *order, me)) return fail(403, "Access denied");
  int marked = 0;
  for (Json& message : state.messengerMessages) {
    if (orderOf(message) == *order && sameName(text(message, "receiver"), me) &&
        !message.value("isRead", false)) {
      message["isRead"] = true;
      ++marked;
    }
  }
  return ok(Json{{"marked", marked}});
}

Reply markDirectRead(const Request& request, DevState& state) {
  if (auto refused = refuseOtherName(request, request.param("me"))) return *refused;
  const std::string& me = request.identity().username;
  const std::string partner = request.param("partner");
  int marked = 0;
  for (Json& message : state.messengerMessages) {
    if (orderOf(message) == 0 && sameName(text(message, "sender"), partner) &&
        sameName(text(message, "receiver"), me) && !message.value("isRead", false)) {
      message["isRead"] = true;
      ++marked;
    }
  }
  return ok(Json{{"marked", marked}});
}

}  // namespace

void seedDriverMessages(DevState& state) {
  for (Json message : driverMessagesList(state, "messages")) {
    if (message.contains("minutes_ago")) {
      message["created_at"] = messengerStamp(message["minutes_ago"].get<double>() * 60);
      message["sentAt"] = message["created_at"];
      message.erase("minutes_ago");
    }
    state.messengerMessages.push_back(std::move(message));
  }
  for (Json entry : driverMessagesList(state, "blocked_users")) {
    if (entry.contains("hours_ago")) {
      entry["blocked_at"] = messengerStamp(entry["hours_ago"].get<double>() * 3600);
      entry.erase("hours_ago");
    }
    state.messengerBlocked.push_back(std::move(entry));
  }
}

void addDriverMessages(Router& router) {
  const RouteOptions required{.body = BodyRule::Required};
  router.get("/api/messages/user/:user", &conversationSummaries);
  router.get("/api/messages/user/:me/:partner", &userMessages);
  router.get("/api/messages/orders/:id/messages", &orderMessages);
  router.get("/api/messages/direct/:me/:partner", &directMessages);
  router.get("/api/messages/shared-orders/:me/:partner", &sharedOrders);
  router.post("/api/messages/direct", required, &postDirectMessage);
  router.post("/api/messages/orders/:id/mark-read", &markOrderRead);
  router.post("/api/messages/direct/:me/:partner/mark-read", &markDirectRead);
  router.get("/api/users/profile/:user", &userProfileByName);
  router.get("/api/users/profile-by-email/:email", &userProfileByEmail);
  router.get("/api/blocked-users/:user", &blockedUsers);
  router.post("/api/blocked-users/block", required, &blockUser);
  router.post("/api/blocked-users/unblock", required, &unblockUser);
}

}  // namespace tellumo::devserver::endpoints
