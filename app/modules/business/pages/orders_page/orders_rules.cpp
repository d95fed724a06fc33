/*
 * Turns order records held as JSON into the numbers, labels, totals, filters and colours that a
 * list of orders shows. The functions keep no state of their own: each reads the record it is
 * given, and the list functions answer with indices into the caller's vector, so those indices
 * hold only while that vector is unchanged. Identity runs through two forms, text from orderIdText
 * for set lookups and the raw value from orderIdValue for comparing two lists. Status tests go
 * through a lower-cased copy, so the spelling's case in the record does not matter.
 */
#include "modules/business/pages/orders_page/orders_rules.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

// The static gives baseOrderIdFor a null that outlives the call, so both arms of its conditional
// are references to a Json and nothing is copied.
const Json& ordersRulesNull() {
  static const Json null;
  return null;
}

QString ordersRulesStatusText(const Json& order) {
  const Json* status = json::first(order, {"status"});
  return status ? json::text(*status).value_or(QString()) : QString();
}

// Compared as a double, so 1 and 1.0 both pass. The boolean true and the text "1" are not JSON
// numbers and fail, and callers that accept true test for it separately.
bool ordersRulesIsIntegerOne(const Json* value) {
  return value && value->is_number() && value->get<double>() == 1.0;
}

}  // namespace

QString orderIdText(const Json& order) {
  const Json* id = json::first(order, {"id", "order_id"});
  return id ? json::text(*id).value_or(QString()) : QString();
}

Json orderIdValue(const Json& order) {
  const Json* id = json::first(order, {"id", "order_id"});
  return id ? *id : Json();
}

// The comparison is made on a trimmed copy and keeps case: " N/A " and "null" are refused, while
// "n/a" passes.
bool isRealOrderId(const QString& id) {
  const QString trimmed = id.trimmed();
  return !trimmed.isEmpty() && trimmed != QLatin1String("N/A") && trimmed != QLatin1String("null");
}

std::optional<qint64> toOrderInt(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) {
    const double real = value.get<double>();
    // The bound must come before the cast: converting NaN, an infinity or a value outside the
    // 64-bit range to an integer is undefined. 9.0e18 lies just under the limit of about 9.22e18.
    if (!std::isfinite(real) || std::fabs(real) > 9.0e18) return std::nullopt;
    // Truncation goes towards zero, so 56.9 gives 56 and -56.9 gives -56.
    return qint64(std::trunc(real));
  }
  const QString text = value.is_null() ? QString() : json::text(value).value_or(QString());
  bool ok = false;
  // The whole trimmed text must be a base 10 integer: " 42 " gives 42, while "42.5", "42a" and the
  // empty text give none. A null therefore ends here as none too.
  const qint64 parsed = text.trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return parsed;
}

// A part of a split order is numbered after its parent, so the parent's id is tried first. A
// parent value that does not read as an integer is passed over and the order's own id is used.
std::optional<qint64> baseOrderIdFor(const Json& order) {
  if (!order.is_object()) return std::nullopt;
  if (const Json* parent = json::first(order, {"parent_order_id"})) {
    if (const auto base = toOrderInt(*parent)) return base;
  }
  // Only `id` is looked up here, not `order_id` as in orderIdText, so an order can have an
  // identity text and still have no base number.
  const auto it = order.find("id");
  return toOrderInt(it != order.end() ? *it : ordersRulesNull());
}

QString displayOrderNumberFor(const Json& order) {
  const auto base = baseOrderIdFor(order);
  if (!base) return {};
  const Json* partValue = json::first(order, {"split_order_part"});
  const auto part = partValue ? toOrderInt(*partValue) : std::nullopt;
  // With parent_order_id 1042 and split_order_part 2 the result is "1042.2". A part that is
  // missing, unreadable or below 1 leaves plain "1042".
  if (part && *part >= 1) return QString::number(*base) + QLatin1Char('.') + QString::number(*part);
  return QString::number(*base);
}

// Booleans, nulls, arrays and objects count as 0, so a sum over mixed records needs no checks by
// the caller.
double asDouble(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return json::number(value).value_or(0.0);
  return 0.0;
}

double asDouble(const Json* value) { return value ? asDouble(*value) : 0.0; }

// The fallback is used only when none of the three keys is found. A found value that has no text
// form yields an empty name, or a bare "@" for `username`.
QString customerText(const Json& order, const QString& fallback) {
  if (const Json* name = json::first(order, {"username"})) {
    return QLatin1Char('@') + json::text(*name).value_or(QString());
  }
  if (const Json* name = json::first(order, {"customer_name", "user_name"})) {
    return json::text(*name).value_or(QString());
  }
  return fallback;
}

double orderAmount(const Json& order) {
  return asDouble(json::first(order, {"amount", "total_amount"}));
}

QString statusOf(const Json& order) { return ordersRulesStatusText(order).toLower(); }

// The two sources are not mixed for revenue: once `stats` is an object, its revenue is taken, even
// if that comes to 0, and the received orders are not summed.
Totals totalsFor(const Json& reply, const std::vector<Json>& received) {
  Totals totals;
  const Json* stats = reply.is_object() ? json::first(reply, {"stats"}) : nullptr;
  if (stats && stats->is_object()) {
    // The number of received orders stands until `total_orders` proves readable, so a missing or
    // malformed count still leaves a usable figure.
    totals.orders = qint64(received.size());
    if (const Json* count = json::first(*stats, {"total_orders"})) {
      if (count->is_number()) {
        const double value = count->get<double>();
        // The range test keeps the cast defined. A fraction is dropped, so 12.7 orders becomes 12.
        if (std::isfinite(value) && std::fabs(value) < 9.0e18) totals.orders = qint64(value);
      } else if (count->is_string()) {
        bool ok = false;
        const qint64 value =
            QString::fromStdString(count->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) totals.orders = value;
      }
    }
    totals.revenue = asDouble(json::first(*stats, {"gross_revenue", "total_revenue", "revenue"}));
    return totals;
  }
  totals.orders = qint64(received.size());
  for (const Json& order : received) {
    const Json* status = json::first(order, {"status"});
    if (!status) continue;
    // Every received order is counted, but only delivered ones earn. Delivered 20, pending 30 and
    // delivered 5 give orders 3 and revenue 25.
    if (json::text(*status).value_or(QString()).toLower() != QLatin1String("delivered")) continue;
    // The list of keys is longer than in orderAmount, so an order whose amount there is 0 may
    // still add its subtotal here.
    totals.revenue +=
        asDouble(json::first(order, {"amount", "total_amount", "seller_subtotal",
                                     "product_subtotal", "sellerAmount", "seller_amount"}));
  }
  return totals;
}

// Orders are matched by id text, so the number 56 and the text "56" are the same order here,
// unlike in acceptedOrderIndices. Orders without an id share the empty text: once `known` holds
// that, none of them is reported as new.
std::vector<int> newOrderIndices(const QSet<QString>& known, const std::vector<Json>& received) {
  std::vector<int> fresh;
  for (int i = 0; i < int(received.size()); ++i) {
    if (!known.contains(orderIdText(received[size_t(i)]))) fresh.push_back(i);
  }
  return fresh;
}

// Walks `received` once and looks up each accepted order's earlier status through an index of
// `previous`, which avoids a scan of the whole earlier list for each accepted order.
std::vector<int> acceptedOrderIndices(const std::vector<Json>& previous,
                                      const std::vector<Json>& received) {
  std::vector<int> accepted;
  // Built on the first accepted order only: most polls have none. Ids equal as values share a
  // bucket (a number by its value, so 56 and 56.0 meet); a bucket keeps the earlier orders first.
  std::unordered_map<std::string, std::vector<std::size_t>> byId;
  bool indexed = false;
  const auto bucketOf = [](const Json& id) -> std::string {
    // The bucket key only narrows the search. Large ids that round to the same double may share a
    // bucket, and the equality test on the raw values below decides. The leading letter keeps the
    // number 56 ("n56.000000") apart from the text "56" ("s56").
    if (id.is_number()) return "n" + std::to_string(id.get<double>());
    if (id.is_string()) return "s" + id.get<std::string>();
    // The replace handler keeps dump from throwing when a string inside the value is not valid
    // UTF-8.
    return "o" + id.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  for (int i = 0; i < int(received.size()); ++i) {
    const Json& order = received[size_t(i)];
    const QString now = statusOf(order);
    // This test stands before the index is built, so a list with no accepted order costs one pass
    // over the statuses and nothing more.
    if (now != QLatin1String("movexa_accepted") && now != QLatin1String("driver_accepted"))
      continue;
    if (!indexed) {
      byId.reserve(previous.size());
      for (std::size_t at = 0; at < previous.size(); ++at) {
        byId[bucketOf(orderIdValue(previous[at]))].push_back(at);
      }
      indexed = true;
    }
    const Json id = orderIdValue(order);
    QString before;
    const auto bucket = byId.find(bucketOf(id));
    if (bucket != byId.end()) {
      for (const std::size_t at : bucket->second) {
        // The search stops at the first equal id, so if `previous` holds duplicates the earliest
        // one supplies the old status.
        if (orderIdValue(previous[at]) == id) {
          before = statusOf(previous[at]);
          break;
        }
      }
    }
    // An empty earlier status means the order was not there before or had no status, and neither
    // is a change to announce. "pending" to "driver_accepted" is reported, an unchanged
    // "driver_accepted" is not, and a move between the two accepted statuses is.
    if (!before.isEmpty() && before != now) accepted.push_back(i);
  }
  return accepted;
}

// Collects ids in the same text form that newOrderIndices, applyFilter and isUnread look up.
// Duplicates collapse, so the set can be smaller than the list.
QSet<QString> idTextsOf(const std::vector<Json>& orders) {
  QSet<QString> ids;
  ids.reserve(qsizetype(orders.size()));
  for (const Json& order : orders) ids.insert(orderIdText(order));
  return ids;
}

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// The keys must match the ones tested in passesFilter. "all" has no branch there and is served by
// its final return, as a misspelt key would be.
const std::vector<FilterSpec>& filters() {
  static const std::vector<FilterSpec> all = {
      {"needs_info", "Needs Info"}, {"all", "All"},
      {"pending", "Pending"},       {"processing", "Processing"},
      {"completed", "Completed"},   {"cancelled", "Cancelled"}};
  return all;
}

// The status is tested before the flag: a finished order needs nothing more, whatever its
// completion flag says.
bool orderNeedsInfo(const Json& order) {
  static const QStringList finished = {"closed",    "cancelled", "canceled", "completed",
                                       "delivered", "confirmed", "succeeded"};
  if (finished.contains(ordersRulesStatusText(order).toLower().trimmed())) return false;
  // The flag counts as done when it is the number 1 or the boolean true. An absent flag, 0, false
  // or the text "1" leaves the order in need of information.
  const Json* completed = json::first(order, {"seller_info_completed"}, json::SkipNothing);
  if (ordersRulesIsIntegerOne(completed)) return false;
  return !(completed && completed->is_boolean() && completed->get<bool>());
}

// The named groups do not cover every status: "shipping" or "accepted", for example, belongs to
// none of the status groups and appears under "all", and under "needs_info" while its information
// is incomplete.
bool passesFilter(const Json& order, const QString& key) {
  if (key == QLatin1String("needs_info")) return orderNeedsInfo(order);
  const QString status = statusOf(order);
  if (key == QLatin1String("pending")) return status == QLatin1String("pending");
  if (key == QLatin1String("processing"))
    return status == QLatin1String("processing") || status == QLatin1String("preparing");
  if (key == QLatin1String("completed"))
    return status == QLatin1String("completed") || status == QLatin1String("delivered") ||
           status == QLatin1String("confirmed");
  if (key == QLatin1String("cancelled"))
    return status == QLatin1String("cancelled") || status == QLatin1String("canceled") ||
           status == QLatin1String("closed");
  return true;
}

// Pinning changes the order, not the membership: a pinned order that fails the filter is still
// left out. If orders 0 to 3 all pass and order 2 is pinned, the result is 2, 0, 1, 3.
std::vector<int> applyFilter(const std::vector<Json>& orders, const QString& key,
                             const QSet<QString>& pinned) {
  std::vector<int> kept;
  std::vector<int> rest;
  for (int i = 0; i < int(orders.size()); ++i) {
    const Json& order = orders[size_t(i)];
    if (!passesFilter(order, key)) continue;
    (pinned.contains(orderIdText(order)) ? kept : rest).push_back(i);
  }
  kept.insert(kept.end(), rest.begin(), rest.end());
  return kept;
}

// Uses the same predicate as the "needs_info" filter, so the count equals the length of that
// filtered list.
int needsInfoCount(const std::vector<Json>& orders) {
  return int(std::count_if(orders.begin(), orders.end(), &orderNeedsInfo));
}

bool isUnread(const Json& order, const QSet<QString>& readIds) {
  if (ordersRulesIsIntegerOne(json::first(order, {"is_read"}))) return false;
  return !readIds.contains(orderIdText(order));
}

// Looks at the flag alone. Unlike orderNeedsInfo it ignores the status and does not accept the
// boolean true, so the two can differ for the same order.
bool sellerInfoDotShown(const Json& order) {
  return !ordersRulesIsIntegerOne(json::first(order, {"seller_info_completed"}));
}

// The status is matched in lower case but not trimmed. Synonyms such as "shipping" and
// "out_for_delivery" share a row. A new status needs a branch here and another in cardStatus,
// because the two tables are separate and use different labels and colours for some statuses.
StatusStyle statusStyle(const QString& status) {
  const QString s = status.toLower();
  const auto style = [](const char* key, const char* english, QuillonGlyph icon, QRgb strong,
                        QRgb light) {
    return StatusStyle{QString::fromLatin1(key), QString::fromLatin1(english), icon,
                       QColor::fromRgba(strong), QColor::fromRgba(light)};
  };
  if (s == QLatin1String("completed") || s == QLatin1String("delivered"))
    return style("delivered", "Delivered", QuillonGlyph::CheckCircleFilled, 0xFF4CAF50, 0xFF66BB6A);
  if (s == QLatin1String("confirmed"))
    return style("confirmedStatus", "Confirmed", QuillonGlyph::DocumentCheck, 0xFF00897B,
                 0xFF26A69A);
  if (s == QLatin1String("accepted"))
    return style("acceptedAwaitingDetails", "Accepted - Awaiting Details",
                 QuillonGlyph::CheckCircle, 0xFFFFB300, 0xFFFFD54F);
  if (s == QLatin1String("picked_up"))
    return style("pickedUpInTransit", "Picked Up - In Transit", QuillonGlyph::CubeBoxFilled,
                 0xFF7B1FA2, 0xFFAB47BC);
  if (s == QLatin1String("movexa_accepted") || s == QLatin1String("driver_accepted"))
    return style("movexaAcceptedStatus", "Movexa Accepted", QuillonGlyph::Car, 0xFF1E88E5,
                 0xFF42A5F5);
  if (s == QLatin1String("ready_for_pickup"))
    return style("readyForPickup", "Ready for Pickup", QuillonGlyph::Bag, 0xFF00ACC1, 0xFF26C6DA);
  if (s == QLatin1String("pending"))
    return style("pending", "Pending", QuillonGlyph::Clock, 0xFFF57C00, 0xFFFFB74D);
  if (s == QLatin1String("processing") || s == QLatin1String("preparing"))
    return style("processingStatus", "Processing", QuillonGlyph::Loop, 0xFF1976D2, 0xFF64B5F6);
  if (s == QLatin1String("shipping") || s == QLatin1String("out_for_delivery"))
    return style("shippingStatus", "Shipping", QuillonGlyph::CubeBoxFilled, 0xFF7B1FA2, 0xFFAB47BC);
  if (s == QLatin1String("cancelled") || s == QLatin1String("canceled") ||
      s == QLatin1String("closed"))
    return style("cancelled", "Cancelled", QuillonGlyph::CloseCircleFilled, 0xFFD32F2F, 0xFFEF5350);
  // The empty key tells the caller that there is no text to look up, so the status itself serves
  // as the label: "on_hold" shows as "ON_HOLD".
  return StatusStyle{QString(), status.toUpper(), QuillonGlyph::Question, QColor(0xFF616161),
                     QColor(0xFF9E9E9E)};
}

CardStatus cardStatus(const Json& order) {
  // Only an absent status becomes "pending". One that is present but has no text form gives an
  // empty string and drops through to the last return.
  const QString raw =
      json::first(order, {"status"}) ? ordersRulesStatusText(order) : QStringLiteral("pending");
  const QString s = raw.toLower();
  const auto card = [](const char* key, const char* english, QRgb color) {
    return CardStatus{QString::fromLatin1(key), QString::fromLatin1(english),
                      QColor::fromRgba(color)};
  };
  if (s == QLatin1String("completed") || s == QLatin1String("delivered"))
    return card("completedLabel", "Completed", 0xFF4CAF50);
  if (s == QLatin1String("confirmed")) return card("confirmedStatus", "Confirmed", 0xFF009688);
  if (s == QLatin1String("accepted"))
    return card("acceptedAwaitingDetails", "Accepted - Awaiting Details", 0xFFFFC107);
  if (s == QLatin1String("picked_up"))
    return card("pickedUpInTransit", "Picked Up - In Transit", 0xFF9C27B0);
  if (s == QLatin1String("movexa_accepted") || s == QLatin1String("driver_accepted"))
    return card("movexaAcceptedStatus", "Movexa Accepted", 0xFF2196F3);
  if (s == QLatin1String("ready_for_pickup"))
    return card("readyForPickup", "Ready for Pickup", 0xFF009688);
  if (s == QLatin1String("pending")) return card("pending", "Pending", 0xFFFF9800);
  if (s == QLatin1String("processing") || s == QLatin1String("preparing"))
    return card("processingStatus", "Processing", 0xFF2196F3);
  if (s == QLatin1String("shipping") || s == QLatin1String("out_for_delivery"))
    return card("shippingStatus", "Shipping", 0xFF9C27B0);
  if (s == QLatin1String("cancelled") || s == QLatin1String("canceled") ||
      s == QLatin1String("closed"))
    return card("cancelled", "Cancelled", 0xFFF44336);
  // The label keeps the record's own spelling, which is why `raw` is held beside its lower-cased
  // copy.
  return CardStatus{QString(), raw, QColor(0xFF000000)};
}

// Both conditions must hold before there is a strip: `movexa` is the number 1 and the payment
// status is exactly "seller_pays", case included. The cost is optional and only lengthens the
// text.
std::optional<QString> payStripText(const Json& order,
                                    const std::function<QString(double)>& formatCurrency) {
  if (!ordersRulesIsIntegerOne(json::first(order, {"movexa"}))) return std::nullopt;
  const Json* payment = json::first(order, {"shipping_payment_status"});
  if (!payment || json::text(*payment).value_or(QString()) != QLatin1String("seller_pays"))
    return std::nullopt;
  QString text = QStringLiteral("Pay Driver");
  if (const Json* cost = json::first(order, {"shipping_cost"})) {
    // The cost goes through text first, so a number and a numeric string take the same route. A
    // cost of 12.5 appends the separator and formatCurrency(12.5), and an unreadable one leaves
    // "Pay Driver" alone. formatCurrency must hold a callable once a cost is readable.
    const auto costText = json::text(*cost);
    if (costText) {
      if (const auto value = json::number(Json(costText->toStdString()))) {
        text += QStringLiteral(" · ") + formatCurrency(*value);
      }
    }
  }
  return text;
}

// Tries a moment with milliseconds, then one without, then a bare date. Because zoned moments are
// moved to UTC, the day can change: 23:30 at offset -02:00 is 01:30 UTC and gives the next day's
// date.
std::optional<QDate> isoCalendarDate(const QString& text) {
  const QString trimmed = text.trimmed();
  // A full date in the form yyyy-MM-dd takes ten characters, so anything shorter is refused before
  // parsing.
  if (trimmed.size() < 10) return std::nullopt;
  QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(trimmed, Qt::ISODate);
  if (!value.isValid()) {
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
  }
  // A moment with a zone is read in UTC; one without stays as written.
  if (value.timeSpec() != Qt::LocalTime) return value.toUTC().date();
  return value.date();
}

// Text that is not a date is returned as it came, untrimmed, so the user still sees what the
// record holds. formatDate is called only with a valid date.
QString formatOrderDate(const std::optional<QString>& text,
                        const std::function<QString(const QDate&)>& formatDate) {
  if (!text) return {};
  if (const auto date = isoCalendarDate(*text)) return formatDate(*date);
  return *text;
}

std::optional<QString> orderDateText(const Json& order) {
  const Json* date = json::first(order, {"date", "created_at", "order_date"});
  if (!date) return std::nullopt;
  return json::text(*date);
}

}  // namespace tellumo::app::orders
