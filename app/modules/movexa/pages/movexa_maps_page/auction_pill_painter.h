#pragma once

#include <QRectF>
#include <QString>

#include <optional>

class QFont;
class QPainter;

namespace tellumo::app {

// What an auction's price pill shows: the amount, and either the driver's own bid or the
// countdown with the number of bids.
struct AuctionPill {
  QString amount;
  std::optional<QString> ownBid;
  QString countdown;
  int bids = 0;
};

// The pill of an auction marker, centred and scaled down to fit `box`. It looks the same in
// light and dark mode.
void paintAuctionPill(QPainter& painter, const QRectF& box, const AuctionPill& pill);

// The pill in two parts, the one painted over the other: the body (shadow, fill, amount; with an
// own bid, all of it) and the countdown line. The body's look leaves the countdown out, so a
// rebuild a second later keeps the body's picture and draws only the new line.
void paintAuctionPillBody(QPainter& painter, const QRectF& box, const AuctionPill& pill);
void paintAuctionPillCountdown(QPainter& painter, const QRectF& box, const AuctionPill& pill);

// What tells two pills' parts apart: parts with the same look paint the same pixels in a box
// of one size.
// A pill with an own bid has no countdown part (an empty look).
struct AuctionPillLooks {
  QString body;
  QString countdown;
};
[[nodiscard]] AuctionPillLooks auctionPillLooks(const AuctionPill& pill);

// What the countdown part of any pill in a box of `boxSize` may cover (box coordinates), with
// room for the text's soft edges: the rest of the box stays clear.
[[nodiscard]] QRectF auctionPillCountdownArea(const QSizeF& boxSize);

// A pill's line of text as painter.drawText(rect, Qt::AlignCenter, text) draws it, the same
// pixels, without shaping the text: a rebuild a second later brings a new countdown for every
// pill. Glyphs and advances are looked up once per font; a text whose glyphs a font would kern
// or join is shaped as usual.
void drawPillLineText(QPainter& painter, const QRectF& rect, const QFont& font,
                      const QString& text);
// Its width as QFontMetricsF::horizontalAdvance gives it.
[[nodiscard]] double pillLineAdvance(const QFont& font, const QString& text);

}  // namespace tellumo::app
