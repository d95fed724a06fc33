/*
 * Edits the account map around a profile save and builds the request's body. A save runs
 * earlyCopy, then updateBody, and then either mergeStored with the reply or undoEarlyCopy, which
 * needs the same `saved` and the `previous` that earlyCopy returned. The map is changed in place,
 * and one that is not an object is left alone.
 */
#include "modules/movexa/pages/movexa_account_page/profile/profile_save_rules.h"

#include "shared/utils/json_read.h"

namespace tellumo::app::profile_save {

namespace {

constexpr const char* kEditedKeys[] = {"firstName", "lastName",    "email",
                                       "phone",     "dateOfBirth", "address"};
constexpr const char* kDocumentKeys[] = {"front_id_image_url", "back_id_image_url",
                                         "license_front_image_url", "license_back_image_url"};

// A missing key reads as null, so the early copy, the undo's comparison and the request body agree
// on what an unfilled field is.
Json saveMember(const Json& saved, const char* key) {
  if (!saved.is_object()) return Json();
  const auto it = saved.find(key);
  return it == saved.end() ? Json() : *it;
}

}  // namespace

Json earlyCopy(Json& map, const Json& saved) {
  Json previous = Json::object();
  if (!map.is_object()) return previous;
  for (const char* key : kEditedKeys) {
    // A key the map lacks must stay out of `previous`: the undo erases such a key, but restores
    // one that was there, even as null.
    if (const auto it = map.find(key); it != map.end()) previous[key] = *it;
    map[key] = saveMember(saved, key);
  }
  return previous;
}

void undoEarlyCopy(Json& map, const Json& saved, const Json& previous) {
  if (!map.is_object()) return;
  for (const char* key : kEditedKeys) {
    const auto it = map.find(key);
    // For example, a phone "1" saved as "2" goes back to "1"; if the map holds "3" by now, a later
    // change put it there and it stays.
    if (it == map.end() || *it != saveMember(saved, key)) continue;
    if (const auto old = previous.find(key); old != previous.end()) {
      *it = *old;
    } else {
      map.erase(it);
    }
  }
}

std::optional<Json> updateBody(const Json& map, const Json& saved) {
  const Json* identity = json::first(map, {"username", "email", "user_id", "userId", "id"});
  if (!identity) return std::nullopt;
  Json body = Json::object();
  body["userId"] = *identity;
  for (const char* key : kEditedKeys) body[key] = saveMember(saved, key);
  for (const char* key : kDocumentKeys) body[key] = saveMember(saved, key);
  return body;
}

void mergeStored(Json& map, const Json& data) {
  if (!map.is_object() || !data.is_object()) return;
  for (const char* key : kEditedKeys) {
    if (const auto it = data.find(key); it != data.end()) map[key] = *it;
  }
  for (const char* key : kDocumentKeys) {
    if (const auto it = data.find(key); it != data.end()) map[key] = *it;
  }
}

void mergeStatistics(Json& map, const Json& statistics, const Json& groupAggregation) {
  if (!map.is_object()) return;
  const auto figure = [&statistics](const char* key, Json fallback) {
    const Json* value = json::first(statistics, {key});
    return value ? *value : fallback;
  };
  map["totalDeliveries"] = figure("totalDeliveries", 0);
  map["totalAccepted"] = figure("totalAccepted", 0);
  map["totalEarnings"] = figure("totalEarnings", 0.0);
  map["averageRating"] = figure("averageRating", 0.0);
  map["totalDistance"] = figure("totalDistance", 0.0);
  // Built from the figures just written to the map, so it has to come after them; `averageRating`
  // is called `rating` here.
  map["stats"] = Json{{"totalDeliveries", map["totalDeliveries"]},
                      {"totalAccepted", map["totalAccepted"]},
                      {"rating", map["averageRating"]},
                      {"totalEarnings", map["totalEarnings"]}};
  map["groupAggregation"] = groupAggregation;
}

}  // namespace tellumo::app::profile_save
