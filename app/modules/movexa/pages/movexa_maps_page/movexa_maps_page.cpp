#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_maps_page/auction_pill_painter.h"
#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_settings_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_layer_options.h"
#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

namespace {

const QColor kMapsOrderBlue(0x00, 0x7A, 0xFF);
const QColor kMapsOrderAccepted(0x34, 0xC7, 0x59);
const QColor kMapsOrderEmergency(0xFF, 0x3B, 0x30);

// A small painted pin for an order; the cluster and order widgets come with the sheet.
void paintMapsOrderDot(QPainter& painter, const QRectF& box, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dot = box.adjusted(4, 4, -4, -4);
  painter.setPen(QPen(Qt::white, 2.5));
  painter.setBrush(colour);
  painter.drawEllipse(dot);
  painter.restore();
}

}  // namespace

Json& MovexaMapsPage::acceptedOrders() {
  static Json list = Json::array();
  return list;
}

MovexaMapsPage::MovexaMapsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_maps_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _mapController = new MapController(this);
  _mapHost = new KeyedMapHost(this);
  _mapHost->setController(_mapController);
  layout->addWidget(_mapHost, 1);
  connect(&AppSettings::instance(), &AppSettings::changed, this, &MovexaMapsPage::scheduleRebuild);

  _loadMapSettings();
  hideDockNotifier().setValue(false);
  _clearRouteListener = clearRouteNotifier().addListener([this] { _onClearRoute(); }, this);
  showMap();
  (void)_initializeMapsAccess();
}

MovexaMapsPage::~MovexaMapsPage() { clearRouteNotifier().removeListener(_clearRouteListener); }

bool MovexaMapsPage::timersRunning() const {
  return _locationTimer && _locationTimer->isActive() && _auctionTimer && _auctionTimer->isActive();
}

TileMapView* MovexaMapsPage::mapView() const { return _mapHost->view(); }

movexamap::OrderFilter MovexaMapsPage::orderFilter() const {
  movexamap::OrderFilter filter;
  filter.position = _currentPosition;
  filter.searchRadiusKm = _searchRadiusKm;
  filter.minPrice = _minPriceFilter;
  filter.maxPrice = _maxPriceFilter;
  filter.wagonType = _selectedWagonType;
  filter.defaultPickup = movexamap::defaultPickupPosition();
  filter.products = &_productCoordinates;
  filter.acceptedText = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("accepted"));
  return filter;
}

Json MovexaMapsPage::mergedAuctions() const {
  return movexamap::mergedAuctions(_auctions, _orders);
}

Json MovexaMapsPage::filteredOrders() const {
  return movexamap::filteredOrders(_orders, acceptedOrders(), mergedAuctions(), orderFilter());
}

Json MovexaMapsPage::filteredAuctions() const {
  movexamap::AuctionFilter filter;
  filter.minPrice = _minPriceFilter;
  filter.maxPrice = _maxPriceFilter;
  filter.wagonType = _selectedWagonType;
  filter.incoterm = _selectedIncoterm;
  return movexamap::filteredAuctions(mergedAuctions(), _orders, filter, Clock::now());
}

void MovexaMapsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

void MovexaMapsPage::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void MovexaMapsPage::scheduleRebuild() {
  if (_rebuildPending) return;
  _rebuildPending = true;
  QTimer::singleShot(0, this, [this] {
    _rebuildPending = false;
    rebuild();
  });
}

void MovexaMapsPage::rebuild() {
  showMap();
  rebuildMarkers();
}

void MovexaMapsPage::showMap() {
  const bool light = AppSettings::instance().isLightMode(this);
  _lastIsLightMode = light;
  const QString key =
      light ? QStringLiteral("fullscreen_map_light") : QStringLiteral("fullscreen_map_dark");
  const LatLng centre = _currentPosition.value_or(movexamap::defaultMapCentre());
  TileMapView* before = _mapHost->view();
  TileMapView* view = _mapHost->showView(key, [light, centre](QWidget* parent) {
    auto* map = new TileMapView({.initialCentre = centre,
                                 .initialZoom = 13,
                                 .minZoom = 5,
                                 .maxZoom = 19,
                                 .gestures = kAllGesturesButRotation,
                                 .background = QColor(0xE0, 0xE0, 0xE0)},
                                parent);
    map->setTileLayer(rasterTileLayer(configuredTileTemplate(!light, false), true));
    return map;
  });
  if (view == before) return;
  _isMapReady = false;
  // Ready on the first camera change; a tap rebuilds the markers, a camera move never does.
  connect(view, &TileMapView::cameraChanged, this, [this] { _isMapReady = true; });
  connect(view, &TileMapView::tapped, this, [this] { rebuildMarkers(); });
  rebuildMarkers();
}

void MovexaMapsPage::rebuildMarkers() {
  TileMapView* view = _mapHost->view();
  if (!view) return;
  const AppSettings& settings = AppSettings::instance();
  std::vector<MapMarker> markers;
  const Json orders = filteredOrders();
  markers.reserve(orders.size() + 1);
  const LatLng defaultPickup = movexamap::defaultPickupPosition();
  for (const Json& order : orders) {
    MapMarker marker;
    marker.key = QStringLiteral("order_") + movexamap::idText(order.value("id", Json()));
    marker.position = movexamap::pickupCoordinatesSync(order, _productCoordinates, defaultPickup);
    marker.size = {22, 22};
    const bool emergency = movexamap::isSetFlag(order.value("has_issue", Json())) ||
                           movexamap::isSetFlag(order.value("emergency", Json()));
    const bool accepted = order.value("acceptance_status", Json("available")) != Json("available");
    const QColor colour =
        emergency ? kMapsOrderEmergency : (accepted ? kMapsOrderAccepted : kMapsOrderBlue);
    marker.paint = [colour](QPainter& p, const QRectF& box) { paintMapsOrderDot(p, box, colour); };
    markers.push_back(std::move(marker));
  }
  const movexamap::AuctionFallback fallback{
      movexamap::latLngSetting(AppConfig::current().auctionFallbackPosition, {52.3676, 4.9041}),
      AppConfig::current().auctionFallbackTown};
  const QDateTime now = Clock::now();
  for (const Json& auction : filteredAuctions()) {
    MapMarker marker;
    marker.key = QStringLiteral("auction_") + movexamap::idText(auction.value("id", Json()));
    marker.position = movexamap::auctionCoordinates(auction, fallback);
    marker.size = {80, 50};
    AuctionPill pill;
    pill.amount =
        settings.formatCurrency(movexamap::toDouble(auction.value("order_total", Json())));
    const Json bid = auction.value("my_bid", Json());
    if (bid.is_object()) {
      const Json* amount = json::first(bid, {"bid_amount", "amount"});
      pill.ownBid = settings.formatCurrency(amount ? movexamap::toDouble(*amount) : 0);
    }
    pill.countdown = movexamap::formatCountdown(movexamap::auctionRemainingMs(auction, now));
    pill.bids = static_cast<int>(json::integer(auction.value("total_bids", Json(0))).value_or(0));
    marker.paint = [pill](QPainter& p, const QRectF& box) { paintAuctionPill(p, box, pill); };
    markers.push_back(std::move(marker));
  }
  if (_currentPosition) {
    MapMarker dot;
    dot.key = QStringLiteral("current_location");
    dot.position = *_currentPosition;
    dot.size = {20, 20};
    dot.paint = [](QPainter& p, const QRectF& box) { paintMapsOrderDot(p, box, kMapsOrderBlue); };
    markers.push_back(std::move(dot));
  }
  view->setMarkers(std::move(markers));
}

void MovexaMapsPage::_onClearRoute() {
  _routePoints.clear();
  _trafficSegments = Json::array();
  _routeInfo.reset();
  _isRouteVisible = false;
  scheduleRebuild();
  hideDockNotifier().setValue(false);
}

}  // namespace tellumo::app
