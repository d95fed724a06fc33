#pragma once

#include <QColor>

namespace tellumo::plugins {

// Colours of the window buttons for one appearance.
struct TitleStripPalette {
  QColor glyph;
  QColor hover;
  QColor pressed;
};

// Sizes and colours of the title strip; the strip reads nothing from literals of its own.
struct TitleStripStyle {
  int height = 32;
  int buttonWidth = 46;
  qreal glyphSize = 10.0;
  qreal glyphPenWidth = 1.0;
  TitleStripPalette light;
  TitleStripPalette dark;
  QColor closeHover;
  QColor closePressed;
  QColor closeGlyphActive;

  [[nodiscard]] const TitleStripPalette& palette(bool darkAppearance) const {
    return darkAppearance ? dark : light;
  }
  [[nodiscard]] static const TitleStripStyle& standard();
};

// Name of the dynamic property on the window that says the title strip is drawn dark.
inline constexpr const char* kDarkTitleBarProperty = "darkTitleBar";
// The application's own brightness under the strip ("light" or "dark"); once set it decides
// over `darkTitleBar`, which follows the system.
inline constexpr const char* kAppBrightnessProperty = "appBrightness";

}  // namespace tellumo::plugins
