#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "shared/widgets/map/polyline_cache.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "shared/widgets/map/web_mercator.h"

namespace tellumo::app {

namespace {

// Frames while tiles fade in.
constexpr int kFadeFrameMs = 16;
// How far the view may pan over the cached layers before they are drawn again.
constexpr int kOverlayMargin = 256;
// Opaque round lines are drawn in pieces: the rasteriser's cost grows with the
// height a path spans, and round caps at the seams look exactly like round joins.
constexpr int kPiecePoints = 32;

bool roundLine(const MapPolyline& line) {
  return line.cap == Qt::RoundCap && line.join == Qt::RoundJoin;
}

void strokeRuns(QPainter& painter, const std::vector<QPolygonF>& runs, bool pieces) {
  for (const QPolygonF& run : runs) {
    if (!pieces || run.size() <= kPiecePoints) {
      painter.drawPolyline(run);
      continue;
    }
    for (qsizetype first = 0; first + 1 < run.size(); first += kPiecePoints - 1) {
      const int count = static_cast<int>(std::min<qsizetype>(kPiecePoints, run.size() - first));
      painter.drawPolyline(run.constData() + first, count);
    }
  }
}

double snap(double value, qreal dpr) { return std::round(value * dpr) / dpr; }

}  // namespace

void TileMapView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor ground = _tiles && _tiles->options().background.isValid()
                            ? _tiles->options().background
                            : _options.background;
  painter.fillRect(rect(), ground);
  paintTiles(painter);
  paintOverlay(painter);
}

void TileMapView::paintOverlay(QPainter& painter) {
  const bool paintedMarkers =
      std::any_of(_markers.begin(), _markers.end(), [](const MapMarker& m) { return !m.widget; });
  if (_circles.empty() && _lines.empty() && !paintedMarkers) return;
  const bool steady = _camera.zoom == _lastFrameZoom && _camera.rotation == _lastFrameRotation;
  _lastFrameZoom = _camera.zoom;
  _lastFrameRotation = _camera.rotation;
  const qreal dpr = devicePixelRatioF();
  const auto shiftOf = [this](const MapCamera& cached) {
    // Where the cached picture's centre lies in this frame, less the view's centre.
    return _camera.worldToScreen().map(cached.centreWorld()) -
           QPointF(width() / 2.0, height() / 2.0);
  };
  if (_overlay.valid &&
      (_overlay.camera.zoom != _camera.zoom || _overlay.camera.rotation != _camera.rotation ||
       _overlay.image.devicePixelRatio() != dpr)) {
    _overlay.valid = false;
  }
  if (_overlay.valid) {
    const QPointF shift = shiftOf(_overlay.camera);
    if (std::abs(shift.x()) > kOverlayMargin || std::abs(shift.y()) > kOverlayMargin)
      _overlay.valid = false;
  }
  if (!_overlay.valid && steady) {
    MapCamera wide = _camera;
    wide.size = QSizeF(width() + 2 * kOverlayMargin, height() + 2 * kOverlayMargin);
    const QSize pixels = (wide.size * dpr).toSize();
    if (_overlay.image.size() != pixels) {
      _overlay.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    _overlay.image.setDevicePixelRatio(dpr);
    _overlay.image.fill(Qt::transparent);
    QPainter layer(&_overlay.image);
    paintLayers(layer, wide);
    _overlay.camera = wide;
    _overlay.valid = true;
  }
  if (!_overlay.valid) {
    paintLayers(painter, _camera);
    return;
  }
  const QPointF shift = shiftOf(_overlay.camera);
  // Whole device pixels keep the blit a plain copy.
  const QPointF at(snap(shift.x() - kOverlayMargin, dpr), snap(shift.y() - kOverlayMargin, dpr));
  painter.drawImage(at, _overlay.image);
}

void TileMapView::paintLayers(QPainter& painter, const MapCamera& camera) {
  painter.setRenderHint(QPainter::Antialiasing);
  paintCircles(painter, camera);
  paintPolylines(painter, camera);
  paintMarkers(painter, camera);
}

void TileMapView::paintTiles(QPainter& painter) {
  if (!_tiles) return;
  const int z = tileZoom();
  const double span = mercator::worldSize(_camera.zoom) / std::exp2(z);
  const QRectF world = worldViewRect();
  const int count = 1 << z;
  const QPointF centreWorld = _camera.centreWorld();
  const QPointF screenCentre(width() / 2.0, height() / 2.0);
  const qreal dpr = devicePixelRatioF();
  const bool turned = std::abs(_camera.rotation) > 1e-9;
  if (turned) {
    painter.save();
    painter.translate(screenCentre);
    painter.rotate(_camera.rotation);
    painter.translate(-screenCentre);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  const int fadeMs = _tiles->options().fadeInMs;
  const qint64 now = _tiles->nowMs();
  bool fading = false;
  const int firstX = static_cast<int>(std::floor(world.left() / span));
  const int lastX = static_cast<int>(std::floor(world.right() / span));
  const int firstY = std::max(0, static_cast<int>(std::floor(world.top() / span)));
  const int lastY = std::min(count - 1, static_cast<int>(std::floor(world.bottom() / span)));
  for (int y = firstY; y <= lastY; ++y) {
    for (int x = firstX; x <= lastX; ++x) {
      const TileKey key{z, ((x % count) + count) % count, y};
      const TileStore::Tile* tile = _tiles->find(key);
      if (!tile) continue;
      // Edges on whole device pixels, so neighbours meet without seams.
      const double left = snap(x * span - centreWorld.x() + screenCentre.x(), dpr);
      const double top = snap(y * span - centreWorld.y() + screenCentre.y(), dpr);
      const double right = snap((x + 1) * span - centreWorld.x() + screenCentre.x(), dpr);
      const double bottom = snap((y + 1) * span - centreWorld.y() + screenCentre.y(), dpr);
      if (fadeMs > 0) {
        const double age = static_cast<double>(now - tile->arrivedMs) / fadeMs;
        if (age < 1) {
          painter.setOpacity(std::max(0.0, age));
          fading = true;
        }
      }
      const QSizeF device = tile->pixmap.deviceIndependentSize();
      if (!turned && std::abs(right - left - device.width()) < 1e-6 &&
          std::abs(bottom - top - device.height()) < 1e-6) {
        painter.drawPixmap(QPointF(left, top), tile->pixmap);
      } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(left, top, right - left, bottom - top), tile->pixmap,
                           QRectF(QPointF(0, 0), tile->pixmap.size()));
      }
      painter.setOpacity(1.0);
    }
  }
  if (turned) painter.restore();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (fading && !_repaintQueued) {
    _repaintQueued = true;
    QTimer::singleShot(kFadeFrameMs, this, [this]() {
      _repaintQueued = false;
      update();
    });
  }
}

void TileMapView::paintCircles(QPainter& painter, const MapCamera& camera) {
  const QRectF view(QPointF(0, 0), camera.size);
  for (const MapCircle& circle : _circles) {
    const QPointF centre = camera.project(circle.centre);
    const double radius =
        circle.radiusInMetres
            ? circle.radius / mercator::metresPerPixel(circle.centre.latitude, camera.zoom)
            : circle.radius;
    if (!view.adjusted(-radius, -radius, radius, radius).contains(centre)) continue;
    painter.setBrush(circle.fill);
    if (circle.borderWidth > 0) {
      painter.setPen(QPen(circle.border, circle.borderWidth));
    } else {
      painter.setPen(Qt::NoPen);
    }
    painter.drawEllipse(centre, radius, radius);
  }
  painter.setBrush(Qt::NoBrush);
}

void TileMapView::paintPolylines(QPainter& painter, const MapCamera& camera) {
  if (_lines.empty()) return;
  const QTransform toScreen = camera.worldToScreen();
  const QRectF world =
      toScreen.inverted().map(QPolygonF(QRectF(QPointF(0, 0), camera.size))).boundingRect();
  std::vector<QPolygonF> runs;
  for (const auto& prepared : _lines) {
    const MapPolyline& line = prepared->line();
    const double reach = line.width / 2 + line.borderWidth + 1;
    prepared->visibleRuns(camera.zoom, world.adjusted(-reach, -reach, reach, reach), &runs);
    if (runs.empty()) continue;
    for (QPolygonF& run : runs) run = toScreen.map(run);
    const double opacity = std::clamp(line.opacity, 0.0, 1.0);
    const auto stroke = [&](const QColor& colour, double width) {
      const QPen pen(colour, width, Qt::SolidLine, line.cap, line.join);
      if (!roundLine(line)) {
        // Other caps and joins would show at the seams of pieces: one path each.
        painter.setOpacity(opacity);
        painter.setPen(pen);
        strokeRuns(painter, runs, false);
        painter.setOpacity(1.0);
      } else if (colour.alpha() == 255 && opacity >= 1.0) {
        painter.setPen(pen);
        strokeRuns(painter, runs, true);
      } else {
        strokeThroughLayer(painter, runs, pen, opacity * colour.alphaF(), camera.size);
      }
    };
    if (line.borderWidth > 0) stroke(line.borderColour, line.width + 2 * line.borderWidth);
    stroke(line.colour, line.width);
  }
  painter.setOpacity(1.0);
  painter.setPen(Qt::NoPen);
}

void TileMapView::strokeThroughLayer(QPainter& painter, const std::vector<QPolygonF>& runs,
                                     const QPen& pen, double opacity, const QSizeF& area) {
  const qreal dpr = painter.device()->devicePixelRatioF();
  QRectF bounds;
  for (const QPolygonF& run : runs) bounds |= run.boundingRect();
  const double reach = pen.widthF() / 2 + 1;
  bounds = bounds.adjusted(-reach, -reach, reach, reach).intersected(QRectF(QPointF(0, 0), area));
  if (bounds.isEmpty()) return;
  // Whole device pixels, so the blend below is a plain one.
  const QSize pixels = (area * dpr).toSize();
  const QRect source = QRectF(bounds.topLeft() * dpr, bounds.size() * dpr)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), pixels));
  bounds = QRectF(QPointF(source.topLeft()) / dpr, QSizeF(source.size()) / dpr);
  if (_strokeLayer.width() < pixels.width() || _strokeLayer.height() < pixels.height()) {
    _strokeLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  }
  _strokeLayer.setDevicePixelRatio(dpr);
  {
    QPainter layer(&_strokeLayer);
    layer.setCompositionMode(QPainter::CompositionMode_Source);
    layer.fillRect(bounds, Qt::transparent);
    layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    layer.setRenderHint(QPainter::Antialiasing);
    layer.setClipRect(bounds);
    QPen opaque = pen;
    QColor colour = pen.color();
    colour.setAlpha(255);
    opaque.setColor(colour);
    layer.setPen(opaque);
    strokeRuns(layer, runs, true);
  }
  painter.save();
  painter.setOpacity(opacity);
  painter.drawImage(bounds.topLeft(), _strokeLayer, QRectF(source));
  painter.restore();
}

void TileMapView::paintMarkers(QPainter& painter, const MapCamera& camera) {
  if (_markers.empty()) return;
  const QTransform toScreen = camera.worldToScreen();
  const double scale = mercator::worldSize(camera.zoom);
  const QRectF view(QPointF(0, 0), camera.size);
  const qreal dpr = painter.device()->devicePixelRatioF();
  for (std::size_t i = 0; i < _markers.size(); ++i) {
    const MapMarker& marker = _markers[i];
    if (marker.widget) continue;
    const QPointF p = toScreen.map(_markerUnits[i] * scale);
    const QRectF box(p.x() - marker.anchor.x() * marker.size.width(),
                     p.y() - marker.anchor.y() * marker.size.height(), marker.size.width(),
                     marker.size.height());
    if (!box.intersects(view)) continue;
    if (!marker.picture.isNull()) {
      // On whole device pixels the picture is copied, not resampled.
      painter.drawPixmap(QPointF(snap(box.left(), dpr), snap(box.top(), dpr)), marker.picture);
    } else if (marker.paint) {
      painter.save();
      marker.paint(painter, box);
      painter.restore();
    }
  }
}

}  // namespace tellumo::app
