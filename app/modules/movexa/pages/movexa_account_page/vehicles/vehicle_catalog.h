#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The wizard's fixed catalogues (makes with their models, EU countries, US states, units) and
// the plate rules that follow the region.
namespace tellumo::app::vehicles {

struct VehicleMake {
  QString name;
  QStringList models;
};

// 53 makes in their order, 201 models.
[[nodiscard]] const std::vector<VehicleMake>& vehicleMakesAndModels();
// The models of `make`; empty for a make outside the catalogue.
[[nodiscard]] QStringList modelsOf(const QString& make);
// 27 codes with their English names, alphabetical by name.
[[nodiscard]] const std::vector<std::pair<QString, QString>>& euCountries();
// The English name of an EU code, or empty.
[[nodiscard]] QString euCountryName(const QString& code);
// The 50 state codes.
[[nodiscard]] const QStringList& usStates();

[[nodiscard]] inline QStringList cargoUnits() {
  return {QStringLiteral("ft³"), QStringLiteral("m³")};
}
[[nodiscard]] inline QStringList payloadUnits() {
  return {QStringLiteral("lbs"), QStringLiteral("kg")};
}
[[nodiscard]] inline QStringList fuelUnits() {
  return {QStringLiteral("MPG"), QStringLiteral("L/100km")};
}

struct RegionChip {
  QString code;
  QString flag;
  QString label;
};
[[nodiscard]] const std::vector<RegionChip>& regionChips();
// "USA", "CA", "MX" or "RU" as themselves; anything else is the EU chip.
[[nodiscard]] QString regionKey(const QString& euCountryCode);

struct ChipTap {
  QString euCountryCode;
  bool clearPlate = false;
};
// What a tap on the chip `chipCode` does: the EU chip always lands on Germany; the plate text
// goes when the region changes.
[[nodiscard]] ChipTap chipTap(const QString& chipCode, const QString& euCountryCode);

// The plate hint by region code ("XX-YY-1234" for an unknown one); the US plate's hint is the
// translated example.
[[nodiscard]] QString euLicensePlateHint(const QString& code);
[[nodiscard]] int plateMaxLength(const QString& euCountryCode);

}  // namespace tellumo::app::vehicles
