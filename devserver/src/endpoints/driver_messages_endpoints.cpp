// The driver's Messages tab: one summary per order or direct conversation of the caller, partner
// profiles from the users table, blocks by user name, each conversation's messages, sends and
// read marks. Messages share the messenger's store,
// so a seller and a driver read the same chat.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <httplib.h>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Answers the chat screens from state.messengerMessages, state.messengerBlocked and
// state.accountUploads, which seedDriverMessages extends from the fixture. A conversation has no
// record of its own: handlers rebuild it per request by scanning the messages and telling them
// apart with orderOf, where 0 means a direct chat. Access rests on user names, compared by
// sameName: direct-chat and block handlers use refuseOtherName, order handlers orderParty. A send
// or an upload appends one message, and the read marks set the isRead flag that
// conversationSummaries counts.
constexpr const char* kDriverMessagesFile = "driver_messages.json";
constexpr std::size_t kAttachmentMaxBytes = 10 * 1024 * 1024;

// Both results are const lvalues, so the caller gets a reference and no copy; the empty list is
// static because a local one would be gone on return. A missing or non-array entry reads as an
// empty list, which lets callers loop without a check.
const Json& driverMessagesList(const DevState& state, const char* name) {
  static const Json empty = Json::array();
  const Json& file = state.fixtures.file(kDriverMessagesFile);
  if (!file.is_object()) return empty;
  const auto it = file.find(name);
  return it != file.end() && it->is_array() ? *it : empty;
}

// Letter case is ignored, and an empty name matches nothing, not even another empty one. A message
// or form that lacks a name therefore doesn't pass as the caller's.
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
  // A missing or unreadable order_id also ends up as 0, so such a message is handled as a direct
  // one.
  const auto it = message.find("order_id");
  if (it == message.end()) return 0;
  return idFromJson(*it).value_or(0);
}

std::string bodyOf(const Json& message) {
  const std::string text = endpoints::text(message, "message_text");
  return text.empty() ? endpoints::text(message, "message") : text;
}

// created_at wins over sentAt. conversationSummaries compares the results as text, so its order
// follows time as long as the stamps share one sortable format.
std::string stampOf(const Json& message) {
  const std::string created = text(message, "created_at");
  return created.empty() ? text(message, "sentAt") : created;
}

// The kinds the tab knows: business, movexa (drivers) and user (buyers).
std::string partnerKind(std::string kind) {
  // Two vocabularies meet here, so map both sides before comparing: "driver" and "movexa" come out
  // equal. A kind not listed passes through unchanged.
  if (kind == "driver") return "movexa";
  if (kind == "customer") return "user";
  return kind;
}

// Returns a pointer into the fixture list, not a copy, or null when nothing matches. key picks the
// field to search; the first match wins, and an empty value finds nothing because sameName refuses
// it.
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
  // The blank goes in just when both parts exist, so a last name alone gets no leading space. With
  // neither part the user name stands in.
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
    // Order 42 gives "order_42" whoever wrote the message, while direct chats are split by
    // partner. The prefixes keep a partner named 42, "direct_42", apart from that order.
    const std::string key = order != 0 ? "order_" + std::to_string(order) : "direct_" + partner;
    Conversation& c = byKey[key];
    // With equal stamps the >= lets the later entry in the store win, so the message appended last
    // is shown as the latest.
    if (c.last.is_null() || stampOf(message) >= stampOf(c.last)) c.last = message;
    // Taken from the first message that names the other side and then kept, so an order chat with
    // several partners is shown under one of them.
    if (c.partner.empty()) {
      c.partner = partner;
      c.partnerType = partnerKind(text(message, sent ? "receiver_type" : "sender_type"));
    }
    // Counts incoming messages, and one without isRead is unread. This number, not the total, goes
    // out as message_count.
    if (received && !message.value("isRead", false)) ++c.unread;
  }
  std::vector<const Conversation*> ordered;
  for (const auto& [key, c] : byKey) ordered.push_back(&c);
  // Newest first; conversations with equal stamps keep the map's key order. Sorting pointers
  // avoids moving whole messages, and they stay valid because byKey is not changed after this
  // point.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Conversation* a, const Conversation* b) {
                     return stampOf(a->last) > stampOf(b->last);
                   });
  Json summaries = Json::array();
  for (const Conversation* c : ordered) {
    const std::int64_t order = orderOf(c->last);
    Json summary = Json::object();
    // A direct chat goes out with a null order_id, not with the 0 used inside.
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
  // A fixed list of keys: the email used for a lookup, like other stored fields, stays out of the
  // reply. A key the profile lacks is left out, not sent as null.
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
    // A missing user_id becomes null, which is unequal to a number, so such an entry shows up in
    // nobody's list.
    if (entry.value("user_id", Json()) == request.identity().userId) {
      names.push_back(entry.value("blocked_username", ""));
    }
  }
  return ok(Json{{"blocked_users", std::move(names)}});
}

std::optional<Reply> refuseBlockBody(const Request& request) {
  // Both ids carry user names, not numbers: blocker_id must be the caller's own, and blocked_id
  // names the other user.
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
  // Blocking the same name again, in whatever letter case, adds no second entry but gets the same
  // 201-style answer as the first time.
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
  // blockedBy limits the search to the caller's own entries, so a block set by somebody else also
  // ends here.
  if (it == blocked.end()) return fail(404, "User is not blocked");
  blocked.erase(it);
  return ok(Json{{"message", "User unblocked"}});
}

// The caller took part in the order's chat, or is named a party of it.
bool orderParty(const DevState& state, std::int64_t order, const std::string& username) {
  // Needs an order other than 0. orderOf gives 0 for direct messages, so with 0 anyone who ever
  // had a direct chat would count as a party; the callers rule it out first.
  for (const Json& message : state.messengerMessages) {
    if (orderOf(message) != order) continue;
    if (sameName(text(message, "sender"), username) ||
        sameName(text(message, "receiver"), username)) {
      return true;
    }
  }
  // This finds the parties of an order nobody has written about yet. The contains test has to come
  // before the [] below, which on a const object requires the key to exist.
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
  // Works on its own copy, so the stored message keeps its shape. A message that already has the
  // key is left alone, even when its text is empty.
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
  // Without the parameter "0" stands in and selects the direct messages; order_id=12 selects those
  // of order 12. Text that is no id gets 400 and doesn't fall back to the direct chat.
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
  // 0 has to be refused: it is what orderOf returns for direct messages, so the loop below would
  // collect everyone's direct chats.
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
    // The filter is on the partner's kind, which sits in sender_type or receiver_type depending on
    // who wrote. Both sides go through partnerKind, so user_type=driver also finds messages marked
    // movexa. An absent or empty type filters nothing.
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
  // The set drops repeats and sorts: messages of orders 9, 4 and 9 give 4, 9. An order needs at
  // least one stored message to turn up; a party list alone doesn't bring it in.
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
  // Ids run across the whole shared store, so the next one is the highest plus one: 4 and 9 give
  // 10, an empty store gives 1. Entries with unreadable ids are skipped.
  std::int64_t next = 1;
  for (const Json& message : state.messengerMessages) {
    if (const auto id = idFromJson(message.value("id", Json()))) next = std::max(next, *id + 1);
  }
  const std::string now = messengerStamp(0);
  // Text and time go in under both key names that bodyOf and stampOf look for. The sender is the
  // signed-in name, not the spelling in the body, and the null order_id marks the message as
  // direct.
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
  // Copied into the store first and moved into the reply after; the other way round, an emptied
  // value would be stored.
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
    // Messages the caller sent are left alone, since the flag tells whether the receiver has read
    // them. Already read ones are not counted, so a repeated call answers 0.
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
    // The test for order 0 leaves order chats with the same partner unread until markOrderRead is
    // called for them.
    if (orderOf(message) == 0 && sameName(text(message, "sender"), partner) &&
        sameName(text(message, "receiver"), me) && !message.value("isRead", false)) {
      message["isRead"] = true;
      ++marked;
    }
  }
  return ok(Json{{"marked", marked}});
}

// Changes A to Z alone. Bytes of accented or non-Latin letters stay as they are, so those match
// just in the same case.
std::string searchLower(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  }
  return text;
}

// query must come in lowered already, as just the fields are lowered here. An empty query would
// match any non-empty field, which is why searchAllUsers refuses it.
bool searchMatches(const std::string& query, std::initializer_list<std::string> fields) {
  for (const std::string& field : fields) {
    if (!field.empty() && searchLower(field).find(query) != std::string::npos) return true;
  }
  return false;
}

// Sellers, buyers and drivers whose name or user name holds the query, the caller left out.
Reply searchAllUsers(const Request& request, DevState& state) {
  const std::string query = searchLower(request.queryValue("q").value_or(""));
  if (query.empty()) return fail(400, "q is required");
  const std::string me = request.identity().username;
  Json users = Json::array();
  // Starting with the caller's name is what leaves the caller out. Other names are added once they
  // are a hit, so a matching user profile wins over a driver of the same name, while a profile
  // that fails the query doesn't hide that driver.
  std::set<std::string> seen{searchLower(me)};
  for (const Json& profile : driverMessagesList(state, "user_profiles")) {
    const std::string username = text(profile, "username");
    if (seen.count(searchLower(username))) continue;
    if (!searchMatches(query, {username, text(profile, "first_name"), text(profile, "last_name"),
                               text(profile, "businessName")})) {
      continue;
    }
    seen.insert(searchLower(username));
    const Json business = profile.value("isBusiness", Json(false));
    // The flag may be stored as a boolean or as a number, and the JSON library holds true and 1 to
    // be different values, so both are tested.
    const bool isBusiness = business == Json(true) || business == Json(1);
    Json hit{{"user_id", username},
             {"username", username},
             {"user_type", isBusiness ? "business" : "user"},
             {"first_name", text(profile, "first_name")},
             {"last_name", text(profile, "last_name")}};
    if (isBusiness) hit["business_name"] = text(profile, "businessName");
    const std::string picture = text(profile, isBusiness ? "businessLogo" : "profilePic");
    if (!picture.empty()) hit["profile_picture"] = picture;
    users.push_back(std::move(hit));
  }
  const Json& messenger = state.fixtures.file("messenger.json");
  if (messenger.is_object() && messenger.contains("driver_profiles")) {
    for (const Json& driver : messenger["driver_profiles"]) {
      const std::string username = text(driver, "username");
      if (seen.count(searchLower(username))) continue;
      if (!searchMatches(query, {username, text(driver, "firstName"), text(driver, "lastName")})) {
        continue;
      }
      seen.insert(searchLower(username));
      Json hit{{"user_id", username}, {"username", username}, {"user_type", "movexa"}};
      const std::string picture = text(driver, "profileImage");
      if (!picture.empty()) hit["profileImage"] = picture;
      users.push_back(std::move(hit));
    }
  }
  return ok(Json{{"users", std::move(users)}});
}

// Keeps only letters, digits, dots, dashes and underscores of a client's file name.
std::string attachmentSafeName(const std::string& name) {
  // Other bytes become underscores, so no slash is left, and then leading dots go: "../a b.pdf"
  // turns into ".._a_b.pdf" and then "_a_b.pdf". A name of dots alone ends up empty and becomes
  // "file". Longer names are cut at 80 characters.
  std::string safe;
  for (char ch : name) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_';
    safe += plain ? ch : '_';
  }
  while (!safe.empty() && safe.front() == '.') safe.erase(safe.begin());
  return safe.empty() ? std::string("file") : safe.substr(0, 80);
}

bool attachmentLooksLike(const std::string& kind, const std::string& bytes) {
  // Judges by the first bytes, not by the file name or declared type. Any kind other than pdf is
  // tested as an image, so the caller has to check kind beforehand.
  if (kind == "pdf") return bytes.rfind("%PDF-", 0) == 0;
  const auto starts = [&bytes](std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.compare(0, magic.size(), magic) == 0;
  };
  // RIFF also opens other formats, so WEBP is looked for at byte 8. The size test comes first
  // because compare throws when its position lies past the end.
  return starts("\xFF\xD8\xFF") || starts("\x89PNG") || starts("GIF8") ||
         (starts("RIFF") && bytes.size() > 12 && bytes.compare(8, 4, "WEBP") == 0);
}

// A photo or PDF for an order chat (order 0: the direct chat with `receiver`): the file is kept
// under /uploads/chat-attachments/ and the message that shows it is created.
Reply uploadAttachment(const Request& request, DevState& state) {
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart upload");
  }
  const auto field = [&request](const char* name) {
    return request.raw->has_file(name) ? request.raw->get_file_value(name).content : std::string();
  };
  if (auto refused = refuseOtherName(request, field("sender"))) return *refused;
  const auto order = idFromJson(Json(request.param("id")));
  if (!order) return fail(400, "Invalid order id");
  const std::string me = request.identity().username;
  const std::string receiver = field("receiver");
  // Order 0 skips the party test and needs a receiver instead; for a real order the receiver may
  // stay empty.
  if (*order != 0 && !orderParty(state, *order, me)) return fail(403, "Access denied");
  if (*order == 0 && receiver.empty()) return fail(400, "receiver is required");
  const std::string kind = field("message_type");
  if (kind != "image" && kind != "pdf") return fail(400, "message_type must be image or pdf");
  const auto file = request.raw->files.find("file");
  if (file == request.raw->files.end() || file->second.filename.empty()) {
    return fail(400, "file is required");
  }
  if (file->second.content.size() > kAttachmentMaxBytes) {
    return fail(413, "File must be at most 10MB");
  }
  if (!attachmentLooksLike(kind, file->second.content)) {
    return fail(400, kind == "pdf" ? "Only PDF files are accepted" : "Only images are accepted");
  }
  std::int64_t next = 1;
  for (const Json& message : state.messengerMessages) {
    if (const auto id = idFromJson(message.value("id", Json()))) next = std::max(next, *id + 1);
  }
  // The message id in the name keeps two uploads of the same file apart: with 11 as the highest
  // id, photo.png is kept as chat-12-photo.png. The form's file_name, when given, goes before the
  // name of the uploaded part.
  const std::string name =
      "chat-" + std::to_string(next) + "-" +
      attachmentSafeName(field("file_name").empty() ? file->second.filename : field("file_name"));
  const std::string type = kind == "pdf" ? "application/pdf" : file->second.content_type;
  // The key has no /uploads/ in front, while the url in the message does. The prefix test in
  // driverAttachmentFile expects the key's form.
  state.accountUploads["chat-attachments/" + name] =
      DevState::AccountUpload{type, file->second.content};
  const std::string url = "/uploads/chat-attachments/" + name;
  const std::string now = messengerStamp(0);
  Json message{{"id", next},
               {"sender", me},
               {"receiver", receiver},
               {"message", url},
               {"message_text", url},
               {"message_type", kind},
               {"file_url", url},
               {"file_name", field("file_name")},
               {"file_size", file->second.content.size()},
               {"file_mimetype", type},
               {"sender_type", field("sender_type")},
               {"receiver_type", field("receiver_type")},
               {"order_id", *order == 0 ? Json(nullptr) : Json(*order)},
               {"isRead", false},
               {"created_at", now},
               {"sentAt", now}};
  state.messengerMessages.push_back(message);
  return created(Json{{"message", std::move(message)}});
}

// An uploaded attachment as the public stores and the backend's second folder serve it.
Reply attachmentFile(const DevState& state, const std::string& path) {
  if (auto uploaded = accountUploadedFile(state, path)) return *uploaded;
  if (auto chatFile = messengerUpload(state, path)) return *chatFile;
  return fail(404, "Not found");
}

}  // namespace

// nullopt covers both a path outside chat-attachments/ and a file that isn't found, so a caller
// can't tell the two apart and gets no 404 reply from here.
std::optional<Reply> driverAttachmentFile(const DevState& state, const std::string& path) {
  const std::string prefix = "chat-attachments/";
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
  Reply reply = attachmentFile(state, path);
  if (reply.status == 404) return std::nullopt;
  return reply;
}

void seedDriverMessages(DevState& state) {
  for (Json message : driverMessagesList(state, "messages")) {
    if (message.contains("minutes_ago")) {
      // messengerStamp takes an age in seconds, so 90 minutes go in as 5400. Relative ages keep
      // the demo's chats recent at each start; the helper key is erased so that it doesn't reach
      // the stored message.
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
  // Attachments the demo's messages point to, served like uploads of the run.
  for (const Json& file : driverMessagesList(state, "files")) {
    // text wins over base64 when an entry has both, and a repeated path replaces the earlier file.
    // Paths need the form uploadAttachment uses for its keys, such as chat-attachments/name.
    state.accountUploads[file.value("path", "")] = DevState::AccountUpload{
        file.value("content_type", "application/octet-stream"),
        file.contains("text") ? file.value("text", "")
                              : fixtureBase64Decode(file.value("base64", ""))};
  }
}

void addDriverMessages(Router& router) {
  // Goes to the routes whose handlers read request.body. uploadAttachment is registered without
  // it, as it takes its form from request.raw.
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
  router.post("/api/messages/orders/:id/upload", &uploadAttachment);
  router.get("/api/search/all-users", &searchAllUsers);
  // Downloads work without a signed-in user, and attachmentFile asks for no identity. The second
  // route puts chat-attachments/ back in front of the file name, so both routes look up the same
  // kind of path.
  const RouteOptions open{.access = Access::Public};
  router.get("/backend/uploads/*path", open, [](const Request& request, DevState& state) {
    return attachmentFile(state, request.param("path"));
  });
  router.get("/object-store-2/chat-attachments/:file", open,
             [](const Request& request, DevState& state) {
               return attachmentFile(state, "chat-attachments/" + request.param("file"));
             });
  router.get("/api/blocked-users/:user", &blockedUsers);
  router.post("/api/blocked-users/block", required, &blockUser);
  router.post("/api/blocked-users/unblock", required, &unblockUser);
}

}  // namespace tellumo::devserver::endpoints
