#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// How the Map tab groups its orders into clusters, and the order flags its markers and the
// cluster sheet read.
namespace tellumo::app::movexamap {

// Only this many of the filtered orders are clustered and drawn.
inline constexpr int kClusteredOrderLimit = 30;

// The cluster radius in metres at a zoom.
[[nodiscard]] double clusterDistanceMetres(double zoom);

// Groups the first 30 orders: each cluster starts at the first order left and takes every later
// one whose pickup lies within the radius of that seed. Clusters hold indexes into `orders`.
using PickupOf = std::function<LatLng(const Json& order)>;
[[nodiscard]] std::vector<std::vector<int>> clusterOrders(const Json& orders,
                                                          const PickupOf& pickup, double zoom);

// The first merged auction whose order_id, as text, is the id's text; none for a missing id.
[[nodiscard]] std::optional<Json> auctionForOrder(const Json& merged, const Json& orderId);
// The order's id for lookups: `id`, else `order_id`.
[[nodiscard]] Json orderLookupId(const Json& order);

// "accepted" or "picked_up" (a missing status reads as `availableText`).
[[nodiscard]] bool isOrderTaken(const Json& order, const QString& availableText);
// has_issue or issue_emergency: the tap rule's emergency.
[[nodiscard]] bool orderHasIssue(const Json& order);
// The cluster marker's issue: has_issue, emergency or issue_emergency.
[[nodiscard]] bool orderShowsIssue(const Json& order);
// The cluster sheet's emergency: any of the four flags, accident_reported included.
[[nodiscard]] bool orderIsEmergency(const Json& order);

enum class OrderTap { openAuction, openClusterSheet, deny };
// What a tap on a single order's marker does.
[[nodiscard]] OrderTap singleOrderTap(const Json& order, bool hasAuction,
                                      const QString& availableText);

// The auction-like record a cluster-sheet row opens when the order has no auction.
[[nodiscard]] Json auctionLikeRecord(const Json& order, const QString& pickupLocationText);

}  // namespace tellumo::app::movexamap
