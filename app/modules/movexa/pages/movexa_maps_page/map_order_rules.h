#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// What the Map tab shows of the open orders, the driver's acceptances and the active auctions:
// plain functions of the page's lists so the page, the tests and the benchmark share them. Results
// are copies; the lists passed in are never changed.
namespace tellumo::app::movexamap {

// Pickup positions of products as fetched so far; an entry without a position was asked for and
// has none.
using ProductPositions = QHash<qint64, std::optional<LatLng>>;

// A number gives its value, a text the real it parses to; anything else gives `defaultValue`.
[[nodiscard]] double toDouble(const Json& value, double defaultValue = 0);
// Backend flags count as set when they are the number 1 or the boolean true.
[[nodiscard]] bool isSetFlag(const Json& value);
// The id of a record as the page compares ids: digits for integers, the text itself for texts;
// empty when missing.
[[nodiscard]] QString idText(const Json& value);

// The auction an order announces through its `active_auction_id`.
[[nodiscard]] Json syntheticAuctionFromOrder(const Json& order);
// The first wagon type named by the line items (a list of maps), normalised.
[[nodiscard]] std::optional<QString> wagonTypeFromOrderLineItems(const Json& items);
// The wagon type id an order needs; "refrigerated" when it names none.
[[nodiscard]] QString orderRequiredVehicleType(const Json& order);
[[nodiscard]] double orderPrice(const Json& order);
[[nodiscard]] LatLng pickupCoordinatesSync(const Json& order, const ProductPositions& products,
                                           LatLng defaultPickup);
// The product id of an order's first line item, when it is one (1 or more).
[[nodiscard]] std::optional<qint64> firstItemProductId(const Json& order);

// The backend's auctions (one per order id, the later record in the earlier place), then those
// that orders announce and the backend did not send.
[[nodiscard]] Json mergedAuctions(const Json& auctions, const Json& orders);

struct OrderFilter {
  std::optional<LatLng> position;
  double searchRadiusKm = 75;  // infinity stands for "All"
  double minPrice = 0;
  double maxPrice = 50000;
  std::optional<QString> wagonType;
  LatLng defaultPickup;
  const ProductPositions* products = nullptr;
  // The status an acceptance without one gets ("accepted" in the user's language).
  QString acceptedText = QStringLiteral("accepted");
};

// Whether a chosen wagon filter `filter` lets a required type `type` through. Auctions also let
// "food_safe" through the refrigerated filter; orders do not.
[[nodiscard]] bool wagonFilterMatches(const QString& type, const QString& filter, bool forAuctions);

// The open orders with the driver's acceptances laid over them, then the accepted orders that
// are no longer open; all of them run through the order filter.
[[nodiscard]] Json filteredOrders(const Json& orders, const Json& acceptedOrders,
                                  const Json& merged, const OrderFilter& filter);

}  // namespace tellumo::app::movexamap
