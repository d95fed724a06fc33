#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {
struct ApiResponse;
}

// What the Products page reads from the records of the catalogue reply, under the widgets.
namespace tellumo::app::products {

// "kilogram" -> "kg" in any letter case; a unit outside the table comes back unchanged, none "pc".
[[nodiscard]] QString unitAbbreviation(const QString& unit);
[[nodiscard]] QString unitOf(const Json& product);

// `totalStock` as a whole number: integers, whole reals and texts of digits; anything else 0.
[[nodiscard]] qint64 stockOf(const Json& product);
// `minPrice` in US dollars; 0 when it does not read as a number.
[[nodiscard]] double minPriceOf(const Json& product);
// `alwaysAvailable` equal to the number 1 (the boolean true does not count).
[[nodiscard]] bool isAlwaysAvailable(const Json& product);
// "active"/"published" or `isActive` 1; "draft" or `isActive` 0. A product can be both or neither.
[[nodiscard]] bool isActive(const Json& product);
[[nodiscard]] bool isDraft(const Json& product);

enum class StockLine { AlwaysAvailable, OutOfStock, Count };
[[nodiscard]] StockLine stockLine(const Json& product);

// `id`, else `product_id`, else `title`, as text; else the record's address (stable while it
// lives).
[[nodiscard]] QString selectionKey(const Json& product);

// A value turned to text and read as a whole number (301 and "301"; 301.5 and "x" give none).
[[nodiscard]] std::optional<qint64> wholeNumberOf(const Json& value);

// The part of the profile reply's `user` that the add-product gate evaluates.
[[nodiscard]] Json keptProfile(const Json& user);

// The outcome of one DELETE: none on success, else the description the error banner carries
// after "Error Deleting Product: ".
[[nodiscard]] std::optional<QString> deleteFailure(const ApiResponse& reply);

}  // namespace tellumo::app::products
