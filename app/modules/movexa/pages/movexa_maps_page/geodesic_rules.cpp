/*
 * Computes the length of the shortest path between two positions on the ellipsoid. It refines the
 * longitude difference on an auxiliary sphere until it settles, then turns the angle between the
 * points into metres. If 200 rounds are not enough, the great-circle distance is returned instead.
 * Nothing is kept between calls.
 */
#include "modules/movexa/pages/movexa_maps_page/geodesic_rules.h"

#include <cmath>
#include <numbers>

#include "shared/utils/geo_distance.h"

namespace tellumo::app::movexamap {

double vincentyDistanceMetres(double latitude1, double longitude1, double latitude2,
                              double longitude2) {
  // Equatorial radius in metres, flattening, and the polar radius that follows from them, about
  // 6356752 m.
  constexpr double a = 6378137.0;
  constexpr double f = 1 / 298.257223563;
  constexpr double b = (1 - f) * a;
  constexpr double rad = std::numbers::pi / 180.0;
  const double L = (longitude2 - longitude1) * rad;
  // Reduced latitudes: they carry the positions from the ellipsoid onto the auxiliary sphere.
  const double U1 = std::atan((1 - f) * std::tan(latitude1 * rad));
  const double U2 = std::atan((1 - f) * std::tan(latitude2 * rad));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
  const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  double lambda = L;
  double sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
  for (int i = 0; i < 200; ++i) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double x = cosU2 * sinLambda;
    const double y = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(x * x + y * y);
    // Must come before the division by sinSigma below, which would otherwise be 0 / 0.
    if (sinSigma == 0) return 0;  // the same point
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cosSqAlpha = 1 - sinAlpha * sinAlpha;
    // Both points on the equator: cos²α is 0 and so is this term.
    cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
    const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
    const double previous = lambda;
    lambda = L + (1 - C) * f * sinAlpha *
                     (sigma + C * sinSigma *
                                  (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    // In radians: at the equator this is less than a hundredth of a millimetre.
    if (std::abs(lambda - previous) < 1e-12) {
      const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
      const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
      const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
      const double deltaSigma =
          B * sinSigma *
          (cos2SigmaM + B / 4 *
                            (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                             B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                                 (-3 + 4 * cos2SigmaM * cos2SigmaM)));
      return b * A * (sigma - deltaSigma);
    }
  }
  // NaN input ends up here too, since no comparison with NaN holds and the loop runs out.
  return geo::haversineMetres(latitude1, longitude1, latitude2, longitude2,
                              geo::kMeanEarthRadiusMetres);
}

}  // namespace tellumo::app::movexamap
