/*
 * Works out what an order costs in driver waiting time and shipping, and builds the request body
 * and invoice rows for paying it. Values are read leniently: numbers and numeric text are both
 * accepted, and an unusable one becomes zero, a fallback or none depending on the reader. Waiting
 * time is handled in whole seconds and becomes text only through formatSeconds. The invoice takes
 * its total time from the caller, while its pickup and delivery rows are read from the record.
 */
#include "modules/business/pages/orders_page/payment_rules.h"

#include <algorithm>
#include <cmath>

#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

// A missing, unreadable or out-of-range value counts as no waiting at all. Fractions are dropped,
// so 90.7 gives 90.
qint64 paymentRulesSeconds(const Json& order, const char* key) {
  const Json* value = json::first(order, {key});
  if (!value) return 0;
  const auto number =
      value->is_number() ? std::optional<double>(value->get<double>()) : json::number(*value);
  // The limit keeps the cast defined and leaves ample room for waitingChargesOf to add two such
  // values without overflow.
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 9.0e15) return 0;
  return qint64(std::trunc(*number));
}

// Unlike paymentRulesSeconds this sets no range limit, so callers must bound the result themselves
// before turning it into an integer.
double paymentRulesNumber(const Json& order, const char* key, double fallback) {
  const Json* value = json::first(order, {key});
  if (!value) return fallback;
  if (value->is_number()) return value->get<double>();
  return json::number(*value).value_or(fallback);
}

}  // namespace

// Shows at most two units: 3725 gives "1h 2m" with the seconds dropped, 125 gives "2m 5s" and 45
// gives "45s". Negative input is raised to 0 and gives "0s".
QString formatSeconds(qint64 seconds) {
  seconds = std::max<qint64>(seconds, 0);
  const qint64 hours = seconds / 3600;
  const qint64 minutes = (seconds % 3600) / 60;
  const qint64 rest = seconds % 60;
  if (hours > 0) return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
  if (minutes < 1) return QStringLiteral("%1s").arg(rest);
  return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
}

// Adds the seller's and the buyer's shares, for money and for time alike. A side without a value
// adds 0.
WaitingCharges waitingChargesOf(const Json& order) {
  WaitingCharges charges;
  charges.total = asDouble(json::first(order, {"seller_waiting_charges"})) +
                  asDouble(json::first(order, {"buyer_waiting_charges"}));
  charges.seconds = paymentRulesSeconds(order, "seller_waiting_seconds") +
                    paymentRulesSeconds(order, "buyer_waiting_seconds");
  charges.paid = json::flag(json::first(order, {"waiting_charges_paid"}),
                            json::FlagTrue | json::FlagNumberOne);
  return charges;
}

std::optional<double> shippingCostOf(const Json& record) {
  const Json* cost = json::first(record, {"shipping_cost"});
  if (!cost) return std::nullopt;
  const auto text = json::text(*cost);
  if (!text) return std::nullopt;
  return json::number(Json(text->toStdString()));
}

std::optional<double> acceptanceShippingCost(const Json& accepted) {
  if (!accepted.is_object()) return std::nullopt;
  // The presence of `shipping_cost` settles the choice: if its value is unreadable the result is
  // none, and `shippingCost` is not tried.
  if (accepted.contains("shipping_cost")) return shippingCostOf(accepted);
  const Json* cost = json::first(accepted, {"shippingCost"});
  if (!cost) return std::nullopt;
  const auto text = json::text(*cost);
  return text ? json::number(Json(text->toStdString())) : std::nullopt;
}

// Anything other than "wallet" is paid by card. "saved_abc" gives type "card" with
// payment_method_id "abc", while a selection without that prefix gives "card" and no method id.
Json payShippingBody(const QString& sellerUsername, const QString& selection) {
  Json body = Json::object();
  body["seller_username"] = sellerUsername.toStdString();
  const bool wallet = selection == QLatin1String("wallet");
  body["payment_type"] = wallet ? "wallet" : "card";
  if (!wallet && selection.startsWith(QLatin1String("saved_"))) {
    // 6 is the length of "saved_" and must change together with the prefix.
    body["payment_method_id"] = selection.mid(6).toStdString();
  }
  return body;
}

// Prefers `order_id` over `id`, the reverse of orderIdText, so the two can give different texts
// for one order.
QString invoiceOrderNumber(const Json& order) {
  const Json* id = json::first(order, {"order_id", "id"});
  return id ? json::text(*id).value_or(QString()) : QString();
}

QList<InvoiceRow> invoiceRows(const Json& order, qint64 totalSeconds, const QDate& today,
                              const std::function<QString(double)>& formatCurrency) {
  QList<InvoiceRow> rows;
  const QString driver = json::firstText(order, {"driver_name"}).value_or(QStringLiteral("Driver"));
  const double freeMinutes = paymentRulesNumber(order, "waiting_free_minutes", 15);
  const double rate = paymentRulesNumber(order, "waiting_rate_per_hour", 0);
  const qint64 pickup = paymentRulesSeconds(order, "seller_waiting_seconds");
  const qint64 delivery = paymentRulesSeconds(order, "buyer_waiting_seconds");
  // The free minutes are the record's number, whatever its size: beyond the time waited they
  // free all of it, and the subtraction stays within range.
  const double freeSeconds =
      std::clamp(freeMinutes * 60, 0.0, double(std::max<qint64>(totalSeconds, 0)));
  // With 15 free minutes and 1500 seconds waited, 900 are free and 600 are chargeable, shown as
  // "10m 0s". With only 600 waited the clamp lowers the free time to 600 and nothing is charged.
  const qint64 chargeable = std::max<qint64>(totalSeconds - qint64(std::llround(freeSeconds)), 0);
  rows << InvoiceRow{QStringLiteral("Date"), today.toString(QStringLiteral("dd.MM.yyyy"))};
  rows << InvoiceRow{QStringLiteral("Driver"), driver};
  // A whole number of minutes is turned into an integer first so that it reads "15 min" without a
  // decimal part. The size check keeps that cast in range.
  rows << InvoiceRow{
      QStringLiteral("freeWaiting"),
      json::text(Json(freeMinutes == std::trunc(freeMinutes) && std::fabs(freeMinutes) < 9.0e15
                          ? Json(qint64(freeMinutes))
                          : Json(freeMinutes)))
              .value_or(QString()) +
          QStringLiteral(" min")};
  // The pickup, delivery and rate rows appear only when above zero. The other rows are always
  // present, so callers should find a row by its label and not by its position.
  if (pickup > 0) rows << InvoiceRow{QStringLiteral("Pickup Waiting"), formatSeconds(pickup)};
  if (delivery > 0) rows << InvoiceRow{QStringLiteral("Delivery Waiting"), formatSeconds(delivery)};
  rows << InvoiceRow{QStringLiteral("Total Waited"), formatSeconds(totalSeconds)};
  rows << InvoiceRow{QStringLiteral("Chargeable Time"), formatSeconds(chargeable)};
  if (rate > 0) rows << InvoiceRow{QStringLiteral("Rate/hr"), formatCurrency(rate)};
  return rows;
}

}  // namespace tellumo::app::orders
