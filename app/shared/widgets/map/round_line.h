#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <vector>

#include "shared/widgets/map/map_layers.h"

namespace tellumo::app {

// A line with round caps and joins, and its border beneath, drawn straight into a
// premultiplied image: each pixel's cover comes from its distance to the nearest
// segment, so line and border take one pass and segments that overlap add nothing,
// as a stroke drawn through a layer. `runs` are in logical pixels, `dpr` device
// pixels each; only pixels inside `clip` (device pixels) change. For the pictures
// a zoom draws while it moves: the raster engine's stroke costs many times more
// and differs from this only in the shading of the edges. False, drawing nothing,
// where `image` is not premultiplied ARGB32: the painter must draw the line.
[[nodiscard]] bool strokeRoundLine(QImage& image, const QRect& clip, const std::vector<QPolygonF>& runs,
                     const MapPolyline& line, double dpr);

}  // namespace tellumo::app
