/*
 * Draws the document frame in layers: a dimmed surround with a rounded hole, the glow of the
 * corner arms while a document is detected, and the arms on top. frameRect derives the hole from
 * the area's size and armPath lays the arms on that same rectangle, so hole, glow and arms stay
 * aligned. The blurred glow is kept between paints and made again when the area's size changes.
 */
#include "auth/pages/driver_registration/scanner_corners_painter.h"

#include <QPainter>
#include <QPainterPathStroker>

#include "shared/widgets/quillon_blur.h"

namespace tellumo::app {

ScannerCornersPainter::ScannerCornersPainter(QColor frameColor, bool detected,
                                             ScannerCornersStyle style)
    : _color(frameColor), _detected(detected), _style(style) {}

bool ScannerCornersPainter::shouldRepaint(const ScannerCornersPainter& old) const {
  return old._color != _color || old._detected != _detected;
}

QColor ScannerCornersPainter::colorFor(bool detected) {
  // Adding 0.5 before the cut to int rounds to the nearest step: 0.45 * 255 = 114.75 becomes alpha
  // 115.
  return detected ? QColor(0x34, 0xC7, 0x59) : QColor(255, 255, 255, int(0.45 * 255 + 0.5));
}

QRectF ScannerCornersPainter::frameRect(QSizeF size) const {
  const double w = size.width() * _style.frameWidthFraction;
  // The height follows from the frame's width, not from the area's height. With the default style
  // an area of 400 x 600 gives a frame of 300 x 189 at (50, 205.5).
  const double h = w * _style.frameAspect;
  return QRectF((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

QPainterPath ScannerCornersPainter::armPath(const QRectF& f) const {
  const double a = _style.armLength;
  const double c = _style.armCurve;
  QPainterPath path;
  // Top left: down the left edge to the top edge.
  path.moveTo(f.left(), f.top() + a);
  // The straight part is armLength - armCurve long, 30 - 16 = 14 by default; a curve longer than
  // the arm would make the line run backwards. The frame's corner is the curve's control point, so
  // the arm bends towards it without touching it.
  path.lineTo(f.left(), f.top() + c);
  path.quadTo(f.topLeft(), QPointF(f.left() + c, f.top()));
  path.lineTo(f.left() + a, f.top());
  // Top right: along the top edge to the right edge.
  path.moveTo(f.right() - a, f.top());
  path.lineTo(f.right() - c, f.top());
  path.quadTo(f.topRight(), QPointF(f.right(), f.top() + c));
  path.lineTo(f.right(), f.top() + a);
  // Bottom left: up the left edge to the bottom edge.
  path.moveTo(f.left(), f.bottom() - a);
  path.lineTo(f.left(), f.bottom() - c);
  path.quadTo(f.bottomLeft(), QPointF(f.left() + c, f.bottom()));
  path.lineTo(f.left() + a, f.bottom());
  // Bottom right: along the bottom edge to the right edge.
  path.moveTo(f.right() - a, f.bottom());
  path.lineTo(f.right() - c, f.bottom());
  path.quadTo(f.bottomRight(), QPointF(f.right(), f.bottom() - c));
  path.lineTo(f.right(), f.bottom() - a);
  return path;
}

void ScannerCornersPainter::paint(QPainter& painter, QSizeF size) {
  const QRectF frame = frameRect(size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath dim;
  // Under the odd-even rule the inner rectangle counts as outside, which leaves the hole undimmed.
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(QRectF(QPointF(0, 0), size));
  dim.addRoundedRect(frame, _style.frameRadius, _style.frameRadius);
  painter.fillPath(dim, QColor(0, 0, 0, int(_style.dimAlpha * 255 + 0.5)));

  const QPainterPath arms = armPath(frame);
  if (_detected) {
    // The size is enough as a key, because the colour and the style are set in the constructor
    // alone.
    if (_glow.isNull() || _glowFor != size) {
      QPainterPathStroker stroker;
      stroker.setWidth(_style.glowStroke);
      stroker.setCapStyle(Qt::RoundCap);
      stroker.setJoinStyle(Qt::RoundJoin);
      QColor glow = _color;
      glow.setAlphaF(_style.glowAlpha);
      _glow = blurredPicture(stroker.createStroke(arms), glow, _style.glowSigma, &_glowAt);
      _glowFor = size;
    }
    painter.drawImage(_glowAt, _glow);
  }
  QPen pen(_color, _style.armStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.strokePath(arms, pen);
  painter.restore();
}

}  // namespace tellumo::app
