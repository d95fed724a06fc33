#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace tellumo::app {

// The kit's activity spinner: eight rounded ticks fading around a circle; `phase` in 0..1 is
// the turn of the brightest tick. Radius 14 matches the application's loading indicator.
void paintQuillonSpinner(QPainter& painter, QPointF centre, double phase, double radius = 14,
                         QColor color = QColor(0x99, 0x99, 0x99));

}  // namespace tellumo::app
