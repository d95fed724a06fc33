#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class OrdersPage;

// The payment of a driver's shipping: the cost, the saved methods and the wallet, and the
// request. A refused payment keeps the sheet open for another try; one payment at a time.
class DriverPaymentSheet final : public QWidget {
  Q_OBJECT

 public:
  DriverPaymentSheet(OrdersPage* page, Json order, std::optional<double> cost,
                     std::vector<Json> methods, bool dark, QWidget* parent = nullptr);

  void select(const QString& selection);
  QCoro::Task<void> pay();

  [[nodiscard]] const QString& selection() const { return _selected; }
  [[nodiscard]] bool isProcessing() const { return _processing; }
  [[nodiscard]] const QString& errorMessage() const { return _error; }

 private:
  void rebuild();

  QPointer<OrdersPage> _page;
  Json _order;
  QString _orderId;
  std::optional<double> _cost;
  std::vector<Json> _methods;
  bool _dark;
  bool _processing = false;
  QString _error;
  QString _selected = QStringLiteral("wallet");
  QWidget* _body = nullptr;
};

}  // namespace tellumo::app
