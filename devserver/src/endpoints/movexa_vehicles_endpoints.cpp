// The driver's vehicles beside the list and set-primary routes of movexa_driver_endpoints.cpp:
// creating, changing and removing a vehicle, and the monthly odometer readings. The owner is
// the token's driver; a body or path naming anyone else is refused.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/upload_images.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

const Identity& vehicleDriver(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// The name may be the username or any text form of the id that owns() accepts. An empty name is
// refused before either comparison, so a form without a username field ends in 403.
void vehicleRequireCaller(const Identity& me, const std::string& name) {
  if (!name.empty() && (name == me.username || me.owns(Json(name)))) return;
  throw HttpError(403, "Access denied");
}

// Finds the driver's record by user_id, or appends one holding only that id, so callers need no
// case for a driver without a record. The comparison is between JSON values: a stored text "7"
// does not match the number 7. The result refers into state.movexaDrivers, so writes through it
// change the stored record, and it should not be held across code that may append another driver.
Json& vehicleDriverRecord(DevState& state, const Identity& me) {
  for (Json& driver : state.movexaDrivers) {
    if (driver.value("user_id", Json()) == Json(me.userId)) return driver;
  }
  state.movexaDrivers.push_back(Json{{"user_id", me.userId}});
  return state.movexaDrivers.back();
}

// The lookup by key inserts null when "vehicles" is missing; that null, like any other value that
// is not a list, is then replaced by an empty list. The result is the stored list itself, not a
// copy.
Json& vehicleList(Json& driver) {
  Json& list = driver["vehicles"];
  if (!list.is_array()) list = Json::array();
  return list;
}

// Ids are compared as text because the path parameter is text: a stored 104 and a stored "104"
// both match /vehicle/104. Values of other types become their JSON text.
std::string vehicleIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return id.dump();
}

// The body's camelCase members under the record's snake_case names, as the list hands them out.
constexpr std::pair<const char*, const char*> kVehicleRecordNames[] = {
    {"cargoLength", "cargo_length"},
    {"cargoWidth", "cargo_width"},
    {"cargoHeight", "cargo_height"},
    {"dimensionUnit", "dimension_unit"},
    {"minTemperature", "min_temperature"},
    {"maxTemperature", "max_temperature"},
    {"temperatureUnit", "temperature_unit"},
    {"isFoodSafe", "is_food_safe"},
    {"hasHazmatCertification", "has_hazmat_certification"},
    {"hasCargoInsurance", "has_cargo_insurance"},
    {"hazmatCertificateUrl", "hazmat_certificate_url"},
    {"cargoInsuranceCertificateUrl", "cargo_insurance_certificate_url"},
    {"vehicleType", "vehicle_type"},
    {"averageFuelConsumption", "average_fuel_consumption"},
    {"fuelConsumptionUnit", "fuel_consumption_unit"},
    {"sectionalLoadingEnabled", "sectional_loading_enabled"},
    {"numberOfSections", "number_of_sections"},
    {"vehicleSections", "vehicle_sections"},
};

// These members have the same name in the body and in the record, and each must be text or null.
// Members that need renaming belong in kVehicleRecordNames instead.
constexpr const char* kVehicleTextKeys[] = {"vehicle_make",
                                            "vehicle_model",
                                            "license_plate",
                                            "vin",
                                            "cargo_unit",
                                            "payload_unit",
                                            "license_state",
                                            "country",
                                            "front_license_plate_photo",
                                            "rear_license_plate_photo",
                                            "vehicle_registration_image_url",
                                            "insurance_proof_image_url"};

// The save body as a record; 400 for a body a careful backend would not store.
Json vehicleFromBody(const Request& request) {
  // The driver check comes first, then the body's user_id, so nothing else in the body is read for
  // a caller who may not save. This user_id must be a text; a number gets 400 even when it is the
  // caller's own id.
  const Identity& me = vehicleDriver(request);
  const Json& body = request.body;
  const auto owner = body.find("user_id");
  if (owner == body.end() || !owner->is_string()) throw HttpError(400, "user_id is required");
  vehicleRequireCaller(me, owner->get<std::string>());
  // The record starts empty and takes over only the listed members, so an "id" or an unknown
  // member in the body never reaches the store. The callers set the id themselves.
  Json record = Json::object();
  for (const char* key : kVehicleTextKeys) {
    const auto it = body.find(key);
    if (it == body.end()) continue;
    if (!it->is_string() && !it->is_null())
      throw HttpError(400, std::string(key) + " must be text");
    record[key] = *it;
  }
  for (const char* key : {"vehicle_year", "cargo_capacity", "payload_capacity"}) {
    const auto it = body.find(key);
    if (it != body.end()) record[key] = *it;
  }
  for (const auto& [from, to] : kVehicleRecordNames) {
    const auto it = body.find(from);
    if (it != body.end()) record[to] = *it;
  }
  // The lookup uses the record's name because the loop above has already renamed vehicleSections.
  // Absent and null both pass.
  const auto sections = record.find("vehicle_sections");
  if (sections != record.end() && !sections->is_null() && !sections->is_array()) {
    throw HttpError(400, "vehicleSections must be a list");
  }
  // A missing flag counts as 0, while true, null or "1" gets 400 because none of them is a JSON
  // integer. Of the integers only 1 marks the vehicle as primary; 2 is stored as 0.
  const Json primary = body.value("is_primary_vehicle", Json(0));
  if (!primary.is_number_integer()) throw HttpError(400, "is_primary_vehicle must be 0 or 1");
  record["is_primary_vehicle"] = primary.get<std::int64_t>() == 1 ? 1 : 0;
  return record;
}

// Writes the flag on every vehicle in one pass, which clears the former primary as well. The id
// must already be in the list, otherwise the driver is left with no primary vehicle.
void vehicleMakeOnlyPrimary(Json& list, const std::string& id) {
  for (Json& vehicle : list) {
    vehicle["is_primary_vehicle"] = vehicleIdText(vehicle.value("id", Json())) == id ? 1 : 0;
  }
}

Reply vehicleCreate(const Request& request, DevState& state) {
  Json record = vehicleFromBody(request);
  Json& list = vehicleList(vehicleDriverRecord(state, request.identity()));
  // New ids start at 100 and go one above the highest integer id in this driver's list: 100 and
  // 104 give 105, while a lone 3 still gives 100. Ids stored as text are passed over.
  std::int64_t next = 100;
  for (const Json& vehicle : list) {
    const Json id = vehicle.value("id", Json());
    if (id.is_number_integer()) next = std::max(next, id.get<std::int64_t>() + 1);
  }
  record["id"] = next;
  // This has to be read before the push, while an empty list still shows that this is the first
  // vehicle. The first one becomes primary even when the body says 0.
  const bool primary = list.empty() || record["is_primary_vehicle"] == Json(1);
  list.push_back(record);
  if (primary) vehicleMakeOnlyPrimary(list, std::to_string(next));
  // The reply uses the stored entry and not the local record, whose flag may still be 0 after
  // vehicleMakeOnlyPrimary has set the stored one to 1.
  return ok(Json{{"message", "Vehicle created"}, {"vehicle", list.back()}});
}

Reply vehicleUpdate(const Request& request, DevState& state) {
  Json record = vehicleFromBody(request);
  Json& list = vehicleList(vehicleDriverRecord(state, request.identity()));
  const std::string id = request.param("vehicle");
  for (Json& vehicle : list) {
    if (vehicleIdText(vehicle.value("id", Json())) != id) continue;
    // The new record has no id, so the old one is carried over with its JSON type before the whole
    // entry is replaced. Nothing is merged: a member the body leaves out is gone from the vehicle
    // afterwards.
    record["id"] = vehicle["id"];
    vehicle = record;
    if (record["is_primary_vehicle"] == Json(1)) vehicleMakeOnlyPrimary(list, id);
    for (const Json& stored : list) {
      if (vehicleIdText(stored.value("id", Json())) == id) {
        return ok(Json{{"message", "Vehicle updated"}, {"vehicle", stored}});
      }
    }
  }
  return fail(404, "Vehicle not found");
}

Reply vehicleDelete(const Request& request, DevState& state) {
  // vehicleDriver runs before vehicleDriverRecord can append anything, so a caller who is no
  // driver gets 403 and leaves no empty record behind.
  Json& list = vehicleList(vehicleDriverRecord(state, vehicleDriver(request)));
  const std::string id = request.param("vehicle");
  const auto it = std::find_if(list.begin(), list.end(), [&id](const Json& vehicle) {
    return vehicleIdText(vehicle.value("id", Json())) == id;
  });
  if (it == list.end()) return fail(404, "Vehicle not found");
  list.erase(it);
  return ok(Json{{"message", "Vehicle deleted"}});
}

// --- Documents ---------------------------------------------------------------------------

constexpr std::size_t kVehicleDocumentMaxBytes = 10 * 1024 * 1024;
constexpr const char* kVehicleDocumentTypes[] = {"license_plate_front", "license_plate_rear",
                                                 "vehicle_registration", "insurance_proof"};
// The identity card and driving licence of the profile edit.
constexpr const char* kDriverDocumentTypes[] = {"front_id", "back_id", "front_license",
                                                "back_license"};

// The array is taken by reference so that std::begin and std::end still know its length. Comparing
// with a std::string compares the characters, not the pointers.
bool vehicleKnownType(const std::string& type, const auto& types) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// A picture of the vehicle wizard or of the profile edit, filed under the caller with a name of
// the stand-in's own making and served beside the other uploads; the name and type the client
// gave are never used. Without a token the route serves only a driver registration's identity
// documents.
Reply vehicleUploadDocument(const Request& request, DevState& state) {
  // This must come before vehicleDriver, which needs an identity: the route is public, so a
  // request can arrive here without a caller.
  if (!request.caller) return uploadRegistrationDocument(request, state);
  const Identity& me = vehicleDriver(request);
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart form");
  }
  const httplib::Request& raw = *request.raw;
  // A missing form field reads as empty text. Without a username the request therefore ends in
  // 403, and without a documentType in 400.
  const auto field = [&raw](const char* name) {
    return raw.has_file(name) ? raw.get_file_value(name).content : std::string();
  };
  vehicleRequireCaller(me, field("username"));
  const std::string type = field("documentType");
  const bool vehicleType = vehicleKnownType(type, kVehicleDocumentTypes);
  if (!vehicleType && !vehicleKnownType(type, kDriverDocumentTypes)) {
    return fail(400, "Unknown documentType");
  }
  if (!raw.has_file("image")) return fail(400, "image file is required");
  // The form part is returned by value; binding a reference to its content member keeps the whole
  // temporary alive until the function ends, without copying the picture.
  const std::string& bytes = raw.get_file_value("image").content;
  if (bytes.empty()) return fail(400, "image file is empty");
  if (bytes.size() > kVehicleDocumentMaxBytes) return fail(413, "Image must be at most 10 MB");
  const std::optional<ImageKind> kind = imageKindOf(bytes);
  // The picture format is judged from the bytes, and the file extension and content type below
  // both come from that result.
  if (!kind) return fail(415, "image must be a JPEG, PNG, GIF, WebP or BMP picture");
  // The type can go into the path because it has matched one of the fixed names. For user 7 an
  // insurance_proof picture lands under vehicle-documents/7/insurance_proof- followed by 24 hex
  // digits from 12 random bytes, so a repeated upload gets a new path.
  const std::string path = std::string(vehicleType ? "vehicle-documents/" : "driver-documents/") +
                           std::to_string(me.userId) + "/" + type + "-" +
                           crypto::toHex(crypto::randomBytes(12)) + kind->extension;
  state.accountUploads[path] = DevState::AccountUpload{kind->contentType, bytes};
  const std::string url = state.origin + "/uploads/" + path;
  return ok(
      Json{{"message", "Document uploaded"}, {"data", Json{{"url", url}, {"documentType", type}}}});
}

// --- Mileage -----------------------------------------------------------------------------

bool mileageMonthKey(const std::string& key) {
  if (key.size() != 7 || key[4] != '-') return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i != 4 && !std::isdigit(static_cast<unsigned char>(key[i]))) return false;
  }
  // The loop has left exactly two digits here, so stoi cannot throw. "07" gives 7, while "00" and
  // "13" fail the range.
  const int month = std::stoi(key.substr(5));
  return month >= 1 && month <= 12;
}

// Both the token and the driver in the path are checked before the record is touched. The result
// is the stored list, created empty when missing, so changes made by the callers persist.
Json& mileageOf(DevState& state, const Request& request) {
  const Identity& me = vehicleDriver(request);
  vehicleRequireCaller(me, request.param("driver"));
  Json& months = vehicleDriverRecord(state, me)["mileage"];
  if (!months.is_array()) months = Json::array();
  return months;
}

Reply mileageList(const Request& request, DevState& state) {
  // This is a copy, so sorting for the reply leaves the stored order alone. Comparing keys as text
  // gives calendar order because year and month have fixed widths with leading zeros.
  Json months = mileageOf(state, request);
  std::sort(months.begin(), months.end(), [](const Json& a, const Json& b) {
    return a.value("month_key", "") < b.value("month_key", "");
  });
  return ok(Json{{"entries", months}});
}

Reply mileageSave(const Request& request, DevState& state) {
  Json& months = mileageOf(state, request);
  const Json& body = request.body;
  const std::string key =
      body.value("monthKey", Json()).is_string() ? body["monthKey"].get<std::string>() : "";
  if (!mileageMonthKey(key)) return fail(400, "monthKey must be YYYY-MM");
  const Json start = body.value("startKm", Json());
  const Json end = body.value("endKm", Json());
  // The type tests stand first because get<double>() throws on a value that is not a number. Zero
  // is accepted for both readings.
  if (!start.is_number() || !end.is_number() || !std::isfinite(start.get<double>()) ||
      !std::isfinite(end.get<double>()) || start.get<double>() < 0 || end.get<double>() < 0) {
    return fail(400, "startKm and endKm must be non-negative numbers");
  }
  Json entry{{"month_key", key}, {"start_km", start}, {"end_km", end}};
  for (Json& month : months) {
    // A month already stored is overwritten in place, so saving it again corrects the reading and
    // adds no second entry.
    if (month.value("month_key", "") == key) {
      month = entry;
      return ok(Json{{"entry", entry}});
    }
  }
  months.push_back(entry);
  return ok(Json{{"entry", entry}});
}

// Removing a month the backend does not hold is no error: a client repeating a delete it
// could not confirm must not be refused.
Reply mileageDelete(const Request& request, DevState& state) {
  Json& months = mileageOf(state, request);
  const std::string key = request.param("month");
  // The size is taken before the erase so that the reply can tell whether an entry was really
  // removed.
  const auto before = months.size();
  months.erase(std::remove_if(months.begin(), months.end(),
                              [&key](const Json& m) { return m.value("month_key", "") == key; }),
               months.end());
  return ok(Json{{"deleted", months.size() != before}});
}

}  // namespace

// The names after the colons must match the request.param() calls in the handlers, such as
// "vehicle", "driver" and "month". The upload route is public so that registration uploads without
// a token reach vehicleUploadDocument.
void addMovexaVehicles(Router& router) {
  router.post("/api/movexa/vehicle", {.body = BodyRule::Required}, &vehicleCreate);
  router.put("/api/movexa/vehicle/:vehicle", {.body = BodyRule::Required}, &vehicleUpdate);
  router.del("/api/movexa/vehicle/:vehicle", &vehicleDelete);
  router.post("/api/documents/upload-document", {.access = Access::Public},
              &vehicleUploadDocument);
  router.get("/api/movexa/driver/:driver/mileage", &mileageList);
  router.post("/api/movexa/driver/:driver/mileage", {.body = BodyRule::Required}, &mileageSave);
  router.del("/api/movexa/driver/:driver/mileage/:month", &mileageDelete);
}

}  // namespace tellumo::devserver::endpoints
