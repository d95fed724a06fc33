/*
 * Turns the settings sheet's state into values to save or show, with no stored state and no
 * widgets. The radius travels as kilometres in storage and as the driver's unit in the selector:
 * radiusStart() converts on opening, the other helpers format and place the selection, and
 * radiusToKm() converts back on saving.
 */
#include "modules/movexa/pages/movexa_account_page/security/account_settings_rules.h"

#include <algorithm>
#include <cmath>

#include "shared/utils/decimal_format.h"

namespace tellumo::app::account_settings {

Json settingsMap(bool biometricEnabled, bool twoFactorEnabled,
                 const std::optional<QString>& twoFactorCode, const QDateTime& now) {
  Json map = Json::object();
  map["biometricEnabled"] = biometricEnabled;
  map["twoFactorEnabled"] = twoFactorEnabled;
  map["twoFactorCode"] = twoFactorCode ? Json(twoFactorCode->toStdString()) : Json();
  map["updatedAt"] = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
  return map;
}

QList<int> RadiusScale::presets() const {
  return miles ? QList<int>{10, 25, 50, 100, 150} : QList<int>{10, 25, 50, 100, 200};
}

double radiusStart(double storedKm, RadiusScale scale) {
  return scale.miles ? std::round(storedKm * kMilesPerKm) : storedKm;
}

double radiusToKm(double selected, RadiusScale scale) {
  return scale.miles ? selected * kKmPerMile : selected;
}

QString fmtRadius(double value, RadiusScale scale) {
  return toFixed(value, 0) + (scale.miles ? QStringLiteral(" mi") : QStringLiteral(" km"));
}

bool presetSelected(double selected, int preset) { return std::round(selected) == preset; }

double sliderPosition(double selected, RadiusScale scale) {
  return std::clamp(selected, 1.0, static_cast<double>(scale.maximum()));
}

}  // namespace tellumo::app::account_settings
