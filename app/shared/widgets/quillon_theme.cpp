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

QFont QuillonTextStyle::font(const QWidget* context) const {
  QFont f = context ? context->font() : QFont();
  const double scaled = pixelSize * ThemeContext::textScaleOf(context);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(scaled))));
  f.setWeight(qtWeight(weight));
  if (letterSpacing) f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  return f;
}

bool QuillonTheme::isLight(const QWidget* context) {
  return ThemeContext::brightnessOf(context) == Brightness::Light;
}

QColor QuillonTheme::withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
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

QuillonTextStyle QuillonTheme::inputHintStyle(const QWidget* context) {
  return {16, 500, -0.2, hintColor(context, 0.3)};
}

}  // namespace tellumo::app
