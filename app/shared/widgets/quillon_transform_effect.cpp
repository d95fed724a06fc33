#include "shared/widgets/quillon_transform_effect.h"

#include <QPainter>

namespace tellumo::app {

void QuillonTransformEffect::setTransform(const QTransform& transform) {
  if (transform == _transform) return;
  _transform = transform;
  // The area drawn moves with the transform; the old and the new one are repainted.
  updateBoundingRect();
  update();
}

void QuillonTransformEffect::setOpacity(double opacity) {
  if (opacity == _opacity) return;
  _opacity = opacity;
  update();
}

QRectF QuillonTransformEffect::boundingRectFor(const QRectF& rect) const {
  return rect | _transform.mapRect(rect);
}

QTransform QuillonTransformEffect::scaledAbout(double s, const QPointF& anchor,
                                               const QPointF& shift) {
  // Row vectors: the first factor acts first.
  return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * QTransform::fromScale(s, s) *
         QTransform::fromTranslate(anchor.x() + shift.x(), anchor.y() + shift.y());
}

void QuillonTransformEffect::draw(QPainter* painter) {
  if (_transform.isIdentity() && _opacity >= 1.0) {
    drawSource(painter);
    return;
  }
  if (_opacity <= 0.0) return;
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (pixmap.isNull()) return;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setOpacity(painter->opacity() * _opacity);
  // The transform is in the widget's coordinates, whose origin the source offset gives.
  const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
  painter->translate(box.topLeft());
  painter->setTransform(_transform, true);
  painter->translate(-box.topLeft());
  painter->drawPixmap(offset, pixmap);
  painter->restore();
}

}  // namespace tellumo::app

#include "moc_quillon_transform_effect.cpp"
