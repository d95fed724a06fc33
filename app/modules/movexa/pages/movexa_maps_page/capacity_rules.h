#pragma once

#include <QString>

#include <optional>

#include "modules/movexa/pages/movexa_maps_page/order_marker_rules.h"
#include "tellumo/engine/json.h"

// Whether an auction's goods fit into one loading section of a vehicle, in one base unit
// (kilograms or cubic metres), and every amount shown in the driver's unit system.
namespace tellumo::app::movexamap {

// Kilograms for a weight, cubic metres for a volume; a unit no group knows counts as base.
[[nodiscard]] double normalizeToBase(const QString& unit, double amount);
[[nodiscard]] bool isVolumeUnit(const QString& unit);
// Weights and volumes in the driver's system (`imperial`: pounds, feet, gallons).
[[nodiscard]] WeightInUnit convertToUserUnit(const QString& unit, double amount, bool imperial);
// Whole numbers as plain digits; else one or two decimals through `formatNumber`.
[[nodiscard]] QString formatQuantity(double value, const NumberFormat& formatNumber);

// The vehicle's `vehicle_sections` (a list, or its JSON text); an empty list otherwise.
// `error` receives the parse error of a text that is not JSON.
[[nodiscard]] Json vehicleSections(const Json& vehicle, QString* error = nullptr);
// A section's share, whole per cent: `percentage`, else `size_percentage`, else 100.
[[nodiscard]] int sectionShare(const Json& section);
// The section list's share: `percentage` with `size_percentage` as its default.
[[nodiscard]] int sectionListShare(const Json& section);

struct CapacityCheck {
  QString sectionName;
  int share = 100;
  bool volumeOrder = false;
  double orderAmount = 0;   // Q, in orderUnit
  QString orderUnit;        // U
  double capacity = 0;      // K, in capacityUnit
  QString capacityUnit;     // Ku
  double other = 0;         // R, the section in the other dimension
  QString otherUnit;
  double vehicleOther = 0;  // the vehicle's full capacity in the other dimension
  bool fits = false;
  double fill = 0;          // per cent, 0..999
  double difference = 0;    // D, in capacityUnit
  bool unitChanged = false;
};

// `section` is the chosen section (none: the whole vehicle, named `sectionText`); `defaults`
// are the translated "t", "lbs" and "ft³".
struct CapacityDefaults {
  QString sectionText = QStringLiteral("Section");
  QString ton = QStringLiteral("t");
  QString pounds = QStringLiteral("lbs");
  QString cubicFeet = QString::fromUtf8("ft³");
};
[[nodiscard]] CapacityCheck checkCapacity(const Json& auction, const Json& vehicle,
                                          const std::optional<Json>& section,
                                          const CapacityDefaults& defaults = {});

}  // namespace tellumo::app::movexamap
