#pragma once

#include <QString>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

namespace tellumo::app::movexamap {

// Whether a driver profile holds a payout account the driver can be paid to: a processor
// account, a US bank account or a SEPA account, each with its holder. Masked values ("*", "•")
// never count.
[[nodiscard]] bool payoutAccountConfigured(const Json& user);

// A "latitude,longitude" setting; `fallback` when it does not read as one.
[[nodiscard]] LatLng latLngSetting(const QString& text, LatLng fallback);

// The configured points of the map (AppConfig).
[[nodiscard]] LatLng defaultMapCentre();
[[nodiscard]] LatLng defaultPickupPosition();

}  // namespace tellumo::app::movexamap
