/*
 * Turns loosely typed JSON into the plain values a product list works with, and a delete reply
 * into success or an error text. The product readers go through one lookup helper, so a record
 * that is not an object or lacks a key leads to a fallback instead of an exception. The stock line
 * is built from the availability and stock readers, so a change to either changes it too. No state
 * is kept between calls, and they can be made in any order.
 */
#include "modules/business/pages/products_page/product_list_rules.h"

#include <cmath>

#include "shared/services/api_client.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::products {

namespace {

// The pointer leads into `record` and is valid only while that lives unchanged. A key holding null
// gives a pointer to a JSON null, not nullptr, so callers that care must test for both.
const Json* productListMember(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

// Compares as a real number, so 1 and 1.0 both match 1, while true and "1" do not.
bool productListNumberIs(const Json* value, double number) {
  return value && value->is_number() && value->get<double>() == number;
}

}  // namespace

// The table holds full names only, so "KG" is returned as it came, not in lower case.
QString unitAbbreviation(const QString& unit) {
  static const std::pair<const char*, const char*> kUnits[] = {
      {"gram", "g"},   {"kilogram", "kg"}, {"tonne", "t"},       {"ounce", "oz"},  {"pound", "lb"},
      {"piece", "pc"}, {"liter", "L"},     {"milliliter", "mL"}, {"package", "pk"}};
  const QString lower = unit.toLower();
  for (const auto& [name, shown] : kUnits) {
    if (lower == QLatin1String(name)) return QString::fromLatin1(shown);
  }
  return unit;
}

QString unitOf(const Json& product) {
  const Json* unit = productListMember(product, "unit");
  // Only a missing or null unit counts as a piece. An empty text stays empty.
  if (!unit || unit->is_null()) return QStringLiteral("pc");
  return unitAbbreviation(json::text(*unit).value_or(QString()));
}

qint64 stockOf(const Json& product) {
  const Json* stock = productListMember(product, "totalStock");
  if (!stock) return 0;
  if (stock->is_number_integer()) return stock->get<qint64>();
  if (stock->is_number_float()) {
    // A whole real (2.0) is the count it names; a fraction is no count at all.
    const double value = stock->get<double>();
    // Below 9.0e15 a double still holds every whole number exactly, and the cast fits in qint64.
    // So 12.0 gives 12, while 2.5, NaN and infinity give 0.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
      return static_cast<qint64>(value);
    }
    return 0;
  }
  if (stock->is_string()) {
    bool ok = false;
    // The entire text must be a whole number: "12" gives 12, but "12.5" and "12 pcs" give 0.
    const qint64 value = QString::fromStdString(stock->get<std::string>()).toLongLong(&ok);
    return ok ? value : 0;
  }
  return 0;
}

double minPriceOf(const Json& product) {
  const Json* price = productListMember(product, "minPrice");
  if (!price) return 0;
  const std::optional<double> value = json::number(*price);
  // Rejects NaN and infinity; a negative price passes through.
  return value && std::isfinite(*value) ? *value : 0;
}

bool isAlwaysAvailable(const Json& product) {
  return productListNumberIs(productListMember(product, "alwaysAvailable"), 1);
}

// Status texts match exactly, so "Active" falls through to `isActive`. A "draft" with `isActive` 1
// is both active and a draft.
bool isActive(const Json& product) {
  const Json* status = productListMember(product, "status");
  if (status && status->is_string()) {
    const std::string text = status->get<std::string>();
    if (text == "active" || text == "published") return true;
  }
  return productListNumberIs(productListMember(product, "isActive"), 1);
}

bool isDraft(const Json& product) {
  const Json* status = productListMember(product, "status");
  if (status && status->is_string() && status->get<std::string>() == "draft") return true;
  return productListNumberIs(productListMember(product, "isActive"), 0);
}

// Availability is tested first, so such a product never reads as out of stock, even at 0. A
// negative stock counts as out of stock.
StockLine stockLine(const Json& product) {
  if (isAlwaysAvailable(product)) return StockLine::AlwaysAvailable;
  if (stockOf(product) < 1) return StockLine::OutOfStock;
  return StockLine::Count;
}

QString selectionKey(const Json& product) {
  // A null or unreadable value moves on to the next key: a null `id` with `product_id` 7 gives
  // "7".
  for (const char* key : {"id", "product_id", "title"}) {
    const Json* value = productListMember(product, key);
    if (!value || value->is_null()) continue;
    if (const std::optional<QString> text = json::text(*value)) return *text;
  }
  // A copy of the record would get a different key, so pass the stored record itself.
  return QString::number(reinterpret_cast<quintptr>(&product));
}

std::optional<qint64> wholeNumberOf(const Json& value) {
  const std::optional<QString> text = json::text(value);
  if (!text) return std::nullopt;
  bool ok = false;
  const qint64 number = text->toLongLong(&ok);
  return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Copies only keys that are present, so a missing key stays distinguishable from a stored null.
Json keptProfile(const Json& user) {
  Json kept = Json::object();
  if (!user.is_object()) return kept;
  const auto copy = [&](const char* key) {
    const auto it = user.find(key);
    if (it != user.end()) kept[key] = *it;
  };
  for (const char* key : {"username", "firstname", "lastname", "email", "phone"}) copy(key);
  if (const Json* name = json::first(user, {"businessName", "business_company"})) {
    kept["businessName"] = *name;
  }
  for (const char* key : {"isBusiness", "stripeAccountId", "stripeCustomerId", "stripe_customer_id",
                          "tax_form_status", "tax_form_type"}) {
    copy(key);
  }
  // The first address with visible text wins and is stored untrimmed as `businessAddress`. A blank
  // one is skipped in favour of the next key; if none has text, the key is left out.
  for (const char* key : {"businessAddress", "business_address", "address", "street"}) {
    const auto it = user.find(key);
    if (it == user.end()) continue;
    const std::optional<QString> text = json::text(*it);
    if (text && !text->trimmed().isEmpty()) {
      kept["businessAddress"] = *it;
      break;
    }
  }
  return kept;
}

// Checks in order: no answer, a status other than 200, then the `success` flag. Connection
// failures and a malformed flag come back without the "Exception: " prefix.
std::optional<QString> deleteFailure(const ApiResponse& reply) {
  if (!reply.answered())
    return reply.error.isEmpty() ? QStringLiteral("Connection failed") : reply.error;
  // A body that is not an object becomes an empty one, so the lookups below find nothing. A 502
  // with an HTML page then gives "Exception: Server error: 502".
  const Json body = reply.isObject() ? reply.json : Json::object();
  const QString exception = QStringLiteral("Exception: ");
  if (reply.status != 200) {
    QString message;
    if (const Json* value = json::first(body, {"message", "error"})) {
      message = json::text(*value).value_or(QString());
    }
    // The server's own text takes precedence over the wording chosen by status.
    if (message.isEmpty()) {
      if (reply.status == 403) {
        message = QStringLiteral("No permission to delete this product");
      } else if (reply.status == 401) {
        message = QStringLiteral("Session expired. Please login again.");
      } else {
        message = QStringLiteral("Server error: %1").arg(reply.status);
      }
    }
    return exception + message;
  }
  const auto success = body.find("success");
  // The flag must be a real boolean; 1 or "true" is reported as an invalid reply.
  if (success == body.end() || !success->is_boolean()) {
    return QStringLiteral("Invalid reply: 'success' is not a boolean");
  }
  if (success->get<bool>()) return std::nullopt;
  QString message;
  if (const Json* value = json::first(body, {"message"})) {
    message = json::text(*value).value_or(QString());
  }
  return exception + (message.isEmpty() ? QStringLiteral("Failed to delete product") : message);
}

}  // namespace tellumo::app::products
