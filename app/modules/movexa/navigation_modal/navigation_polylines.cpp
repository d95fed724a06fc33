// The route as the map's polyline layer draws it: the preview's outline, or during guidance the
// travelled part and the rest in runs of up to five equally coloured segments.
#include <algorithm>
#include <iterator>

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

// The lines of the last call and what they were built from. The runs ahead of the driver
// depend only on where each starts, so a move along the route keeps every run from the first
// start the old and the new lines share.
struct NavigationLineCache {
  bool built = false;
  std::vector<LatLng> points;
  std::vector<QColor> colours;
  bool started = false;
  std::size_t progress = 0;
  std::vector<MapPolyline> lines;
  std::size_t runsAt = 0;              // index in `lines` of the first run's pair
  std::vector<std::size_t> runStarts;  // the point each run's pair starts at
};

namespace {

// The pair (outline, colour) of the run that starts at segment `i`; gives the segment after it.
std::size_t appendRun(std::vector<MapPolyline>& lines, const std::vector<LatLng>& points,
                      const std::vector<QColor>& colours, std::size_t i) {
  const std::size_t n = points.size();
  const std::size_t segments = n - 1;
  const std::size_t coloured = colours.size();
  const QColor& c = colours[i];
  std::size_t j = i + 1;
  while (j < segments && j < coloured && colours[j] == c && j - i <= 4) ++j;
  const std::size_t last = std::min(j, n - 1);
  std::vector<LatLng> run(points.begin() + long(i), points.begin() + long(last) + 1);
  lines.push_back(routeLine(run, 10, Qt::white));
  lines.push_back(routeLine(std::move(run), 5, c));
  return j;
}

}  // namespace

const std::vector<MapPolyline>& NavigationModalState::_buildTrafficAwarePolylines() const {
  if (!_lineCache) _lineCache = std::make_shared<NavigationLineCache>();
  NavigationLineCache& cache = *_lineCache;
  const std::size_t n = _routePoints.size();
  const bool guided = n > 0 && !_trafficColors.empty() && _navigationStarted;
  const std::size_t p = guided ? std::size_t(std::clamp(_routeProgressIndex, 0, int(n) - 1)) : 0;
  const bool sameRoute = cache.built && cache.started == _navigationStarted &&
                         cache.points == _routePoints && cache.colours == _trafficColors;
  if (sameRoute && cache.progress == p) return cache.lines;
  const bool keepRuns = sameRoute && guided;
  if (!sameRoute) {
    cache.points = _routePoints;
    cache.colours = _trafficColors;
    cache.started = _navigationStarted;
  }
  cache.built = true;
  cache.progress = p;

  std::vector<MapPolyline> lines;
  if (n == 0) {
  } else if (_trafficColors.empty()) {
    lines.push_back(routeLine(_routePoints, 6, navigation::routeBlue()));
  } else if (!_navigationStarted) {
    lines.push_back(routeLine(_routePoints, 10, Qt::white));
    lines.push_back(routeLine(_routePoints, 5, Qt::black));
  }
  if (!guided) {
    cache.lines = std::move(lines);
    cache.runStarts.clear();
    return cache.lines;
  }
  std::vector<std::size_t> starts;
  lines.reserve(keepRuns ? cache.lines.size() + 4 : 2 * (n - p) + 2);
  if (p > 0) {
    std::vector<LatLng> travelled(_routePoints.begin(), _routePoints.begin() + long(p) + 1);
    lines.push_back(routeLine(travelled, 10, Qt::white, 0.5));
    lines.push_back(routeLine(std::move(travelled), 5, QColor(0x34, 0xC7, 0x59)));
  }
  const std::size_t limit = std::min(n - 1, _trafficColors.size());
  std::size_t i = p;
  while (i < limit) {
    if (keepRuns) {
      const auto shared = std::lower_bound(cache.runStarts.begin(), cache.runStarts.end(), i);
      if (shared != cache.runStarts.end() && *shared == i) {
        // From here on the old lines are the new ones.
        const auto k = std::size_t(shared - cache.runStarts.begin());
        const auto from = cache.lines.begin() + long(cache.runsAt + 2 * k);
        lines.insert(lines.end(), std::make_move_iterator(from),
                     std::make_move_iterator(cache.lines.end()));
        starts.insert(starts.end(), shared, cache.runStarts.end());
        break;
      }
    }
    starts.push_back(i);
    i = appendRun(lines, _routePoints, _trafficColors, i);
  }
  cache.lines = std::move(lines);
  cache.runStarts = std::move(starts);
  cache.runsAt = p > 0 ? 2 : 0;
  return cache.lines;
}

}  // namespace tellumo::app
