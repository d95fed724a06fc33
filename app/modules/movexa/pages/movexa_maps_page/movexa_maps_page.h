#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/route_preview_rules.h"
#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class KeyedMapHost;
class QuillonButton;
struct AuctionSheetData;
class MapControlColumn;
class MapFilterSheet;
class QuillonAnimatedValue;
class RebuildSchedule;
class MapController;
class RouteCard;
class TileMapView;
namespace movexamap {
struct MarkerInputs;
}

// The driver's Map tab: open orders and running auctions around the driver on a tile map.
// Constructed without arguments, as the driver frame makes all its tabs. Loads fail quietly.
class MovexaMapsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaMapsPage(QWidget* parent = nullptr);
  ~MovexaMapsPage() override;

  // What the map shows now (recomputed on every call).
  [[nodiscard]] Json filteredOrders() const;
  [[nodiscard]] Json filteredAuctions() const;
  [[nodiscard]] Json mergedAuctions() const;

  [[nodiscard]] const Json& orders() const { return _orders; }
  [[nodiscard]] const Json& auctions() const { return _auctions; }
  [[nodiscard]] const Json& driverVehicles() const { return _driverVehicles; }
  [[nodiscard]] std::optional<LatLng> currentPosition() const { return _currentPosition; }
  [[nodiscard]] double searchRadiusKm() const { return _searchRadiusKm; }
  [[nodiscard]] const movexamap::ProductPositions& productCoordinates() const {
    return _productCoordinates;
  }
  [[nodiscard]] bool timersRunning() const;
  [[nodiscard]] TileMapView* mapView() const;
  [[nodiscard]] MapFilterSheet* filterSheet() const { return _filterSheet; }
  [[nodiscard]] MapControlColumn* mapControls() const { return _controls; }
  [[nodiscard]] const std::optional<Json>& selectedAuction() const { return _selectedAuction; }
  [[nodiscard]] double sheetHeight() const { return _sheetHeight; }
  [[nodiscard]] bool isSheetExpanded() const { return _isSheetExpanded; }
  [[nodiscard]] int mapHeight() const;
  [[nodiscard]] QString priceMode() const { return _priceMode; }
  [[nodiscard]] std::optional<qint64> selectedVehicleId() const { return _selectedVehicleId; }
  [[nodiscard]] std::optional<int> selectedSectionIndex() const { return _selectedSectionIndex; }
  [[nodiscard]] const Json& vehicleSections() const { return _vehicleSections; }
  [[nodiscard]] double pickupToDeliveryKm() const { return _pickupToDeliveryKm; }
  // The select-route button of a previewed auction (hidden while none is previewed).
  [[nodiscard]] QuillonButton* selectRouteButton() const { return _selectRouteButton; }
  // The route preview: whether one is shown, its summary, points, card and drawing.
  [[nodiscard]] bool isRouteVisible() const { return _isRouteVisible; }
  [[nodiscard]] const std::optional<Json>& routeInfo() const { return _routeInfo; }
  [[nodiscard]] const std::vector<LatLng>& routePoints() const { return _routePoints; }
  [[nodiscard]] RouteCard* routeCard() const { return _routeCard; }
  [[nodiscard]] std::optional<double> routeDrawingProgress() const { return _routeDrawingProgress; }
  [[nodiscard]] const movexamap::RouteLineCache& routeLineCache() const { return _routeLineCache; }
  [[nodiscard]] bool isCameraAnimating() const { return _cameraAnimations > 0; }
  // The route lines as the map draws them now (from the cache while nothing changed).
  [[nodiscard]] const std::vector<MapPolyline>& _buildTrafficAwarePolylines();
  // The duration text of the route card.
  [[nodiscard]] static QString _formatRouteDuration(double minutes);
  // The driver's acceptances, one list for the whole process.
  [[nodiscard]] static Json& acceptedOrders();

  // Shortens the 30-s refreshes and the 200-ms pause between product fetches.
  static void setTimingForTesting(int refreshMs, int productPauseMs);

 Q_SIGNALS:
  // After every finished load (tests wait for it).
  void loadFinished(const QString& which);
  // The auction sheet was asked for (a marker, a cluster-sheet row) with this record and
  // pickup position.
  void auctionSheetRequested(const tellumo::Json& auction, const tellumo::app::LatLng& position);
  // The auction sheet's Show Route: the route preview of this auction from this pickup.
  void routePreviewRequested(const tellumo::Json& auction, const tellumo::app::LatLng& position);
  // A bid was answered (accepted or not), or could not be sent.
  void bidFinished(bool accepted);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> _initializeMapsAccess();
  QCoro::Task<bool> _hasPayoutAccountConfigured();
  QCoro::Task<void> _loadOrders();
  QCoro::Task<void> _loadAcceptedOrders();
  QCoro::Task<void> _loadAuctions();
  QCoro::Task<void> _loadDriverVehicles();
  QCoro::Task<void> _loadVehiclesForUser(QString username);
  QCoro::Task<void> _enrichOrdersInBackground(Json orders);
  QCoro::Task<void> _fetchProductCoordinatesAsync(qint64 productId);
  QCoro::Task<void> _getCurrentLocation();
  void _loadMapSettings();
  void _onClearRoute();
  void _zoomMap(int step);
  QCoro::Task<void> _showCurrentLocation();
  QCoro::Task<void> _showSettingsModal();
  void _saveMapSettings();

  // The layers above the map (maps_page_view.cpp).
  void buildOverlays();
  void toggleSheet();
  void filtersChanged();
  void applySheetState();
  void layoutLayers();
  void sizeChanged();
  void updateSheetCounts(const Json& orders);

  void scheduleRebuild();
  void rebuild();
  void showMap();
  void rebuildMarkers();
  // Markers (maps_page_markers.cpp).
  void markerTapped(const QString& key);
  void orderMarkerTapped(const Json& order);
  QCoro::Task<void> _showClusterModal(Json orders);
  void _showAuctionModal(const Json& auction, LatLng position);
  // Bids (maps_page_bid.cpp).
  QCoro::Task<void> _prepareAuctionSheet(Json auction, LatLng position);
  QCoro::Task<double> _auctionDistanceKm(Json auction, std::optional<Json> delivery);
  // Route preview (maps_page_route.cpp).
  QCoro::Task<void> _showRouteForAuction(Json auction, LatLng position);
  void _startRouteDrawingAnimation();
  QCoro::Task<void> _animateCameraToRoute(std::vector<LatLng> points);
  void _buildDistanceContainer(bool isLight, bool enter);
  void closeRoutePreview();
  void updateRouteLayer();
  void placeRouteCard();
  QWidget* _buildSelectRouteButton(bool isLight);
  void placeSelectRouteButton();
  QCoro::Task<void> _showVehicleSelectionModal(bool isLight);
  QCoro::Task<void> _showVehicleCapacityConfirmation(bool isLight);
  QCoro::Task<void> _showSectionSelectionModal(bool isLight);
  void _loadVehicleSectionsFromData(const Json& vehicle);
  QCoro::Task<void> _showPriceInputModal(bool isLight);
  QCoro::Task<void> _onPriceSubmitted(qint64 priceCents, qint64 cleaningCents, QString mode);
  QCoro::Task<bool> _submitBid(qint64 auctionId, std::optional<double> cleaningPrice,
                               QString priceMode, std::optional<int> sectionIndex,
                               std::optional<QString> sectionName, double amount,
                               std::optional<qint64> vehicleId);
  QCoro::Task<void> _showSplitBidSuccessSheet(bool isLight, Json overflowAuctionId,
                                              Json overflowOrderId, QString unit, double amount,
                                              double overflowAmount);
  [[nodiscard]] double clusterZoom() const;
  [[nodiscard]] movexamap::OrderFilter orderFilter() const;
  [[nodiscard]] movexamap::AuctionFilter auctionFilter() const;
  // The merge of `_orders` and `_auctions`, made again only after either changes.
  [[nodiscard]] std::shared_ptr<const Json> mergedShared() const;

  QPointer<MapController> _mapController;
  KeyedMapHost* _mapHost = nullptr;
  Json _orders = Json::array();
  Json _auctions = Json::array();
  Json _driverVehicles = Json::array();
  bool _isLoadingVehicles = false;
  std::optional<LatLng> _currentPosition;
  bool _isMapReady = false;
  double _searchRadiusKm = 75;
  double _minPriceFilter = 0;
  double _maxPriceFilter = 50000;
  std::optional<QString> _selectedWagonType;
  std::optional<QString> _selectedIncoterm;
  bool _lastIsLightMode = true;
  bool _isRouteVisible = false;
  std::optional<Json> _routeInfo;
  std::vector<LatLng> _routePoints;
  Json _trafficSegments = Json::array();
  movexamap::ProductPositions _productCoordinates;
  QSet<qint64> _productFetchesInFlight;
  QTimer* _locationTimer = nullptr;
  QTimer* _auctionTimer = nullptr;
  int _clearRouteListener = 0;
  RebuildSchedule* _rebuildSchedule = nullptr;
  // What the painted cluster and auction markers stand for, by marker key.
  QHash<QString, Json> _markerRecords;  // clusters' orders
  // Auction pills' records, members of `_markerSource` (the merge the markers were built from).
  QHash<QString, const Json*> _auctionRecords;
  std::shared_ptr<const Json> _markerSource;
  mutable std::shared_ptr<const Json> _merged;
  // Pill amounts as shown, by US dollar value, for the currency and number format in `_pillAmountStyle`.
  QHash<double, QString> _pillAmounts;
  QString _pillAmountStyle;
  std::unique_ptr<movexamap::MarkerInputs> _markerInputs;  // what the last rebuild read
  QHash<QString, QPointer<QWidget>> _orderMarkers;
  std::optional<Json> _selectedAuction;
  QString _priceMode = QStringLiteral("total");
  double _pickupToDeliveryKm = 0;
  std::optional<qint64> _selectedVehicleId;
  Json _vehicleSections = Json::array();
  std::optional<int> _selectedSectionIndex;
  QuillonButton* _selectRouteButton = nullptr;
  QVariantAnimation* _routeDrawingController = nullptr;
  std::optional<double> _routeDrawingProgress;
  movexamap::RouteLineCache _routeLineCache;
  RouteCard* _routeCard = nullptr;
  bool _routeCardLight = true;
  int _cameraAnimations = 0;
  double _sheetHeight = 110;
  bool _isSheetExpanded = false;
  bool _isSheetDragging = false;
  MapFilterSheet* _filterSheet = nullptr;
  MapControlColumn* _controls = nullptr;
  QuillonAnimatedValue* _sheetAnimation = nullptr;
  QuillonAnimatedValue* _mapHeightAnimation = nullptr;
};

}  // namespace tellumo::app
