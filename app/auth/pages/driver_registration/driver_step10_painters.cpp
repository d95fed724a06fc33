/*
 * Draws the two effects of the success page, a check mark that grows along its stroke and falling
 * confetti. Both painters compute their geometry from a progress value and the given size alone,
 * then draw it, so the same inputs give the same picture and no state is carried between frames.
 */
#include "auth/pages/driver_registration/driver_step10_painters.h"

#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <numbers>
#include <random>

namespace tellumo::app {

// Each leg takes half of the progress. At 140 by 140 the corners are (35, 70), (63, 98) and (105,
// 42): progress 0.25 ends the stroke at (49, 84), and 0.75 ends it at (84, 70).
QList<QPointF> CheckMarkPainter::strokePoints(double progress, const QSizeF& size) {
  const double w = size.width();
  const double h = size.height();
  const QPointF a(0.25 * w, 0.5 * h);
  const QPointF b(0.45 * w, 0.7 * h);
  const QPointF c(0.75 * w, 0.3 * h);
  if (progress < 0.5) return {a, a + (b - a) * (2 * progress)};
  return {a, b, b + (c - b) * (2 * progress - 1)};
}

void CheckMarkPainter::paint(QPainter& painter, const QSizeF& size) const {
  const QList<QPointF> points = strokePoints(_progress, size);
  QPainterPath path(points.first());
  for (int i = 1; i < points.size(); ++i) path.lineTo(points.at(i));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(_color, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  painter.restore();
}

QList<ConfettiPainter::Piece> ConfettiPainter::pieces(const QSizeF& size) const {
  std::mt19937 generator(kSeed);
  // The top 24 bits of each draw, scaled into [0, 1): never 1, the same on every machine.
  const auto uniform = [&generator] { return (generator() >> 8) * (1.0 / 16777216.0); };
  const double t = _animation;
  QList<Piece> out;
  out.reserve(kPieces);
  for (int i = 0; i < kPieces; ++i) {
    // The three draws are made for each piece in this fixed order. Adding, dropping or swapping
    // one changes the look of the pieces after it.
    const double u1 = uniform();
    const double u2 = uniform();
    const double u3 = uniform();
    Piece piece;
    // Height depends on t alone: in a 700 high area the centre is at -50, 375 and 800 for t of 0,
    // 0.5 and 1.
    piece.centre = QPointF(u1 * size.width(), -50 + t * (size.height() + 150));
    piece.angle = 4 * std::numbers::pi * t + u3 * std::numbers::pi;
    piece.color = QColor::fromHsvF(static_cast<float>(u2), 0.7f, _isLightMode ? 0.8f : 0.9f, 0.8f);
    out.append(piece);
  }
  return out;
}

void ConfettiPainter::paint(QPainter& painter, const QSizeF& size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Piece& piece : pieces(size)) {
    painter.save();
    // Moving the origin first makes the piece turn about its own centre; the inner save and
    // restore keep these transforms from adding up.
    painter.translate(piece.centre);
    painter.rotate(piece.angle * 180 / std::numbers::pi);
    painter.setBrush(piece.color);
    painter.drawRoundedRect(QRectF(-4, -6, 8, 12), 2, 2);
    painter.restore();
  }
  painter.restore();
}

}  // namespace tellumo::app
