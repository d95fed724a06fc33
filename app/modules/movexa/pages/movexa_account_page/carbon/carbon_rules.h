#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
}

// What the CO2 section, the mileage sheet and the certificate show of the mileage map.
// Numbers are written with a point and no grouping, whatever the user's number format.
namespace tellumo::app::carbon {

inline constexpr double kKmToMiles = 0.621371;

// Over every entry, of any month: the CO2 of each distance above 0.
[[nodiscard]] double sectionTotal(const Json& map);

// The twelve month keys from the month of `today` back, newest first.
[[nodiscard]] QStringList last12MonthKeys(const QDate& today);

// "March 2025"; the key itself when it is no year and month 1 to 12.
[[nodiscard]] QString formatMonth(const QString& key, const AppLocalizations& t);

// "125000 → 126800 km  ·  1800.0 km  ·  353.4 kg CO₂", in miles when asked.
[[nodiscard]] QString monthSummary(const Json& entry, bool miles);

// A typed reading: "," read as ".", blanks around allowed; none when empty or unreadable.
[[nodiscard]] std::optional<double> parseReading(const QString& text);

// The twelve-month total of the sheet: the listed months that have an entry.
[[nodiscard]] double twelveMonthTotal(const Json& entries, const QStringList& keys);

struct CertificateMonth {
  QString key;
  double startKm = 0;
  double endKm = 0;
  double distanceKm = 0;
  double co2Kg = 0;
};

struct CertificateFigures {
  std::vector<CertificateMonth> months;  // oldest first
  double totalDistanceKm = 0;
  double co2Kg = 0;
  double co2SavedKg = 0;
  double treesPerYear = 0;
};

// The months of `keys` with an entry, oldest first, and their totals.
[[nodiscard]] CertificateFigures certificateFigures(const Json& entries, const QStringList& keys);
// "CO2-Zertifikat_Movexa_2024-04_2025-03.pdf"
[[nodiscard]] QString certificateFileName(const CertificateFigures& figures);

}  // namespace tellumo::app::carbon
