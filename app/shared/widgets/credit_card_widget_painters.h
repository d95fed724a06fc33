#pragma once

#include <QRectF>

class QPainter;

namespace tellumo::app {

// The decorative layers of the dark payment cards, each drawn over a box of the card's size.

// Two families of diagonal hairlines every 14 along the top edge (payment cards).
void paintCardCrosshatch(QPainter& painter, QSizeF size);
// Faint dots every 18 in both directions (bank accounts).
void paintCardDotGrid(QPainter& painter, QSizeF size);
// A soft diagonal band of light across the whole card.
void paintCardShimmerBand(QPainter& painter, QSizeF size);
// The gold chip (38 x 28) with its contact lines, top-left corner at `topLeft`.
void paintCardChip(QPainter& painter, QPointF topLeft);
// Only the contact lines, over a chip of `size`.
void paintCardChipLines(QPainter& painter, QSizeF size);

}  // namespace tellumo::app
