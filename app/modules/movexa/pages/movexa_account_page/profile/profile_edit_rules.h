#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppSettings;
}

// The profile edit sheet's rules without widgets: the country and prefix table, how the fields
// open from the account map and what Save hands back.
namespace tellumo::app::profile_edit {

struct CountryEntry {
  const char* country;  // the country list's English name
  const char* label;    // the prefix list's label
  const char* prefix;
  const char* iso;  // ISO 3166 code of the flag
};
[[nodiscard]] const std::array<CountryEntry, 34>& countryTable();

// The emoji flag of a two-letter ISO code.
[[nodiscard]] QString flagOfIso(const char* iso);
// The flag of the table row named exactly `country`; the white flag for any other name.
[[nodiscard]] QString countryToFlag(const QString& country);
// The country a chosen prefix selects ("+1" United States, "+49" Germany), or none.
[[nodiscard]] std::optional<QString> countryForPrefix(const QString& prefix);
// The prefix a chosen country selects, or none.
[[nodiscard]] std::optional<QString> prefixForCountry(const QString& country);

// The four document slots, in the order the documents step shows them.
enum class DocumentSlot { idFront, idBack, licenseFront, licenseBack };
inline constexpr std::array<DocumentSlot, 4> kDocumentSlots{
    DocumentSlot::idFront, DocumentSlot::idBack, DocumentSlot::licenseFront,
    DocumentSlot::licenseBack};
// The account-map and saved-map key of a slot.
[[nodiscard]] const char* documentKey(DocumentSlot slot);
// The upload's `documentType` of a slot.
[[nodiscard]] const char* documentType(DocumentSlot slot);
[[nodiscard]] bool isLicense(DocumentSlot slot);
[[nodiscard]] bool isFront(DocumentSlot slot);

// What the sheet holds while it is open.
struct ProfileFields {
  QString firstName;
  QString lastName;
  QString email;
  QString phone;  // without its prefix
  QString prefix = QStringLiteral("+1");
  QString dateText;
  std::optional<QDate> dateOfBirth;
  QString street;
  QString streetNumber;
  QString city;
  QString zipCode;
  QString country = QStringLiteral("United States");
  std::array<std::optional<QString>, 4> documentUrls;
  // The stored phone as it came, with the prefix and number it opened as: while both are
  // unchanged Save writes it back in its own spelling, blanks included.
  QString storedPhone;
  QString storedPhonePrefix;
  QString storedPhoneNumber;
  // Why a stored date of birth was shown as stored (for the console); empty otherwise.
  QString dateFailure;
};

// `url` with every occurrence of the development server's plain-HTTP `origin` removed, when it
// names that server's host and port; otherwise unchanged.
[[nodiscard]] QString stripDevelopmentOrigin(const QString& url, const QString& origin);

// The stored phone split into a prefix of the table and the rest: the longest prefix it begins
// with, or none.
[[nodiscard]] std::optional<QString> phonePrefixOf(const QString& phone);

// The fields as the sheet opens with `account` (an absent or non-object map counts as empty).
// The stored phone keeps its own prefix and the stored country stays as stored, so a Save
// without a change writes both back; a street that ends in the stored street number opens
// without it; Germany and the United States give their prefix to a
// phone that carries none, any other table country its own.
[[nodiscard]] ProfileFields openFields(const Json& account, const AppSettings& settings,
                                       const QString& developmentOrigin);

// A date shown as "dd.MM.yyyy", the form the picker writes.
[[nodiscard]] QString pickedDateText(QDate date);
// The date text Save sends: month/day/year becomes year-month-day; with the day-first slash
// format the held date (or the text read day first) goes as year-month-day; anything else as
// it is.
[[nodiscard]] QString saveDateText(const QString& text, const std::optional<QDate>& held,
                                   const QString& effectiveDateFormat);

// What stops Save: nothing, an empty date, or the first step-1 field that is empty.
enum class SaveBlock { none, dateMissing, firstName, lastName, email, phone };
[[nodiscard]] SaveBlock saveBlock(const ProfileFields& fields);

// The saved map handed to the page: names, phone, date, address and the non-empty document
// URLs, in that order.
[[nodiscard]] Json savedMap(const ProfileFields& fields, const QString& effectiveDateFormat);

}  // namespace tellumo::app::profile_edit
