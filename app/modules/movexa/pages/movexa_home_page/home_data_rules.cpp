/*
 * Turns loosely typed JSON replies and stored preferences into values the Home tab can use without
 * checking them again. Lookups go through one helper that yields null for a missing member or a
 * non-object, so each rule only decides what null or a wrong type means. Some rules answer bad
 * input with a default, while others refuse the whole input, and the caller must tell the two
 * apart. Nothing here keeps state between calls apart from a constant null, and the preferences
 * are read afresh each time.
 */
#include "modules/movexa/pages/movexa_home_page/home_data_rules.h"

#include <initializer_list>

#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::home {

namespace {

enum class StatKind { Count, Real };

// One output key and where its value comes from. With `period` set, the value is read from
// data[period][member], otherwise from data[member].
struct StatKey {
  const char* key;
  const char* period;  // null: a member of `data` itself
  const char* member;
  StatKind kind;
};

constexpr StatKey kStatKeys[] = {
    {"totalDeliveries", nullptr, "totalDeliveries", StatKind::Count},
    {"totalDistance", nullptr, "totalDistance", StatKind::Real},
    {"totalEarnings", nullptr, "totalEarnings", StatKind::Real},
    {"todayDeliveries", "today", "deliveries", StatKind::Count},
    {"todayDistance", "today", "distance", StatKind::Real},
    {"todayEarnings", "today", "earnings", StatKind::Real},
    {"weekDeliveries", "thisWeek", "deliveries", StatKind::Count},
    {"weekDistance", "thisWeek", "distance", StatKind::Real},
    {"weekEarnings", "thisWeek", "earnings", StatKind::Real},
    {"monthDeliveries", "thisMonth", "deliveries", StatKind::Count},
    {"monthDistance", "thisMonth", "distance", StatKind::Real},
    {"monthEarnings", "thisMonth", "earnings", StatKind::Real},
    {"averageRating", nullptr, "averageRating", StatKind::Real},
    {"completionRate", nullptr, "completionRate", StatKind::Real},
    {"onTimeRate", nullptr, "onTimeRate", StatKind::Real},
};

// Returns a reference into `object`, or to the shared static null, so the result must not outlive
// `object`. Because null is itself no object, calls can be nested: a missing period gives null,
// and so does any member asked of it.
const Json& homeMember(const Json& object, const char* name) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(name);
  return it == object.end() ? kNull : *it;
}

// The first of `keys` stored in the preferences, as text; an empty text counts.
std::optional<QString> firstStored(std::initializer_list<const char*> keys, bool skipEmpty) {
  const PreferenceStore& prefs = PreferenceStore::instance();
  for (const char* key : keys) {
    const std::optional<Json> value = prefs.value(QString::fromLatin1(key));
    if (!value) continue;
    // A stored value that has no text form is passed over like a missing one, and the next key
    // gets its turn.
    const std::optional<QString> text = json::text(*value);
    if (!text) continue;
    if (skipEmpty && text->isEmpty()) continue;
    return text;
  }
  return std::nullopt;
}

}  // namespace

// Every key of the table ends up in the result, whatever the input. For {"today": {"deliveries":
// 4}}, "todayDeliveries" becomes 4, the other counts 0 and the reals 0.0.
Json flattenStats(const Json& data) {
  Json stats = Json::object();
  for (const StatKey& entry : kStatKeys) {
    const Json& source = entry.period ? homeMember(homeMember(data, entry.period), entry.member)
                                      : homeMember(data, entry.member);
    if (entry.kind == StatKind::Count) {
      stats[entry.key] = json::integer(source).value_or(0);
    } else {
      stats[entry.key] = json::number(source).value_or(0.0);
    }
  }
  return stats;
}

// Runs an empty object through the same table, so the zeros have the same keys and number types as
// a real reply.
Json zeroStats() { return flattenStats(Json::object()); }

QString statsDriverId() {
  return firstStored({"driverId", "userId", "username"}, false).value_or(QString());
}

QString vehiclesDriverId() {
  return firstStored({"userId", "driverId", "username"}, false).value_or(QString());
}

std::optional<QString> welcomeUserName() {
  return firstStored({"username", "movexa_username", "userId"}, true);
}

// The integer 2, the real 1.0 and the text "true" all count as not primary, as does a record that
// is no object.
bool isPrimaryVehicle(const Json& vehicle) {
  const Json& flag = homeMember(vehicle, "is_primary_vehicle");
  if (flag.is_boolean()) return flag.get<bool>();
  if (flag.is_number_integer()) return flag.get<qint64>() == 1;
  return flag.is_string() && flag.get<std::string>() == "1";
}

std::optional<int> selectedVehicleIndex(const Json& vehicles) {
  if (!vehicles.is_array() || vehicles.empty()) return std::nullopt;
  for (int i = 0; i < static_cast<int>(vehicles.size()); ++i) {
    if (isPrimaryVehicle(vehicles[i])) return i;
  }
  return 0;
}

// A missing or null member leaves `present` false with `ok` true. A value that is neither text nor
// a list still counts as present, with an empty list.
SectionsResult sectionsOf(const Json& vehicle) {
  SectionsResult result;
  const Json& raw = homeMember(vehicle, "vehicle_sections");
  if (raw.is_null()) return result;
  result.present = true;
  Json list = Json::array();
  if (raw.is_string()) {
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is no array, so `list` stays empty.
    const Json decoded = Json::parse(raw.get<std::string>(), nullptr, false);
    if (decoded.is_array()) list = decoded;
  } else if (raw.is_array()) {
    list = raw;
  }
  // One bad element rejects the whole list, so callers that see `ok` can treat each section as an
  // object.
  for (const Json& element : list) {
    if (!element.is_object()) {
      result.ok = false;
      result.sections = Json::array();
      return result;
    }
  }
  result.sections = std::move(list);
  return result;
}

std::optional<Occupation> occupationOf(const Json& body) {
  Occupation occupation;
  const Json& list = homeMember(body, "occupied_sections");
  // A reply without the list means nothing is occupied, which differs from the nullopt given for a
  // list that cannot be read.
  if (list.is_null()) return occupation;
  if (!list.is_array()) return std::nullopt;
  for (const Json& entry : list) {
    const Json& index = homeMember(entry, "section_index");
    // An entry that is no object also ends here, since its lookup gives null.
    if (!index.is_number_integer()) return std::nullopt;
    const int i = static_cast<int>(index.get<qint64>());
    const Json& quantity = homeMember(entry, "load_quantity");
    const Json& product = homeMember(entry, "load_product");
    const Json& unit = homeMember(entry, "load_unit");
    Json load = Json::object();
    load["quantity"] = quantity.is_null() ? Json(0) : quantity;
    load["product"] = product.is_null() ? Json("") : product;
    load["unit"] = unit.is_null() ? Json("kg") : unit;
    load["order_id"] = homeMember(entry, "order_id");
    load["auction_status"] = homeMember(entry, "auction_status");
    occupation.indices.insert(i);
    // If two entries name the same section, the set holds the index once and the later entry's
    // load replaces the earlier one.
    occupation.loads.insert(i, std::move(load));
  }
  return occupation;
}

}  // namespace tellumo::app::home
