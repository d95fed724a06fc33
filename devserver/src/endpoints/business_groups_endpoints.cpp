// The sellers' team groups: the caller's current group, its members, leaving, deleting, handing
// the admin role over, the group picture, joining by code and creating. A seller is in at most
// one group; members are named by their user name, which is what the client compares.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "endpoints/account_security.h"
#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// 5 * 1024 * 1024 is 5,242,880 bytes. The comparison in sellerGroupStoreImage is strict, so a
// picture of exactly that size is still accepted.
constexpr std::size_t kSellerGroupImageMaxBytes = std::size_t(5) * 1024 * 1024;
constexpr const char* kSellerAdminCannotLeave =
    "Admins cannot leave the group. Transfer admin role first or delete the group.";

// Founders carry "owner" and successors "admin"; both count as admin everywhere, in any letter
// case. Another or missing role gives no admin rights.
bool sellerGroupAdminRole(const Json& member) {
  const std::string role = lowerAscii(text(member, "role"));
  return role == "owner" || role == "admin";
}

// Despite its key, `userId` in a member record holds the user name, as sellerGroupNewMember writes
// it, so it is compared with `me.username` and not with the numeric `me.userId`. Case is ignored.
bool sellerGroupMemberIs(const Json& member, const Identity& me) {
  return lowerAscii(text(member, "userId")) == lowerAscii(me.username);
}

// The pointer leads into the group's own members array. It is good only until that array is
// changed or replaced, so read the role before calling sellerGroupRemoveMember.
Json* sellerGroupMemberOf(Json& group, const Identity& me) {
  for (Json& member : group["members"]) {
    if (sellerGroupMemberIs(member, me)) return &member;
  }
  return nullptr;
}

// Returns the first group that lists the caller. This is enough because create and join both check
// here before they add a member, which keeps a seller in one group at most.
Json* sellerGroupOfCaller(DevState& state, const Identity& me) {
  for (Json& group : state.businessGroups) {
    if (sellerGroupMemberOf(group, me)) return &group;
  }
  return nullptr;
}

// Null stands both for a path value that is not an id and for an id no group has, so callers
// answer 404 in either case.
Json* sellerGroupById(DevState& state, const std::string& id) {
  const std::optional<std::int64_t> wanted = idFromJson(Json(id));
  if (!wanted) return nullptr;
  for (Json& group : state.businessGroups) {
    if (group.value("id", std::int64_t(0)) == *wanted) return &group;
  }
  return nullptr;
}

// Compares addresses, not contents, so `group` must point at an element of `state.businessGroups`
// itself; a pointer to a copy would remove nothing. Afterwards the pointer, and others into the
// list, must not be used.
void sellerGroupErase(DevState& state, const Json* group) {
  state.businessGroups.erase(
      std::remove_if(state.businessGroups.begin(), state.businessGroups.end(),
                     [group](const Json& g) { return &g == group; }),
      state.businessGroups.end());
}

void sellerGroupRemoveMember(Json& group, const Identity& me) {
  Json kept = Json::array();
  // Members who stay are moved into a new array, in their old order, and the caller's record is
  // left behind. A caller who is not in the group leaves the list as it was.
  for (Json& member : group["members"]) {
    if (!sellerGroupMemberIs(member, me)) kept.push_back(std::move(member));
  }
  group["members"] = std::move(kept);
}

// The group the way the caller sees it: the caller's own role, the member count.
Json sellerGroupAsSeenBy(const Json& group, const Json& member) {
  // The reply is built from named keys rather than copied from the group, so the members array
  // with its e-mail addresses stays out and only its size is sent. Missing plain fields become
  // null, a missing role "member" and a missing picture an empty string.
  Json seen = Json::object();
  for (const char* key : {"id", "name", "code"}) seen[key] = group.value(key, Json());
  seen["role"] = member.value("role", Json("member"));
  seen["profileImage"] = group.value("profileImage", Json(""));
  seen["memberCount"] = group.contains("members") ? group.at("members").size() : 0;
  for (const char* key : {"description", "website", "createdAt"}) {
    seen[key] = group.value(key, Json());
  }
  return seen;
}

// The caller as a new member of a group.
Json sellerGroupNewMember(const DevState& state, const Identity& me, const char* role) {
  Json member = Json::object();
  // Both keys get the user name: `userId` is what the membership checks compare, `username` is
  // what the earnings are looked up by.
  member["userId"] = me.username;
  member["username"] = me.username;
  // The account may be missing from the user list; the names and e-mail are then empty strings and
  // the member is still added.
  const User* account = state.users.byId(me.userId);
  member["firstname"] = account ? account->firstName : "";
  member["lastname"] = account ? account->lastName : "";
  member["email"] = account ? account->email : "";
  member["role"] = role;
  member["profilePic"] = "";
  member["joinedAt"] = "2026-01-01T00:00:00Z";
  return member;
}

// Eight digits no other group uses.
std::string sellerGroupFreshCode(const DevState& state) {
  for (;;) {
    const std::string bytes = crypto::randomBytes(8);
    std::string code;
    for (const char byte : bytes) {
      // The cast to unsigned keeps the remainder from going negative where char is signed. A byte
      // of 237 gives 237 % 10 = 7, so the digit '7'.
      code.push_back(static_cast<char>('0' + static_cast<unsigned char>(byte) % 10));
    }
    // A code must be unique because sellerGroupJoin finds the group by its code alone. On a clash
    // the loop draws eight new digits. Codes are compared as text, so leading zeros count.
    const bool taken = std::any_of(state.businessGroups.begin(), state.businessGroups.end(),
                                   [&](const Json& g) { return g.value("code", "") == code; });
    if (!taken) return code;
  }
}

// Expects a lower-case type, which sellerGroupStoreImage provides, and matches it whole. An empty
// result means the type is not accepted.
std::string sellerGroupImageExtension(const std::string& contentType) {
  if (contentType == "image/jpeg" || contentType == "image/jpg") return "jpg";
  if (contentType == "image/png") return "png";
  if (contentType == "image/gif") return "gif";
  if (contentType == "image/webp") return "webp";
  return {};
}

// Keeps an uploaded picture under /uploads/group-images/; the path, or empty with `error` set.
std::string sellerGroupStoreImage(DevState& state, std::int64_t groupId, const httplib::Request& raw,
                            std::string* error) {
  const auto file = raw.files.find("profileImage");
  // No picture at all is not an error here: the path is empty and `error` stays untouched.
  // sellerGroupCreate then makes a group without a picture, while sellerGroupProfileImage turns
  // the same result into a 400.
  if (file == raw.files.end()) return {};
  const std::string type = lowerAscii(file->second.content_type);
  const std::string extension = sellerGroupImageExtension(type);
  if (extension.empty()) {
    *error = "Only JPEG, PNG, GIF or WebP images are accepted";
    return {};
  }
  if (file->second.content.size() > kSellerGroupImageMaxBytes) {
    *error = "Image must be at most 5 MB";
    return {};
  }
  // The random part, 8 bytes as 16 hex digits, gives each upload its own path, so a new picture of
  // the same group does not overwrite the entry of the earlier one.
  const std::string path = "group-images/group-" + std::to_string(groupId) + "-" +
                           crypto::toHex(crypto::randomBytes(8)) + "." + extension;
  // The key has no "/uploads/" prefix, whereas the returned path has it. The alias image/jpg is
  // stored under the standard name image/jpeg.
  state.accountUploads[path] =
      DevState::AccountUpload{type == "image/jpg" ? "image/jpeg" : type, file->second.content};
  return "/uploads/" + path;
}

std::string sellerGroupFormField(const httplib::Request& raw, const char* name) {
  const auto field = raw.files.find(name);
  // A part with a file name is an upload, not a text field, and counts as absent.
  if (field == raw.files.end() || !field->second.filename.empty()) return {};
  std::string value = field->second.content;
  // The unsigned parameter matters: std::isspace is undefined for negative values, which bytes of
  // UTF-8 text would be where char is signed.
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
  // The reverse search stops at the last visible character, and base() points just behind it. For
  // a value of spaces only, the line before has already emptied it and nothing is left to erase.
  value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
  return value;
}

Reply sellerGroupCurrent(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  Json* group = sellerGroupOfCaller(state, me);
  if (!group) return ok(Json{{"currentGroup", nullptr}});
  // The inner lookup cannot return null, because sellerGroupOfCaller chose this group by the same
  // test.
  return ok(Json{{"currentGroup", sellerGroupAsSeenBy(*group, *sellerGroupMemberOf(*group, me))}});
}

// Only members see who else is in a group: the reply carries e-mail addresses.
Reply sellerGroupMembers(const Request& request, DevState& state) {
  Json* group = sellerGroupById(state, request.param("id"));
  if (!group) return fail(404, "Group not found");
  if (!sellerGroupMemberOf(*group, request.identity())) return fail(403, "Not a member of this group");
  return ok(Json{{"members", group->value("members", Json::array())}});
}

// Declared ahead because the earnings handler below uses it before its definition.
Json* sellerGroupAdministered(const Request& request, DevState& state, Reply* refusal);

// What each member earned, for the group's admin only; figures from wallet.json by user name.
Reply sellerGroupMemberEarnings(const Request& request, DevState& state) {
  Reply refusal;
  Json* group = sellerGroupAdministered(request, state, &refusal);
  if (!group) return refusal;
  const Json& wallet = state.fixtures.file("wallet.json");
  // A wallet file that is not an object, or has no `member_earnings`, gives no figures. The reply
  // then still has a row for each member, with zeros.
  const Json figures = wallet.is_object() ? wallet.value("member_earnings", Json::array()) : Json::array();
  Json rows = Json::array();
  for (const Json& member : group->value("members", Json::array())) {
    const std::string username = text(member, "username");
    Json row = {{"username", username},
                {"name", text(member, "firstname") + " " + text(member, "lastname")},
                {"totalEarnings", 0.0},
                {"deliveries", 0}};
    for (const Json& figure : figures) {
      // The names must match exactly here, letter case included. With several figures for one name
      // the last one wins, since the loop does not stop at a match.
      if (text(figure, "username") != username) continue;
      row["totalEarnings"] = figure.value("totalEarnings", 0.0);
      row["deliveries"] = figure.value("deliveries", 0);
    }
    rows.push_back(std::move(row));
  }
  return ok(Json{{"memberEarnings", rows}});
}

Reply sellerGroupLeave(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  Json* group = sellerGroupOfCaller(state, me);
  if (!group) return fail(404, "You are not in a group");
  // An admin who could simply leave might be the last one, and then nobody would pass
  // sellerGroupAdministered to manage or delete the group.
  if (sellerGroupAdminRole(*sellerGroupMemberOf(*group, me))) return fail(403, kSellerAdminCannotLeave);
  sellerGroupRemoveMember(*group, me);
  return ok(Json{{"message", "Left the group"}});
}

// The admin's own group, or the refusal to answer with.
Json* sellerGroupAdministered(const Request& request, DevState& state, Reply* refusal) {
  // `refusal` is written only when null is returned, so callers must test the pointer first and
  // return the refusal unchanged. An unknown group gives 404; an outsider and an ordinary member
  // get the same 403.
  Json* group = sellerGroupById(state, request.param("id"));
  if (!group) {
    *refusal = fail(404, "Group not found");
    return nullptr;
  }
  const Json* member = sellerGroupMemberOf(*group, request.identity());
  if (!member || !sellerGroupAdminRole(*member)) {
    *refusal = fail(403, "Only the group admin can do this");
    return nullptr;
  }
  return group;
}

Reply sellerGroupDelete(const Request& request, DevState& state) {
  Reply refusal;
  Json* group = sellerGroupAdministered(request, state, &refusal);
  if (!group) return refusal;
  sellerGroupErase(state, group);
  return ok(Json{{"message", "Group deleted"}});
}

Reply sellerGroupTransferAdmin(const Request& request, DevState& state) {
  Reply refusal;
  Json* group = sellerGroupAdministered(request, state, &refusal);
  if (!group) return refusal;
  const std::string target = text(request.body, "targetUserId");
  if (target.empty()) return fail(400, "targetUserId is required");
  Json* successor = nullptr;
  for (Json& member : (*group)["members"]) {
    if (lowerAscii(text(member, "userId")) == lowerAscii(target)) successor = &member;
  }
  if (!successor) return fail(404, "That user is not a member of this group");
  // Both pointers lead into the same members array, which is not resized in between, so comparing
  // them tells whether the admin named themselves. Without that check the two role changes after
  // it would leave the only admin as a plain member.
  Json* self = sellerGroupMemberOf(*group, request.identity());
  if (successor == self) return fail(400, "You are already the group admin");
  (*successor)["role"] = "admin";
  (*self)["role"] = "member";
  return ok(Json{{"message", "Admin role transferred"}});
}

Reply sellerGroupProfileImage(const Request& request, DevState& state) {
  Reply refusal;
  Json* group = sellerGroupAdministered(request, state, &refusal);
  if (!group) return refusal;
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart upload");
  }
  std::string error;
  // Two different outcomes come back as an empty path: a refused picture, which also sets `error`,
  // and a form without a `profileImage` part. The error is tested first so that the more exact
  // message is sent.
  const std::string url =
      sellerGroupStoreImage(state, group->value("id", std::int64_t(0)), *request.raw, &error);
  if (!error.empty()) return fail(400, error);
  if (url.empty()) return fail(400, "profileImage is required");
  (*group)["profileImage"] = url;
  return ok(Json{{"profileImage", url}, {"message", "Group image updated"}});
}

// With `forceLeave` a member moves to the new group in one step; a wrong code changes nothing.
Reply sellerGroupJoin(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  std::string code = text(request.body, "code");
  // Blanks are removed everywhere, not just at the ends, so "1234 5678" is looked up as
  // "12345678".
  code.erase(std::remove_if(code.begin(), code.end(),
                            [](unsigned char c) { return std::isspace(c); }),
             code.end());
  if (code.empty()) return fail(400, "code is required");
  const auto forceLeave = request.body.find("forceLeave");
  // Only the JSON value true counts; the text "true" or the number 1 is treated as no wish to
  // move.
  const bool force =
      forceLeave != request.body.end() && forceLeave->is_boolean() && forceLeave->get<bool>();
  // Asked before the lookup, so a refused caller gets the same answer whether or not the code
  // exists. Only a code that matches no group is counted below.
  if (auto refused = refuseJoinCodeProbe(state, request)) return *refused;
  Json* target = nullptr;
  for (Json& group : state.businessGroups) {
    if (group.value("code", "") == code) target = &group;
  }
  if (!target) {
    countJoinCodeProbe(state, request);
    return fail(404, "Invalid group code");
  }
  if (Json* current = sellerGroupOfCaller(state, me)) {
    // Tested before `force`: otherwise a forced join of the caller's own group would remove and
    // re-add them, losing their role and join time.
    if (current == target) return fail(409, "You are already a member of this group");
    if (!force) return fail(409, "You are already in a group. Leave it first.");
    if (sellerGroupAdminRole(*sellerGroupMemberOf(*current, me))) return fail(403, kSellerAdminCannotLeave);
    // The last step before the join, after every refusal, so a rejected request leaves the old
    // membership alone. It changes only the members inside `current`; the group list is not
    // resized, so `target` stays valid.
    sellerGroupRemoveMember(*current, me);
  }
  (*target)["members"].push_back(sellerGroupNewMember(state, me, "member"));
  return ok(Json{{"message", "Joined the group"}, {"groupName", target->value("name", "")}});
}

Reply sellerGroupCreate(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart form");
  }
  const std::string name = sellerGroupFormField(*request.raw, "groupName");
  if (name.empty()) return fail(400, "groupName is required");
  if (sellerGroupOfCaller(state, me)) return fail(409, "You are already in a group");
  std::int64_t id = 1;
  for (const Json& group : state.businessGroups) {
    // One above the highest id in use: with groups 3 and 7 the new one gets 8, and with none it
    // gets 1.
    id = std::max(id, group.value("id", std::int64_t(0)) + 1);
  }
  std::string error;
  // The picture is checked before the group is built, so a refused one leaves no half-made group.
  // The id is needed by now because it is part of the picture's path.
  const std::string image = sellerGroupStoreImage(state, id, *request.raw, &error);
  if (!error.empty()) return fail(400, error);
  Json group = Json::object();
  group["id"] = id;
  group["name"] = name;
  group["code"] = sellerGroupFreshCode(state);
  group["description"] = sellerGroupFormField(*request.raw, "description");
  group["website"] = sellerGroupFormField(*request.raw, "website");
  group["profileImage"] = image;
  group["createdAt"] = "2026-01-01T00:00:00Z";
  group["members"] = Json::array({sellerGroupNewMember(state, me, "owner")});
  // Pushed as a copy, so the local `group` stays whole for the reply below.
  state.businessGroups.push_back(group);
  return created(Json{{"message", "Group created"},
                      {"group", sellerGroupAsSeenBy(group, group.at("members").at(0))}});
}

}  // namespace

void seedBusinessGroups(DevState& state) {
  const Json& data = state.fixtures.file("business_account.json");
  if (!data.is_object() || !data.contains("groups") || !data.at("groups").is_array()) return;
  for (const Json& group : data.at("groups")) {
    // Entries without `members` are skipped. The list is appended to, so a second call would add
    // the same groups again.
    if (group.is_object() && group.contains("members")) state.businessGroups.push_back(group);
  }
}

void addBusinessGroups(Router& router) {
  // Only transfer and join read `request.body` and demand one. Create and the picture upload read
  // the multipart form from `request.raw` and do their own check of it.
  const RouteOptions required{.body = BodyRule::Required};
  router.get("/business_groups/current", {}, &sellerGroupCurrent);
  router.get("/business_groups/:id/members", {}, &sellerGroupMembers);
  router.get("/api/business/group/:id/member-earnings", {}, &sellerGroupMemberEarnings);
  router.post("/business_groups/leave", {}, &sellerGroupLeave);
  router.post("/business_groups/:id/delete", {}, &sellerGroupDelete);
  router.post("/business_groups/:id/transfer-admin", required, &sellerGroupTransferAdmin);
  router.post("/business_groups/:id/profile-image", {}, &sellerGroupProfileImage);
  router.post("/business_groups/join", required, &sellerGroupJoin);
  router.post("/business_groups/create", {}, &sellerGroupCreate);
}

}  // namespace tellumo::devserver::endpoints
