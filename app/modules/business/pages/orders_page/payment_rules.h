#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "tellumo/engine/json.h"

// The rules of paying the driver: the shipping payment's body, the waiting charges and their
// invoice.
namespace tellumo::app::orders {

// "1h 2m", "59m 59s", "0s".
[[nodiscard]] QString formatSeconds(qint64 seconds);

struct WaitingCharges {
  double total = 0;
  qint64 seconds = 0;
  bool paid = false;
};
[[nodiscard]] WaitingCharges waitingChargesOf(const Json& order);

// The shipping cost from a record's text form; none when missing or unreadable.
[[nodiscard]] std::optional<double> shippingCostOf(const Json& record);
// The acceptance reply's cost: `shipping_cost`, else `shippingCost`.
[[nodiscard]] std::optional<double> acceptanceShippingCost(const Json& driverAcceptance);

// The pay-shipping body for the selection ("wallet" or "saved_" + id), in its member order.
[[nodiscard]] Json payShippingBody(const QString& sellerUsername, const QString& selection);

// The invoice's label and value rows, in order; `today` is the date the invoice shows.
struct InvoiceRow {
  QString key;  // text key (its English text is the fallback)
  QString value;
};
[[nodiscard]] QList<InvoiceRow> invoiceRows(const Json& order, qint64 totalSeconds,
                                            const QDate& today,
                                            const std::function<QString(double)>& formatCurrency);
// `order_id`, else `id`, else empty.
[[nodiscard]] QString invoiceOrderNumber(const Json& order);

}  // namespace tellumo::app::orders
