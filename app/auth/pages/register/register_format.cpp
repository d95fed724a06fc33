/*
 * Shapes what is typed into the registration fields and builds the strings made from it. The input
 * formatters work on each edit and keep the caret in place, while the remaining functions are pure
 * conversions of phone numbers, addresses and dates. Phone formatting rests on two tables by dial
 * code, the group sizes and the digit limit, which have to agree.
 */
#include "auth/pages/register/register_format.h"

#include <QStringList>
#include <vector>

namespace tellumo::app {

namespace {

// The sizes must add up to maxDigits for the same code: 3 + 3 + 4 = 10 for "+1", 3 + 3 + 2 + 2 + 2
// = 12 for the codes not named here.
std::vector<int> groupSizes(const QString& dialCode) {
  if (dialCode == QLatin1String("+1")) return {3, 3, 4};
  if (dialCode == QLatin1String("+52")) return {2, 4, 4};
  if (dialCode == QLatin1String("+7")) return {3, 3, 2, 2};
  return {3, 3, 2, 2, 2};
}

int maxDigits(const QString& dialCode) {
  const bool short10 = dialCode == QLatin1String("+1") || dialCode == QLatin1String("+52") ||
                       dialCode == QLatin1String("+7");
  return short10 ? 10 : 12;
}

// A filter that keeps the characters `keep` accepts, with the caret moved left by what was
// dropped before it.
QuillonInputFormatter keepOnly(bool (*keep)(QChar)) {
  return [keep](const QuillonEditValue&, const QuillonEditValue& after) {
    QuillonEditValue value;
    for (int i = 0; i < after.text.size(); ++i) {
      if (keep(after.text.at(i))) {
        value.text += after.text.at(i);
        // Only kept characters before the caret count: if '-' is rejected, "ab-c" with the caret
        // at 3 becomes "abc" with the caret at 2.
        if (i < after.cursor) ++value.cursor;
      }
    }
    return value;
  };
}

}  // namespace

// Compares with ASCII digits on purpose of range: QChar::isDigit would also accept digits of other
// scripts.
QString onlyDigits(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  return digits;
}

// With "+49", "15112345678" becomes "(151) 123 45 67 8"; a short "15" becomes "(15)". Formatting
// the result again changes nothing, because the digits are extracted first and regrouped.
QString formatPhoneForDialCode(const QString& text, const QString& dialCode) {
  QString digits = onlyDigits(text);
  if (digits.isEmpty()) return {};
  digits.truncate(maxDigits(dialCode));
  QStringList groups;
  int at = 0;
  // The group sizes add up to the maximum, so no digit is left over; the last group may be
  // short.
  for (int size : groupSizes(dialCode)) {
    if (at >= digits.size()) break;
    groups << digits.mid(at, size);
    at += size;
  }
  // takeFirst needs a non-empty list, which the early return for empty digits ensures.
  QString result = QLatin1Char('(') + groups.takeFirst() + QLatin1Char(')');
  if (!groups.isEmpty()) result += QLatin1Char(' ') + groups.join(QLatin1Char(' '));
  return result;
}

QString fullPhoneWithCountry(const QString& phone, const QString& dialCode) {
  const QString trimmed = phone.trimmed();
  if (trimmed.isEmpty()) return QLatin1Char('(') + dialCode + QLatin1Char(')');
  return QLatin1Char('(') + dialCode + QStringLiteral(") ") + phone;
}

// Empty parts vanish together with their separator: "Main St", "5", "10115", "Berlin", no region
// and "Germany" give "Main St 5, 10115 Berlin, Germany".
QString buildBusinessAddress(const BusinessAddressParts& parts) {
  const auto joined = [](const QString& a, const QString& b) {
    QStringList both;
    if (!a.isEmpty()) both << a;
    if (!b.isEmpty()) both << b;
    return both.join(QLatin1Char(' '));
  };
  QStringList out;
  const QString street = joined(parts.street.trimmed(), parts.houseNumber.trimmed());
  if (!street.isEmpty()) out << street;
  const QString place = joined(parts.zip.trimmed(), parts.city.trimmed());
  if (!place.isEmpty()) out << place;
  if (!parts.region.trimmed().isEmpty()) out << parts.region.trimmed();
  if (!parts.country.trimmed().isEmpty()) out << parts.country.trimmed();
  return out.join(QStringLiteral(", "));
}

// Capitals are dropped, not lowered, so lowercaseText has to run first if they are to survive.
// There are two lambdas because keepOnly takes a plain function pointer, which a lambda capturing
// `allowDot` could not become.
QuillonInputFormatter usernameCharacters(bool allowDot) {
  if (!allowDot) {
    return keepOnly([](QChar c) {
      return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
  }
  return keepOnly([](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
           c == QLatin1Char('.');
  });
}

QuillonInputFormatter lowercaseText() {
  return [](const QuillonEditValue&, const QuillonEditValue& after) {
    return QuillonEditValue{after.text.toLower(), after.cursor};
  };
}

// Keeps exactly the characters formatPhoneForDialCode writes, so its output passes through
// unchanged; "+" and "-" are dropped.
QuillonInputFormatter phoneCharacters() {
  return keepOnly([](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' ') ||
           c == QLatin1Char('(') || c == QLatin1Char(')');
  });
}

// Zero-padded and independent of the locale: 7 March 2024 gives "2024-03-07".
QString formatDateYmd(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate initialBirthdate(const QDate& today, const QString& fieldText) {
  const QString text = fieldText.trimmed();
  if (!text.isEmpty()) {
    QDate parsed = QDate::fromString(text, Qt::ISODate);
    // Text that fails as a plain date gets a second try as a date with time, of which only the
    // date is used.
    if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate).date();
    if (parsed.isValid()) return parsed;
  }
  // Day overflow rolls into the next month, as a calendar date built from parts does.
  const QDate first(today.year() - 25, today.month(), 1);
  // For 29 February 2024 this is 1 February 1999 plus 28 days, so 1 March 1999. Building 29
  // February 1999 directly would give an invalid date.
  return first.addDays(today.day() - 1);
}

}  // namespace tellumo::app
