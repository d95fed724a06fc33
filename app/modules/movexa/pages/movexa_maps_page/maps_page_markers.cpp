// The Map tab's markers: auction pills, clusters of the first orders and single-order pins, and
// what a tap on each opens.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "config/app_config.h"
#include "modules/movexa/navigation_modal/navigation_painters.h"
#include "modules/movexa/pages/movexa_maps_page/auction_pill_painter.h"
#include "modules/movexa/pages/movexa_maps_page/cluster_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_cluster_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_settings_rules.h"
#include "modules/movexa/pages/movexa_maps_page/maps_page_marker_inputs.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_maps_page/order_marker_view.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_blur.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

// The light blue starts the disc's gradient and also tints its glow; the deep blue ends the
// gradient.
const QColor kMapsLocationBlue(0x00, 0x7A, 0xFF);
const QColor kMapsLocationDeepBlue(0x00, 0x51, 0xD5);
const QColor kMapsPickupAmber(0xFF, 0xC1, 0x07);
const QColor kMapsDestinationGreen(0x4C, 0xAF, 0x50);
// A shadow's blur radius of 8 as the spread of its blur.
constexpr double kMapsShadowSigma = 8 * 0.57735 + 0.5;

// Every field the order filter reads, the product positions apart (compared by the caller).
bool sameMapsOrderFilter(const movexamap::OrderFilter& a, const movexamap::OrderFilter& b) {
  // The answer decides whether rebuildMarkers reuses its filtered orders. A field that the order
  // filter starts to read has to join this chain, or a change to it would leave the earlier list
  // on the map.
  return a.position == b.position && a.searchRadiusKm == b.searchRadiusKm &&
         a.minPrice == b.minPrice && a.maxPrice == b.maxPrice && a.wagonType == b.wagonType &&
         a.defaultPickup == b.defaultPickup && a.products == b.products &&
         a.acceptedText == b.acceptedText;
}

// A soft shadow of `shape` grown by `spread` and moved by `offset`, in `colour` at `alpha`.
void paintMapsShadow(QPainter& painter, const QPainterPath& shape, QColor colour, double alpha,
                     double spread, QPointF offset = {}) {
  // A stroke is centred on the outline, so a pen of twice the spread reaches `spread` outwards,
  // while its inner half falls within the shape. With a spread of 2 the pen is 4 wide and a disc
  // of 16 grows to 20 across.
  QPainterPathStroker grow;
  grow.setWidth(2 * spread);
  colour.setAlphaF(float(alpha));
  // The stroke is joined to the shape and simplified into one outline, so that the shadow is
  // filled as a single area. The move comes last and shifts the shadow alone; the caller draws the
  // shape itself afterwards at its own place.
  paintBlurred(painter, (shape + grow.createStroke(shape)).simplified().translated(offset), colour,
               kMapsShadowSigma);
}

// The blue disc of the driver's position and of a route's start: `diameter` wide, centred in
// `box`, shaded from left to right over a glow of its blue.
void paintMapsBlueDisc(QPainter& painter, const QRectF& box, double diameter, double glow) {
  // The painter is shared with whatever is drawn next, so the antialiasing set here is undone by
  // the restore at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The disc is centred and need not fill the box: in the 18 wide box of the driver's dot, a disc
  // of 16 runs from 1 to 17. The glow reaches past the disc and may leave the box.
  const QRectF disc(box.center() - QPointF(diameter, diameter) / 2, QSizeF(diameter, diameter));
  QPainterPath shape;
  shape.addEllipse(disc);
  // The glow goes down first, so the disc covers its middle and only the rim shows.
  paintMapsShadow(painter, shape, kMapsLocationBlue, glow, 2);
  // Both ends lie at the same height, which makes the shading purely horizontal.
  QLinearGradient shade(disc.topLeft(), disc.topRight());
  shade.setColorAt(0, kMapsLocationBlue);
  shade.setColorAt(1, kMapsLocationDeepBlue);
  painter.fillPath(shape, shade);
  painter.restore();
}

void paintMapsLocationDot(QPainter& painter, const QRectF& box) {
  paintMapsBlueDisc(painter, box, 16, 0.4);
}

// The route's end: a green square with rounded corners over a green shadow a little below it.
void paintMapsDestination(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(box, 4, 4);
  // Painted before the square for the same reason as the disc's glow; the offset of 2 lets more of
  // it show below than above.
  paintMapsShadow(painter, shape, kMapsDestinationGreen, 0.5, 1, QPointF(0, 2));
  painter.fillPath(shape, kMapsDestinationGreen);
  painter.restore();
}

MapMarker mapsRouteMarker(QString key, LatLng position, QSizeF size,
                          std::function<void(QPainter&, const QRectF&)> paint) {
  MapMarker marker;
  // The look takes its copy before the next line moves the key away; swapped, the look could end
  // up empty. Key and look can be the same text because each of these markers has one fixed
  // picture.
  marker.look = key;
  marker.key = std::move(key);
  marker.position = position;
  marker.size = size;
  marker.paint = std::move(paint);
  return marker;
}

}  // namespace

// Zoom for grouping orders. Until the map is ready, or while there is no view or the view has no
// zoom yet, 13 stands in, so clusters can be worked out before the first drawing.
double MovexaMapsPage::clusterZoom() const {
  if (!_isMapReady) return 13;
  const TileMapView* view = _mapHost->view();
  return view && view->zoom() ? *view->zoom() : 13;
}

// Builds the full marker list from the page's state and hands it to the view in one call. The
// filtered orders and the pills' parts are reused from the last run where their inputs are
// unchanged, and the two maps that markerTapped reads are refilled along the way, so the keys on
// the map and the records behind them come from the same run.
void MovexaMapsPage::rebuildMarkers() {
  TileMapView* view = _mapHost->view();
  // Leaving before anything is cleared keeps the tap records of the last build intact.
  if (!view) return;
  const AppSettings& settings = AppSettings::instance();
  const bool light = AppSettings::instance().isLightMode(this);
  const std::shared_ptr<const Json> merged = mergedShared();
  if (!_markerInputs) _markerInputs = std::make_unique<movexamap::MarkerInputs>();
  movexamap::MarkerInputs& kept = *_markerInputs;
  const movexamap::OrderFilter filter = orderFilter();
  // The merged records are compared by pointer, not by content, so a change to them is noticed
  // only when they come as a new object. The accepted orders and product positions are compared by
  // value.
  if (!kept.orders || kept.ordersMerged != merged ||
      !sameMapsOrderFilter(kept.ordersFilter, filter) ||
      kept.ordersProducts != _productCoordinates || kept.ordersAccepted != acceptedOrders()) {
    // A new object is made instead of changing the old one, because an outer rebuild may still be
    // reading that.
    kept.orders = std::make_shared<const Json>(
        movexamap::filteredOrders(_orders, acceptedOrders(), *merged, filter));
    kept.ordersMerged = merged;
    kept.ordersFilter = filter;
    kept.ordersProducts = _productCoordinates;
    kept.ordersAccepted = acceptedOrders();
  }
  // Held here: what is kept may be replaced by a rebuild that this one sets off.
  const std::shared_ptr<const Json> keptOrders = kept.orders;
  const Json& orders = *keptOrders;
  updateSheetCounts(orders);
  // The result is a list of bare pointers to records, not copies; `merged` is held for the whole
  // method so that they stay valid.
  std::vector<const Json*> auctions =
      movexamap::filteredAuctionRecords(*merged, _orders, auctionFilter(), Clock::now());
  std::vector<MapMarker> markers;
  // The 32 leaves room for clusters, pins and route markers; with more of them the vector just
  // grows.
  markers.reserve(auctions.size() + 32);
  _markerRecords.clear();
  _auctionRecords.clear();
  // _auctionRecords keeps bare pointers after this method returns, and this reference keeps their
  // records alive until the next rebuild. The map is cleared before the reference is replaced, so
  // no old pointer outlives its record.
  _markerSource = merged;

  // Many pills show the same amounts from one rebuild to the next.
  const QString amountStyle = settings.effectiveCurrency() + QLatin1Char('/') +
                              settings.effectiveNumberFormat();
  // The kept texts carry the currency and the number format, so a change of either makes them all
  // stale.
  if (amountStyle != _pillAmountStyle) {
    _pillAmounts.clear();
    _pillAmountStyle = amountStyle;
  }
  // A bound on memory, tested once per rebuild. Dropping everything costs only formatting the
  // amounts again when they are next needed.
  if (_pillAmounts.size() > 20000) _pillAmounts.clear();
  const auto amountText = [this, &settings](double usd) {
    auto found = _pillAmounts.constFind(usd);
    if (found == _pillAmounts.cend()) found = _pillAmounts.insert(usd, settings.formatCurrency(usd));
    return *found;
  };

  // While a route is previewed the map shows the route, not the markers.
  const bool previewing = _isRouteVisible && !_routePoints.empty();
  const movexamap::AuctionFallback fallback{
      movexamap::latLngSetting(AppConfig::current().auctionFallbackPosition, {52.3676, 4.9041}),
      AppConfig::current().auctionFallbackTown};
  // Pills are keyed by the address of their record. The old record set is held until the pills are
  // cleared, so a new record can't turn up at an old address and be given another auction's pill.
  if (kept.pillsMerged != merged || kept.pillsStyle != amountStyle ||
      !(kept.pillsFallback.position == fallback.position) ||
      kept.pillsFallback.town != fallback.town) {
    kept.pills.clear();
    kept.pillsMerged = merged;
    kept.pillsStyle = amountStyle;
    kept.pillsFallback = fallback;
  }
  // A pill's parts read from its record, once for as long as the record is shown.
  const auto pillOf = [&](const Json* record) -> const movexamap::KeptPill& {
    // The reference returned points into the hash, and a later insert may move its entries. Use it
    // at once or copy it before the next call.
    auto found = kept.pills.constFind(record);
    if (found != kept.pills.cend()) return *found;
    const Json& auction = *record;
    movexamap::KeptPill pill;
    pill.key = QStringLiteral("auction_") + movexamap::idText(auction.value("id", Json()));
    pill.orderId = movexamap::idText(auction.value("order_id", Json()));
    pill.position = movexamap::auctionCoordinates(auction, fallback);
    pill.amount = amountText(movexamap::toDouble(auction.value("order_total", Json())));
    const auto bid = auction.find("my_bid");
    // A bid object counts as an own bid even when it has neither amount field; it then shows the
    // amount for 0. Without such an object ownBid stays unset, which is what gives the pill its
    // separate countdown below.
    if (bid != auction.end() && bid->is_object()) {
      const Json* amount = json::first(*bid, {"bid_amount", "amount"});
      pill.ownBid = amountText(amount ? movexamap::toDouble(*amount) : 0);
    }
    // A count that is missing or can't be read as an integer becomes 0.
    pill.bids = static_cast<int>(json::integer(auction.value("total_bids", Json(0))).value_or(0));
    return *kept.pills.insert(record, std::move(pill));
  };
  // Read once, so that all countdowns of this build are measured from the same moment.
  const qint64 nowMs = Clock::now().toMSecsSinceEpoch();
  // Orders whose running auction is drawn, for the pins below.
  QSet<QString> auctionOrders;
  // Collected before a preview empties the list, and skipped when there are no orders whose pins
  // could need it.
  if (!orders.empty()) {
    for (const Json* auction : auctions) auctionOrders.insert(pillOf(auction).orderId);
  }
  // With the list emptied, no tap records are stored for auctions either, so a preview leaves no
  // pill to open.
  if (previewing) auctions.clear();
  const QSizeF pillBox(80, 50);
  // All pills have the same box, so one area serves them all.
  const QRectF countdownArea = auctionPillCountdownArea(pillBox);
  for (const Json* record : auctions) {
    // A copy, not a reference, because the next call may insert into the hash.
    const movexamap::KeptPill parts = pillOf(record);
    MapMarker marker;
    marker.key = parts.key;
    marker.position = parts.position;
    marker.size = pillBox;
    AuctionPill pill;
    pill.amount = parts.amount;
    pill.ownBid = parts.ownBid;
    pill.countdown = movexamap::formatCountdown(movexamap::auctionRemainingMs(*record, nowMs));
    pill.bids = parts.bids;
    // The countdown changes at every rebuild; the rest of the pill keeps its picture.
    AuctionPillLooks looks = auctionPillLooks(pill);
    marker.look = std::move(looks.body);
    // The pill is captured by value, as the view may paint long after this loop has ended.
    marker.paint = [pill](QPainter& p, const QRectF& box) { paintAuctionPillBody(p, box, pill); };
    if (!pill.ownBid) {
      marker.detailLook = std::move(looks.countdown);
      marker.detailArea = countdownArea;
      marker.detail = [pill](QPainter& p, const QRectF& box) {
        paintAuctionPillCountdown(p, box, pill);
      };
    }
    // Inserted while the marker still has its key; the next line moves it away.
    _auctionRecords.insert(marker.key, record);
    markers.push_back(std::move(marker));
  }

  // Collects the pins this build uses. It replaces _orderMarkers at the end, so a pin whose order
  // or state is no longer shown isn't found again. The guarded pointers read as null once a widget
  // is gone.
  QHash<QString, QPointer<QWidget>> keptOrderMarkers;
  if (!previewing && !orders.empty()) {
    const LatLng defaultPickup = movexamap::defaultPickupPosition();
    const auto pickup = [this, defaultPickup](const Json& order) {
      return movexamap::pickupCoordinatesSync(order, _productCoordinates, defaultPickup);
    };
    const QString available = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("available"));
    int clusterNumber = 0;
    // A cluster is a list of indexes into `orders`. Its first order, the seed, gives the position,
    // and the zoom takes part in the grouping.
    for (const std::vector<int>& cluster :
         movexamap::clusterOrders(orders, pickup, clusterZoom())) {
      const Json& seed = orders[cluster.front()];
      // Orders in a cluster are counted even when their auction has a pill; only single orders
      // give way to one.
      if (cluster.size() >= 2) {
        Json members = Json::array();
        ClusterMarkerLook look{.count = int(cluster.size()), .light = light};
        for (int index : cluster) {
          const Json& order = orders[index];
          members.push_back(order);
          // One order is enough to mark the whole cluster: of three orders with one taken, the
          // look has a count of 3 and `taken` set.
          look.issue = look.issue || movexamap::orderShowsIssue(order);
          look.taken = look.taken || movexamap::isOrderTaken(order, available);
        }
        MapMarker marker;
        // Only groups of two or more use up a number, and numbering restarts at each rebuild.
        // cluster_0 may therefore be another group after a zoom, so the key means something only
        // together with the records of the same build.
        marker.key = QStringLiteral("cluster_%1").arg(clusterNumber++);
        marker.position = pickup(seed);
        marker.size = {70, 90};
        marker.paint = [look](QPainter& p, const QRectF& box) { paintClusterMarker(p, box, look); };
        _markerRecords.insert(marker.key, members);
        markers.push_back(std::move(marker));
        continue;
      }
      // An order whose running auction is drawn needs no pin of its own.
      const QString seedId = movexamap::idText(movexamap::orderLookupId(seed));
      // An empty id proves no match, so an order without one keeps its pin even if the set holds
      // an empty id.
      if (!seedId.isEmpty() && auctionOrders.contains(seedId)) continue;
      const Json status = seed.value("acceptance_status", Json());
      // An order with the id text 17 and the status "accepted" gets marker_17_accepted. A status
      // that isn't text is replaced by the translated word for available.
      const QString key =
          QStringLiteral("marker_") + movexamap::idText(movexamap::orderLookupId(seed)) +
          QLatin1Char('_') +
          (status.is_string() ? QString::fromStdString(status.get<std::string>()) : available);
      // The same order in the same state keeps its pin, so a running denial plays on.
      QPointer<QWidget> widget = _orderMarkers.value(key);
      auto* existing = qobject_cast<MapOrderMarker*>(widget.data());
      // The whole order is compared, not just the key. The tap handler holds its own copy of the
      // order, so a reused pin with changed data would open the old one.
      if (!existing || existing->order() != seed) {
        widget = new MapOrderMarker(
            seed, light, [this, seed] { orderMarkerTapped(seed); }, this);
      }
      keptOrderMarkers.insert(key, widget);
      MapMarker marker;
      marker.key = key;
      marker.position = pickup(seed);
      marker.size = MapOrderMarker::kSize;
      marker.widget = widget;
      markers.push_back(std::move(marker));
    }
  }
  _orderMarkers = keptOrderMarkers;

  // A previewed route is marked where it starts, at the pickup and where it ends; the driver's
  // own dot gives way to its start.
  if (_routePoints.size() >= 2) {
    markers.push_back(mapsRouteMarker(
        QStringLiteral("route_start"), _routePoints.front(), {22, 22},
        [](QPainter& p, const QRectF& box) { paintMapsBlueDisc(p, box, 22, 0.45); }));
    const Json pickup = _routeInfo ? _routeInfo->value("pickupLocation", Json()) : Json();
    if (pickup.is_object()) {
      // A coordinate missing from the object reads as 0.
      const LatLng at{pickup.value("latitude", 0.0), pickup.value("longitude", 0.0)};
      markers.push_back(mapsRouteMarker(QStringLiteral("route_pickup"), at, {22, 22},
                                        [triangle = NavSolidTrianglePainter(kMapsPickupAmber)](
                                            QPainter& p, const QRectF& box) mutable {
                                          p.save();
                                          // The triangle is given only a size and so paints from
                                          // the origin; moving the origin to the box's corner puts
                                          // it in place.
                                          p.translate(box.topLeft());
                                          triangle.paint(p, box.size());
                                          p.restore();
                                        }));
    }
    markers.push_back(mapsRouteMarker(QStringLiteral("route_destination"), _routePoints.back(),
                                      {20, 20}, paintMapsDestination));
  } else if (_currentPosition && _routePoints.empty()) {
    markers.push_back(mapsRouteMarker(QStringLiteral("current_location"), *_currentPosition,
                                      {18, 18}, paintMapsLocationDot));
  }
  view->setMarkers(std::move(markers));
}

// Opens what lies behind a pill or a cluster. Single-order pins are widgets with a handler of
// their own, orderMarkerTapped.
void MovexaMapsPage::markerTapped(const QString& key) {
  const auto pill = _auctionRecords.constFind(key);
  // Keys without a record, such as route_start or current_location, end here without a haptic.
  if (pill == _auctionRecords.cend() && !_markerRecords.contains(key)) return;
  // A copy is taken because the next rebuild clears both maps. For a pill the map holds a pointer,
  // hence the double dereference.
  const Json record = pill != _auctionRecords.cend() ? **pill : _markerRecords.value(key);
  QuillonHaptics::mediumImpact();
  // A cluster's record is the array of its orders; a pill's is a single auction object, so the two
  // can't share a sheet.
  if (key.startsWith(QLatin1String("cluster_"))) {
    (void)_showClusterModal(record);
    return;
  }
  // The same fallback as in rebuildMarkers, so the sheet gets the position at which the pill
  // stands.
  const movexamap::AuctionFallback fallback{
      movexamap::latLngSetting(AppConfig::current().auctionFallbackPosition, {52.3676, 4.9041}),
      AppConfig::current().auctionFallbackTown};
  _showAuctionModal(record, movexamap::auctionCoordinates(record, fallback));
}

void MovexaMapsPage::orderMarkerTapped(const Json& order) {
  QuillonHaptics::mediumImpact();
  // Searches all merged auctions, not the filtered ones that became pills, so it can find an
  // auction that the filter keeps off the map.
  const std::optional<Json> auction =
      movexamap::auctionForOrder(mergedAuctions(), movexamap::orderLookupId(order));
  if (auction) {
    // The position comes from the order, which is where the tapped pin stands.
    _showAuctionModal(*auction,
                      movexamap::pickupCoordinatesSync(order, _productCoordinates,
                                                       movexamap::defaultPickupPosition()));
    return;
  }
  (void)_showClusterModal(Json::array({order}));
}

// Takes the orders by value, because they are needed again after the wait for the sheet, when the
// caller's record may be gone.
QCoro::Task<void> MovexaMapsPage::_showClusterModal(Json orders) {
  QPointer self(this);
  auto* sheet = new ClusterSheet(orders, mergedAuctions(), window()->height(), this);
  const Json result = co_await QuillonBottomSheet::show(sheet, this);
  // The page may have been destroyed while the sheet was open, so that is checked before any
  // member is used. A result that isn't an object means nothing was chosen.
  if (!self || !result.is_object()) co_return;
  const std::size_t index = result.value("index", std::size_t(0));
  // The index refers to the array given to the sheet, so that array has to keep its order.
  if (index >= orders.size()) co_return;
  const Json order = orders[index];
  // Looked up afresh, as the auctions may have changed while the sheet was open.
  const std::optional<Json> auction =
      movexamap::auctionForOrder(mergedAuctions(), movexamap::orderLookupId(order));
  const LatLng position = movexamap::pickupCoordinatesSync(order, _productCoordinates,
                                                           movexamap::defaultPickupPosition());
  // An order without an auction is dressed up as an auction record, so that the same sheet can
  // show it.
  const Json record =
      auction
          ? *auction
          : movexamap::auctionLikeRecord(
                order, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("pickupLocation")));
  // The sheet has closed; the auction sheet follows after this frame.
  QTimer::singleShot(0, this, [this, record, position] { _showAuctionModal(record, position); });
}

}  // namespace tellumo::app
