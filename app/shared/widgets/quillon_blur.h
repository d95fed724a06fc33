#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;
class QPainterPath;

namespace tellumo::app {

// Paints a soft copy of `path` in `color`: drawn into an image, blurred with a spread of about
// `sigma` logical pixels, painted back. The kit's glows and shadows come from here; a sigma near
// zero fills the path as it is.
void paintBlurred(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma);

// The picture paintBlurred draws for a sigma above zero, with the point in the path's
// coordinates its top-left corner goes to; for painters that keep it.
[[nodiscard]] QImage blurredPicture(const QPainterPath& path, const QColor& color, double sigma,
                                    QPointF* at);

}  // namespace tellumo::app
