/*
 * Reads loosely typed JSON members and the system clock into plain values for endpoint code. Bad
 * input is answered with a value: a number that cannot be read becomes 0, and a position that
 * cannot be taken comes back as a null location with the reason in `error`. The functions keep
 * nothing between calls.
 */
#include "endpoints/reply_helpers.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace tellumo::devserver::endpoints {

double jsonNumber(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      // std::stod reads the leading number and ignores the rest, so "12.5 km" gives 12.5; "abc"
      // throws and ends as 0.
      return std::stod(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

std::string utcNowIso() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

BodyPosition bodyPosition(const Json& body, const std::string& latName,
                          const std::string& lngName) {
  const auto lat = body.find(latName);
  const auto lng = body.find(lngName);
  if (lat == body.end() || lng == body.end() || !lat->is_number() || !lng->is_number()) {
    return {.location = Json(), .error = latName + " and " + lngName + " must be numbers"};
  }
  const double latitude = lat->get<double>();
  const double longitude = lng->get<double>();
  // The limits themselves pass: latitude 90 and longitude -180 are accepted.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 ||
      std::abs(longitude) > 180) {
    return {.location = Json(), .error = latName + " or " + lngName + " is out of range"};
  }
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  Json location = Json::object();
  location["lat"] = latitude;
  location["lng"] = longitude;
  location["updated_at"] = now;
  return {.location = std::move(location), .error = {}};
}

}  // namespace tellumo::devserver::endpoints
