// Driver groups: the caller's groups, join codes, founding, joining, leaving, the host role,
// deleting, the group picture and the group chat. Bodies and paths may name the caller by user
// name, e-mail, user id or driver id; a request that names anyone else is refused.
#include <httplib.h>

#include <string>

#include "endpoints/account_security.h"
#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// 5242880 bytes; a picture of exactly that size is still accepted.
constexpr std::size_t kGroupsImageMaxBytes = 5 * 1024 * 1024;
// Compared with std::string::size(), which counts bytes: in UTF-8 a letter such as é uses two of
// them. The same goes for the name limit.
constexpr std::size_t kGroupsMessageMaxChars = 4000;
constexpr std::size_t kGroupsNameMaxChars = 80;

const Identity& groupsDriver(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// Turns an id into text whether it was sent as 42 or "42". Missing ids and other types become
// empty, which groupsIsCaller and groupsFind both treat as no match.
std::string groupsIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return {};
}

// Whether `name` is one of the caller's names.
bool groupsIsCaller(const Request& request, const DevState& state, const std::string& name) {
  const Identity& me = groupsDriver(request);
  // Also keeps an empty name from matching an account whose e-mail is empty.
  if (name.empty()) return false;
  if (name == me.username || me.owns(Json(name))) return true;
  const User* user = state.users.byId(me.userId);
  return user && name == user->email;
}

void groupsRequireCaller(const Request& request, const DevState& state, const std::string& name) {
  if (!groupsIsCaller(request, state, name)) throw HttpError(403, "Access denied");
}

// Answers for the caller only; there is no way here to ask about another user, since stored ids
// can't be resolved to accounts.
bool groupsIsMember(const Request& request, const DevState& state, const Json& group) {
  for (const Json& member : group.value("members", Json::array())) {
    if (groupsIsCaller(request, state, groupsIdText(member.value("userId", Json())))) return true;
  }
  return false;
}

// hostUserId decides who the host is. The isHost flags in the member list are for display and must
// be kept in step with it.
bool groupsIsHost(const Request& request, const DevState& state, const Json& group) {
  return groupsIsCaller(request, state, groupsIdText(group.value("hostUserId", Json())));
}

// The pointer leads into state.movexaGroups and must not be used after a group is added or erased.
Json* groupsFind(DevState& state, const std::string& groupId) {
  for (Json& group : state.movexaGroups) {
    // A group without a groupId reads as "", so the empty test stops a request without an id from
    // finding it.
    if (!groupId.empty() && group.value("groupId", "") == groupId) return &group;
  }
  return nullptr;
}

// Used by groupsCreate and groupsJoin to hold each driver to one group at a time.
bool groupsInAny(const Request& request, const DevState& state) {
  for (const Json& group : state.movexaGroups) {
    if (groupsIsMember(request, state, group)) return true;
  }
  return false;
}

// Codes stay text throughout, so leading zeros count: "00012345" is valid and differs from
// "12345", which is refused.
bool groupsIsJoinCode(const std::string& code) {
  if (code.size() != 8) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// For "  Night crew \n" the first kept index is 2 and the last 11, so 10 characters remain. Once a
// non-blank character is found, the search from the end can't fail.
std::string groupsTrim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only a picture this server stored for a group: members' screens load it without asking.
Json groupsOwnPicture(const DevState& state, const Json& image) {
  if (!image.is_string()) return Json();
  const std::string& url = image.get_ref<const std::string&>();
  const std::string prefix = "/uploads/";
  if (url.rfind(prefix + "group-images/", 0) != 0) return Json();
  // accountUploads is keyed by the path without "/uploads/", so the prefix is cut off before the
  // lookup.
  return state.accountUploads.count(url.substr(prefix.size())) ? image : Json();
}

// A group as its members see it: without the chat, with the count and the caller's role.
Json groupsShown(const Request& request, const DevState& state, const Json& group) {
  // Works on a copy, because the chat is erased from it below while the stored group must keep its
  // messages.
  Json shown = group;
  // The list shows the newest line of the chat, not the chat.
  const Json messages = group.value("messages", Json::array());
  // An empty chat adds neither lastMessage nor lastMessageTime, unless the stored group has such
  // keys itself.
  if (messages.is_array() && !messages.empty() && messages.back().is_object()) {
    shown["lastMessage"] = messages.back().value("message_text", Json(""));
    shown["lastMessageTime"] = messages.back().value("created_at", Json());
  }
  shown.erase("messages");
  shown["memberCount"] = shown.value("members", Json::array()).size();
  // Depends on who asks, so it is worked out for each request and replaces nothing in the stored
  // group.
  shown["isHost"] = groupsIsHost(request, state, group);
  return shown;
}

Reply groupsOfUser(const Request& request, DevState& state) {
  groupsRequireCaller(request, state, request.param("user"));
  Json groups = Json::array();
  for (const Json& group : state.movexaGroups) {
    if (groupsIsMember(request, state, group)) groups.push_back(groupsShown(request, state, group));
  }
  return ok(Json{{"groups", groups}});
}

Reply groupsCheckCode(const Request& request, DevState& state) {
  groupsDriver(request);
  const std::string code = request.param("code");
  // Malformed codes are refused before the probe is counted, so a typing error of the wrong length
  // costs the caller nothing.
  if (!groupsIsJoinCode(code)) return fail(400, "A join code has 8 digits");
  // Either answer tells whether a group uses the code.
  if (auto refused = refuseJoinCodeProbe(state, request)) return *refused;
  // Counted before the search, whatever its outcome. groupsJoin differs: it counts only codes that
  // match no group.
  countJoinCodeProbe(state, request);
  for (const Json& group : state.movexaGroups) {
    if (group.value("joinCode", "") == code) return ok(Json{{"available", false}});
  }
  return ok(Json{{"available", true}});
}

// All checks come before the group is built, so a refusal leaves the state as it was. The host is
// stored under the same text the client sent as hostUserId.
Reply groupsCreate(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string host = groupsIdText(body.value("hostUserId", Json()));
  groupsRequireCaller(request, state, host);
  const std::string name = groupsTrim(
      body.value("name", Json()).is_string() ? body["name"].get<std::string>() : std::string());
  // The limit applies to the trimmed name, so 80 characters with spaces around them still pass.
  if (name.empty() || name.size() > kGroupsNameMaxChars)
    return fail(400, "A group name is required");
  const std::string code = body.value("joinCode", Json()).is_string()
                               ? body["joinCode"].get<std::string>()
                               : std::string();
  if (!groupsIsJoinCode(code)) return fail(400, "A join code has 8 digits");
  if (groupsInAny(request, state)) return fail(403, "Already in a group");
  // Codes must be unique because groupsJoin finds a group by its code alone.
  for (const Json& group : state.movexaGroups) {
    if (group.value("joinCode", "") == code) return fail(409, "Join code already in use");
  }
  // The display name is free text from the client and falls back to the user name; it plays no
  // part in access checks.
  const Json hostName = body.value("hostName", Json()).is_string()
                            ? body["hostName"]
                            : Json(request.identity().username);
  const Json image = body.value("groupImage", Json());
  const std::string now = utcNowIso();
  // The founder is the only member, whatever the body lists.
  Json group{{"groupId", "grp-" + crypto::toHex(crypto::randomBytes(6))},
             {"name", name},
             {"joinCode", code},
             {"hostUserId", host},
             {"hostName", hostName},
             {"createdAt", now},
             {"groupImage", groupsOwnPicture(state, image)},
             {"members",
              Json::array({Json{
                  {"userId", host}, {"userName", hostName}, {"joinedAt", now}, {"isHost", true}}})},
             {"messages", Json::array()}};
  // Pushes a copy; the reply is then built from the local group, which holds the same data.
  state.movexaGroups.push_back(group);
  return created(Json{{"group", groupsShown(request, state, group)}});
}

Reply groupsJoin(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string userId = groupsIdText(body.value("userId", Json()));
  groupsRequireCaller(request, state, userId);
  const Json code = body.value("joinCode", Json());
  // Asked before the search, so a refused caller learns nothing about the code.
  if (auto refused = refuseJoinCodeProbe(state, request)) return *refused;
  Json* target = nullptr;
  for (Json& group : state.movexaGroups) {
    // A joinCode that isn't a string matches no group and ends as 404.
    if (code.is_string() && group.value("joinCode", "") == code.get<std::string>()) target = &group;
  }
  if (!target) {
    countJoinCodeProbe(state, request);
    return fail(404, "Group not found");
  }
  // Must precede groupsInAny, which is also true for a member of this very group and would answer
  // with the less exact refusal.
  if (groupsIsMember(request, state, *target)) return fail(409, "Already a member of this group");
  if (groupsInAny(request, state)) return fail(403, "Already in another group");
  const Json userName = body.value("userName", Json()).is_string()
                            ? body["userName"]
                            : Json(request.identity().username);
  (*target)["members"].push_back(Json{
      {"userId", userId}, {"userName", userName}, {"joinedAt", utcNowIso()}, {"isHost", false}});
  return ok(Json{{"groupId", (*target)["groupId"]}, {"groupName", (*target)["name"]}});
}

Reply groupsLeave(const Request& request, DevState& state) {
  const Json& body = request.body;
  groupsRequireCaller(request, state, groupsIdText(body.value("userId", Json())));
  Json* group = groupsFind(state, groupsIdText(body.value("groupId", Json())));
  if (!group) return fail(404, "Group not found");
  if (!groupsIsMember(request, state, *group)) return fail(403, "Not a member of this group");
  // The remaining members are collected in a new list and stored at the end. Every entry that
  // names the caller is left out, in whatever form its id was written.
  Json members = Json::array();
  for (const Json& member : (*group)["members"]) {
    if (!groupsIsCaller(request, state, groupsIdText(member.value("userId", Json())))) {
      members.push_back(member);
    }
  }
  if (members.empty()) {
    // Compares addresses, so only this one group goes, even if another had equal content. The
    // pointer is invalid afterwards, hence the immediate return.
    std::erase_if(state.movexaGroups, [group](const Json& g) { return &g == group; });
    return ok(Json{{"deleted", true}});
  }
  // Asked while hostUserId still names the leaver. If someone else is host, the role and the flags
  // stay as they are.
  if (groupsIsHost(request, state, *group)) {
    // The role goes to the member who joined first.
    std::size_t longest = 0;
    // Finds the earliest joinedAt by comparing text, which works for ISO times of one format.
    // Members who joined at 10:05, 09:40 and 10:20 on the same day give index 1. On a tie the
    // earlier entry stays, and a missing time sorts first.
    for (std::size_t i = 1; i < members.size(); ++i) {
      if (members[i].value("joinedAt", "") < members[longest].value("joinedAt", "")) longest = i;
    }
    // All flags are cleared before one is set, so that a single member carries the role whatever
    // the list said before.
    for (Json& member : members) member["isHost"] = false;
    members[longest]["isHost"] = true;
    (*group)["hostUserId"] = groupsIdText(members[longest].value("userId", Json()));
    (*group)["hostName"] = members[longest].value("userName", "");
  }
  (*group)["members"] = std::move(members);
  return ok(Json{{"deleted", false}});
}

// Changes the role without changing membership: the former host stays in the group as an ordinary
// member.
Reply groupsTransferHost(const Request& request, DevState& state) {
  const Json& body = request.body;
  groupsRequireCaller(request, state, groupsIdText(body.value("currentHostId", Json())));
  Json* group = groupsFind(state, groupsIdText(body.value("groupId", Json())));
  if (!group) return fail(404, "Group not found");
  if (!groupsIsHost(request, state, *group)) return fail(403, "Only the host can do this");
  const std::string next = groupsIdText(body.value("newHostId", Json()));
  Json* chosen = nullptr;
  for (Json& member : (*group)["members"]) {
    // Compares with the id text stored in the member list, so newHostId must be sent in the form
    // shown there; a user name doesn't find a member stored under a number.
    if (!next.empty() && groupsIdText(member.value("userId", Json())) == next) chosen = &member;
  }
  // The second test catches the caller under any of their names, so the role can't be passed to
  // oneself.
  if (!chosen || groupsIsCaller(request, state, next)) return fail(400, "Not another member");
  // Clearing has to come before setting chosen, which points into this same list and would
  // otherwise be cleared as well.
  for (Json& member : (*group)["members"]) member["isHost"] = false;
  (*chosen)["isHost"] = true;
  (*group)["hostUserId"] = next;
  (*group)["hostName"] = chosen->value("userName", "");
  return ok(Json{{"hostUserId", next}});
}

Reply groupsDelete(const Request& request, DevState& state) {
  groupsRequireCaller(request, state, groupsIdText(request.body.value("hostId", Json())));
  Json* group = groupsFind(state, request.param("group"));
  if (!group) return fail(404, "Group not found");
  if (!groupsIsHost(request, state, *group)) return fail(403, "Only the host can do this");
  // The chat is stored inside the group and disappears with it.
  std::erase_if(state.movexaGroups, [group](const Json& g) { return &g == group; });
  return ok(Json{{"deleted", true}});
}

// Judges by the leading bytes: JPEG, PNG, GIF and WebP are recognised, and anything shorter than
// its signature fails.
bool groupsLooksLikeImage(const std::string& bytes) {
  const auto starts = [&bytes](std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.compare(0, magic.size(), magic) == 0;
  };
  // RIFF is a container also used for WAV and AVI. Bytes 4 to 7 hold the size, so the format name
  // that identifies WebP starts at byte 8.
  return starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts("GIF8") ||
         (starts("RIFF") && bytes.size() > 12 && bytes.compare(8, 4, "WEBP") == 0);
}

Reply groupsUploadImage(const Request& request, DevState& state) {
  const Identity& me = groupsDriver(request);
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart upload");
  }
  const auto field = request.raw->files.find("userId");
  // The userId field is optional; when it is filled in it must name the caller, but the stored
  // path uses the signed-in id either way.
  if (field != request.raw->files.end() && !field->second.content.empty()) {
    groupsRequireCaller(request, state, field->second.content);
  }
  const auto file = request.raw->files.find("groupImage");
  if (file == request.raw->files.end()) return fail(400, "groupImage is required");
  if (file->second.content.size() > kGroupsImageMaxBytes) {
    return fail(413, "Image must be at most 5 MB");
  }
  // The client labels every picture a JPEG; the bytes decide.
  if (!groupsLooksLikeImage(file->second.content)) return fail(400, "Only images are accepted");
  // For user 7 this gives group-images/group-7- followed by 16 hex digits and .jpg. The random
  // part gives each upload its own path, so a picture already in use by a group isn't replaced.
  const std::string path = "group-images/group-" + std::to_string(me.userId) + "-" +
                           crypto::toHex(crypto::randomBytes(8)) + ".jpg";
  state.accountUploads[path] = DevState::AccountUpload{"image/jpeg", file->second.content};
  // Uploading alone changes no group. The client sends this address as groupImage to groupsCreate,
  // where groupsOwnPicture looks it up.
  return ok(Json{{"imageUrl", "/uploads/" + path}});
}

Reply groupsMessages(const Request& request, DevState& state) {
  groupsDriver(request);
  Json* group = groupsFind(state, request.param("group"));
  if (!group) return fail(404, "Group not found");
  // Membership is checked on each read, so a driver who has left the group can no longer load its
  // chat.
  if (!groupsIsMember(request, state, *group)) return fail(403, "Not a member of this group");
  return ok(Json{{"messages", group->value("messages", Json::array())}});
}

Reply groupsSend(const Request& request, DevState& state) {
  const Json& body = request.body;
  const std::string userId = groupsIdText(body.value("userId", Json()));
  groupsRequireCaller(request, state, userId);
  Json* group = groupsFind(state, groupsIdText(body.value("groupId", Json())));
  if (!group) return fail(404, "Group not found");
  if (!groupsIsMember(request, state, *group)) return fail(403, "Not a member of this group");
  const Json text = body.value("message", Json());
  // Trimming serves only to spot blank messages; the text is stored as sent, and its full length
  // counts toward the limit.
  if (!text.is_string() || groupsTrim(text.get<std::string>()).empty() ||
      text.get<std::string>().size() > kGroupsMessageMaxChars) {
    return fail(400, "A message is required");
  }
  Json& messages = (*group)["messages"];
  // A seeded group may lack the messages key; operator[] then adds it as null, which has to become
  // an array before it is measured and appended to.
  if (!messages.is_array()) messages = Json::array();
  const Json sender = body.value("senderName", Json()).is_string()
                          ? body["senderName"]
                          : Json(request.identity().username);
  // The id is taken before the push, so the first message gets 1. Messages are only appended,
  // which keeps the numbers distinct as long as none are removed.
  Json message{{"id", messages.size() + 1},
               {"sender_id", userId},
               {"sender_name", sender},
               {"message_text", text},
               {"created_at", utcNowIso()}};
  messages.push_back(message);
  return ok(Json{{"message", message}});
}

// The chat page's post: `sender_id` must be the caller, and only members write.
Reply groupsPost(const Request& request, DevState& state) {
  const Json& body = request.body;
  // value() throws on a JSON array or a plain value, so those get a clear 400 first.
  if (!body.is_object()) return fail(400, "A JSON object is required");
  const std::string senderId = groupsIdText(body.value("sender_id", Json()));
  groupsRequireCaller(request, state, senderId);
  Json* group = groupsFind(state, request.param("group"));
  if (!group) return fail(404, "Group not found");
  if (!groupsIsMember(request, state, *group)) return fail(403, "Not a member of this group");
  const Json text = body.value("message_text", Json());
  if (!text.is_string() || groupsTrim(text.get<std::string>()).empty() ||
      text.get<std::string>().size() > kGroupsMessageMaxChars) {
    return fail(400, "A message is required");
  }
  Json& messages = (*group)["messages"];
  if (!messages.is_array()) messages = Json::array();
  const Json name = body.value("sender_name", Json()).is_string()
                        ? body["sender_name"]
                        : Json(request.identity().username);
  Json message{{"id", messages.size() + 1},   {"sender_id", senderId}, {"sender_type", "movexa"},
               {"sender_name", name},         {"message_text", text},  {"message_type", "text"},
               {"created_at", utcNowIso()}};
  messages.push_back(message);
  return created(Json{{"message", message}});
}

}  // namespace

void addMovexaGroups(Router& router) {
  // The upload route goes without this option: its body is multipart, and groupsUploadImage checks
  // for that itself.
  const RouteOptions required{.body = BodyRule::Required};
  router.get("/api/movexa-groups/user/:user", &groupsOfUser);
  router.get("/api/movexa-groups/check-code/:code", &groupsCheckCode);
  router.post("/api/movexa-groups/movexa/create", required, &groupsCreate);
  router.post("/api/movexa-groups/movexa/join", required, &groupsJoin);
  router.post("/api/movexa-groups/movexa/leave", required, &groupsLeave);
  router.post("/api/groups/transfer-host", required, &groupsTransferHost);
  router.del("/api/movexa-groups/:group", required, &groupsDelete);
  router.post("/api/movexa/group-image", &groupsUploadImage);
  router.get("/api/group-messages/:group", &groupsMessages);
  // The path has the same shape as the GET route with :group above, but the methods differ, so
  // "send" isn't read as a group id.
  router.post("/api/group-messages/send", required, &groupsSend);
  router.get("/api/groups/:group/messages", &groupsMessages);
  router.post("/api/groups/:group/messages", required, &groupsPost);
}

}  // namespace tellumo::devserver::endpoints
