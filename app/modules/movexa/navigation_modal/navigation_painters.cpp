/*
 * Paints two vector markers straight onto a caller's QPainter, scaled to the size passed in. The
 * check mark is recomputed on each paint from its progress value alone. The triangle fills the
 * same rounded outline that its blurred shadow is made from, and keeps that shadow image between
 * paints. Both paint methods save and restore the painter, so pen, brush and render hints don't
 * leak to the caller.
 */
#include "modules/movexa/navigation_modal/navigation_painters.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "shared/widgets/quillon_blur.h"

namespace tellumo::app {

namespace {

constexpr double kCornerInset = 4;
constexpr double kShadowSigma = 4;
constexpr double kShadowOpacity = 0.45;

QPointF towards(QPointF from, QPointF to, double distance) {
  const QLineF line(from, to);
  // Coinciding points would divide by zero below; a distance longer than the line stops at `to`.
  if (line.length() <= 0) return from;
  return line.pointAt(std::min(1.0, distance / line.length()));
}

}  // namespace

void CheckmarkPainter::paint(QPainter& painter, QSizeF size) const {
  const double w = size.width();
  const double h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x4C, 0xAF, 0x50));
  // The radius follows the width alone: 48 wide gives 20.
  const double radius = w / 2 - 4;
  painter.drawEllipse(QPointF(w / 2, h / 2), radius, radius);
  if (_progress > 0) {
    const QPointF a(0.3 * w, 0.5 * h);
    const QPointF b(0.5 * w, 0.65 * h);
    const QPointF c(0.8 * w, 0.35 * h);
    QPainterPath stroke(a);
    if (_progress <= 0.5) {
      stroke.lineTo(QLineF(a, b).pointAt(2 * _progress));
    } else {
      stroke.lineTo(b);
      // At progress 0.75 this is 2 * 0.25 = 0.5, half of the second leg.
      stroke.lineTo(QLineF(b, c).pointAt(std::min(1.0, 2 * (_progress - 0.5))));
    }
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
  }
  painter.restore();
}

QPainterPath NavSolidTrianglePainter::outline(QSizeF size) {
  const QPointF apex(size.width() / 2, 0);
  const QPointF right(size.width(), size.height());
  const QPointF left(0, size.height());
  QPainterPath path(towards(apex, left, kCornerInset));
  path.quadTo(apex, towards(apex, right, kCornerInset));
  path.lineTo(towards(right, apex, kCornerInset));
  path.quadTo(right, towards(right, left, kCornerInset));
  path.lineTo(towards(left, right, kCornerInset));
  path.quadTo(left, towards(left, apex, kCornerInset));
  path.closeSubpath();
  return path;
}

void NavSolidTrianglePainter::paint(QPainter& painter, QSizeF size) {
  const QPainterPath path = outline(size);
  // A null image also forces a rebuild, which covers the first paint.
  if (_shadow.isNull() || _shadowSize != size) {
    QColor shade = _color;
    // The colour's own alpha is scaled, so a half-transparent marker casts a shadow at 0.225.
    shade.setAlphaF(float(shade.alphaF() * kShadowOpacity));
    _shadow = blurredPicture(path, shade, kShadowSigma, &_shadowAt);
    _shadowSize = size;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!_shadow.isNull()) {
    painter.drawImage(_shadowAt, _shadow);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(_color);
  painter.drawPath(path);
  painter.restore();
}

}  // namespace tellumo::app
