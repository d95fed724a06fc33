/*
 * Holds the bid logic as plain functions with no state: the caller keeps the amount and passes it
 * in with each key, and each result depends on the arguments alone. Suggestion fields are read
 * leniently, so a missing or mistyped one becomes empty text. The auction reply is read strictly
 * instead, because its outcome decides which request may follow. The body builders insert amounts
 * unchanged, so any conversion to dollars has to come first.
 */
#include "modules/movexa/navigation_modal/quick_bid_rules.h"

#include <cmath>

#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::quickbid {

namespace {

// An absent key and a value of another type, such as null or a number, both give an empty string,
// so callers only have to test isEmpty().
QString bidText(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// `places` more digits with `digit` last; unchanged when the result would pass kMaxDigits
// digits. The amount never exceeds kMaxCents, so the product cannot overflow.
qint64 shifted(qint64 cents, int places, int digit) {
  if (cents < 0 || cents > kMaxCents) return cents;
  qint64 value = cents;
  // A key is taken whole or refused whole: at 99999999 cents, "00" would give 9999999900 and is
  // refused, while a single "0" gives 999999990 and fits.
  for (int i = 0; i < places; ++i) value *= 10;
  value += digit;
  return value > kMaxCents ? cents : value;
}

}  // namespace

QString keyLabel(Key key) {
  switch (key) {
    case Key::DoubleZero:
      return QStringLiteral("00");
    case Key::Zero:
      return QStringLiteral("0");
    case Key::Backspace:
      return QStringLiteral("⌫");
    default:
      // Digit1 has the value 0, so Digit7 is 6 and prints "7". This and applyKey need the nine
      // digits to stay first and in order in Key.
      return QString::number(static_cast<int>(key) + 1);
  }
}

qint64 applyKey(qint64 cents, Key key) {
  switch (key) {
    case Key::Backspace:
      // Integer division drops the last digit: 1250 becomes 125, 5 becomes 0, and 0 stays 0.
      return cents / 10;
    case Key::Zero:
      return shifted(cents, 1, 0);
    case Key::DoubleZero:
      return shifted(cents, 2, 0);
    default:
      return shifted(cents, 1, static_cast<int>(key) + 1);
  }
}

// The remainder is padded to two digits, so 1205 gives "12.05" and 5 gives "0.05". Expects a
// non-negative amount, which applyKey preserves.
QString amountText(qint64 cents) {
  return QString::number(cents / 100) + QLatin1Char('.') +
         QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The postcode is used only when there is no street: "Main St 1, Bonn, DE" against "53111 Bonn,
// DE". A country alone counts as no address and gives empty text.
QString sheetPickupAddress(const Json& suggestion) {
  const QString street = bidText(suggestion, "pickup_street");
  const QString city = bidText(suggestion, "pickup_city");
  const QString country = bidText(suggestion, "pickup_country");
  QString text;
  if (!street.isEmpty()) {
    text = street;
    if (!city.isEmpty()) text += QStringLiteral(", ") + city;
  } else if (!city.isEmpty()) {
    text = bidText(suggestion, "pickup_zip") + QLatin1Char(' ') + city;
  } else {
    return {};
  }
  if (!country.isEmpty()) text += QStringLiteral(", ") + country;
  return text;
}

QString sheetDeliveryAddress(const Json& suggestion) {
  const std::optional<Json> address = lastmile::deliveryAddressMap(suggestion);
  if (!address) return {};
  // "address" stands in for the street line when "street" is missing or empty.
  QString street = bidText(*address, "street");
  if (street.isEmpty()) street = bidText(*address, "address");
  const QString city = bidText(*address, "city");
  const QString country = bidText(*address, "country");
  QStringList parts;
  if (!street.isEmpty()) parts << street;
  if (!city.isEmpty()) parts << city;
  // Tested before the country is added, so that a country by itself does not pass for an address.
  if (parts.isEmpty()) return {};
  if (!country.isEmpty()) parts << country;
  return parts.join(QStringLiteral(", "));
}

QString orderIdText(const Json& suggestion) {
  return json::textOr(json::first(suggestion, {"order_id"}));
}

AuctionLookup readAuctionLookup(int status, const Json& body, const QString& orderId) {
  // Starts out as Failed, so each early return that sets no outcome means that nothing may be
  // sent.
  AuctionLookup result;
  if (status != 200) return result;
  const Json* list = nullptr;
  if (body.is_array()) {
    list = &body;
  } else if (body.is_object()) {
    // An object whose "auctions" is missing or null is a readable answer with no auctions; a value
    // of another type there stays Failed.
    const auto it = body.find("auctions");
    if (it == body.end() || it->is_null()) {
      result.outcome = AuctionLookup::Outcome::NoAuction;
      return result;
    }
    if (!it->is_array()) return result;
    list = &*it;
  } else {
    return result;
  }
  for (const Json& auction : *list) {
    // Entries that are not objects or belong to another order are passed over; the first entry for
    // this order settles the result.
    if (!auction.is_object()) continue;
    const Json* order = json::first(auction, {"order_id"});
    if (!order || json::text(*order).value_or(QString()) != orderId) continue;
    // The order is on auction: an id that cannot be read must not lead to taking it directly.
    const Json* id = json::first(auction, {"id"});
    if (!id) return result;
    std::optional<qint64> value;
    // Accepts 42 as well as "42"; text such as "42a" or a fraction leaves `value` unset and the
    // lookup Failed.
    if (id->is_number_integer()) {
      value = id->get<qint64>();
    } else if (id->is_string()) {
      bool ok = false;
      const qint64 parsed = QString::fromStdString(id->get<std::string>()).toLongLong(&ok);
      if (ok) value = parsed;
    }
    if (!value) return result;
    result.outcome = AuctionLookup::Outcome::Auction;
    result.auctionId = *value;
    return result;
  }
  // Reached only after the whole list was walked without a match, which includes an empty list.
  result.outcome = AuctionLookup::Outcome::NoAuction;
  return result;
}

double displayAmountToUsd(double displayAmount, double rate) {
  // Written as a negation so that NaN is caught along with zero and negative rates; the amount is
  // then taken one to one. Otherwise 10.00 at rate 3 gives 3.33.
  if (!(rate > 0)) rate = 1.0;
  return std::round(displayAmount / rate * 100.0) / 100.0;
}

Json bidBody(qint64 driverId, const QString& userName, double amountUsd, const QString& message) {
  Json body = Json::object();
  body["driver_id"] = driverId;
  body["driver_username"] = userName.toStdString();
  body["bid_amount"] = amountUsd;
  body["price_mode"] = "total";
  body["vehicle_type"] = "truck";
  body["message"] = message.toStdString();
  return body;
}

Json acceptBody(qint64 driverId, double amountUsd) {
  Json body = Json::object();
  body["driver_id"] = driverId;
  body["accepted_via"] = "ai_suggestion";
  body["bid_amount"] = amountUsd;
  return body;
}

}  // namespace tellumo::app::quickbid
