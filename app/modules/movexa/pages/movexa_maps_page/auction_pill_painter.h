#pragma once

#include <QRectF>
#include <QString>

#include <optional>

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

}  // namespace tellumo::app
