/*
 * Turns stored settings keys into the text a row shows and supplies the option tables to choose
 * from. A key of "System" goes through systemOr, which adds the effective value in brackets; other
 * keys get their label from a table or a fixed text. The functions hold no state and match keys by
 * exact, case-sensitive comparison.
 */
#include "shared/widgets/app_settings_sheet/app_settings_rows.h"

namespace tellumo::app::settings_rows {

// Searches in table order, so with a duplicate key the first label wins.
QString mappedLabel(const SettingsOptions& map, const QString& value) {
  for (const auto& [key, label] : map) {
    if (key == value) return label;
  }
  return value;
}

QString numberFormatSubtitle(const QString& stored, const QString& effective,
                             const QString& system) {
  // The stored key is "System" here, so systemOr ignores the empty `shown`. An effective 1,234.56
  // gives "System (1,234.56 US)"; any other effective value reads as the EU form.
  if (stored == u"System") {
    return systemOr(
        stored,
        effective == u"1,234.56" ? QStringLiteral("1,234.56 US") : QStringLiteral("1.234,56 EU"),
        {}, system);
  }
  return stored == u"1,234.56" ? QStringLiteral("1,234.56 (US)") : QStringLiteral("1.234,56 (EU)");
}

QString systemOr(const QString& stored, const QString& effective, const QString& shown,
                 const QString& system) {
  if (stored == u"System") return system + QStringLiteral(" (") + effective + u')';
  return shown;
}

QString temperatureSubtitle(const QString& stored, const QString& effective,
                            const QString& system) {
  // An effective "Celsius" gives "System (Celsius)", without the degree sign of the labels below;
  // any other effective value is named Fahrenheit.
  if (stored == u"System") {
    return systemOr(
        stored, effective == u"Celsius" ? QStringLiteral("Celsius") : QStringLiteral("Fahrenheit"),
        {}, system);
  }
  return mappedLabel({{QStringLiteral("Celsius"), QStringLiteral("Celsius (°C)")},
                      {QStringLiteral("Fahrenheit"), QStringLiteral("Fahrenheit (°F)")}},
                     stored);
}

SettingsOptions driverCurrencies(const QString& system) {
  return {{QStringLiteral("System"), system},
          {QStringLiteral("Dollar"), QStringLiteral("Dollar ($)")},
          {QStringLiteral("Euro"), QStringLiteral("Euro (€)")},
          {QStringLiteral("Pound"), QStringLiteral("Pound (£)")},
          {QStringLiteral("Franc"), QStringLiteral("Franc (CHF)")}};
}

SettingsOptions sellerCurrencies(const QString& system) {
  // The first of each pair is what AppSettings holds. Renaming it would leave saved choices
  // without a match, and mappedLabel would then show the raw key.
  return {{QStringLiteral("System"), system},
          {QStringLiteral("Dollar"), QStringLiteral("Dollar ($)")},
          {QStringLiteral("CanadianDollar"), QStringLiteral("Canadian Dollar (CA$)")},
          {QStringLiteral("MexicanPeso"), QStringLiteral("Mexican Peso (MX$)")},
          {QStringLiteral("Euro"), QStringLiteral("Euro (€)")},
          {QStringLiteral("Pound"), QStringLiteral("Pound (£)")},
          {QStringLiteral("Zloty"), QStringLiteral("Polish Zloty (zł)")},
          {QStringLiteral("Koruna"), QStringLiteral("Czech Koruna (Kč)")},
          {QStringLiteral("Forint"), QStringLiteral("Hungarian Forint (Ft)")},
          {QStringLiteral("SwedishKrona"), QStringLiteral("Swedish Krona (kr)")},
          {QStringLiteral("DanishKrone"), QStringLiteral("Danish Krone (kr)")},
          {QStringLiteral("NorwegianKrone"), QStringLiteral("Norwegian Krone (kr)")},
          {QStringLiteral("Franc"), QStringLiteral("Swiss Franc (Fr.)")},
          {QStringLiteral("Lev"), QStringLiteral("Bulgarian Lev (лв)")},
          {QStringLiteral("Leu"), QStringLiteral("Romanian Leu (lei)")},
          {QStringLiteral("Ruble"), QStringLiteral("Ruble (₽)")}};
}

QStringList dateFormats() {
  return {QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy"),
          QStringLiteral("yyyy-MM-dd")};
}

}  // namespace tellumo::app::settings_rows
