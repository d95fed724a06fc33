/*
 * Holds the product editor's data rules as free functions over JSON records, strings and numbers,
 * with no state beyond constant tables and lists built once. A variant starts from one of the two
 * factories or from a stored record passed through takeStoredDescription, is edited in place, and
 * leaves through saveBody, which renames the description and normalises nutrition text on copies.
 * Amounts pass through readAmount, which accepts both number formats, before they are formatted
 * again. The small readers textOf, realOf and flagOf turn missing or mistyped members into
 * defaults, so the other rules can work on incomplete records.
 */
#include "modules/business/pages/products_page/product_editor_rules.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::product_editor {

namespace {

struct EditorCategory {
  const char* name;
  const char* key;
};

// The order here is the order categories() offers. The names are also the values stored in
// products and are matched exactly, so rewording one leaves products stored under the old name
// without a translation key. kDefaultCategory has to stay equal to one of these names.
constexpr EditorCategory kEditorCategories[] = {
    {"Fruits & Vegetables", "categoryFruitsVegetables"},
    {"Dairy & Eggs", "categoryDairyEggs"},
    {"Meat & Sausages", "categoryMeatSausages"},
    {"Bakery Products", "categoryBakeryProducts"},
    {"Jams & Spreads", "categoryJamsSpreads"},
    {"Honey", "categoryHoney"},
    {"Cereal Products", "categoryCerealProducts"},
    {"Beverages", "categoryBeverages"},
    {"Spices & Oils", "categorySpicesOils"},
    {"Fish & Seafood", "categoryFishSeafood"},
    {"Cheese", "categoryCheese"},
    {"Snacks & Sweets", "categorySnacksSweets"},
    {"Ice Cream", "categoryIceCream"},
    {"Bakery Products (frozen)", "categoryBakeryFrozen"},
    {"Soups & Ready Meals", "categorySoupsReadyMeals"},
    {"Salads & Delicacies", "categorySaladsDelicacies"},
    {"Plants & Herbs", "categoryPlantsHerbs"},
    {"Non-Food", "categoryNonFood"},
    {"Canned & Preserved", "categoryCannedPreserved"},
    {"Pasta & Noodles", "categoryPastaNoodles"},
    {"Sauces & Dips", "categorySaucesDips"},
    {"Vegan & Vegetarian", "categoryVeganVegetarian"},
    {"Organic Products", "categoryOrganicProducts"},
    {"Regional Specialties", "categoryRegionalSpecialties"},
    {"Gift Items", "categoryGiftItems"},
};

}  // namespace

// `isDefault` is true here and false in addedVariant, so a list made of one default variant plus
// added ones has exactly one default record. removeVariant keeps it that way.
Json defaultVariant() {
  Json v = Json::object();
  v["title"] = "";
  v["subtitle"] = "";
  v["category"] = kDefaultCategory;
  v["description"] = "";
  v["name"] = "";
  v["price"] = 0.0;
  v["stock"] = 0;
  v["unit"] = "gram";
  v["alwaysAvailable"] = false;
  v["dailyProduction"] = 0.0;
  v["minOrder"] = 1;
  v["images"] = Json::array();
  v["isDefault"] = true;
  Json nutrition = Json::object();
  // Values are texts, not numbers, so an untouched field stays "" and is sent as "" rather than as
  // "0.00". `servingSize` is not among kNutritionKeys, so the save leaves it as it is.
  for (const char* key : kNutritionKeys) nutrition[key] = "";
  nutrition["servingSize"] = "per100g";
  v["nutrition"] = nutrition;
  Json details = Json::object();
  for (const char* key : {"origin", "bioControlNr", "features", "ingredients", "allergens",
                          "fillAmount", "fillUnit"}) {
    details[key] = "";
  }
  details["organic"] = false;
  details["terpenes"] = "";
  v["additionalDetails"] = details;
  v["shipping"] = Json{
      {"deliveryTime", "3"},    {"tracking_available", true},     {"delivery_instructions", ""},
      {"special_handling", ""}, {"temperature_requirements", ""}, {"packaging_type", ""}};
  v["location"] = Json{{"street", ""}, {"zip", ""},  {"city", ""},         {"country", "Germany"},
                       {"lat", 0.0},   {"lng", 0.0}, {"delivery_area", ""}};
  return v;
}

// Has no nutrition, shipping, location, images or unit members, so code that reads an added
// variant must cope with their absence. plainNutrition, for one, returns early when there is no
// nutrition object.
Json addedVariant() {
  Json v = Json::object();
  v["title"] = "";
  v["subtitle"] = "";
  v["description"] = "";
  v["name"] = "";
  v["category"] = kDefaultCategory;
  v["price"] = 0.0;
  v["stock"] = 0;
  v["isDefault"] = false;
  return v;
}

void removeVariant(std::vector<Json>& variants, int index) {
  // The last remaining variant cannot be removed, so a list that had a record never becomes empty
  // and front() below is valid.
  if (variants.size() < 2 || index < 0 || index >= int(variants.size())) return;
  // The flag has to be read before erase() destroys the record. With A (default), B and C,
  // removing index 0 makes B the default; removing B instead leaves A's flag alone.
  const bool wasDefault = flagOf(variants[std::size_t(index)], "isDefault");
  variants.erase(variants.begin() + index);
  if (wasDefault) variants.front()["isDefault"] = true;
}

// 100.0 keeps the division in floating point: step 1 gives 16.67 and so 17, step 2 gives 33 and
// step 6 gives 100.
int stepPercent(int step) { return int(std::lround(100.0 * step / kStepCount)); }

void takeStoredDescription(Json& variant) {
  if (!variant.is_object() || !textOf(variant, "description").isEmpty()) return;
  // `longDesc` is tried first, and `long_desc` counts when the former is absent or empty. The
  // source member stays in the record; saveBody later replaces `longDesc` with the edited text.
  for (const char* key : {"longDesc", "long_desc"}) {
    const QString stored = textOf(variant, key);
    if (stored.isEmpty()) continue;
    variant["description"] = stored.toStdString();
    return;
  }
}

namespace {

// Every nutrition value goes in its stored form, also one the seller never touched.
void plainNutrition(Json& variant) {
  // Works directly on the caller's record through iterators. Texts and numbers are rewritten,
  // while absent, null and boolean values are skipped. "7,5" becomes "7.50", "" stays "", and text
  // that does not read as a number stays as typed.
  const auto nutrition = variant.find("nutrition");
  if (nutrition == variant.end() || !nutrition->is_object()) return;
  for (const char* key : kNutritionKeys) {
    const auto value = nutrition->find(key);
    if (value == nutrition->end() || !(value->is_string() || value->is_number())) continue;
    *value = plainDecimal(json::text(*value).value_or(QString())).toStdString();
  }
}

}  // namespace

Json saveBody(const QString& publishStatus, const std::vector<Json>& variants) {
  Json list = Json::array();
  for (const Json& variant : variants) {
    // A non-object entry has no members to rename, so it passes through unchanged and the list
    // keeps its length and order.
    if (!variant.is_object()) {
      list.push_back(variant);
      continue;
    }
    Json sent = variant;
    // The test is for presence, not for text: an empty `description` also replaces a filled
    // `longDesc`. Running takeStoredDescription on a loaded record beforehand is what carries its
    // stored text through. Without a `description` member, `longDesc` is sent as it stands.
    if (variant.contains("description")) {
      sent = Json::object();
      const bool hasLongDesc = variant.contains("longDesc");
      for (auto it = variant.begin(); it != variant.end(); ++it) {
        if (it.key() == "description") continue;
        // An existing `longDesc` gets the edited text here; when there is none, it is added after
        // the loop. Either way the result has one `longDesc` and no `description`.
        sent[it.key()] = it.key() == "longDesc" ? variant.at("description") : it.value();
      }
      if (!hasLongDesc) sent["longDesc"] = variant.at("description");
    }
    plainNutrition(sent);
    list.push_back(std::move(sent));
  }
  Json body = Json::object();
  body["publishStatus"] = publishStatus.toStdString();
  body["variants"] = std::move(list);
  return body;
}

QString saveReplyMessage(const QByteArray& body) {
  // With exceptions turned off, a body that is not JSON gives a discarded value, and the raw body
  // then ends up in the fallback text at the end.
  const Json parsed = Json::parse(body.toStdString(), nullptr, false);
  QString message;
  if (!parsed.is_discarded() && parsed.is_object()) {
    if (const Json* value = json::first(parsed, {"message", "error"})) {
      message = json::text(*value).value_or(QString()).trimmed();
    }
    const auto open = parsed.find("openOrdersCount");
    // The count is an addition to a server text, never a message by itself. {"message": "In use",
    // "openOrdersCount": 3} gives "In use (3 open orders)"; a count of 0 adds nothing.
    if (!message.isEmpty() && open != parsed.end() && open->is_number() &&
        open->get<double>() > 0) {
      message += QStringLiteral(" (%1 open orders)").arg(json::text(*open).value_or(QString()));
    }
  }
  if (message.isEmpty()) return QStringLiteral("Failed to save: ") + QString::fromUtf8(body);
  return message;
}

const QStringList& categories() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const QStringList names = [] {
    QStringList list;
    for (const EditorCategory& c : kEditorCategories) list << QString::fromUtf8(c.name);
    return list;
  }();
  return names;
}

QString categoryKey(const QString& name) {
  for (const EditorCategory& c : kEditorCategories) {
    if (name == QString::fromUtf8(c.name)) return QString::fromLatin1(c.key);
  }
  return {};
}

const QStringList& units() {
  static const QStringList list = {"g", "kg", "t", "oz", "lb", "pc", "L", "mL", "pk"};
  return list;
}

// Whichever separator comes last is taken as the decimal one and the other kind is dropped:
// "1.234,56" and "1,234.56" both give 1234.56. A lone separator is therefore decimal, so "1,234"
// reads as 1.234. "1,234,567" turns into "1.234.567", which does not parse and gives no value.
std::optional<double> readAmount(const QString& text) {
  QString plain = text.trimmed();
  const qsizetype comma = plain.lastIndexOf(QLatin1Char(','));
  const qsizetype point = plain.lastIndexOf(QLatin1Char('.'));
  if (comma >= 0 || point >= 0) {
    if (comma > point) {
      plain.remove(QLatin1Char('.'));
      plain.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
      plain.remove(QLatin1Char(','));
    }
  }
  bool ok = false;
  const double value = plain.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Tries rising precision until the text parses back to the same double: 12.5 fails with one and
// two digits and succeeds with three. Seventeen significant digits are enough for any finite
// double, hence the upper limit.
QString shortestDecimal(double value) {
  QString text = QString::number(value, 'g', 17);
  // The shortest form that reads back the same.
  for (int precision = 1; precision <= 17; ++precision) {
    const QString candidate = QString::number(value, 'g', precision);
    if (candidate.toDouble() == value) {
      text = candidate;
      break;
    }
  }
  // The 'g' format may choose an exponent, which is replaced by two fixed decimals: 100 first
  // reads back as "1e+02" and comes out as "100.00", while 25 becomes "25.0" on the next line.
  if (text.contains(QLatin1Char('e'))) text = QString::number(value, 'f', 2);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

// `rate` is display units per dollar, and zero or a negative rate counts as 1. The dollar value
// keeps its full precision and rounding waits for the way back: at rate 0.9, 10 becomes 11.111…
// and returns as 10.00.
double toUsd(double shown, double rate) { return rate > 0 ? shown / rate : shown; }

double fromUsdRoundedToCents(double usd, double rate) {
  const double shown = usd * (rate > 0 ? rate : 1.0);
  return std::round(shown * 100.0) / 100.0;
}

QString plainDecimal(const QString& shown) {
  if (shown.trimmed().isEmpty()) return {};
  const std::optional<double> value = readAmount(shown);
  // Unreadable text is returned as typed instead of being blanked, so the seller's input is not
  // lost.
  return value ? QString::number(*value, 'f', 2) : shown;
}

// `to` may equal the list size, which means dropping after the last picture.
QStringList reorderImages(const QStringList& images, int from, int to) {
  if (from < 0 || from >= images.size() || to < 0 || to > images.size() || from == to) {
    return images;
  }
  QStringList copy = images;
  const QString moved = copy.takeAt(from);
  // Taking the picture out shifts later ones down by one, so a move to the right needs `to - 1`.
  // In A B C D, moving 0 to 2 leaves B C D and inserts at 1, giving B A C D with A just before C.
  copy.insert(from < to ? to - 1 : to, moved);
  return copy;
}

QStringList moveImageToEnd(const QStringList& images, int from) {
  if (from < 0 || from >= images.size()) return images;
  QStringList copy = images;
  copy.append(copy.takeAt(from));
  return copy;
}

// Decides by case-sensitive prefixes alone and decodes nothing. Text that matches none of them is
// reported as Base64 whatever it contains, so a caller must still handle a failed decode.
ImageForm imageForm(const QString& entry) {
  if (entry.startsWith(QLatin1String("data:image/"))) return ImageForm::DataUri;
  if (entry.startsWith(QLatin1String("http://")) || entry.startsWith(QLatin1String("https://"))) {
    return ImageForm::Url;
  }
  if (entry.isEmpty() || entry.startsWith(QLatin1Char('/')) ||
      entry.startsWith(QLatin1String("file:"))) {
    return ImageForm::Unusable;
  }
  return ImageForm::Base64;
}

// Both ranges span the same temperatures: -30 x 9 / 5 + 32 = -22 and 60 x 9 / 5 + 32 = 140.
// `divisions` is the width of the range, which makes one slider step one degree. Any unit other
// than "fahrenheit" gets the Celsius range.
TemperatureRange temperatureRange(const QString& unit) {
  if (unit == QLatin1String("fahrenheit")) return {-22, 140, 162};
  return {-30, 60, 90};
}

void moveTemperatureMin(Json& shipping, double value) {
  shipping["temperature_min"] = value;
  // A missing maximum counts as 25. Moving the minimum to 30 with the maximum at 25 pulls the
  // maximum up to 30.
  if (realOf(shipping, "temperature_max", 25.0) < value) shipping["temperature_max"] = value;
}

void moveTemperatureMax(Json& shipping, double value) {
  shipping["temperature_max"] = value;
  if (value < realOf(shipping, "temperature_min", 2.0)) shipping["temperature_min"] = value;
}

void switchTemperatureUnit(Json& shipping, const QString& unit) {
  // The old unit must be read before it is overwritten, and a missing one counts as Celsius.
  // Choosing the unit already in use returns before the conversion, which would otherwise change
  // the bounds again.
  QString current = textOf(shipping, "temperature_unit");
  if (current.isEmpty()) current = QStringLiteral("celsius");
  shipping["temperature_unit"] = unit.toStdString();
  if (current == unit) return;
  const TemperatureRange range = temperatureRange(unit);
  const bool toFahrenheit = unit == QLatin1String("fahrenheit");
  const auto convert = [&](double value) {
    // 2 °C gives 35.6 and is stored as 36; 25 °C gives 77. Conversion, rounding and clamping never
    // reverse the order of two values, so min <= max survives the switch.
    const double converted = toFahrenheit ? value * 9.0 / 5.0 + 32.0 : (value - 32.0) * 5.0 / 9.0;
    return std::clamp(double(std::lround(converted)), range.min, range.max);
  };
  shipping["temperature_min"] = convert(realOf(shipping, "temperature_min", 2.0));
  shipping["temperature_max"] = convert(realOf(shipping, "temperature_max", 25.0));
}

QString textOf(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  return json::text(*it).value_or(QString());
}

double realOf(const Json& record, const char* key, double fallback) {
  if (!record.is_object()) return fallback;
  const auto it = record.find(key);
  if (it == record.end()) return fallback;
  const std::optional<double> value = json::number(*it);
  return value ? *value : fallback;
}

// Strict on type: a stored 1 or "true" counts as false.
bool flagOf(const Json& record, const char* key) {
  if (!record.is_object()) return false;
  const auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace tellumo::app::product_editor

namespace tellumo::app {

// Falls back to the stored name twice: when the category has no key and when `context` yields no
// localizations.
QString translateProductCategory(const QString& name, const QWidget* context) {
  const QString key = product_editor::categoryKey(name);
  if (key.isEmpty()) return name;
  const AppLocalizations* l10n = AppLocalizations::of(context);
  return l10n ? l10n->tr(key) : name;
}

}  // namespace tellumo::app
