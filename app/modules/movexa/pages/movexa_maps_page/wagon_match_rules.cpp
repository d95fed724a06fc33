/*
 * Decides which wagon type an auction needs and whether a vehicle fits it.
 * resolvedWagonTypeForAuction() picks the type from the auction, then its order, then a default;
 * matchingVehicle() tries vehicles against that type one by one. A vehicle is compared by exact
 * type, then by the type's readable name, then by keywords, for which wagonKeywordRow() reduces a
 * free-form type id to a row of the keyword table. Comparisons are made on lower-case text.
 */
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"

#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app::movexamap {

namespace {

// A record that is no object, a missing key and a value without a text form each give an empty
// string, so callers need no checks of their own.
QString wagonMemberText(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end()) return {};
  return json::text(*it).value_or(QString());
}

bool wagonContainsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.contains(QLatin1String(word))) return true;
  }
  return false;
}

// Expects trimmed lower-case input and returns the name of a table row. The tests run from
// specific to general and the first hit wins, so their order matters: "seafood_frozen" must reach
// the frozen test before the meat test would claim it.
QString wagonKeywordRow(const QString& t, const WagonKeywordTable& table) {
  if (t.isEmpty()) return QStringLiteral("refrigerated");
  if (table.contains(t)) return t;
  // The word before the first underscore may itself be a row: "grain_hopper" uses "grain".
  const QString firstWord = t.section(u'_', 0, 0);
  if (table.contains(firstWord)) return firstWord;
  if (firstWord == QStringLiteral("dry") && t.contains(QStringLiteral("bulk"))) return "dry_bulk";
  if (firstWord == QStringLiteral("dry") && t.contains(QStringLiteral("good"))) return "dry_goods";
  if (t.contains(QStringLiteral("frozen"))) return "frozen";
  if (wagonContainsAny(t, {"fresh", "produce", "catering"})) return "fresh_produce";
  if (wagonContainsAny(t, {"temperature", "pharma", "healthcare"})) return "temperature_controlled";
  if (wagonContainsAny(t, {"milk", "dairy", "liquid_food"}) ||
      (t.contains(QStringLiteral("food")) && t.contains(QStringLiteral("tank")))) {
    return "liquid_food";
  }
  // "powder_tank" has to be caught here, before plain "powder" leads to the grain row. The "coil"
  // exclusion keeps "steel_coil" from matching through its "oil"; it ends up as "specialty".
  if (wagonContainsAny(t, {"vegetable_oil", "fuel_tanker", "bitumen", "chemical", "gas_tanker",
                           "powder_tank"}) ||
      (t.contains(QStringLiteral("oil")) && !t.contains(QStringLiteral("coil")))) {
    return "oil";
  }
  if (wagonContainsAny(t, {"grain", "silo", "cement_silo", "powder"})) return "grain";
  if (wagonContainsAny(t, {"meat", "poultry", "fish", "seafood", "charcuterie", "cheese", "egg"})) {
    return "meat";
  }
  // The underscore in "_tea" keeps words such as "steam" from counting as tea.
  if (wagonContainsAny(t, {"bakery", "chocolate", "honey", "jam", "coffee", "_tea"}))
    return "bakery";
  if (wagonContainsAny(t, {"beverage", "wine", "alcohol"})) return "beverage";
  if (wagonContainsAny(t, {"refriger", "reefer", "cold_chain", "food_safe"})) return "refrigerated";
  if (wagonContainsAny(
          t, {"box_truck", "panel_van", "curtain", "flatbed", "container_chassis", "swap_body"})) {
    return "dry_goods";
  }
  return "specialty";
}

}  // namespace

// Each row name that wagonKeywordRow() can return needs an entry here, or the keyword list comes
// back empty. Keywords must be lower case, because they are searched for in lower-cased vehicle
// text.
WagonKeywordTable wagonKeywordTable() {
  return {
      {"grain",
       {"grain", "hopper", "bulk", "dry bulk", "timpte", "cornhusker", "benson", "fruehauf"}},
      {"oil", {"tanker", "tank", "polar", "walker", "heil", "brenner", "tremcar", "oil"}},
      {"refrigerated",
       {"reefer", "refriger", "thermo", "carrier", "cold", "sprinter", "transit", "food_safe",
        "food safe"}},
      {"liquid_food",
       {"tanker", "tank", "polar", "walker", "sanitary", "food grade", "milk", "beverage"}},
      {"dry_bulk", {"hopper", "bulk", "timpte", "cornhusker", "grain"}},
      {"dry_goods", {"van", "transit", "sprinter", "delivery", "box"}},
      {"temperature_controlled", {"thermo", "carrier", "reefer", "refriger", "slxi", "vector"}},
      {"fresh_produce", {"reefer", "refriger", "sprinter", "transit", "cold"}},
      {"frozen", {"reefer", "refriger", "thermo", "carrier", "frozen", "slxi"}},
      {"bakery", {"transit", "sprinter", "van", "delivery"}},
      {"beverage", {"tanker", "tank", "beverage", "transit"}},
      {"meat", {"reefer", "refriger", "thermo", "cold", "meat"}},
      {"specialty", {"van", "transit", "sprinter", "insulated"}},
  };
}

QString resolvedWagonTypeForAuction(const Json& auction, const Json& orders) {
  // The first member with non-blank text wins, in this order.
  for (const char* key : {"wagon_type", "vehicle_type", "product_wagon_type"}) {
    const QString text = wagonMemberText(auction, key).trimmed();
    if (!text.isEmpty()) return normalizeWagonTypeId(text);
  }
  const QString orderId = idText(auction.is_object() ? auction.value("order_id", Json()) : Json());
  if (!orderId.isEmpty() && orders.is_array()) {
    for (const Json& order : orders) {
      // Both ids pass through idText() so that they are compared in the same form. The first order
      // with that id decides, even if it names no vehicle type.
      if (idText(order.is_object() ? order.value("id", Json()) : Json()) == orderId) {
        return normalizeWagonTypeId(orderRequiredVehicleType(order));
      }
    }
  }
  return normalizeWagonTypeId(QStringLiteral("refrigerated"));
}

QStringList keywordsForAuctionWagonType(const QString& wagonType, const WagonKeywordTable& table) {
  return table.value(wagonKeywordRow(wagonType.trimmed().toLower(), table));
}

// Substring tests run on "make model type" joined by spaces, so a word in any of the three can
// match. Each outcome is logged with its reason.
bool vehicleMatchesWagonType(const Json& vehicle, const QString& wagonType) {
  const QString make = wagonMemberText(vehicle, "vehicle_make").toLower();
  const QString model = wagonMemberText(vehicle, "vehicle_model").toLower();
  const QString type = wagonMemberText(vehicle, "vehicle_type").toLower();
  const QString text = make + u' ' + model + u' ' + type;
  const QString w = wagonType.toLower();
  // Works on a copy, since replace() changes its string in place. A type of "Dry-Bulk" becomes
  // "dry_bulk" and equals that wagon type.
  const QString typeId = QString(type).replace(u'-', u'_').trimmed();
  if (!typeId.isEmpty() && typeId == w) {
    consoleLine(QStringLiteral("Vehicle \"%1\" matches %2 by its type").arg(text, w));
    return true;
  }
  const QString label = QString(w).replace(u'_', u' ');
  // The empty check matters because every text contains the empty string, so a blank wagon type
  // would match each vehicle here.
  if (!label.isEmpty() && text.contains(label)) {
    consoleLine(QStringLiteral("Vehicle \"%1\" matches %2 by its name").arg(text, w));
    return true;
  }
  const QStringList keywords = keywordsForAuctionWagonType(w, wagonKeywordTable());
  for (const QString& keyword : keywords) {
    if (text.contains(keyword)) {
      consoleLine(QStringLiteral("Vehicle \"%1\" matches %2 by keyword %3").arg(text, w, keyword));
      return true;
    }
  }
  consoleLine(QStringLiteral("Vehicle \"%1\" does not match %2 (keywords: %3)")
                  .arg(text, w, keywords.join(QStringLiteral(", "))));
  return false;
}

// List order decides between several fitting vehicles; those after the first hit are not tested.
std::optional<Json> matchingVehicle(const Json& vehicles, const QString& wagonType) {
  if (!vehicles.is_array()) return std::nullopt;
  for (const Json& vehicle : vehicles) {
    if (vehicleMatchesWagonType(vehicle, wagonType)) return vehicle;
  }
  return std::nullopt;
}

}  // namespace tellumo::app::movexamap
