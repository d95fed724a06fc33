/*
 * Turns loosely structured order records into the lists, texts and show-or-hide decisions that an
 * order's details need. The functions depend only on their arguments and keep no changing state,
 * so they can be called in any order. Split orders are the one chain: splitFamily gathers and
 * sorts the related records, and currentSplitIndex finds a record's place in that result.
 * detailSections then weighs status, driver and shipping fields from two records to decide which
 * rows appear. Missing fields mostly become empty text or a default instead of an error.
 */
#include "modules/business/pages/orders_page/order_details_rules.h"

#include <QStringList>
#include <algorithm>

#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

// A missing field and an empty one both come back as an empty string. Callers for whom the
// difference matters test the key separately with json::first.
QString detailsRulesText(const Json& record, std::initializer_list<std::string_view> keys) {
  const Json* value = json::first(record, keys);
  return value ? json::text(*value).value_or(QString()) : QString();
}

// A missing or non-numeric part number counts as 0, which places an unnumbered parent ahead of
// parts 1, 2 and so on.
double detailsRulesPart(const Json& record) {
  const Json* part = json::first(record, {"split_order_part"});
  return part && part->is_number() ? part->get<double>() : 0.0;
}

// `movexa` present (not null) and not 0.
bool detailsRulesMovexaSet(const Json& record) {
  const Json* movexa = json::first(record, {"movexa"});
  if (!movexa) return false;
  // Only a numeric zero counts as unset. A value of 2, or the text "0", is set here and fails both
  // of the checks below.
  return !(movexa->is_number() && movexa->get<double>() == 0.0);
}

// `movexa` is 1 or missing.
bool detailsRulesMovexaOneOrMissing(const Json& record) {
  const Json* movexa = json::first(record, {"movexa"});
  return !movexa || (movexa->is_number() && movexa->get<double>() == 1.0);
}

// `movexa` is 0 or missing.
bool detailsRulesMovexaZeroOrMissing(const Json& record) {
  const Json* movexa = json::first(record, {"movexa"});
  // A missing value passes this check and the one-or-missing check alike, so such a record can
  // qualify for rows of both kinds in detailSections.
  return !movexa || (movexa->is_number() && movexa->get<double>() == 0.0);
}

// Null, 0, false and "" all count as empty. The text "0", and any list or object, counts as
// filled.
bool detailsRulesFieldEmpty(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return true;
  if (it->is_number()) return it->get<double>() == 0.0;
  if (it->is_boolean()) return !it->get<bool>();
  if (it->is_string()) return it->get<std::string>().empty();
  return false;
}

}  // namespace

// A list under items wins even when it is empty; cart is read only when items is missing or not a
// list. error may be null, and it is written only when a text cart does not decode to a list, so
// the caller should clear it beforehand.
std::vector<Json> itemsOf(const Json& order, QString* error) {
  const Json* items = json::first(order, {"items"});
  if (items && items->is_array()) return std::vector<Json>(items->begin(), items->end());
  const Json* cart = json::first(order, {"cart"});
  if (!cart) return {};
  if (cart->is_array()) return std::vector<Json>(cart->begin(), cart->end());
  if (cart->is_string()) {
    // The false argument turns off exceptions, so malformed text comes back as a discarded value
    // that the next check catches.
    const Json decoded = Json::parse(cart->get<std::string>(), nullptr, false);
    if (!decoded.is_discarded() && decoded.is_array())
      return std::vector<Json>(decoded.begin(), decoded.end());
    if (error) *error = QStringLiteral("cart is not a JSON list");
  }
  return {};
}

std::vector<Json> splitFamily(const Json& record, const std::vector<Json>& all) {
  std::vector<Json> family;
  const Json* parent = json::first(record, {"parent_order_id"});
  const auto parentIs = [&all](const QString& id) {
    std::vector<Json> parts;
    for (const Json& order : all) {
      // The second test matters for an empty id: a missing parent reads as empty text too, so
      // every unsplit order would otherwise match.
      if (detailsRulesText(order, {"parent_order_id"}) == id &&
          json::first(order, {"parent_order_id"}))
        parts.push_back(order);
    }
    return parts;
  };
  // A record without a parent is treated as the parent itself and heads its family, followed by
  // the parts that name its id. An order that was never split gives a family of one.
  if (!parent) {
    family.push_back(record);
    if (json::first(record, {"id"})) {
      const std::vector<Json> parts = parentIs(detailsRulesText(record, {"id"}));
      family.insert(family.end(), parts.begin(), parts.end());
    }
  } else {
    const QString parentId = json::text(*parent).value_or(QString());
    const auto found = std::find_if(all.begin(), all.end(), [&](const Json& order) {
      return json::first(order, {"id"}) && detailsRulesText(order, {"id"}) == parentId;
    });
    // When the parent is not in the list the record stands alone, even if sibling parts are
    // present.
    if (found == all.end()) return {record};
    family.push_back(*found);
    // The record is not added separately, because it comes back from the list as one of the
    // parent's parts and would otherwise appear twice.
    const std::vector<Json> parts = parentIs(parentId);
    family.insert(family.end(), parts.begin(), parts.end());
  }
  // Part numbers 0, 2, 1 become 0, 1, 2. The stable sort keeps equal numbers in their earlier
  // order, so the parent stays ahead of parts that have no number.
  std::stable_sort(family.begin(), family.end(), [](const Json& a, const Json& b) {
    return detailsRulesPart(a) < detailsRulesPart(b);
  });
  return family;
}

int currentSplitIndex(const Json& record, const std::vector<Json>& family) {
  const QString id = detailsRulesText(record, {"id"});
  for (int i = 0; i < int(family.size()); ++i) {
    if (detailsRulesText(family[size_t(i)], {"id"}) == id) return i;
  }
  // 0 also stands for "not found" and for an empty family, so check the size before using it as an
  // index.
  return 0;
}

CustomerAddress customerAddress(const Json& order) {
  CustomerAddress out;
  const Json* raw = json::first(order, {"address"});
  if (!raw) return out;
  // The fallback shows the raw value as one line and leaves email and phone empty.
  const auto fallback = [&] {
    CustomerAddress plain;
    plain.line = json::text(*raw).value_or(QString());
    return plain;
  };
  Json decoded;
  if (raw->is_string()) {
    decoded = Json::parse(raw->get<std::string>(), nullptr, false);
    if (decoded.is_discarded()) return fallback();
  } else {
    decoded = *raw;
  }
  // Parsing can succeed on text that is no address object: the string "12345" decodes to a number
  // and must be shown as plain text.
  if (!decoded.is_object()) return fallback();
  // Every piece must be text (or absent).
  for (const char* key : {"address", "street", "houseNumber", "house_number", "zip", "zip_code",
                          "city", "country", "email", "phone"}) {
    const auto it = decoded.find(key);
    // One piece of the wrong type, such as a numeric zip, rejects the whole object, so no partly
    // filled address is returned.
    if (it != decoded.end() && !it->is_null() && !it->is_string()) return fallback();
  }
  const QString whole = detailsRulesText(decoded, {"address"});
  if (!whole.isEmpty()) {
    out.line = whole;
  } else {
    // Street "Main St", house "5", zip "10115", city "Berlin" and country "Germany" give "Main St
    // 5, 10115 Berlin, Germany". The final trim removes the leading space left when there is a
    // house number but no street.
    QString line = detailsRulesText(decoded, {"street"});
    const QString house = detailsRulesText(decoded, {"houseNumber", "house_number"});
    if (!house.isEmpty()) line += QLatin1Char(' ') + house;
    const QString zip = detailsRulesText(decoded, {"zip", "zip_code"});
    const QString city = detailsRulesText(decoded, {"city"});
    if (!zip.isEmpty() || !city.isEmpty())
      line += QStringLiteral(", ") + zip + QLatin1Char(' ') + city;
    const QString country = detailsRulesText(decoded, {"country"});
    if (!country.isEmpty()) line += QStringLiteral(", ") + country;
    out.line = line.trimmed();
  }
  out.email = detailsRulesText(decoded, {"email"});
  out.phone = detailsRulesText(decoded, {"phone"});
  return out;
}

QString itemName(const Json& item) {
  const Json* name = json::first(item, {"name", "product_name", "productName", "title"});
  // "Item" stands in only for a missing name; a name that yields no text stays empty. itemQuantity
  // differs, using "1" in both cases.
  return name ? json::text(*name).value_or(QString()) : QStringLiteral("Item");
}

QString itemQuantity(const Json& item) {
  const Json* quantity = json::first(item, {"quantity"});
  return quantity ? json::text(*quantity).value_or(QStringLiteral("1")) : QStringLiteral("1");
}

double itemPrice(const Json& item) {
  return asDouble(json::first(item, {"price", "product_price"}));
}

// Only the street address decides; a zip or city alone is not a pickup place. Check this before
// pickupLine, whose text would otherwise begin with a comma.
bool hasPickupPlace(const Json& item) {
  return !detailsRulesText(item, {"pickup_address"}).isEmpty();
}

QString pickupLine(const Json& item) {
  QString line = detailsRulesText(item, {"pickup_address"});
  const QString zip = detailsRulesText(item, {"pickup_zip"});
  const QString city = detailsRulesText(item, {"pickup_city"});
  if (!zip.isEmpty() || !city.isEmpty()) {
    // Trimming the pair removes the stray space when one is missing: a city "Berlin" without a zip
    // adds ", Berlin".
    line += QStringLiteral(", ") + (zip + QLatin1Char(' ') + city).trimmed();
  }
  const QString country = detailsRulesText(item, {"pickup_country"});
  if (!country.isEmpty()) line += QStringLiteral(", ") + country;
  return line;
}

// Status and driver fields are read from shown, while seller completion and the movexa-set checks
// use opened. Swapping the arguments changes which rows appear.
DetailSections detailSections(const Json& shown, const Json& opened) {
  DetailSections rows;
  const Json* statusValue = json::first(shown, {"status"});
  const QString status =
      statusValue ? json::text(*statusValue).value_or(QString()) : QStringLiteral("pending");
  const QString lower = status.toLower();
  const Json* infoValue = json::first(opened, {"seller_info_completed"});
  // Only the number 1 means complete; true or the text "1" does not.
  const bool infoComplete = infoValue && infoValue->is_number() && infoValue->get<double>() == 1.0;
  if (detailsRulesMovexaZeroOrMissing(shown)) {
    if (infoComplete) {
      rows.selfShippedWaitingCard =
          lower != QLatin1String("completed") && lower != QLatin1String("delivered");
    } else {
      rows.sellerInfoForShown = true;
    }
  }
  const bool accepted =
      status == QLatin1String("movexa_accepted") || status == QLatin1String("driver_accepted");
  rows.driverAcceptance = accepted;
  rows.sellerInfoForOpened = lower == QLatin1String("accepted") && detailsRulesMovexaSet(opened);
  rows.progressAndCode =
      status == QLatin1String("ready_for_pickup") && detailsRulesMovexaSet(opened);
  rows.liveLocation =
      detailsRulesMovexaOneOrMissing(shown) && (accepted || status == QLatin1String("picked_up"));
  // Entries must be lower case because they are compared with the lowered status. ready_for_pickup
  // is not listed, so the shipping card can still show at that stage.
  static const QStringList settled = {"movexa_accepted", "driver_accepted", "picked_up",
                                      "delivered",       "completed",       "paid",
                                      "bought",          "succeeded",       "cancelled"};
  const bool noDriver = detailsRulesFieldEmpty(shown, "driver_id") &&
                        detailsRulesFieldEmpty(shown, "order_driver_id") &&
                        detailsRulesFieldEmpty(shown, "driverId") &&
                        detailsRulesFieldEmpty(shown, "assigned_driver_id");
  rows.shippingMethodCard =
      detailsRulesMovexaOneOrMissing(shown) && noDriver && !settled.contains(lower);
  const auto absent = [&shown](const char* key) {
    const auto it = shown.find(key);
    return it == shown.end() || it->is_null();
  };
  // This is stricter than noDriver: a driver_id of 0 counts as no driver for the card, yet it is
  // present and so disables the switch.
  rows.shippingSwitchEnabled = absent("driver_id") && absent("assigned_driver_id");
  return rows;
}

// nullopt means that the order has no code field, while an empty string means that the field
// exists but gave no text.
std::optional<QString> securityCodeOf(const Json& order) {
  const Json* code = json::first(order, {"security_code", "securityCode"});
  if (!code) return std::nullopt;
  return json::text(*code).value_or(QString());
}

// The match is case-sensitive, and every status not named here gives step 0.
int progressStep(const QString& status) {
  if (status == QLatin1String("ready_for_pickup")) return 1;
  if (status == QLatin1String("picked_up")) return 2;
  if (status == QLatin1String("delivered") || status == QLatin1String("completed")) return 3;
  return 0;
}

}  // namespace tellumo::app::orders
