#pragma once

// Straight-line distances on the WGS-84 ellipsoid, for when no road distance can be had.
namespace tellumo::app::movexamap {

// Vincenty's inverse formula: the geodesic length in metres between two positions in degrees.
// Nearly antipodal points, where the iteration does not settle, fall back to the great circle.
[[nodiscard]] double vincentyDistanceMetres(double latitude1, double longitude1, double latitude2,
                                            double longitude2);

}  // namespace tellumo::app::movexamap
