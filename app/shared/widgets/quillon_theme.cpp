/*
 * Resolves the kit's text styles and palette from the brightness and text scale of a widget's
 * tree. Text, hint, icon and fill colours start from base() and differ by alpha alone. A second
 * group works on colours without a widget: contrastRatio() compares two, composite() flattens a
 * translucent one, and readableOn() uses both to find a legible alpha.
 */
#include "shared/widgets/quillon_theme.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "shared/theme/theme_context.h"

namespace tellumo::app {

namespace {

QColor base(const QWidget* context) {
  return QuillonTheme::isLight(context) ? QColor(Qt::black) : QColor(Qt::white);
}

QFont::Weight qtWeight(int weight) {
  const int clamped = std::clamp(weight, 100, 900);
  return static_cast<QFont::Weight>(clamped);
}

}  // namespace

// Starts from the widget's font, so the family carries over; a null context starts from the
// default font. Qt wants a whole pixel size above zero: 13 at a scale of 1.25 is 16.25 and becomes
// 16, and anything that rounds below 1 is raised to 1.
QFont QuillonTextStyle::font(const QWidget* context) const {
  QFont f = context ? context->font() : QFont();
  const double scaled = pixelSize * ThemeContext::textScaleOf(context);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(scaled))));
  f.setWeight(qtWeight(weight));
  if (letterSpacing) f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  return f;
}

void QuillonTextStyle::applyTo(QWidget* widget) const {
  ThemeContext::setScaledFont(widget, pixelSize, weight, letterSpacing);
}

bool QuillonTheme::isLight(const QWidget* context) {
  return ThemeContext::brightnessOf(context) == Brightness::Light;
}

QColor QuillonTheme::withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
}

namespace {

// Turns an sRGB channel in 0..1 into linear light; 0.5 becomes about 0.214.
double quillonThemeLinear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Alpha is ignored here, so a translucent colour must go through composite() first.
double quillonThemeLuminance(const QColor& c) {
  return 0.2126 * quillonThemeLinear(c.redF()) + 0.7152 * quillonThemeLinear(c.greenF()) +
         0.0722 * quillonThemeLinear(c.blueF());
}

}  // namespace

// The lighter colour is the numerator whatever the argument order, so the result is at least 1.
// White and black give 1.05 / 0.05 = 21.
double QuillonTheme::contrastRatio(const QColor& a, const QColor& b) {
  const double la = quillonThemeLuminance(a);
  const double lb = quillonThemeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The result is opaque: black at alpha 0.06 over white gives channels of 0.94.
QColor QuillonTheme::composite(const QColor& over, const QColor& under) {
  const double a = over.alphaF();
  auto mix = [a](double top, double bottom) { return top * a + bottom * (1.0 - a); };
  return QColor::fromRgbF(static_cast<float>(mix(over.redF(), under.redF())),
                          static_cast<float>(mix(over.greenF(), under.greenF())),
                          static_cast<float>(mix(over.blueF(), under.blueF())));
}

// Only the alpha moves, never the hue. Black at 0.3 on white has a contrast of about 2.1; for a
// ratio of 4.5 the search stops at 0.54, since 0.53 gives about 4.42.
QColor QuillonTheme::readableOn(const QColor& ink, const QColor& ground, double ratio) {
  if (contrastRatio(composite(ink, ground), ground) >= ratio) return ink;
  QColor shown = ink;
  // A hundredth at a time: the first alpha that reads is the softest readable tone.
  for (int step = static_cast<int>(std::lround(ink.alphaF() * 100)); step <= 100; ++step) {
    shown.setAlphaF(static_cast<float>(step / 100.0));
    if (contrastRatio(composite(shown, ground), ground) >= ratio) return shown;
  }
  // Even the opaque ink missed the ratio, so a caller that depends on it must check the result.
  return shown;
}

QColor QuillonTheme::textColor(const QWidget* context) { return base(context); }

QColor QuillonTheme::destructiveColor(const QWidget* context) { return base(context); }

QColor QuillonTheme::surfaceColor(const QWidget* context) {
  return isLight(context) ? QColor(Qt::white) : QColor(Qt::black);
}

QColor QuillonTheme::hintColor(const QWidget* context, double opacity) {
  return withAlpha(base(context), opacity);
}

QColor QuillonTheme::iconColor(const QWidget* context, double opacity) {
  return withAlpha(base(context), opacity);
}

QColor QuillonTheme::fillColor(const QWidget* context) { return withAlpha(base(context), 0.06); }

QuillonTextStyle QuillonTheme::titleLarge(const QWidget* context) {
  return {28, 800, -0.8, textColor(context)};
}

QuillonTextStyle QuillonTheme::titleMedium(const QWidget* context) {
  return {22, 800, -0.7, textColor(context)};
}

QuillonTextStyle QuillonTheme::titleSmall(const QWidget* context) {
  return {15, 700, -0.2, textColor(context)};
}

QuillonTextStyle QuillonTheme::bodyMedium(const QWidget* context) {
  return {16, 500, std::nullopt, textColor(context)};
}

QuillonTextStyle QuillonTheme::bodySmall(const QWidget* context) {
  return {13, 400, std::nullopt, hintColor(context, 0.6)};
}

QuillonTextStyle QuillonTheme::inputStyle(const QWidget* context) {
  return {16, 500, -0.2, textColor(context)};
}

// Shares its metrics with inputStyle(), so hint and typed text line up; keep the two in step.
QuillonTextStyle QuillonTheme::inputHintStyle(const QWidget* context) {
  return {16, 500, -0.2, hintColor(context, 0.3)};
}

}  // namespace tellumo::app
