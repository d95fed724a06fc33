#pragma once

#include <QColor>
#include <QDateTime>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/movexa/navigation_modal/navigation_types.h"
#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

class QTimer;
class QVariantAnimation;
class QWidget;

namespace tellumo::app {

class AppLocalizations;
class BoolValueNotifier;
enum class QuillonGlyph;
struct MapPolyline;
struct NavigationLineCache;
class Geolocation;
class MapController;
class QrScannerController;
class TextValueNotifier;

// One value an animation controller drives: `from` to `to` over the part [begin, end] of the
// controller's run, through `curve`.
struct NavigationCurve {
  double from = 0;
  double to = 1;
  double begin = 0;
  double end = 1;
  QEasingCurve::Type curve = QEasingCurve::Linear;

  [[nodiscard]] double at(double controllerValue) const;
};

// Calls into later stages of the screen (session save, live status, completion, status sync,
// last-mile suggestions). Unset ones do nothing; tests set them to record the calls.
struct NavigationHooks {
  std::function<void()> saveNavigationState;
  std::function<void(bool force)> updateLiveActivity;
  std::function<void()> triggerCompletionAnimation;
  // The order's backend status, applied by the hook itself; none when unknown.
  std::function<QCoro::Task<std::optional<QString>>(QString orderId)> checkOrderStatus;
  std::function<void()> checkLastMileOpportunities;
};

// The navigation screen's state: every field of the run, the route, the stop and the timers,
// declared once. The screen's widget owns and draws it; the operations of route guidance and
// of the stop workflow are its members, in files by area. Shared records are held by pointer,
// so what the screen writes into them the order board sees.
class NavigationModalState final : public QObject {
  Q_OBJECT

 public:
  explicit NavigationModalState(QObject* parent = nullptr);
  ~NavigationModalState() override;

  // --- The screen's arguments.
  std::shared_ptr<Json> order;
  std::function<void()> onNavigationStarted;
  std::function<void()> onNavigationCompleted;
  // The widget sheets and banners open over, and whose localization the texts follow.
  QPointer<QWidget> context;

  // "Still shown": false once dispose() ran.
  [[nodiscard]] bool mounted() const { return !_disposed; }
  // Cancels the timers and releases the controllers; saves nothing. Runs once.
  void dispose();
  // Runs `change` and announces it (a rebuild); nothing once disposed.
  void setState(const std::function<void()>& change);

  NavigationHooks hooks;
  void _saveNavigationState();
  void _updateLiveActivity(bool force = false);
  void _triggerCompletionAnimation();
  [[nodiscard]] QCoro::Task<std::optional<QString>> _checkOrderStatus(QString orderId);
  void _checkLastMileOpportunities();

  // The screen's order id: `order_id` of `order`, else `id`, as text (empty without one).
  [[nodiscard]] QString screenOrderId() const;
  // The texts of the context's language (English without one).
  [[nodiscard]] const AppLocalizations& _l10n() const;

  // --- Route geometry helpers.
  [[nodiscard]] static double _calculateDistance(LatLng a, LatLng b);
  [[nodiscard]] static double _calculateBearing(LatLng from, LatLng to);
  [[nodiscard]] static QString _formatDuration(int minutes);
  [[nodiscard]] static std::vector<LatLng> _generateSimpleRoute(LatLng start, LatLng end);
  // New simulated colours for the present route points.
  void _generateTrafficColors();

  // --- The route service. Metres and seconds.
  struct RouteMetrics {
    std::vector<LatLng> points;
    double distance = 0;
    double duration = 0;
  };
  // The road route with turn steps into the route fields; empty on success, else the failure
  // text. With a `build` other than 0 nothing is written once a newer build has started.
  [[nodiscard]] QCoro::Task<QString> _fetchRealRoute(LatLng start, LatLng end, int build = 0);
  [[nodiscard]] QString _convertOSRMInstruction(const QString& type,
                                                const QString& instruction) const;
  // One leg of a run; the approximate route when the service gives none.
  [[nodiscard]] QCoro::Task<std::vector<LatLng>> _fetchRoutePoints(LatLng start, LatLng end);
  // One leg with its totals; the approximate route at 60 km/h when the service gives none.
  [[nodiscard]] QCoro::Task<RouteMetrics> _fetchRouteWithMetrics(LatLng start, LatLng end);

  // --- Route building: the builder for the present situation, and the map's lines.
  QCoro::Task<> _generateRoute();
  // Kept from one call to the next: a call with the same inputs builds nothing, and one whose
  // progress moved builds only the lines around the driver.
  [[nodiscard]] const std::vector<MapPolyline>& _buildTrafficAwarePolylines() const;
  QCoro::Task<> _generateRouteWithoutGPS();
  QCoro::Task<> _generateMultiOrderRouteWithoutGPS();
  QCoro::Task<> _generateFullPreviewRoute();
  QCoro::Task<> _generateMultiOrderFullRoute();

  // --- The position loop.
  QCoro::Task<> _startLocationTracking();
  QCoro::Task<> _getCurrentLocation();
  void _updateNavigationProgress();
  void _updateCurrentDistanceAndTime();
  QCoro::Task<> _updateOrderLocation(QString orderId);
  [[nodiscard]] double _calculateDistanceToNextManeuver() const;
  // The loop's period; tests shorten it before the loop starts.
  int _locationTickIntervalMs = 2000;
  // Ticks of the loop so far (the first is 1).
  int _locationTick = 0;
  void _onLocationTick();

  // --- The instruction card.
  [[nodiscard]] QString _getCurrentInstruction();
  [[nodiscard]] static std::pair<QString, QString> _parseInstructionDistance(const QString& text);
  [[nodiscard]] QuillonGlyph _getNavigationIcon();

  // --- The camera.
  void _centerMapOnRoute();
  void _centerMapOnMultiOrderRoute();
  void _zoomToNavigationView();
  void _centerOnMyLocation();

  // The current order's status (else the screen order's), lower case; empty when absent.
  [[nodiscard]] QString _orderStatus() const;
  // Index of the route point nearest to `p`; the first of equally near ones.
  [[nodiscard]] std::size_t _nearestRoutePointIndex(LatLng p) const;
  // Metres from `p` to the nearest segment of the route (to its point for a one-point route).
  [[nodiscard]] double _distanceFromRoute(LatLng p) const;
  // The guidance route's instructions when it fell back to the approximate route.
  [[nodiscard]] QStringList _offlineGuidanceInstructions(double km) const;
  // Straight-line arrival minutes for `metres`, at least 1.
  [[nodiscard]] static double _minutesForStraightDistance(double metres);

  // --- Run and orders.
  NavigationPhase _currentPhase = NavigationPhase::toPickup;
  std::shared_ptr<Json> _currentOrder;
  std::vector<std::shared_ptr<Json>> _allOrders;
  bool _isMultiOrderMode = false;
  std::vector<LatLng> _pickupLocations;
  std::vector<LatLng> _deliveryLocations;
  int _currentPickupIndex = 0;
  int _currentDeliveryIndex = 0;
  std::vector<Json> _completedDeliveries;
  std::optional<QString> _multiOrderSessionId;
  bool _restoredFromDatabase = false;
  bool _navigationStarted = false;

  // --- Positions and route.
  std::optional<LatLng> _currentLocation;
  LatLng _pickupLocation;
  LatLng _deliveryLocation;
  std::vector<LatLng> _routePoints;
  QStringList _routeInstructions;
  int _currentInstructionIndex = 0;
  std::vector<QColor> _trafficColors;
  int _routeProgressIndex = 0;
  double _currentBearing = 0;
  NavigationMode _navigationMode = NavigationMode::online;
  bool _isLoadingRoute = false;
  QString _estimatedArrival = QStringLiteral("Loading...");
  QString _totalDistance = QStringLiteral("Loading...");
  bool _isFetchingPreviewMetrics = false;
  bool _previewMetricsLoaded = false;
  QString _selectedMapApp = QStringLiteral("none");

  // --- Stop flags and scanning.
  bool _showArrivedButton = false;
  bool _showSecurityCode = false;
  QString _securityCode;
  bool _showScanner = false;
  bool _isProcessingScan = false;
  QString _scanStatusMessage;
  BoolValueNotifier* _scanProcessingNotifier = nullptr;
  TextValueNotifier* _scanMessageNotifier = nullptr;
  std::function<void()> _closeScannerSheet;
  QPointer<QrScannerController> _scannerController;
  bool _isPickupSheetOpen = false;
  bool _isDeliverySheetOpen = false;
  bool _scanSheetRestored = false;
  QString _scanPhase = QStringLiteral("waiting");
  std::optional<QDateTime> _sellerCheckInAt;
  std::optional<QDateTime> _sellerCheckOutAt;
  std::optional<QDateTime> _buyerCheckInAt;
  std::optional<QDateTime> _buyerCheckOutAt;
  bool _buyerCheckInSeen = false;
  bool _buyerCheckOutSeen = false;
  bool _isCompletingDelivery = false;

  // --- Waiting and loading time.
  std::optional<QDateTime> _waitingStartTime;
  int _waitingElapsedSeconds = 0;
  int _waitingFreeMinutes = 15;
  double _waitingRatePerHour = 25.0;
  double _totalWaitingCharges = 0.0;
  bool _freeTimeWarningShown = false;
  bool _freeTimeExpiredShown = false;
  bool _freeTimeExpiredNotified = false;
  bool _waitingSettingsLoading = false;
  std::optional<QDateTime> _loadingStartTime;
  int _loadingElapsedSeconds = 0;

  // --- Timers: none until started; dispose() cancels them.
  QPointer<QTimer> _locationTimer;
  QPointer<QTimer> _waitingTimer;
  QPointer<QTimer> _loadingTimer;
  QPointer<QTimer> _deliveryPollingTimer;

  // --- Housekeeping.
  MapController* _mapController = nullptr;
  bool _isClosing = false;
  bool _showLastMileSuggestion = false;
  std::shared_ptr<Json> _lastMileSuggestion;
  std::optional<QDateTime> _lastLastMileCheck;

  // --- Animation controllers (progress 0 to 1) and the values they drive.
  QVariantAnimation* _pulseController = nullptr;
  QVariantAnimation* _completionController = nullptr;
  QVariantAnimation* _securityCodePanelController = nullptr;
  QVariantAnimation* _scanSuccessController = nullptr;
  static constexpr NavigationCurve _pulseAnimation{0.8, 1.2, 0, 1, QEasingCurve::InOutCubic};
  static constexpr NavigationCurve _completionScaleAnimation{0, 1, 0.0, 0.6,
                                                             QEasingCurve::OutElastic};
  static constexpr NavigationCurve _completionFadeAnimation{0, 1, 0.0, 0.4, QEasingCurve::OutQuad};
  static constexpr NavigationCurve _checkmarkAnimation{0, 1, 0.4, 0.8, QEasingCurve::InOutCubic};
  static constexpr NavigationCurve _confettiAnimation{0, 1, 0.6, 1.0, QEasingCurve::OutQuad};
  static constexpr NavigationCurve _securityCodeScaleAnimation{0.8, 1.0, 0, 1,
                                                               QEasingCurve::OutCubic};
  static constexpr NavigationCurve _securityCodeFadeAnimation{0, 1, 0, 1, QEasingCurve::OutQuad};
  static constexpr NavigationCurve _scanSuccessScaleAnimation{0, 1, 0, 1, QEasingCurve::OutElastic};
  static constexpr NavigationCurve _scanSuccessFadeAnimation{0, 1, 0, 1, QEasingCurve::OutQuad};
  // The present value of a controller (0 before it ran).
  [[nodiscard]] static double progressOf(const QVariantAnimation* controller);

  // The position service the loop asks.
  Geolocation* _geolocation = nullptr;

 Q_SIGNALS:
  // A state change: the screen rebuilds.
  void changed();

 private:
  QCoro::Task<> _generateDirectDeliveryRoute();
  QCoro::Task<> _generateGuidanceRoute();
  void _startPositionWait();
  QCoro::Task<> _fetchTripFigures(LatLng here);
  QCoro::Task<> _reportOrderStatus(QString orderId);
  void _scheduleInstructionCheck();
  [[nodiscard]] LatLng _instructionDestination() const;
  void _applyArrivedButtonRule(double d);

  bool _disposed = false;
  mutable std::shared_ptr<NavigationLineCache> _lineCache;

 public:
  // The route build that started last; an earlier one that ends later writes nothing.
  int _routeBuild = 0;
};

}  // namespace tellumo::app
