/*
 * Derives control colours, a widget palette, a text scale and the brightness in force from plain
 * arguments, keeping no state between calls. brightnessFor settles a stored mode against the
 * system's value, and its result is what the colour functions take. The palette reuses primary and
 * selection, so a change to either also reaches widgets drawn from the palette.
 */
#include "app_themes.h"

#include <QGuiApplication>

namespace tellumo::app {

namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

bool isDark(Brightness b) { return b == Brightness::Dark; }

}  // namespace

QColor AppThemes::primary(Brightness b) { return isDark(b) ? Qt::white : Qt::black; }

QColor AppThemes::secondary(Brightness b) {
  return isDark(b) ? withAlpha(Qt::white, 0.15) : withAlpha(Qt::black, 0.70);
}

QColor AppThemes::cursor(Brightness b) { return isDark(b) ? Qt::white : Qt::black; }

QColor AppThemes::selection(Brightness b) {
  return isDark(b) ? withAlpha(Qt::white, 0.50) : withAlpha(Qt::black, 0.15);
}

// The values follow the field order of SwitchColors. All six fields share one type, so reordering
// the struct would shift the colours without a compile error.
SwitchColors AppThemes::switchColors(Brightness b) {
  if (isDark(b)) {
    return {Qt::white, withAlpha(Qt::white, 0.40), Qt::white, Qt::transparent, Qt::transparent,
            withAlpha(Qt::white, 0.50)};
  }
  return {Qt::white, withAlpha(Qt::black, 0.40), Qt::black, withAlpha(Qt::black, 0.15),
          Qt::transparent, Qt::transparent};
}

QPalette AppThemes::palette(Brightness b) {
  // Neutral surfaces of a scheme seeded from white (light) or black (dark); the page ground is
  // the seed itself, the ground every control of the kit is drawn for.
  const bool dark = isDark(b);
  const QColor surface = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor container = dark ? QColor(0x20, 0x1F, 0x1F) : QColor(0xF0, 0xF0, 0xF0);
  const QColor onSurface = dark ? QColor(0xE5, 0xE2, 0xE1) : QColor(0x1C, 0x1B, 0x1B);
  const QColor outline = dark ? QColor(0x44, 0x47, 0x48) : QColor(0xC4, 0xC7, 0xC7);
  QPalette p;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    // Disabled text is the same colour at 38 percent opacity, which is why the roles are set group
    // by group.
    const QColor text = disabled ? withAlpha(onSurface, 0.38) : onSurface;
    p.setColor(group, QPalette::Window, surface);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, surface);
    p.setColor(group, QPalette::AlternateBase, container);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::Button, container);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, primary(b));
    p.setColor(group, QPalette::Highlight, selection(b));
    p.setColor(group, QPalette::HighlightedText, onSurface);
    p.setColor(group, QPalette::ToolTipBase, container);
    p.setColor(group, QPalette::ToolTipText, onSurface);
    p.setColor(group, QPalette::PlaceholderText, withAlpha(onSurface, 0.6));
    p.setColor(group, QPalette::Link, primary(b));
    p.setColor(group, QPalette::Mid, outline);
    p.setColor(group, QPalette::Light, dark ? container.lighter(130) : Qt::white);
    // darker(120) divides the HSV value by 1.2: the light outline's 0xC7 (199) comes out near 165.
    p.setColor(group, QPalette::Dark, outline.darker(120));
    p.setColor(group, QPalette::Shadow, Qt::black);
  }
  return p;
}

double AppThemes::textScaleFactor(const QString& textSize) {
  if (textSize == QLatin1String("Small")) return 0.85;
  if (textSize == QLatin1String("Medium")) return 1.0;
  if (textSize == QLatin1String("Large")) return 1.15;
  if (textSize == QLatin1String("Extra Large")) return 1.3;
  return 1.0;
}

Brightness AppThemes::brightnessFor(const QString& themeMode, Brightness system) {
  if (themeMode == QLatin1String("Light")) return Brightness::Light;
  if (themeMode == QLatin1String("Dark")) return Brightness::Dark;
  return system;
}

Brightness AppThemes::systemBrightness() {
  // lightness() runs from 0 to 255, so 128 splits it in half: a black window gives 0 and Dark, a
  // 0xF0 grey gives 240 and Light. Once a palette has been set on the application, that palette is
  // the one read here.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::Dark
                                                                              : Brightness::Light;
}

}  // namespace tellumo::app
