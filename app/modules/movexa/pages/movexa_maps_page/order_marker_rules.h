#pragma once

#include <QString>

#include <functional>

#include "tellumo/engine/json.h"

// What a single order's map marker shows: its cargo weight in the driver's unit system.
namespace tellumo::app::movexamap {

struct WeightInUnit {
  double value = 0;
  QString unit;
};

// `imperial` when the driver's weight unit is pounds.
[[nodiscard]] WeightInUnit convertWeightToUserUnit(const QString& unit, double quantity,
                                                   bool imperial);

// The marker's label ("2.5t", "661.4lb", "3kg", "0x"); `formatNumber(decimals, value)` writes
// numbers in the user's format, `defaultTonUnit` is the translated "t".
using NumberFormat = std::function<QString(int decimals, double value)>;
[[nodiscard]] QString orderMarkerWeightLabel(const Json& order, bool imperial,
                                             const NumberFormat& formatNumber,
                                             const QString& defaultTonUnit = QStringLiteral("t"));

}  // namespace tellumo::app::movexamap
