/*
 * Rebuilds a number field's text after an edit by stripping it to digits, cutting it to length and
 * putting the separators back in. The old value is ignored, so typing, pasting and deleting take
 * the same path and the result depends on the new text alone.
 */
#include "auth/pages/driver_registration/driver_step8_formatters.h"

#include "auth/pages/register/register_format.h"

namespace tellumo::app::driver_company {

namespace {

QuillonEditValue shaped(const QString& text) {
  return QuillonEditValue{text, static_cast<int>(text.size())};
}

}  // namespace

QuillonEditValue USDOTFormatter::formatEditUpdate(const QuillonEditValue&,
                                                  const QuillonEditValue& newValue) const {
  return shaped(onlyDigits(newValue.text).left(8));
}

QuillonEditValue MCNumberFormatter::formatEditUpdate(const QuillonEditValue&,
                                                     const QuillonEditValue& newValue) const {
  return shaped(onlyDigits(newValue.text).left(7));
}

QuillonEditValue USPhoneFormatter::formatEditUpdate(const QuillonEditValue&,
                                                    const QuillonEditValue& newValue) const {
  const QString digits = onlyDigits(newValue.text).left(10);
  // Without this exit an empty field would turn into a lone "(" that could not be deleted.
  if (digits.isEmpty()) return {};
  // A separator appears only once a digit follows it: "555" gives "(555", "5551" gives "(555) 1"
  // and "5551234" gives "(555) 123-4". Backspace at the end therefore removes a digit.
  if (digits.size() <= 3) return shaped(QLatin1Char('(') + digits);
  if (digits.size() <= 6) {
    return shaped(QLatin1Char('(') + digits.left(3) + QStringLiteral(") ") + digits.mid(3));
  }
  return shaped(QLatin1Char('(') + digits.left(3) + QStringLiteral(") ") + digits.mid(3, 3) +
                QLatin1Char('-') + digits.mid(6));
}

QuillonEditValue GermanPhoneFormatter::formatEditUpdate(const QuillonEditValue&,
                                                        const QuillonEditValue& newValue) const {
  const QString digits = onlyDigits(newValue.text).left(11);
  if (digits.size() <= 4) return shaped(digits);
  return shaped(digits.left(4) + QLatin1Char(' ') + digits.mid(4));
}

}  // namespace tellumo::app::driver_company
