#pragma once

#include <QColor>

class QPainter;
class QPainterPath;

namespace tellumo::app {

// Paints a soft copy of `path` in `color`: drawn into an image, blurred with a spread of about
// `sigma` logical pixels, painted back. The kit's glows and shadows come from here; a sigma near
// zero fills the path as it is.
void paintBlurred(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma);

}  // namespace tellumo::app
