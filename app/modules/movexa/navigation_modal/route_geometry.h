#pragma once

#include <QColor>
#include <QString>

#include <vector>

#include "shared/widgets/map/geo_types.h"

// The small routines route guidance measures and draws with: distance, bearing, the duration
// text, the approximate route that stands in for a road route, and the simulated route colours.
namespace tellumo::app::navigation {

[[nodiscard]] inline QColor routeBlue() { return QColor(0x00, 0x7A, 0xFF); }
[[nodiscard]] inline QColor heavyRed() { return QColor(0xFF, 0x3B, 0x30); }
[[nodiscard]] inline QColor slowOrange() { return QColor(0xFF, 0x95, 0x00); }
[[nodiscard]] inline QColor denseYellow() { return QColor(0xFF, 0xCC, 0x02); }

// Haversine metres on a sphere of 6,371 km.
[[nodiscard]] double calculateDistance(LatLng a, LatLng b);
// Initial bearing, degrees clockwise from north in [0, 360).
[[nodiscard]] double calculateBearing(LatLng from, LatLng to);
// "45 min", "1 h", "2 h 15 min".
[[nodiscard]] QString formatDuration(int minutes);
// Whole number nearest to `value`, halves away from zero.
[[nodiscard]] long long roundHalfAway(double value);
// A wavy line of at least nine positions from `start` to `end`; the same start always bends it
// the same way.
[[nodiscard]] std::vector<LatLng> generateSimpleRoute(LatLng start, LatLng end);
// One simulated colour per segment of a route of `pointCount` points; `draw` gives a fresh
// uniform number in [0, 1) per segment.
[[nodiscard]] std::vector<QColor> trafficColors(std::size_t pointCount, double (*draw)());

// A position counts as known unless it is (0, 0).
[[nodiscard]] inline bool isKnown(LatLng p) { return p.latitude != 0 || p.longitude != 0; }

}  // namespace tellumo::app::navigation
