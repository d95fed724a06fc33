/*
 * Draws one still frame of a ring of fading ticks; motion comes from the caller painting again
 * with a new phase, since nothing is kept between calls.
 */
#include "shared/widgets/quillon_activity_spinner.h"

#include <QPainter>

#include <cmath>

namespace tellumo::app {

void paintQuillonSpinner(QPainter& painter, QPointF centre, double phase, double radius,
                         QColor color) {
  constexpr int kTicks = 8;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(centre);
  const int lead = static_cast<int>(std::floor(phase * kTicks)) % kTicks;
  const double tickLength = radius * 0.5;
  const double tickWidth = radius * 0.2;
  for (int i = 0; i < kTicks; ++i) {
    // Steps behind the brightest tick: phase 0.3 gives lead 2, so tick 7 has age 3, while tick 3
    // has age 7 and keeps 0.15 of the colour's alpha.
    const int age = (lead - i + kTicks) % kTicks;
    QColor c = color;
    c.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - 0.85 * age / double(kTicks - 1))));
    painter.save();
    painter.rotate(i * 360.0 / kTicks);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawRoundedRect(QRectF(-tickWidth / 2, -radius, tickWidth, tickLength), tickWidth / 2,
                            tickWidth / 2);
    painter.restore();
  }
  painter.restore();
}

}  // namespace tellumo::app
