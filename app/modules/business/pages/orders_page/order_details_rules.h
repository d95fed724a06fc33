#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

// The rules of the order details sheet: the split family, the customer's address, the items
// and which sections the body shows for a record.
namespace tellumo::app::orders {

// `items` when it is a list, else `cart` as a list or as the JSON text of one. `error` says why
// a `cart` text gave nothing.
[[nodiscard]] std::vector<Json> itemsOf(const Json& order, QString* error = nullptr);

// The record's split family from `all`, parent first, sorted by part number.
[[nodiscard]] std::vector<Json> splitFamily(const Json& record, const std::vector<Json>& all);
[[nodiscard]] int currentSplitIndex(const Json& record, const std::vector<Json>& family);

struct CustomerAddress {
  QString line;
  QString email;
  QString phone;
};
[[nodiscard]] CustomerAddress customerAddress(const Json& order);

[[nodiscard]] QString itemName(const Json& item);
// The quantity as sent ("1" when missing).
[[nodiscard]] QString itemQuantity(const Json& item);
[[nodiscard]] double itemPrice(const Json& item);
[[nodiscard]] bool hasPickupPlace(const Json& item);
[[nodiscard]] QString pickupLine(const Json& item);

// Which body sections show for the shown record (of the opened one's family).
struct DetailSections {
  bool selfShippedWaitingCard = false;  // row 1, seller information complete
  bool sellerInfoForShown = false;      // row 1, seller information missing
  bool driverAcceptance = false;        // row 2
  bool sellerInfoForOpened = false;     // row 3
  bool progressAndCode = false;         // row 4
  bool liveLocation = false;            // row 8
  bool shippingMethodCard = false;      // row 11
  bool shippingSwitchEnabled = false;   // the card's switch reacts
};
[[nodiscard]] DetailSections detailSections(const Json& shown, const Json& opened);

// `security_code`, else `securityCode`, as text; none without a code.
[[nodiscard]] std::optional<QString> securityCodeOf(const Json& order);
// 0 Paid, 1 Ready, 2 Picked Up, 3 Delivered; the status compared exactly.
[[nodiscard]] int progressStep(const QString& status);

}  // namespace tellumo::app::orders
