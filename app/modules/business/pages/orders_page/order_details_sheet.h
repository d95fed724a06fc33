#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/orders_page/seller_info_rules.h"

#include "tellumo/engine/json.h"

class QScrollArea;

namespace tellumo::app {

class OrdersPage;

// The details of one order in a sheet: the number, the part selector of a split family, the
// status, and the body whose sections follow the shown part. It keeps the records it was opened
// with; the list's reloads do not reach it. Built again on its own state changes only.
class OrderDetailsSheet final : public QWidget {
  Q_OBJECT

 public:
  OrderDetailsSheet(OrdersPage* page, Json opened, std::vector<Json> family, bool isLight,
                    QWidget* parent = nullptr);
  ~OrderDetailsSheet() override;

  [[nodiscard]] const Json& opened() const { return _opened; }
  [[nodiscard]] const std::vector<Json>& family() const { return _family; }
  [[nodiscard]] int currentIndex() const { return _currentIndex; }
  [[nodiscard]] const Json& shown() const { return _family[size_t(_currentIndex)]; }
  [[nodiscard]] const std::vector<Json>& items() const { return _items; }
  [[nodiscard]] int buildCount() const { return _buildCount; }

  // The part selector's action.
  void selectPart(int index);
  // The sheet's state setter: changes its copy of the shown record and builds again.
  void updateShown(const std::function<void(Json&)>& change);

  // The seller information form's values.
  [[nodiscard]] const orders::DateFieldValue& bestBefore() const { return _bestBefore; }
  [[nodiscard]] const orders::DateFieldValue& production() const { return _production; }
  [[nodiscard]] const QString& batchNumber() const { return _batchNumber; }
  [[nodiscard]] const QString& sellerNotes() const { return _sellerNotes; }
  void setFormValues(orders::DateFieldValue bestBefore, orders::DateFieldValue production,
                     QString batch, QString notes);
  // Save & Continue for `record` (the shown part, or the opened order).
  void saveSellerInfo(const Json& record);
  // The date picker of a field (0 best before, 1 production); completes when it closed.
  QCoro::Task<void> pickDate(int field);
  // The delivery-service switch turned to `value`.
  QCoro::Task<void> onShippingSwitchChanged(bool value);

 private:
  void rebuild();
  [[nodiscard]] QWidget* buildHeader();
  [[nodiscard]] QWidget* buildBody();
  [[nodiscard]] QWidget* buildDetailSection(const QString& title, const QList<QWidget*>& rows);
  [[nodiscard]] QWidget* buildInfoDisplayRow(const QString& label, const QString& value, int glyph,
                                             const char* name = nullptr);
  [[nodiscard]] QWidget* buildPickupInformation();
  [[nodiscard]] QWidget* buildShippingMethodCard(bool switchEnabled);
  [[nodiscard]] QWidget* buildTotalAmountCard();
  [[nodiscard]] QWidget* buildSellerInfoSection(const Json& record);
  [[nodiscard]] QWidget* buildSelfShippedWaitingCard();
  [[nodiscard]] QWidget* buildTextField(const QString& label, int glyph, QString* value,
                                        int maxLines, const char* name);
  [[nodiscard]] QWidget* buildDateField(const QString& label, int glyph, int field,
                                        const char* name);
  [[nodiscard]] QWidget* buildSelfShipConfirmation();
  [[nodiscard]] QString formatDate(const QDate& date) const;
  [[nodiscard]] QWidget* buildDriverSection(const QString& orderId);
  QCoro::Task<void> fillDriverSection(QPointer<QWidget> section, QString orderId);
  [[nodiscard]] QWidget* buildDriverAcceptanceSection(const Json& record);
  [[nodiscard]] QWidget* buildLiveTrackingCard();
  void refreshLiveTrackingCard();
  [[nodiscard]] QWidget* buildWaitingChargesSection(const Json& record);
  [[nodiscard]] QWidget* buildContactSection(const std::optional<Json>& driverInfo);
  void refreshContactSection(const std::optional<Json>& driverInfo);

 public:
  // Confirmation, then one transfer of the waiting charges at a time.
  QCoro::Task<void> transferWaitingCharges(double amount);
  void showWaitingInvoice(const Json& record, qint64 totalSeconds, double amount);
  [[nodiscard]] bool isTransferring() const { return _transferring; }

 private:
  QPointer<OrdersPage> _page;
  Json _opened;
  std::vector<Json> _family;
  bool _isLight;
  int _currentIndex = 0;
  std::vector<Json> _items;
  int _buildCount = 0;
  orders::DateFieldValue _bestBefore;
  orders::DateFieldValue _production;
  QString _batchNumber;
  QString _sellerNotes;
  QWidget* _header = nullptr;
  QScrollArea* _scroll;
  // The order this sheet had the page track; the tracking ends with the sheet.
  QString _trackingOrderId;
  QPointer<QWidget> _liveCardHost;
  bool _transferring = false;
  QPointer<QWidget> _contactHost;
};

}  // namespace tellumo::app
