/*
 * Keeps the fixed list of offered locales and answers lookups on it. The compile-time rows are
 * converted once, on first use, into a vector of SupportedLocale entries, with each flag computed
 * from the country code. The public lookups all read that one vector, which is never modified
 * afterwards, so spans and pointers into it remain valid.
 */
#include "shared/l10n/app_locales.h"

#include <vector>

namespace tellumo::app {

namespace {

// Plain pointers to literals let the table be constexpr. Each string must be null-terminated,
// because fromUtf16 is called without a length.
struct Row {
  const char16_t* language;
  const char16_t* country;
  const char16_t* languageName;
  const char16_t* countryName;
};

// The language pickers list the entries in exactly this order.
constexpr Row kRows[] = {
    {u"en", u"US", u"English", u"USA"},           {u"en", u"CA", u"English", u"Canada"},
    {u"fr", u"CA", u"Français", u"Canada"},       {u"es", u"MX", u"Español", u"México"},
    {u"de", u"DE", u"Deutsch", u"Deutschland"},   {u"de", u"AT", u"Deutsch", u"Österreich"},
    {u"fr", u"FR", u"Français", u"France"},       {u"es", u"ES", u"Español", u"España"},
    {u"it", u"IT", u"Italiano", u"Italia"},       {u"pt", u"PT", u"Português", u"Portugal"},
    {u"nl", u"NL", u"Nederlands", u"Nederland"},  {u"nl", u"BE", u"Nederlands", u"België"},
    {u"fr", u"BE", u"Français", u"Belgique"},     {u"de", u"LU", u"Deutsch", u"Luxemburg"},
    {u"pl", u"PL", u"Polski", u"Polska"},         {u"ro", u"RO", u"Română", u"România"},
    {u"cs", u"CZ", u"Čeština", u"Česko"},         {u"el", u"GR", u"Ελληνικά", u"Ελλάδα"},
    {u"hu", u"HU", u"Magyar", u"Magyarország"},   {u"sv", u"SE", u"Svenska", u"Sverige"},
    {u"bg", u"BG", u"Български", u"България"},    {u"da", u"DK", u"Dansk", u"Danmark"},
    {u"fi", u"FI", u"Suomi", u"Suomi"},           {u"sk", u"SK", u"Slovenčina", u"Slovensko"},
    {u"hr", u"HR", u"Hrvatski", u"Hrvatska"},     {u"lt", u"LT", u"Lietuvių", u"Lietuva"},
    {u"sl", u"SI", u"Slovenščina", u"Slovenija"}, {u"lv", u"LV", u"Latviešu", u"Latvija"},
    {u"et", u"EE", u"Eesti", u"Eesti"},           {u"en", u"IE", u"English", u"Ireland"},
    {u"el", u"CY", u"Ελληνικά", u"Κύπρος"},       {u"en", u"MT", u"English", u"Malta"},
    {u"ru", u"RU", u"Русский", u"Россия"},
};

// Initialisation of a function-local static is thread-safe, so concurrent first calls still build
// the list once.
const std::vector<SupportedLocale>& catalogue() {
  // Built on first use: QString statics at namespace scope would race other initialisers.
  static const std::vector<SupportedLocale> entries = [] {
    std::vector<SupportedLocale> list;
    list.reserve(std::size(kRows));
    for (const Row& row : kRows) {
      const QString country = QString::fromUtf16(row.country);
      list.push_back({Locale(QString::fromUtf16(row.language), country),
                      AppLocales::flagOf(country), QString::fromUtf16(row.languageName),
                      QString::fromUtf16(row.countryName)});
    }
    return list;
  }();
  return entries;
}

}  // namespace

// A view of the shared vector; nothing is copied.
std::span<const SupportedLocale> AppLocales::entries() { return catalogue(); }

QList<Locale> AppLocales::supportedLocales() {
  QList<Locale> locales;
  locales.reserve(qsizetype(catalogue().size()));
  for (const SupportedLocale& entry : catalogue()) locales.append(entry.locale);
  return locales;
}

// "de_AT" finds its entry, while "de" or "de_at" gives null, since every row has a country and the
// comparison is exact.
const SupportedLocale* AppLocales::findByCode(QStringView code) {
  for (const SupportedLocale& entry : catalogue()) {
    if (entry.code() == code) return &entry;
  }
  return nullptr;
}

QString AppLocales::flagOf(QStringView countryCode) {
  if (countryCode.size() != 2) return {};
  QString flag;
  for (QChar letter : countryCode) {
    // Lower case is rejected, not converted: "us" yields an empty string. Returning here also
    // drops a symbol already added for the first letter.
    if (letter < u'A' || letter > u'Z') return {};
    // U+1F1E6 REGIONAL INDICATOR SYMBOL LETTER A, then B, C, ...
    const char32_t symbol = U'\U0001F1E6' + char32_t(letter.unicode() - u'A');
    // These symbols lie above U+FFFF, so each takes two QChars. For "DE" the offsets are 3 and 4,
    // and the flag has a size() of 4.
    flag += QString::fromUcs4(&symbol, 1);
  }
  return flag;
}

}  // namespace tellumo::app
