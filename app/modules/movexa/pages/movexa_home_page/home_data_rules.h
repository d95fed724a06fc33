#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The data rules of the driver's Home tab, apart from the screens.
namespace tellumo::app::home {

// The delivery statistics reply's `data` made the 15 flat keys: counts as integers (from a whole
// number, a whole real or a text of digits; 0 otherwise), the rest as reals (from a number or
// a numeric text; 0.0 otherwise). A missing period object counts as empty.
[[nodiscard]] Json flattenStats(const Json& data);
[[nodiscard]] Json zeroStats();

// Who the loaders ask for, from the stored preferences: the statistics by "driverId", "userId",
// "username" (the first that exists, even empty), the vehicles by "userId", "driverId",
// "username"; the welcome name is the first non-empty of "username", "movexa_username",
// "userId".
[[nodiscard]] QString statsDriverId();
[[nodiscard]] QString vehiclesDriverId();
[[nodiscard]] std::optional<QString> welcomeUserName();

// 1, true or the text "1".
[[nodiscard]] bool isPrimaryVehicle(const Json& vehicle);
// The first primary vehicle's position, else 0; none for an empty list.
[[nodiscard]] std::optional<int> selectedVehicleIndex(const Json& vehicles);

// The loading sections a vehicle record lists (a list, or that list as JSON text): none when
// the record has none, an empty list when the text is no JSON list; nothing (an error) when an
// element is not a map.
struct SectionsResult {
  bool present = false;
  bool ok = true;
  Json sections = Json::array();
};
[[nodiscard]] SectionsResult sectionsOf(const Json& vehicle);

// The occupied sections of an occupied-sections reply: indices and, by index, the load
// (`quantity`, `product`, `unit`, `order_id`, `auction_status`). None when an entry's
// `section_index` is not a whole number.
struct Occupation {
  QSet<int> indices;
  QMap<int, Json> loads;
};
[[nodiscard]] std::optional<Occupation> occupationOf(const Json& body);

}  // namespace tellumo::app::home
