#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSize>

class QPainter;

namespace tellumo::app {

struct ScannerCornersStyle {
  double frameWidthFraction = 0.75;
  double frameAspect = 0.63;
  double frameRadius = 16;
  double dimAlpha = 0.5;
  double armLength = 30;
  double armCurve = 16;
  double armStroke = 3.5;
  double glowAlpha = 0.12;
  double glowStroke = 10;
  double glowSigma = 6;
};

// The document frame over the camera picture: the dimmed surround, the four corner arms and,
// while a document is detected, their glow. The glow is blurred once per size and colour and
// kept, so a repaint costs no blur.
class ScannerCornersPainter final {
 public:
  ScannerCornersPainter(QColor frameColor, bool detected, ScannerCornersStyle style = {});

  [[nodiscard]] QColor frameColor() const { return _color; }
  [[nodiscard]] bool detected() const { return _detected; }
  // Only a change of colour or of the detected flag needs a new picture.
  [[nodiscard]] bool shouldRepaint(const ScannerCornersPainter& old) const;

  void paint(QPainter& painter, QSizeF size);

  // The frame's rectangle in an area of `size`.
  [[nodiscard]] QRectF frameRect(QSizeF size) const;
  [[nodiscard]] QPainterPath armPath(const QRectF& frame) const;
  [[nodiscard]] bool hasCachedGlow() const { return !_glow.isNull(); }

  // Green while detected, white at 45 % otherwise.
  [[nodiscard]] static QColor colorFor(bool detected);

 private:
  QColor _color;
  bool _detected;
  ScannerCornersStyle _style;
  QImage _glow;
  QPointF _glowAt;
  QSizeF _glowFor;
};

}  // namespace tellumo::app
