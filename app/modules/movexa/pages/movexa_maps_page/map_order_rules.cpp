/*
 * Turns the page's raw JSON lists of open orders, acceptances and auctions into the records the
 * map shows. mergedAuctions builds one auction per order, and its result goes into filteredOrders
 * as `merged`, where it decides which unaccepted orders may appear. filteredOrders lays
 * acceptances over orders and then tests status, distance, price and wagon type with the smaller
 * helpers. Records are joined by the text form of their ids, and member lookups treat an absent
 * key and a JSON null alike. The functions keep no state between calls beyond constant tables.
 */
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <vector>

#include "shared/utils/geo_distance.h"
#include "shared/utils/json_read.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app::movexamap {

namespace {

// The shared null that orderMember hands out by reference. It needs static lifetime because
// callers keep that reference after the lookup returns.
const Json kOrderRulesNull;

// Returns a reference into `record`, so the record must outlive it; passing a temporary would
// leave it dangling. Lookups can be chained without checks between them: a missing parent gives
// null, and looking a key up in null gives null again.
const Json& orderMember(const Json& record, const char* key) {
  if (!record.is_object()) return kOrderRulesNull;
  const auto it = record.find(key);
  return it == record.end() ? kOrderRulesNull : *it;
}

// Present means not null. A 0, a false or an empty text still counts as present.
bool orderMemberPresent(const Json& record, const char* key) {
  return !orderMember(record, key).is_null();
}

// A text that is present and not empty, as text.
std::optional<QString> orderNonEmptyText(const Json& record, const char* key) {
  const std::optional<QString> text = json::text(orderMember(record, key));
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

// Accepts only JSON reals: 52.0 is taken, while the integer 52 and the text "52.0" give nothing
// and the caller goes on to its next source.
std::optional<double> orderRealMember(const Json& record, const char* key) {
  const Json& value = orderMember(record, key);
  if (!value.is_number_float()) return std::nullopt;
  return value.get<double>();
}

// An integer, or a text of one.
std::optional<qint64> orderIntegerId(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_string()) {
    bool ok = false;
    // The whole trimmed text must be an integer: " 42 " gives 42, while "42.0" and "42a" give
    // nothing.
    const qint64 id = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return id;
  }
  return std::nullopt;
}

// Looks for the place of an incident, first in the issue coordinates and then in coordinates
// written into the pickup street. Nothing is returned when neither can be read, and
// pickupCoordinatesSync then goes on to the ordinary pickup sources.
std::optional<LatLng> orderEmergencyPosition(const Json& order) {
  if (orderMemberPresent(order, "issue_latitude") && orderMemberPresent(order, "issue_longitude")) {
    const double lat = toDouble(orderMember(order, "issue_latitude"));
    const double lng = toDouble(orderMember(order, "issue_longitude"));
    if (lat != 0 && lng != 0) return LatLng{lat, lng};
  }
  if (orderMemberPresent(order, "pickup_street")) {
    // Compiled once and reused. "Truck Location: 52.1, 4.9" matches with "52.1" as the second
    // capture and "4.9" as the third; the first capture is the label.
    static const QRegularExpression pattern(
        QStringLiteral(R"((Truck\s*Location|Accident\s*Location)\s*[:\-]?\s*([+\-]?\d+(?:\.\d+)?))"
                       R"(\s*,\s*([+\-]?\d+(?:\.\d+)?))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString street = json::text(orderMember(order, "pickup_street")).value_or(QString());
    const QRegularExpressionMatch match = pattern.match(street);
    if (match.hasMatch()) {
      bool latOk = false;
      bool lngOk = false;
      const double lat = match.captured(2).toDouble(&latOk);
      const double lng = match.captured(3).toDouble(&lngOk);
      if (latOk && lngOk) return LatLng{lat, lng};
    }
  }
  return std::nullopt;
}

// Both sides are lowered because wagonFilterMatches compares case-sensitively. The false selects
// the rule for orders, under which "food_safe" does not pass as refrigerated.
bool orderWagonPasses(const Json& order, const QString& filter) {
  return wagonFilterMatches(orderRequiredVehicleType(order).toLower(), filter.toLower(), false);
}

}  // namespace

// Text is trimmed and must parse as a whole with a decimal point: " 12.5 " gives 12.5, while
// "12,5" gives `defaultValue`, as do booleans, null, arrays and objects.
double toDouble(const Json& value, double defaultValue) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    bool ok = false;
    const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    return ok ? parsed : defaultValue;
  }
  return defaultValue;
}

bool isSetFlag(const Json& value) {
  return json::flag(value, json::FlagTrue | json::FlagNumberOne);
}

// Because integers and texts both end up as text, an order with id 7 matches an acceptance whose
// order_id is "7". Callers that build keys skip records for which this is empty.
QString idText(const Json& value) {
  if (value.is_null()) return {};
  return json::text(value).value_or(QString());
}

// Builds a record with a fixed set of keys: what the order lacks is stored as null rather than
// left out. The exceptions are the duration, which falls back to 60 minutes, and the status and
// bid count, which are constants.
Json syntheticAuctionFromOrder(const Json& order) {
  Json auction = Json::object();
  auction["id"] = orderMember(order, "active_auction_id");
  auction["order_id"] = orderMember(order, "id");
  auction["buyer_username"] = orderMember(order, "username");
  const Json& duration = orderMember(order, "auction_duration_minutes");
  auction["auction_duration_minutes"] = duration.is_null() ? Json(60) : duration;
  auction["end_time"] = orderMember(order, "auction_end_time");
  // filteredOrders looks for exactly this status, so an order whose auction is made here counts as
  // having an active one.
  auction["status"] = "active";
  auction["pickup_lat"] = orderMember(order, "pickup_lat");
  auction["pickup_lng"] = orderMember(order, "pickup_lng");
  // The order's own type wins over its product's, and both are copied as they stand. The line
  // items are searched only when both are null, and that result is already normalised.
  if (orderMemberPresent(order, "wagon_type")) {
    auction["wagon_type"] = orderMember(order, "wagon_type");
  } else if (orderMemberPresent(order, "product_wagon_type")) {
    auction["wagon_type"] = orderMember(order, "product_wagon_type");
  } else if (const auto fromItems = wagonTypeFromOrderLineItems(orderMember(order, "items"))) {
    auction["wagon_type"] = fromItems->toStdString();
  } else {
    auction["wagon_type"] = nullptr;
  }
  auction["order_total"] = orderMember(order, "amount");
  auction["order_cart"] = orderMember(order, "items");
  auction["total_quantity"] = orderMember(order, "total_quantity");
  auction["quantity_unit"] = orderMember(order, "quantity_unit");
  auction["total_bids"] = 0;
  return auction;
}

std::optional<QString> wagonTypeFromOrderLineItems(const Json& items) {
  if (!items.is_array()) return std::nullopt;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    const Json& own = orderMember(item, "wagon_type");
    // The product's type is consulted only when the item's own is null. An own type that is blank
    // after trimming is not replaced by it; the search moves on to the next item.
    const Json& chosen = own.is_null() ? orderMember(item, "product_wagon_type") : own;
    const QString text = json::text(chosen).value_or(QString()).trimmed();
    if (!text.isEmpty()) return normalizeWagonTypeId(text);
  }
  return std::nullopt;
}

// The first non-empty text wins, searched from the order itself to its "items" and then its
// "cart". A type on the order therefore hides a different one on a line item, and the cart matters
// only when no item names a type.
QString orderRequiredVehicleType(const Json& order) {
  for (const char* key :
       {"wagon_type", "product_wagon_type", "vehicle_type", "required_vehicle_type"}) {
    if (const auto text = orderNonEmptyText(order, key)) return normalizeWagonTypeId(*text);
  }
  for (const char* listKey : {"items", "cart"}) {
    const Json& list = orderMember(order, listKey);
    if (!list.is_array()) continue;
    for (const Json& item : list) {
      if (!item.is_object()) continue;
      for (const char* key : {"wagon_type", "product_wagon_type", "vehicle_type"}) {
        if (const auto text = orderNonEmptyText(item, key)) return normalizeWagonTypeId(*text);
      }
    }
  }
  // The default goes through the same normalisation as the found types, so callers can compare the
  // results alike.
  return normalizeWagonTypeId(QStringLiteral("refrigerated"));
}

// The first of the three totals that is not null decides, even when it reads as 0; later ones are
// not tried. The cart is summed only when all three are missing, and an order without a cart array
// is priced at 0.
double orderPrice(const Json& order) {
  for (const char* key : {"product_subtotal", "amount", "total"}) {
    if (orderMemberPresent(order, key)) return toDouble(orderMember(order, key));
  }
  const Json& cart = orderMember(order, "cart");
  if (!cart.is_array()) return 0;
  double sum = 0;
  for (const Json& item : cart) {
    const double price = json::number(orderMember(item, "price")).value_or(0);
    const double quantity = json::number(orderMember(item, "quantity")).value_or(1);
    // The price counts per 100 units of quantity: a price of 250 with a quantity of 40 adds 250 *
    // 0.4 = 100.
    sum += price * (quantity / 100);
  }
  return sum;
}

std::optional<qint64> firstItemProductId(const Json& order) {
  const Json& items = orderMember(order, "items");
  // front() must not be called on an empty array, so emptiness is checked first.
  if (!items.is_array() || items.empty()) return std::nullopt;
  const std::optional<qint64> id = orderIntegerId(orderMember(items.front(), "id"));
  if (!id || *id < 1) return std::nullopt;
  return id;
}

// Tries the sources from most to least specific and returns the first complete pair: incident
// position, the order's pickup fields, the nested pickup, the first item's product, the product
// cache, and last the default point. It reads only what is passed in, so a product not yet in
// `products` falls through to the default.
LatLng pickupCoordinatesSync(const Json& order, const ProductPositions& products,
                             LatLng defaultPickup) {
  if (isSetFlag(orderMember(order, "has_issue")) || isSetFlag(orderMember(order, "emergency"))) {
    if (const auto position = orderEmergencyPosition(order)) return *position;
  }
  if (orderMemberPresent(order, "pickup_lat") && orderMemberPresent(order, "pickup_lng")) {
    const auto lat = json::number(orderMember(order, "pickup_lat"));
    const auto lng = json::number(orderMember(order, "pickup_lng"));
    // Both coordinates must be readable; a half-known pair is dropped rather than mixed with
    // another source.
    if (lat && lng) return {*lat, *lng};
  }
  const Json& pickup = orderMember(order, "pickup");
  if (pickup.is_object() && !pickup.empty()) {
    const Json& coordinates = orderMember(pickup, "coordinates");
    const auto lat = orderRealMember(coordinates, "lat");
    const auto lng = orderRealMember(coordinates, "lng");
    if (lat && lng) return {*lat, *lng};
  }
  const Json& items = orderMember(order, "items");
  if (items.is_array() && !items.empty()) {
    const Json& product = orderMember(items.front(), "product");
    const auto lat = orderRealMember(product, "lat");
    const auto lng = orderRealMember(product, "lng");
    if (lat && lng) return {*lat, *lng};
    if (const auto id = firstItemProductId(order)) {
      const auto cached = products.constFind(*id);
      // An entry can exist without a position, meaning the product was asked for and has none, so
      // finding the key is not enough.
      if (cached != products.cend() && cached->has_value()) return **cached;
    }
  }
  const qint64 id = orderIntegerId(orderMember(order, "id")).value_or(0);
  // Spreads orders without a position so that they don't all land on one point. Id 1237 gives 1237
  // % 10 = 7 and moves both coordinates by 0.007 degrees; a missing or unreadable id counts as 0
  // and stays on the default.
  const double shift = static_cast<double>(id % 10) * 0.001;
  return {defaultPickup.latitude + shift, defaultPickup.longitude + shift};
}

Json mergedAuctions(const Json& auctions, const Json& orders) {
  Json merged = Json::object();  // insertion-ordered: a replaced key keeps its place
  if (auctions.is_array()) {
    for (const Json& auction : auctions) {
      const QString key = idText(orderMember(auction, "order_id"));
      if (key.isEmpty()) continue;
      // Assigning to an existing key replaces the record, so the last auction sent for an order is
      // the one kept.
      merged[key.toStdString()] = auction;
    }
  }
  if (orders.is_array()) {
    for (const Json& order : orders) {
      const QString key = idText(orderMember(order, "id"));
      if (key.isEmpty() || !orderMemberPresent(order, "active_auction_id")) continue;
      // An auction from the backend takes precedence; the one derived from the order only fills a
      // gap.
      if (!merged.contains(key.toStdString())) {
        merged[key.toStdString()] = syntheticAuctionFromOrder(order);
      }
    }
  }
  Json list = Json::array();
  // The keys served only to match records, so the result is a plain array. The values are moved
  // out, and `merged` must not be read afterwards.
  for (Json& auction : merged) list.push_back(std::move(auction));
  return list;
}

// Matches whole ids first, then looks for the filter's words anywhere in the type: filter
// "refrigerated" accepts "cold_chain" because it contains "cold". Both arguments should be lower
// case, since the search is case-sensitive.
bool wagonFilterMatches(const QString& type, const QString& filter, bool forAuctions) {
  if (type == filter) return true;
  static const QHash<QString, QStringList> words = {
      {"grain", {"grain", "hopper"}},
      {"oil", {"oil", "tanker"}},
      {"refrigerated", {"refrigerat", "cold", "reefer"}},
      {"liquid_food", {"liquid", "liquid_food"}},
      {"dry_bulk", {"dry", "bulk"}},
      {"fresh_produce", {"fresh", "produce"}},
      {"frozen", {"frozen"}},
      {"bakery", {"bakery", "baked"}},
      {"beverage", {"beverage", "drink"}},
      {"meat", {"meat"}},
  };
  const auto row = words.constFind(filter);
  // A filter without a row in the table is searched for as it stands. An empty filter would accept
  // every type, because every text contains the empty one.
  if (row == words.cend()) return type.contains(filter);
  for (const QString& word : *row) {
    if (type.contains(word)) return true;
  }
  return forAuctions && filter == QStringLiteral("refrigerated") &&
         type.contains(QStringLiteral("food_safe"));
}

// Works in two stages: it first collects candidates from both lists, then drops those that fail a
// test. Output order follows the open orders and then the remaining acceptances.
Json filteredOrders(const Json& orders, const Json& acceptedOrders, const Json& merged,
                    const OrderFilter& filter) {
  // Holds pointers into `acceptedOrders`, which stays unchanged during the call. When several
  // acceptances name the same order, the last one replaces the others.
  QHash<QString, const Json*> acceptances;
  if (acceptedOrders.is_array()) {
    for (const Json& acceptance : acceptedOrders) {
      const QString key = idText(orderMember(acceptance, "order_id"));
      if (!key.isEmpty()) acceptances.insert(key, &acceptance);
    }
  }
  Json shown = Json::array();
  QSet<QString> openIds;
  std::vector<Json> candidates;
  if (orders.is_array()) {
    for (const Json& order : orders) {
      Json copy = order;
      const QString id = idText(orderMember(order, "id"));
      openIds.insert(id);
      const auto found = acceptances.constFind(id);
      if (found == acceptances.cend()) {
        // Set even if the order already carried a status of its own, because the acceptance list
        // alone decides this for open orders.
        copy["acceptance_status"] = "available";
      } else {
        const Json& acceptance = **found;
        if (const Json* status = json::first(acceptance, {"acceptance_status", "status"})) {
          copy["acceptance_status"] = *status;
        } else {
          copy["acceptance_status"] = filter.acceptedText.toStdString();
        }
        const Json* acceptedAt = json::first(acceptance, {"acceptedAt", "accepted_at"});
        copy["accepted_at"] = acceptedAt ? *acceptedAt : Json();
        // These are copied even when the acceptance lacks them, so a null replaces whatever the
        // order had. pickupCoordinatesSync reads has_issue and the issue coordinates from this
        // copy.
        for (const char* key : {"security_code", "has_issue", "issue_id", "issue_latitude",
                                "issue_longitude", "issue_emergency"}) {
          copy[key] = orderMember(acceptance, key);
        }
      }
      candidates.push_back(std::move(copy));
    }
  }
  if (acceptedOrders.is_array()) {
    for (const Json& acceptance : acceptedOrders) {
      const QString key = idText(orderMember(acceptance, "order_id"));
      // Orders still open were already combined with their acceptance above; adding them here
      // would show them twice.
      if (key.isEmpty() || openIds.contains(key)) continue;
      Json copy = acceptance;
      // The acceptance now stands in for the order, and the steps below look up "id" as the
      // order's id, so the acceptance's own id has to give way.
      copy["id"] = orderMember(acceptance, "order_id");
      candidates.push_back(std::move(copy));
    }
  }
  QSet<QString> activeAuctionOrders;
  if (merged.is_array()) {
    for (const Json& auction : merged) {
      if (json::text(orderMember(auction, "status")).value_or(QString()) ==
          QStringLiteral("active")) {
        activeAuctionOrders.insert(idText(orderMember(auction, "order_id")));
      }
    }
  }
  // Stands in when the filter brings no product cache. It is static so that the reference bound
  // below stays valid.
  static const ProductPositions kNoProducts;
  const ProductPositions& products = filter.products ? *filter.products : kNoProducts;
  for (Json& order : candidates) {
    const QString status = json::text(orderMember(order, "status")).value_or(QString()).toLower();
    if (status == QStringLiteral("delivered") || status == QStringLiteral("completed") ||
        status == QStringLiteral("cancelled")) {
      continue;
    }
    const Json& acceptance = orderMember(order, "acceptance_status");
    const bool accepted = !acceptance.is_null() &&
                          json::text(acceptance).value_or(QString()) != QStringLiteral("available");
    // An accepted order is shown with or without an auction. One that is "available", or has no
    // acceptance status, needs an active auction.
    if (!accepted && !activeAuctionOrders.contains(idText(orderMember(order, "id")))) continue;
    // The distance test applies only with a known position and a finite radius; infinity switches
    // it off.
    if (filter.position && std::isfinite(filter.searchRadiusKm)) {
      const LatLng pickup = pickupCoordinatesSync(order, products, filter.defaultPickup);
      const double km = geo::haversineMetres(filter.position->latitude, filter.position->longitude,
                                             pickup.latitude, pickup.longitude,
                                             geo::kPositionServiceRadiusMetres) /
                        1000;
      // The limit itself is inside: with a radius of 75, an order at 75 km stays and one at 75.1
      // km goes.
      if (filter.searchRadiusKm < km) continue;
    }
    const double price = orderPrice(order);
    // Both bounds are inclusive, so with the defaults prices of exactly 0 and 50000 pass.
    if (price < filter.minPrice || price > filter.maxPrice) continue;
    if (filter.wagonType && !orderWagonPasses(order, *filter.wagonType)) continue;
    // Moving leaves `order` without its content, so this has to come after the last test that
    // reads it.
    shown.push_back(std::move(order));
  }
  return shown;
}

}  // namespace tellumo::app::movexamap
