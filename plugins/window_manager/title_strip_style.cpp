#include "window_manager/title_strip_style.h"

namespace tellumo::plugins {

const TitleStripStyle& TitleStripStyle::standard() {
  static const TitleStripStyle style = [] {
    TitleStripStyle s;
    // Black, not a soft grey: the strip lies over the application, and a sheet's barrier can
    // dim a light ground to mid grey under it.
    s.light = {QColor(0, 0, 0), QColor(0, 0, 0, 24), QColor(0, 0, 0, 48)};
    s.dark = {QColor(242, 242, 242), QColor(255, 255, 255, 24), QColor(255, 255, 255, 48)};
    s.closeHover = QColor(196, 43, 28);
    s.closePressed = QColor(200, 64, 52);
    s.closeGlyphActive = QColor(255, 255, 255);
    return s;
  }();
  return style;
}

}  // namespace tellumo::plugins
