/*
 * Supplies the fixed choices of the registration: countries with flag and dial code, and business
 * sizes. Both lists are built on the first call and then shared by reference for the rest of the
 * program, so callers may keep the reference. Flags are computed from the ISO codes while the
 * country list is built; the codes themselves are not kept, which leaves the name as the key for
 * lookups.
 */
#include "auth/pages/register/register_countries.h"

namespace tellumo::app {

// Maps each letter to its regional indicator by distance from 'A': "DE" gives U+1F1E6 + 3 and
// U+1F1E6 + 4. A character outside A to Z makes the whole result empty.
QString flagOfIsoCode(const QString& isoCode) {
  QString flag;
  for (const QChar c : isoCode.toUpper()) {
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return {};
    const char32_t symbol = 0x1F1E6 + (c.unicode() - 'A');
    // These symbols lie beyond 16 bits, so each takes two QChars and a two-letter flag has size 4.
    flag += QString::fromUcs4(&symbol, 1);
  }
  return flag;
}

const QList<RegisterCountry>& registerCountries() {
  static const QList<RegisterCountry> countries = [] {
    struct Row {
      const char* iso;
      const char* name;
      const char* dial;
    };
    // Order matters: the first row is the default. Dial codes are not unique, as "+1" stands for
    // two rows, so a code alone cannot identify a country.
    static constexpr Row rows[] = {
        {"US", "United States", "+1"}, {"CA", "Canada", "+1"},
        {"MX", "Mexico", "+52"},       {"DE", "Germany", "+49"},
        {"AT", "Austria", "+43"},      {"BE", "Belgium", "+32"},
        {"BG", "Bulgaria", "+359"},    {"HR", "Croatia", "+385"},
        {"CY", "Cyprus", "+357"},      {"CZ", "Czech Republic", "+420"},
        {"DK", "Denmark", "+45"},      {"EE", "Estonia", "+372"},
        {"FI", "Finland", "+358"},     {"FR", "France", "+33"},
        {"GR", "Greece", "+30"},       {"HU", "Hungary", "+36"},
        {"IE", "Ireland", "+353"},     {"IT", "Italy", "+39"},
        {"LV", "Latvia", "+371"},      {"LT", "Lithuania", "+370"},
        {"LU", "Luxembourg", "+352"},  {"MT", "Malta", "+356"},
        {"NL", "Netherlands", "+31"},  {"PL", "Poland", "+48"},
        {"PT", "Portugal", "+351"},    {"RO", "Romania", "+40"},
        {"SK", "Slovakia", "+421"},    {"SI", "Slovenia", "+386"},
        {"ES", "Spain", "+34"},        {"SE", "Sweden", "+46"},
        {"RU", "Russia", "+7"},
    };
    QList<RegisterCountry> list;
    for (const Row& row : rows) {
      list.append({flagOfIsoCode(QString::fromLatin1(row.iso)), QString::fromUtf8(row.name),
                   QString::fromLatin1(row.dial)});
    }
    return list;
  }();
  return countries;
}

RegisterCountry registerCountryNamed(const QString& name, const RegisterCountry& fallback) {
  for (const RegisterCountry& country : registerCountries()) {
    // The match is exact, including case: "germany" yields the fallback.
    if (country.name == name) return country;
  }
  return fallback;
}

const QStringList& businessSizes() {
  static const QStringList sizes{
      QStringLiteral("1-10 employees"), QStringLiteral("11-50 employees"),
      QStringLiteral("51-100 employees"), QStringLiteral("101-500 employees"),
      QStringLiteral("500+ employees")};
  return sizes;
}

}  // namespace tellumo::app
