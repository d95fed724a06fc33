#pragma once

#include <QColor>
#include <QDateTime>
#include <QEasingCurve>
#include <QList>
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

#include "modules/movexa/navigation_modal/guidance_start.h"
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
struct QrDetection;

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

// Calls into other stages of the screen. A set hook replaces the operation (tests record or
// script the calls with them); an unset one does nothing, or runs the operation where this
// state has it.
struct NavigationHooks {
  std::function<void()> saveNavigationState;
  std::function<void(bool force)> updateLiveActivity;
  std::function<void()> triggerCompletionAnimation;
  // The order's backend status, applied by the hook itself; none when unknown.
  std::function<QCoro::Task<std::optional<QString>>(QString orderId)> checkOrderStatus;
  std::function<void()> checkLastMileOpportunities;

  // --- Operations of the screen that the stop workflow calls (the screen sets them).
  std::function<QCoro::Task<>()> showDeliveryBottomSheet;
  std::function<void()> stopDeliveryPolling;
  // The delivered record of an order; the failure's text, none on success.
  std::function<QCoro::Task<std::optional<QString>>(Json orderId)> markOrderAsDelivered;
  std::function<void(QString status)> synchronizeUIWithDatabaseStatus;
  // Makes the scanner's controller (tests hand in one over a fake frame source); unset: the
  // default camera.
  std::function<QrScannerController*(QObject* parent)> makeScannerController;
};

// The named times of one check-in and check-out record; only the set ones are sent.
struct CheckinCheckoutTimes {
  std::optional<QDateTime> sellerCheckIn;
  std::optional<QDateTime> sellerCheckOut;
  std::optional<QDateTime> buyerCheckIn;
  std::optional<QDateTime> buyerCheckOut;
};

// The labels and accent of the vehicle section card: loading at a pickup, unloading at a
// delivery.
struct VehicleSectionCardLabels {
  QString titleKey = QStringLiteral("loadInSection");
  QString hintKey = QStringLiteral("openSectionLoad");
  QColor accent = QColor(0x4C, 0xAF, 0x50);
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

  // ===== Stop workflow: the session record, clearing, start-up helpers, the security code,
  // the pickup sheet, the two scans with their timers, and the hand-over. Bodies in
  // navigation_session_*.cpp, navigation_clearing.cpp, navigation_startup.cpp,
  // navigation_security_code.cpp, pickup_sheet*.cpp, navigation_scans.cpp, navigation_handover.cpp.

  // --- The session record (backend copy and local copy).
  QCoro::Task<> _saveNavigationState();
  void _saveNavigationStateToSharedPreferences();
  [[nodiscard]] static std::vector<LatLng> _simplifyRouteForAPI(const std::vector<LatLng>& points);
  // The signed-in driver's id; none when neither the preferences nor the token name one.
  [[nodiscard]] QCoro::Task<std::optional<qint64>> _getDriverId();
  // None when a multi-order id is needed and cannot be made (no driver id).
  [[nodiscard]] QCoro::Task<std::optional<QString>> _getSessionId();
  [[nodiscard]] QCoro::Task<std::optional<QString>> _getOrCreateMultiOrderSessionId();
  // The save's skip rule, and the started value both copies carry.
  [[nodiscard]] bool _navigationSaveSkipped() const;
  [[nodiscard]] bool _navigationStartedValue() const;
  // The 39-key backend copy and the 26-key local copy of the present state.
  [[nodiscard]] Json _navigationRecord(const QString& sessionId, qint64 driverId) const;
  [[nodiscard]] Json _localNavigationCopy() const;
  // The scan phase, timer and check-in keys both copies end with, in their order.
  void _putStopTimes(Json& into) const;

  // --- Clearing old sessions at start, and the in-memory reset.
  QCoro::Task<> _checkAndClearSessionsIfNeeded(Json orderId);
  QCoro::Task<> _clearAllMultiOrderSessions();
  QCoro::Task<> _clearDatabaseSessionsAsync();
  void _resetNavigationState();
  void _checkPreLoadedNavigationState();
  // Set by the start routine once its restore has begun: a clearing that ends later leaves the
  // in-memory run alone (preferences and backend are still cleared).
  bool _startupRestoreBegun = false;
  int _sessionCheckTimeoutMs = 5000;
  int _sessionClearTimeoutMs = 3000;

  // --- Start-up helpers.
  // The board's own records of a batch's `batch_orders`, when it handed them over: the run
  // writes into them (codes, statuses) and the board sees it.
  std::vector<std::shared_ptr<Json>> batchOrders;
  // The batch's orders: `batchOrders` when it matches `batch_orders`, else copies of its entries.
  [[nodiscard]] std::vector<std::shared_ptr<Json>> _batchOrderRecords() const;
  void _setupAnimations();
  void _initializeMultiOrderModeSync();
  // Asks for the multi-order session id and keeps it when it comes.
  QCoro::Task<> _keepMultiOrderSessionId();
  void _extractAllLocations();
  void _restoreActiveScanSheetIfNeeded();

  // --- The order's security code.
  [[nodiscard]] QString _extractSecurityCodeFromOrder();
  QCoro::Task<> _loadSecurityCodeFromDatabase();
  [[nodiscard]] QCoro::Task<bool> _loadSecurityCodeFromDatabaseForCurrentOrder(Json orderId);
  [[nodiscard]] static std::optional<QString> _normalizedDepartmentValue(const Json& value);
  int _orderRequestTimeoutMs = 5000;

  // --- The pickup sheet and the cards the delivery sheet shares.
  QCoro::Task<> _showPickupBottomSheet();
  [[nodiscard]] QWidget* _buildScanPhaseStatusCard(bool light, bool forDelivery);
  [[nodiscard]] QWidget* _buildWaitingTimeCard(bool light);
  [[nodiscard]] QWidget* _buildLoadingTimerCard();
  // Null when the order names no section.
  [[nodiscard]] QWidget* _buildVehicleSectionCard(const Json& order, bool light,
                                                  const VehicleSectionCardLabels& labels = {});
  [[nodiscard]] static QString _formatWaitingTime(int seconds);
  [[nodiscard]] static QString _formatClock(const std::optional<QDateTime>& time);
  // The pickup sheet's order: the entry at the current pickup index in a multi-order run,
  // else the screen's order.
  [[nodiscard]] std::shared_ptr<Json> _pickupSheetOrder() const;
  // The cards' refresh period; tests shorten it.
  int _cardRefreshIntervalMs = 1000;

  // --- The scanner and the two scans, the loading timer and the charges.
  QCoro::Task<> _showQRCodeScanner();
  void _onQRCodeDetected(const QList<QrDetection>& codes);
  QCoro::Task<> _validateQRCodeWithDatabase();
  void _onQRCodeValidationFailure(const QString& message);
  QCoro::Task<> _onQRCodeValidationSuccess();
  QCoro::Task<> _updateOrderStatusToPickedUp();
  void _startLoadingTimer();
  void _stopLoadingTimer();
  void _stopWaitingTimer();
  // A new stop: its waiting and loading start from nothing (the timers stopped first).
  void _resetStopTimes();
  void _calculateWaitingCharges();
  QCoro::Task<> _saveWaitingTimeToOrder(QString phase);
  QCoro::Task<> _saveLoadingTimeToOrder(QString phase);
  QCoro::Task<> _saveCheckinCheckout(CheckinCheckoutTimes times);
  void _showCameraErrorSheet(const QString& error);
  // The stop's order id: the current order's `order_id`, else `id`, else the screen order's;
  // null without one.
  [[nodiscard]] Json _stopOrderId() const;
  // The code taken from the last detection, while it is verified.
  QString _takenCode;
  // The success mark's fade and scale as the scanner sheet reads them, following
  // `_scanSuccessController`.
  QVariantAnimation* _scanSuccessFade = nullptr;
  QVariantAnimation* _scanSuccessScale = nullptr;
  void _resetScanSuccess();
  // The shared steps of a check-in scan (waiting saved, loading started, the time recorded)
  // and of a check-out scan (loading saved, `verified` shown), at the seller or the buyer;
  // false once the screen has gone.
  QCoro::Task<bool> _recordCheckInScan(bool buyer);
  QCoro::Task<bool> _recordCheckOutScan(bool buyer, QString verified);
  // Delays of the scan steps; tests shorten them.
  int _scannerReleaseDelayMs = 30;
  int _scanVerifyDelayMs = 800;
  int _scanRearmDelayMs = 2000;
  int _checkInCloseDelayMs = 350;
  int _checkOutDelayMs = 600;
  int _deliveryRearmDelayMs = 900;
  int _loadingTickIntervalMs = 1000;

  // --- Leaving the pickup, the next pickup, the delivery scans and the completion.
  void _startDeliveryPhase();
  // The route, the figures and (with a position) the camera for a new leg.
  QCoro::Task<> _routeNewLeg(bool freshPosition);
  QCoro::Task<> _sendPickedUpRecord(Json orderId);
  QCoro::Task<> _saveMultiOrderPickupThenProceed();
  QCoro::Task<> _saveDeliveryPhaseStart();
  // The failure's text; none on success.
  [[nodiscard]] QCoro::Task<std::optional<QString>> _markOrderAsPickedUp(Json orderId);
  QCoro::Task<> _saveMultiOrderPickupCompletion();
  void _proceedToNextPickup();
  QCoro::Task<> _onDeliveryQRCodeValidationSuccess();
  QCoro::Task<> _completeCurrentDeliveryAsync();
  // Delay before the camera moves after a new leg's route; tests shorten it.
  int _legCameraDelayMs = 500;

  // ===== End of the stop workflow.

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
  bool _tripFiguresNoted = false;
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
  // A restore reopened a stop sheet before the start had the backend's copy of the run: the
  // sheet says it is loading what it cannot show yet.
  bool _restoredSheetDataPending = false;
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

  // ===== The screen: its start, both restores, arrivals and waiting, the delivery hand-over,
  // the status sync and the end of a run, Go! and the extras. Bodies in navigation_screen_*.cpp
  // and navigation_delivery_sheet.cpp; the widget that draws all of it is NavigationModal.

  // --- Life cycle.
  // The start before the first frame; schedules the start routine after it.
  void initState();
  [[nodiscard]] QString _getNavigationPhaseText() const;
  // Leaves the screen (pops its page); set by the widget.
  std::function<void()> closeScreen;

  // --- Start of a run.
  QCoro::Task<> _loadCoordinatesAndInitialize();
  void _extractOrderLocations();
  QCoro::Task<> _checkAndLoadActiveNavigation();
  // The fresh order list merged into a batch's orders, or into a single order.
  void _mergeFreshBatchData(const Json& list);
  void _mergeFreshSingleData(const Json& list);
  // After the next frame, the route of a run not yet started nor completed.
  void _scheduleStartRoute();
  // The start-up status rule, after the frame; nothing once restored.
  void _applyStartupStatusRule(const QString& status);
  // The end of a run in one update: phase completed, guidance and stop controls off.
  void _enterCompletedPhase();
  // Closes the pickup and delivery sheets the run has open.
  void _closeStopSheets();
  // Without a driver id the screen names no driver and says so once.
  void _reportMissingDriverId();
  // `_getDriverId`, saying so once when there is none.
  [[nodiscard]] QCoro::Task<std::optional<qint64>> _getDriverIdOrSaySo();
  bool _missingDriverIdReported = false;

  // --- Multi-order set-up.
  QCoro::Task<> _initializeMultiOrderMode();
  void _determineOptimalNextPhase();
  QCoro::Task<> _checkAndCombineActiveOrders();
  QCoro::Task<> _combineWithActiveOrders(Json orders);
  QCoro::Task<> _checkForExistingNavigation();
  QCoro::Task<> _loadExistingNavigationState(Json navigation);
  QCoro::Task<> _mergeWithExistingNavigation(Json navigation);
  [[nodiscard]] QCoro::Task<std::optional<Json>> _getOrderData(Json orderId);

  // --- Restore of a saved run.
  QCoro::Task<> _loadNavigationState();
  QCoro::Task<> _loadQuickNavigationState();
  void _restoreTimerState(const Json& record);
  // The local copy of this order brought a started run back; the start-up status rule then keeps
  // it started (the backend, which would say so too, may not have answered).
  bool _restoredFromLocalCopy = false;
  // One UI update with the backend record.
  void _applyNavigationRecord(const Json& navigation);
  // The delivery position of `orderId` from the order list; `second` logs only zero positions
  // and errors.
  QCoro::Task<> _reloadDeliveryCoordinates(Json orderId, bool second = false);
  void _startResumedWaitingTimer();
  void _startResumedLoadingTimer();

  // --- Arrival and waiting.
  QCoro::Task<> _loadWaitingTimeSettings();
  QCoro::Task<> _markAsArrived();
  QCoro::Task<> _markArrivedAtDelivery();
  void _startWaitingTimer();
  // One second of waiting (the new and the resumed timer).
  void _onWaitingTick(bool resumed);
  QCoro::Task<> _saveWaitingStartToOrder(QString phase);
  QCoro::Task<> _saveArrivalStatus();
  QCoro::Task<> _saveArrivalAtDeliveryStatus();
  QCoro::Task<> _saveMultiOrderDeliveryArrival();
  [[nodiscard]] QString _extractSecurityCodeFromCurrentOrder();
  void _showWaitingTimeWarning();
  void _showFreeTimeExpiredNotification();
  QCoro::Task<> _closeNavigation(QPointer<QWidget> buildContext);
  // "Resume Scan": the scan sheet of the current stop again.
  void _reopenActiveScanBottomSheet();
  QCoro::Task<> _saveLoadingProgressToOrder(QString phase);
  // The running waiting ("waiting-time") or loading ("loading-time") of the stop, for the phase.
  QCoro::Task<> _reportRunningTime(QString kind, QString phase);
  // The run's order id (the screen's) as the reports send it (0 without one).
  [[nodiscard]] Json _runOrderIdForReports() const;
  // The waiting timer's period; tests shorten it.
  int _waitingTickIntervalMs = 1000;

  // --- Delivery hand-over.
  QCoro::Task<> _showDeliveryBottomSheet();
  [[nodiscard]] QString _generateDeliveryQRData() const;
  [[nodiscard]] QWidget* _buildVehicleSectionCardForDelivery(const Json& order, bool light);
  void _startDeliveryPolling();
  void _stopDeliveryPolling();
  QCoro::Task<> _checkDeliveryBuyerScanStatus();
  // Closes the open delivery sheet (its Close button).
  std::function<void()> _closeDeliverySheet;
  // The poll's period and its request's time-out; tests shorten them.
  int _deliveryPollIntervalMs = 3000;
  int _deliveryPollTimeoutMs = 5000;

  // --- Status sync and the end of a run.
  [[nodiscard]] QCoro::Task<std::optional<QString>> _checkOrderStatusOnBackend(QString orderId);
  void _synchronizeUIWithDatabaseStatus(QString status);
  // The failure's text; none on success.
  [[nodiscard]] QCoro::Task<std::optional<QString>> _markOrderAsDelivered(Json orderId);
  QCoro::Task<> _saveMultiOrderDeliveryCompletion();
  void _proceedToNextDelivery();
  // The delivery stop after the current one still to visit (the number of stops when none).
  [[nodiscard]] int _nextPendingDeliveryIndex() const;
  // The status check's order: "delivered" moves a run on only for the current stop.
  QString _statusCheckOrderId;
  bool _completionCallbackSent = false;
  int _completionCloseDelayMs = 2000;

  // --- Go! and the extras.
  QCoro::Task<> _startNavigation();
  [[nodiscard]] LatLng _getDestinationForCurrentPhase() const;
  QCoro::Task<> _showMapAppSheet();
  QCoro::Task<> _launchExternalMapApp(QString chosenMapApp, LatLng destination);
  QCoro::Task<> _checkLastMileNow();
  void _declineLastMileOrder();
  QCoro::Task<> _showBidBottomSheet();
  GuidanceStartGuard _goGuard;
  int _goCameraDelayMs = 500;

  // ===== End of the screen.

 Q_SIGNALS:
  // A state change: the screen rebuilds.
  void changed();
  // A second of waiting counted: only the waiting figures changed.
  void waitingTicked();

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
