/*
 * Talks to the position service over its channel and turns JSON replies and events into typed
 * values. One-off questions await a single reply and map a failed or mistyped one to a plain
 * value; getCurrentPosition also keeps the error code and message. For a stream,
 * startPositionStream installs a channel handler, and events then pass through onEvent and leave
 * as Qt signals. Replies and events share GeoPosition::fromJson, so both accept the same records.
 */
#include "shared/platform/geolocation_client.h"

#include <cmath>
#include <numbers>

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

constexpr double kEarthRadiusMetres = 6378137.0;

// Serves the optional attributes: a missing or non-numeric member reads as 0 instead of spoiling
// the whole fix.
double positionNumber(const Json& json, const char* name) {
  const auto it = json.find(name);
  return it != json.end() && it->is_number() ? it->get<double>() : 0.0;
}

QString text(const Json& json, const char* name) {
  const auto it = json.find(name);
  return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                             : QString();
}

// Takes the channel and method name by value, so the coroutine frame owns both during the wait. A
// failed call, a reply that is not text and an unknown word all give the same answer.
QCoro::Task<LocationPermission> askPermission(ChannelClient channel, std::string method) {
  const MethodResponse response = co_await channel.invoke(method);
  if (!response.ok() || !response.result.is_string())
    co_return LocationPermission::UnableToDetermine;
  co_return Geolocation::permissionFromText(response.result.get<std::string>());
}

}  // namespace

std::optional<GeoPosition> GeoPosition::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto latitude = json.find("latitude");
  const auto longitude = json.find("longitude");
  // Coordinates get no default, because 0, 0 is a real place and would pass for a fix. Their range
  // is not checked here.
  if (latitude == json.end() || longitude == json.end() || !latitude->is_number() ||
      !longitude->is_number()) {
    return std::nullopt;
  }
  GeoPosition position;
  position.latitude = latitude->get<double>();
  position.longitude = longitude->get<double>();
  position.accuracy = positionNumber(json, "accuracy");
  position.altitude = positionNumber(json, "altitude");
  position.heading = positionNumber(json, "heading");
  position.speed = positionNumber(json, "speed");
  // The number travels through a double, which is exact for whole milliseconds up to 2^53; a
  // fraction is cut off.
  position.timestamp = static_cast<qint64>(positionNumber(json, "timestamp"));
  return position;
}

Json GeoPosition::toJson() const {
  Json json = Json::object();
  json["latitude"] = latitude;
  json["longitude"] = longitude;
  json["accuracy"] = accuracy;
  json["altitude"] = altitude;
  json["heading"] = heading;
  json["speed"] = speed;
  json["timestamp"] = timestamp;
  return json;
}

Geolocation::Geolocation(QObject* parent)
    : QObject(parent), _channel(plugins::kGeolocationChannel) {}

// The match is exact, case included: "Denied" gives UnableToDetermine.
LocationPermission Geolocation::permissionFromText(const std::string& text) {
  if (text == "denied") return LocationPermission::Denied;
  if (text == "deniedForever") return LocationPermission::DeniedForever;
  if (text == "whileInUse") return LocationPermission::WhileInUse;
  if (text == "always") return LocationPermission::Always;
  return LocationPermission::UnableToDetermine;
}

QCoro::Task<LocationPermission> Geolocation::checkPermission() const {
  return askPermission(_channel, "checkPermission");
}

QCoro::Task<LocationPermission> Geolocation::requestPermission() const {
  return askPermission(_channel, "requestPermission");
}

QCoro::Task<bool> Geolocation::isLocationServiceEnabled() const {
  const MethodResponse response = co_await _channel.invoke("isLocationServiceEnabled");
  co_return response.ok() && response.result.is_boolean() && response.result.get<bool>();
}

QCoro::Task<PositionResult> Geolocation::getCurrentPosition(int timeLimitMs) const {
  Json arguments = Json::object();
  // Zero or a negative limit leaves the key out; 5000 sends {"timeLimitMs": 5000}.
  if (timeLimitMs > 0) arguments["timeLimitMs"] = timeLimitMs;
  const MethodResponse response = co_await _channel.invoke("getCurrentPosition", arguments);
  PositionResult result;
  if (!response.ok()) {
    result.errorCode = response.code;
    result.errorMessage = QString::fromStdString(response.message);
    co_return result;
  }
  result.position = GeoPosition::fromJson(response.result);
  // A call can succeed and still carry no usable coordinates, so the error is filled in here to
  // give the caller a reason.
  if (!result.position) {
    result.errorCode = "malformed-reply";
    result.errorMessage = QStringLiteral("The position service sent no coordinates");
  }
  co_return result;
}

QCoro::Task<std::optional<GeoPosition>> Geolocation::getLastKnownPosition() const {
  const MethodResponse response = co_await _channel.invoke("getLastKnownPosition");
  // To the caller, a failed call looks the same as a reply without a fix.
  if (!response.ok()) co_return std::nullopt;
  co_return GeoPosition::fromJson(response.result);
}

QCoro::Task<bool> Geolocation::startPositionStream(int intervalMs) {
  // Installed before the call, so that a fix sent ahead of the reply already finds its listener.
  _channel.setEventHandler(this, [this](const MethodCall& call) { onEvent(call); });
  Json arguments = Json::object();
  if (intervalMs > 0) arguments["intervalMs"] = intervalMs;
  const MethodResponse response = co_await _channel.invoke("startPositionStream", arguments);
  co_return response.ok();
}

QCoro::Task<bool> Geolocation::stopPositionStream() {
  const MethodResponse response = co_await _channel.invoke("stopPositionStream");
  co_return response.ok();
}

void Geolocation::onEvent(const MethodCall& call) {
  if (call.method == "onPosition") {
    // A record without coordinates is dropped silently; it raises no positionError.
    if (const auto position = GeoPosition::fromJson(call.arguments)) {
      Q_EMIT positionReceived(*position);
    }
  } else if (call.method == "onPositionError" && call.arguments.is_object()) {
    Q_EMIT positionError(text(call.arguments, "code"), text(call.arguments, "message"));
  }
}

double Geolocation::distanceBetween(double startLatitude, double startLongitude, double endLatitude,
                                    double endLongitude) {
  const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
  const double dLatitude = radians(endLatitude - startLatitude);
  const double dLongitude = radians(endLongitude - startLongitude);
  // The squared sines make the sign and a full turn irrelevant, so the 180° meridian needs no
  // special case. On the equator, 179 to -179 gives a difference of -358°, and sin²(-179°) equals
  // sin²(1°): the result is that of 2°, about 222,639 m.
  const double a = std::pow(std::sin(dLatitude / 2), 2) + std::cos(radians(startLatitude)) *
                                                              std::cos(radians(endLatitude)) *
                                                              std::pow(std::sin(dLongitude / 2), 2);
  return 2 * kEarthRadiusMetres * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

}  // namespace tellumo::app

#include "moc_geolocation_client.cpp"
