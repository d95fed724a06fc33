#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
class AppSettings;
}  // namespace tellumo::app

namespace tellumo::app::home {

// The figures of the "Fuel & Emissions" section, as shown, in the user's units, number format
// and currency. Nothing is measured: they follow from the total distance and deliveries and
// the fuel consumption recorded for the vehicles.
struct FuelEmissionsTexts {
  QString fuelUsed;
  QString fuelCost;
  QString co2Emitted;
  QString consumption;
  QString consumptionLabel;
  QString filledRuns;
  QString distanceSaved;
  QString fuelSaved;
  QString co2Saved;
  QString trees;
  // The fleet consumption in litres per 100 km and how many vehicles gave one.
  double litresPer100Km = 0;
  int countedVehicles = 0;
};

[[nodiscard]] FuelEmissionsTexts fuelEmissionsTexts(const std::optional<Json>& stats,
                                                    const Json& vehicles,
                                                    const AppSettings& settings,
                                                    const AppLocalizations* l10n);

}  // namespace tellumo::app::home
