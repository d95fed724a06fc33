#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {
class AppLocalizations;
class AppSettings;
}  // namespace tellumo::app

// The order board's readers of driver order records and request rows, its filters, its money
// entry and its text rules. Nothing here touches the network or a widget.
namespace tellumo::app::orderboard {

// `order_id`, else `id`, as the backend sent it; null when neither is there.
[[nodiscard]] Json orderId(const Json& record);
// `status` as text, lower-cased; empty when absent.
[[nodiscard]] QString statusOf(const Json& record);
// Ids compare by value and type: the number 18 and the text "18" differ.
[[nodiscard]] bool sameId(const Json& a, const Json& b);
// "multi_..." run ids.
[[nodiscard]] bool isRunId(const Json& id);
// An id as an integer: an integer directly, a text of decimal digits parsed; else none.
[[nodiscard]] std::optional<qint64> idAsInteger(const Json& id);
// Text form of an id ("N/A"-free: empty for null).
[[nodiscard]] QString idText(const Json& id);

// A set of ids kept by value and type, in insertion order.
class IdSet {
 public:
  [[nodiscard]] bool contains(const Json& id) const;
  void insert(const Json& id);
  void remove(const Json& id);
  void clear() { _ids.clear(); }
  [[nodiscard]] int size() const { return static_cast<int>(_ids.size()); }
  [[nodiscard]] bool empty() const { return _ids.empty(); }
  [[nodiscard]] const std::vector<Json>& values() const { return _ids; }

 private:
  std::vector<Json> _ids;
};

[[nodiscard]] bool isOpenStatus(const QString& status);
[[nodiscard]] bool isVisibleInAllFilter(const QString& status);
// The board's list for `filter` ("requests" gives `requests` itself; unknown as "open").
[[nodiscard]] Json filterOrders(const Json& orders, const QString& filter, const Json& requests);
// What a tab page lists ("all" is narrower than filterOrders' "all").
[[nodiscard]] Json filterOrdersByType(const Json& orders, const QString& filter,
                                      const Json& requests);
[[nodiscard]] QString filterForIndex(int index);
// Orders ready for pickup (the header badge).
[[nodiscard]] int openOrdersCount(const Json& orders);
// The error view's text: a leading "Exception: " removed.
[[nodiscard]] QString errorViewText(const QString& error);

// Card and details readers.
[[nodiscard]] QString businessName(const Json& record, const AppLocalizations& l10n);
[[nodiscard]] QString pickupAddress(const Json& record, const AppLocalizations& l10n);
[[nodiscard]] QString deliveryAddressText(const Json& record, const AppLocalizations& l10n);
[[nodiscard]] QString statusDisplayText(const QString& status, const AppLocalizations& l10n);
[[nodiscard]] QString sellerPhone(const Json& record, const AppLocalizations& l10n);
// `bid_amount`, else `shipping_cost`, else `delivery_fee`, read as a real (0 when not a number).
[[nodiscard]] double earnings(const Json& record);
[[nodiscard]] bool hasIssue(const Json& record);
[[nodiscard]] bool requiresCleaningCertificate(const Json& record);
// The security code stored on the record (`securityCode`, else `qrCode`), or none.
[[nodiscard]] std::optional<QString> storedSecurityCode(const Json& record);
// Business name for the hand-off sheets: `businessName`, `sellerBusinessName`, "Business #id".
[[nodiscard]] QString handoffBusinessName(const Json& record);

// Batch map of a run and the placeholder of a restored multi-order run.
[[nodiscard]] Json batchMap(qint64 epochMs, const Json& orders);
[[nodiscard]] Json placeholderOrder(const Json& runId, const AppLocalizations& l10n);

// Request inbox.
[[nodiscard]] std::optional<Json> decodeJsonObjectLoose(const QByteArray& body);
[[nodiscard]] Json unwrapRequestsPayload(const Json& value);
[[nodiscard]] Json parseDriverRequestsList(const Json& value);
[[nodiscard]] Json normalizeDriverRequestRow(const Json& row);
[[nodiscard]] QString requestSeller(const Json& row, const AppLocalizations& l10n);
[[nodiscard]] QString notificationSeller(const Json& row, const AppLocalizations& l10n);
[[nodiscard]] QString requestProductSummary(const Json& row, const AppLocalizations& l10n);
[[nodiscard]] std::optional<double> extractDeliveryLat(const Json& row);
[[nodiscard]] std::optional<double> extractDeliveryLng(const Json& row);
[[nodiscard]] std::optional<std::pair<double, double>> pickupPosition(const Json& row);

// Money typed as cents: "1,234.50".
[[nodiscard]] QString formatMoneyRtl(double value);
[[nodiscard]] std::optional<double> parseMoneyRtl(const QString& text);
// The field's text after an edit: digits read as cents; a 19th digit is refused (`before`
// stays).
[[nodiscard]] QString currencyRtlFormat(const QString& before, const QString& after);
inline constexpr double kKmPerMile = 1.609344;

// The join failure banner's text for an error text.
[[nodiscard]] QString joinFailureText(const QString& error, const AppLocalizations& l10n);

// "Just now", "5m ago", "3h ago", "2d ago" or the date.
[[nodiscard]] QString formatMessageTime(const std::optional<QDateTime>& time, const QDateTime& now,
                                        const AppSettings& settings, const AppLocalizations& l10n);

// One item line of the details sheet.
struct ItemLine {
  QString name;
  QString quantityLabel;
  QString category;
  QString description;
  QString image;
  double quantity = 1;
  double lineTotalUsd = 0;
  double unitPriceUsd = 0;
  QString amountText;  // empty: no second line
  QString unitSuffix;  // empty: no unit price line
};
[[nodiscard]] ItemLine itemLine(const Json& item, bool pounds, const AppLocalizations& l10n);
[[nodiscard]] QString numberText(double value);

}  // namespace tellumo::app::orderboard
