#pragma once

#include <QList>
#include <QString>
#include <span>

#include "shared/l10n/locale.h"

namespace tellumo::app {

// One entry of the language picker: a locale with its flag and native names.
struct SupportedLocale {
  Locale locale;
  QString flag;          // the two regional-indicator symbols of the country code
  QString languageName;  // the language's name in that language
  QString countryName;   // the country's name in that language

  // "en_US"; the language code alone for a locale without country.
  [[nodiscard]] QString code() const { return locale.code(); }
};

// The fixed catalogue of locales the application offers.
class AppLocales final {
 public:
  AppLocales() = delete;

  // Every entry, in catalogue order; the data lives for the whole process.
  [[nodiscard]] static std::span<const SupportedLocale> entries();
  // A new list of the entries' locales, in catalogue order.
  [[nodiscard]] static QList<Locale> supportedLocales();
  // The first entry whose code equals `code` exactly (case counts), or null.
  [[nodiscard]] static const SupportedLocale* findByCode(QStringView code);

  // The flag emoji of a two-letter country code; empty for anything else.
  [[nodiscard]] static QString flagOf(QStringView countryCode);
};

}  // namespace tellumo::app
