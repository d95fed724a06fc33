#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "tellumo/engine/json.h"

// The rules of the seller information form: dates between display and backend forms, what a
// save sends and what blocks it.
namespace tellumo::app::orders {

// A display date (or an ISO one) as "yyyy-MM-dd"; text no rule reads is returned unchanged.
[[nodiscard]] QString displayDateToIso(const QString& text);
// "N/A" for none or empty, the formatted date of an ISO text, else the text unchanged.
[[nodiscard]] QString formatDisplayDate(const std::optional<QString>& text,
                                        const std::function<QString(const QDate&)>& formatDate);
// The date an ISO-8601 text names, as the text states it (no zone conversion).
[[nodiscard]] std::optional<QDate> isoStatedDate(const QString& text);

// What a date field holds: its text, and the date behind it when it was picked or stored.
struct DateFieldValue {
  QString text;
  std::optional<QDate> date;
  // The date the field shows, if its text is still the formatted `date`.
  [[nodiscard]] QString isoForBackend(const std::function<QString(const QDate&)>& formatDate) const;
};

// The unpaid waiting charge that blocks a save; none when nothing is owed.
[[nodiscard]] std::optional<double> blockingWaitingCharge(const Json& order);
// "ready_for_pickup" for an order of the delivery service, else "confirmed".
[[nodiscard]] QString statusAfterSellerInfo(const Json& order);
// The body of the save, in its member order.
[[nodiscard]] Json sellerInfoBody(const Json& order, const QString& bestBeforeIso,
                                  const QString& productionIso, const QString& batch,
                                  const QString& notes);

}  // namespace tellumo::app::orders
