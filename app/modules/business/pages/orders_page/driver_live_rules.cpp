/*
 * Turns driver replies into flat Json records and formats plates, times and degrees for display.
 * acceptanceRecord and liveLocationRecord read members through driverLiveMember, so a missing
 * member becomes null instead of an error. The time texts get the current moment as a parameter
 * and so depend on their arguments alone. isoMoment is the parser behind formatDateTime and
 * formatLocationTimestamp, and text it cannot read is shown as it came.
 */
#include "modules/business/pages/orders_page/driver_live_rules.h"

#include <QStringList>
#include <cmath>

#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

namespace {

// A missing key, a null value and a parent that is no object all come back as null, so callers
// need no test of their own. The result is a copy.
Json driverLiveMember(const Json& object, const char* key) {
  if (!object.is_object()) return Json();
  const auto it = object.find(key);
  return it == object.end() ? Json() : *it;
}

QString driverLiveText(const Json& record, std::initializer_list<std::string_view> keys) {
  return json::firstText(record, keys).value_or(QString()).trimmed();
}

}  // namespace

std::optional<QDateTime> isoMoment(const QString& text) {
  const QString trimmed = text.trimmed();
  // The shortest ISO date accepted, such as 2024-05-01, has ten characters, so shorter text is
  // turned away before parsing.
  if (trimmed.size() < 10) return std::nullopt;
  QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(trimmed, Qt::ISODate);
  if (!value.isValid()) return std::nullopt;
  return value;
}

std::optional<Json> acceptanceRecord(const Json& accepted) {
  if (!accepted.is_object()) return std::nullopt;
  const Json driver = driverLiveMember(accepted, "driver");
  const Json vehicle = driverLiveMember(accepted, "vehicle");
  if (!driver.is_object() || !vehicle.is_object()) return std::nullopt;
  Json record = Json::object();
  // Stores one value under two keys, so readers of either spelling find it; plateText, for one,
  // looks for both.
  const auto twice = [&record](const char* a, const char* b, const Json& value) {
    record[a] = value;
    record[b] = value;
  };
  twice("driver_name", "driverName", driverLiveMember(driver, "name"));
  twice("driver_phone", "phone", driverLiveMember(driver, "phone"));
  twice("driver_email", "email", driverLiveMember(driver, "email"));
  twice("vehicle_info", "vehicle", driverLiveMember(vehicle, "info"));
  twice("license_plate", "licensePlate", driverLiveMember(vehicle, "licensePlate"));
  twice("license_state", "licenseState", driverLiveMember(vehicle, "licenseState"));
  twice("license_country", "licenseCountry", driverLiveMember(vehicle, "licenseCountry"));
  twice("license_country_code", "licenseCountryCode",
        driverLiveMember(vehicle, "licenseCountryCode"));
  record["section_index"] = driverLiveMember(accepted, "sectionIndex");
  record["section_name"] = driverLiveMember(accepted, "sectionName");
  const Json at = driverLiveMember(accepted, "acceptedAt");
  record["accepted_at"] = at;
  record["acceptedAt"] = at;
  record["acceptance_date"] = at;
  const Json rating = driverLiveMember(driver, "rating");
  // The rating is turned into text, and null or an unconvertible value becomes an empty string.
  // The other members keep the type the reply gave them.
  record["rating"] =
      rating.is_null() ? std::string() : json::text(rating).value_or(QString()).toStdString();
  record["total_deliveries"] = driverLiveMember(driver, "totalDeliveries");
  record["driver_id"] = driverLiveMember(accepted, "driverId");
  record["estimated_delivery"] = driverLiveMember(accepted, "estimatedDeliveryTime");
  return record;
}

Json liveLocationRecord(const Json& location, const QString& driverFallback) {
  Json record = Json::object();
  // Missing values stay null here. degreesOf gives none for a null latitude, whereas a default of
  // 0 would be a real coordinate.
  for (const char* key :
       {"latitude", "longitude", "timestamp", "estimated_arrival", "distance_to_pickup"}) {
    record[key] = driverLiveMember(location, key);
  }
  // These fall back to 0, so a speed of 0 means either standing still or not reported.
  for (const char* key : {"speed", "heading", "accuracy"}) {
    const Json value = driverLiveMember(location, key);
    record[key] = value.is_null() ? Json(0) : value;
  }
  const Json name = driverLiveMember(location, "driver_name");
  record["driver_name"] = name.is_null() ? Json(driverFallback.toStdString()) : name;
  return record;
}

QString plateText(const Json& acceptance) {
  const Json* plateValue = json::first(acceptance, {"license_plate", "licensePlate"});
  const QString plate = plateValue ? json::text(*plateValue).value_or(QString()) : QString();
  if (plate.trimmed().isEmpty()) return {};
  QStringList parts;
  const QString code = driverLiveText(acceptance, {"license_country_code", "licenseCountryCode"});
  // The country code wins over the country name. Code DE with state BY gives "DE / BY"; with
  // neither country nor state the plate stands alone, without empty brackets.
  if (!code.isEmpty()) {
    parts << code;
  } else {
    const QString country = driverLiveText(acceptance, {"license_country", "licenseCountry"});
    if (!country.isEmpty()) parts << country;
  }
  const QString state = driverLiveText(acceptance, {"license_state", "licenseState"});
  if (!state.isEmpty()) parts << state;
  if (parts.isEmpty()) return plate;
  return plate + QStringLiteral(" (") + parts.join(QStringLiteral(" / ")) + QLatin1Char(')');
}

// "2024-05-01T14:30:00Z" gives the formatted date followed by 14:30, with no conversion to local
// time.
QString formatDateTime(const QString& text,
                       const std::function<QString(const QDate&)>& formatDate) {
  const auto moment = isoMoment(text);
  if (!moment) return text;
  // Date and time as the text states them.
  return formatDate(moment->date()) + QLatin1Char(' ') +
         moment->time().toString(QStringLiteral("HH:mm"));
}

QString formatLocationTimestamp(const QString& text, const QDateTime& now, const QString& justNow) {
  if (text.isEmpty()) return QStringLiteral("Unknown");
  const auto moment = isoMoment(text);
  if (!moment) return text;
  const qint64 seconds = moment->secsTo(now);
  // A moment ahead of `now` gives negative seconds and lands here too, so a sender's clock that
  // runs fast still reads as just now.
  if (seconds < 30) return justNow;
  if (seconds < 60) return QStringLiteral("%1 seconds ago").arg(seconds);
  // Integer division rounds down: 119 seconds are 1 minute and 7199 seconds are 1 hour. Hours are
  // the largest unit, so two days read "48 hours ago".
  const qint64 minutes = seconds / 60;
  if (minutes < 60) {
    return QStringLiteral("%1 minute%2 ago").arg(minutes).arg(minutes > 1 ? "s" : "");
  }
  const qint64 hours = minutes / 60;
  return QStringLiteral("%1 hour%2 ago").arg(hours).arg(hours > 1 ? "s" : "");
}

QString formatLastUpdate(const std::optional<QDateTime>& updated, const QDateTime& now) {
  if (!updated) return QStringLiteral("Loading...");
  const qint64 seconds = updated->secsTo(now);
  // A time in the future is held at 0s. Below, minutes are never turned into hours, so 7800
  // seconds give "130m ago".
  if (seconds < 60) return QStringLiteral("%1s ago").arg(std::max<qint64>(seconds, 0));
  return QStringLiteral("%1m ago").arg(seconds / 60);
}

// The value goes through text and back, so 52.5 and "52.5" take the same path. NaN and infinity
// give none, but the range is not checked here.
std::optional<double> degreesOf(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const std::optional<QString> text = json::text(value);
  if (!text) return std::nullopt;
  const auto number = json::number(Json(text->toStdString()));
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

}  // namespace tellumo::app::orders
