#pragma once

#include <QString>
#include <QStringList>

namespace tellumo::app {

class AppLocalizations;

namespace driver_tax {

// What a driver outside the United States is told about taxes in their country.
struct CountryTaxInfo {
  QString emoji;
  QString authority;
  QString taxId;
  QString vatId;
  QStringList requirements;  // five lines
  QString note;
};

// The row of `country` (compared exactly), else the generic one. Keyed texts come from
// `l10n` in its language, or in English without one. The currency marker in six lines is
// replaced by the sign of the country's own currency.
[[nodiscard]] CountryTaxInfo countryTaxInfo(const QString& country, const AppLocalizations* l10n);

// "USD", "EUR", "CHF", "PLN" or "GBP"; "EUR" for every other country.
[[nodiscard]] QString countryCurrency(const QString& country);
// "€", "CHF", "zł", "£" or "$" for a currency code.
[[nodiscard]] QString currencySign(const QString& currency);

}  // namespace driver_tax

}  // namespace tellumo::app
