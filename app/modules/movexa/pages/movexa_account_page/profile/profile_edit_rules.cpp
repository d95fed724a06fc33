/*
 * Turns the account's JSON into the texts the profile form edits, and those texts back into the
 * map that is handed over on Save. openFields splits the phone, reads the birth date from several
 * notations and shortens photo URLs; savedMap joins and formats them again. savedMap checks
 * nothing itself, so saveBlock has to be asked first. The functions keep no state: what saving
 * must know about opening, such as the phone as it was stored, travels in ProfileFields. Flags and
 * the recognised phone prefixes come from one constant table.
 */
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_rules.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include "shared/services/app_settings.h"
#include "shared/utils/iso_date_time.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::profile_edit {

namespace {

// The country name is a key: countryToFlag and openFields compare it exactly, case included. The
// last column must be two capital letters for flagOfIso. The United States and Canada share +1, so
// a prefix does not always name one country. A new row needs the 34 raised here and in
// countryTable.
constexpr std::array<CountryEntry, 34> kProfileCountries{{
    {"United States", "USA", "+1", "US"},
    {"Canada", "Canada", "+1", "CA"},
    {"Mexico", "Mexico", "+52", "MX"},
    {"United Kingdom", "United Kingdom", "+44", "GB"},
    {"Austria", "Austria", "+43", "AT"},
    {"Belgium", "Belgium", "+32", "BE"},
    {"Bulgaria", "Bulgaria", "+359", "BG"},
    {"Croatia", "Croatia", "+385", "HR"},
    {"Cyprus", "Cyprus", "+357", "CY"},
    {"Czech Republic", "Czech Republic", "+420", "CZ"},
    {"Denmark", "Denmark", "+45", "DK"},
    {"Estonia", "Estonia", "+372", "EE"},
    {"Finland", "Finland", "+358", "FI"},
    {"France", "France", "+33", "FR"},
    {"Germany", "Germany", "+49", "DE"},
    {"Greece", "Greece", "+30", "GR"},
    {"Hungary", "Hungary", "+36", "HU"},
    {"Ireland", "Ireland", "+353", "IE"},
    {"Italy", "Italy", "+39", "IT"},
    {"Latvia", "Latvia", "+371", "LV"},
    {"Lithuania", "Lithuania", "+370", "LT"},
    {"Luxembourg", "Luxembourg", "+352", "LU"},
    {"Malta", "Malta", "+356", "MT"},
    {"Netherlands", "Netherlands", "+31", "NL"},
    {"Norway", "Norway", "+47", "NO"},
    {"Poland", "Poland", "+48", "PL"},
    {"Portugal", "Portugal", "+351", "PT"},
    {"Romania", "Romania", "+40", "RO"},
    {"Slovakia", "Slovakia", "+421", "SK"},
    {"Slovenia", "Slovenia", "+386", "SI"},
    {"Spain", "Spain", "+34", "ES"},
    {"Sweden", "Sweden", "+46", "SE"},
    {"Switzerland", "Switzerland", "+41", "CH"},
    {"Russia", "Russia", "+7", "RU"},
}};

// A map that is not an object, a missing key and a value without a text form all give an empty
// string, so the form can show the result directly.
QString profileText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  if (it == map.end()) return {};
  return json::text(*it).value_or(QString());
}

// Keeps a missing value apart from an empty one, which profileText does not.
std::optional<QString> profileOptionalText(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return json::text(*it);
}

// The whole text must be a decimal number that fits an int: "07" gives 7, while an empty text or
// "7a" gives nothing.
std::optional<int> profileWhole(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QDate> profileDate(const QString& year, const QString& month, const QString& day) {
  const std::optional<int> y = profileWhole(year);
  const std::optional<int> m = profileWhole(month);
  const std::optional<int> d = profileWhole(day);
  if (!y || !m || !d) return std::nullopt;
  // QDate checks the calendar, so three good numbers can still fail: 31, 2 and 1990 are no date.
  const QDate date(*y, *m, *d);
  return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The date of an ISO-8601 text, on the calendar it was written in.
std::optional<QDate> profileIsoDate(const QString& text) {
  const std::optional<QDateTime> parsed = parseIsoDateTime(text);
  if (!parsed) return std::nullopt;
  return parsed->date();
}

// Fills dateText, dateOfBirth and dateFailure from the stored text, whose separator tells how to
// read it. An empty text leaves all three as they were. A text with none of the known marks is
// shown unchanged and is not counted as a failure.
void openDate(ProfileFields& fields, const QString& stored, const AppSettings& settings) {
  // The stored text stays on show, so it is not lost and saveBlock does not take the date for
  // missing. The reason goes into dateFailure, which the sheet writes to the log.
  const auto failed = [&](const QString& why) {
    fields.dateText = stored;
    fields.dateOfBirth.reset();
    fields.dateFailure = why;
  };
  if (stored.isEmpty()) return;
  std::optional<QDate> date;
  bool dayFirstShown = false;
  if (stored.contains(u'.')) {
    const QStringList parts = stored.split(u'.');
    if (parts.size() != 3) {
      fields.dateText = stored;
      return;
    }
    // Dots mean day first: "07.03.1990" splits into 07, 03 and 1990, so the parts are passed in
    // reverse as year, month and day.
    date = profileDate(parts[2], parts[1], parts[0]);
  } else if (stored.contains(u'-')) {
    const QStringList parts = stored.split(u'-');
    date = parts.size() == 3 ? profileDate(parts[0], parts[1], parts[2]) : profileIsoDate(stored);
  } else if (stored.contains(u'T') || stored.contains(u'Z')) {
    date = profileIsoDate(stored);
    dayFirstShown = true;
  } else {
    fields.dateText = stored;
    return;
  }
  if (!date) {
    failed(QStringLiteral("not a date: ") + stored);
    return;
  }
  fields.dateOfBirth = *date;
  fields.dateText = dayFirstShown ? pickedDateText(*date) : settings.formatDate(*date);
}

// Makes "7" into "07" and leaves parts of two or more characters alone.
QString profilePadded(const QString& part) {
  return part.size() < 2 ? part.rightJustified(2, u'0') : part;
}

}  // namespace

const std::array<CountryEntry, 34>& countryTable() { return kProfileCountries; }

// A flag is written as two regional indicator symbols, one for each letter, counted from U+1F1E6
// for A. For "DE", D is 3 further on and E is 4, which gives U+1F1E9 and U+1F1EA. Small letters
// would land outside that range. The symbols lie above 16 bits, so each takes two QString units,
// and fromUcs4 makes both.
QString flagOfIso(const char* iso) {
  QString flag;
  for (const char* c = iso; *c; ++c) {
    const char32_t indicator = 0x1F1E6 + static_cast<char32_t>(*c - 'A');
    flag += QString::fromUcs4(&indicator, 1);
  }
  return flag;
}

QString countryToFlag(const QString& country) {
  for (const CountryEntry& entry : kProfileCountries) {
    if (country == QLatin1String(entry.country)) return flagOfIso(entry.iso);
  }
  return QStringLiteral("\U0001F3F3\uFE0F");
}

// Only these two prefixes lead to a country. +1 gives the United States although Canada has it
// too, and nothing is returned for the rest of the table.
std::optional<QString> countryForPrefix(const QString& prefix) {
  if (prefix == u"+1") return QStringLiteral("United States");
  if (prefix == u"+49") return QStringLiteral("Germany");
  return std::nullopt;
}

// The reverse of countryForPrefix with the same two pairs; a change to one belongs in the other as
// well.
std::optional<QString> prefixForCountry(const QString& country) {
  if (country == u"United States") return QStringLiteral("+1");
  if (country == u"Germany") return QStringLiteral("+49");
  return std::nullopt;
}

// openFields reads and savedMap writes under these keys, so a changed key affects both directions.
// They name the licence before the side, while documentType names the side first, so one cannot be
// built from the other.
const char* documentKey(DocumentSlot slot) {
  switch (slot) {
    case DocumentSlot::idFront:
      return "front_id_image_url";
    case DocumentSlot::idBack:
      return "back_id_image_url";
    case DocumentSlot::licenseFront:
      return "license_front_image_url";
    case DocumentSlot::licenseBack:
      return "license_back_image_url";
  }
  return "";
}

const char* documentType(DocumentSlot slot) {
  switch (slot) {
    case DocumentSlot::idFront:
      return "front_id";
    case DocumentSlot::idBack:
      return "back_id";
    case DocumentSlot::licenseFront:
      return "front_license";
    case DocumentSlot::licenseBack:
      return "back_license";
  }
  return "";
}

bool isLicense(DocumentSlot slot) {
  return slot == DocumentSlot::licenseFront || slot == DocumentSlot::licenseBack;
}

bool isFront(DocumentSlot slot) {
  return slot == DocumentSlot::idFront || slot == DocumentSlot::licenseFront;
}

// Takes the development server off a stored URL and leaves the path. An origin without a host,
// such as an empty one, changes nothing. Port 80 is assumed when the origin names none. Only the
// http form is removed, so a URL with another scheme comes back whole even if it has the same host
// and port.
QString stripDevelopmentOrigin(const QString& url, const QString& origin) {
  const QUrl parsed(origin);
  if (!parsed.isValid() || parsed.host().isEmpty()) return url;
  const QString hostPort = parsed.host() + u':' + QString::number(parsed.port(80));
  if (!url.contains(hostPort)) return url;
  QString plain = QStringLiteral("http://") + hostPort;
  QString stripped = url;
  return stripped.remove(plain);
}

std::optional<QString> phonePrefixOf(const QString& phone) {
  std::optional<QString> best;
  for (const CountryEntry& entry : kProfileCountries) {
    const QString prefix = QLatin1String(entry.prefix);
    // The longest match wins, so the result does not depend on the order of the table: "+49 170
    // 555" gives "+49". A number without a known prefix gives nothing.
    if (phone.startsWith(prefix) && (!best || prefix.size() > best->size())) best = prefix;
  }
  return best;
}

ProfileFields openFields(const Json& account, const AppSettings& settings,
                         const QString& developmentOrigin) {
  ProfileFields fields;
  fields.firstName = profileText(account, "firstName");
  fields.lastName = profileText(account, "lastName");
  fields.email = profileText(account, "email");

  const QString phone = profileText(account, "phone");
  const std::optional<QString> phonePrefix = phonePrefixOf(phone);
  // "+49 170 555" leaves "170 555" for the number field. Without a known prefix the whole text
  // stays in the field, and the prefix is chosen from the country below.
  fields.phone = phonePrefix ? phone.mid(phonePrefix->size()).trimmed() : phone;
  // Remembered so that savedMap can tell whether the driver changed the number. Joining the parts
  // again would give "+49170 555", without the first space.
  if (phonePrefix) {
    fields.storedPhone = phone;
    fields.storedPhonePrefix = *phonePrefix;
    fields.storedPhoneNumber = fields.phone;
  }

  openDate(fields, profileText(account, "dateOfBirth"), settings);

  // Without an address profileText gets a value that is not an object and reads every part as
  // empty, so the address needs no checks of its own.
  const Json address = account.is_object() ? account.value("address", Json()) : Json();
  fields.street = profileText(address, "street");
  fields.streetNumber = profileText(address, "streetNumber");
  // The profile record's street line joins street and number; the number has its own field.
  const QString numberSuffix = u' ' + fields.streetNumber.trimmed();
  // The space in front belongs to the comparison: with number 12, "Main Street 12" becomes "Main
  // Street", but "Road 112" stays whole.
  if (!fields.streetNumber.trimmed().isEmpty() && fields.street.endsWith(numberSuffix)) {
    fields.street.chop(numberSuffix.size());
  }
  fields.city = profileText(address, "city");
  fields.zipCode = profileText(address, "zipCode");

  const QString stored = profileText(address, "country");
  const QString lower = stored.toLower();
  QString countryPrefix = QStringLiteral("+1");
  // Matches parts of the lowercased text, so "Deutschland" and "Germany" both become the table's
  // "Germany". The United States is found in the same way and is also the choice for an empty
  // country. Other names are kept as stored; they get their prefix from the table on an exact
  // match and +1 otherwise.
  if (lower.contains(u"german") || lower.contains(u"deutschland")) {
    fields.country = QStringLiteral("Germany");
    countryPrefix = QStringLiteral("+49");
  } else if (lower.contains(u"united states") || lower.contains(u"usa") || stored.isEmpty()) {
    fields.country = QStringLiteral("United States");
  } else {
    fields.country = stored;
    for (const CountryEntry& entry : kProfileCountries) {
      if (stored == QLatin1String(entry.country)) countryPrefix = QLatin1String(entry.prefix);
    }
  }
  // The prefix found in the phone goes before the country's, so a driver in Germany with an
  // Austrian number sees +43.
  fields.prefix = phonePrefix.value_or(countryPrefix);

  for (std::size_t i = 0; i < kDocumentSlots.size(); ++i) {
    std::optional<QString> url = profileOptionalText(account, documentKey(kDocumentSlots[i]));
    if (url) url = stripDevelopmentOrigin(*url, developmentOrigin);
    fields.documentUrls[i] = url;
  }
  return fields;
}

QString pickedDateText(QDate date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// Only a text of three parts between slashes is rearranged; others, such as "07.03.1990", are
// passed on trimmed. With dd/MM/yyyy the held date is used if there is one, otherwise "7/3/1990"
// becomes "1990-03-07". Under any other format the first part is taken as the month, so the same
// text gives "1990-07-03".
QString saveDateText(const QString& text, const std::optional<QDate>& held,
                     const QString& effectiveDateFormat) {
  const QString trimmed = text.trimmed();
  const QStringList parts = trimmed.split(u'/');
  if (parts.size() != 3) return trimmed;
  if (effectiveDateFormat == u"dd/MM/yyyy") {
    if (held) return held->toString(QStringLiteral("yyyy-MM-dd"));
    return parts[2] + u'-' + profilePadded(parts[1]) + u'-' + profilePadded(parts[0]);
  }
  return parts[2] + u'-' + profilePadded(parts[0]) + u'-' + profilePadded(parts[1]);
}

// Returns the first obstacle only. The date comes first, so with both date and name empty the
// driver is told about the date. It looks at the text and not at dateOfBirth, so a date that could
// not be read does not block the save. Address and photos are not checked.
SaveBlock saveBlock(const ProfileFields& fields) {
  if (fields.dateText.trimmed().isEmpty()) return SaveBlock::dateMissing;
  if (fields.firstName.trimmed().isEmpty()) return SaveBlock::firstName;
  if (fields.lastName.trimmed().isEmpty()) return SaveBlock::lastName;
  if (fields.email.trimmed().isEmpty()) return SaveBlock::email;
  if (fields.phone.trimmed().isEmpty()) return SaveBlock::phone;
  return SaveBlock::none;
}

Json savedMap(const ProfileFields& fields, const QString& effectiveDateFormat) {
  Json map = Json::object();
  map["firstName"] = fields.firstName.trimmed().toStdString();
  map["lastName"] = fields.lastName.trimmed().toStdString();
  map["email"] = fields.email.trimmed().toStdString();
  // If prefix and number are both as they were opened, the stored phone goes back exactly as it
  // came, spaces included. An empty storedPhone means that no prefix was recognised on opening,
  // and then the two parts are joined.
  const bool phoneUntouched = !fields.storedPhone.isEmpty() &&
                              fields.prefix == fields.storedPhonePrefix &&
                              fields.phone.trimmed() == fields.storedPhoneNumber;
  map["phone"] =
      (phoneUntouched ? fields.storedPhone : fields.prefix + fields.phone.trimmed()).toStdString();
  map["dateOfBirth"] =
      saveDateText(fields.dateText, fields.dateOfBirth, effectiveDateFormat).toStdString();
  map["address"] = Json{{"street", fields.street.trimmed().toStdString()},
                        {"streetNumber", fields.streetNumber.trimmed().toStdString()},
                        {"city", fields.city.trimmed().toStdString()},
                        {"zipCode", fields.zipCode.trimmed().toStdString()},
                        {"country", fields.country.toStdString()}};
  for (std::size_t i = 0; i < kDocumentSlots.size(); ++i) {
    const std::optional<QString>& url = fields.documentUrls[i];
    // A photo without a URL leaves its key out of the map altogether instead of writing an empty
    // text.
    if (url && !url->isEmpty()) map[documentKey(kDocumentSlots[i])] = url->toStdString();
  }
  return map;
}

}  // namespace tellumo::app::profile_edit
