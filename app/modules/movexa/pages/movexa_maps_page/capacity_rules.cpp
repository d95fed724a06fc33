/*
 * Decides whether an order fits a vehicle section by bringing both amounts to kilograms or cubic
 * metres, and converts amounts for display. One table of units drives both: unitGroupOf finds the
 * group for a spelling, normalizeToBase applies its factor, and convertToUserUnit picks a target
 * unit by the group's id. checkCapacity joins these with the section's share and returns the
 * unconverted amounts together with the verdict. A unit the table does not know is treated as a
 * weight already in base units.
 */
#include "modules/movexa/pages/movexa_maps_page/capacity_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"

namespace tellumo::app::movexamap {

namespace {

// `factor` multiplies an amount into kilograms, or into cubic metres when `volume` is set. The
// names must be lower case, because unitGroupOf lowers the unit before comparing, and `id` is what
// convertToUserUnit branches on, so a renamed id needs a change there too.
struct UnitGroup {
  const char* id;
  double factor;
  bool volume;
  std::initializer_list<const char*> names;
};

// Built on first use and kept until the program ends, so pointers to its groups stay valid. The
// array size must follow the table: one group too many does not compile.
const std::array<UnitGroup, 16>& unitGroups() {
  static const std::array<UnitGroup, 16> groups{{
      {"kg", 1, false, {"kg", "kilogram", "kilograms", "kilogramm"}},
      {"t", 1000, false, {"t", "ton", "tons", "tonne", "tonnes"}},
      {"g", 0.001, false, {"g", "gram", "grams", "gramm"}},
      {"lb", 0.453592, false, {"lb", "lbs", "pound", "pounds"}},
      {"oz", 0.0283495, false, {"oz", "ounce", "ounces"}},
      {"m3", 1, true, {"m³", "m3", "cubic meter", "cubic meters", "cbm"}},
      {"ft3", 0.0283168, true, {"ft³", "ft3", "cubic feet", "cu ft"}},
      {"l", 0.001, true, {"l", "liter", "liters", "litre", "litres"}},
      {"ml", 0.000001, true, {"ml", "milliliter", "milliliters", "millilitre", "millilitres"}},
      {"cl", 0.00001, true, {"cl", "centiliter", "centiliters", "centilitre", "centilitres"}},
      {"dl", 0.0001, true, {"dl", "deciliter", "deciliters", "decilitre", "decilitres"}},
      {"gal", 0.00378541, true, {"gal", "gallon", "gallons"}},
      {"qt", 0.000946353, true, {"qt", "quart", "quarts"}},
      {"pt", 0.000473176, true, {"pt", "pint", "pints"}},
      {"floz", 0.0000295735, true, {"fl oz", "floz", "fluid oz", "fluid ounce", "fluid ounces"}},
      {"yd3", 0.764555, true, {"yd³", "yd3", "cubic yard", "cubic yards"}},
  }};
  return groups;
}

// Blanks around the unit and its case do not matter: " KG " finds the kilogram group. An empty or
// unknown unit gives null, which each caller has to handle.
const UnitGroup* unitGroupOf(const QString& unitText) {
  const QString unit = unitText.trimmed().toLower();
  for (const UnitGroup& group : unitGroups()) {
    for (const char* name : group.names) {
      // The names are read as UTF-8 because of the raised three in "m³" and its like.
      if (unit == QString::fromUtf8(name)) return &group;
    }
  }
  return nullptr;
}

// The fallback covers a missing or non-text member. An empty text is kept and later counts as an
// unknown unit.
QString capacityText(const Json& value, const QString& fallback) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : fallback;
}

}  // namespace

// 2 "t" gives 2000, while 5 of an unknown unit stays 5.
double normalizeToBase(const QString& unit, double amount) {
  const UnitGroup* group = unitGroupOf(unit);
  return group ? amount * group->factor : amount;
}

// False for an unknown unit as well, so such an order is compared with the payload.
bool isVolumeUnit(const QString& unit) {
  const UnitGroup* group = unitGroupOf(unit);
  return group && group->volume;
}

// Each volume converts straight from its own unit and not through the base, so an amount already
// in the driver's system passes through unchanged. Weights and unknown units are left to
// convertWeightToUserUnit.
WeightInUnit convertToUserUnit(const QString& unit, double x, bool imperial) {
  const UnitGroup* group = unitGroupOf(unit);
  if (!group || !group->volume) return convertWeightToUserUnit(unit, x, imperial);
  const QString id = QString::fromLatin1(group->id);
  const QString litre = QStringLiteral("L"), gal = QStringLiteral("gal");
  const QString floz = QStringLiteral("fl oz");
  if (id == "m3") return imperial ? WeightInUnit{x * 35.3147, QString::fromUtf8("ft³")}
                                  : WeightInUnit{x, QString::fromUtf8("m³")};
  if (id == "ft3") return imperial ? WeightInUnit{x, QString::fromUtf8("ft³")}
                                   : WeightInUnit{x * 0.0283168, QString::fromUtf8("m³")};
  if (id == "l") return imperial ? WeightInUnit{x * 0.264172, gal} : WeightInUnit{x, litre};
  if (id == "ml") {
    if (imperial) {
      const double ounces = x * 0.033814;
      // From 32 fluid ounces up the amount is shown in gallons: 1000 ml are 33.814 ounces and
      // become 0.264172 gal, while 500 ml stay 16.907 fl oz.
      return ounces >= 32 ? WeightInUnit{x * 0.000264172, gal} : WeightInUnit{ounces, floz};
    }
    return x >= 1000 ? WeightInUnit{x / 1000, litre} : WeightInUnit{x, QStringLiteral("mL")};
  }
  // Centilitres, and decilitres below, are brought to millilitres first, to reuse the ounce
  // factor: 50 cl are 500 ml, thus 16.907 fl oz. Here no step up to gallons follows.
  if (id == "cl") return imperial ? WeightInUnit{10 * x * 0.033814, floz} : WeightInUnit{x / 100, litre};
  if (id == "dl") return imperial ? WeightInUnit{100 * x * 0.033814, floz} : WeightInUnit{x / 10, litre};
  if (id == "gal") return imperial ? WeightInUnit{x, gal} : WeightInUnit{x * 3.78541, litre};
  if (id == "qt") return imperial ? WeightInUnit{x, QStringLiteral("qt")} : WeightInUnit{x * 0.946353, litre};
  if (id == "pt") return imperial ? WeightInUnit{x, QStringLiteral("pt")} : WeightInUnit{x * 0.473176, litre};
  if (id == "floz") return imperial ? WeightInUnit{x, floz} : WeightInUnit{x * 0.0295735, litre};
  return {x, unit};  // the cubic yard is shown as it is
}

QString formatQuantity(double value, const NumberFormat& formatNumber) {
  // The bound keeps the cast within qint64 and within the range where a double holds whole numbers
  // exactly. Infinite values and NaN must not reach the cast.
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
    return QString::number(static_cast<qint64>(value));
  }
  // 12.5 becomes 125, which is whole, so one decimal is enough; 12.25 becomes 122.5 and gets two.
  const double tenfold = value * 10;
  return formatNumber(tenfold == std::floor(tenfold) ? 1 : 2, value);
}

// The result holds objects alone, so callers can look up members without a check. Positions count
// in this filtered list: in [7, {...}] the object has index 0. Valid JSON that is not a list gives
// an empty list without an error.
Json vehicleSections(const Json& vehicle, QString* error) {
  const Json raw = vehicle.is_object() ? vehicle.value("vehicle_sections", Json()) : Json();
  Json list = raw;
  if (raw.is_string()) {
    list = Json::parse(raw.get<std::string>(), nullptr, false);
    if (list.is_discarded()) {
      if (error) *error = QStringLiteral("not valid JSON");
      return Json::array();
    }
  }
  Json sections = Json::array();
  if (!list.is_array()) return sections;
  // A list element that is no object cannot name a section: it is left out.
  for (const Json& section : list) {
    if (section.is_object()) sections.push_back(section);
  }
  return sections;
}

int sectionShare(const Json& section) {
  const Json percentage = section.value("percentage", Json());
  const Json value = percentage.is_null() ? section.value("size_percentage", Json()) : percentage;
  const double share = value.is_null() ? 100 : toDouble(value, 100);
  return static_cast<int>(std::trunc(share));
}

int sectionListShare(const Json& section) {
  const double fallback = toDouble(section.value("size_percentage", Json()), 100);
  return static_cast<int>(std::trunc(toDouble(section.value("percentage", Json()), fallback)));
}

// The auction must be an object, since its members are read directly; a vehicle that is none is
// replaced by an empty one and so has no capacity. Without a section the share keeps its initial
// 100 and the whole vehicle is measured.
CapacityCheck checkCapacity(const Json& auction, const Json& vehicle,
                            const std::optional<Json>& section, const CapacityDefaults& d) {
  CapacityCheck c;
  c.sectionName = d.sectionText;
  if (section && section->is_object()) {
    const Json name = section->value("name", Json());
    if (name.is_string()) c.sectionName = QString::fromStdString(name.get<std::string>());
    c.share = sectionShare(*section);
  }
  const Json v = vehicle.is_object() ? vehicle : Json::object();
  c.orderAmount = toDouble(auction.value("total_quantity", Json()), 0);
  c.orderUnit = capacityText(auction.value("quantity_unit", Json()), d.ton);
  c.volumeOrder = isVolumeUnit(c.orderUnit);
  const double payload = toDouble(v.value("payload_capacity", Json()), 0);
  const QString payloadUnit = capacityText(v.value("payload_unit", Json()), d.pounds);
  const double cargo = toDouble(v.value("cargo_capacity", Json()), 0);
  const QString cargoUnit = capacityText(v.value("cargo_unit", Json()), d.cubicFeet);
  const double share = c.share / 100.0;
  // The order's unit decides which capacity is compared. The other dimension is carried along for
  // display and has no part in the verdict.
  if (c.volumeOrder) {
    c.capacity = cargo * share;
    c.capacityUnit = cargoUnit;
    c.other = payload * share;
    c.otherUnit = payloadUnit;
    c.vehicleOther = payload;
  } else {
    c.capacity = payload * share;
    c.capacityUnit = payloadUnit;
    c.other = cargo * share;
    c.otherUnit = cargoUnit;
    c.vehicleOther = cargo;
  }
  // For 2 t against half of a 10000 lbs payload, `qb` is 2000 kg and `kb` is 5000 lbs or 2267.96
  // kg. The order fits, the fill is about 88.2 per cent and the difference about 590.75 lbs.
  const double qb = normalizeToBase(c.orderUnit, c.orderAmount);
  const double kb = normalizeToBase(c.capacityUnit, c.capacity);
  c.fits = qb <= kb;  // false with a NaN on either side
  c.fill = kb > 0 ? std::clamp(qb / kb * 100, 0.0, 999.0) : 0;
  // Capacity units per base unit, taken from the capacity itself, so no reverse factor is needed.
  // In the example 5000 / 2267.96 is about 2.2046, which turns 2000 kg into 4409.25 lbs.
  const double toCapacityUnit = kb > 0 ? c.capacity / kb : 1;
  c.difference = std::abs(c.capacity - qb * toCapacityUnit);
  // Compares the texts and not the groups, so "kg" and "kilogram" count as a change, while "KG"
  // and "kg" do not.
  c.unitChanged = c.orderUnit.trimmed().toLower() != c.capacityUnit.trimmed().toLower();
  return c;
}

}  // namespace tellumo::app::movexamap
