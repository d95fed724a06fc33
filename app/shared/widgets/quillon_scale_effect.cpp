/*
 * Shows a widget scaled about its centre and, if wanted, with rounded corners, by drawing a pixmap
 * of it through a transformed painter; layout and geometry stay as they are.
 */
#include "shared/widgets/quillon_scale_effect.h"

#include <QPainter>
#include <QPainterPath>

namespace tellumo::app {

void QuillonScaleEffect::setScale(double scale) {
  if (scale == _scale) return;
  _scale = scale;
  update();
}

void QuillonScaleEffect::setClipRadius(std::optional<double> radius) {
  _clipRadius = radius;
  update();
}

void QuillonScaleEffect::draw(QPainter* painter) {
  // With nothing to change, the source is drawn directly, without the detour through a pixmap.
  if (_scale == 1.0 && !_clipRadius) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (pixmap.isNull()) return;
  const QRectF box(offset, pixmap.deviceIndependentSize());
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setRenderHint(QPainter::Antialiasing);
  const QPointF centre = box.center();
  // These three steps keep the centre fixed: it is moved to the origin, scaled there and moved
  // back.
  painter->translate(centre);
  painter->scale(_scale, _scale);
  painter->translate(-centre);
  if (_clipRadius) {
    QPainterPath clip;
    clip.addRoundedRect(box, *_clipRadius, *_clipRadius);
    // Set after the scaling, so the corners scale too: a radius of 10 at scale 0.9 shows as 9.
    painter->setClipPath(clip);
  }
  painter->drawPixmap(offset, pixmap);
  painter->restore();
}

}  // namespace tellumo::app

#include "moc_quillon_scale_effect.cpp"
