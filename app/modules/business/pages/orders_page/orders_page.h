#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/orders_page/contact_rules.h"
#include "modules/business/pages/orders_page/driver_payment_sheet.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "tellumo/engine/json.h"

class QScrollArea;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace tellumo::app {

class AppSettings;
class LocalizationScope;
class OrdersCardList;
struct QuillonSwipeActionOptions;
class TellumoSliverRefreshControl;

// The seller's Orders tab. The shell creates it on every visit: it reads the orders the seller
// opened before, loads without alerts, then reloads every 30 s while it lives, announcing new
// orders and orders a driver has just accepted. Only the reply of the newest load applies.
class OrdersPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOrderCheckIntervalMs = 30000;
  static constexpr const char* kReadOrderIdsKey = "read_order_ids";

  explicit OrdersPage(QWidget* parent = nullptr);
  ~OrdersPage() override;

  QCoro::Task<void> _loadOrders();
  QCoro::Task<void> _markOrderRead(QString id, Json order);
  // PUT of the seller information; on success closes `sheet` and reloads.
  QCoro::Task<void> _saveSellerInfo(Json order, Json body, QPointer<OrderDetailsSheet> sheet);
  // PATCH of the delivery service; true when the backend took it.
  QCoro::Task<bool> _toggleMovexaShipping(QString orderId, bool enabled);
  // The accepting driver of an order, or none.
  QCoro::Task<std::optional<Json>> _loadDriverAcceptanceInfo(QString orderId);
  // The driver's last position for an order, or none.
  QCoro::Task<std::optional<Json>> _loadDriverLiveLocation(QString orderId);
  // Follows the driver of `orderId` every 10 s; one tracking per page.
  void _startLiveLocationTracking(const QString& orderId);
  // Ends the tracking of `orderId` (any tracking when empty).
  void _stopLiveLocationTracking(const QString& orderId = {});
  void _showLiveLocationModal(QWidget* context, const QString& orderId, bool isLight);
  void _openMessageDialog(const QString& name, const QString& role, orders::RecipientType type,
                          const Json& orderId, bool isLight, const QString& email,
                          const QString& phone);
  QCoro::Task<void> _sendMessage(QString name, QString role, orders::RecipientType type,
                                 Json orderId, QString text);
  [[nodiscard]] QWidget* openMessage() const { return _openMessage; }
  [[nodiscard]] QWidget* openChart() const { return _openChart; }
  void _showRevenueChart(bool isLight);
  [[nodiscard]] QTimer* liveLocationTimer() const { return _liveLocationTimer; }
  [[nodiscard]] const QString& trackedOrderId() const { return _trackedOrderId; }
  [[nodiscard]] const std::optional<Json>& driverLiveLocation() const {
    return _driverLiveLocation;
  }
  [[nodiscard]] QVariantAnimation* pulseAnimation() const { return _pulseController; }
  void _payDriverShipping(const Json& order, bool isLight);
  [[nodiscard]] DriverPaymentSheet* openPayment() const { return _openPayment; }
  // Shortens the 10-second tracking (0: back to the default).
  static void setLiveLocationIntervalForTesting(int ms);

  void setSelectedFilter(const QString& key);
  void togglePin(const QString& id);
  // What a tap on a card does: marks the order read and opens its details.
  void openOrder(int index);

  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] const std::vector<Json>& orders() const { return _orders; }
  [[nodiscard]] double totalRevenue() const { return _totalRevenue; }
  [[nodiscard]] qint64 totalOrders() const { return _totalOrders; }
  [[nodiscard]] const QSet<QString>& readOrderIds() const { return _readOrderIds; }
  [[nodiscard]] const QSet<QString>& pinnedOrderIds() const { return _pinnedOrderIds; }
  [[nodiscard]] const QString& selectedFilter() const { return _selectedFilter; }
  // The orders the list shows now, pinned first.
  [[nodiscard]] std::vector<int> shownOrderIndices() const;
  [[nodiscard]] QTimer* orderCheckTimer() const { return _orderCheckTimer; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] TellumoSliverRefreshControl* refreshControl() const { return _refresh; }
  [[nodiscard]] int loadsFinished() const { return _loadsFinished; }
  // The details sheet opened last, while it is open.
  [[nodiscard]] OrderDetailsSheet* openDetails() const { return _openDetails; }
  [[nodiscard]] int loadsDropped() const { return _loadsDropped; }
  // Runs the content entrance to its end at once (pictures and tests).
  void finishEntranceForTesting();

  // Shortens the 30-second reload (0: back to the default) for pages created afterwards.
  static void setOrderCheckIntervalForTesting(int ms);

 signals:
  void loadFinished();
  void ordersChanged();
  // A new position of the tracked driver (or none after the tracking ended).
  void driverLiveLocationChanged();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _setupAnimations();
  QCoro::Task<void> _loadPersistedReadIds();
  QCoro::Task<void> _startUp();
  QCoro::Task<void> _trackTick(QString orderId);
  void _startOrderCheckTimer();
  void _checkForNewOrders(const std::vector<Json>& received);
  void _checkForNewMovexaAcceptedOrders(const std::vector<Json>& received);
  void _showNewOrderNotification(const QString& customer, const Json& order, double amount);
  void _showMovexaAcceptedNotification(const Json& order);
  void _showOrderDetails(const Json& order, bool isLight);
  QCoro::Task<void> _openPaymentSheet(Json order, bool isLight);
  void _applyEntrance();

  void _rebuild();
  // A change of theme, settings or language: every card is built anew.
  void _restyle();
  void _setSection(int index, QWidget* section);
  void _chainTabOrder();
  [[nodiscard]] QWidget* _buildQuillonHeader(bool isLight, bool large);
  [[nodiscard]] QWidget* _buildRevenueSummary(bool isLight);
  [[nodiscard]] QWidget* _buildFilterChips();
  [[nodiscard]] QWidget* _buildFilteredOrdersOrEmpty(bool isLight);
  [[nodiscard]] QWidget* _buildOrdersList(bool isLight, const std::vector<int>& shown);
  // A row follows the order at `index`; `slot` holds that index for its taps.
  [[nodiscard]] QWidget* _buildOrderRow(int index, bool isLight, std::shared_ptr<int> slot);
  [[nodiscard]] QWidget* _buildOrderCardContent(QWidget* row, bool isLight);
  // Sets the parts of `row` that depend on the record at `index`, adding or dropping parts.
  void _applyOrderRow(QWidget* row, int index, bool isLight);
  [[nodiscard]] QuillonSwipeActionOptions _orderSwipeOptions(const QString& id, bool pinned,
                                                             std::shared_ptr<int> slot);
  [[nodiscard]] QWidget* _buildEmptyState(bool isLight);
  [[nodiscard]] QString _formatDate(const std::optional<QString>& text) const;
  void _watchLocalization();

  AppSettings* _settings;
  QScrollArea* _scroll;
  TellumoSliverRefreshControl* _refresh;
  bool _isLoading = true;
  std::vector<Json> _orders;
  double _totalRevenue = 0;
  qint64 _totalOrders = 0;
  QTimer* _orderCheckTimer = nullptr;
  QTimer* _liveLocationTimer = nullptr;
  QString _trackedOrderId;
  std::optional<Json> _driverLiveLocation;
  QVariantAnimation* _pulseController = nullptr;
  QSet<QString> _pinnedOrderIds;
  QSet<QString> _knownOrderIds;
  QSet<QString> _readOrderIds;
  QString _selectedFilter = QStringLiteral("needs_info");
  QVariantAnimation* _contentAnimController = nullptr;
  double _contentProgress = 0;
  bool _entranceFinished = false;
  // Header, summary, chips, and the list or its empty state, in a column that lives as long as
  // the page.
  QWidget* _content = nullptr;
  QVBoxLayout* _column = nullptr;
  QList<QPointer<QWidget>> _sections;
  // The cards of the list shown now, kept across rebuilds while they look the same.
  QPointer<OrdersCardList> _list;
  quint64 _look = 0;
  quint64 _headerLook = 0;
  bool _builtLight = true;

  // A good load has been applied: alerts compare against it.
  bool _hadGoodLoad = false;
  bool _firstLoadFailed = false;
  // One banner for an expired session until a load succeeds again.
  bool _sessionBannerShown = false;
  quint64 _loadSeq = 0;
  quint64 _appliedSeq = 0;
  int _loadsFinished = 0;
  int _loadsDropped = 0;
  QPointer<LocalizationScope> _scope;
  QPointer<OrderDetailsSheet> _openDetails;
  QPointer<DriverPaymentSheet> _openPayment;
  QPointer<QWidget> _openMessage;
  QPointer<QWidget> _openChart;
};

}  // namespace tellumo::app
