/*
 * Shapes typed money and reads auction JSON into the texts and values a bid needs. An amount
 * passes through three forms: formatCentsInput keeps the typed text in shape, centsFromText reads
 * that text back as whole cents, and centsToUsd turns the cents into the dollar figure that a
 * request can carry. The JSON readers are lenient, so a member of the wrong type yields an empty
 * text, an empty optional, an empty list or false. No call depends on an earlier one. The address
 * functions and cleaningRequired look members up without a type check first, so they need an
 * object.
 */
#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "shared/constants/wagon_types.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app::movexamap {

namespace {

// Nine digits put the largest amount that can be entered at 9,999,999.99.
constexpr int kCentsMaxDigits = 9;

// Null, booleans, lists and objects all give an empty text, which the callers treat like a missing
// member. Numbers are accepted because a house number or zip code may arrive as either type.
QString bidText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return idText(value);
  return {};
}

// Json(nullptr) keeps the key in the request with a null value.
Json optionalNumber(const std::optional<qint64>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// The first group takes the one or two digits left over by three. With "123456" nothing is left
// over, so `out` is still empty at the first group and gets no leading comma.
QString addCommas(const QString& digits) {
  if (digits.size() < 4) return digits;
  const qsizetype head = digits.size() % 3;
  QString out = digits.left(head);
  for (qsizetype i = head; i < digits.size(); i += 3) {
    if (!out.isEmpty()) out += u',';
    out += digits.mid(i, 3);
  }
  return out;
}

// The result can be fed back in after each keystroke, since separators are dropped and the digits
// are read afresh: "0.05" with a 3 typed behind it holds the digits 0053 and becomes "0.53". A
// lone 5 is padded to 005 and gives "0.05". Leading zeros count towards the digit limit.
QString formatCentsInput(const QString& typed) {
  QString digits;
  for (const QChar c : typed) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  // Cutting at the end keeps the earlier digits, so a tenth digit typed behind them changes
  // nothing.
  if (digits.size() > kCentsMaxDigits) digits.truncate(kCentsMaxDigits);
  if (digits.isEmpty()) return {};
  while (digits.size() < 3) digits.prepend(u'0');
  // Padding to three digits guarantees at least one digit before the cents.
  QString whole = digits.left(digits.size() - 2);
  const QString cents = digits.right(2);
  while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
  return addCommas(whole) + u'.' + cents;
}

QString formatCents(qint64 cents) {
  if (cents == 0) return {};
  // Division and remainder work on the magnitude so that the sign is written once, in front: -5
  // gives "-0.05".
  const qint64 magnitude = cents < 0 ? -cents : cents;
  return (cents < 0 ? QStringLiteral("-") : QString()) + addCommas(QString::number(magnitude / 100)) +
         u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Inverse of formatCents for amounts that are not negative: "1,234.56" gives 123456. The point is
// skipped like any other character, so "12" means 12 cents and not 12 whole units. A minus sign is
// lost, and a number too large for qint64 gives 0.
qint64 centsFromText(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok);
  return ok ? value : 0;
}

double centsToUsd(qint64 displayCents, double displayRate) {
  // A rate that is zero, negative, infinite or not a number counts as 1, which leaves the amount
  // unconverted and avoids a division by zero.
  const double rate = displayRate > 0 && std::isfinite(displayRate) ? displayRate : 1;
  // Rounding happens while the value is still in cents: 1000 at a rate of 0.92 is 1086.96, rounds
  // to 1087 and returns 10.87.
  return std::round(double(displayCents) / rate) / 100.0;
}

// Each key is written even when the bid has nothing for it. Absent optionals become null, and the
// delivery time and message are null for every bid.
Json bidRequestBody(const BidRequest& bid) {
  Json body = Json::object();
  body["driver_id"] = bid.driverId;
  body["driver_username"] = bid.driverUsername.toStdString();
  body["bid_amount"] = static_cast<double>(bid.bidAmount);
  body["price_mode"] = bid.priceMode.toStdString();
  body["estimated_delivery_time"] = nullptr;
  body["vehicle_type"] = bid.vehicleType.toStdString();
  body["message"] = nullptr;
  body["cleaning_certificate_price"] =
      bid.cleaningCertificatePrice ? Json(*bid.cleaningCertificatePrice) : Json(nullptr);
  body["vehicle_id"] = optionalNumber(bid.vehicleId);
  body["section_index"] = optionalNumber(bid.sectionIndex);
  body["section_name"] = bid.sectionName ? Json(bid.sectionName->toStdString()) : Json(nullptr);
  return body;
}

std::optional<qint64> auctionIdOf(const Json& auction) {
  // Looking up a member of a non-object would throw, so such an auction is replaced by null, which
  // fails both type tests below.
  const Json id = auction.is_object() ? auction.value("id", Json()) : Json();
  // A real number such as 12.0 is no integer here and gives no id.
  if (id.is_number_integer()) return id.get<qint64>();
  if (!id.is_string()) return std::nullopt;
  bool ok = false;
  const qint64 value = QString::fromStdString(id.get<std::string>()).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> storedDriverId(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  const qint64 value = text->trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<Json> lenientObject(const Json& value, QString* error) {
  if (value.is_object()) return value;
  if (!value.is_string()) return std::nullopt;
  // The `false` turns exceptions off: broken text comes back as a discarded value, which
  // is_object() rejects.
  const Json parsed = Json::parse(value.get<std::string>(), nullptr, false);
  if (parsed.is_object()) return parsed;
  if (error) *error = parsed.is_discarded() ? QStringLiteral("not valid JSON")
                                            : QStringLiteral("not an object");
  return std::nullopt;
}

// Broken input and a truly empty list both return an empty list; `error` tells them apart when the
// input was a text. It is left untouched on success and for other types, so the caller should
// start with it empty.
Json lenientList(const Json& value, QString* error) {
  if (value.is_array()) return value;
  if (!value.is_string()) return Json::array();
  const Json parsed = Json::parse(value.get<std::string>(), nullptr, false);
  if (parsed.is_array()) return parsed;
  if (error) *error = parsed.is_discarded() ? QStringLiteral("not valid JSON")
                                            : QStringLiteral("not a list");
  return Json::array();
}

QString deliveryAddressLine(const Json& address) {
  const QString ready = bidText(address.value("address", Json()));
  // A non-null `address` wins even when its text is empty; the single parts are used when it is
  // missing or null.
  if (address.contains("address") && !address["address"].is_null()) return ready;
  const QString line = bidText(address.value("street", Json())) + u' ' +
                       bidText(address.value("house_number", Json())) + QStringLiteral(", ") +
                       bidText(address.value("zip_code", Json())) + u' ' +
                       bidText(address.value("city", Json()));
  // Missing parts leave double blanks behind. Without a zip code "Elm 5,  Ulm" is folded to "Elm
  // 5, Ulm".
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return line.trimmed().replace(blanks, QStringLiteral(" "));
}

// Built from the single parts, unlike deliveryAddressLine, which prefers the ready `address` text.
QString geocodingQuery(const Json& address, const QString& defaultCountry) {
  QString country = bidText(address.value("country", Json()));
  if (country.isEmpty()) country = defaultCountry;
  return bidText(address.value("street", Json())) + u' ' +
         bidText(address.value("house_number", Json())) + QStringLiteral(", ") +
         bidText(address.value("zip_code", Json())) + u' ' + bidText(address.value("city", Json())) +
         QStringLiteral(", ") + country;
}

QString cartItemsText(const Json& cart, const QString& unknown) {
  if (!cart.is_array() || cart.empty()) return {};
  if (cart.size() > 1) return QString::number(cart.size()) + QStringLiteral(" items");
  const Json& item = cart[0];
  if (!item.is_object()) return unknown;
  QString name = bidText(item.value("product_name", Json()));
  // `name` is the second choice, also when `product_name` is present but empty.
  if (name.isEmpty()) name = bidText(item.value("name", Json()));
  return name.isEmpty() ? unknown : name;
}

QString submissionTimeText(const QString& createdAt,
                           const std::function<QString(const QDateTime&)>& formatDate) {
  QDateTime parsed = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
  // The second attempt takes timestamps that the format with milliseconds did not accept.
  if (!parsed.isValid()) parsed = QDateTime::fromString(createdAt, Qt::ISODate);
  if (!parsed.isValid()) return createdAt;
  return formatDate(parsed) + u' ' + QString::number(parsed.time().hour()) + u':' +
         QStringLiteral("%1").arg(parsed.time().minute(), 2, 10, QLatin1Char('0'));
}

bool cleaningRequired(const Json& auction) {
  const Json flag = auction.value("requires_cleaning_certificate", Json());
  // JSON true and the number 1 are different values in a comparison, so both are tested. The text
  // "1" and the real 1.0 do not count.
  return flag == Json(true) || (flag.is_number_integer() && flag.get<qint64>() == 1);
}

QString wagonTypeName(const QString& id) {
  const QString normalized = normalizeWagonTypeId(id);
  // An id that normalises to nothing is looked up as it came.
  return WagonTypesCatalog::englishLabel(normalized.isEmpty() ? id : normalized);
}

}  // namespace tellumo::app::movexamap
