#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_orders_page/order_board_rules.h"
#include "tellumo/engine/json.h"

class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace tellumo::app {

class BoardPager;
class QuillonButton;
class LocalNotifications;
class RebuildSchedule;

// A record shared by the page's lists and the sheets opened from it: sheets write into it.
using OrderRecord = std::shared_ptr<Json>;
using OrderRecords = std::vector<OrderRecord>;

// The driver's Orders tab: accepted orders and the request inbox, fresh every 30 s; accept,
// reject and join orders, request pricing, order details with codes, reports, chat, cleaning
// certificates, and the hand-off of one to three orders to the navigation screen. Constructed
// without arguments, as the driver frame makes all its tabs.
class MovexaOrdersPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaOrdersPage(QWidget* parent = nullptr);
  ~MovexaOrdersPage() override;

  // --- State (read by the view and by tests) ---
  [[nodiscard]] const OrderRecords& allOrders() const { return _allOrders; }
  [[nodiscard]] const OrderRecords& filteredOrders() const { return _filteredOrders; }
  [[nodiscard]] const OrderRecords& driverRequests() const { return _driverRequests; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isLoadingRequests() const { return _isLoadingRequests; }
  [[nodiscard]] std::optional<QString> errorMessage() const { return _errorMessage; }
  [[nodiscard]] const QString& currentFilter() const { return _currentFilter; }
  [[nodiscard]] int selectedTabIndex() const { return _selectedTabIndex; }
  [[nodiscard]] bool hasActiveNavigation() const { return _hasActiveNavigation; }
  [[nodiscard]] OrderRecord activeNavigationOrder() const { return _activeNavigationOrder; }
  [[nodiscard]] bool isHeaderHidden() const { return _isHeaderHidden; }
  [[nodiscard]] bool isMultiSelectMode() const { return _isMultiSelectMode; }
  [[nodiscard]] const orderboard::IdSet& selectedOrderIds() const { return _selectedOrderIds; }
  [[nodiscard]] const orderboard::IdSet& clearedNavigationOrderIds() const {
    return _clearedNavigationOrderIds;
  }
  [[nodiscard]] const orderboard::IdSet& knownRequestIds() const { return _knownRequestIds; }
  [[nodiscard]] const orderboard::IdSet& handledRequestIds() const { return _handledRequestIds; }
  [[nodiscard]] bool hasPolledRequests() const { return _hasPolledRequests; }
  [[nodiscard]] std::optional<std::pair<double, double>> driverPosition() const {
    return _driverPosition;
  }
  [[nodiscard]] double pricePerKm() const { return _pricePerKm; }
  [[nodiscard]] double cleaningCertificatePrice() const { return _cleaningCertificatePrice; }
  [[nodiscard]] bool pricingSettingsLoaded() const { return _pricingSettingsLoaded; }
  [[nodiscard]] bool isLoadingPricingSettings() const { return _isLoadingPricingSettings; }
  [[nodiscard]] bool refreshRunning() const;
  [[nodiscard]] BoardPager* pager() const { return _pager; }

  // --- Operations ---
  QCoro::Task<void> _loadAcceptedOrders();
  QCoro::Task<void> _loadDriverRequests();
  QCoro::Task<void> _loadDriverPricingSettings(bool force = false);
  QCoro::Task<void> _checkActiveNavigation();
  // True or false when the backend or the list answered definitely; none when it could not tell.
  QCoro::Task<std::optional<bool>> _verifyOrderExists(Json orderId);
  QCoro::Task<void> _clearInvalidNavigation(Json orderId);
  QCoro::Task<void> _refreshDriverLocationForRequests();
  QCoro::Task<void> _initRequestNotifications();
  QCoro::Task<void> _acceptRequestOrder(OrderRecord row);
  QCoro::Task<void> _rejectRequestOrder(OrderRecord row);
  QCoro::Task<void> _saveDriverPricingSettings(double cleaningPrice, double pricePerKm,
                                               QString* failure);
  void _changeFilterByIndex(int index);
  void _updateActiveOrderCount();
  void _clearActiveNavigationState();
  [[nodiscard]] OrderRecords _filterOrders(const OrderRecords& orders) const;
  [[nodiscard]] OrderRecords _filterOrdersByType(const QString& filter) const;
  [[nodiscard]] int _getOpenOrdersCount() const;
  [[nodiscard]] bool _isOrderActiveInNavigation(const Json& order) const;
  [[nodiscard]] QString _getSecurityCode(const OrderRecord& order);
  QCoro::Task<void> _loadSecurityCodeFromDatabase(qint64 orderId, OrderRecord order);
  [[nodiscard]] bool _useMilesForPricingInput() const;
  [[nodiscard]] double _kmToSelectedDistancePrice(double pricePerKm) const;
  [[nodiscard]] double _selectedDistancePriceToKm(double price) const;

  // Navigation hand-off.
  void _openNavigationModal(OrderRecord order);
  void _showAddToNavigationDialog(OrderRecord order);
  void _addOrderToExistingNavigation(OrderRecord order, OrderRecords current);
  void _showMultiOrderConfirmation();
  void _startMultiOrderNavigation(OrderRecords orders);
  void _handleNavigationCompleted(OrderRecord navigated);
  void _toggleMultiSelect();
  void _toggleSelection(const Json& orderId);

  // Sheets.
  QCoro::Task<void> _openOrderDetailsModal(OrderRecord order);
  void _showRequestPricingSettingsSheet();
  QCoro::Task<void> _openPricingSettings();
  void _showJoinOrderDialog();
  void _showReportIssueBottomSheet(OrderRecord order);
  void _showTruckAccidentModal(OrderRecord order);
  QCoro::Task<void> _handleIssueReport(OrderRecord order, QString title, QString description);
  QCoro::Task<void> _processTruckAccident(OrderRecord order);
  void _showMessageBottomSheet(OrderRecord order, QString name, QString recipientType);
  QCoro::Task<void> _uploadCleaningCertificate(OrderRecord order);
  QCoro::Task<void> _pickAndUploadCertificate(OrderRecord order, QString scope, bool camera);
  void _viewCleaningCertificate(QString reference);

  // Identity of the loads (user_id, userId, driver_id) and of the actions.
  [[nodiscard]] static std::optional<QString> boardDriverId();
  [[nodiscard]] static QString _getDriverIdForSettings();
  [[nodiscard]] static std::optional<QString> _driverIdOrUsernameForRequestsApi();

  // The foreground seam: the application's state changes arrive here.
  void onApplicationStateChanged(Qt::ApplicationState state);

  // Test hooks: the 30-s refresh, the 500-ms foreground and closing delays, the 300-ms
  // completion delay, the header and card entrance (0 turns animations off); 0 restores.
  static void setTimingForTesting(int refreshMs, int resumeDelayMs, int completionDelayMs,
                                  int closingDelayMs);
  static void setAnimationsForTesting(bool enabled);

  void rebuild();

 Q_SIGNALS:
  // After every finished load or check ("orders", "requests", "pricing", "navigation",
  // "position", "security-code", "details", "join", "accept", "reject").
  void loadFinished(const QString& which);
  void navigationOpened();
  void navigationClosed();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleRebuild();
  void startPage();
  void onRefreshTick();
  void pushNavigation(OrderRecord order, OrderRecords batch);
  void closingSteps();
  // Also tells the frame whether Resume is offered.
  void setHasActiveNavigation(bool active);
  QCoro::Task<void> afterClosing();
  QCoro::Task<void> afterCompletion();
  [[nodiscard]] bool attached() const;
  [[nodiscard]] OrderRecord findIn(const OrderRecords& list, const Json& id) const;
  [[nodiscard]] QWidget* buildOrdersList(const QString& filter);
  [[nodiscard]] QWidget* buildOrderCard(const OrderRecord& order, int position,
                                        const QString& filter);
  [[nodiscard]] QWidget* buildRequestCard(const OrderRecord& row);
  [[nodiscard]] QWidget* buildErrorState();
  [[nodiscard]] QWidget* buildEmptyState(const QString& filter);
  [[nodiscard]] QWidget* buildCleaningCertificateSection(const OrderRecord& order, bool inModal);
  void rebuildPage(int index);
  void updateHeader();
  void updateStartButton();

  OrderRecords _filteredOrders;
  OrderRecords _allOrders;
  OrderRecords _driverRequests;
  orderboard::IdSet _handledRequestIds;
  bool _isLoadingRequests = false;
  std::optional<std::pair<double, double>> _driverPosition;
  bool _isLoading = false;
  std::optional<QString> _errorMessage;
  OrderRecord _activeNavigationOrder;
  bool _hasActiveNavigation = false;
  bool _isHeaderHidden = false;
  QTimer* _refreshTimer = nullptr;
  orderboard::IdSet _clearedNavigationOrderIds;
  bool _isMultiSelectMode = false;
  orderboard::IdSet _selectedOrderIds;
  QString _currentFilter = QStringLiteral("open");
  int _selectedTabIndex = 0;
  bool _isLoadingPricingSettings = false;
  bool _pricingSettingsLoaded = false;
  double _pricePerKm = 1.2;
  double _cleaningCertificatePrice = 25;
  LocalNotifications* _notificationsPlugin = nullptr;
  orderboard::IdSet _knownRequestIds;
  bool _hasPolledRequests = false;

  bool _started = false;
  RebuildSchedule* _rebuildSchedule = nullptr;
  std::vector<bool> _pageDirty = std::vector<bool>(4, true);
  QWidget* _header = nullptr;
  QWidget* _headerInner = nullptr;
  // Kept across header rebuilds while a run can be resumed.
  QPointer<QuillonButton> _resumeButton;
  // What the header shows now; it is made again only when that changes.
  QString _headerShown;
  QVariantAnimation* _headerAnimController = nullptr;
  BoardPager* _pager = nullptr;
  QWidget* _startButtonHost = nullptr;
  QWidget* _content = nullptr;
  QPointer<QWidget> _navigationModal;
};

}  // namespace tellumo::app
