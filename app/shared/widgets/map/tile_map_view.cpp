/*
 * Keeps the tiles, markers and lines of a map widget in step with one camera. Moves, turns, fits
 * and animation steps all end in setCamera, which limits the values, requests tiles, places the
 * widget markers, asks for a repaint and then emits cameraChanged. Until the first show event sets
 * _ready, these calls are refused and no tiles are requested. The setters for markers, lines and
 * circles prepare their data at once and mark the kept pictures, _overlay and _spare, as out of
 * date.
 */
#include "shared/widgets/map/tile_map_view.h"

#include <QEasingCurve>
#include <QPolygonF>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "shared/widgets/map/marker_stamp.h"
#include "shared/widgets/map/polyline_cache.h"
#include "shared/widgets/map/tile_store.h"
#include "shared/widgets/map/web_mercator.h"

namespace tellumo::app {

namespace {

// How long zoom and rotation must hold still before the view is drawn exactly:
// longer than the frames of an animation or a pinch, shorter than a glance.
constexpr int kMapRestMs = 100;

}  // namespace

TileMapView::TileMapView(MapViewOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // Set directly rather than through setCamera, so no signal goes out; showEvent sends the first
  // cameraChanged.
  _camera.centre = _options.initialCentre;
  _camera.zoom = std::clamp(_options.initialZoom, _options.minZoom, _options.maxZoom);
  _camera.rotation = _options.initialRotation;
  _camera.size = size();
  // Qt no longer clears the widget before a paint, so painting has to cover every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  _inputClock.start();
  _restTimer = new QTimer(this);
  _restTimer->setSingleShot(true);
  _restTimer->setInterval(kMapRestMs);
  connect(_restTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Defined here, where TileStore and PreparedPolyline are complete types, which std::unique_ptr
// needs to delete them.
TileMapView::~TileMapView() = default;

void TileMapView::setTileLayer(const TileLayerOptions& options) {
  // The former store is destroyed here and its connection goes with it. Before the first show
  // updateTiles returns at once, and showEvent makes the first request.
  _tiles = std::make_unique<TileStore>(options);
  connect(_tiles.get(), &TileStore::tileReady, this, [this]() { update(); });
  updateTiles();
  update();
}

void TileMapView::setMarkers(std::vector<MapMarker> markers) {
  // Widgets of markers that are gone go with them.
  for (MapMarker& old : _markers) {
    if (!old.widget) continue;
    // The same widget may come back in the new list, so widgets are compared by pointer. This has
    // to run before _markers is replaced, while the old list is still known.
    const bool kept = std::any_of(markers.begin(), markers.end(),
                                  [&old](const MapMarker& m) { return m.widget == old.widget; });
    if (!kept) old.widget->deleteLater();
  }
  _markers = std::move(markers);
  // Pictures of looks still shown are kept; the rest go.
  QHash<QString, std::shared_ptr<const MarkerStamp>> looks;
  if (!_lookStamps.isEmpty()) {
    // An empty look names no shared picture. A look used by several markers is simply inserted
    // again under the same key.
    const auto keep = [&](const QString& look) {
      if (look.isEmpty()) return;
      const auto found = _lookStamps.constFind(look);
      if (found != _lookStamps.cend()) looks.insert(look, *found);
    };
    for (const MapMarker& marker : _markers) {
      keep(marker.look);
      keep(marker.detailLook);
    }
  }
  _lookStamps = std::move(looks);
  _markerPlaces.clear();
  _markerPlaces.reserve(_markers.size());
  // These lists run parallel to _markers, index by index. A stamp left from the former list could
  // belong to a different marker.
  _markerStamps.assign(_markers.size(), nullptr);
  _detailStamps.assign(_markers.size(), nullptr);
  _pictureStamps.clear();
  _paintedMarkers = false;
  for (const MapMarker& marker : _markers) {
    MarkerPlace& place = _markerPlaces.emplace_back();
    place.units = mercator::toUnit(marker.position);
    // Offset from the marker's position to its top left corner. Anchor (0.5, 1) with size 40 x 50
    // gives (-20, -50), so the middle of the bottom edge sits on the position.
    place.corner = QPointF(-marker.anchor.x() * marker.size.width(),
                           -marker.anchor.y() * marker.size.height());
    place.size = marker.size;
    place.widget = !marker.widget.isNull();
    if (!marker.widget && (!marker.picture.isNull() || marker.paint || marker.detail)) {
      _paintedMarkers = true;
    }
    if (marker.widget) {
      // setParent hides a widget, so show has to follow it.
      marker.widget->setParent(this);
      marker.widget->show();
    }
  }
  placeWidgetMarkers();
  layersChanged();
}

// For changes that make both kept pictures wrong as a whole. setPolylines does without it, since
// it can keep more.
void TileMapView::layersChanged() {
  _overlay.valid = false;
  _spare.valid = false;
  update();
}

void TileMapView::setPolylines(const std::vector<MapPolyline>& lines) {
  // A route drawn in sets the same track and a longer part of it every frame: a line
  // set before is kept with its simplified forms, a new one borrows the projection
  // of the points it shares with one.
  std::vector<std::unique_ptr<PreparedPolyline>> before = std::move(_lines);
  _lines.clear();
  _lines.reserve(lines.size());
  std::size_t kept = 0;  // lines as they were, in their place
  for (const MapPolyline& line : lines) {
    // A match is moved out and leaves a null in `before`, hence the check. A second equal line
    // finds no match there and is prepared anew, with the first as its possible source.
    const auto same = std::find_if(before.begin(), before.end(), [&line](const auto& prepared) {
      return prepared && prepared->sameAs(line);
    });
    if (same != before.end()) {
      // Counts only matches at the same index. Going from A, B to B, A keeps both prepared lines
      // but counts 0, so the spare picture is dropped below.
      kept += same - before.begin() == std::ptrdiff_t(_lines.size()) ? 1 : 0;
      _lines.push_back(std::move(*same));
      continue;
    }
    const PreparedPolyline* source = nullptr;
    std::size_t shared = 0;
    // Lines already moved out of `before` are found in _lines, so both lists are searched for the
    // longest shared start. `before` lives until the end of the method, which keeps `source` valid
    // while the constructor reads it.
    for (const auto* list : {&before, &_lines}) {
      for (const auto& prepared : *list) {
        if (!prepared) continue;
        const std::size_t count = prepared->sharedStart(line.points);
        if (count > shared) shared = count, source = prepared.get();
      }
    }
    _lines.push_back(std::make_unique<PreparedPolyline>(line, source));
  }
  // The picture is kept: a frame strokes again only where the lines differ. The
  // next one of a zoom, drawn ahead in parts, is of no use once they do.
  _overlay.linesChanged = true;
  // The second test catches a shortened list: from A, B to A, `kept` equals the new size although
  // B is gone.
  if (kept != lines.size() || before.size() != lines.size()) _spare.valid = false;
  update();
}

void TileMapView::setCircles(std::vector<MapCircle> circles) {
  _circles = std::move(circles);
  layersChanged();
}

bool TileMapView::move(LatLng centre, double zoom) {
  if (!_ready) return false;
  // Otherwise the next step of a running animation would overwrite this move.
  stopAnimation();
  MapCamera next = _camera;
  next.centre = centre;
  next.zoom = zoom;
  setCamera(next, false);
  // True means the call was accepted, not that the view changed: setCamera returns early when the
  // result equals the current camera.
  return true;
}

bool TileMapView::rotate(double degrees) {
  if (!_ready) return false;
  MapCamera next = _camera;
  next.rotation = degrees;
  setCamera(next, false);
  return true;
}

bool TileMapView::fitBounds(const LatLngBounds& bounds, const QMarginsF& padding, double minZoom) {
  if (!_ready || !bounds.valid) return false;
  stopAnimation();
  setCamera(_camera.fitted(bounds, padding, std::max(minZoom, _options.minZoom), _options.maxZoom),
            false);
  return true;
}

bool TileMapView::animateTo(LatLng centre, double zoom, int durationMs) {
  if (!_ready) return false;
  MapCamera target = _camera;
  target.centre = centre;
  // Limited before the animation starts, not only in each step. From zoom 15 towards 25 with a
  // limit of 19, the zoom would stop at t = 0.4 while the centre kept moving.
  target.zoom = std::clamp(zoom, _options.minZoom, _options.maxZoom);
  animateCamera(target, durationMs, false);
  return true;
}

std::optional<LatLng> TileMapView::centre() const {
  if (!_ready) return std::nullopt;
  return _camera.centre;
}

std::optional<double> TileMapView::zoom() const {
  if (!_ready) return std::nullopt;
  return _camera.zoom;
}

std::optional<LatLngBounds> TileMapView::visibleBounds() const {
  if (!_ready) return std::nullopt;
  return _camera.visibleBounds();
}

void TileMapView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _camera.size = size();
  if (_ready) return;
  // Set before updateTiles, which does nothing without it. Later show events only refresh the
  // camera's size.
  _ready = true;
  updateTiles();
  placeWidgetMarkers();
  Q_EMIT ready();
  Q_EMIT cameraChanged(_camera, false);
}

void TileMapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _camera.size = event->size();
  _overlay.valid = false;
  updateTiles();
  placeWidgetMarkers();
}

// The single place where a running map changes centre, zoom or rotation. Limits come first and the
// comparison after them, so a request that is limited back to the current view causes no repaint
// and no signal. _camera is assigned before the signal, so receivers already read the new values.
void TileMapView::setCamera(MapCamera camera, bool byUser) {
  camera.zoom = std::clamp(camera.zoom, _options.minZoom, _options.maxZoom);
  camera.centre.latitude =
      std::clamp(camera.centre.latitude, -mercator::kMaxLatitude, mercator::kMaxLatitude);
  // fmod keeps the sign: 450 becomes 90 and -450 becomes -90, so the rotation lies strictly
  // between -360 and 360.
  camera.rotation = std::fmod(camera.rotation, 360.0);
  camera.size = size();
  if (camera == _camera) return;
  _camera = camera;
  updateTiles();
  placeWidgetMarkers();
  update();
  Q_EMIT cameraChanged(_camera, byUser);
}

void TileMapView::stopAnimation() {
  if (_animation) {
    _animation->stop();
    // Not deleted at once, because this can run inside the animation's own valueChanged: a step
    // emits cameraChanged, and a receiver may call move.
    _animation->deleteLater();
    _animation = nullptr;
  }
}

void TileMapView::animateCamera(const MapCamera& target, int durationMs, bool byUser) {
  stopAnimation();
  if (durationMs <= 0) {
    setCamera(target, byUser);
    return;
  }
  const MapCamera from = _camera;
  // The centre is interpolated in projected world fractions, not in degrees, so it travels in a
  // straight line on the map.
  const QPointF fromUnit = mercator::toUnit(from.centre);
  const QPointF toUnit = mercator::toUnit(target.centre);
  _animation = new QVariantAnimation(this);
  _animation->setStartValue(0.0);
  _animation->setEndValue(1.0);
  _animation->setDuration(durationMs);
  _animation->setEasingCurve(byUser ? QEasingCurve::OutCubic : QEasingCurve::InOutCubic);
  QVariantAnimation* animation = _animation;
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this, from, target, fromUnit, toUnit, byUser, animation](const QVariant& value) {
            // Ignores a step from an animation that has since been replaced or stopped.
            if (animation != _animation) return;
            const double t = value.toDouble();
            MapCamera step = target;
            step.zoom = from.zoom + (target.zoom - from.zoom) * t;
            step.rotation = from.rotation + (target.rotation - from.rotation) * t;
            step.centre = mercator::fromUnit(fromUnit + (toUnit - fromUnit) * t);
            setCamera(step, byUser);
          });
  connect(animation, &QVariantAnimation::finished, this, [this, animation]() {
    // A receiver of the last step may have started another animation; that one must not be cleared
    // here.
    if (animation == _animation) _animation = nullptr;
    animation->deleteLater();
  });
  animation->start();
}

// Camera zoom 14.6 rounds to 15, and to 16 where the next zoom's tiles stand in for "@2x" ones;
// the layer's limits apply last.
int TileMapView::tileZoom() const {
  if (!_tiles) return 0;
  const TileLayerOptions& layer = _tiles->options();
  const bool simulatedRetina = layer.highDensity && !usesRetinaPlaceholder(layer);
  const int z = static_cast<int>(std::lround(_camera.zoom)) + (simulatedRetina ? 1 : 0);
  return std::clamp(z, layer.minZoom, layer.maxZoom);
}

// Maps the widget's corners back to world pixels and takes their bounding box. On a turned map the
// box is larger than the view: 400 x 400 at 45 degrees gives about 566 x 566.
QRectF TileMapView::worldViewRect() const {
  const QTransform toWorld = _camera.worldToScreen().inverted();
  return toWorld.map(QPolygonF(QRectF(QPointF(0, 0), _camera.size))).boundingRect();
}

// Works out which tiles the camera needs and in which order, plus the range whose tiles may stay,
// and hands both to the store.
void TileMapView::updateTiles() {
  if (!_tiles || !_ready || width() <= 0 || height() <= 0) return;
  const TileLayerOptions& layer = _tiles->options();
  const int z = tileZoom();
  const bool simulatedRetina = layer.highDensity && !usesRetinaPlaceholder(layer);
  // Past the deepest tiles there is no next zoom to take: full-size tiles, scaled up.
  const bool halfSize = simulatedRetina && z > std::lround(_camera.zoom);
  _tiles->setTileDisplaySize(halfSize ? 128.0 : 256.0, devicePixelRatioF());
  const double tileSpan = mercator::worldSize(_camera.zoom) / std::exp2(z);
  const QRectF world = worldViewRect();
  const int count = 1 << z;
  // floor, not a plain cast, since columns left of the antimeridian are negative: -0.3 must give
  // -1, not 0. A QRect made from two points includes both, so the last column and row count as
  // visible.
  const QRect visible(QPoint(static_cast<int>(std::floor(world.left() / tileSpan)),
                             static_cast<int>(std::floor(world.top() / tileSpan))),
                      QPoint(static_cast<int>(std::floor(world.right() / tileSpan)),
                             static_cast<int>(std::floor(world.bottom() / tileSpan))));
  const QRect wanted =
      visible.adjusted(-layer.panBuffer, -layer.panBuffer, layer.panBuffer, layer.panBuffer);
  // What any bearing shows stays: a turning map (guidance) would otherwise drop the corner
  // tiles of one heading and decode them again at the next.
  const QPointF middle = _camera.centreWorld();
  // Half the diagonal, the radius of the circle a turning view sweeps: 500 for a view of 600 x
  // 800.
  const double reach = std::hypot(_camera.size.width(), _camera.size.height()) / 2;
  const QRect anyBearing(
      QPoint(static_cast<int>(std::floor((middle.x() - reach) / tileSpan)),
             static_cast<int>(std::floor((middle.y() - reach) / tileSpan))),
      QPoint(static_cast<int>(std::floor((middle.x() + reach) / tileSpan)),
             static_cast<int>(std::floor((middle.y() + reach) / tileSpan))));
  QRect keep = visible.united(anyBearing)
                   .adjusted(-layer.keepBuffer, -layer.keepBuffer, layer.keepBuffer,
                             layer.keepBuffer);
  // Longitudes wrap: across the antimeridian every column of the kept rows stays.
  if (keep.left() < 0 || keep.right() >= count) keep = QRect(0, keep.top(), count, keep.height());
  const QPointF centre = _camera.centreWorld() / tileSpan;
  std::vector<std::pair<double, TileKey>> order;
  // Rows end at the poles and are cut to the valid range; columns go round the world and are
  // wrapped instead.
  for (int y = std::max(0, wanted.top()); y <= std::min(count - 1, wanted.bottom()); ++y) {
    for (int x = wanted.left(); x <= wanted.right(); ++x) {
      // % keeps the sign in C++, hence the added count: with 8 columns, x -1 becomes 7. The
      // distance below uses the unwrapped x, the place where the column is actually seen.
      const int wrapped = ((x % count) + count) % count;
      const double dx = x + 0.5 - centre.x();
      const double dy = y + 0.5 - centre.y();
      // Visible tiles before the buffer, nearest to the centre first.
      const double rank = (visible.contains(x, y) ? 0 : 1e9) + dx * dx + dy * dy;
      order.emplace_back(rank, TileKey{z, wrapped, y});
    }
  }
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TileKey> keys;
  keys.reserve(order.size());
  for (const auto& [rank, key] : order) {
    // Low zooms show a column more than once: with 2 columns, x -1 and x 1 are both column 1.
    // After the sort the first copy is the one with the best rank, so it is kept.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  _tiles->request(keys, z, keep);
}

void TileMapView::placeWidgetMarkers() {
  for (const MapMarker& marker : _markers) {
    if (!marker.widget) continue;
    const QPointF p = _camera.project(marker.position);
    const QSizeF size = marker.size;
    // The anchor is a fraction of the marker's size. Widgets sit on whole pixels, so the corner is
    // rounded.
    const QPointF topLeft =
        p - QPointF(marker.anchor.x() * size.width(), marker.anchor.y() * size.height());
    marker.widget->setGeometry(QRect(topLeft.toPoint(), size.toSize()));
  }
}

}  // namespace tellumo::app

#include "moc_tile_map_view.cpp"
