#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
}

// The dashboard's rules: periods, labels, chart series and the change indicator.
namespace tellumo::app::home {

inline constexpr const char* kAllTime = "all-time";

// The statistic behind a chart sheet; also the key read from each monthly row.
inline constexpr const char* kDeliveriesType = "deliveries";
inline constexpr const char* kDistanceType = "distance";
inline constexpr const char* kEarningsType = "earnings";
// The rating card's sheet: the monthly rows carry no series for it.
inline constexpr const char* kRatingType = "averageRating";

// The chart periods by translation key, in the period control's order; the default is the
// second. Kept as keys, so a change of language keeps the chosen period.
[[nodiscard]] const QStringList& chartPeriodKeys();
inline constexpr const char* kDefaultChartPeriod = "sevenDays";
[[nodiscard]] QString chartPeriodText(const QString& key, const AppLocalizations& l10n);
// 12 for "oneYear", 6 for "sixMonths", 3 for every other period.
[[nodiscard]] int monthsPlotted(const QString& periodKey);

// A number or a numeric text; `fallback` otherwise.
[[nodiscard]] double parseDouble(const Json& value, double fallback = 0.0);
[[nodiscard]] double statOf(const std::optional<Json>& stats, const char* key);
// A count: an integer unchanged, else its text parsed as an integer, else 0.
[[nodiscard]] qint64 countOf(const Json& value);

// "March 2025" for "2025-03"; a key that is no year and month 1..12 comes back unchanged.
[[nodiscard]] QString monthLabel(const QString& monthKey, const AppLocalizations& l10n);
// "all-time" or the monthly row's month text.
[[nodiscard]] QString earningsPeriodLabel(const QString& selectedMonth,
                                          const AppLocalizations& l10n);
[[nodiscard]] double earningsAmount(const QString& selectedMonth, const std::optional<Json>& stats,
                                    const Json& monthly);
// "1 delivery", "3 deliveries".
[[nodiscard]] QString deliveriesCountText(qint64 count);
[[nodiscard]] QString monthText(const Json& row);

// The monthly rows sorted by `month` (oldest first), the last `months` of them, read under
// `type`.
[[nodiscard]] std::vector<double> chartSeries(const Json& monthly, const QString& type,
                                              const QString& periodKey);
// The latest month against the one before, in percent; 0 with fewer than 2 rows or a previous
// value of 0.
[[nodiscard]] double percentChange(const Json& monthly, const QString& type);

// "@name", else the first word of the signed-in name, else "Driver".
[[nodiscard]] QString welcomeName(const std::optional<QString>& userName,
                                  const std::optional<QString>& settingsName);
// The plate, else the make, else "#" and the position counted from 1.
[[nodiscard]] QString vehicleChipLabel(const Json& vehicle, int position);

}  // namespace tellumo::app::home
