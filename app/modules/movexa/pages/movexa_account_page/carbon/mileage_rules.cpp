/*
 * Holds the rules for mileage data as plain functions without state: they build month keys,
 * compute distance and CO2, and convert between the cache text, the backend's list and the map.
 * Both readers rebuild each entry through mileageEntry, so a map they return has only numeric
 * startKm and endKm. They accept all or nothing: one bad element rejects the whole input, and no
 * partial map reaches the caller.
 */
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"

#include <algorithm>

#include "shared/utils/json_read.h"

namespace tellumo::app::mileage {

namespace {

constexpr const char* kMileagePlaceholderId = "temp-user";

// Taking doubles makes whole readings JSON reals as well.
Json mileageEntry(double start, double end) {
  Json entry = Json::object();
  entry["startKm"] = start;
  entry["endKm"] = end;
  return entry;
}

}  // namespace

QString monthKey(const QDate& date) {
  return QString::number(date.year()) + QLatin1Char('-') +
         QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
}

// 100 km use 8.5 litres, which gives 19.635 kg.
double co2ForKm(double km) { return km * 0.085 * 2.31; }

double distanceOf(const Json& entry) {
  if (!entry.is_object()) return 0;
  const double start = entry.value("startKm", 0.0);
  const double end = entry.value("endKm", 0.0);
  // An end reading below the start, or a missing one, gives 0 and not a negative distance.
  return std::max(0.0, end - start);
}

std::optional<Json> decodeCache(const QString& text) {
  const Json parsed = Json::parse(text.toStdString(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  Json map = Json::object();
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    const Json& value = it.value();
    if (!value.is_object()) return std::nullopt;
    // The null default makes a missing reading fail the number test below, where a default of 0
    // would pass unnoticed.
    const Json start = value.value("startKm", Json());
    const Json end = value.value("endKm", Json());
    if (!start.is_number() || !end.is_number()) return std::nullopt;
    map[it.key()] = mileageEntry(start.get<double>(), end.get<double>());
  }
  return map;
}

QString encodeCache(const Json& map) {
  Json out = Json::object();
  for (auto it = map.begin(); it != map.end(); ++it) {
    out[it.key()] = mileageEntry(it.value().value("startKm", 0.0), it.value().value("endKm", 0.0));
  }
  return QString::fromStdString(out.dump());
}

std::optional<Json> backendMonths(const Json& entries) {
  if (!entries.is_array()) return std::nullopt;
  Json map = Json::object();
  for (const Json& element : entries) {
    if (!element.is_object()) return std::nullopt;
    const Json key = element.value("month_key", Json());
    if (!key.is_string()) return std::nullopt;
    // The backend's start_km and end_km become startKm and endKm here.
    const std::optional<double> start = json::number(element.value("start_km", Json()));
    const std::optional<double> end = json::number(element.value("end_km", Json()));
    if (!start || !end) return std::nullopt;
    map[key.get<std::string>()] = mileageEntry(*start, *end);
  }
  return map;
}

// The first key present decides, even when its value is unusable: an empty userId beside an id of
// "7" gives none and does not fall back to the id.
std::optional<QString> driverIdForMileage(const Json* account) {
  if (!account || !account->is_object()) return std::nullopt;
  for (const char* key : {"userId", "id", "username"}) {
    const auto it = account->find(key);
    if (it == account->end()) continue;
    const std::optional<QString> id = json::text(*it);
    if (!id || id->isEmpty() || *id == QLatin1String(kMileagePlaceholderId)) return std::nullopt;
    return id;
  }
  return std::nullopt;
}

// An object replaces or adds its month and anything else removes it; removing a month the map does
// not have changes nothing.
Json applyPending(Json map, const Json& pending) {
  if (!pending.is_object()) return map;
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it.value().is_object()) {
      map[it.key()] = it.value();
    } else {
      map.erase(it.key());
    }
  }
  return map;
}

}  // namespace tellumo::app::mileage
