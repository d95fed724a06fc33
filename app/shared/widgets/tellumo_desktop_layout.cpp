/*
 * Derives the separator colour from the current theme: full white or black, thinned by its alpha.
 */
#include "shared/widgets/tellumo_desktop_layout.h"

#include "shared/theme/theme_context.h"

namespace tellumo::app {

QColor TellumoDesktopLayout::hairlineColor(const QWidget* context) {
  QColor color = ThemeContext::isDark(context) ? QColor(Qt::white) : QColor(Qt::black);
  color.setAlphaF(0.12f);
  return color;
}

}  // namespace tellumo::app
