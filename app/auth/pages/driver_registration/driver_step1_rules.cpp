/*
 * Holds the rules of the personal data page as plain functions: the country table, the e-mail
 * check, the phone and user-name filters, and the birth date limits and conversions. No widget is
 * touched, and the only things kept between calls are the country list and the e-mail pattern,
 * each built on first use. The functions build on one another: the "+1" filters end in
 * usPhoneDisplay, and the start date of the wheels comes from parseBirthdate or latestBirthdate.
 */
#include "auth/pages/driver_registration/driver_step1_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include "auth/pages/register/register_format.h"

namespace tellumo::app::driver_step1 {

const QList<Country>& countries() {
  // Built once, on the first call; the returned reference stays valid because the list is static.
  static const QList<Country> list = [] {
    struct Row {
      const char* name;
      const char* dial;
      const char* iso;
    };
    static constexpr Row rows[] = {
        {"United States", "+1", "US"},    {"Canada", "+1", "CA"},
        {"Mexico", "+52", "MX"},          {"United Kingdom", "+44", "GB"},
        {"Switzerland", "+41", "CH"},     {"Austria", "+43", "AT"},
        {"Belgium", "+32", "BE"},         {"Bulgaria", "+359", "BG"},
        {"Croatia", "+385", "HR"},        {"Cyprus", "+357", "CY"},
        {"Czech Republic", "+420", "CZ"}, {"Denmark", "+45", "DK"},
        {"Estonia", "+372", "EE"},        {"Finland", "+358", "FI"},
        {"France", "+33", "FR"},          {"Germany", "+49", "DE"},
        {"Greece", "+30", "GR"},          {"Hungary", "+36", "HU"},
        {"Ireland", "+353", "IE"},        {"Italy", "+39", "IT"},
        {"Latvia", "+371", "LV"},         {"Lithuania", "+370", "LT"},
        {"Luxembourg", "+352", "LU"},     {"Malta", "+356", "MT"},
        {"Netherlands", "+31", "NL"},     {"Poland", "+48", "PL"},
        {"Portugal", "+351", "PT"},       {"Romania", "+40", "RO"},
        {"Slovakia", "+421", "SK"},       {"Slovenia", "+386", "SI"},
        {"Spain", "+34", "ES"},           {"Sweden", "+46", "SE"},
    };
    QList<Country> out;
    for (const Row& row : rows) {
      out.append({QString::fromLatin1(row.name), QString::fromLatin1(row.dial),
                  QString::fromLatin1(row.iso)});
    }
    return out;
  }();
  return list;
}

std::optional<QString> isoForDialCode(const QString& dialCode) {
  // Searches in table order, so the row order decides between countries that share a code; "+1"
  // stands in both the US and the CA row.
  for (const Country& country : countries()) {
    if (country.dialCode == dialCode) return country.isoCode;
  }
  return std::nullopt;
}

bool isValidEmail(const QString& text) {
  // "\w" limited to the basic Latin letters, digits and underscore, as the address rule means.
  static const QRegularExpression pattern(
      QStringLiteral("^[A-Za-z0-9_.-]+@([A-Za-z0-9_-]+\\.)+[A-Za-z0-9_-]{2,4}$"));
  return pattern.match(text).hasMatch();
}

std::optional<QString> usPhoneDisplay(const QString& text) {
  const QString digits = onlyDigits(text);
  // Digits alone count, so text this function has already formatted can come back in: "(555)
  // 123-4567" has 14 characters but 10 digits.
  if (digits.size() > 10) return std::nullopt;
  // An empty result differs from none: deleting the last digit clears the field, where none would
  // bring the old text back.
  if (digits.isEmpty()) return QString();
  if (digits.size() <= 3) return QLatin1Char('(') + digits;
  if (digits.size() <= 6)
    return QLatin1Char('(') + digits.left(3) + QStringLiteral(") ") + digits.mid(3);
  // Seven digits are enough for the dash: "5551234" becomes "(555) 123-4".
  return QLatin1Char('(') + digits.left(3) + QStringLiteral(") ") + digits.mid(3, 3) +
         QLatin1Char('-') + digits.mid(6);
}

QuillonEditValue USPhoneFormatter::formatEditUpdate(const QuillonEditValue& oldValue,
                                                    const QuillonEditValue& newValue) const {
  const std::optional<QString> shown = usPhoneDisplay(newValue.text);
  if (!shown) return oldValue;
  return QuillonEditValue{*shown, static_cast<int>(shown->size())};
}

std::vector<QuillonInputFormatter> phoneFormatters(const QString& dialCode) {
  if (dialCode != QLatin1String("+1")) return {quillonDigitsOnly(), quillonLengthLimit(15)};
  // The order matters. The punctuation of the previous display goes first, so the limit of 10
  // counts digits and not the 14 characters of a full number.
  return {quillonDigitsOnly(), quillonLengthLimit(10), USPhoneFormatter{}};
}

std::vector<QuillonInputFormatter> usernameFormatters() {
  return {usernameCharacters(false), lowercaseText()};
}

QDate earliestBirthdate() { return QDate(1924, 1, 1); }

QDate latestBirthdate(const QDate& today) {
  // addYears moves 29 February to 28 February in a year without one.
  return today.addYears(-18);
}

std::optional<QDate> parseBirthdate(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('/'));
  if (parts.size() != 3) return std::nullopt;
  bool okMonth = false;
  bool okDay = false;
  bool okYear = false;
  const int month = parts.at(0).toInt(&okMonth);
  const int day = parts.at(1).toInt(&okDay);
  const int year = parts.at(2).toInt(&okYear);
  // Padding is not required, so "3/7/1990" reads like "03/07/1990"; an empty or non-numeric part
  // ends here.
  if (!okMonth || !okDay || !okYear) return std::nullopt;
  const QDate date(year, month, day);
  // Catches numbers that form no calendar day, such as "02/30/1990".
  if (!date.isValid()) return std::nullopt;
  return date;
}

QDate initialBirthdate(const QString& text, const QDate& today) {
  if (const std::optional<QDate> date = parseBirthdate(text)) return *date;
  return latestBirthdate(today);
}

QString formatBirthdate(const QDate& date) {
  // Each arg fills the lowest marker left, so the calls must stay in the order month, day, year.
  return QStringLiteral("%1/%2/%3")
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.year());
}

std::optional<StoredPhone> splitStoredPhone(const QString& phone) {
  if (phone.isEmpty()) return std::nullopt;
  // "+1 (555) 123-4567" gives three parts; the first is the code, and joining the others restores
  // "(555) 123-4567" with its inner space.
  QStringList parts = phone.split(QLatin1Char(' '));
  if (parts.size() < 2) return std::nullopt;
  const QString code = parts.takeFirst();
  return StoredPhone{code, parts.join(QLatin1Char(' '))};
}

}  // namespace tellumo::app::driver_step1
