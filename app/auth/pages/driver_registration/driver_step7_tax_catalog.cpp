/*
 * Holds a fixed table of tax facts by country and turns one entry into texts ready for display. A
 * lookup goes from the country name to a row, or to a general entry if none matches, then
 * translates the lines that have a key and puts the currency sign into them. The currency is
 * worked out from the country name separately from the table. A new country outside the euro
 * therefore needs a row, a case in countryCurrency and, if its sign is new, one in currencySign.
 */
#include "auth/pages/driver_registration/driver_step7_tax_catalog.h"

#include "shared/services/app_localizations.h"

namespace tellumo::app::driver_tax {

namespace {

// A requirement line: a fixed English text, or a key with its English fallback.
struct Line {
  const char* key;  // null: fixed text
  const char* text;
};

// Plain character pointers keep the table free of QString construction at start-up. The strings
// become QString only when a country is looked up.
struct Row {
  const char* country;
  const char* emoji;
  const char* authority;
  Line taxId;
  Line vatId;
  // All five places are shown, as the lookup walks the whole array. A row with fewer lines would
  // still compile, but the rest would have null text and come out as empty requirements.
  Line requirements[5];
  const char* note;
};

// These two helpers make the choice visible in the table: fixed text stays English in every
// language, while keyed text goes through the localizations.
constexpr Line fixed(const char* text) { return {nullptr, text}; }
constexpr Line keyed(const char* key, const char* english) { return {key, english}; }

// The country names are the lookup keys and must match the registration record exactly.
// {currencySymbol} is replaced during the lookup, so each line decides where the sign goes:
// Germany's "22,000{currencySymbol}/year" becomes "22,000€/year", and Switzerland's
// "{currencySymbol} 100,000/year" becomes "CHF 100,000/year". Poland's line spells out PLN and has
// no placeholder.
const Row kRows[] = {
    {"Germany",
     "🇩🇪",
     "Tax Office (Finanzamt)",
     fixed("Tax Number (Steuernummer)"),
     fixed("VAT ID (USt-IdNr)"),
     {fixed("Register with tax office as self-employed"),
      keyed("applyForTaxNumber", "Apply for tax number"),
      keyed("reportIncomeInTaxReturn", "Report income in annual tax return"),
      fixed("VAT required if revenue exceeds 22,000{currencySymbol}/year"),
      fixed("Small business exemption (§19 UStG) available")},
     "We recommend a tax advisor for small business regulations and VAT."},
    {"Austria",
     "🇦🇹",
     "Tax Office Austria (Finanzamt)",
     fixed("Tax Number (Steuernummer)"),
     fixed("VAT ID (UID-Nummer)"),
     {fixed("Register with tax office as self-employed"),
      keyed("applyForTaxNumber", "Apply for tax number"),
      keyed("reportIncomeInTaxReturn", "Report income in annual tax return"),
      fixed("VAT required if revenue exceeds 35,000{currencySymbol}/year"),
      keyed("smallBusinessExemption", "Small business exemption available")},
     "We recommend a tax advisor for Austrian tax regulations."},
    {"Switzerland",
     "🇨🇭",
     "Cantonal Tax Administration",
     fixed("AHV Number (Social Security)"),
     fixed("VAT Number (MWST)"),
     {keyed("registerWithCantonalTax", "Register with cantonal tax administration"),
      fixed("Pay AHV contributions as self-employed"),
      fixed("VAT required if revenue exceeds {currencySymbol} 100,000/year"),
      keyed("reportIncomeInTaxReturn", "Report income in annual tax return"),
      fixed("Consider occupational pension (BVG)")},
     "We recommend a fiduciary for cantonal tax regulations."},
    {"France",
     "🇫🇷",
     "Tax Authority (DGFIP)",
     fixed("SIRET Number"),
     fixed("EU VAT Number"),
     {fixed("Register as auto-entrepreneur or micro-entrepreneur"),
      keyed("quarterlyUrssaf", "Quarterly or monthly URSSAF declaration"),
      keyed("annualIncomeTax", "Annual income tax declaration"),
      fixed("VAT exempt up to 34,400{currencySymbol}/year (services)"),
      fixed("Social contributions at 22% of revenue")},
     "We recommend an accountant for micro-entrepreneur regulations."},
    {"Italy",
     "🇮🇹",
     "Revenue Agency (Agenzia delle Entrate)",
     fixed("Tax Code (Codice Fiscale)"),
     fixed("VAT Number (Partita IVA)"),
     {keyed("openVatNumber", "Open VAT number at Revenue Agency"),
      keyed("registerInps", "Register with INPS social security"),
      fixed("Flat-rate regime available up to 85,000{currencySymbol}/year"),
      keyed("electronicInvoicing", "Electronic invoicing mandatory"),
      keyed("annualIncomeTax", "Annual income tax declaration")},
     "We recommend an accountant for flat-rate regime and invoicing."},
    {"Spain",
     "🇪🇸",
     "Tax Agency (Agencia Tributaria)",
     fixed("Tax ID (NIF)"),
     keyed("vatNumber", "VAT Number"),
     {fixed("Register as self-employed (Form 036/037)"),
      fixed("Register with Social Security (RETA)"), fixed("Quarterly VAT declaration (Form 303)"),
      fixed("Quarterly income tax declaration (Form 130)"),
      fixed("Monthly self-employed contribution")},
     "We recommend a tax advisor for quarterly declarations."},
    {"Netherlands",
     "🇳🇱",
     "Tax Authority (Belastingdienst)",
     fixed("Citizen Service Number (BSN)"),
     fixed("VAT Number (BTW)"),
     {fixed("Register with Chamber of Commerce (KvK)"),
      keyed("applyForVatNumber", "Apply for VAT number at Tax Authority"),
      fixed("Small business scheme (KOR) available"),
      keyed("annualIncomeTax", "Annual income tax declaration"),
      keyed("quarterlyVatDeclaration", "Quarterly VAT declaration")},
     "We recommend a bookkeeper for small business regulations."},
    {"Poland",
     "🇵🇱",
     "Tax Office (Urząd Skarbowy)",
     fixed("Tax ID (NIP)"),
     keyed("vatNumber", "VAT Number"),
     {keyed("registerBusinessCeidg", "Register business in CEIDG"),
      keyed("obtainNipTaxNumber", "Obtain NIP tax number"),
      keyed("payZusSocialSecurity", "Pay ZUS social security contributions"),
      fixed("VAT exempt up to PLN 200,000/year"),
      keyed("annualPitReturn", "Annual PIT tax return")},
     "We recommend consulting an accountant for flat-rate taxation."},
    {"United Kingdom",
     "🇬🇧",
     "HMRC (Her Majesty's Revenue and Customs)",
     fixed("UTR (Unique Taxpayer Reference)"),
     fixed("VAT Registration Number"),
     {fixed("Register as self-employed with HMRC"), keyed("getUtrNumber", "Get a UTR number"),
      keyed("fileSelfAssessment", "File Self Assessment tax return annually"),
      fixed("Pay Class 2 and Class 4 National Insurance"),
      fixed("VAT registration required over 85,000{currencySymbol}/year")},
     "We recommend an accountant for Self Assessment and Making Tax Digital."},
};

// The general entry for countries without a row. Its country is null because it is kept out of
// kRows and never compared with a name.
const Row kOther = {nullptr,
                    "🌍",
                    "Local Tax Authority",
                    keyed("taxId", "Tax ID"),
                    keyed("vatNumber", "VAT Number"),
                    {fixed("Register as self-employed with local tax authority"),
                     keyed("reportEarningsForTax", "Report your earnings for income tax"),
                     keyed("maintainAccountingRecords", "Maintain proper accounting records"),
                     keyed("payApplicableTaxes", "Pay applicable taxes in your country"),
                     keyed("provideValidInvoices", "Provide valid invoices when required")},
                    "We recommend consulting a local tax advisor for specific requirements."};

// The English text of a keyed line is used only when there are no localizations at all; otherwise
// the result is whatever tr returns for the key. The keys are plain ASCII, so Latin-1 is enough
// for them, but texts contain characters such as § and need UTF-8.
QString textOf(const Line& line, const AppLocalizations* l10n) {
  if (line.key && l10n) return l10n->tr(QString::fromLatin1(line.key));
  return QString::fromUtf8(line.text);
}

}  // namespace

CountryTaxInfo countryTaxInfo(const QString& country, const AppLocalizations* l10n) {
  // Starting at the general entry means that an unmatched name, including an empty one, needs no
  // special case. The match is case-sensitive and expects the English name, so "germany" or
  // "Deutschland" ends up here too.
  const Row* row = &kOther;
  for (const Row& candidate : kRows) {
    if (country == QString::fromUtf8(candidate.country)) {
      row = &candidate;
      break;
    }
  }
  // Taken from the country and not from the row, so a country without a row still gets a sign, by
  // default the euro.
  const QString sign = currencySign(countryCurrency(country));
  CountryTaxInfo info;
  info.emoji = QString::fromUtf8(row->emoji);
  info.authority = QString::fromUtf8(row->authority);
  info.taxId = textOf(row->taxId, l10n);
  info.vatId = textOf(row->vatId, l10n);
  for (const Line& line : row->requirements) {
    // The sign is put in after translation, so a translated line may carry the placeholder as
    // well. Lines without it pass through unchanged.
    info.requirements << textOf(line, l10n).replace(QStringLiteral("{currencySymbol}"), sign);
  }
  info.note = QString::fromUtf8(row->note);
  return info;
}

// Returns a three-letter currency code, not a sign. An unknown or empty country gives EUR, so a
// country with another currency needs its own case here.
QString countryCurrency(const QString& country) {
  if (country == QLatin1String("United States")) return QStringLiteral("USD");
  if (country == QLatin1String("Switzerland")) return QStringLiteral("CHF");
  if (country == QLatin1String("Poland")) return QStringLiteral("PLN");
  if (country == QLatin1String("United Kingdom")) return QStringLiteral("GBP");
  // Germany, Austria, France, Italy, Spain, the Netherlands and every other country.
  return QStringLiteral("EUR");
}

// The dollar sign is the answer for USD and also for any code not listed, so a currency added to
// countryCurrency needs a line here as well. CHF has no separate sign and is returned as it is.
QString currencySign(const QString& currency) {
  if (currency == QLatin1String("EUR")) return QStringLiteral("€");
  if (currency == QLatin1String("CHF")) return QStringLiteral("CHF");
  if (currency == QLatin1String("PLN")) return QStringLiteral("zł");
  if (currency == QLatin1String("GBP")) return QStringLiteral("£");
  return QStringLiteral("$");
}

}  // namespace tellumo::app::driver_tax
