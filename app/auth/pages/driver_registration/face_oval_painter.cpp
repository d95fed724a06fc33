/*
 * Paints the camera's face oval in layers, from the dimmed surround up to the corner brackets.
 * `paint` centres the oval in the given size, darkens what lies outside it and then draws one of
 * three looks, with capturing taking precedence over a detected face. The painter keeps no clock:
 * rotation and ripple progress come in through the constructor, so movement comes from painting
 * with new values. The blurred glow is the costly part and is shared by all painters through a
 * static cache.
 */
#include "auth/pages/driver_registration/face_oval_painter.h"

#include <QConicalGradient>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/widgets/quillon_blur.h"

namespace tellumo::app {

namespace {

struct CachedGlow {
  QImage image;
  QPointF at;
};

// One blurred outline per look: the oval has one size, so a handful of pictures serve every
// frame.
const CachedGlow& glowFor(QSizeF oval, const QColor& color, double stroke, double sigma) {
  static QHash<QString, CachedGlow> cache;
  // The colour goes in with its alpha, so the glows at 0.7 and 0.65 get separate pictures.
  const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                          .arg(oval.width())
                          .arg(oval.height())
                          .arg(color.rgba())
                          .arg(stroke)
                          .arg(sigma);
  auto it = cache.find(key);
  if (it == cache.end()) {
    QPainterPath outline;
    // Outlined at the origin, so `at` is an offset from the oval's top left corner and one picture
    // fits wherever the oval is placed.
    outline.addEllipse(QRectF(QPointF(0, 0), oval));
    QPainterPathStroker stroker;
    stroker.setWidth(stroke);
    CachedGlow glow;
    glow.image = blurredPicture(stroker.createStroke(outline), color, sigma, &glow.at);
    it = cache.insert(key, glow);
  }
  return *it;
}

double toDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

FaceOvalPainter::FaceOvalPainter(double rotation, double rippleProgress, bool faceDetected,
                                 bool isCapturing, FaceOvalStyle style)
    : rotation(rotation),
      rippleProgress(rippleProgress),
      faceDetected(faceDetected),
      isCapturing(isCapturing),
      _style(style) {}

bool FaceOvalPainter::shouldRepaint(const FaceOvalPainter& old) const {
  return old.rotation != rotation || old.rippleProgress != rippleProgress ||
         old.faceDetected != faceDetected || old.isCapturing != isCapturing;
}

// In a size of 300 by 400 the default oval starts at (50, 68). In a size smaller than the oval the
// origin turns negative and the oval overhangs evenly on both sides.
QRectF FaceOvalPainter::ovalRect(QSizeF size) const {
  return QRectF((size.width() - _style.oval.width()) / 2,
                (size.height() - _style.oval.height()) / 2, _style.oval.width(),
                _style.oval.height());
}

// Each ring starts a third of the progress after the one before and grows over two thirds. At
// progress 0.5 the stages are 0.75, 0.25 and 0; at 1 they are 1, 1 and 0.5.
double FaceOvalPainter::rippleStage(double progress, int ring) {
  return std::clamp((progress - ring / 3.0) * 1.5, 0.0, 1.0);
}

// Fades as the ring grows: stage 0 gives 115, stage 0.5 gives 57 and stage 1 gives 0.
int FaceOvalPainter::rippleAlpha(double stage) {
  return int(std::lround((1 - stage) * 0.45 * 255));
}

void FaceOvalPainter::paintGlow(QPainter& painter, const QRectF& oval, double alpha,
                                double stroke) const {
  QColor color = _style.accent;
  color.setAlphaF(alpha);
  const CachedGlow& glow = glowFor(oval.size(), color, stroke, _style.glowSigma);
  painter.drawImage(oval.topLeft() + glow.at, glow.image);
}

void FaceOvalPainter::paintBrackets(QPainter& painter, const QRectF& oval,
                                    const QColor& color) const {
  painter.setPen(QPen(color, _style.bracketStroke, Qt::SolidLine, Qt::RoundCap));
  // `dx` and `dy` point from each corner into the oval's box. The arms run from 11 to 35 units off
  // the corner, which leaves the corner itself open: with the oval at (50, 68) the upright arm at
  // the top left goes from (54, 91) to (54, 115).
  const double left = oval.left() + 4;
  const double right = oval.right() - 4;
  const double top = oval.top() + 12;
  const double bottom = oval.bottom() - 12;
  const struct {
    double x, y, dx, dy;
  } corners[] = {
      {left, top, 1, 1}, {right, top, -1, 1}, {left, bottom, 1, -1}, {right, bottom, -1, -1}};
  for (const auto& c : corners) {
    painter.drawLine(QPointF(c.x, c.y + 11 * c.dy), QPointF(c.x, c.y + 35 * c.dy));
    painter.drawLine(QPointF(c.x + 11 * c.dx, c.y), QPointF(c.x + 35 * c.dx, c.y));
  }
}

void FaceOvalPainter::paintArc(QPainter& painter, const QRectF& oval, double start, double stroke,
                               double alpha) const {
  // Angles run clockwise from three o'clock on screen; Qt's run the other way.
  const double startDeg = -toDegrees(start);
  // The default span of 1.1 radians becomes about -63 degrees, the minus making Qt draw it
  // clockwise.
  const double spanDeg = -toDegrees(_style.arcSpan);
  QPainterPath arc;
  arc.arcMoveTo(oval, startDeg);
  arc.arcTo(oval, startDeg, spanDeg);
  // From clear at the arc's start to white at its end, turned with the arc.
  QConicalGradient sweep(oval.center(), startDeg + spanDeg);
  QColor white(255, 255, 255);
  white.setAlphaF(alpha);
  QColor clear = white;
  clear.setAlpha(0);
  sweep.setColorAt(0, white);
  // Capped below 1 so that this stop stays separate from the closing one even for a span of a full
  // turn.
  sweep.setColorAt(std::min(0.999, _style.arcSpan / (2 * std::numbers::pi)), clear);
  sweep.setColorAt(1, clear);
  painter.setPen(QPen(QBrush(sweep), stroke, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(arc);
}

void FaceOvalPainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF oval = ovalRect(size);
  // With the odd-even rule the ellipse inside the rectangle becomes a hole. It is one unit larger
  // than the oval on each side, so its edge lies under the 3 wide solid outline, which reaches 1.5
  // outwards.
  QPainterPath dim;
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(QRectF(QPointF(0, 0), size));
  dim.addEllipse(oval.adjusted(-1, -1, 1, 1));
  const double dimAlpha = faceDetected || isCapturing ? _style.dimDetected : _style.dimScanning;
  painter.fillPath(dim, QColor(0, 0, 0, int(std::lround(dimAlpha * 255))));
  painter.setBrush(Qt::NoBrush);
  if (isCapturing) {
    paintGlow(painter, oval, 0.7, 4);
    painter.setPen(QPen(_style.accent, 3));
    painter.drawEllipse(oval);
    paintBrackets(painter, oval, _style.accent);
  } else if (faceDetected) {
    // The ripples come first so that the glow, outline and brackets lie on top of them. A ring at
    // stage 0 is skipped, as it would sit on the oval at its strongest alpha before its turn.
    for (int ring = 0; ring < 3; ++ring) {
      const double stage = rippleStage(rippleProgress, ring);
      if (stage <= 0) continue;
      QColor color = _style.accent;
      color.setAlpha(rippleAlpha(stage));
      const double grow = _style.rippleGrowth * stage;
      painter.setPen(QPen(color, 1.5));
      painter.drawEllipse(oval.adjusted(-grow, -grow, grow, grow));
    }
    paintGlow(painter, oval, 0.65, 4.5);
    painter.setPen(QPen(_style.accent, 3));
    painter.drawEllipse(oval);
    paintBrackets(painter, oval, _style.accent);
  } else {
    QPen dashed(QColor(255, 255, 255, int(std::lround(0.28 * 255))), _style.dashStroke,
                Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths are counted in pen widths.
    dashed.setDashPattern({_style.dash / _style.dashStroke, _style.gap / _style.dashStroke});
    painter.setPen(dashed);
    painter.drawEllipse(oval);
    // Subtracting the span puts the arc's bright end at `rotation`. The second arc is half a turn
    // away, thinner and fainter.
    paintArc(painter, oval, rotation - _style.arcSpan, 3, 0.95);
    paintArc(painter, oval, rotation + std::numbers::pi - _style.arcSpan, 2, 0.35);
    paintBrackets(painter, oval, QColor(255, 255, 255, int(std::lround(0.6 * 255))));
  }
  // Gives the caller back its pen, brush and render hints, which the helpers change without
  // restoring.
  painter.restore();
}

}  // namespace tellumo::app
