// The route as the map's polyline layer draws it: the preview's outline, or during guidance the
// travelled part and the rest in runs of up to five equally coloured segments.
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/widgets/map/map_layers.h"

namespace tellumo::app {

namespace {

MapPolyline routeLine(std::vector<LatLng> points, double width, QColor colour,
                      double opacity = 1.0) {
  MapPolyline line;
  line.points = std::move(points);
  line.width = width;
  line.colour = std::move(colour);
  line.opacity = opacity;
  return line;
}

}  // namespace

std::vector<MapPolyline> NavigationModalState::_buildTrafficAwarePolylines() const {
  std::vector<MapPolyline> lines;
  const std::size_t n = _routePoints.size();
  if (n == 0) return lines;
  if (_trafficColors.empty()) {
    lines.push_back(routeLine(_routePoints, 6, navigation::routeBlue()));
    return lines;
  }
  if (!_navigationStarted) {
    lines.push_back(routeLine(_routePoints, 10, Qt::white));
    lines.push_back(routeLine(_routePoints, 5, Qt::black));
    return lines;
  }
  const std::size_t p = std::size_t(std::clamp(_routeProgressIndex, 0, int(n) - 1));
  if (p > 0) {
    std::vector<LatLng> travelled(_routePoints.begin(), _routePoints.begin() + long(p) + 1);
    lines.push_back(routeLine(travelled, 10, Qt::white, 0.5));
    lines.push_back(routeLine(std::move(travelled), 5, QColor(0x34, 0xC7, 0x59)));
  }
  const std::size_t segments = n - 1;
  const std::size_t coloured = _trafficColors.size();
  std::size_t i = p;
  while (i < segments && i < coloured) {
    const QColor& c = _trafficColors[i];
    std::size_t j = i + 1;
    while (j < segments && j < coloured && _trafficColors[j] == c && j - i <= 4) ++j;
    const std::size_t last = std::min(j, n - 1);
    std::vector<LatLng> run(_routePoints.begin() + long(i), _routePoints.begin() + long(last) + 1);
    lines.push_back(routeLine(run, 10, Qt::white));
    lines.push_back(routeLine(std::move(run), 5, c));
    i = j;
  }
  return lines;
}

}  // namespace tellumo::app
