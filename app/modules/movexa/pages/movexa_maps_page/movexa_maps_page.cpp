/*
 * Keeps the Map tab's orders, auctions, filters and position, and turns them into a map view and
 * its markers. The constructor reads the settings, shows the map, builds the layers above it and
 * then starts the access task. A settings change or a cleared route goes through the rebuild
 * schedule, which calls rebuild(); a new view rebuilds its markers directly. Orders and auctions
 * are filtered on demand from one cached merge of both lists.
 */
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_settings_rules.h"
#include "modules/movexa/pages/movexa_maps_page/maps_page_marker_inputs.h"
#include "modules/movexa/pages/movexa_maps_page/route_card.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/rebuild_schedule.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_layer_options.h"
#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

// Callers get the list itself, not a copy, so a change shows in any page and outlasts the page
// that made it.
Json& MovexaMapsPage::acceptedOrders() {
  static Json list = Json::array();
  return list;
}

MovexaMapsPage::MovexaMapsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_maps_page"));
  // Needed before the connections below, whose handlers call scheduleRebuild().
  _rebuildSchedule = new RebuildSchedule(this, [this] { rebuild(); });
  _mapController = new MapController(this);
  _mapHost = new KeyedMapHost(this);
  _mapHost->setController(_mapController);
  connect(&AppSettings::instance(), &AppSettings::changed, this, &MovexaMapsPage::scheduleRebuild);

  _loadMapSettings();
  hideDockNotifier().setValue(false);
  _clearRouteListener = clearRouteNotifier().addListener([this] { _onClearRoute(); }, this);
  // Builds markers before the filter sheet exists, which is why updateSheetCounts() tests for
  // null.
  showMap();
  buildOverlays();
  (void)_initializeMapsAccess();
}

// The callback captures this and the notifier does not belong to the page, so the listener has to
// go with it.
MovexaMapsPage::~MovexaMapsPage() { clearRouteNotifier().removeListener(_clearRouteListener); }

// True when both timers exist and are active; a timer not yet made counts as stopped.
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
  // Borrowed, not copied: the filter must not outlive the page.
  filter.products = &_productCoordinates;
  filter.acceptedText = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("accepted"));
  return filter;
}

Json MovexaMapsPage::mergedAuctions() const { return *mergedShared(); }

// Merges on first use and keeps the result, so code that changes _orders or _auctions must reset
// _merged. A holder of the old pointer keeps that merge alive, which _auctionRecords relies on for
// its raw pointers.
std::shared_ptr<const Json> MovexaMapsPage::mergedShared() const {
  if (!_merged) _merged = std::make_shared<const Json>(movexamap::mergedAuctions(_auctions, _orders));
  return _merged;
}

Json MovexaMapsPage::filteredOrders() const {
  return movexamap::filteredOrders(_orders, acceptedOrders(), *mergedShared(), orderFilter());
}

// Depends on the current time too, so the same data can give another result later.
Json MovexaMapsPage::filteredAuctions() const {
  return movexamap::filteredAuctions(*mergedShared(), _orders, auctionFilter(), Clock::now());
}

movexamap::AuctionFilter MovexaMapsPage::auctionFilter() const {
  movexamap::AuctionFilter filter;
  filter.minPrice = _minPriceFilter;
  filter.maxPrice = _maxPriceFilter;
  filter.wagonType = _selectedWagonType;
  // The incoterm narrows auctions alone; orderFilter() does not carry it.
  filter.incoterm = _selectedIncoterm;
  return filter;
}

void MovexaMapsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sizeChanged();
}

int MovexaMapsPage::mapHeight() const { return _mapHost->height(); }

void MovexaMapsPage::scheduleRebuild() { _rebuildSchedule->request(); }

void MovexaMapsPage::rebuild() {
  _rebuildSchedule->begin();
  showMap();
  rebuildMarkers();
  const bool light = AppSettings::instance().isLightMode(this);
  // The card is built for one theme, so it is made anew just when the theme has changed.
  if (_routeCard && _routeCardLight != light) _buildDistanceContainer(light, false);
  updateRouteLayer();
}

// The key names the theme: while it stays the same the existing view is kept with its camera, and
// a switch from light to dark brings a new view.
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
  // Stops here for a kept view; going on would connect its signals a second time.
  if (view == before) return;
  // A new view has not reported a camera yet, so zoom taps wait.
  _isMapReady = false;
  // Ready on the first camera change; a tap rebuilds the markers, a camera move never does.
  connect(view, &TileMapView::cameraChanged, this, [this] { _isMapReady = true; });
  connect(view, &TileMapView::tapped, this, [this] { rebuildMarkers(); });
  connect(view, &TileMapView::markerTapped, this, &MovexaMapsPage::markerTapped);
  rebuildMarkers();
}

// Empties the route state first, so that layoutLayers() no longer sees a preview and shows the
// filter sheet again.
void MovexaMapsPage::_onClearRoute() {
  _routePoints.clear();
  _trafficSegments = Json::array();
  _routeInfo.reset();
  _isRouteVisible = false;
  if (_selectRouteButton) _selectRouteButton->hide();
  if (_routeCard) {
    // Hidden at once because deleteLater() waits for the event loop; the pointer is cleared so
    // that nothing uses the card meanwhile.
    _routeCard->hide();
    _routeCard->deleteLater();
    _routeCard = nullptr;
  }
  layoutLayers();
  scheduleRebuild();
  hideDockNotifier().setValue(false);
}

}  // namespace tellumo::app

#include "moc_movexa_maps_page.cpp"
