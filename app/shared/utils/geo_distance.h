#pragma once

namespace tellumo::app::geo {

// The two sphere radii the product measures with: the position service's
// distance between two points, and the one of the route guidance and the
// driver's order suggestions. Neither is the mean radius Qt Positioning uses.
inline constexpr double kPositionServiceRadiusMetres = 6378137.0;
inline constexpr double kMeanEarthRadiusMetres = 6371000.0;

// Great-circle distance in metres by the haversine formula on a sphere of
// `radiusMetres`; positions in degrees.
[[nodiscard]] double haversineMetres(double latitude1, double longitude1, double latitude2,
                                     double longitude2, double radiusMetres);

// Initial bearing from the first position to the second, degrees clockwise
// from north in [0, 360).
[[nodiscard]] double initialBearingDegrees(double latitude1, double longitude1, double latitude2,
                                           double longitude2);

}  // namespace tellumo::app::geo
