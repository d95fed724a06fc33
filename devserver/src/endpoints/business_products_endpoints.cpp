// The seller's catalogue: the own products with the summary the list shows, creation, update
// and deletion (a product with open orders is kept), and the profile the add-product gate reads.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "endpoints/endpoints.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"
#include "tellumo/engine/json_fast_text.h"
#include "tellumo/engine/large_pages.h"

namespace tellumo::devserver::endpoints {

namespace {

// Serves a seller's own products out of state.businessProducts, which seedBusinessProducts fills
// from the fixture and the handlers change in place. Ownership is the record's seller_id against
// the signed-in user's id. Create and update pass productsBodyFault before they touch the state;
// update and delete go through productsFind and productsRefuseOpenOrders. Title, price and stock
// are not stored on the product but derived from its variants whenever productsSummary makes a
// row. Seeding has to come before the first create, because it raises the id counter past the
// fixture's ids.
constexpr const char* kProductsFile = "business_products.json";

// A record whose seller_id is missing or not an integer belongs to nobody: it stays in the store,
// but no seller can list, change or delete it.
bool productsOwnedBy(const Json& record, std::int64_t userId) {
  const auto it = record.find("seller_id");
  return it != record.end() && it->is_number_integer() && it->get<std::int64_t>() == userId;
}

// The 18-digit limit keeps stoll from overflowing, as a signed 64-bit integer holds every 18-digit
// number. Signs, spaces and empty text give nullopt: "-5" and "12a" are refused, "007" reads as 7.
std::optional<std::int64_t> productsIdOf(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoll(text);
}

double productsNumber(const Json& variant, const char* key) {
  const auto it = variant.find(key);
  return it != variant.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The row the list shows, derived from the stored variants, which it carries last.
Json productsSummary(const Json& stored, bool withVariants = true) {
  const Json& variants = stored.at("variants");
  Json row = Json::object();
  row["id"] = stored.at("id");
  // The mixed branches make this a value, not a reference into variants: a copy of the first
  // variant or an empty object, kept alive by the const reference until the function returns.
  const Json& first = variants.empty() ? Json::object() : variants.front();
  row["title"] = first.value("title", std::string());
  std::string image;
  for (const Json& variant : variants) {
    const auto images = variant.find("images");
    if (images == variant.end() || !images->is_array()) continue;
    for (const Json& entry : *images) {
      if (entry.is_string() && !entry.get<std::string>().empty()) {
        image = entry.get<std::string>();
        break;
      }
    }
    if (!image.empty()) break;
  }
  row["imageUrl"] = std::move(image);
  std::optional<double> minPrice;
  std::int64_t totalStock = 0;
  bool always = false;
  for (const Json& variant : variants) {
    const double price = productsNumber(variant, "price");
    // The optional tells "no price yet" from a price of 0, so the first variant sets the minimum
    // whatever it costs. Prices 12.5 and 9 give 9; a variant without a numeric price counts as 0.
    if (!minPrice || price < *minPrice) minPrice = price;
    // Fractions are dropped per variant, before the sum: stocks of 2.7 and 1.5 add 2 and 1, giving
    // 3 and not 4.
    totalStock += static_cast<std::int64_t>(productsNumber(variant, "stock"));
    const auto flag = variant.find("alwaysAvailable");
    if (flag != variant.end() && flag->is_boolean() && flag->get<bool>()) always = true;
  }
  row["minPrice"] = minPrice.value_or(0.0);
  row["unit"] = first.value("unit", std::string("piece"));
  row["totalStock"] = totalStock;
  row["alwaysAvailable"] = always ? 1 : 0;
  const std::string publish = stored.value("publish_status", std::string("draft"));
  const bool active = publish == "publish";
  row["status"] = active ? "active" : "draft";
  row["isActive"] = active ? 1 : 0;
  row["publish_status"] = publish;
  if (withVariants) row["variants"] = variants;
  return row;
}

// A body the editor sends: {"publishStatus": text, "variants": [object, ...]} with at least one.
std::optional<std::string> productsBodyFault(const Json& body) {
  // The first fault found is the one reported. A body that passes lets create and update read both
  // keys with at(), and lets productsSummary call value() on a variant, which throws on anything
  // but an object.
  if (!body.is_object()) return "A JSON object is required";
  const auto status = body.find("publishStatus");
  if (status == body.end() || !status->is_string()) return "publishStatus is required";
  const auto variants = body.find("variants");
  if (variants == body.end() || !variants->is_array() || variants->empty()) {
    return "At least one variant is required";
  }
  for (const Json& variant : *variants) {
    if (!variant.is_object()) return "Every variant must be an object";
  }
  return std::nullopt;
}

// The result is never null: a malformed id throws 400, an unknown id or another owner 404. The
// pointer leads into state.businessProducts, so don't use it after an element is added or removed.
Json* productsFind(DevState& state, const Request& request) {
  const std::optional<std::int64_t> id = productsIdOf(request.param("id"));
  if (!id) throw HttpError(400, "Invalid product id");
  const std::int64_t me = request.identity().userId;
  for (Json& product : state.businessProducts) {
    // Another seller's product is answered as missing: its existence is not the caller's.
    if (product.at("id").get<std::int64_t>() == *id && productsOwnedBy(product, me)) {
      return &product;
    }
  }
  throw HttpError(404, "Product not found");
}

// nullopt means go ahead. A missing open_orders counts as 0, which is how products made by
// productsCreate start, as it sets no such key.
std::optional<Reply> productsRefuseOpenOrders(const Json& product, const std::string& doing) {
  const std::int64_t open = product.value("open_orders", std::int64_t(0));
  if (open <= 0) return std::nullopt;
  Reply reply = fail(409, "Product has open orders");
  reply.body["message"] = "This product cannot be " + doing + " while it has open orders";
  reply.body["openOrdersCount"] = open;
  return reply;
}

// With pictures stored the list runs to tens of megabytes: each row is written out as it is
// made and its variants straight from the record, never copied into a reply value first.
Reply productsList(const Request& request, DevState& state) {
  const std::int64_t me = request.identity().userId;
  std::size_t size = 64;
  for (const Json& product : state.businessProducts) {
    // Per row, 512 bytes for the summary fields and twice the variants' hint: a hint of 1000 adds
    // 2512. This is an estimate, and a longer body still comes out right, at the cost of a move.
    if (productsOwnedBy(product, me)) size += 512 + 2 * jsonTextSizeHint(product.at("variants"));
  }
  // Once, for both copies of each picture (the row's and its variant's): a string that grows
  // moves every byte again and takes fresh pages each time.
  std::string body;
  body.reserve(size);
  // Has to follow reserve, because it needs the address and capacity of the buffer that will be
  // filled.
  adviseLargePages(body.data(), body.capacity());
  body += R"({"success":true,"products":[)";
  bool first = true;
  for (const Json& product : state.businessProducts) {
    if (!productsOwnedBy(product, me)) continue;
    if (!first) body += ',';
    first = false;
    // With the variants left out, the last character is the row's own brace, and the row already
    // holds keys, so the comma added next is valid JSON. The replace handler stands for U+FFFD in
    // place of invalid UTF-8, where the strict one would throw and lose the whole list.
    appendJsonText(body, productsSummary(product, false), Json::error_handler_t::replace);
    body.pop_back();  // the row's closing brace: the variants come last
    body += R"(,"variants":)";
    appendJsonText(body, product.at("variants"), Json::error_handler_t::replace);
    body += '}';
  }
  body += "]}";
  return rawReply(200, "application/json; charset=utf-8", std::move(body));
}

Reply productsCreate(const Request& request, DevState& state) {
  if (const auto fault = productsBodyFault(request.body)) return fail(400, *fault);
  Json product = Json::object();
  product["id"] = state.nextBusinessProductId++;
  product["seller_id"] = request.identity().userId;
  product["publish_status"] = request.body.at("publishStatus");
  product["variants"] = request.body.at("variants");
  state.businessProducts.push_back(product);
  return created(Json{{"message", "Product created"}, {"product", productsSummary(product)}});
}

Reply productsUpdate(const Request& request, DevState& state) {
  if (const auto fault = productsBodyFault(request.body)) return fail(400, *fault);
  // The body is checked first, so a bad body for an unknown product gets 400, not 404. Open orders
  // are tested before either field is written, which leaves a refused product unchanged.
  Json* product = productsFind(state, request);
  if (auto refused = productsRefuseOpenOrders(*product, "changed")) return *refused;
  (*product)["publish_status"] = request.body.at("publishStatus");
  (*product)["variants"] = request.body.at("variants");
  return ok(Json{{"message", "Product updated"}, {"product", productsSummary(*product)}});
}

Reply productsDelete(const Request& request, DevState& state) {
  Json* product = productsFind(state, request);
  if (auto refused = productsRefuseOpenOrders(*product, "deleted")) return *refused;
  // Copied out before the erase: remove_if moves elements over one another, after which product
  // may point at a different record.
  const std::int64_t id = product->at("id").get<std::int64_t>();
  auto& all = state.businessProducts;
  all.erase(std::remove_if(all.begin(), all.end(),
                           [id](const Json& p) { return p.at("id").get<std::int64_t>() == id; }),
            all.end());
  return ok(Json{{"message", "Product deleted"}});
}

}  // namespace

void seedBusinessProducts(DevState& state) {
  const Json& fixture = state.fixtures.file(kProductsFile);
  if (!fixture.is_object()) return;
  for (const Json& product : fixture.value("products", Json::array())) {
    // Entries without an integer id or a variants array are skipped, because the handlers read
    // both with at() and take the id as a number.
    if (!product.contains("id") || !product.at("id").is_number_integer()) continue;
    if (!product.contains("variants") || !product.at("variants").is_array()) continue;
    // Keeps the counter above the highest id in whatever order they come: starting from 1, ids 7
    // and 3 leave it at 8.
    state.nextBusinessProductId =
        std::max(state.nextBusinessProductId, product.at("id").get<std::int64_t>() + 1);
    state.businessProducts.push_back(product);
  }
  for (const Json& profile : fixture.value("profiles", Json::array())) {
    state.businessProfiles.push_back(profile);
  }
}

void addBusinessProducts(Router& router) {
  const RouteOptions withBody{.access = Access::Signed, .body = BodyRule::Required};
  router.get("/api/business/products", &productsList);
  router.post("/api/business/products", withBody, &productsCreate);
  router.put("/api/business/products/:id", withBody, &productsUpdate);
  router.del("/api/business/products/:id", &productsDelete);
}

}  // namespace tellumo::devserver::endpoints
