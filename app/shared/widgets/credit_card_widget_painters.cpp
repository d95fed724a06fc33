/*
 * Draws the decorative layers of the payment cards onto a painter the caller supplies. The
 * crosshatch, dot grid and shimmer fill a box that starts at the painter's origin, so a caller
 * moves the origin and clips first when the card lies elsewhere or has round corners. The chip
 * takes a position instead, shifts the origin there itself and adds its contact lines through the
 * function that also draws them alone.
 */
#include "shared/widgets/credit_card_widget_painters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

QColor painterWhiteAt(double alpha) { return QuillonTheme::withAlpha(QColor(Qt::white), alpha); }

constexpr QRgb kGoldDark = 0xFFB8962E;
constexpr QRgb kGold = 0xFFD4AF37;
constexpr QRgb kGoldLight = 0xFFEECC60;

}  // namespace

void paintCardCrosshatch(QPainter& p, QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(painterWhiteAt(0.035), 0.6));
  // Each line falls by h while moving h sideways, so the sweep starts at -h: that line ends
  // exactly in the bottom-left corner, and starting at 0 would leave the lower-left triangle bare.
  for (double b = -h; b < w + h; b += 14) p.drawLine(QPointF(b, 0), QPointF(b + h, h));
  for (double b = 0; b < w + h; b += 14) p.drawLine(QPointF(b, 0), QPointF(b - h, h));
  p.restore();
}

void paintCardDotGrid(QPainter& p, QSizeF size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(painterWhiteAt(0.07));
  for (double x = 18; x < size.width(); x += 18) {
    for (double y = 18; y < size.height(); y += 18) p.drawEllipse(QPointF(x, y), 1, 1);
  }
  p.restore();
}

void paintCardShimmerBand(QPainter& p, QSizeF size) {
  QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
  gradient.setColorAt(0, Qt::transparent);
  gradient.setColorAt(0.35, painterWhiteAt(0));
  gradient.setColorAt(0.5, painterWhiteAt(0.05));
  gradient.setColorAt(0.65, painterWhiteAt(0));
  gradient.setColorAt(1, Qt::transparent);
  p.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

void paintCardChipLines(QPainter& p, QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QuillonTheme::withAlpha(QColor(kGoldDark), 0.6), 0.7);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
  p.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
  for (const double y : {0.28 * h, 0.72 * h}) {
    p.drawLine(QPointF(0, y), QPointF(0.35 * w, y));
    p.drawLine(QPointF(0.65 * w, y), QPointF(w, y));
  }
  p.restore();
}

void paintCardChip(QPainter& p, QPointF topLeft) {
  const QRectF chip(topLeft, QSizeF(38, 28));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A soft gold glow below the chip stands in for its shadow.
  p.setPen(Qt::NoPen);
  for (int i = 3; i >= 1; --i) {
    // The rings run from the largest to the smallest at opacity 0.05, 0.075 and 0.15; they
    // overlap, so the glow grows denser toward the chip.
    p.setBrush(QuillonTheme::withAlpha(QColor(kGold), 0.3 / (i * 2.0)));
    p.drawRoundedRect(chip.translated(0, 2).adjusted(-i, -i, i, i), 5 + i, 5 + i);
  }
  QLinearGradient gradient(chip.topLeft(), chip.bottomRight());
  gradient.setColorAt(0, QColor(kGold));
  gradient.setColorAt(0.5, QColor(kGoldLight));
  gradient.setColorAt(1, QColor(kGoldDark));
  p.setBrush(gradient);
  p.drawRoundedRect(chip, 5, 5);
  // The contact lines are drawn from the origin, so it moves to the chip's corner; restore() puts
  // it back.
  p.translate(chip.topLeft());
  paintCardChipLines(p, chip.size());
  p.restore();
}

}  // namespace tellumo::app
