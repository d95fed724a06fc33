#pragma once

#include <QColor>
#include <QPalette>

#include "shared/theme/theme_context.h"

namespace tellumo::app {

// The colours of a switch in one theme, for controls that draw their own.
struct SwitchColors {
  QColor thumbOn, thumbOff, trackOn, trackOff, outlineOn, outlineOff;
};

// The application's light and dark themes.
class AppThemes final {
 public:
  AppThemes() = delete;

  [[nodiscard]] static QPalette palette(Brightness brightness);
  [[nodiscard]] static QColor primary(Brightness brightness);
  [[nodiscard]] static QColor secondary(Brightness brightness);
  [[nodiscard]] static QColor cursor(Brightness brightness);
  [[nodiscard]] static QColor selection(Brightness brightness);
  [[nodiscard]] static SwitchColors switchColors(Brightness brightness);

  // "Small" 0.85, "Medium" 1.0, "Large" 1.15, "Extra Large" 1.3, anything else 1.0.
  [[nodiscard]] static double textScaleFactor(const QString& textSize);
  // "Light" and "Dark" decide; anything else follows the system.
  [[nodiscard]] static Brightness brightnessFor(const QString& themeMode, Brightness system);
  // The system's brightness as the application palette reports it.
  [[nodiscard]] static Brightness systemBrightness();
};

}  // namespace tellumo::app
