#include "shared/theme/theme_context.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tellumo::app {

namespace {
constexpr char kTextScaleProperty[] = "tellumoTextScale";
}

Brightness ThemeContext::brightnessOf(const QWidget* widget) {
  const QPalette palette = widget ? widget->palette() : QPalette();
  return palette.color(QPalette::Window).lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

double ThemeContext::textScaleOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(kTextScaleProperty);
    if (value.isValid()) return value.toDouble();
  }
  return 1.0;
}

void ThemeContext::setTextScale(QWidget* root, double factor) {
  if (root) root->setProperty(kTextScaleProperty, factor);
}

}  // namespace tellumo::app
