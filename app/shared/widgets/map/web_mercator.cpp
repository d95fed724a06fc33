/*
 * Maps latitude and longitude to the square map through unit coordinates. toUnit and fromUnit hold
 * the projection itself; the world functions scale it by worldSize, and the tile functions by the
 * 2^zoom tiles along one side. No state is kept.
 */
#include "shared/widgets/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tellumo::app::mercator {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kEquatorMetres = 2 * kPi * 6378137.0;
}  // namespace

QPointF toUnit(LatLng position) {
  const double latitude = std::clamp(position.latitude, -kMaxLatitude, kMaxLatitude);
  const double phi = latitude * kPi / 180.0;
  const double x = (position.longitude + 180.0) / 360.0;
  // At the equator phi is 0, so the logarithm is log(1) = 0 and y is 0.5; at kMaxLatitude it
  // reaches pi and y is 0.
  const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0;
  return {x, y};
}

LatLng fromUnit(QPointF unit) {
  const double n = kPi - 2.0 * kPi * unit.y();
  return {180.0 / kPi * std::atan(std::sinh(n)), unit.x() * 360.0 - 180.0};
}

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

QPointF toWorld(LatLng position, double zoom) { return toUnit(position) * worldSize(zoom); }

LatLng fromWorld(QPointF world, double zoom) { return fromUnit(world / worldSize(zoom)); }

QPoint tileOf(LatLng position, int zoom) {
  const QPointF unit = toUnit(position);
  const double n = std::exp2(zoom);
  const int last = static_cast<int>(n) - 1;
  // Longitude 180 gives x = 1, which at zoom 2 floors to column 4; the clamp returns the last
  // column, 3.
  return {std::clamp(static_cast<int>(std::floor(unit.x() * n)), 0, last),
          std::clamp(static_cast<int>(std::floor(unit.y() * n)), 0, last)};
}

LatLng tileCorner(int x, int y, int zoom) {
  const double n = std::exp2(zoom);
  return fromUnit({x / n, y / n});
}

double metresPerPixel(double latitude, double zoom) {
  return kEquatorMetres * std::cos(latitude * kPi / 180.0) / worldSize(zoom);
}

}  // namespace tellumo::app::mercator
