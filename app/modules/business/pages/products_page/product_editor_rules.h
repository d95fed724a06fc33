#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

class QWidget;

// The product editor's rules under its widgets: the records it creates, the body it sends, the
// texts of its reply, and the reading and clamping of its fields.
namespace tellumo::app::product_editor {

inline constexpr int kStepCount = 6;
inline constexpr int kMaxImages = 5;
inline const char* const kDefaultCategory = "Fruits & Vegetables";

// The eight nutrition values of a variant, in the order step 4 shows them.
inline constexpr const char* kNutritionKeys[] = {"energy_kj", "energy_kcal", "fat",     "fsat",
                                                 "carb",      "sugar",       "protein", "salt"};

// The first variant of a new product, with every default.
[[nodiscard]] Json defaultVariant();
// A variant added in step 1.
[[nodiscard]] Json addedVariant();
// "Add Variant 2" and the rest: removal hands `isDefault` on to the new first record.
void removeVariant(std::vector<Json>& variants, int index);

// 100 x step / 6 rounded half away from zero.
[[nodiscard]] int stepPercent(int step);

// An edited record keeps its long description as `longDesc` (or `long_desc`): the editor shows
// and edits it as `description`, unless that already holds a text.
void takeStoredDescription(Json& variant);
// {"publishStatus", "variants"} with each `description` sent as `longDesc` and every nutrition
// value as plain decimal text ("7,5" goes as "7.50").
[[nodiscard]] Json saveBody(const QString& publishStatus, const std::vector<Json>& variants);
// The text of a rejected save: `message` (else `error`), with " (N open orders)".
[[nodiscard]] QString saveReplyMessage(const QByteArray& body);

// The 25 category names in offer order, and the translation key of each.
[[nodiscard]] const QStringList& categories();
[[nodiscard]] QString categoryKey(const QString& name);

// Units offered by step 3, in order.
[[nodiscard]] const QStringList& units();

// A typed amount in either number format ("1,234.56", "1.234,56"); none when it does not read.
[[nodiscard]] std::optional<double> readAmount(const QString& text);
// The shortest decimal text with a point that reads back as `value` (0.0, 12.5).
[[nodiscard]] QString shortestDecimal(double value);
// Display currency <-> US dollars at the settings' fixed rate.
[[nodiscard]] double toUsd(double shown, double rate);
[[nodiscard]] double fromUsdRoundedToCents(double usd, double rate);

// Plain decimal text for a nutrition value ("12.50") from what the field shows in either format.
[[nodiscard]] QString plainDecimal(const QString& shown);

// Dropping picture `from` on picture `to`: it lands just before that picture. Out of range: as is.
[[nodiscard]] QStringList reorderImages(const QStringList& images, int from, int to);
[[nodiscard]] QStringList moveImageToEnd(const QStringList& images, int from);
// The picture forms a record may hold; a path is never read.
enum class ImageForm { DataUri, Url, Base64, Unusable };
[[nodiscard]] ImageForm imageForm(const QString& entry);

// Temperature range of a unit ("celsius" or "fahrenheit").
struct TemperatureRange {
  double min;
  double max;
  int divisions;
};
[[nodiscard]] TemperatureRange temperatureRange(const QString& unit);
// A slider move: the other bound follows so that min <= max.
void moveTemperatureMin(Json& shipping, double value);
void moveTemperatureMax(Json& shipping, double value);
// Switching the unit converts both stored bounds to whole degrees inside the new range.
void switchTemperatureUnit(Json& shipping, const QString& unit);

// A member as text: texts as they are, numbers and flags in their text form; "" when absent.
[[nodiscard]] QString textOf(const Json& record, const char* key);
[[nodiscard]] double realOf(const Json& record, const char* key, double fallback);
[[nodiscard]] bool flagOf(const Json& record, const char* key);

}  // namespace tellumo::app::product_editor

namespace tellumo::app {
// A stored English category name in the language of `context`; other names unchanged.
[[nodiscard]] QString translateProductCategory(const QString& name, const QWidget* context);
}  // namespace tellumo::app
