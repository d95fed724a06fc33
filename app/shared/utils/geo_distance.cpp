/*
 * Computes distance and starting direction between two points on a sphere. Both functions take
 * degrees and convert to radians before any trigonometry.
 */
#include "shared/utils/geo_distance.h"

#include <cmath>
#include <numbers>

namespace tellumo::app::geo {

namespace {
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
}  // namespace

double haversineMetres(double latitude1, double longitude1, double latitude2, double longitude2,
                       double radiusMetres) {
  const double sinLat = std::sin(radians(latitude2 - latitude1) / 2);
  // Crossing the 180th meridian needs no special case: from 179 to -179 the difference is -358,
  // and the squared sine of its half equals that for 2 degrees.
  const double sinLng = std::sin(radians(longitude2 - longitude1) / 2);
  const double h = sinLat * sinLat +
                   std::cos(radians(latitude1)) * std::cos(radians(latitude2)) * sinLng * sinLng;
  return 2 * radiusMetres * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

double initialBearingDegrees(double latitude1, double longitude1, double latitude2,
                             double longitude2) {
  const double phi1 = radians(latitude1);
  const double phi2 = radians(latitude2);
  const double dLambda = radians(longitude2 - longitude1);
  const double theta = std::atan2(
      std::sin(dLambda) * std::cos(phi2),
      std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
  // atan2 gives -180 to 180; adding 360 before fmod turns -90 into 270 and leaves 90 as 90.
  const double degrees = std::fmod(theta * 180.0 / std::numbers::pi + 360.0, 360.0);
  return degrees >= 360.0 ? 0.0 : degrees;
}

}  // namespace tellumo::app::geo
