#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// Which auctions the Map tab draws, where, and their time texts (the auction sheet shares them).
namespace tellumo::app::movexamap {

// Time left in milliseconds, never negative: 48 hours without an end time, 24 hours with one
// that does not read as a date and time. An end time without a zone is local time.
[[nodiscard]] qint64 auctionRemainingMs(const Json& auction, const QDateTime& now);
// The same against milliseconds since the epoch, for loops over many auctions: turning a
// local time into them costs a time-zone lookup each time.
[[nodiscard]] qint64 auctionRemainingMs(const Json& auction, qint64 nowEpochMs);
// "Expired", "59s", "1m 1s", "25h 1m 1s" (hours are not split into days).
[[nodiscard]] QString formatCountdown(qint64 remainingMs);

// The fixed point auctions without a position are spread around, and the town whose
// deliveries are drawn on it.
struct AuctionFallback {
  LatLng position;
  QString town;
};
// Always a position: the pickup, else the delivery place, else a point near the fallback.
[[nodiscard]] LatLng auctionCoordinates(const Json& auction, const AuctionFallback& fallback);
// The price the price band compares: the first of current_bid, starting_price, price, amount
// and order_total that is present.
[[nodiscard]] double auctionPrice(const Json& auction);

struct AuctionFilter {
  double minPrice = 0;
  double maxPrice = 50000;
  std::optional<QString> wagonType;
  std::optional<QString> incoterm;
};

// The merged auctions that are running and pass the band, wagon and incoterm filters, in order.
// `orders` give the wagon type of auctions that name none.
[[nodiscard]] Json filteredAuctions(const Json& merged, const Json& orders,
                                    const AuctionFilter& filter, const QDateTime& now);
// The same auctions as members of `merged`, without copying them.
[[nodiscard]] std::vector<const Json*> filteredAuctionRecords(const Json& merged,
                                                              const Json& orders,
                                                              const AuctionFilter& filter,
                                                              const QDateTime& now);

}  // namespace tellumo::app::movexamap
