#pragma once

#include <QPoint>
#include <QPointF>

#include "shared/widgets/map/geo_types.h"

// Spherical ("Web") Mercator as slippy-map tiles use it: the world is a square of
// 256 * 2^zoom logical pixels, x growing east from longitude -180 and y growing
// south from latitude +85.0511.
namespace tellumo::app::mercator {

inline constexpr double kTileSize = 256.0;
inline constexpr double kMaxLatitude = 85.05112877980659;

// Position as a fraction of the world, both in [0, 1] (longitude is not wrapped).
[[nodiscard]] QPointF toUnit(LatLng position);
[[nodiscard]] LatLng fromUnit(QPointF unit);

[[nodiscard]] double worldSize(double zoom);
[[nodiscard]] QPointF toWorld(LatLng position, double zoom);
[[nodiscard]] LatLng fromWorld(QPointF world, double zoom);

// The tile holding a position at a whole zoom.
[[nodiscard]] QPoint tileOf(LatLng position, int zoom);
// The north-west corner of a tile.
[[nodiscard]] LatLng tileCorner(int x, int y, int zoom);

// Ground metres per logical pixel at a latitude.
[[nodiscard]] double metresPerPixel(double latitude, double zoom);

}  // namespace tellumo::app::mercator
