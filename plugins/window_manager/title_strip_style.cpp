#include "window_manager/title_strip_style.h"

namespace tellumo::plugins {

const TitleStripStyle& TitleStripStyle::standard() {
  static const TitleStripStyle style = [] {
    TitleStripStyle s;
    s.light = {QColor(28, 28, 28), QColor(0, 0, 0, 24), QColor(0, 0, 0, 48)};
    s.dark = {QColor(242, 242, 242), QColor(255, 255, 255, 24), QColor(255, 255, 255, 48)};
    s.closeHover = QColor(196, 43, 28);
    s.closePressed = QColor(200, 64, 52);
    s.closeGlyphActive = QColor(255, 255, 255);
    return s;
  }();
  return style;
}

}  // namespace tellumo::plugins
