#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tellumo::app {

class AppLocalizations;

// What the company page chooses from, keyed by the English country name (compared exactly):
// the company countries, dialling codes, regions with their label, legal structures, and each
// country's defaults. A name outside the catalogue gets the regions, label, default region and
// phone code of the United States, but the generic legal structures.
namespace driver_company {

struct CompanyCountry {
  QString name;
  QString emoji;
};
struct PhoneCode {
  QString code;
  QString country;
  QString emoji;
};

// The 32 countries and the 31 dialling codes ("+1" is shared by the United States and Canada).
[[nodiscard]] const QList<CompanyCountry>& countries();
[[nodiscard]] const QList<PhoneCode>& phoneCodes();

// The catalogue's own list (not a copy).
[[nodiscard]] const QStringList& statesList(const QString& country);
// Keyed labels in the language of `l10n` (English without one).
[[nodiscard]] QString stateLabel(const QString& country, const AppLocalizations* l10n);
[[nodiscard]] QString defaultState(const QString& country);
[[nodiscard]] QString defaultPhoneCode(const QString& country);
[[nodiscard]] QString defaultLegalStructure(const QString& country);
// Built anew at each call, translated entries in the language of `l10n`.
[[nodiscard]] QStringList legalStructures(const QString& country, const AppLocalizations* l10n);

// The flag of the first country named `country`, else the first country's.
[[nodiscard]] QString countryFlag(const QString& country);
// The flag of the first dialling code equal to `code`, else the first code's.
[[nodiscard]] QString phoneCodeFlag(const QString& code);

}  // namespace driver_company

}  // namespace tellumo::app
