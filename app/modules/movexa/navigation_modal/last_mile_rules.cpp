/*
 * Decides when a last-mile check may run, builds its query, scores the open orders and prepares
 * the card's texts and colours. findBestLastMileMatch is the centre: it turns each usable record
 * into distances and a detour, has scorePoints rate them and returns a copy of the winner with the
 * computed figures added. The text and colour helpers work from such a record or its detour. No
 * state is kept here; preferenceDriverId reads the preference store.
 */
#include "modules/movexa/navigation_modal/last_mile_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/geo_distance.h"
#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app::lastmile {

namespace {

constexpr double kOnTargetMetres = 1.0;

double mileDistance(LatLng a, LatLng b) {
  return geo::haversineMetres(a.latitude, a.longitude, b.latitude, b.longitude,
                              geo::kMeanEarthRadiusMetres);
}

// A coordinate or price: a missing member counts as 0; anything that is not a number makes the
// record unusable.
std::optional<double> mileNumberOrZero(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return 0.0;
  if (!it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

QString mileText(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

bool checkGatesPass(bool lastMileEnabled, bool hasPosition,
                    const std::optional<QDateTime>& lastCheck, const QDateTime& now) {
  if (!lastMileEnabled || !hasPosition) return false;
  if (!lastCheck) return true;
  // After a check at 12:00:00, one at 12:01:59 gives 119 and is refused; one at 12:02:00 gives 120
  // and passes.
  return lastCheck->secsTo(now) >= kCheckGapSeconds;
}

std::optional<qint64> preferenceDriverId() {
  const PreferenceStore& prefs = PreferenceStore::instance();
  // A stored number decides alone: 0 or a negative one means no driver, and the text form is not
  // tried.
  if (const std::optional<qint64> number = prefs.getInt(QStringLiteral("user_id"))) {
    return *number > 0 ? number : std::nullopt;
  }
  const std::optional<QString> stored = prefs.getString(QStringLiteral("user_id"));
  if (!stored) return std::nullopt;
  bool ok = false;
  const qint64 id = stored->trimmed().toLongLong(&ok);
  if (!ok || id <= 0) return std::nullopt;
  return id;
}

qint64 radiusMetres(double radiusKm) { return std::llround(radiusKm * 1000.0); }

QUrlQuery opportunitiesQuery(qint64 driverId, LatLng position, qint64 radius) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("driver_id"), QString::number(driverId));
  query.addQueryItem(QStringLiteral("lat"),
                     json::text(Json(position.latitude)).value_or(QString()));
  query.addQueryItem(QStringLiteral("lng"),
                     json::text(Json(position.longitude)).value_or(QString()));
  query.addQueryItem(QStringLiteral("radius"), QString::number(radius));
  return query;
}

double scorePoints(double pickupMetres, double detourPercent, double tripMetres,
                   double totalPrice) {
  // Four independent ratings are added up. A pickup at 1500 m (100), a detour of 15 % (40), a trip
  // of 3000 m (30) and a value of 60 (20) make 190.
  double score = 0;
  if (pickupMetres < 2000) {
    score += 100;
  } else if (pickupMetres < 5000) {
    score += 50;
  }
  // An infinite or undefined detour (the driver stands on the target) takes the penalty.
  if (detourPercent < 10) {
    score += 80;
  } else if (detourPercent < 20) {
    score += 40;
  } else {
    score -= 50;
  }
  if (tripMetres > 5000) {
    score += 60;
  } else if (tripMetres > 2000) {
    score += 30;
  }
  // The two steps add up: a value of 120 earns 20 + 40 = 60, while exactly 50 earns nothing.
  if (totalPrice > 50) score += 20;
  if (totalPrice > 100) score += 40;
  return score;
}

std::optional<Json> findBestLastMileMatch(const Json& opportunities, const ScoringInput& input) {
  if (!opportunities.is_array() || opportunities.empty() || !input.currentPosition) {
    return std::nullopt;
  }
  const LatLng here = *input.currentPosition;
  const LatLng target = input.targetIsPickup ? input.pickupPosition : input.deliveryPosition;
  std::optional<Json> best;
  double bestScore = 0;
  for (const Json& record : opportunities) {
    if (!record.is_object()) continue;
    const std::optional<double> pickupLat = mileNumberOrZero(record, "pickup_lat");
    const std::optional<double> pickupLng = mileNumberOrZero(record, "pickup_lng");
    const std::optional<double> deliveryLat = mileNumberOrZero(record, "delivery_lat");
    const std::optional<double> deliveryLng = mileNumberOrZero(record, "delivery_lng");
    const std::optional<double> price = mileNumberOrZero(record, "total_price");
    if (!pickupLat || !pickupLng || !deliveryLat || !deliveryLng || !price) {
      consoleLine(QStringLiteral("⚠️ Last-mile opportunity skipped: unreadable values"));
      continue;
    }
    // A missing latitude was read as 0 above, so this drops records without a usable place.
    // Longitudes are not tested.
    if (*pickupLat == 0 || *deliveryLat == 0) continue;
    const LatLng pickup{*pickupLat, *pickupLng};
    const LatLng delivery{*deliveryLat, *deliveryLng};
    const double dP = mileDistance(here, pickup);
    const double dT = mileDistance(pickup, delivery);
    double direct = mileDistance(here, target);
    // Under a metre the driver stands on the target: a position read back from a receiver
    // lands millimetres off, which would make the detour a huge figure instead of infinite.
    if (direct < kOnTargetMetres) direct = 0;
    const double via = mileDistance(pickup, target);
    // The extra distance of going by the pickup, relative to the direct way: dP 1000, via 4500 and
    // direct 5000 give 500 / 5000, a detour of 10 %, which scorePoints puts in its middle band.
    // With direct at 0 the division gives infinity, or NaN when the pickup lies exactly there too.
    const double detour = (via + dP - direct) / direct * 100.0;
    const double score = scorePoints(dP, detour, dT, *price);
    // Strictly greater: among equal scores the earlier record stays.
    if (!best || score > bestScore) {
      // The first usable record is taken whatever its score, since a negative one would not beat
      // the initial 0; the minimum is applied after the loop.
      Json scored = record;
      scored["score"] = score;
      scored["distanceToPickup"] = dP;
      scored["pickupToDelivery"] = dT;
      // Kept as computed, also when it is infinite or undefined (the card shows it so).
      scored["detourPercentage"] = detour;
      best = std::move(scored);
      bestScore = score;
    }
  }
  // Exactly 50 is refused: a near pickup (100) with a detour of 30 % (-50), a trip of 1500 m and a
  // value of 40 gets no card.
  if (!best || !(bestScore > kMinimumScore)) return std::nullopt;
  return best;
}

QColor detourColor(double detourPercent) {
  // Compares the unrounded figure: 14.6 is green although detourText writes "+15%".
  if (detourPercent < 15) return kGreen;
  if (detourPercent < 25) return kOrange;
  return kRed;
}

QString detourText(double detourPercent) {
  // llround has no defined result for NaN or infinity, so both are caught before it.
  if (std::isnan(detourPercent)) return QStringLiteral("—");
  if (std::isinf(detourPercent)) return QStringLiteral("+∞%");
  return QStringLiteral("+") + QString::number(std::llround(detourPercent)) + QStringLiteral("%");
}

QString cardPickupAddress(const Json& record) {
  const QString street = mileText(record, "pickup_street");
  const QString city = mileText(record, "pickup_city");
  // The street leads, with the city after it when known; the zip is used only when there is a city
  // but no street.
  if (!street.isEmpty()) return city.isEmpty() ? street : street + QStringLiteral(", ") + city;
  if (city.isEmpty()) return {};
  return mileText(record, "pickup_zip") + QLatin1Char(' ') + city;
}

std::optional<Json> deliveryAddressMap(const Json& record) {
  const auto it = record.find("deliveryAddress");
  if (it == record.end()) return std::nullopt;
  if (it->is_object()) return *it;
  if (!it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  Json decoded = parseJsonValue(text);
  // A text that does not decode to an object, such as a list, is treated like a missing address.
  if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
  return decoded;
}

QString cardDeliveryAddress(const Json& record) {
  const std::optional<Json> address = deliveryAddressMap(record);
  if (!address) return {};
  QString street = mileText(*address, "street");
  if (street.isEmpty()) street = mileText(*address, "address");
  const QString city = mileText(*address, "city");
  if (!street.isEmpty()) return city.isEmpty() ? street : street + QStringLiteral(", ") + city;
  return city;
}

}  // namespace tellumo::app::lastmile
