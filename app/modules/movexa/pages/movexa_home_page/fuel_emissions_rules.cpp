/*
 * Estimates fuel use, cost and CO2 from the total distance and the vehicles' average consumption,
 * then what filled runs save. The sums are kept in litres, kilograms and litres per 100 km, and
 * are converted only when a text is made, so a change of unit does not alter the estimate beneath.
 * The savings reuse the same average consumption as the usage figures.
 */
#include "modules/movexa/pages/movexa_home_page/fuel_emissions_rules.h"

#include <cmath>

#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::home {

namespace {

constexpr double kDefaultConsumption = 8.5;  // litres per 100 km
// Dividing by this converts in both directions between MPG and litres per 100 km: 30 MPG is about
// 7.84 L/100km, and 7.84 L/100km is about 30 MPG.
constexpr double kMpgFactor = 235.215;
constexpr double kLitresPerGallon = 3.785;
// The two prices are rounded on their own, so the cost shifts slightly with the unit: 100 litres
// come to 82.00 per litre but about 81.90 per gallon.
constexpr double kPricePerGallon = 3.1;
constexpr double kPricePerLitre = 0.82;
constexpr double kCo2PerLitre = 2.31;
constexpr double kPoundsPerKilogram = 2.20462;
constexpr double kFilledShare = 0.3;
constexpr double kCo2PerTree = 21;

struct FuelUnits {
  bool gallons = false;
  bool pounds = false;
};

QString fuelVolumeText(const AppSettings& settings, FuelUnits units, double litres) {
  if (units.gallons) {
    return settings.formatNumber(2, litres / kLitresPerGallon) + QStringLiteral(" gal");
  }
  return settings.formatNumber(2, litres) + QStringLiteral(" L");
}

QString co2Text(const AppSettings& settings, FuelUnits units, double kilograms) {
  if (units.pounds) {
    return settings.formatNumber(2, kilograms * kPoundsPerKilogram) + QStringLiteral(" lb");
  }
  return settings.formatNumber(2, kilograms) + QStringLiteral(" kg");
}

}  // namespace

FuelEmissionsTexts fuelEmissionsTexts(const std::optional<Json>& stats, const Json& vehicles,
                                      const AppSettings& settings, const AppLocalizations* l10n) {
  const FuelUnits units{settings.effectiveDistanceUnit() == QLatin1String("Miles"),
                        settings.effectiveWeightUnit() == QLatin1String("Pounds")};
  const double distance = statOf(stats, "totalDistance");
  // The object check comes first because `value` may only be called on an object; other shapes
  // count as 0 deliveries.
  const qint64 deliveries =
      stats && stats->is_object() ? countOf(stats->value("totalDeliveries", Json(0))) : 0;

  double sum = 0;
  int counted = 0;
  const QString defaultUnit = l10n ? l10n->tr(QStringLiteral("fuelUnitLPer100km")) : QString();
  if (vehicles.is_array()) {
    for (const Json& vehicle : vehicles) {
      if (!vehicle.is_object()) continue;
      const auto value = vehicle.find("average_fuel_consumption");
      if (value == vehicle.end()) continue;
      const std::optional<double> consumption = json::number(*value);
      // Written as a negated comparison so that NaN is rejected along with zero and negatives.
      // This also keeps the MPG division below from dividing by zero.
      if (!consumption || !(*consumption > 0)) continue;
      const auto unitIt = vehicle.find("fuel_consumption_unit");
      const QString unit = unitIt == vehicle.end() || unitIt->is_null()
                               ? defaultUnit
                               : json::text(*unitIt).value_or(QString());
      // Values are brought to litres per 100 km before they are added, since MPG figures cannot be
      // averaged with them. 30 MPG and 9 L/100km give (7.84 + 9) / 2, about 8.42.
      sum += unit == QLatin1String("MPG") ? kMpgFactor / *consumption : *consumption;
      ++counted;
    }
  }
  const double c = counted > 0 ? sum / counted : kDefaultConsumption;

  FuelEmissionsTexts texts;
  texts.litresPer100Km = c;
  texts.countedVehicles = counted;
  // At 8.5 L/100km, a distance of 200 gives 17 litres, a cost of 13.94 by the litre and 39.27 kg
  // of CO2.
  const double fuel = c / 100 * distance;
  texts.fuelUsed = fuelVolumeText(settings, units, fuel);
  texts.fuelCost = settings.formatCurrency(units.gallons ? fuel / kLitresPerGallon * kPricePerGallon
                                                         : fuel * kPricePerLitre);
  texts.co2Emitted = co2Text(settings, units, fuel * kCo2PerLitre);
  if (units.gallons) {
    texts.consumption =
        settings.formatNumber(1, c > 0 ? kMpgFactor / c : 0) + QStringLiteral(" MPG");
  } else {
    texts.consumption = settings.formatNumber(1, c) + QStringLiteral(" L/100km");
  }
  const AppLocalizations& words = l10n ? *l10n : AppLocalizations::english();
  texts.consumptionLabel = counted >= 2 ? words.fleetAvg() : words.avgConsumption();

  // Rounded to whole runs before the savings are worked out, so they match the number shown. 12
  // deliveries give 3.6, so 4 runs; over a distance of 600 the average run is 50 and 200 is saved.
  const qint64 runs = std::llround(static_cast<double>(deliveries) * kFilledShare);
  texts.filledRuns = QString::number(runs);
  const double averageRun = deliveries > 0 ? distance / static_cast<double>(deliveries) : 0;
  const double saved = static_cast<double>(runs) * averageRun;
  texts.distanceSaved = settings.formatDistance(saved);
  const double fuelSaved = c / 100 * saved;
  texts.fuelSaved = fuelVolumeText(settings, units, fuelSaved);
  const double co2Saved = fuelSaved * kCo2PerLitre;
  texts.co2Saved = co2Text(settings, units, co2Saved);
  // Continuing with 200 saved at 8.5 L/100km, 39.27 kg of CO2 divided by 21 shows as "≈ 1.9".
  texts.trees = QStringLiteral("≈ ") + settings.formatNumber(1, co2Saved / kCo2PerTree) +
                QLatin1Char(' ') + words.treesYear();
  return texts;
}

}  // namespace tellumo::app::home
