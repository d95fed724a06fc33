/*
 * Turns the constant catalogue rows into Qt values for the company page. Regions, labels, defaults
 * and legal structures are found through one exact name search over the rows; an unmatched name
 * falls back to the first row, or to the generic list for legal structures. Flags are looked up in
 * the converted lists instead. The country, dialling code and region lists are built once on first
 * use and handed out by reference, while the other texts are made at each call.
 */
#include "auth/pages/driver_registration/driver_step8_catalogs.h"

#include <map>

#include "auth/pages/driver_registration/driver_step8_catalog_data.h"
#include "auth/pages/register/register_countries.h"
#include "shared/services/app_localizations.h"

namespace tellumo::app::driver_company {

namespace {

// Null means the name is unknown, and the callers choose their own fallback. The pointer goes into
// the constant table, so it stays valid and can serve as a map key in statesList.
const data::CountryRow* catalogRowOf(const QString& country) {
  for (std::size_t i = 0; i < data::kCountryCount; ++i) {
    if (country == QString::fromUtf8(data::kCountries[i].name)) return &data::kCountries[i];
  }
  return nullptr;
}

// The first row: the United States, whose regions and defaults stand in for unknown names.
const data::CountryRow& catalogUsRow() { return data::kCountries[0]; }

// The key decides: an entry with one is translated, in English when `l10n` is null, and its text
// is ignored.
QString legalEntryText(const data::LegalEntry& entry, const AppLocalizations* l10n) {
  if (entry.key) {
    const AppLocalizations& shown = l10n ? *l10n : AppLocalizations::english();
    return shown.tr(QString::fromLatin1(entry.key));
  }
  return QString::fromUtf8(entry.text);
}

}  // namespace

const QList<CompanyCountry>& countries() {
  static const QList<CompanyCountry> list = [] {
    QList<CompanyCountry> out;
    for (std::size_t i = 0; i < data::kCountryCount; ++i) {
      const data::CountryRow& row = data::kCountries[i];
      out.append({QString::fromUtf8(row.name), flagOfIsoCode(QString::fromLatin1(row.flagIso))});
    }
    return out;
  }();
  return list;
}

const QList<PhoneCode>& phoneCodes() {
  static const QList<PhoneCode> list = [] {
    QList<PhoneCode> out;
    for (std::size_t i = 0; i < data::kPhoneCodeCount; ++i) {
      const data::PhoneRow& row = data::kPhoneCodes[i];
      out.append({QString::fromLatin1(row.code), QString::fromUtf8(row.country),
                  flagOfIsoCode(QString::fromLatin1(row.flagIso))});
    }
    return out;
  }();
  return list;
}

const QStringList& statesList(const QString& country) {
  // Keyed by row address, so names are compared only in catalogRowOf. Each row gets an entry, even
  // one without regions, which is why `at` below finds any row, the fallback included.
  static const std::map<const data::CountryRow*, QStringList> lists = [] {
    std::map<const data::CountryRow*, QStringList> out;
    for (std::size_t i = 0; i < data::kCountryCount; ++i) {
      QStringList regions;
      for (const char* const* r = data::kCountries[i].regions; *r; ++r) {
        regions << QString::fromUtf8(*r);
      }
      out.emplace(&data::kCountries[i], std::move(regions));
    }
    return out;
  }();
  const data::CountryRow* row = catalogRowOf(country);
  return lists.at(row ? row : &catalogUsRow());
}

QString stateLabel(const QString& country, const AppLocalizations* l10n) {
  const data::CountryRow* row = catalogRowOf(country);
  if (!row) row = &catalogUsRow();
  if (row->labelKey && l10n) return l10n->tr(QString::fromLatin1(row->labelKey));
  return QString::fromUtf8(row->label);
}

QString defaultState(const QString& country) {
  const data::CountryRow* row = catalogRowOf(country);
  return QString::fromUtf8((row ? row : &catalogUsRow())->defaultRegion);
}

QString defaultPhoneCode(const QString& country) {
  const data::CountryRow* row = catalogRowOf(country);
  return QString::fromLatin1((row ? row : &catalogUsRow())->defaultPhoneCode);
}

QString defaultLegalStructure(const QString& country) {
  // Every list begins with a fixed text, which is its country's default.
  const data::CountryRow* row = catalogRowOf(country);
  const data::LegalEntry* list = row ? row->legalStructures : data::euGenericLegalStructures;
  return QString::fromUtf8(list[0].text);
}

QStringList legalStructures(const QString& country, const AppLocalizations* l10n) {
  const data::CountryRow* row = catalogRowOf(country);
  const data::LegalEntry* list = row ? row->legalStructures : data::euGenericLegalStructures;
  QStringList out;
  // Only an entry with both pointers null ends the list; one null alone is normal, as a fixed text
  // has no key.
  for (const data::LegalEntry* e = list; e->key || e->text; ++e) out << legalEntryText(*e, l10n);
  return out;
}

QString countryFlag(const QString& country) {
  for (const CompanyCountry& entry : countries()) {
    if (entry.name == country) return entry.emoji;
  }
  return countries().first().emoji;
}

QString phoneCodeFlag(const QString& code) {
  for (const PhoneCode& entry : phoneCodes()) {
    if (entry.code == code) return entry.emoji;
  }
  return phoneCodes().first().emoji;
}

}  // namespace tellumo::app::driver_company
