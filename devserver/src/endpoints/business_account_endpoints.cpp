// The seller's account: the full user profile, its update, the logo upload and the saved
// payment methods. Changes live in the state for the run; uploaded logos are served beside the
// fixtures' pictures under /uploads/.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// The check in accountUploadLogo is a strict greater-than, so a file of exactly 5 * 1024 * 1024 =
// 5242880 bytes is still accepted and one byte more answers 413.
constexpr std::size_t kAccountLogoMaxBytes = std::size_t(5) * 1024 * 1024;

// The cast to unsigned char is needed because tolower is undefined for the negative values a plain
// char can hold, such as the bytes of a UTF-8 name.
std::string accountLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The result is a reference, so the fallback has to be a static that outlives the call. A missing
// file, a missing member and a member that is not an array all give the empty list, which lets
// callers loop without checks of their own.
const Json& accountFixtureList(const DevState& state, const char* file, const char* name) {
  static const Json empty = Json::array();
  const Json& data = state.fixtures.file(file);
  if (!data.is_object()) return empty;
  const auto it = data.find(name);
  return it != data.end() && it->is_array() ? *it : empty;
}

// Only a whole JSON number matches: a record whose id is the text "7" or 7.0 belongs to nobody,
// and so does one without the key.
bool accountOwnedBy(const Json& record, const char* key, std::int64_t userId) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number_integer() && it->get<std::int64_t>() == userId;
}

// The caller's record as the profile reply carries it: the account, the dashboard's kept
// profile, then what the seller changed during the run.
Json accountUserRecord(const DevState& state, const Identity& me) {
  // The record is built in layers and a later layer overwrites the same key of an earlier one. A
  // businessName from the account gives way to the one in a fixture profile, and that one to a
  // name the seller saved during the run, so the order of the blocks below matters.
  Json user = Json::object();
  user["id"] = me.userId;
  user["username"] = me.username;
  if (const User* account = state.users.byId(me.userId)) {
    user["email"] = account->email;
    user["firstName"] = account->firstName;
    user["lastName"] = account->lastName;
    user["businessName"] = account->companyName;
    user["isBusiness"] = account->userType == "Business";
    // The side the account signs in on, so a client holding only a token can tell.
    user["user_type"] = account->userType;
  }
  for (const Json& entry : accountFixtureList(state, "business_dashboard.json", "profiles")) {
    if (!accountOwnedBy(entry, "user_id", me.userId) || !entry.contains("profile")) continue;
    for (const auto& [key, value] : entry.at("profile").items()) {
      // The name is already in the record as "username"; without this test the reply would carry
      // it a second time under the dashboard's spelling.
      if (key != "userName") user[key] = value;
    }
  }
  for (const Json& entry : accountFixtureList(state, "business_account.json", "profiles")) {
    if (!accountOwnedBy(entry, "user_id", me.userId) || !entry.contains("profile")) continue;
    for (const auto& [key, value] : entry.at("profile").items()) user[key] = value;
  }
  // The catalogue's verification fixtures (sellers verified, half verified, not at all).
  for (const Json& entry : state.businessProfiles) {
    if (entry.value("user_id", std::int64_t(0)) != me.userId || !entry.contains("user")) continue;
    for (const auto& [key, value] : entry.at("user").items()) user[key] = value;
  }
  // The state is const here, so the lookup uses find. Reading a profile never creates an entry for
  // a user who has changed nothing.
  const auto changed = state.accountProfiles.find(me.userId);
  if (changed != state.accountProfiles.end()) {
    for (const auto& [key, value] : changed->second.items()) user[key] = value;
  }
  // Keeps the value a layer has set and fills in true where none did, so the member is present in
  // each reply.
  user["isActive"] = user.value("isActive", true);
  // Two-factor sign-in is the account's; its code never leaves the server.
  const User* account = state.users.byId(me.userId);
  // Worked out after all layers, so a has_2fa_enabled that came in through a fixture is
  // overwritten by what sign-in really uses. Only a boolean true counts, the same test that
  // twoFactorOn makes.
  const bool twoFactor =
      account && account->record.value("two_factor_enabled", Json()) == Json(true);
  user["has_2fa_enabled"] = twoFactor ? 1 : 0;
  user.erase("twofa");
  return user;
}

Reply accountProfile(const Request& request, DevState& state) {
  return ok(Json{{"user", accountUserRecord(state, request.identity())}});
}

// The profile names its owner by user name, id or e-mail; any other owner is refused.
bool accountNamesCaller(const DevState& state, const Identity& me, const Json& named) {
  // Tries the id first, then the user name, then the e-mail. The last two compare in lower case,
  // so "Anna" names the caller "anna". The e-mail is the one on the account, not one saved through
  // the profile.
  if (me.owns(named)) return true;
  if (!named.is_string()) return false;
  const std::string text = accountLower(named.get<std::string>());
  if (text == accountLower(me.username)) return true;
  const User* account = state.users.byId(me.userId);
  return account && text == accountLower(account->email);
}

bool accountEightDigits(const Json& code) {
  if (!code.is_string()) return false;
  const std::string& text = code.get_ref<const std::string&>();
  return text.size() == 8 && std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// `has_2fa_enabled` 1 with `twofa` (eight digits) turns the static code of the sign-in on,
// 0 turns two-factor sign-in off. 400 for anything else, before any member is kept.
std::optional<Reply> accountCheckTwoFactor(const Json& body) {
  // Only validates and changes nothing. accountApplyTwoFactor relies on it having passed, because
  // it reads twofa without looking at it again. An absent flag is fine and leaves two-factor
  // sign-in as it is.
  const auto flag = body.find("has_2fa_enabled");
  if (flag == body.end()) return std::nullopt;
  // JSON numbers and booleans never compare equal, so 1 and true each need their own test. A null
  // flag counts as off.
  const bool on = *flag == Json(1) || *flag == Json(true);
  const bool off = *flag == Json(0) || *flag == Json(false) || flag->is_null();
  if (!on && !off) return fail(400, "has_2fa_enabled must be 1 or 0");
  if (on && !accountEightDigits(body.value("twofa", Json()))) {
    return fail(400, "twofa must be a code of 8 digits");
  }
  return std::nullopt;
}

// Writes to the account's own record, which the sign-in reads, so the change holds from the next
// password sign-in on. Call it only after accountCheckTwoFactor has accepted the same body.
void accountApplyTwoFactor(DevState& state, const Identity& me, const Json& body) {
  User* account = state.users.byIdForUpdate(me.userId);
  const auto flag = body.find("has_2fa_enabled");
  if (!account || flag == body.end()) return;
  Json& record = account->record;
  if (*flag == Json(1) || *flag == Json(true)) {
    record["two_factor_enabled"] = true;
    // An account that also gets an e-mailed code keeps it.
    if (record.value("two_factor_method", Json()) != Json("static_email")) {
      record["two_factor_method"] = "static";
    }
    // at() throws when the member is absent; the check before has made sure that it is there and
    // has eight digits.
    record["two_factor_code"] = body.at("twofa");
  } else {
    record["two_factor_enabled"] = false;
    // The method goes together with the code. An account that had "static_email" and is turned off
    // therefore comes back as plain "static" when it is turned on again.
    record.erase("two_factor_method");
    record.erase("two_factor_code");
  }
}

Reply accountUpdateProfile(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const Json& body = request.body;
  // A body that is not a JSON object contains no keys, so it is refused here and the code below
  // can count on an object.
  if (!body.contains("userId")) return fail(400, "userId is required");
  if (!accountNamesCaller(state, me, body.at("userId"))) return fail(403, "Access denied");
  // Both refusals come before the first write, so a request with a bad code changes neither the
  // account nor the profile.
  if (auto refused = accountCheckTwoFactor(body)) return *refused;
  accountApplyTwoFactor(state, me, body);
  // The first change of a user creates the entry, which starts as null and is made an object
  // before keys go in.
  Json& changes = state.accountProfiles[me.userId];
  if (!changes.is_object()) changes = Json::object();
  for (const auto& [key, value] : body.items()) {
    // Who the account is does not change through its profile, and its security is the
    // account's, not the profile's.
    if (key == "userId" || key == "id" || key == "username" || key == "twofa" ||
        key == "has_2fa_enabled") {
      continue;
    }
    // Merges key by key: members missing from this body keep their earlier change, while a nested
    // object is replaced as a whole. Nothing is written to the account itself, only to the layer
    // that accountUserRecord puts on top.
    changes[key] = value;
  }
  return ok(Json{{"message", "Profile updated successfully"}});
}

// Expects the type in lower case and matches it exactly. The empty result means the type is not
// accepted.
std::string accountImageExtension(const std::string& contentType) {
  if (contentType == "image/jpeg" || contentType == "image/jpg") return "jpg";
  if (contentType == "image/png") return "png";
  if (contentType == "image/gif") return "gif";
  if (contentType == "image/webp") return "webp";
  return {};
}

Reply accountUploadLogo(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart upload");
  }
  const auto file = request.raw->files.find("businessLogo");
  if (file == request.raw->files.end()) return fail(400, "businessLogo is required");
  const std::string extension = accountImageExtension(accountLower(file->second.content_type));
  if (extension.empty()) return fail(400, "Only JPEG, PNG, GIF or WebP images are accepted");
  if (file->second.content.size() > kAccountLogoMaxBytes) {
    return fail(413, "Image must be at most 5 MB");
  }
  // The random part gives each upload its own address. Pictures are served with an hour of
  // caching, so a new logo under an old address could stay hidden behind the cached one.
  const std::string path = "business-logos/logo-" + std::to_string(me.userId) + "-" +
                           crypto::toHex(crypto::randomBytes(8)) + "." + extension;
  // The key has no "/uploads/" in front, because accountUploadedFile is asked with the rest of the
  // path only. The type is stored for the later reply, with "image/jpg" turned into the registered
  // "image/jpeg".
  state.accountUploads[path] =
      DevState::AccountUpload{accountLower(file->second.content_type) == "image/jpg"
                                  ? "image/jpeg"
                                  : accountLower(file->second.content_type),
                              file->second.content};
  const std::string url = "/uploads/" + path;
  Json& changes = state.accountProfiles[me.userId];
  if (!changes.is_object()) changes = Json::object();
  // Kept with the other profile changes, so the next profile reply shows this address over any
  // picture from the fixtures.
  changes["profilePic"] = url;
  return ok(Json{{"imageUrl", url}, {"message", "Logo uploaded"}});
}

Reply accountPaymentMethods(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const std::optional<std::string> name = request.queryValue("username");
  // The name is optional and only checked against the caller; the methods are always looked up by
  // the caller's id.
  if (name && accountLower(*name) != accountLower(me.username)) return fail(403, "Access denied");
  Json methods = Json::array();
  for (Json& method : walletSavedMethods(state, me.userId)) methods.push_back(std::move(method));
  return ok(Json{{"methods", methods}});
}

// The follower named by the key (its user name) leaves the seller's list.
Reply accountRemoveFollower(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const std::string key = request.param("key");
  // The fixture list itself is not changed. A removal is a name in accountRemovedFollowers, which
  // accountFollowerRemoved reads when the dashboard lists followers.
  for (const Json& follower : accountFixtureList(state, "business_dashboard.json", "followers")) {
    if (!accountOwnedBy(follower, "seller_id", me.userId)) continue;
    if (follower.value("follower", "") != key) continue;
    // insert reports false when the name is already there, so removing the same follower twice
    // answers 404 the second time.
    if (!state.accountRemovedFollowers[me.userId].insert(key).second) break;
    return ok(Json{{"message", "Follower removed"}});
  }
  return fail(404, "Follower not found");
}

}  // namespace

// Uses find so that asking about a seller without removals adds no empty set to the state.
bool accountFollowerRemoved(const DevState& state, std::int64_t sellerId,
                            const std::string& follower) {
  const auto it = state.accountRemovedFollowers.find(sellerId);
  return it != state.accountRemovedFollowers.end() && it->second.count(follower) > 0;
}

// No value means the path is not an upload of this run, and businessUpload then goes on to its
// other sources.
std::optional<Reply> accountUploadedFile(const DevState& state, const std::string& path) {
  const auto it = state.accountUploads.find(path);
  if (it == state.accountUploads.end()) return std::nullopt;
  Reply reply = rawReply(200, it->second.contentType, it->second.bytes);
  reply.headers.emplace_back("Cache-Control", "public, max-age=3600");
  return reply;
}

void addBusinessAccount(Router& router) {
  // Only the profile update asks the router for a body; accountUploadLogo checks its multipart
  // body itself.
  const RouteOptions required{.body = BodyRule::Required};
  router.get("/api/users/profile", {}, &accountProfile);
  router.put("/api/business/profile", required, &accountUpdateProfile);
  router.post("/api/business/upload-logo", {}, &accountUploadLogo);
  router.get("/api/business/payment-methods", {}, &accountPaymentMethods);
  router.del("/business/followers/:key", {}, &accountRemoveFollower);
}

}  // namespace tellumo::devserver::endpoints
