/*
 * Turns a stored profile record into the separate texts that the edit sheet works on, and turns
 * those back into the fields of a profile update. On the way in, the one-line address and phone
 * are split into their parts; on the way out, the parts are joined again. The address splitter
 * expects the layout that the joiner writes, so a change to one has to be matched in the other.
 * The country table feeds the pickers, the dial-code split and the flags, and its order counts in
 * all three. The tables and patterns are built on first use and kept; apart from them no state
 * lasts between calls.
 */
#include "modules/business/pages/business_account/account_edit_rules.h"

#include <QRegularExpression>
#include <algorithm>

#include "auth/pages/register/register_countries.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::account_edit {

namespace {

// The words that may close a stored address as its country, lower case.
const QStringList& addressCountryWords() {
  // Entries are compared with the last one or two words of an address. A country missing here is
  // read as the state: "Main 5, 0150 Oslo, Norway" gives the city Oslo and the state Norway.
  static const QStringList words{
      QStringLiteral("germany"),     QStringLiteral("deutschland"),    QStringLiteral("united states"),
      QStringLiteral("usa"),         QStringLiteral("canada"),         QStringLiteral("mexico"),
      QStringLiteral("austria"),     QStringLiteral("switzerland"),    QStringLiteral("france"),
      QStringLiteral("italy"),       QStringLiteral("spain"),          QStringLiteral("netherlands"),
      QStringLiteral("belgium"),     QStringLiteral("poland"),         QStringLiteral("portugal"),
      QStringLiteral("greece"),      QStringLiteral("ireland"),        QStringLiteral("sweden"),
      QStringLiteral("denmark"),     QStringLiteral("finland"),        QStringLiteral("czech republic"),
      QStringLiteral("hungary"),     QStringLiteral("romania"),        QStringLiteral("bulgaria"),
      QStringLiteral("croatia"),     QStringLiteral("slovakia"),       QStringLiteral("slovenia"),
      QStringLiteral("estonia"),     QStringLiteral("latvia"),         QStringLiteral("lithuania"),
      QStringLiteral("malta"),       QStringLiteral("cyprus"),         QStringLiteral("luxembourg"),
      QStringLiteral("russia"),      QStringLiteral("uk"),             QStringLiteral("united kingdom")};
  return words;
}

QString recordText(const Json& record, const char* key) {
  return json::textOr(json::first(record, {key}));
}

// With one side empty the other comes back alone, so no stray blank gets into the address line.
QString joinPresent(const QString& a, const QString& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return a + QLatin1Char(' ') + b;
}

}  // namespace

const std::vector<EditCountry>& editCountries() {
  // Built once on the first call; later calls return the same vector, so callers may keep
  // references to its rows.
  static const std::vector<EditCountry> rows = [] {
    struct Row {
      const char* name;
      const char* iso;
      const char* dial;
    };
    // The order carries meaning: the first row is the fallback flag, and the first of two rows
    // sharing a dial code gives that code its flag. The pickers also number their rows by it.
    static constexpr Row table[] = {
        {"United States", "US", "+1"},   {"Canada", "CA", "+1"},      {"Mexico", "MX", "+52"},
        {"Germany", "DE", "+49"},        {"Austria", "AT", "+43"},    {"France", "FR", "+33"},
        {"Italy", "IT", "+39"},          {"Spain", "ES", "+34"},      {"Netherlands", "NL", "+31"},
        {"Belgium", "BE", "+32"},        {"Poland", "PL", "+48"},     {"Portugal", "PT", "+351"},
        {"Greece", "GR", "+30"},         {"Ireland", "IE", "+353"},   {"Sweden", "SE", "+46"},
        {"Denmark", "DK", "+45"},        {"Finland", "FI", "+358"},   {"Czech Republic", "CZ", "+420"},
        {"Hungary", "HU", "+36"},        {"Romania", "RO", "+40"},    {"Bulgaria", "BG", "+359"},
        {"Croatia", "HR", "+385"},       {"Slovakia", "SK", "+421"},  {"Slovenia", "SI", "+386"},
        {"Estonia", "EE", "+372"},       {"Latvia", "LV", "+371"},    {"Lithuania", "LT", "+370"},
        {"Malta", "MT", "+356"},         {"Cyprus", "CY", "+357"},    {"Luxembourg", "LU", "+352"},
        {"Russia", "RU", "+7"},
    };
    std::vector<EditCountry> list;
    list.reserve(std::size(table));
    for (const Row& row : table) {
      const QString iso = QString::fromLatin1(row.iso);
      list.push_back({QString::fromLatin1(row.name), iso, QString::fromLatin1(row.dial),
                      flagOfIsoCode(iso)});
    }
    return list;
  }();
  return rows;
}

// "+1" gives the United States flag, because that row stands before Canada. A code outside the
// table gets the same flag through the fallback.
QString flagForDialCode(const QString& dialCode) {
  for (const EditCountry& row : editCountries()) {
    if (row.dialCode == dialCode) return row.flag;
  }
  return editCountries().front().flag;
}

const QStringList& editBusinessSizes() { return businessSizes(); }

// Also handed by name to std::find_if in the address split, so it has to stay a plain test on one
// string.
bool containsDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Reads the first comma part as street and house number and the remainder as postal code, city,
// state and country. "Hauptstr. 12, 10115 Berlin, Germany" gives street "Hauptstr.", number 12,
// code 10115, city Berlin, no state and country Germany.
ParsedAddress parseBusinessAddress(const QString& address) {
  ParsedAddress parsed;
  if (address.isEmpty()) return parsed;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Swedish, Czech, Slovak and Greek codes carry a space ("268 31"): taken whole, or the second
  // group would become the city and an unchanged save would rewrite the address.
  static const QRegularExpression postal(QStringLiteral("\\b(?:\\d{3} \\d{2}|\\d{3,6})\\b"));
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));

  QStringList parts;
  // Blank pieces are dropped, so doubled or trailing commas do not shift the parts that follow.
  for (const QString& piece : address.split(QLatin1Char(','))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) parts << trimmed;
  }
  // Text made of commas and blanks leaves nothing, and parts.first() below needs at least one
  // part.
  if (parts.isEmpty()) return parsed;

  const QStringList words = parts.first().split(blanks, Qt::SkipEmptyParts);
  // Works on a copy, so `words` stays whole for the tests; `index` has to lie within the list.
  const auto streetWithout = [&words](qsizetype index) {
    QStringList rest = words;
    rest.removeAt(index);
    return rest.join(QLatin1Char(' '));
  };
  // The last word is tried first, then the first, then those between. So "5th Avenue 12" has the
  // number 12, while "12 Main Street" also has 12. A digit anywhere is enough, which lets "12a"
  // count as a number.
  if (!words.isEmpty() && containsDigit(words.last())) {
    parsed.houseNumber = words.last();
    parsed.street = streetWithout(words.size() - 1);
  } else if (!words.isEmpty() && containsDigit(words.first())) {
    parsed.houseNumber = words.first();
    parsed.street = streetWithout(0);
  } else {
    // A number in the middle is taken out and the words around it close up: "Hauptstr. 12
    // Hinterhaus" gives 12 and "Hauptstr. Hinterhaus".
    const auto digit = std::find_if(words.begin(), words.end(), containsDigit);
    if (digit != words.end()) {
      parsed.houseNumber = *digit;
      parsed.street = streetWithout(digit - words.begin());
    } else {
      parsed.street = parts.first();
    }
  }
  if (parts.size() < 2) return parsed;

  QString rest = parts.mid(1).join(QStringLiteral(", "));
  // The first comma part is left out of the search, so a house number such as 123 is not mistaken
  // for the postal code.
  const QRegularExpressionMatch code = postal.match(rest);
  if (code.hasMatch()) {
    parsed.postalCode = code.captured();
    rest.remove(code.capturedStart(), code.capturedLength());
    rest.replace(QLatin1Char(','), QLatin1Char(' '));
    rest = rest.trimmed();
  }
  // Commas are still in the text when no postal code was found, so they separate words here just
  // as blanks do.
  QStringList tail = rest.split(separators, Qt::SkipEmptyParts);
  const QStringList& countryWords = addressCountryWords();
  // Two-word names ("united states", "czech republic", "united kingdom") end an address too.
  if (tail.size() >= 2) {
    // Tried before the single word: "states" alone is not in the list, so without this step
    // "United States" would end up in city and state. The match ignores case, but the country
    // keeps its written form.
    const QString pair = tail[tail.size() - 2] + QLatin1Char(' ') + tail.last();
    if (pair.contains(QLatin1Char(' ')) && countryWords.contains(pair.toLower())) {
      parsed.country = pair;
      tail.removeLast();
      tail.removeLast();
    }
  }
  if (parsed.country.isEmpty() && !tail.isEmpty() && countryWords.contains(tail.last().toLower())) {
    parsed.country = tail.takeLast();
  }
  if (tail.size() == 1) {
    parsed.city = tail.first();
  } else if (tail.size() > 1) {
    // The last remaining word is the state and those before it form the city: "New York, NY" gives
    // "New York" and "NY".
    parsed.state = tail.takeLast();
    parsed.city = tail.join(QLatin1Char(' '));
  }
  // A country written twice, as in "Berlin, Germany, Germany", leaves its first copy as the state;
  // it is cleared so that a save does not write it again.
  if (!parsed.country.isEmpty() && parsed.state.compare(parsed.country, Qt::CaseInsensitive) == 0) {
    parsed.state.clear();
  }
  return parsed;
}

// Splits at a dial code known to the country table: "(+49) 170 1" becomes "+49" and "170 1". An
// empty phone keeps the default dial code and an empty number.
ParsedPhone parseStoredPhone(const QString& phone) {
  ParsedPhone parsed;
  if (phone.isEmpty()) return parsed;
  QString text = phone;
  // Brackets go first, since the code is looked for at the very start of the text.
  text.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
  text = text.trimmed();

  std::vector<QString> codes;
  for (const EditCountry& row : editCountries()) {
    // Countries may share a code, as the United States and Canada share "+1"; it is tried once.
    if (std::find(codes.begin(), codes.end(), row.dialCode) == codes.end()) {
      codes.push_back(row.dialCode);
    }
  }
  // Longer codes come first, so that a short code cannot win over a longer one beginning with the
  // same digits.
  std::stable_sort(codes.begin(), codes.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  bool matched = false;
  for (const QString& code : codes) {
    if (!text.startsWith(code)) continue;
    matched = true;
    parsed.dialCode = code;
    parsed.number = text.mid(code.size()).trimmed();
    break;
  }
  if (!matched || parsed.number.isEmpty()) {
    static const QRegularExpression leadingCode(QStringLiteral("^\\+\\d+"));
    parsed.number = QString(text).remove(leadingCode).trimmed();
    if (parsed.number.isEmpty()) parsed.number = phone;
  }
  return parsed;
}

// Each field except the country is trimmed before the empty test, so one holding blanks leaves no
// lone comma. "Main", "5", "", "Berlin", "", "Germany" gives "Main 5, Berlin, Germany".
QString buildAddressLine(const QString& street, const QString& houseNumber,
                         const QString& postalCode, const QString& city, const QString& state,
                         const QString& country) {
  QStringList parts;
  const QString first = joinPresent(street.trimmed(), houseNumber.trimmed());
  const QString second = joinPresent(postalCode.trimmed(), city.trimmed());
  for (const QString& part : {first, second, state.trimmed(), country}) {
    if (!part.isEmpty()) parts << part;
  }
  return parts.join(QStringLiteral(", "));
}

EditState editStateFromProfile(const Json& record, const QString& defaultSize) {
  EditState state;
  state.firstName = recordText(record, "firstname");
  state.lastName = recordText(record, "lastname");
  state.email = recordText(record, "email");
  // Keeps what stands before the time: "1990-05-17T00:00:00" becomes "1990-05-17". A text without
  // a "T" stays whole.
  state.birthdate = recordText(record, "birthdate").section(QLatin1Char('T'), 0, 0);
  state.businessName = recordText(record, "businessName");
  state.businessDescription = recordText(record, "businessDescription");
  state.businessWebsite = recordText(record, "businessWebsite");

  const ParsedAddress address = parseBusinessAddress(recordText(record, "businessAddress"));
  state.street = address.street;
  state.houseNumber = address.houseNumber;
  state.postalCode = address.postalCode;
  state.city = address.city;
  state.state = address.state;

  // The country field of the record comes first, then the country read from the address, then the
  // United States.
  state.country = json::textOr(json::first(record, {"business_country"}, json::SkipNull | json::SkipEmptyText));
  if (state.country.isEmpty()) state.country = address.country;
  if (state.country.isEmpty()) state.country = QStringLiteral("United States");
  state.businessSize =
      json::textOr(json::first(record, {"business_size"}, json::SkipNull | json::SkipEmptyText));
  if (state.businessSize.isEmpty()) state.businessSize = defaultSize;

  // Position i in `visibility` belongs to position i in kVisibilityKeys; saveFields relies on the
  // same pairing.
  for (std::size_t i = 0; i < kVisibilityKeys.size(); ++i) {
    state.visibility[i] = json::flag(json::first(record, {kVisibilityKeys[i]}), json::FlagNumberOne);
  }
  // A missing field counts as no support, and saveFields then leaves the visibility keys out.
  const Json* supports = json::first(record, {"supportsVisibilityPrefs"});
  state.supportsVisibility = supports && *supports == Json(true);

  const ParsedPhone phone = parseStoredPhone(recordText(record, "phone"));
  state.dialCode = phone.dialCode;
  state.phoneNumber = phone.number;
  return state;
}

// Reverses editStateFromProfile. Blanks inside the number are removed, so "+49" with "170 123" is
// sent as "+49170123".
Json saveFields(const EditState& state) {
  const auto text = [](const QString& value) { return Json(value.trimmed().toStdString()); };
  QString number = state.phoneNumber;
  static const QRegularExpression blanks(QStringLiteral("\\s"));
  number.remove(blanks);
  // A number left empty clears the phone rather than storing the dial code alone.
  const QString phone = number.isEmpty() ? QString() : state.dialCode + number;
  Json fields = Json::object();
  fields["firstname"] = text(state.firstName);
  fields["lastname"] = text(state.lastName);
  fields["email"] = text(state.email);
  fields["phone"] = phone.toStdString();
  fields["birthdate"] = text(state.birthdate);
  fields["businessName"] = text(state.businessName);
  fields["businessDescription"] = text(state.businessDescription);
  fields["businessWebsite"] = text(state.businessWebsite);
  fields["businessAddress"] =
      buildAddressLine(state.street, state.houseNumber, state.postalCode, state.city, state.state,
                       state.country)
          .toStdString();
  fields["business_country"] = state.country.toStdString();
  fields["business_size"] = state.businessSize.toStdString();
  // Without support the keys are left out altogether, which differs from sending them as switched
  // off. With it they go out as the numbers 1 and 0.
  if (state.supportsVisibility) {
    for (std::size_t i = 0; i < kVisibilityKeys.size(); ++i) {
      fields[kVisibilityKeys[i]] = state.visibility[i] ? 1 : 0;
    }
  }
  return fields;
}

// Tries a plain date, then a date with time, with and without milliseconds. Empty or unreadable
// text falls back: with `now` in 2030 the wheels open at 1 January 2005.
QDate birthdateStart(const QString& field, const QDateTime& now) {
  const QString trimmed = field.trimmed();
  if (!trimmed.isEmpty()) {
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
      QDateTime when = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
      if (!when.isValid()) when = QDateTime::fromString(trimmed, Qt::ISODate);
      if (when.isValid()) date = when.date();
    }
    if (date.isValid()) return date;
  }
  return QDate(now.date().year() - 25, 1, 1);
}

}  // namespace tellumo::app::account_edit
