// The driver's own profile and account settings: the profile edit, the profile photo, the
// account settings, the driver's sign-ins and the driver's full record. Every route wants a
// signed-in driver, and a user or driver named in the path or body must be the caller.
#include <httplib.h>

#include <string>

#include "endpoints/account_security.h"
#include "endpoints/endpoints.h"
#include "endpoints/field_limits.h"
#include "endpoints/reply_helpers.h"
#include "endpoints/upload_images.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/login_history.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// The limit is inclusive: the upload is refused only above 5,242,880 bytes, so a picture of
// exactly that size passes.
constexpr std::size_t kProfileImageMaxBytes = 5 * 1024 * 1024;
// Each pair holds the member name used in requests and replies, then the key in the flat profile
// record. updateProfile and profileStored both walk these tables, so a pair added here is read,
// stored and sent back without further code.
constexpr std::pair<const char*, const char*> kProfileAddressNames[] = {
    {"street", "street"},
    {"streetNumber", "street_number"},
    {"city", "city"},
    {"zipCode", "zip_code"},
    {"country", "country"}};
constexpr std::pair<const char*, const char*> kProfileTextNames[] = {
    {"firstName", "first_name"},
    {"lastName", "last_name"},
    {"email", "email"},
    {"phone", "phone"},
    {"dateOfBirth", "date_of_birth"}};
// These keys are spelled the same in the body and in the record, so they need no pairs.
constexpr const char* kProfileDocumentKeys[] = {"front_id_image_url", "back_id_image_url",
                                                "license_front_image_url",
                                                "license_back_image_url"};

// A caller who is not a driver gets 403 before the account is looked up; a driver identity whose
// account is gone gets 404.
const User& profileCaller(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  const User* user = state.users.byId(me.userId);
  if (!user) throw HttpError(404, "User not found");
  return *user;
}

// Throws instead of returning a result, so a handler must call it before it changes any state.
void profileRequireCaller(const Request& request, const User& user, const Json& named) {
  if (!securityNamesCaller(request.identity(), user, named)) throw HttpError(403, "Access denied");
}

// Finds the driver's entry by a linear search, first match first, and appends one holding only
// user_id when there is none. Even a lookup can therefore add to the state.
Json& profileDriver(DevState& state, const User& user) {
  for (Json& driver : state.movexaDrivers) {
    // The comparison is between JSON values, so kinds matter: a stored text "7" does not match the
    // numeric id 7, and an entry without user_id compares as null and is passed over.
    if (driver.value("user_id", Json()) == Json(user.id)) return driver;
  }
  state.movexaDrivers.push_back(Json{{"user_id", user.id}});
  return state.movexaDrivers.back();
}

// The driver's profile record; a driver who has none gets one from the account.
Json& profileRecord(DevState& state, const User& user) {
  // Indexing creates a null member when profile is absent, and the object test then fills it. The
  // account's values are copied only at that moment; later edits change this record and not the
  // account.
  Json& profile = profileDriver(state, user)["profile"];
  if (!profile.is_object()) {
    profile = Json{{"id", user.id},
                   {"username", user.username},
                   {"email", user.email},
                   {"first_name", user.firstName},
                   {"last_name", user.lastName}};
  }
  return profile;
}

// A text member, or null; anything else is a 400.
std::optional<Json> profileTextOrNull(const Json& object, const char* name) {
  const auto it = object.find(name);
  // Absent and null stay apart: no value means updateProfile leaves the stored key alone, while a
  // null is returned as a value and overwrites it.
  if (it == object.end()) return std::nullopt;
  if (!it->is_string() && !it->is_null()) {
    throw HttpError(400, std::string(name) + " must be a text");
  }
  // The size counts bytes, not characters, so an accented letter in UTF-8 takes two or more. A
  // text of exactly the limit passes.
  if (it->is_string() && it->get_ref<const std::string&>().size() > kShortFieldBytes) {
    throw HttpError(413, std::string(name) + " is longer than " +
                             std::to_string(kShortFieldBytes) + " bytes");
  }
  return *it;
}

// Turns the flat record back into the nested shape clients use, the reverse of the mapping in
// updateProfile: zip_code in the record goes out as address.zipCode.
Json profileStored(const Json& profile) {
  Json data = Json::object();
  for (const auto& [member, key] : kProfileTextNames) data[member] = profile.value(key, Json());
  Json address = Json::object();
  for (const auto& [member, key] : kProfileAddressNames) address[member] = profile.value(key, "");
  data["address"] = std::move(address);
  for (const char* key : kProfileDocumentKeys) data[key] = profile.value(key, Json());
  return data;
}

Reply updateProfile(const Request& request, DevState& state) {
  const User& user = profileCaller(request, state);
  const Json& body = request.body;
  profileRequireCaller(request, user, body.value("userId", Json()));
  // Changes are collected here first and written only once every member has passed. With a valid
  // firstName and a city of 5, the request ends in a 400 and the first name is not stored either.
  Json changes = Json::object();
  for (const auto& [member, key] : kProfileTextNames) {
    if (auto value = profileTextOrNull(body, member)) changes[key] = *value;
  }
  if (const auto address = body.find("address"); address != body.end()) {
    if (!address->is_object()) return fail(400, "address must be an object");
    for (const auto& [member, key] : kProfileAddressNames) {
      if (auto value = profileTextOrNull(*address, member)) changes[key] = *value;
    }
  }
  for (const char* key : kProfileDocumentKeys) {
    if (auto value = profileTextOrNull(body, key)) changes[key] = *value;
  }
  // Fetched after the checks, so a refused request does not create a record.
  Json& profile = profileRecord(state, user);
  for (auto& [key, value] : changes.items()) profile[key] = value;
  return ok(Json{{"message", "Profile updated successfully"}, {"data", profileStored(profile)}});
}

// Only the biometric switch and the time are kept: two-factor goes through its own routes.
Reply updateAccountSettings(const Request& request, DevState& state) {
  const User& user = profileCaller(request, state);
  const Json& body = request.body;
  profileRequireCaller(request, user, body.value("userId", Json()));
  const auto settings = body.find("settings");
  if (settings == body.end() || !settings->is_object()) {
    return fail(400, "settings must be an object");
  }
  const auto biometric = settings->find("biometricEnabled");
  if (biometric == settings->end() || !biometric->is_boolean()) {
    return fail(400, "settings.biometricEnabled must be true or false");
  }
  // Built from nothing, so other members of settings are dropped. The stored object is replaced
  // whole: if this request has no updatedAt, an earlier one disappears.
  Json kept = Json::object();
  kept["biometricEnabled"] = *biometric;
  if (auto updatedAt = profileTextOrNull(*settings, "updatedAt")) kept["updatedAt"] = *updatedAt;
  profileDriver(state, user)["account_settings"] = kept;
  return ok(Json{{"message", "Settings updated"}, {"settings", kept}});
}

Reply driverLoginHistory(const Request& request, DevState& state) {
  const User& user = profileCaller(request, state);
  profileRequireCaller(request, user, Json(request.param("userId")));
  Json entries = Json::array();
  for (const LoginHistory::Entry& entry : state.loginHistory.of(user.id)) {
    entries.push_back(LoginHistory::toJson(entry));
  }
  return ok(Json{{"data", std::move(entries)}});
}

Reply uploadProfileImage(const Request& request, DevState& state) {
  const User& user = profileCaller(request, state);
  // raw is a pointer that may be null, so it is tested before the form is read through it.
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart form");
  }
  const httplib::Request& raw = *request.raw;
  const std::string named = raw.has_file("userId") ? raw.get_file_value("userId").content : "";
  profileRequireCaller(request, user, Json(named));
  if (!raw.has_file("profileImage")) return fail(400, "profileImage file is required");
  // If get_file_value returns by value, binding this reference directly to its content member
  // keeps the whole temporary alive until the function ends. Passing it through a helper that
  // returns a reference would lose that.
  const std::string& bytes = raw.get_file_value("profileImage").content;
  if (bytes.empty()) return fail(400, "profileImage file is empty");
  if (bytes.size() > kProfileImageMaxBytes) return fail(413, "Image must be at most 5 MB");
  // The kind is decided from the bytes themselves; the file name and content type sent with the
  // form are not consulted.
  const std::optional<ImageKind> kind = imageKindOf(bytes);
  if (!kind) return fail(415, "profileImage must be a picture");
  // Twelve random bytes give 24 hex digits, so each upload gets a fresh path even for the same
  // user.
  const std::string path = "profile-images/" + std::to_string(user.id) + "-" +
                           crypto::toHex(crypto::randomBytes(12)) + kind->extension;
  state.accountUploads[path] = DevState::AccountUpload{kind->contentType, bytes};
  // The upload is keyed by the path without this prefix, while the profile keeps the address with
  // it. removeProfileImage relies on that difference.
  const std::string address = "/uploads/" + path;
  profileRecord(state, user)["profile_image"] = address;
  return ok(Json{{"message", "Profile image uploaded"}, {"imageUrl", address}});
}

Reply removeProfileImage(const Request& request, DevState& state) {
  const User& user = profileCaller(request, state);
  if (!request.body.is_object()) return fail(400, "Request body is required");
  profileRequireCaller(request, user, request.body.value("userId", Json()));
  Json& profile = profileRecord(state, user);
  const std::string previous = profile.value("profile_image", "");
  // The prefix is nine characters long, so substr(9) turns "/uploads/profile-images/7-ab" into the
  // key "profile-images/7-ab". An address without the prefix names no stored upload and is left
  // alone.
  if (previous.rfind("/uploads/", 0) == 0) state.accountUploads.erase(previous.substr(9));
  profile["profile_image"] = "";
  return ok(Json{{"message", "Profile image removed"}});
}

}  // namespace

// Returns no value, where the handlers above would throw, when the key does not name the calling
// driver, leaving the answer to the calling code. A match replies with the whole record under its
// stored key names, creating it first if needed.
std::optional<Reply> ownDriverUserData(const Request& request, DevState& state,
                                       const std::string& key) {
  const Identity& me = request.identity();
  if (!me.isDriver()) return std::nullopt;
  const User* user = state.users.byId(me.userId);
  if (!user || !securityNamesCaller(me, *user, Json(key))) return std::nullopt;
  return ok(Json{{"data", profileRecord(state, *user)}});
}

void addMovexaProfile(Router& router) {
  const RouteOptions required{.body = BodyRule::Required};
  router.patch("/api/driver/update-profile", required, &updateProfile);
  router.patch("/api/driver/account-settings", required, &updateAccountSettings);
  router.get("/api/driver/:userId/login-history", &driverLoginHistory);
  // Registered without the body rule because its handler reads the multipart form from request.raw
  // and not from request.body.
  router.post("/api/movexa/profile-image", &uploadProfileImage);
  router.del("/api/movexa/profile-image", required, &removeProfileImage);
}

}  // namespace tellumo::devserver::endpoints
