#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The monthly odometer readings: month keys, the cache's text, the backend's list and the CO2
// rule. The mileage map is a JSON object from month key to {"startKm", "endKm"} in kilometres.
namespace tellumo::app::mileage {

// "2025-03": the year as it prints, the month with two digits.
[[nodiscard]] QString monthKey(const QDate& date);

// kg of CO2 for a distance: 8.5 L of diesel per 100 km at 2.31 kg per litre.
[[nodiscard]] double co2ForKm(double km);

// The distance of one entry, never below 0.
[[nodiscard]] double distanceOf(const Json& entry);

// The cache text as a map; none when it is not an object whose members all carry numeric
// startKm and endKm.
[[nodiscard]] std::optional<Json> decodeCache(const QString& text);
// The whole map with every reading as a JSON real (125000.0).
[[nodiscard]] QString encodeCache(const Json& map);

// The load reply's `entries` as a map in list order (a later month replaces an earlier one);
// none when the list or any element is not usable.
[[nodiscard]] std::optional<Json> backendMonths(const Json& entries);

// The id in the mileage paths: the account's userId, else id, else username, as text; none
// without an account, for an empty text and for the page's placeholder record.
[[nodiscard]] std::optional<QString> driverIdForMileage(const Json* account);

// Months whose save or delete the backend has not confirmed: month key to the entry to send,
// or to null for a delete. Laid over a loaded map, they keep the driver's own changes.
[[nodiscard]] Json applyPending(Json map, const Json& pending);

}  // namespace tellumo::app::mileage
