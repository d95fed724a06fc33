/*
 * Rebuilds a field's text from its ASCII digits after an edit, without looking at the text before
 * it.
 */
#include "shared/widgets/number_input_formatters.h"

#include <cmath>

#include "shared/services/app_settings_number_format.h"

namespace tellumo::app {

namespace {

QString numberFormatterDigits(const QString& text, int limit) {
  QString digits;
  for (const QChar c : text) {
    // isDigit also accepts digits of other scripts; the range test leaves 0 to 9.
    if (c.isDigit() && c.unicode() < 128) digits.append(c);
  }
  // Longer inputs lose precision as reals; the first digits are kept.
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  return digits.left(limit);
}

}  // namespace

QuillonEditValue CurrencyInputFormatter::operator()(const QuillonEditValue&,
                                                    const QuillonEditValue& after) const {
  const QString digits = numberFormatterDigits(after.text, 15);
  // Typing 7 after "1,234.56" leaves the digits 1234567, which with two decimals become 12345.67.
  // Fifteen digits still fit a double exactly.
  const double value = digits.isEmpty() ? 0.0 : digits.toDouble() / std::pow(10.0, _decimals);
  return QuillonEditValue::atEnd(formatNumberUS(_decimals, value));
}

QuillonEditValue IntegerInputFormatter::operator()(const QuillonEditValue&,
                                                   const QuillonEditValue& after) const {
  const QString digits = numberFormatterDigits(after.text, 15);
  return QuillonEditValue::atEnd(digits.isEmpty() ? QStringLiteral("0") : digits);
}

}  // namespace tellumo::app
