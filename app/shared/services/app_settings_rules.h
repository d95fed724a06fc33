#pragma once

#include <QDate>
#include <QString>

// The fixed rules behind the "System" display settings and the currency table.
// Country codes are upper-case ISO 3166 codes; an empty code matches no list.
namespace tellumo::app::display_rules {

inline constexpr const char* kSystem = "System";
inline constexpr const char* kGermanNumberFormat = "1.234,56";
inline constexpr const char* kUsNumberFormat = "1,234.56";

[[nodiscard]] QString numberFormatFor(const QString& countryCode);
[[nodiscard]] QString distanceUnitFor(const QString& countryCode);
[[nodiscard]] QString weightUnitFor(const QString& countryCode);
[[nodiscard]] QString temperatureUnitFor(const QString& countryCode);
[[nodiscard]] QString dateFormatFor(const QString& countryCode);
[[nodiscard]] QString currencyFor(const QString& countryCode);

// One row of the currency table: US dollars times `rate` give the amount.
struct Currency {
  const char* name;
  double rate;
  const char* symbol;
  const char* prefix;  // before the number
  const char* suffix;  // after the number, with its space where there is one
};

// The row of a currency name; null for a name outside the table.
[[nodiscard]] const Currency* findCurrency(const QString& name);
// The dollar row, which also stands for every unknown name.
[[nodiscard]] const Currency& dollar();

// `date` in one of "MM/dd/yyyy", "yyyy-MM-dd", "dd/MM/yyyy"; every other value
// gives "dd.MM.yyyy". Day and month take two digits, the year its plain number.
[[nodiscard]] QString formatDate(const QDate& date, const QString& format);

}  // namespace tellumo::app::display_rules
