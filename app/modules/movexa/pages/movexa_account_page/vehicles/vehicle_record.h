#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
}

// The vehicle record as the list endpoint hands it out, and the body that creates or changes
// one. Pure rules: the list sheet and its tests share them.
namespace tellumo::app::vehicles {

// The key the driver's vehicles are listed and saved under: the preference movexa_username,
// else the account's user name (one word), else the preference username, else the account's
// user_id, userId or id; none for the page's placeholder record.
[[nodiscard]] std::optional<QString> ownerKey(const Json* account);

// 1, true or "1".
[[nodiscard]] bool isPrimary(const Json& record);

// A value's text as a plain decimal with a point ("12", "-0.5", "3."); none for anything else
// ("1,5", "1e3", "abc", null). The number goes out as its shortest text: "1200.0".
[[nodiscard]] std::optional<QString> asDecimalText(const Json& value);

struct SaveBodyInputs {
  QString owner;
  // Sent as is_primary_vehicle: 1 or 0.
  int primary = 0;
  int currentYear = 2025;
  // The text of `unitedStates` in the current language.
  QString defaultCountry;
};

// The save body of a creation or an update from the wizard's data map, keys in the backend's
// order; the map's camelCase keys win over the record's snake_case ones.
[[nodiscard]] Json saveBody(const Json& data, const SaveBodyInputs& inputs);

// The card's title "year make model" and its subtitle parts joined by " · ".
[[nodiscard]] QString cardTitle(const Json& record, const AppLocalizations& t);
[[nodiscard]] QString cardSubtitle(const Json& record, const AppLocalizations& t);

// The vehicle the account map keeps after a change: the first primary one, else the first;
// none for an empty list.
[[nodiscard]] std::optional<Json> accountVehicle(const Json& vehicles);

// The record's id as a path segment's text: `id`, else (for a delete) `vehicle_id`.
[[nodiscard]] std::optional<QString> recordId(const Json& record, bool allowVehicleId);

}  // namespace tellumo::app::vehicles
