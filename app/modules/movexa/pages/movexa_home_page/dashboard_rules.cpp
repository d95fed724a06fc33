/*
 * Turns loosely typed dashboard JSON into the numbers, chart series and labels the views show.
 * Member reads go through `dashboardMember`, which answers null for what is absent, and the
 * parsers turn that null into a fallback, so incomplete data shows as zeros or plain labels.
 * `chartSeries` and `percentChange` sort a copy of the monthly rows before picking the newest,
 * while `earningsAmount` searches them in the order given.
 */
#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"

#include <algorithm>

#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::home {

namespace {

// The result refers into `object`, or to a shared static null when `object` is no object or lacks
// the name. Use it only while `object` lives, and do not pass a temporary whose member is kept.
const Json& dashboardMember(const Json& object, const char* name) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(name);
  return it == object.end() ? kNull : *it;
}

Json sortedRows(const Json& monthly) {
  Json rows = monthly.is_array() ? monthly : Json::array();
  // Plain text order is also time order as long as months are zero-padded, as in "2025-03". Rows
  // without a month give an empty text and come first; rows of the same month keep their incoming
  // order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Json& a, const Json& b) { return monthText(a) < monthText(b); });
  return rows;
}

}  // namespace

const QStringList& chartPeriodKeys() {
  static const QStringList keys = {QStringLiteral("twentyFourHours"), QStringLiteral("sevenDays"),
                                   QStringLiteral("oneMonth"), QStringLiteral("sixMonths"),
                                   QStringLiteral("oneYear")};
  return keys;
}

QString chartPeriodText(const QString& key, const AppLocalizations& l10n) { return l10n.tr(key); }

int monthsPlotted(const QString& periodKey) {
  if (periodKey == QLatin1String("oneYear")) return 12;
  if (periodKey == QLatin1String("sixMonths")) return 6;
  return 3;
}

double parseDouble(const Json& value, double fallback) {
  if (value.is_null()) return fallback;
  if (value.is_number()) return value.get<double>();
  const std::optional<QString> text = json::text(value);
  if (!text) return fallback;
  bool ok = false;
  // Parsing follows the C locale: " 12.5 " gives 12.5, while "12,5" gives the fallback.
  const double parsed = text->trimmed().toDouble(&ok);
  return ok ? parsed : fallback;
}

double statOf(const std::optional<Json>& stats, const char* key) {
  return stats ? parseDouble(dashboardMember(*stats, key)) : 0.0;
}

qint64 countOf(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  bool ok = false;
  // A text with a fraction is not rounded: "12.5" fails the integer parse and counts as 0.
  const qint64 parsed = json::text(value).value_or(QString()).toLongLong(&ok);
  return ok ? parsed : 0;
}

QString monthLabel(const QString& monthKey, const AppLocalizations& l10n) {
  const QStringList parts = monthKey.split(QLatin1Char('-'));
  // Parts after the second are ignored, so "2025-03-14" also reads as March 2025.
  if (parts.size() < 2) return monthKey;
  bool ok = false;
  const int month = parts[1].toInt(&ok);
  if (!ok || month < 1 || month > 12) return monthKey;
  static const char* const kMonths[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
  return l10n.tr(QString::fromLatin1(kMonths[month - 1])) + QLatin1Char(' ') + parts[0];
}

QString earningsPeriodLabel(const QString& selectedMonth, const AppLocalizations& l10n) {
  if (selectedMonth == QLatin1String(kAllTime)) return l10n.allTime();
  return monthLabel(selectedMonth, l10n);
}

double earningsAmount(const QString& selectedMonth, const std::optional<Json>& stats,
                      const Json& monthly) {
  if (selectedMonth == QLatin1String(kAllTime)) return statOf(stats, "totalEarnings");
  if (!monthly.is_array()) return 0;
  for (const Json& row : monthly) {
    // The first row with the selected month decides; later rows of that month are not added to it.
    if (monthText(row) == selectedMonth) return parseDouble(dashboardMember(row, "earnings"));
  }
  return 0;
}

QString deliveriesCountText(qint64 count) {
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" delivery") : QStringLiteral(" deliveries"));
}

QString monthText(const Json& row) {
  const Json& month = dashboardMember(row, "month");
  return month.is_null() ? QString() : json::text(month).value_or(QString());
}

std::vector<double> chartSeries(const Json& monthly, const QString& type,
                                const QString& periodKey) {
  if (!monthly.is_array() || monthly.empty()) return {};
  const Json rows = sortedRows(monthly);
  const int months = monthsPlotted(periodKey);
  // The size is compared before subtracting because an unsigned difference would wrap. Eight rows
  // with "sixMonths" start at index 2; two rows start at 0 and give a series of two.
  const std::size_t first =
      rows.size() > static_cast<std::size_t>(months) ? rows.size() - months : 0;
  const std::string key = type.toStdString();
  std::vector<double> series;
  for (std::size_t i = first; i < rows.size(); ++i) {
    series.push_back(parseDouble(dashboardMember(rows[i], key.c_str())));
  }
  return series;
}

double percentChange(const Json& monthly, const QString& type) {
  if (!monthly.is_array() || monthly.size() < 2) return 0;
  const Json rows = sortedRows(monthly);
  const std::string key = type.toStdString();
  const double previous = parseDouble(dashboardMember(rows[rows.size() - 2], key.c_str()));
  const double latest = parseDouble(dashboardMember(rows[rows.size() - 1], key.c_str()));
  // Stops the division by zero below; a missing value also reads as 0. From 80 to 100 the result
  // is 25, from 100 to 80 it is -20.
  if (previous == 0) return 0;
  return (latest - previous) / previous * 100;
}

QString welcomeName(const std::optional<QString>& userName,
                    const std::optional<QString>& settingsName) {
  if (userName && !userName->isEmpty()) return QStringLiteral("@") + *userName;
  if (settingsName) {
    const QString first = settingsName->split(QLatin1Char(' ')).value(0);
    if (!first.isEmpty()) return first;
  }
  return QStringLiteral("Driver");
}

QString vehicleChipLabel(const Json& vehicle, int position) {
  for (const char* key : {"license_plate", "vehicle_make"}) {
    const Json& value = dashboardMember(vehicle, key);
    if (value.is_null()) continue;
    const QString text = json::text(value).value_or(QString());
    if (!text.isEmpty()) return text;
  }
  return QStringLiteral("#") + QString::number(position + 1);
}

}  // namespace tellumo::app::home
