/*
 * Turns the mileage map into the figures and texts a driver reads: totals, month names, summaries
 * and the data of the certificate. Distance and CO2 come from the mileage namespace, so the
 * functions here mostly pick months, add up and format. The key order matters: last12MonthKeys
 * lists the newest first, certificateFigures walks such a list backwards, and certificateFileName
 * relies on the resulting oldest-first months. Nothing here keeps state or changes the map it is
 * given.
 */
#include "modules/movexa/pages/movexa_account_page/carbon/carbon_rules.h"

#include <algorithm>

#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/decimal_format.h"

namespace tellumo::app::carbon {

// A missing reading counts as 0, so a month with only a start reading gives a negative distance
// and is skipped instead of lowering the total.
double sectionTotal(const Json& map) {
  double total = 0;
  if (!map.is_object()) return total;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const Json& entry = it.value();
    if (!entry.is_object()) continue;
    const double distance = entry.value("endKm", 0.0) - entry.value("startKm", 0.0);
    if (distance > 0) total += mileage::co2ForKm(distance);
  }
  return total;
}

// For any day in March 2025 the list runs from 2025-03 down to 2024-04.
QStringList last12MonthKeys(const QDate& today) {
  QStringList keys;
  const QDate first(today.year(), today.month(), 1);
  for (int i = 0; i < 12; ++i) keys << mileage::monthKey(first.addMonths(-i));
  return keys;
}

// Only the month part is checked; the year is printed as it stands. "2025-03" looks up names[2],
// while "2025-13" comes back unchanged.
QString formatMonth(const QString& key, const AppLocalizations& t) {
  const QStringList parts = key.split(QLatin1Char('-'));
  if (parts.size() != 2) return key;
  bool ok = false;
  const int month = parts[1].toInt(&ok);
  if (!ok || month < 1 || month > 12) return key;
  static const char* const names[] = {"january",   "february", "march",    "april",
                                      "may",       "june",     "july",     "august",
                                      "september", "october",  "november", "december"};
  return t.tr(QString::fromLatin1(names[month - 1])) + QLatin1Char(' ') + parts[0];
}

// The factor touches only the printed lengths. CO2 is worked out from kilometres, so 1800 km
// prints as 1118.5 mi but keeps its 353.4 kg.
QString monthSummary(const Json& entry, bool miles) {
  const double factor = miles ? kKmToMiles : 1.0;
  const QString unit = miles ? QStringLiteral("mi") : QStringLiteral("km");
  const double start = entry.value("startKm", 0.0);
  const double end = entry.value("endKm", 0.0);
  const double distance = mileage::distanceOf(entry);
  return toFixed(start * factor, 0) + QStringLiteral(" → ") + toFixed(end * factor, 0) +
         QLatin1Char(' ') + unit + QStringLiteral("  ·  ") + toFixed(distance * factor, 1) +
         QLatin1Char(' ') + unit + QStringLiteral("  ·  ") +
         toFixed(mileage::co2ForKm(distance), 1) + QStringLiteral(" kg CO₂");
}

std::optional<double> parseReading(const QString& text) {
  QString cleaned = text;
  cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
  cleaned = cleaned.trimmed();
  if (cleaned.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = cleaned.toDouble(&ok);
  if (ok) return value;
  return std::nullopt;
}

// Entries outside `keys` are ignored, and a key listed twice is counted twice.
double twelveMonthTotal(const Json& entries, const QStringList& keys) {
  double total = 0;
  for (const QString& key : keys) {
    const auto it = entries.find(key.toStdString());
    if (it != entries.end()) total += mileage::co2ForKm(mileage::distanceOf(*it));
  }
  return total;
}

CertificateFigures certificateFigures(const Json& entries, const QStringList& keys) {
  CertificateFigures figures;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    const auto it = entries.find(key->toStdString());
    if (it == entries.end() || !it->is_object()) continue;
    CertificateMonth month;
    month.key = *key;
    month.startKm = it->value("startKm", 0.0);
    month.endKm = it->value("endKm", 0.0);
    month.distanceKm = mileage::distanceOf(*it);
    month.co2Kg = mileage::co2ForKm(month.distanceKm);
    figures.totalDistanceKm += month.distanceKm;
    figures.co2Kg += month.co2Kg;
    figures.months.push_back(month);
  }
  // Both figures derive from the summed CO2: 1800 km give 353.43 kg, 30 % of that is 106.03 kg,
  // and 106.03 / 21 is about 5.05.
  figures.co2SavedKg = figures.co2Kg * 0.3;
  figures.treesPerYear = figures.co2SavedKg / 21;
  return figures;
}

QString certificateFileName(const CertificateFigures& figures) {
  // front() and back() need at least one month. A single month puts its key into the name twice.
  if (figures.months.empty()) return {};
  return QStringLiteral("CO2-Zertifikat_Movexa_") + figures.months.front().key + QLatin1Char('_') +
         figures.months.back().key + QStringLiteral(".pdf");
}

}  // namespace tellumo::app::carbon
