#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The account settings sheet's rules: the settings map it saves, the waiting choices and the
// AI-suggestion search radius in the unit the driver reads.
namespace tellumo::app::account_settings {

// {biometricEnabled, twoFactorEnabled, twoFactorCode (text or null), updatedAt}; the time is
// written in UTC with its "Z", so the backend reads the moment the driver meant.
[[nodiscard]] Json settingsMap(bool biometricEnabled, bool twoFactorEnabled,
                               const std::optional<QString>& twoFactorCode, const QDateTime& now);

inline const QList<int> kFreeMinuteChoices{0, 5, 10, 15, 20, 30, 45, 60, 90, 120};
inline const QList<double> kRateChoices{0, 10, 15, 20, 25, 30, 40, 50, 75, 100};

// The radius selector in miles or kilometres.
struct RadiusScale {
  bool miles = false;
  [[nodiscard]] int maximum() const { return miles ? 150 : 200; }
  [[nodiscard]] QList<int> presets() const;
};
inline constexpr double kKmPerMile = 1.60934;
inline constexpr double kMilesPerKm = 0.621371;

// Where the selector starts: the stored kilometres, in miles rounded to whole miles.
[[nodiscard]] double radiusStart(double storedKm, RadiusScale scale);
// What Save stores, in kilometres.
[[nodiscard]] double radiusToKm(double selected, RadiusScale scale);
// The selected value with no decimals and " mi" or " km".
[[nodiscard]] QString fmtRadius(double value, RadiusScale scale);
// A preset is marked when the rounded selection equals it.
[[nodiscard]] bool presetSelected(double selected, int preset);
// Where the slider's thumb stands: a value outside the slider's range sits at its end, while
// the selection itself stays as it is until the driver moves the slider or picks a preset.
[[nodiscard]] double sliderPosition(double selected, RadiusScale scale);

}  // namespace tellumo::app::account_settings
