/*
 * Maps a country code to number, date, unit and currency settings, and turns currency names and
 * dates into table rows and text. The country rules are constant lists with a fallback, so a code
 * that is in no list still gets a value. Strings tie the steps together: currencyFor() gives a
 * name that findCurrency() knows, and dateFormatFor() gives a pattern that formatDate() can write.
 * No state changes here.
 */
#include "shared/services/app_settings_rules.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace tellumo::app::display_rules {

namespace {

// The match is exact and case-sensitive: "de" is not "DE" and falls through to the caller's
// default.
bool among(const QString& code, std::initializer_list<const char*> codes) {
  if (code.isEmpty()) return false;
  return std::any_of(codes.begin(), codes.end(),
                     [&](const char* c) { return code == QLatin1StringView(c); });
}

// Grouping "." and decimal ","; TR is Türkiye.
constexpr std::initializer_list<const char*> kGermanFormatCountries = {
    "DE", "FR", "IT", "ES", "NL", "BE", "AT", "PT", "GR", "LU", "SK", "SI", "EE", "LV", "LT",
    "CY", "MT", "HR", "PL", "CZ", "HU", "RO", "BG", "DK", "SE", "NO", "FI", "CH", "BR", "TR"};

// Separate from the number format list: IE has the euro but "1,234.56", while CH has "1.234,56"
// but francs.
constexpr std::initializer_list<const char*> kEuroCountries = {
    "DE", "FR", "IT", "ES", "NL", "BE", "AT", "PT", "IE", "FI",
    "GR", "LU", "SK", "SI", "EE", "LV", "LT", "CY", "MT", "HR"};

// The dollar row must stay first, because dollar() returns index 0. As an example of the rates, 50
// dollars are 50 * 0.92 = 46 euros.
constexpr Currency kCurrencies[] = {
    {"Dollar", 1, "$", "$", ""},
    {"CanadianDollar", 1.36, "CA$", "CA$", ""},
    {"MexicanPeso", 17.15, "MX$", "MX$", ""},
    {"Pound", 0.79, "£", "£", ""},
    {"Euro", 0.92, "€", "€", ""},
    {"Ruble", 90, "₽", "₽", ""},
    {"Zloty", 4.05, "zł", "", " zł"},
    {"Koruna", 23.2, "Kč", "", " Kč"},
    {"Forint", 360, "Ft", "", " Ft"},
    // The three crowns put "kr" straight after the number.
    {"SwedishKrona", 10.5, "kr", "", "kr"},
    {"DanishKrone", 6.9, "kr", "", "kr"},
    {"NorwegianKrone", 10.8, "kr", "", "kr"},
    {"Franc", 0.91, "Fr.", "Fr.", ""},
    {"Lev", 1.8, "лв", "", " лв"},
    {"Leu", 4.58, "lei", "", " lei"},
};

struct CountryCurrency {
  const char* country;
  const char* currency;
};

// Each currency here must be spelled exactly like a name in kCurrencies, or findCurrency() returns
// null for it.
constexpr CountryCurrency kCountryCurrencies[] = {
    {"US", "Dollar"},      {"CA", "CanadianDollar"},
    {"MX", "MexicanPeso"}, {"GB", "Pound"},
    {"PL", "Zloty"},       {"CZ", "Koruna"},
    {"HU", "Forint"},      {"SE", "SwedishKrona"},
    {"DK", "DanishKrone"}, {"NO", "NorwegianKrone"},
    {"CH", "Franc"},       {"LI", "Franc"},
    {"BG", "Lev"},         {"RO", "Leu"},
    {"RU", "Ruble"},
};

// Pads with zeros to a width of two: 7 gives "07" and 12 stays "12".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString numberFormatFor(const QString& countryCode) {
  return QString::fromLatin1(among(countryCode, kGermanFormatCountries) ? kGermanNumberFormat
                                                                        : kUsNumberFormat);
}

QString distanceUnitFor(const QString& countryCode) {
  return among(countryCode, {"US", "GB", "MM", "LR"}) ? QStringLiteral("Miles")
                                                      : QStringLiteral("Kilometers");
}

QString weightUnitFor(const QString& countryCode) {
  return among(countryCode, {"US", "GB", "MM", "LR"}) ? QStringLiteral("Pounds")
                                                      : QStringLiteral("Kilograms");
}

// This list differs from the one for distance and weight: GB has miles and pounds but Celsius, BS
// has kilometers but Fahrenheit.
QString temperatureUnitFor(const QString& countryCode) {
  return among(countryCode, {"US", "BS", "KY", "LR", "PW"}) ? QStringLiteral("Fahrenheit")
                                                            : QStringLiteral("Celsius");
}

// A new pattern here also needs a branch in formatDate(), which would otherwise write it as
// "dd.MM.yyyy".
QString dateFormatFor(const QString& countryCode) {
  if (among(countryCode, {"US"})) return QStringLiteral("MM/dd/yyyy");
  if (among(countryCode, {"JP", "CN", "KR"})) return QStringLiteral("yyyy-MM-dd");
  if (among(countryCode, {"GB", "AU", "NZ"})) return QStringLiteral("dd/MM/yyyy");
  return QStringLiteral("dd.MM.yyyy");
}

// The two lists share no country, so their order does not affect the result. "JP" is in neither
// and gives "Dollar".
QString currencyFor(const QString& countryCode) {
  for (const CountryCurrency& row : kCountryCurrencies) {
    if (countryCode == QLatin1StringView(row.country)) return QString::fromLatin1(row.currency);
  }
  if (among(countryCode, kEuroCountries)) return QStringLiteral("Euro");
  return QStringLiteral("Dollar");
}

const Currency* findCurrency(const QString& name) {
  for (const Currency& row : kCurrencies) {
    if (name == QLatin1StringView(row.name)) return &row;
  }
  return nullptr;
}

const Currency& dollar() { return kCurrencies[0]; }

// An invalid QDate reports 0 for day, month and year, so the default pattern gives "00.00.0".
QString formatDate(const QDate& date, const QString& format) {
  const QString day = twoDigits(date.day());
  const QString month = twoDigits(date.month());
  const QString year = QString::number(date.year());
  if (format == u"MM/dd/yyyy") return month + u'/' + day + u'/' + year;
  if (format == u"yyyy-MM-dd") return year + u'-' + month + u'-' + day;
  if (format == u"dd/MM/yyyy") return day + u'/' + month + u'/' + year;
  return day + u'.' + month + u'.' + year;
}

}  // namespace tellumo::app::display_rules
