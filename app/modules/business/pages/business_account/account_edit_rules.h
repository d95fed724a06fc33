#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The rules of the business details edit sheet, apart from its widgets.
namespace account_edit {

// A row of the sheet's country and dial-code tables; names and codes show unchanged in every
// language.
struct EditCountry {
  QString name;
  QString isoCode;
  QString dialCode;
  QString flag;
};
// The 31 rows in the sheet's order (not the registration's).
[[nodiscard]] const std::vector<EditCountry>& editCountries();
// The flag of the first row whose dial code is `dialCode`, else the first row's.
[[nodiscard]] QString flagForDialCode(const QString& dialCode);

// The five sizes, stored and shown as they stand.
[[nodiscard]] const QStringList& editBusinessSizes();

// A decimal digit 0 to 9 anywhere in `text`.
[[nodiscard]] bool containsDigit(const QString& text);

struct ParsedAddress {
  QString street;
  QString houseNumber;
  QString postalCode;
  QString city;
  QString state;
  QString country;
  bool operator==(const ParsedAddress&) const = default;
};
[[nodiscard]] ParsedAddress parseBusinessAddress(const QString& address);

struct ParsedPhone {
  QString dialCode = QStringLiteral("+49");
  QString number;
  bool operator==(const ParsedPhone&) const = default;
};
[[nodiscard]] ParsedPhone parseStoredPhone(const QString& phone);

// The stored address line: "street number, postal city, state, country", empty parts left out.
[[nodiscard]] QString buildAddressLine(const QString& street, const QString& houseNumber,
                                       const QString& postalCode, const QString& city,
                                       const QString& state, const QString& country);

// The five visibility switches, in the sheet's order, by their profile keys.
inline constexpr std::array<const char*, 5> kVisibilityKeys{
    "showPhone", "showBusinessEmail", "showBusinessCompany", "showBusinessSize",
    "showBusinessCountry"};

// What the sheet edits, filled from the profile when it opens.
struct EditState {
  QString firstName;
  QString lastName;
  QString email;
  QString birthdate;
  QString businessName;
  QString businessDescription;
  QString businessWebsite;
  QString street;
  QString houseNumber;
  QString postalCode;
  QString city;
  QString state;
  QString phoneNumber;
  QString dialCode = QStringLiteral("+49");
  QString country;
  QString businessSize;
  std::array<bool, 5> visibility{};
  bool supportsVisibility = false;
};
// `defaultSize` is the translated "1-10 employees".
[[nodiscard]] EditState editStateFromProfile(const Json& record, const QString& defaultSize);
// The fields of the profile update, in the order they are sent.
[[nodiscard]] Json saveFields(const EditState& state);

// Where the birthdate wheel opens: the field's date, else 1 January 25 years before `now`.
[[nodiscard]] QDate birthdateStart(const QString& field, const QDateTime& now);

}  // namespace account_edit
}  // namespace tellumo::app
