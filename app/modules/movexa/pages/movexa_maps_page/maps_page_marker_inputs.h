#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

namespace tellumo::app::movexamap {

// The parts of an auction's pill that stay while its record does: only the countdown moves.
struct KeptPill {
  QString key;
  QString orderId;
  LatLng position;
  QString amount;
  std::optional<QString> ownBid;
  int bids = 0;
};

// What the last marker build read and made: a rebuild runs twice a second and on every tap,
// and mostly nothing but the time has changed since.
struct MarkerInputs {
  // The filtered orders and everything they were filtered from.
  std::shared_ptr<const Json> ordersMerged;
  Json ordersAccepted;
  ProductPositions ordersProducts;  // shares the page's until a product position arrives
  OrderFilter ordersFilter;
  std::shared_ptr<const Json> orders;
  // Pills by their record in `pillsMerged`, with the amount style and fallback they were read with.
  std::shared_ptr<const Json> pillsMerged;
  QString pillsStyle;
  AuctionFallback pillsFallback;
  QHash<const Json*, KeptPill> pills;
};

}  // namespace tellumo::app::movexamap
