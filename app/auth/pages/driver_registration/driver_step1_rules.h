#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app::driver_step1 {

// A country of the personal data page: its English name (what the record receives), its
// dialling code and its two-letter ISO code.
struct Country {
  QString name;
  QString dialCode;
  QString isoCode;
};

// The 32 countries in their fixed order.
[[nodiscard]] const QList<Country>& countries();
// The ISO code of the first country with this dialling code ("+1" gives "US", never "CA").
[[nodiscard]] std::optional<QString> isoForDialCode(const QString& dialCode);

// The whole text is an e-mail address: letters, digits, "_", "-" and "." before the at-sign,
// then labels of letters, digits, "_" or "-" each followed by a dot, and a last label of 2 to
// 4 such characters. Nothing is trimmed.
[[nodiscard]] bool isValidEmail(const QString& text);

// The US number display of a text: its digits as "(ddd", "(ddd) ddd" or "(ddd) ddd-dddd";
// none when it holds more than 10 digits (the previous text stays then).
[[nodiscard]] std::optional<QString> usPhoneDisplay(const QString& text);
// The US number display as an input formatter: with more than 10 digits the previous text
// stays; the caret goes to the end.
struct USPhoneFormatter {
  [[nodiscard]] QuillonEditValue formatEditUpdate(const QuillonEditValue& oldValue,
                                                  const QuillonEditValue& newValue) const;
  QuillonEditValue operator()(const QuillonEditValue& o, const QuillonEditValue& n) const {
    return formatEditUpdate(o, n);
  }
};
// The phone input's filters for a dialling code: with "+1" digits only, at most 10, then the
// US display with the caret at its end; else digits only, at most 15.
[[nodiscard]] std::vector<QuillonInputFormatter> phoneFormatters(const QString& dialCode);
// The user-name filters: a-z, 0-9 and "_" only, then lower case.
[[nodiscard]] std::vector<QuillonInputFormatter> usernameFormatters();

// The birth dates the date sheet offers: from 1 January 1924 to the day the driver turns 18
// today (18 calendar years back; 29 February gives 28 February).
[[nodiscard]] QDate earliestBirthdate();
[[nodiscard]] QDate latestBirthdate(const QDate& today);
// "MM/dd/yyyy" read as month, day and year; none for anything else.
[[nodiscard]] std::optional<QDate> parseBirthdate(const QString& text);
// Where the wheels start: the input's date when it reads, else the latest date.
[[nodiscard]] QDate initialBirthdate(const QString& text, const QDate& today);
// Month and day padded to two digits, then the year: "03/07/1990".
[[nodiscard]] QString formatBirthdate(const QDate& date);

// A stored phone "code number" split at its first space: the code and the number (the rest
// joined with single spaces); none with fewer than two parts.
struct StoredPhone {
  QString dialCode;
  QString number;
};
[[nodiscard]] std::optional<StoredPhone> splitStoredPhone(const QString& phone);

}  // namespace tellumo::app::driver_step1
