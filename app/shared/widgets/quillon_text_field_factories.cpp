/*
 * Builds ready-made text fields for a numeric code, a password, a labelled decimal input and a
 * centred amount. Each factory fills a fresh options struct, leaves the rest at its defaults and
 * moves it into the ordinary constructor, so a preset can still be changed through setOptions().
 * Without a parent the caller must take ownership of the returned field.
 */
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

QuillonTextField* QuillonTextField::code(QWidget* parent) {
  QuillonTextFieldOptions o;
  o.hint = QStringLiteral("12345678");
  o.keyboardType = QuillonKeyboardType::Number;
  o.inputFormatters = {quillonDigitsOnly()};
  o.maxLength = 8;
  // Set but empty, which is not the same as unset: maxLength stays in force while its counter is
  // hidden.
  o.counterText = QString();
  o.textAlign = Qt::AlignHCenter;
  o.autofocus = true;
  // Colour left open: the field takes the theme's text colour.
  o.style = QuillonTextStyle{24, 700, 8.0, QColor()};
  // Same size, weight and spacing as the style, so the sample digits take the room that typed ones
  // will.
  o.hintStyle = QuillonTextStyle{24, 700, 8.0, QColor()};
  o.contentPadding = QMargins(0, 20, 0, 20);
  return new QuillonTextField(std::move(o), parent);
}

QuillonTextField* QuillonTextField::password(const QString& hint, QuillonIcon prefixIcon,
                                             bool autofocus,
                                             std::function<void(const QString&)> onChanged,
                                             QWidget* parent) {
  QuillonTextFieldOptions o;
  o.hint = hint;
  o.prefixIcon = std::move(prefixIcon);
  o.obscureText = true;
  o.showObscureToggle = true;
  o.autofocus = autofocus;
  o.onChanged = std::move(onChanged);
  return new QuillonTextField(std::move(o), parent);
}

QuillonTextField* QuillonTextField::withLabel(const QString& hint, const QString& label,
                                              QWidget* parent) {
  QuillonTextFieldOptions o;
  o.hint = hint;
  o.label = label;
  o.keyboardType = QuillonKeyboardType::Decimal;
  return new QuillonTextField(std::move(o), parent);
}

QuillonTextField* QuillonTextField::currency(std::function<void(const QString&)> onChanged,
                                             QWidget* parent) {
  QuillonTextFieldOptions o;
  o.hint = QStringLiteral("0.00");
  o.keyboardType = QuillonKeyboardType::SignedDecimal;
  o.textAlign = Qt::AlignHCenter;
  o.filled = false;
  o.onChanged = std::move(onChanged);
  o.style = QuillonTextStyle{32, 700, -1.0, QColor()};
  o.hintStyle = QuillonTextStyle{32, 700, -1.0, QColor()};
  o.contentPadding = QMargins(0, 20, 0, 20);
  return new QuillonTextField(std::move(o), parent);
}

}  // namespace tellumo::app
