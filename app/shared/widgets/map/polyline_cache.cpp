#include "shared/widgets/map/polyline_cache.h"

#include <algorithm>
#include <cmath>

#include "shared/widgets/map/web_mercator.h"

namespace tellumo::app {

namespace {

// Half a pixel at the zoom simplified for: invisible at that zoom and the next.
constexpr double kToleranceUnits = 0.5;
// Segments per chunk whose bounds are tested before its segments are.
constexpr std::size_t kChunkSegments = 32;
// Points simplified apart from the others: a line that grows keeps the simplified
// form of its whole blocks, so what was drawn of it stays as it was.
constexpr std::size_t kSimplifyBlock = 256;

double segmentDistanceSquared(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double length = QPointF::dotProduct(ab, ab);
  double t = length > 0 ? QPointF::dotProduct(p - a, ab) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF d = p - (a + ab * t);
  return QPointF::dotProduct(d, d);
}

// Douglas-Peucker with an explicit stack; deep recursion on 50,000 points is a risk.
std::vector<QPointF> simplify(const std::vector<QPointF>& points, double tolerance) {
  if (points.size() < 3) return points;
  // A cheap radial pass first: consecutive points closer than the tolerance.
  std::vector<QPointF> radial;
  radial.reserve(points.size());
  radial.push_back(points.front());
  const double t2 = tolerance * tolerance;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const QPointF d = points[i] - radial.back();
    if (QPointF::dotProduct(d, d) > t2) radial.push_back(points[i]);
  }
  radial.push_back(points.back());

  std::vector<char> keep(radial.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, radial.size() - 1}};
  while (!stack.empty()) {
    const auto [first, last] = stack.back();
    stack.pop_back();
    double worst = 0;
    std::size_t index = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = segmentDistanceSquared(radial[i], radial[first], radial[last]);
      if (d > worst) {
        worst = d;
        index = i;
      }
    }
    if (worst > t2) {
      keep[index] = 1;
      stack.emplace_back(first, index);
      stack.emplace_back(index, last);
    }
  }
  std::vector<QPointF> out;
  for (std::size_t i = 0; i < radial.size(); ++i)
    if (keep[i]) out.push_back(radial[i]);
  return out;
}

bool segmentMayTouch(QPointF a, QPointF b, const QRectF& clip) {
  return std::max(a.x(), b.x()) >= clip.left() && std::min(a.x(), b.x()) <= clip.right() &&
         std::max(a.y(), b.y()) >= clip.top() && std::min(a.y(), b.y()) <= clip.bottom();
}

}  // namespace

PreparedPolyline::PreparedPolyline(const MapPolyline& line, const PreparedPolyline* source)
    : _line(line) {
  _points = std::move(_line.points);
  _line.points = {};
  const std::size_t shared = source ? source->sharedStart(_points) : 0;
  _unit.reserve(_points.size());
  if (shared > 0) {
    _unit.assign(source->_unit.begin(), source->_unit.begin() + std::ptrdiff_t(shared));
  }
  for (std::size_t i = shared; i < _points.size(); ++i)
    _unit.push_back(mercator::toUnit(_points[i]));
  if (shared == 0) return;
  // A block is simplified alike in both lines when all its points and the one
  // after it are shared.
  const std::size_t whole = (shared - 1) / kSimplifyBlock;
  for (const auto& [zoom, level] : source->_byZoom) {
    const std::size_t blocks = std::min(whole, level.blockEnds.size());
    if (blocks == 0) continue;
    Level& lent = _lent[zoom];
    lent.blockEnds.assign(level.blockEnds.begin(), level.blockEnds.begin() + std::ptrdiff_t(blocks));
    lent.points.assign(level.points.begin(),
                       level.points.begin() + std::ptrdiff_t(lent.blockEnds.back()));
  }
}

bool PreparedPolyline::sameAs(const MapPolyline& line) const {
  return line.width == _line.width && line.colour == _line.colour &&
         line.opacity == _line.opacity && line.cap == _line.cap && line.join == _line.join &&
         line.borderWidth == _line.borderWidth && line.borderColour == _line.borderColour &&
         line.points == _points;
}

std::size_t PreparedPolyline::sharedStart(const std::vector<LatLng>& points) const {
  const auto end = std::mismatch(points.begin(),
                                 points.begin() + std::ptrdiff_t(std::min(points.size(), _points.size())),
                                 _points.begin());
  return std::size_t(end.first - points.begin());
}

const PreparedPolyline::Level& PreparedPolyline::simplified(int zoom) const {
  const auto it = _byZoom.find(zoom);
  if (it != _byZoom.end()) return it->second;
  const double scale = mercator::worldSize(zoom);
  std::vector<QPointF> world;
  world.reserve(_unit.size());
  for (const QPointF& p : _unit) world.push_back(p * scale);
  Level level;
  std::size_t start = 0;
  if (const auto lent = _lent.find(zoom); lent != _lent.end()) {
    level = std::move(lent->second);
    _lent.erase(lent);
    for (QPointF& p : level.points) p *= scale;
    start = level.blockEnds.size() * kSimplifyBlock;
  }
  for (std::size_t first = start; first + 1 < world.size(); first += kSimplifyBlock) {
    const std::size_t last = std::min(first + kSimplifyBlock, world.size() - 1);
    const std::vector<QPointF> block =
        simplify(std::vector<QPointF>(world.begin() + std::ptrdiff_t(first),
                                      world.begin() + std::ptrdiff_t(last) + 1),
                 kToleranceUnits);
    // Blocks meet at a point both keep.
    level.points.insert(level.points.end(), block.begin() + (first > 0 ? 1 : 0), block.end());
    level.blockEnds.push_back(level.points.size());
  }
  // Kept as world fractions, so any zoom near this one reuses them.
  for (QPointF& p : level.points) p /= scale;
  for (std::size_t first = 0; first + 1 < level.points.size(); first += kChunkSegments) {
    const std::size_t last = std::min(first + kChunkSegments, level.points.size() - 1);
    double left = level.points[first].x(), right = left;
    double top = level.points[first].y(), bottom = top;
    for (std::size_t i = first + 1; i <= last; ++i) {
      left = std::min(left, level.points[i].x());
      right = std::max(right, level.points[i].x());
      top = std::min(top, level.points[i].y());
      bottom = std::max(bottom, level.points[i].y());
    }
    level.chunks.emplace_back(QPointF(left, top), QPointF(right, bottom));
  }
  return _byZoom.emplace(zoom, std::move(level)).first->second;
}

void PreparedPolyline::visibleRuns(double zoom, const QRectF& worldClip,
                                   std::vector<QPolygonF>* runs) const {
  runs->clear();
  if (_unit.size() < 2) return;
  // The nearest whole zoom: at most 0.7 px off halfway between two, fewer points
  // to stroke on the way up.
  const int zoomLevel = std::clamp(static_cast<int>(std::lround(zoom)), 0, 24);
  const Level& level = simplified(zoomLevel);
  const std::vector<QPointF>& points = level.points;
  const double scale = mercator::worldSize(zoom);
  // The clip in world fractions, a hair wider so that no segment the test below
  // would keep is skipped with its chunk.
  const double slack = 1e-9 * std::max(1.0, worldClip.width() + worldClip.height()) / scale;
  const QRectF unitClip(worldClip.topLeft() / scale - QPointF(slack, slack),
                        worldClip.bottomRight() / scale + QPointF(slack, slack));
  QPolygonF run;
  for (std::size_t chunk = 0; chunk < level.chunks.size(); ++chunk) {
    const QRectF& bounds = level.chunks[chunk];
    const std::size_t first = chunk * kChunkSegments;
    if (bounds.right() < unitClip.left() || bounds.left() > unitClip.right() ||
        bounds.bottom() < unitClip.top() || bounds.top() > unitClip.bottom()) {
      if (!run.isEmpty()) {
        runs->push_back(std::move(run));
        run = QPolygonF();
      }
      continue;
    }
    const std::size_t last = std::min(first + kChunkSegments, points.size() - 1);
    QPointF previous = points[first] * scale;
    for (std::size_t i = first + 1; i <= last; ++i) {
      const QPointF current = points[i] * scale;
      if (segmentMayTouch(previous, current, worldClip)) {
        if (run.isEmpty()) run.append(previous);
        run.append(current);
      } else if (!run.isEmpty()) {
        runs->push_back(std::move(run));
        run = QPolygonF();
      }
      previous = current;
    }
  }
  if (!run.isEmpty()) runs->push_back(std::move(run));
}

}  // namespace tellumo::app
