/*
 * Turns language and country codes into Locale values and converts them to and from QLocale. Both
 * factories end in the constructor, which looks each part up in a small table of withdrawn codes,
 * so code() and toQLocale() work from parts that are already normalized.
 */
#include "shared/l10n/locale.h"

#include <QLocale>

namespace tellumo::app {

namespace {

struct Replacement {
  const char16_t* deprecated;
  const char16_t* current;
};

// Withdrawn ISO 639 language codes and their successors.
constexpr Replacement kLanguageReplacements[] = {
    {u"in", u"id"}, {u"iw", u"he"}, {u"ji", u"yi"}, {u"jw", u"jv"}, {u"mo", u"ro"},
};

// Withdrawn ISO 3166 region codes and their successors.
constexpr Replacement kCountryReplacements[] = {
    {u"BU", u"MM"}, {u"DD", u"DE"}, {u"FX", u"FR"}, {u"TP", u"TL"}, {u"YD", u"YE"}, {u"ZR", u"CD"},
};

// N is deduced from the array, so a table can grow without a separate count. The match is exact
// and case-sensitive: "iw" becomes "he", while "IW" comes back unchanged.
template <std::size_t N>
QString replaced(const QString& code, const Replacement (&table)[N]) {
  for (const Replacement& entry : table) {
    if (code == QStringView(entry.deprecated)) return QString::fromUtf16(entry.current);
  }
  return code;
}

}  // namespace

QString normalizedLanguageCode(const QString& code) {
  return replaced(code, kLanguageReplacements);
}

QString normalizedCountryCode(const QString& code) { return replaced(code, kCountryReplacements); }

Locale::Locale(const QString& languageCode, const QString& countryCode)
    : _languageCode(normalizedLanguageCode(languageCode)),
      _countryCode(normalizedCountryCode(countryCode)) {}

// Splits at the first underscore: "de_CH_x" gives "de" and "CH". "de_" gives "de" with an empty
// country, which hasCountry() treats as none.
Locale Locale::fromCode(QStringView code) {
  const qsizetype separator = code.indexOf(u'_');
  if (separator < 0) return Locale(code.toString());
  QStringView country = code.mid(separator + 1);
  if (const qsizetype next = country.indexOf(u'_'); next >= 0) country = country.left(next);
  return Locale(code.left(separator).toString(), country.toString());
}

Locale Locale::fromQLocale(const QLocale& locale) {
  // The "C" locale of a bare environment formats like American English.
  if (locale.language() == QLocale::C) return Locale(QStringLiteral("en"), QStringLiteral("US"));
  // A QLocale without a territory yields an empty country, so code() then returns the language
  // alone.
  const QString country = locale.territory() == QLocale::AnyTerritory
                              ? QString()
                              : QLocale::territoryToCode(locale.territory());
  return Locale(QLocale::languageToCode(locale.language()), country);
}

QString Locale::code() const {
  return hasCountry() ? _languageCode + u'_' + _countryCode : _languageCode;
}

QLocale Locale::toQLocale() const { return QLocale(code()); }

}  // namespace tellumo::app
