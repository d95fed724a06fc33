#pragma once

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

// The rules of the seller's order records, apart from any widget: numbers, amounts, totals,
// which orders are announced, filters and the status tables.
namespace tellumo::app::orders {

// The order's identity as text: `id`, else `order_id`; empty when it has neither.
[[nodiscard]] QString orderIdText(const Json& order);
// The raw identity value (`id`, else `order_id`); null when it has neither.
[[nodiscard]] Json orderIdValue(const Json& order);
// True when `id` can name the order in a request: not empty and not "N/A".
[[nodiscard]] bool isRealOrderId(const QString& id);

// A number gives its integer part; any other value is read as an integer literal.
[[nodiscard]] std::optional<qint64> toOrderInt(const Json& value);
[[nodiscard]] std::optional<qint64> baseOrderIdFor(const Json& order);
// "1042", "1042.2" for the second part of a split order, empty without a base.
[[nodiscard]] QString displayOrderNumberFor(const Json& order);
// 0 for none, a number's value, the real a text holds (else 0).
[[nodiscard]] double asDouble(const Json* value);
[[nodiscard]] double asDouble(const Json& value);

// "@" + `username`, else `customer_name`, else `user_name`, else `fallback`.
[[nodiscard]] QString customerText(const Json& order, const QString& fallback);
// `amount`, else `total_amount`, else 0.
[[nodiscard]] double orderAmount(const Json& order);
// The status in lower case, not trimmed; empty when missing.
[[nodiscard]] QString statusOf(const Json& order);

struct Totals {
  qint64 orders = 0;
  double revenue = 0;
};
// From the reply's `stats` when it has them, else counted from `received`.
[[nodiscard]] Totals totalsFor(const Json& reply, const std::vector<Json>& received);

// Indices into `received` of the orders whose id text `known` lacks, in order.
[[nodiscard]] std::vector<int> newOrderIndices(const QSet<QString>& known,
                                               const std::vector<Json>& received);
// Indices into `received` of orders now accepted by a driver that had another, non-empty status
// in `previous` (ids compared as values).
[[nodiscard]] std::vector<int> acceptedOrderIndices(const std::vector<Json>& previous,
                                                    const std::vector<Json>& received);
[[nodiscard]] QSet<QString> idTextsOf(const std::vector<Json>& orders);

// The list filters: key and label, in their order.
struct FilterSpec {
  const char* key;
  const char* label;
};
[[nodiscard]] const std::vector<FilterSpec>& filters();
[[nodiscard]] bool orderNeedsInfo(const Json& order);
[[nodiscard]] bool passesFilter(const Json& order, const QString& key);
// Indices into `orders` that pass `key`, the pinned ones first, each group in list order.
[[nodiscard]] std::vector<int> applyFilter(const std::vector<Json>& orders, const QString& key,
                                           const QSet<QString>& pinned);
[[nodiscard]] int needsInfoCount(const std::vector<Json>& orders);

// Unread: `is_read` is not the integer 1 and the seller has not opened it here.
[[nodiscard]] bool isUnread(const Json& order, const QSet<QString>& readIds);
// Only the integer 1 counts for the card's information dot.
[[nodiscard]] bool sellerInfoDotShown(const Json& order);

// One row of the status table.
struct StatusStyle {
  QString key;      // text key; empty for a status outside the table
  QString english;  // the key's English text, or the status in upper case
  QuillonGlyph icon = QuillonGlyph::Question;
  QColor strong;
  QColor light;
};
[[nodiscard]] StatusStyle statusStyle(const QString& status);

// The order card's shorter mapping; a missing status reads as "pending".
struct CardStatus {
  QString key;      // empty for a status outside the table
  QString english;  // the key's English text, or the status unchanged
  QColor color;
};
[[nodiscard]] CardStatus cardStatus(const Json& order);

// The pay strip's text, or none when the order shows no strip.
[[nodiscard]] std::optional<QString> payStripText(
    const Json& order, const std::function<QString(double)>& formatCurrency);

// The calendar date an ISO-8601 text names (a "Z" or an offset read in UTC); none when the text
// is not such a date.
[[nodiscard]] std::optional<QDate> isoCalendarDate(const QString& text);
// `_formatDate`: empty for none, the formatted date, or the text unchanged.
[[nodiscard]] QString formatOrderDate(const std::optional<QString>& text,
                                      const std::function<QString(const QDate&)>& formatDate);
// `date`, else `created_at`, else `order_date`.
[[nodiscard]] std::optional<QString> orderDateText(const Json& order);

}  // namespace tellumo::app::orders
