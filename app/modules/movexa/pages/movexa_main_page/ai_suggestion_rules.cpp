/*
 * Holds the decisions behind an order suggestion: when a check may run, which order is best, how
 * its addresses and vehicle read, and what the requests carry. Apart from the cents in
 * BidPadValue, nothing is kept between calls; the caller passes in the last check, the blocked ids
 * and the position. bestOpportunity filters and scores the records and returns the winner with its
 * distances added. Later auctionIdFor tells the caller whether bidBody or acceptanceBody applies.
 * Missing or oddly shaped JSON mostly comes back as empty text, nullopt or -1, which callers have
 * to check.
 */
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h"

#include <cmath>

#include "shared/utils/decimal_format.h"
#include "shared/utils/geo_distance.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::ai {

namespace {

// A record that is not an object, a missing key and a value without text all give an empty string,
// so callers need only one isEmpty test.
QString aiRulesText(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end()) return {};
  return json::text(*it).value_or(QString());
}

// A coordinate or price as the scorer reads it: numbers only, 0 when absent.
std::optional<double> aiRulesNumber(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return 0.0;
  // Unlike an absent value, one of the wrong type gives nullopt: a price sent as the string "12.5"
  // makes bestOpportunity drop the whole record.
  if (!it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

bool spacingAllowsCheck(const std::optional<QDateTime>& lastCheck, const QDateTime& now) {
  if (!lastCheck) return true;
  const qint64 elapsed = lastCheck->secsTo(now);
  // Elapsed time is in whole seconds. A check exactly kMinSpacingSeconds after the last one
  // passes, one second earlier it is refused.
  return elapsed > kMinSpacingSeconds - 1;
}

// Matches parts of the message text, so the fragments must stay in step with the wording of the
// position errors; a reworded error would be logged as unexpected.
bool isExpectedAiLocationFailure(const QString& errorText) {
  return errorText.contains(QLatin1String("kCLErrorDomain")) ||
         errorText.contains(QLatin1String("Location service disabled")) ||
         errorText.contains(QLatin1String("User denied permissions"));
}

double calcDistanceMeters(double lat1, double lng1, double lat2, double lng2) {
  return geo::haversineMetres(lat1, lng1, lat2, lng2, geo::kMeanEarthRadiusMetres);
}

// Gives -1 when there is no usable id. The block on repeated suggestions relies on this: the id
// stored after showing an order and the id tested in bestOpportunity both come from here.
qint64 orderIdOf(const Json& record) {
  if (!record.is_object()) return -1;
  const auto it = record.find("order_id");
  if (it == record.end() || it->is_null()) return -1;
  if (it->is_number_integer()) return it->get<qint64>();
  bool ok = false;
  const qint64 id = json::text(*it).value_or(QString()).toLongLong(&ok);
  return ok ? id : -1;
}

// Rounds instead of truncating, so a product that lands just under a whole metre does not lose it;
// 2.5 km gives 2500.
long radiusMetres(double radiusKm) { return std::lround(radiusKm * 1000); }

QUrlQuery opportunitiesQuery(qint64 driverId, double latitude, double longitude, long radius) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("driver_id"), QString::number(driverId));
  query.addQueryItem(QStringLiteral("lat"), shortestText(latitude));
  query.addQueryItem(QStringLiteral("lng"), shortestText(longitude));
  query.addQueryItem(QStringLiteral("radius"), QString::number(radius));
  return query;
}

// Adds up three independent scores, from 0 to 200 in total. A pickup 1500 m away, a 6000 m trip
// and a value of 80 give 100 + 60 + 20 = 180. The limits are strict: a pickup at exactly 2000 m
// gets 50, and a trip of exactly 5000 m gets 30.
int opportunityPoints(double pickupMetres, double tripMetres, double orderValue) {
  int points = 0;
  if (pickupMetres < 2000) {
    points += 100;
  } else if (pickupMetres < 5000) {
    points += 50;
  }
  if (tripMetres > 5000) {
    points += 60;
  } else if (tripMetres > 2000) {
    points += 30;
  }
  if (orderValue > 100) {
    points += 40;
  } else if (orderValue > 50) {
    points += 20;
  }
  return points;
}

std::optional<BestOpportunity> bestOpportunity(const Json& opportunities,
                                               const QSet<qint64>& suggested, double latitude,
                                               double longitude) {
  if (!opportunities.is_array()) return std::nullopt;
  std::optional<BestOpportunity> best;
  for (const Json& record : opportunities) {
    if (!record.is_object()) continue;
    if (suggested.contains(orderIdOf(record))) continue;
    const auto pickupLat = aiRulesNumber(record, "pickup_lat");
    const auto pickupLng = aiRulesNumber(record, "pickup_lng");
    const auto deliveryLat = aiRulesNumber(record, "delivery_lat");
    const auto deliveryLng = aiRulesNumber(record, "delivery_lng");
    const auto value = aiRulesNumber(record, "total_price");
    // A missing price does not end up here: it counts as 0 and merely earns no points.
    if (!pickupLat || !pickupLng || !deliveryLat || !deliveryLng || !value) continue;
    // A missing latitude was read as 0, and without it the distances would be meaningless.
    if (*pickupLat == 0 || *deliveryLat == 0) continue;
    const double d1 = calcDistanceMeters(latitude, longitude, *pickupLat, *pickupLng);
    const double d2 = calcDistanceMeters(*pickupLat, *pickupLng, *deliveryLat, *deliveryLng);
    const int points = opportunityPoints(d1, d2, *value);
    // Only a higher score replaces the current best, so the earlier record wins a tie: with scores
    // 130, 180, 180 the second is kept.
    if (best && points <= best->points) continue;
    // The distances, in metres, go into a copy, which leaves the caller's list unchanged.
    Json chosen = record;
    chosen["distanceToPickup"] = d1;
    chosen["pickupToDelivery"] = d2;
    best = BestOpportunity{std::move(chosen), points};
  }
  return best;
}

// The zip appears only when there is a city but no street; a zip alone gives empty text.
QString pickupText(const Json& record) {
  const QString street = aiRulesText(record, "pickup_street");
  const QString city = aiRulesText(record, "pickup_city");
  const QString zip = aiRulesText(record, "pickup_zip");
  if (!street.isEmpty() && !city.isEmpty()) return street + QStringLiteral(", ") + city;
  if (!street.isEmpty()) return street;
  if (!city.isEmpty()) return zip + QLatin1Char(' ') + city;
  return {};
}

QString deliveryText(const Json& record) {
  if (!record.is_object()) return {};
  const auto it = record.find("deliveryAddress");
  if (it == record.end() || it->is_null()) return {};
  Json address = *it;
  if (address.is_string()) {
    // The address can arrive as JSON packed in a string. With exceptions turned off, bad text
    // gives a discarded value, which the next test turns into empty text.
    address = Json::parse(address.get<std::string>(), nullptr, false);
  }
  if (address.is_discarded() || !address.is_object()) return {};
  QString street = aiRulesText(address, "street");
  // Some addresses may carry the street line under "address"; it is used only when "street" is
  // empty.
  if (street.isEmpty()) street = aiRulesText(address, "address");
  const QString city = aiRulesText(address, "city");
  if (street.isEmpty()) return city;
  if (!city.isEmpty()) return street + QStringLiteral(", ") + city;
  return street;
}

// Accepts a null vehicle, so callers without one need no test of their own.
QString vehicleText(const Json* vehicle, const char* key) {
  return vehicle ? aiRulesText(*vehicle, key) : QString();
}

QString vehicleLabel(const Json* vehicle) {
  if (!vehicle) return {};
  // Trimming removes the joining space when one part is missing: make "Ford" without a model gives
  // "Ford".
  return (vehicleText(vehicle, "make") + QLatin1Char(' ') + vehicleText(vehicle, "model"))
      .trimmed();
}

// Case is ignored, and a type not named here, the empty one included, gets the box.
QuillonGlyph suggestionVehicleIcon(const QString& type) {
  const QString t = type.toLower();
  if (t == QLatin1String("car") || t == QLatin1String("motorcycle")) return QuillonGlyph::Car;
  if (t == QLatin1String("van")) return QuillonGlyph::Bus;
  if (t == QLatin1String("bicycle")) return QuillonGlyph::PersonCircle;
  return QuillonGlyph::Box;
}

// Digits enter from the right as on a till: 12 cents followed by a 5 becomes 125, which is 1.25.
// The limit is tested before the multiplication, so the value can never exceed
// kMaxCentsBeforeDigit * 10 + 9.
void BidPadValue::addDigit(int digit) {
  if (digit < 0 || digit > 9 || cents > kMaxCentsBeforeDigit) return;
  cents = cents * 10 + digit;
}

// Integer division drops the last digit, 125 to 12, and leaves 0 at 0.
void BidPadValue::deleteDigit() { cents /= 10; }

std::optional<qint64> auctionIdFor(const Json& auctionsBody, const Json& record) {
  // The list may be the body itself or sit under "auctions"; a pointer covers both without copying
  // it.
  const Json* list = &auctionsBody;
  if (!auctionsBody.is_array()) {
    if (!auctionsBody.is_object()) return std::nullopt;
    const auto it = auctionsBody.find("auctions");
    if (it == auctionsBody.end()) return std::nullopt;
    list = &*it;
  }
  if (!list->is_array()) return std::nullopt;
  const QString wanted = aiRulesText(record, "order_id");
  for (const Json& auction : *list) {
    if (!auction.is_object()) continue;
    // Ids are compared as text, and the first auction that matches settles the result; later ones
    // are not looked at.
    if (aiRulesText(auction, "order_id") != wanted) continue;
    const auto id = auction.find("id");
    if (id == auction.end()) return std::nullopt;
    if (id->is_number_integer()) return id->get<qint64>();
    bool ok = false;
    const qint64 parsed = json::text(*id).value_or(QString()).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return parsed;
  }
  return std::nullopt;
}

// The amount must already be in US dollars; the same holds for bidBody.
Json acceptanceBody(qint64 driverId, double amountUsd) {
  Json body = Json::object();
  body["driver_id"] = driverId;
  body["accepted_via"] = "ai_suggestion_background";
  body["bid_amount"] = amountUsd;
  return body;
}

Json bidBody(qint64 driverId, const QString& userName, double amountUsd, const Json* vehicle) {
  QString type = vehicleText(vehicle, "vehicle_type");
  // Stands in when there is no vehicle or its type is empty, so the field is never sent blank.
  if (type.isEmpty()) type = QStringLiteral("truck");
  Json body = Json::object();
  body["driver_id"] = driverId;
  // toStdString gives UTF-8, the encoding the JSON library expects when it writes strings.
  body["driver_username"] = userName.toStdString();
  body["bid_amount"] = amountUsd;
  body["price_mode"] = "total";
  body["vehicle_type"] = type.toStdString();
  body["message"] = "AI suggestion";
  return body;
}

double displayAmountToUsd(double displayAmount, double rate) {
  // Written as a negation so that a NaN rate is caught along with zero and negative ones; the
  // amount then comes back unconverted and unrounded.
  if (!(rate > 0)) return displayAmount;
  // The rate is display units per dollar: 45.50 at 0.91 gives 50.00. Scaling by 100 around the
  // rounding keeps whole cents, so 10 at a rate of 3 gives 3.33.
  return std::round(displayAmount / rate * 100.0) / 100.0;
}

}  // namespace tellumo::app::ai
