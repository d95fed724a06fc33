// Chat messages between sellers, buyers and drivers, partner avatars, blocked users, the chat
// attachments and the assistant. Messages are kept in memory; a fixture's `minutes_ago` becomes
// `sentAt` when the state is seeded, so ages stay fresh in every run.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

// Formats the moment secondsAgo seconds before now as a UTC timestamp with milliseconds. Storing a
// message passes 0. Seeding passes an age converted to seconds, so 5 minutes arrives as 300.
std::string messengerStamp(double secondsAgo) {
  // Seconds are scaled to milliseconds before the cast to an integer, so 1.5 becomes 1500 ms.
  // Casting first would lose the half second.
  const auto at = std::chrono::system_clock::now() -
                  std::chrono::milliseconds(static_cast<long long>(secondsAgo * 1000));
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  const long long millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  // tm counts years from 1900 and months from 0, hence the two additions: tm_year 124 and tm_mon 0
  // print as 2024-01. For a moment before 1970 the remainder can be negative. It is then printed
  // as 000, because a minus sign would break the three-digit field.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                millis < 0 ? 0 : millis);
  return text;
}

namespace {

constexpr const char* kMessengerFile = "messenger.json";

// Returns the named array of the fixture file, or a shared empty array when the file is not an
// object, the key is absent or its value is not an array. Callers can therefore loop over the
// result without checks. The empty array is static because the function returns a reference, which
// would dangle on a local.
const Json& messengerList(const DevState& state, const char* name) {
  static const Json empty = Json::array();
  const Json& file = state.fixtures.file(kMessengerFile);
  if (!file.is_object()) return empty;
  const auto it = file.find(name);
  return it != file.end() && it->is_array() ? *it : empty;
}

// Compares user names without regard to ASCII case, so "Anna" equals "anna". An empty first name
// matches nothing, not even another empty one. That keeps records with a missing name from
// matching an empty request value.
bool messengerSameName(const std::string& a, const std::string& b) {
  return !a.empty() && lowerAscii(a) == lowerAscii(b);
}

bool messengerInvolves(const Json& message, const std::string& username) {
  return messengerSameName(text(message, "sender"), username) ||
         messengerSameName(text(message, "receiver"), username);
}

// Gives no value when the message has no order_id or when idFromJson cannot read it. An empty
// optional is unequal to any order number, so such messages drop out of the order comparisons.
std::optional<std::int64_t> messengerOrderOf(const Json& message) {
  const auto it = message.find("order_id");
  if (it == message.end()) return std::nullopt;
  return idFromJson(*it);
}

// Takes one more than the highest id present, starting at 1: stored ids 3 and 7 give 8, and an
// empty list gives 1. Entries whose id cannot be read are passed over. The fixture's ids count
// too, so new messages continue after the seeded ones.
std::int64_t messengerNextId(const DevState& state) {
  std::int64_t next = 1;
  for (const Json& message : state.messengerMessages) {
    if (const auto id = idFromJson(message.value("id", Json()))) next = std::max(next, *id + 1);
  }
  return next;
}

// The caller took part in the order's chat.
bool messengerOrderParty(const DevState& state, std::int64_t order, const std::string& username) {
  // One earlier message of the order, sent or received, is enough to make the user a party.
  for (const Json& message : state.messengerMessages) {
    if (messengerOrderOf(message) == order && messengerInvolves(message, username)) return true;
  }
  // The fixture's order_parties lets people into a chat that has no messages yet. Here order_id
  // has to be a JSON number, since a string such as "12" does not equal the number 12. The names
  // are compared without regard to case.
  for (const Json& party : messengerList(state, "order_parties")) {
    if (party.value("order_id", Json()) == order) {
      for (const Json& name : party.value("parties", Json::array())) {
        if (name.is_string() && messengerSameName(name.get<std::string>(), username)) return true;
      }
    }
  }
  return false;
}

// The path value is text, so it is wrapped as a JSON string for idFromJson. The callers answer 400
// when no number comes out.
std::optional<std::int64_t> messengerOrderParam(const Request& request) {
  return idFromJson(Json(request.param("id")));
}

// Completes a message and appends it. The id, both timestamps and isRead are set here and
// overwrite whatever the caller put there. The id has to be taken before the append because it is
// worked out from the stored list. The returned copy equals the stored record, so the reply shows
// the client its id and time.
Json messengerStore(DevState& state, Json message) {
  message["id"] = messengerNextId(state);
  const std::string now = messengerStamp(0);
  message["sentAt"] = now;
  message["created_at"] = now;
  message["isRead"] = false;
  state.messengerMessages.push_back(message);
  return message;
}

Reply messengerAll(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  Json messages = Json::array();
  for (const Json& message : state.messengerMessages) {
    if (messengerInvolves(message, me.username)) messages.push_back(message);
  }
  return ok(Json{{"messages", std::move(messages)}});
}

Reply messengerOrderMessages(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const auto order = messengerOrderParam(request);
  if (!order) return fail(400, "Invalid order id");
  if (!messengerOrderParty(state, *order, me.username)) return fail(403, "Access denied");
  Json messages = Json::array();
  // Once the caller counts as a party, the whole chat of the order is returned, including messages
  // exchanged between other people on it.
  for (const Json& message : state.messengerMessages) {
    if (messengerOrderOf(message) == order) messages.push_back(message);
  }
  return ok(Json{{"messages", std::move(messages)}});
}

// A user's text message as both send routes store it; each adds the kinds and the order.
Json messengerTextMessage(const std::string& sender, const std::string& receiver,
                          const std::string& body) {
  // The text is stored under both message and message_text. The two send routes take it under
  // different names, and a reader of either field finds it.
  Json message = Json::object();
  message["sender"] = sender;
  message["receiver"] = receiver;
  message["message"] = body;
  message["message_text"] = body;
  message["message_type"] = "text";
  message["type"] = "user";
  return message;
}

Reply messengerPostOrderMessage(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const auto order = messengerOrderParam(request);
  if (!order) return fail(400, "Invalid order id");
  const std::string sender = text(request.body, "sender");
  // The body has to name the caller as sender, in any letter case. What is stored below is
  // me.username, so the account's own spelling ends up in the list and not the one the client
  // typed.
  if (!messengerSameName(sender, me.username)) return fail(403, "Access denied");
  if (!messengerOrderParty(state, *order, me.username)) return fail(403, "Access denied");
  const std::string body = text(request.body, "message_text");
  const std::string receiver = text(request.body, "receiver");
  if (body.empty() || receiver.empty()) return fail(400, "message_text and receiver are required");
  Json message = messengerTextMessage(me.username, receiver, body);
  // A sender_type from the body is kept as sent. The caller's role fills it in when the field is
  // missing or empty.
  message["sender_type"] = text(request.body, "sender_type").empty()
                               ? (me.isDriver() ? "driver" : "business")
                               : text(request.body, "sender_type");
  message["receiver_type"] =
      text(request.body, "receiver_type").empty() ? "user" : text(request.body, "receiver_type");
  message["order_id"] = *order;
  return created(Json{{"message", messengerStore(state, std::move(message))}});
}

Reply messengerSend(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  // The driver's order chat sends its own body to the same route.
  if (me.isDriver() && !request.body.contains("receiver_id") && request.body.contains("order_id")) {
    // This branch leaves the messenger's list alone: the message goes to movexaOrderMessages, with
    // the board's own checks and size limit. A body that has receiver_id stays on the path below,
    // even when a driver sends it.
    return boardSendOrderMessage(request, state);
  }
  const Json senderId = request.body.value("sender_id", Json());
  // sender_id may be the caller's user name as a string or an id that belongs to the caller.
  // Anything else is refused before the remaining fields are looked at.
  const bool mine =
      (senderId.is_string() && messengerSameName(senderId.get<std::string>(), me.username)) ||
      me.owns(senderId);
  if (!mine) return fail(403, "Access denied");
  const std::string receiver = text(request.body, "receiver_id");
  const std::string body = text(request.body, "message");
  if (body.empty() || receiver.empty()) return fail(400, "message and receiver_id are required");
  // A missing order_id defaults to 0, which stands for a conversation without an order. For 0, or
  // a value idFromJson cannot read, the party check is skipped and the message is stored with
  // order_id 0.
  const auto order = idFromJson(request.body.value("order_id", Json(0)));
  if (order && *order != 0 && !messengerOrderParty(state, *order, me.username)) {
    return fail(403, "Access denied");
  }
  Json message = messengerTextMessage(me.username, receiver, body);
  message["sender_type"] = me.isDriver() ? "driver" : "business";
  // The request calls this field recipient_type, while the stored message calls it receiver_type.
  message["receiver_type"] =
      text(request.body, "recipient_type").empty() ? "user" : text(request.body, "recipient_type");
  message["order_id"] = order.value_or(0);
  return created(Json{{"message", messengerStore(state, std::move(message))}});
}

// The first profile of the list whose `key` matches `value`, with only the `shown` fields;
// `missing` as a 404 when there is none.
Reply messengerPublicProfile(const DevState& state, const char* list, const char* key,
                             const std::string& value, std::initializer_list<const char*> shown,
                             const char* missing) {
  for (const Json& profile : messengerList(state, list)) {
    // A profile without the key yields an empty string, which messengerSameName refuses. An empty
    // search value therefore does not pick up an incomplete profile.
    if (!messengerSameName(profile.value(key, ""), value)) continue;
    Json data = Json::object();
    for (const char* field : shown) {
      // Fields the profile lacks are left out of the answer instead of being sent as null. The
      // check is also required because operator[] on a const Json object must not be used with an
      // absent key.
      if (profile.contains(field)) data[field] = profile[field];
    }
    return ok(Json{{"data", std::move(data)}});
  }
  return fail(404, missing);
}

// Public avatar fields only: no e-mail, phone or address.
constexpr std::initializer_list<const char*> kDriverShown = {"username", "firstName", "lastName",
                                                             "profileImage"};

Reply messengerDriverData(const Request& request, DevState& state) {
  const std::string name = request.param("name");
  // The caller's own record in full; of other drivers only what a chat shows.
  if (std::optional<Reply> own = ownDriverUserData(request, state, name)) return *std::move(own);
  // Reached when ownDriverUserData returned nothing for this name. The answer is then cut down to
  // the fields in kDriverShown.
  return messengerPublicProfile(state, "driver_profiles", "username", name, kDriverShown,
                                "Driver not found");
}

Reply messengerDriverDataByEmail(const Request& request, DevState& state) {
  return messengerPublicProfile(state, "driver_profiles", "email", request.param("email"),
                                kDriverShown, "Driver not found");
}

Reply messengerBusinessProfile(const Request& request, DevState& state) {
  return messengerPublicProfile(state, "business_profiles", "username", request.param("name"),
                                {"username", "businessName", "firstName", "lastName", "profilePic",
                                 "businessLogo", "isBusiness"},
                                "Business not found");
}

Reply messengerBlocked(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  Json blocked = Json::array();
  for (const Json& entry : state.messengerBlocked) {
    if (entry.value("user_id", Json()) == me.userId) {
      // Works on a copy, so user_id disappears from the answer but stays in the stored entry,
      // where this filter and messengerUnblock need it.
      Json shown = entry;
      shown.erase("user_id");
      blocked.push_back(std::move(shown));
    }
  }
  return ok(Json{{"blocked_users", std::move(blocked)}});
}

Reply messengerUnblock(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const std::string name = text(request.body, "blocked_username");
  if (name.empty()) return fail(400, "blocked_username is required");
  // Removes the first entry that belongs to the caller and carries the name in any letter case.
  // The same name in another user's list is untouched. Returning straight after the erase matters,
  // because the iterator is invalid from then on.
  for (auto it = state.messengerBlocked.begin(); it != state.messengerBlocked.end(); ++it) {
    if (it->value("user_id", Json()) == me.userId &&
        messengerSameName(it->value("blocked_username", ""), name)) {
      state.messengerBlocked.erase(it);
      return ok(Json{{"message", "User unblocked"}});
    }
  }
  return fail(404, "User is not blocked");
}

// Drops a single leading @, so "@anna" becomes "anna" and "@@anna" becomes "@anna".
std::string messengerStripAt(std::string name) {
  if (!name.empty() && name.front() == '@') name.erase(0, 1);
  return name;
}

// The assistant: an answer that names what it was told, so clients can see their context
// arrived. Two prompts give the answers clients must survive: "#empty" an empty object,
// "#details" a 500 that explains itself.
Reply messengerAssistant(const Request& request, DevState&) {
  const Identity& me = request.identity();
  const std::string username = messengerStripAt(text(request.body, "username"));
  // The username is optional, but one that is given has to be the caller's, with or without the @.
  if (!username.empty() && !messengerSameName(username, me.username)) {
    return fail(403, "Access denied");
  }
  const std::string message = text(request.body, "message");
  if (message.empty()) return fail(400, "message is required");
  if (message == "#empty") {
    Reply reply;
    reply.body = Json::object();
    return reply;
  }
  if (message == "#details") {
    Reply reply = fail(500, "Assistant failed");
    reply.body["details"] = "The assistant is resting";
    return reply;
  }
  const Json history = request.body.value("history", Json::array());
  const std::string mode = text(request.body, "assistant_mode");
  std::string answer = "You asked: \"" + message + "\". ";
  // Any mode other than "business", a missing one included, gets the driver's wording.
  answer += mode == "business" ? "As your sales assistant, " : "As your driving assistant, ";
  answer += "I will answer in language " + text(request.body, "language") + " with prices in " +
            text(request.body, "currency") + ". I remember " +
            std::to_string(history.is_array() ? history.size() : 0) + " earlier messages.";
  return ok(Json{{"reply", answer}});
}

// Chat attachments as the object store and the upload folder would serve them.
Reply messengerFileReply(const DevState& state, const std::string& path) {
  for (const Json& file : messengerList(state, "files")) {
    // The path must equal the fixture's path in full, prefix included. Callers therefore put
    // "uploads/" or "object-store/" in front before they ask. The bytes come from the fixture
    // entry, either as plain text or decoded from base64, and text wins when both are present.
    if (file.value("path", "") != path) continue;
    std::string bytes;
    if (file.contains("text")) {
      bytes = file.value("text", "");
    } else {
      bytes = fixtureBase64Decode(file.value("base64", ""));
    }
    Reply reply =
        rawReply(200, file.value("content_type", "application/octet-stream"), std::move(bytes));
    reply.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return reply;
  }
  return fail(404, "Not found");
}

}  // namespace

// Looks a file up under the "uploads/" prefix, so "a.png" is searched as "uploads/a.png". A miss
// becomes an empty optional in place of a 404 reply, which leaves the caller free to decide what
// to do next.
std::optional<Reply> messengerUpload(const DevState& state, const std::string& path) {
  Reply reply = messengerFileReply(state, "uploads/" + path);
  if (reply.status == 404) return std::nullopt;
  return reply;
}

void seedMessenger(DevState& state) {
  // The loop variable is a copy, so replacing the relative age does not change the loaded fixture.
  // Messages without minutes_ago keep the timestamps they came with. Entries are appended, so
  // seeding the same state twice would store them twice.
  for (Json message : messengerList(state, "messages")) {
    if (message.contains("minutes_ago")) {
      message["sentAt"] = messengerStamp(message["minutes_ago"].get<double>() * 60);
      message["created_at"] = message["sentAt"];
      message.erase("minutes_ago");
    }
    state.messengerMessages.push_back(std::move(message));
  }
  for (Json entry : messengerList(state, "blocked_users")) {
    if (entry.contains("hours_ago")) {
      // Block entries give their age in hours: 2.5 becomes 9000 seconds before now.
      entry["blocked_at"] = messengerStamp(entry["hours_ago"].get<double>() * 3600);
      entry.erase("hours_ago");
    }
    state.messengerBlocked.push_back(std::move(entry));
  }
}

void addMessenger(Router& router) {
  router.get("/api/messages/all", &messengerAll);
  router.get("/api/messages/orders/:id", &messengerOrderMessages);
  router.post("/api/messages/orders/:id/messages", {.body = BodyRule::Required},
              &messengerPostOrderMessage);
  router.post("/api/messages/send", {.body = BodyRule::Required}, &messengerSend);
  router.get("/api/messages/blocked-users", &messengerBlocked);
  router.del("/api/messages/unblock-user", {.body = BodyRule::Required}, &messengerUnblock);
  // The seller's messenger reads a driver partner's public fields as well.
  router.get("/api/driver/user-data/:name", {.role = Role::Anyone}, &messengerDriverData);
  router.get("/api/driver/user-data-by-email/:email", &messengerDriverDataByEmail);
  router.get("/api/business/profile/:name", &messengerBusinessProfile);
  // The assistant has a seller's mode too.
  router.post("/api/movexa/nubo-ai/chat", {.body = BodyRule::Required, .role = Role::Anyone},
              &messengerAssistant);
  router.get("/object-store/*path", {.access = Access::Public},
             [](const Request& request, DevState& state) {
               // The first store keeps driver chat uploads under its bucket.
               const std::string path = request.param("path");
               const std::string bucket = "tellumo-uploads/";
               // rfind with position 0 tests for a prefix. "tellumo-uploads/a/b.jpg" is first
               // looked up as the driver attachment "a/b.jpg". If there is none, the search goes
               // on in the messenger files with the full path, bucket name included.
               if (path.rfind(bucket, 0) == 0) {
                 if (auto file = driverAttachmentFile(state, path.substr(bucket.size()))) {
                   return *file;
                 }
               }
               return messengerFileReply(state, "object-store/" + path);
             });
}

}  // namespace tellumo::devserver::endpoints
