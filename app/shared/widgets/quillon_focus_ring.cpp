#include "shared/widgets/quillon_focus_ring.h"

#include <QPainter>
#include <QPen>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

void paintQuillonFocusRing(QPainter& painter, const QWidget* context, const QRectF& shape,
                           double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // Two tones: the outer line reads on the page, the inner one on a filled control.
  painter.setPen(QPen(QuillonTheme::withAlpha(QuillonTheme::textColor(context), 0.6), 2.0));
  painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  painter.setPen(QPen(QuillonTheme::surfaceColor(context), 1.25));
  painter.drawRoundedRect(shape.adjusted(2.6, 2.6, -2.6, -2.6), radius - 2.6, radius - 2.6);
  painter.restore();
}

}  // namespace tellumo::app
