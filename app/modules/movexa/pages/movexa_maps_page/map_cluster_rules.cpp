/*
 * Groups orders greedily by the distance between their pickups and reads from an order's Json how
 * it is marked and what a tap on it leads to. All functions are free of state and leave their
 * input unchanged. The issue checks build on each other, from the narrow one behind the tap rule
 * to the wide one for the sheet. The tap rule joins the narrow check with the taken status, while
 * the lookup id also feeds the record built for orders without an auction.
 */
#include "modules/movexa/pages/movexa_maps_page/map_cluster_rules.h"

#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "shared/utils/geo_distance.h"

namespace tellumo::app::movexamap {

double clusterDistanceMetres(double zoom) {
  if (zoom >= 16) return 50;
  if (zoom >= 14) return 200;
  if (zoom >= 12) return 500;
  if (zoom >= 10) return 1000;
  return 2000;
}

std::vector<std::vector<int>> clusterOrders(const Json& orders, const PickupOf& pickup,
                                            double zoom) {
  std::vector<std::vector<int>> clusters;
  if (!orders.is_array() || orders.empty()) return clusters;
  const int count = std::min<int>(static_cast<int>(orders.size()), kClusteredOrderLimit);
  const double radius = clusterDistanceMetres(zoom);
  std::vector<LatLng> positions;
  positions.reserve(count);
  // Each pickup is asked for once here, since the loop below may measure the same order against
  // several seeds.
  for (int i = 0; i < count; ++i) positions.push_back(pickup(orders[i]));
  std::vector<int> left;
  for (int i = 0; i < count; ++i) left.push_back(i);
  // Each pass removes at least the seed, so the loop ends, and every order lands in exactly one
  // cluster. Distance counts from the seed, not from the last member: with pickups at 0, 150 and
  // 300 m on a line and a radius of 200, the result is {0, 1} and {2}.
  while (!left.empty()) {
    const int seed = left.front();
    std::vector<int> cluster{seed};
    std::vector<int> rest;
    for (std::size_t k = 1; k < left.size(); ++k) {
      const int other = left[k];
      const double metres = geo::haversineMetres(
          positions[seed].latitude, positions[seed].longitude, positions[other].latitude,
          positions[other].longitude, geo::kPositionServiceRadiusMetres);
      // A distance that is not a number joins nothing.
      if (metres <= radius) {
        cluster.push_back(other);
      } else {
        rest.push_back(other);
      }
    }
    clusters.push_back(std::move(cluster));
    left = std::move(rest);
  }
  return clusters;
}

Json orderLookupId(const Json& order) {
  const Json id = order.value("id", Json());
  return id.is_null() ? order.value("order_id", Json()) : id;
}

std::optional<Json> auctionForOrder(const Json& merged, const Json& orderId) {
  const QString wanted = idText(orderId);
  // Without this check, an id with empty text would match the first auction whose order_id text is
  // empty too.
  if (wanted.isEmpty() || !merged.is_array()) return std::nullopt;
  for (const Json& auction : merged) {
    if (idText(auction.value("order_id", Json())) == wanted) return auction;
  }
  return std::nullopt;
}

bool isOrderTaken(const Json& order, const QString& availableText) {
  const Json status = order.value("acceptance_status", Json());
  // A status that is present but not a string also falls back to the caller's text.
  const QString text =
      status.is_string() ? QString::fromStdString(status.get<std::string>()) : availableText;
  return text == QLatin1String("accepted") || text == QLatin1String("picked_up");
}

bool orderHasIssue(const Json& order) {
  return isSetFlag(order.value("has_issue", Json())) ||
         isSetFlag(order.value("issue_emergency", Json()));
}

bool orderShowsIssue(const Json& order) {
  return orderHasIssue(order) || isSetFlag(order.value("emergency", Json()));
}

bool orderIsEmergency(const Json& order) {
  return orderShowsIssue(order) || isSetFlag(order.value("accident_reported", Json()));
}

OrderTap singleOrderTap(const Json& order, bool hasAuction, const QString& availableText) {
  // An issue outranks the taken status: a picked_up order with has_issue still opens, while one
  // with just the emergency flag is denied.
  if (!orderHasIssue(order) && isOrderTaken(order, availableText)) return OrderTap::deny;
  return hasAuction ? OrderTap::openAuction : OrderTap::openClusterSheet;
}

Json auctionLikeRecord(const Json& order, const QString& pickupLocationText) {
  Json record = order;
  record["order_id"] = orderLookupId(order);
  const Json amount = order.value("amount", Json());
  // Only null falls through to total; an amount of 0 is kept.
  record["order_total"] = amount.is_null() ? order.value("total", Json()) : amount;
  record["order_cart"] = order.value("cart", Json());
  const Json delivery = order.value("deliveryAddress", Json());
  record["delivery_address"] = delivery.is_null() ? order.value("address", Json()) : delivery;
  const Json pickup = order.value("pickup", Json());
  const Json pickupAddress = pickup.is_object() ? pickup.value("address", Json()) : Json();
  record["pickup_address"] =
      pickupAddress.is_null() ? Json(pickupLocationText.toStdString()) : pickupAddress;
  return record;
}

}  // namespace tellumo::app::movexamap
