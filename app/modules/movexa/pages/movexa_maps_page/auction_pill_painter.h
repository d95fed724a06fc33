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

// What tells two pills apart: pills with the same look paint the same pixels in a box.
[[nodiscard]] QString auctionPillLook(const AuctionPill& pill);

}  // namespace tellumo::app
