#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

// Every character that is not a decimal digit removed.
[[nodiscard]] QString onlyDigits(const QString& text);
// The phone digits grouped the way numbers of `dialCode` are written, "(ddd) ddd dddd" for
// "+1"; extra digits are dropped (10 for +1, +52 and +7, 12 elsewhere). Empty for no digits.
[[nodiscard]] QString formatPhoneForDialCode(const QString& text, const QString& dialCode);
// "(+49) 030 123" for a phone, "(+49)" alone for an empty one.
[[nodiscard]] QString fullPhoneWithCountry(const QString& phone, const QString& dialCode);

struct BusinessAddressParts {
  QString street;
  QString houseNumber;
  QString zip;
  QString city;
  QString region;
  QString country;
};
// "Street 1, 12345 City, Region, Country", leaving out what is empty.
[[nodiscard]] QString buildBusinessAddress(const BusinessAddressParts& parts);

// Keeps only a-z, 0-9, "_" and, with `allowDot`, "." (upper-case letters are dropped, not
// lowered).
[[nodiscard]] QuillonInputFormatter usernameCharacters(bool allowDot = true);
// Lower-cases the whole text; the caret stays where it was.
[[nodiscard]] QuillonInputFormatter lowercaseText();
// Keeps digits, blanks and round brackets.
[[nodiscard]] QuillonInputFormatter phoneCharacters();

// yyyy-MM-dd with the year padded to four digits.
[[nodiscard]] QString formatDateYmd(const QDate& date);
// Today's month and day 25 years back (29 February becomes 1 March), unless `fieldText` holds
// an ISO date.
[[nodiscard]] QDate initialBirthdate(const QDate& today, const QString& fieldText);

}  // namespace tellumo::app
