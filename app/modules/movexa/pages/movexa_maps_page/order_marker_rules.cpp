/*
 * Turns an order's JSON into the short weight text on its map marker. orderMarkerWeightLabel uses
 * the order's own total when that is positive, otherwise the sum over its items, and as a last
 * resort the number of items. Both weights go through convertWeightToUserUnit, which maps the
 * spellings it knows to kg, g, lb or oz, and the label step then shortens large totals. No state
 * is kept between calls.
 */
#include "modules/movexa/pages/movexa_maps_page/order_marker_rules.h"

#include <QStringList>

#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"

namespace tellumo::app::movexamap {

namespace {

bool orderMarkerUnitIn(const QString& unit, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (unit == QLatin1String(name)) return true;
  }
  return false;
}

}  // namespace

WeightInUnit convertWeightToUserUnit(const QString& unitText, double quantity, bool imperial) {
  const QString unit = unitText.trimmed().toLower();
  const QString kg = QStringLiteral("kg");
  const QString lb = QStringLiteral("lb");
  if (orderMarkerUnitIn(unit, {"kg", "kilogram", "kilograms", "kilogramm"})) {
    return imperial ? WeightInUnit{quantity * 2.20462, lb} : WeightInUnit{quantity, kg};
  }
  if (orderMarkerUnitIn(unit, {"t", "ton", "tons", "tonne", "tonnes"})) {
    return imperial ? WeightInUnit{quantity * 2204.62, lb} : WeightInUnit{quantity * 1000, kg};
  }
  if (orderMarkerUnitIn(unit, {"g", "gram", "grams", "gramm"})) {
    if (imperial) {
      // 50 g is 0.11 lb and stays in pounds; 40 g is only 0.088 lb, which one decimal would blur,
      // so it becomes about 1.4 oz.
      const double pounds = quantity * 0.00220462;
      return pounds >= 0.1 ? WeightInUnit{pounds, lb}
                           : WeightInUnit{quantity * 0.035274, QStringLiteral("oz")};
    }
    return quantity >= 1000 ? WeightInUnit{quantity / 1000, kg}
                            : WeightInUnit{quantity, QStringLiteral("g")};
  }
  if (orderMarkerUnitIn(unit, {"lb", "lbs", "pound", "pounds"})) {
    return imperial ? WeightInUnit{quantity, lb} : WeightInUnit{quantity * 0.453592, kg};
  }
  if (orderMarkerUnitIn(unit, {"oz", "ounce", "ounces"})) {
    if (imperial) {
      return quantity >= 16 ? WeightInUnit{quantity / 16, lb}
                            : WeightInUnit{quantity, QStringLiteral("oz")};
    }
    const double grams = quantity * 28.3495;
    return grams >= 1000 ? WeightInUnit{grams / 1000, kg}
                         : WeightInUnit{grams, QStringLiteral("g")};
  }
  // An unknown unit comes back unconverted and in its original spelling, so the label still shows
  // what the order says.
  return {quantity, unitText};
}

QString orderMarkerWeightLabel(const Json& order, bool imperial, const NumberFormat& formatNumber,
                               const QString& defaultTonUnit) {
  const double quantity = toDouble(order.value("total_quantity", Json()), 0);
  const Json unitValue = order.value("quantity_unit", Json());
  const QString unit =
      unitValue.is_string() ? QString::fromStdString(unitValue.get<std::string>()) : defaultTonUnit;
  if (quantity > 0) {
    const WeightInUnit weight = convertWeightToUserUnit(unit, quantity, imperial);
    if (weight.value >= 1000 && weight.unit == QLatin1String("kg")) {
      return formatNumber(1, weight.value / 1000) + QStringLiteral("t");
    }
    if (weight.value >= 1000 && weight.unit == QLatin1String("lb")) {
      return formatNumber(1, weight.value / 1000) + QStringLiteral("k lb");
    }
    // A whole value skips the formatter, so 3 kg reads "3kg" with no decimals; 300 kg in pounds is
    // 661.386 and gets one decimal.
    const bool whole = weight.value == std::floor(weight.value);
    return (whole ? QString::number(qint64(weight.value)) : formatNumber(1, weight.value)) +
           weight.unit;
  }
  // Reached when the total is zero, negative or fell back to 0.
  const Json items = order.value("items", Json());
  double sum = 0;
  QString itemUnit = QStringLiteral("kg");
  int count = 0;
  if (items.is_array()) {
    for (const Json& item : items) {
      ++count;
      const Json amount = item.is_object() ? item.value("quantity", Json()) : Json();
      // A missing or unreadable quantity counts as one piece.
      sum += toDouble(amount, 1);
      const Json u = item.is_object() ? item.value("unit", Json()) : Json();
      if (u.is_string()) itemUnit = QString::fromStdString(u.get<std::string>());
    }
  }
  if (sum > 0) {
    const WeightInUnit weight = convertWeightToUserUnit(itemUnit, sum, imperial);
    // Unlike the total above, a sum of items is rounded to no decimals and is not shortened to t
    // or k lb.
    return formatNumber(0, weight.value) + weight.unit;
  }
  // Two items with quantity 0 give "2x"; a missing or empty list gives "0x".
  return QString::number(count) + QStringLiteral("x");
}

}  // namespace tellumo::app::movexamap
