/*
 * Turns an edit of a numeric field into the text the field then shows. Each formatter reduces the
 * new text to its digits, gives a fixed result when none are left, returns the previous value when
 * there are too many, and otherwise writes the number afresh with its own marks. Old separators
 * are dropped on every edit, so it does not matter where they stood. parseGermanNumber goes the
 * other way, from shown text to a double.
 */
#include "utils/number_formatters.h"

#include <optional>

#include "shared/services/app_settings.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/utils/decimal_format.h"

namespace tellumo::app {

namespace {

// A minus sign is dropped too, so the values read from the result are zero or above, and the
// remainder taken in hundredths is never negative.
QString digitsOf(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  return digits;
}


// The digits as an integer; none when there are more than the field may hold.
std::optional<qint64> readDigits(const QString& digits) {
  // Eighteen nines stay below the qint64 limit of about 9.22e18, so the loop cannot overflow.
  // Leading zeros count towards the limit.
  if (digits.size() > kMaxNumberInputDigits) return std::nullopt;
  qint64 value = 0;
  for (const QChar c : digits) value = value * 10 + (c.unicode() - u'0');
  return value;
}

// Hundredths written exactly, whatever their size: "1234" -> ("12", "34").
QString hundredths(qint64 cents, QChar groupSeparator, QChar decimalMark, bool group) {
  QString whole = QString::number(cents / 100);
  if (group) whole = groupDigits(whole, groupSeparator);
  // The remainder is padded to two places: 5 gives "0" and "05", hence 0.05 and not 0.5.
  return whole + decimalMark + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QuillonEditValue CurrencyInputFormatter::operator()(const QuillonEditValue& before,
                                                    const QuillonEditValue& after) const {
  const QString digits = digitsOf(after.text);
  if (digits.isEmpty()) return QuillonEditValue::atEnd(QStringLiteral("0.00"));
  const std::optional<qint64> cents = readDigits(digits);
  if (!cents) return before;
  const bool german = useGermanNumberFormat();
  return QuillonEditValue::atEnd(hundredths(*cents, german ? u'.' : u',', german ? u',' : u'.', true));
}

QuillonEditValue IntegerInputFormatter::operator()(const QuillonEditValue& before,
                                                   const QuillonEditValue& after) const {
  const QString digits = digitsOf(after.text);
  if (digits.isEmpty()) return QuillonEditValue::atEnd(QStringLiteral("0"));
  const std::optional<qint64> value = readDigits(digits);
  if (!value) return before;
  return QuillonEditValue::atEnd(QString::number(*value));
}

QuillonEditValue GermanNumberFormatter::operator()(const QuillonEditValue& before,
                                                   const QuillonEditValue& after) const {
  const QString digits = digitsOf(after.text);
  if (digits.isEmpty()) return {};
  const std::optional<qint64> cents = readDigits(digits);
  if (!cents) return before;
  return QuillonEditValue::atEnd(_settings->formatNumber(2, static_cast<double>(*cents) / 100.0));
}

QuillonEditValue FuelEconomyFormatter::operator()(const QuillonEditValue& before,
                                                  const QuillonEditValue& after) const {
  const QString digits = digitsOf(after.text);
  if (digits.isEmpty()) return {};
  const std::optional<qint64> cents = readDigits(digits);
  if (!cents) return before;
  return QuillonEditValue::atEnd(hundredths(*cents, QChar(), u'.', false));
}

double GermanNumberFormatter::parseGermanNumber(const QString& text) {
  if (text.isEmpty()) return 0;
  const qsizetype lastComma = text.lastIndexOf(u',');
  const qsizetype lastPoint = text.lastIndexOf(u'.');
  QString plain = text;
  if (lastComma >= 0 && lastComma > lastPoint) {
    plain.remove(u'.');
    plain.replace(u',', u'.');
  } else if (lastComma >= 0 || lastPoint >= 0) {
    plain.remove(u',');
  }
  // toDouble allows blanks around the number but not inside it.
  bool ok = false;
  const double value = plain.toDouble(&ok);
  return ok ? value : 0;
}

}  // namespace tellumo::app
