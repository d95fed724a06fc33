/*
 * Reads order and driver-request records held as loosely typed JSON and turns them into filtered
 * lists, ids, coordinates, prices and display texts. Everything rests on a few private readers
 * that treat a missing key and a JSON null alike, so most functions walk a list of keys from most
 * to least preferred and end in a translated label, an empty text or no value. Request replies are
 * checked as a JSON object, unwrapped from string encoding, then normalized row by row, so that
 * ids and amounts become numbers where they parse. Ids keep their JSON type and are compared
 * through one equality rule, which the id set also uses. Apart from that set's contents the
 * functions keep no state; parse failures are reported to the console or as an absent value rather
 * than thrown.
 */
#include "modules/movexa/pages/movexa_orders_page/order_board_rules.h"

#include <cmath>
#include <limits>

#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/decimal_format.h"
#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app::orderboard {

namespace {

// Gives null for a non-object record, a missing key and a JSON null, so callers can fall through
// to the next key in all three cases. The pointer leads into the record itself: the record must
// outlive it and must not be changed in between.
const Json* boardMember(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

QString boardText(const Json& record, const char* key) {
  const Json* value = boardMember(record, key);
  return value ? json::text(*value).value_or(QString()) : QString();
}

// The placeholder name counts as no name when refusal is asked for, which lets a later source
// supply a real one. The comparison is exact, including case.
bool boardUsable(const QString& text, bool refuseUnknownSeller) {
  return !text.isEmpty() && !(refuseUnknownSeller && text == QStringLiteral("Unknown Seller"));
}

// Goes through text so that 12.5 and " 12.5 " give the same number. Null input is accepted, which
// is why a boardMember result can be passed straight in. Text such as "12,5", and infinities or
// NaN, give no value.
std::optional<double> boardReal(const Json* value) {
  if (!value) return std::nullopt;
  const std::optional<QString> text = json::text(*value);
  if (!text) return std::nullopt;
  bool ok = false;
  const double parsed = text->trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return std::nullopt;
  return parsed;
}

// The last parse argument turns exceptions off, so bad JSON comes back as a discarded value. The
// text "null" is valid JSON and yields a Json null, so callers still have to check the type they
// need.
std::optional<Json> boardDecode(const QString& text) {
  Json parsed = Json::parse(text.toStdString(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// The cart may be an array or a string holding an encoded array. Every other case ends in an empty
// array, so callers can loop over the result or test its size without a type check.
Json boardCartArray(const Json& record) {
  const Json* cart = boardMember(record, "cart");
  if (!cart) return Json::array();
  if (cart->is_array()) return *cart;
  if (cart->is_string()) {
    const std::optional<Json> decoded =
        boardDecode(QString::fromStdString(cart->get<std::string>()));
    if (decoded && decoded->is_array()) return *decoded;
    consoleLine(QStringLiteral("   ❌ Error parsing cart: not a list"));
  }
  return Json::array();
}

std::optional<Json> boardDeliveryObject(const Json& row) {
  const Json* address = boardMember(row, "deliveryAddress");
  if (!address) return std::nullopt;
  if (address->is_object()) return *address;
  if (address->is_string()) {
    std::optional<Json> decoded = boardDecode(QString::fromStdString(address->get<std::string>()));
    if (decoded && decoded->is_object()) return decoded;
  }
  return std::nullopt;
}

std::optional<double> boardDeliveryCoordinate(const Json& row,
                                              std::initializer_list<const char*> keys) {
  // Keeps the decoded address alive for the whole function: the pointers found below lead into
  // this copy.
  const std::optional<Json> address = boardDeliveryObject(row);
  if (!address) return std::nullopt;
  const auto firstOf = [&keys](const Json& object) -> const Json* {
    for (const char* key : keys) {
      if (const Json* value = boardMember(object, key)) return value;
    }
    return nullptr;
  };
  // Keys directly on the address win over those in its nested "coordinates" object. The first
  // non-null key decides, even if its value then fails to parse: {"lat": "x", "latitude": 52}
  // gives no coordinate.
  const Json* value = firstOf(*address);
  if (!value) {
    const Json* coordinates = boardMember(*address, "coordinates");
    if (coordinates && coordinates->is_object()) value = firstOf(*coordinates);
  }
  return boardReal(value);
}

QString boardGroupedWhole(qint64 whole) {
  return groupDigits(QString::number(whole), QLatin1Char(','));
}

}  // namespace

// The id keeps the JSON type it was sent with, which matters because sameId tells 42 and "42"
// apart. A record with neither key gives a Json null.
Json orderId(const Json& record) {
  if (const Json* id = boardMember(record, "order_id")) return *id;
  if (const Json* id = boardMember(record, "id")) return *id;
  return nullptr;
}

QString statusOf(const Json& record) { return boardText(record, "status").toLower(); }

// Two null ids are not the same, so records without an id never match each other. Text and number
// never match either: "12" and 12 are different ids, while 12 and 12.0 compare equal by value.
bool sameId(const Json& a, const Json& b) {
  if (a.is_null() || b.is_null()) return false;
  if (a.is_string() != b.is_string()) return false;
  return a == b;
}

// Recognizes the ids that batchMap makes, such as "multi_1700000000000", by their prefix alone.
// Number ids are never run ids.
bool isRunId(const Json& id) {
  return id.is_string() && QString::fromStdString(id.get<std::string>()).startsWith("multi_");
}

// Integers and fully numeric text convert: 42 and "42" both give 42. "42a", a run id and a JSON
// real such as 42.0 give no value.
std::optional<qint64> idAsInteger(const Json& id) {
  if (id.is_number_integer()) return id.get<qint64>();
  if (id.is_string()) {
    bool ok = false;
    const qint64 value = QString::fromStdString(id.get<std::string>()).toLongLong(&ok);
    if (ok) return value;
  }
  return std::nullopt;
}

QString idText(const Json& id) {
  return id.is_null() ? QString() : json::text(id).value_or(QString());
}

// A linear scan through sameId, so 12 and "12" can both be in the set as separate entries.
bool IdSet::contains(const Json& id) const {
  for (const Json& known : _ids) {
    if (sameId(known, id)) return true;
  }
  return false;
}

// Null ids are dropped because sameId never matches them: once stored they could be neither found
// nor removed, and each insert would add another.
void IdSet::insert(const Json& id) {
  if (!id.is_null() && !contains(id)) _ids.push_back(id);
}

void IdSet::remove(const Json& id) {
  std::erase_if(_ids, [&id](const Json& known) { return sameId(known, id); });
}

// Matches parts of the word, so "movexa_accepted" and "ready_for_pickup" both count as open, and a
// picked-up order stays open until its status changes. The status must already be lower case, as
// statusOf returns it.
bool isOpenStatus(const QString& status) {
  return status.contains("accepted") || status.contains("ready") || status.contains("picked");
}

// A status holding none of these words, such as "cancelled", stays hidden, as does an order
// without a status.
bool isVisibleInAllFilter(const QString& status) {
  if (status.isEmpty()) return false;
  for (const char* word : {"accepted", "ready", "picked", "delivered", "pending", "request",
                           "auction", "split", "await"}) {
    if (status.contains(QLatin1String(word))) return true;
  }
  return false;
}

// Requests are passed through unfiltered, since they are a list of their own. Any filter name that
// is not recognized behaves as "open". The order of the input is kept.
Json filterOrders(const Json& orders, const QString& filter, const Json& requests) {
  if (filter == QStringLiteral("requests")) return requests;
  Json out = Json::array();
  for (const Json& order : orders) {
    const QString status = statusOf(order);
    bool keep = false;
    if (filter == QStringLiteral("delivered")) {
      keep = status.contains("delivered");
    } else if (filter == QStringLiteral("all")) {
      keep = isVisibleInAllFilter(status);
    } else {
      keep = isOpenStatus(status);
    }
    if (keep) out.push_back(order);
  }
  return out;
}

Json filterOrdersByType(const Json& orders, const QString& filter, const Json& requests) {
  if (filter == QStringLiteral("requests")) return requests;
  Json out = Json::array();
  for (const Json& order : orders) {
    const QString status = statusOf(order);
    bool keep = false;
    if (filter == QStringLiteral("delivered")) {
      keep = status.contains("delivered");
    } else if (filter == QStringLiteral("all")) {
      // Narrower than the "all" of filterOrders: a "pending" or "auction" order passes there but
      // is left out here. The other filters choose the same orders in both functions.
      keep = isOpenStatus(status) || status.contains("delivered");
    } else {
      keep = isOpenStatus(status);
    }
    if (keep) out.push_back(order);
  }
  return out;
}

QString filterForIndex(int index) {
  switch (index) {
    case 1:
      return QStringLiteral("delivered");
    case 2:
      return QStringLiteral("all");
    case 3:
      return QStringLiteral("requests");
    // Index 0 lands here together with any index out of range, so a caller always gets a valid
    // filter.
    default:
      return QStringLiteral("open");
  }
}

// Counts only statuses containing "ready", which is narrower than isOpenStatus: of "accepted",
// "ready_for_pickup" and "picked_up" only the second is counted.
int openOrdersCount(const Json& orders) {
  int count = 0;
  for (const Json& order : orders) {
    if (statusOf(order).contains("ready")) ++count;
  }
  return count;
}

// Removes one leading prefix and nothing further in: "Exception: No network" becomes "No network".
QString errorViewText(const QString& error) {
  static const QString prefix = QStringLiteral("Exception: ");
  return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

// Tries the record's business names, then the sellers of the cart items in cart order, then the
// product seller, the first and last name, sellerName, and at last a translated label. Changing
// the order of these blocks changes which name wins when a record carries several.
QString businessName(const Json& record, const AppLocalizations& l10n) {
  for (const char* key : {"business_name", "seller_business_name"}) {
    const QString name = boardText(record, key);
    if (boardUsable(name, true)) return name;
  }
  for (const Json& item : boardCartArray(record)) {
    if (!item.is_object()) continue;
    for (const char* key : {"seller", "sellerName"}) {
      const QString name = boardText(item, key);
      if (boardUsable(name, true)) return name;
    }
  }
  const QString productSeller = boardText(record, "product_seller");
  if (!productSeller.isEmpty()) return productSeller;
  const QString first = boardText(record, "seller_firstname");
  if (!first.isEmpty()) {
    const QString last = boardText(record, "seller_lastname");
    return last.isEmpty() ? first : first + QLatin1Char(' ') + last;
  }
  const QString sellerName = boardText(record, "sellerName");
  if (boardUsable(sellerName, true)) return sellerName;
  return l10n.tr(QStringLiteral("businessLabel"));
}

QString pickupAddress(const Json& record, const AppLocalizations& l10n) {
  const QString street = boardText(record, "pickup_street").trimmed();
  if (!street.isEmpty()) {
    const QString city = boardText(record, "pickup_city");
    QString address = street;
    // A street that already contains the city, compared without case, is taken as a complete
    // address, so city and zip are not added again. "Main St 5, Berlin" with city "Berlin" stays
    // as it is, apart from the country appended below.
    if (!(!city.isEmpty() && street.toLower().contains(city.toLower()))) {
      if (!city.trimmed().isEmpty()) address += QStringLiteral(", ") + city;
      const QString zip = boardText(record, "pickup_zip");
      if (!zip.trimmed().isEmpty()) {
        if (!city.trimmed().isEmpty()) {
          // Starts again from the street because the address already ends in the city and the zip
          // has to stand before it: "Main St 5, Berlin" becomes "Main St 5, 10115 Berlin".
          address = street + QStringLiteral(", ") + zip + QLatin1Char(' ') + city.trimmed();
        } else {
          address += QStringLiteral(", ") + zip;
        }
      }
    }
    const QString country = boardText(record, "pickup_country").trimmed();
    if (!country.isEmpty()) address += QStringLiteral(", ") + country;
    return address;
  }
  const QString business = boardText(record, "businessAddress").trimmed();
  if (!business.isEmpty()) return business;
  return l10n.tr(QStringLiteral("storeLocationContactSeller"));
}

QString deliveryAddressText(const Json& record, const AppLocalizations& l10n) {
  const Json* value = boardMember(record, "deliveryAddress");
  if (value && value->is_string()) {
    const std::optional<Json> decoded =
        boardDecode(QString::fromStdString(value->get<std::string>()));
    if (decoded && decoded->is_object()) {
      const QString address = boardText(*decoded, "address");
      if (!address.isEmpty()) return address;
      const Json* street = boardMember(*decoded, "street");
      const Json* city = boardMember(*decoded, "city");
      if (street && city) return boardText(*decoded, "street") + ", " + boardText(*decoded, "city");
      return (street ? boardText(*decoded, "street") : l10n.tr(QStringLiteral("unknownStreet"))) +
             QStringLiteral(", ") +
             (city ? boardText(*decoded, "city") : l10n.tr(QStringLiteral("unknownCity")));
    }
    consoleLine(QStringLiteral("❌ Error parsing delivery address: not a JSON object"));
  }
  return l10n.tr(QStringLiteral("deliveryAddress"));
}

// Looks for an exact status first, with or without the "movexa_" prefix, and only then for a
// telling part of the word. Input in any case is accepted because it is lowered here.
QString statusDisplayText(const QString& statusIn, const AppLocalizations& l10n) {
  const QString status = statusIn.toLower();
  struct Row {
    const char* plain;
    const char* key;
  };
  static const Row rows[] = {{"ready_for_pickup", "readyForPickup"},
                             {"accepted", "acceptedReadyForPickup"},
                             {"picked_up", "pickedUpInTransitMovexa"},
                             {"delivered", "deliveredCompleted"},
                             {"cancelled", "cancelled"}};
  for (const Row& row : rows) {
    const QString plain = QLatin1String(row.plain);
    if (status == plain || status == QStringLiteral("movexa_") + plain) {
      return l10n.tr(QLatin1String(row.key));
    }
  }
  // The first matching row wins, so the order decides for a status holding two of these words.
  // This pass also catches spellings the exact table lacks, such as "canceled" through "cancel".
  static const Row parts[] = {{"accepted", "acceptedReadyForPickup"},
                              {"ready", "readyForPickup"},
                              {"picked", "pickedUpInTransitMovexa"},
                              {"delivered", "deliveredCompleted"},
                              {"cancel", "cancelled"}};
  for (const Row& row : parts) {
    if (status.contains(QLatin1String(row.plain))) return l10n.tr(QLatin1String(row.key));
  }
  return l10n.tr(QStringLiteral("unknownStatus"));
}

QString sellerPhone(const Json& record, const AppLocalizations& l10n) {
  for (const char* key :
       {"seller_business_phone", "seller_phone", "business_phone", "user_phone"}) {
    const QString phone = boardText(record, key).trimmed();
    if (!phone.isEmpty()) return phone;
  }
  return l10n.tr(QStringLiteral("notProvided"));
}

// The first non-null key decides, even when it is 0 or does not parse: a bid_amount of 0 with a
// shipping_cost of 12 gives 0. The later keys are used only when the earlier ones are missing or
// null.
double earnings(const Json& record) {
  for (const char* key : {"bid_amount", "shipping_cost", "delivery_fee"}) {
    if (const Json* value = boardMember(record, key)) return boardReal(value).value_or(0);
  }
  return 0;
}

bool hasIssue(const Json& record) {
  return json::flag(boardMember(record, "has_issue"), json::FlagTrue | json::FlagNumberOne);
}

// Accepts one more form of a set flag than hasIssue does: FlagTextOne besides the boolean and the
// number.
bool requiresCleaningCertificate(const Json& record) {
  return json::flag(boardMember(record, "requires_cleaning_certificate"),
                    json::FlagTrue | json::FlagNumberOne | json::FlagTextOne);
}

// A securityCode that is blank, the word "null" or inline image data is passed over and qrCode is
// tried next. The code is returned untrimmed, exactly as stored.
std::optional<QString> storedSecurityCode(const Json& record) {
  const QString code = boardText(record, "securityCode");
  if (!code.trimmed().isEmpty() && code != QStringLiteral("null") &&
      !code.startsWith(QStringLiteral("data:image"))) {
    return code;
  }
  const Json* qr = boardMember(record, "qrCode");
  if (qr) {
    const QString text = json::text(*qr).value_or(QString());
    if (!text.trimmed().isEmpty() && text != QStringLiteral("null")) return text;
  }
  return std::nullopt;
}

// Reads the camel-case keys, unlike businessName, and falls back to the order id: "Business #42".
// Without an id the text ends at the "#".
QString handoffBusinessName(const Json& record) {
  for (const char* key : {"businessName", "sellerBusinessName"}) {
    const QString name = boardText(record, key);
    if (!name.isEmpty()) return name;
  }
  return QStringLiteral("Business #") + idText(orderId(record));
}

// Wraps several orders into one record that carries its own id, so it can travel where a single
// order is expected. The "multi_" prefix is what isRunId tests, so both must change together. The
// id is only as unique as the millisecond passed in.
Json batchMap(qint64 epochMs, const Json& orders) {
  Json map = Json::object();
  map["order_id"] = QStringLiteral("multi_%1").arg(epochMs).toStdString();
  map["batch_orders"] = orders;
  return map;
}

// Sets both id keys, so a reader of either one finds the run id. It has none of the keys earnings
// looks at, which makes its earnings 0.
Json placeholderOrder(const Json& runId, const AppLocalizations& l10n) {
  Json address = Json::object();
  address["street"] = "Delivery Address";
  address["city"] = "Unknown";
  address["name"] = "Delivery Location";
  Json order = Json::object();
  order["order_id"] = runId;
  order["id"] = runId;
  order["username"] = l10n.tr(QStringLiteral("customer")).toStdString();
  order["amount"] = "0.00";
  // Stored as encoded text rather than as an object because deliveryAddressText decodes a string;
  // for this record it shows "Delivery Address, Unknown".
  order["deliveryAddress"] = address.dump();
  return order;
}

std::optional<Json> decodeJsonObjectLoose(const QByteArray& body) {
  // Parses exactly the bytes of the body by range and without exceptions. Valid JSON that is not
  // an object, such as a bare array, is refused like broken JSON.
  Json parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    consoleLine(QStringLiteral("❌ Requests reply is not a JSON object"));
    return std::nullopt;
  }
  return parsed;
}

// Peels off JSON that was encoded as a string, possibly more than once. A string holding "[{}]"
// with its quotes decodes first to the string [{}] and then to an array. Three decodings is the
// limit, and a string that is not JSON is returned unchanged.
Json unwrapRequestsPayload(const Json& value) {
  Json current = value;
  for (int decodings = 0; current.is_string() && decodings < 3; ++decodings) {
    const std::string text = current.get<std::string>();
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) break;
    current = std::move(parsed);
  }
  return current;
}

// Anything that does not unwrap to an array gives an empty list, and elements that are not objects
// are dropped, so each row returned is an object.
Json parseDriverRequestsList(const Json& value) {
  const Json list = unwrapRequestsPayload(value);
  Json rows = Json::array();
  if (!list.is_array()) return rows;
  for (const Json& element : list) {
    if (element.is_object()) rows.push_back(normalizeDriverRequestRow(element));
  }
  return rows;
}

Json normalizeDriverRequestRow(const Json& row) {
  Json copy = row;
  // Turns "42" into 42 so that sameId can match the row with ids sent as numbers. An id that is
  // not a whole number keeps its original form.
  for (const char* key : {"order_id", "id"}) {
    const Json* value = boardMember(copy, key);
    if (!value) continue;
    bool ok = false;
    const qint64 parsed = json::text(*value).value_or(QString()).toLongLong(&ok);
    if (ok) copy[key] = parsed;
  }
  for (const char* key : {"amount", "shipping_cost", "pickup_lat", "pickup_lng"}) {
    const Json* value = boardMember(copy, key);
    if (!value) continue;
    // The number is parsed in full before the assignment, which overwrites the very element that
    // value points to. Text that does not parse stays as sent.
    if (const std::optional<double> parsed = boardReal(value)) copy[key] = *parsed;
  }
  if (const Json* status = boardMember(copy, "status")) {
    copy["status"] = json::text(*status).value_or(QString()).toStdString();
  }
  return copy;
}

QString requestSeller(const Json& row, const AppLocalizations& l10n) {
  const QString business = boardText(row, "seller_business_name");
  if (!business.trimmed().isEmpty()) return business;
  for (const char* key : {"sellerName", "product_seller"}) {
    const QString name = boardText(row, key);
    if (!name.isEmpty()) return name;
  }
  return l10n.tr(QStringLiteral("Business"));
}

// The first non-null key decides, even if its text is empty, whereas requestSeller skips empty
// names and goes on to the next key.
QString notificationSeller(const Json& row, const AppLocalizations& l10n) {
  for (const char* key : {"seller_business_name", "sellerName", "product_seller"}) {
    if (boardMember(row, key)) return boardText(row, key);
  }
  return l10n.tr(QStringLiteral("Business"));
}

// Describes the first cart item and only counts the others: three items starting with 3 kg of
// apples give "Apples (3 kg) + 2 more". An empty cart, or a first item that is not an object,
// gives the translated product label.
QString requestProductSummary(const Json& row, const AppLocalizations& l10n) {
  const QString fallback = l10n.tr(QStringLiteral("Product"));
  const Json cart = boardCartArray(row);
  if (cart.empty() || !cart[0].is_object()) return fallback;
  const Json& item = cart[0];
  QString name;
  for (const char* key : {"name", "title", "product_name"}) {
    if (boardMember(item, key)) {
      name = boardText(item, key);
      break;
    }
  }
  // The label stands in only when none of the name keys is set; a name sent as empty text remains
  // empty.
  if (name.isEmpty() && !boardMember(item, "name") && !boardMember(item, "title") &&
      !boardMember(item, "product_name")) {
    name = fallback;
  }
  QString quantity = QStringLiteral("1");
  for (const char* key : {"quantity", "selectedWeight"}) {
    if (boardMember(item, key)) {
      quantity = boardText(item, key);
      // A real keeps its decimals, an integer has none; "20.0" stays as sent.
      break;
    }
  }
  QString unit;
  for (const char* key : {"unit", "quantity_unit"}) {
    if (boardMember(item, key)) {
      unit = boardText(item, key);
      break;
    }
  }
  const QString quantityText = unit.isEmpty() ? quantity : quantity + QLatin1Char(' ') + unit;
  if (cart.size() == 1) return name + QStringLiteral(" (") + quantityText + QLatin1Char(')');
  return name + QStringLiteral(" (") + quantityText + QStringLiteral(") + ") +
         QString::number(cart.size() - 1) + QStringLiteral(" more");
}

std::optional<double> extractDeliveryLat(const Json& row) {
  return boardDeliveryCoordinate(row, {"lat", "latitude", "delivery_lat"});
}

std::optional<double> extractDeliveryLng(const Json& row) {
  return boardDeliveryCoordinate(row, {"lng", "lon", "longitude", "delivery_lng"});
}

// Half a position is no position: if either number is missing or unreadable, there is no result.
// Pickup coordinates lie directly on the row, unlike the delivery ones inside the address.
std::optional<std::pair<double, double>> pickupPosition(const Json& row) {
  const std::optional<double> lat = boardReal(boardMember(row, "pickup_lat"));
  const std::optional<double> lng = boardReal(boardMember(row, "pickup_lng"));
  if (!lat || !lng) return std::nullopt;
  return std::make_pair(*lat, *lng);
}

QString formatMoneyRtl(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0.00");
  const double scaled = std::round(value * 100);  // halves away from zero
  // Keeps the cast below within the range of a signed 64-bit integer, whose maximum is about
  // 9.22e18; casting a larger double would be undefined.
  if (std::fabs(scaled) > 9.0e18) return QStringLiteral("0.00");
  const auto cents = static_cast<qint64>(scaled);
  const qint64 whole = cents / 100;
  // The remainder of a negative number is negative in C++: for -1.50 the cents are -150, giving -1
  // and -50. Taking the absolute value keeps a second minus out of the decimals.
  const qint64 rest = std::llabs(cents % 100);
  // "-0.50": the sign of a value between -1 and 0 is not lost with the whole part.
  const QString sign = (cents < 0 && whole == 0) ? QStringLiteral("-") : QString();
  return sign + boardGroupedWhole(whole) + QLatin1Char('.') +
         QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

// Drops the grouping commas that formatMoneyRtl puts in, so "1,234.50" gives 1234.5. Empty or
// unreadable text gives no value rather than 0, so a caller can tell the two apart.
std::optional<double> parseMoneyRtl(const QString& text) {
  QString cleaned = text;
  cleaned.remove(QLatin1Char(','));
  cleaned = cleaned.trimmed();
  bool ok = false;
  const double value = cleaned.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString currencyRtlFormat(const QString& before, const QString& after) {
  // The text is read as a plain run of digits counting cents, so typing shifts the amount to the
  // left: "0.05" with a 1 added is "0.051", digits 51 after the leading zeros go, shown as "0.51".
  // Deleting the last character of "0.51" leads back to "0.05".
  QString digits;
  for (const QChar c : after) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  if (digits.isEmpty()) return QStringLiteral("0.00");
  // 18 digits is the most a signed 64-bit count of cents always holds.
  if (digits.size() > 18) return before;
  const qint64 cents = digits.toLongLong();
  return boardGroupedWhole(cents / 100) + QLatin1Char('.') +
         QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Compares the error with the translated messages, not with keys, so it recognizes an error only
// if it contains the wording of the language in l10n.
QString joinFailureText(const QString& error, const AppLocalizations& l10n) {
  const QString lower = error.toLower();
  for (const char* key : {"invalidSecurityCode", "orderNotFound", "youAlreadyHaveThisOrder"}) {
    const QString text = l10n.tr(QLatin1String(key));
    // The empty check is needed because every text contains the empty text: a blank translation
    // would otherwise match any error.
    if (!text.isEmpty() && lower.contains(text.toLower())) return text;
  }
  return l10n.tr(QStringLiteral("failedToJoinOrder"));
}

QString formatMessageTime(const std::optional<QDateTime>& time, const QDateTime& now,
                          const AppSettings& settings, const AppLocalizations& l10n) {
  if (!time || !time->isValid()) return QString();
  const qint64 minutes = time->msecsTo(now) / 60000;
  // Whole-minute division makes anything under a minute "just now", and a time ahead of now lands
  // here too. Further on, 59 minutes is "59m ago", 1439 is "23h ago", 1440 is "1d ago", and from
  // 10080, seven days, the date is shown.
  if (minutes <= 0) return l10n.tr(QStringLiteral("justNow"));
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  if (minutes / 60 < 24) return QString::number(minutes / 60) + QStringLiteral("h ago");
  if (minutes / 1440 < 7) return QString::number(minutes / 1440) + QStringLiteral("d ago");
  return settings.formatDate(time->toLocalTime());
}

QString numberText(double value) {
  // Whole values lose their decimals, so 3.0 shows as "3". The limit of 1e15 keeps the cast in
  // range and within the whole numbers a double holds exactly.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return QString::number(static_cast<qint64>(value));
  }
  QString text = shortestText(value);
  return text;
}

// Fills one display line from a cart item whose keys vary by sender. Name, quantity, price and
// unit are read first, because the label, the total, the amount text and the price suffix are all
// derived from them.
ItemLine itemLine(const Json& item, bool pounds, const AppLocalizations& l10n) {
  ItemLine line;
  // Stops at the first non-null key even if its text is empty, so the fallbacks given to value_or
  // apply only when none of the keys is set.
  const auto firstText =
      [&item](std::initializer_list<const char*> keys) -> std::optional<QString> {
    for (const char* key : keys) {
      if (boardMember(item, key)) return boardText(item, key);
    }
    return std::nullopt;
  };
  const auto firstValue = [&item](std::initializer_list<const char*> keys) -> const Json* {
    for (const char* key : keys) {
      if (const Json* value = boardMember(item, key)) return value;
    }
    return nullptr;
  };
  line.name = firstText({"name", "title", "product_name", "productName"})
                  .value_or(l10n.tr(QStringLiteral("Unknown Item")));
  line.quantity = boardReal(firstValue({"quantity", "selectedWeight"})).value_or(1);
  line.unitPriceUsd = boardReal(firstValue({"price", "unitPrice"})).value_or(0);
  const QString unit = firstText({"unit", "quantity_unit", "fillUnit"}).value_or(QString());
  const QString u = unit.toLower();
  line.description =
      firstText({"description", "short_description", "subtitle"}).value_or(QString());
  line.image = firstText({"image", "imageUrl", "product_image"}).value_or(QString());
  line.category = firstText({"category", "product_category", "mainCategory"}).value_or(QString());
  // The two weights read different keys: fillAmount affects only the quantity label, while
  // selectedWeight and amount affect only the line total and the amount text.
  const Json* labelWeight = firstValue({"weight", "product_weight", "total_weight", "fillAmount"});
  const std::optional<double> totalWeight = boardReal(
      firstValue({"weight", "product_weight", "total_weight", "selectedWeight", "amount"}));

  const bool isKg = u == "kg" || u == "kilogram" || u == "kilograms";
  const bool isGram = u == "g" || u == "gram" || u == "grams";
  const bool isTon = u == "t" || u == "ton" || u == "tons" || u == "tonne";
  const bool isPound = u == "lb" || u == "lbs" || u == "pound" || u == "pounds";
  const bool isMl = u == "ml" || u == "milliliter";
  const bool isVolume = isMl || u == "l" || u == "liter" || u == "litre";

  if (!unit.isEmpty() && u != "piece" && u != "pcs") {
    if (!labelWeight) {
      line.quantityLabel = numberText(line.quantity) + QLatin1Char(' ') + unit;
    } else {
      // Converts only when the item's unit and the chosen system differ. In pounds, 2 kg is
      // 4.40924 and shows "4.41 lb", 500 g shows "1.10 lb" and 1 t shows "2205 lb"; in kilograms,
      // 10 lb shows "4.54 kg".
      const double w = boardReal(labelWeight).value_or(0);
      if (pounds && isKg) {
        line.quantityLabel = toFixed(w * 2.20462, 2) + QStringLiteral(" lb");
      } else if (pounds && isGram) {
        line.quantityLabel = toFixed(w * 0.00220462, 2) + QStringLiteral(" lb");
      } else if (pounds && isTon) {
        line.quantityLabel = toFixed(w * 2204.62, 0) + QStringLiteral(" lb");
      } else if (!pounds && isPound) {
        line.quantityLabel = toFixed(w * 0.453592, 2) + QStringLiteral(" kg");
      } else {
        // No conversion here, and the unit keeps the spelling it was sent with. Larger weights get
        // one decimal: 12.34 shows as "12.3", but 2.5 as "2.50".
        line.quantityLabel = toFixed(w, w >= 10 ? 1 : 2) + QLatin1Char(' ') + unit;
      }
    }
  } else if (line.quantity > 1) {
    line.quantityLabel = numberText(line.quantity) + QLatin1Char('x');
  } else {
    line.quantityLabel = numberText(line.quantity);
  }

  // A total sent with the item wins over any calculation. Without one, the price is multiplied by
  // the weight if that is positive, otherwise by the quantity: price 4 and weight 2.5 give 10,
  // whatever the quantity.
  if (const Json* total = firstValue({"totalPrice", "total", "lineTotal", "subtotal"})) {
    line.lineTotalUsd = boardReal(total).value_or(0);
  } else if (totalWeight && *totalWeight > 0) {
    line.lineTotalUsd = line.unitPriceUsd * *totalWeight;
  } else {
    line.lineTotalUsd = line.unitPriceUsd * line.quantity;
  }

  const auto wholeOrTwo = [](double v) {
    return v == std::floor(v) ? numberText(v) : toFixed(v, 2);
  };
  const bool isWeight = isKg || isGram || u == "t" || u == "ton" || u == "tonne";
  if (isWeight) {
    // A positive total weight is preferred, and the quantity stands in for it when there is none.
    double amount = (totalWeight && *totalWeight > 0) ? *totalWeight : line.quantity;
    QString shown;
    if (isGram) {
      // Grams move to a larger unit from 1000 up: 1500 g becomes "1.50 kg", or "3.31 lb" in
      // pounds. Below that they stay in grams in both systems.
      if (amount >= 1000) {
        amount = pounds ? amount / 1000 * 2.20462 : amount / 1000;
        shown = pounds ? QStringLiteral("lb") : QStringLiteral("kg");
      } else {
        shown = QStringLiteral("g");
      }
    } else if (isKg) {
      if (pounds) amount *= 2.20462;
      shown = pounds ? QStringLiteral("lb") : QStringLiteral("kg");
    } else {
      shown = QStringLiteral("t");
    }
    line.amountText = wholeOrTwo(amount) + QLatin1Char(' ') + shown;
  } else if (isVolume) {
    line.amountText =
        wholeOrTwo(line.quantity) + (isMl ? QStringLiteral(" ml") : QStringLiteral(" L"));
  } else if (line.quantity > 1) {
    line.amountText = QString::number(static_cast<qint64>(line.quantity)) + QLatin1Char('x');
  } else if (line.quantity == 1) {
    // A count below 1 matches neither branch and leaves amountText as ItemLine created it.
    line.amountText = QStringLiteral("1x");
  }

  // A single piece gets no suffix. Only the suffix follows the weight system: unitPriceUsd remains
  // the price as read from the item, so whoever shows "/lb" must keep that in mind.
  if (isWeight || isVolume || line.quantity > 1) {
    if (isGram) {
      line.unitSuffix = QStringLiteral("/g");
    } else if (u == "t" || u == "ton" || u == "tonne") {
      line.unitSuffix = QStringLiteral("/t");
    } else if (isKg) {
      line.unitSuffix = pounds ? QStringLiteral("/lb") : QStringLiteral("/kg");
    } else if (isMl) {
      line.unitSuffix = QStringLiteral("/ml");
    } else if (isVolume) {
      line.unitSuffix = QStringLiteral("/L");
    } else {
      // Reached only with a quantity above 1, for units that are neither one of the weights nor
      // one of the volumes tested above.
      line.unitSuffix = QStringLiteral("/ea");
    }
  }
  return line;
}

}  // namespace tellumo::app::orderboard
