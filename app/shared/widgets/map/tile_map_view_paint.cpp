#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "shared/widgets/map/marker_stamp.h"
#include "shared/widgets/map/polyline_cache.h"
#include "shared/widgets/map/round_line.h"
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
// Device pixels of a cell of the layer translucent lines are drawn through.
constexpr int kLayerCell = 32;
// During a zoom or turn the lines' picture is drawn scaled and turned until it
// is this far from the camera; then it is drawn again for the camera's zoom.
constexpr double kMaxPictureScale = 1.5;
constexpr double kMaxPictureTurn = 30;
// Levels beyond the camera a zoom out draws the lines' picture at (scale 1.25).
const double kZoomOutAhead = std::log2(1.25);
// Frames over which the next lines' picture of a zoom is drawn, a part each.
constexpr int kSpareParts = 4;
// Device pixels of a cell of the cached picture that is blended only when
// something was drawn into it.
constexpr int kOverlayCell = 64;
// Rows of a band markers are blended in: a band of a wide view fits the cache.
constexpr int kStampBandRows = 32;
// Bytes of the rows of a frame in motion drawn at once, tiles and lines, then
// markers: about half of what a core keeps close at hand.
constexpr qsizetype kMovingFrameBytes = 256 * 1024;
// A band whose stamps cover it this many times over is crowded.
constexpr int kCrowdedBand = 2;

bool roundLine(const MapPolyline& line) {
  return line.cap == Qt::RoundCap && line.join == Qt::RoundJoin;
}

// Hands `use` each piece of `runs` as strokeRuns strokes them.
template <typename Use>
void forEachPiece(const std::vector<QPolygonF>& runs, bool pieces, Use&& use) {
  for (const QPolygonF& run : runs) {
    if (!pieces || run.size() <= kPiecePoints) {
      use(run.constData(), int(run.size()));
      continue;
    }
    for (qsizetype first = 0; first + 1 < run.size(); first += kPiecePoints - 1) {
      use(run.constData() + first,
          static_cast<int>(std::min<qsizetype>(kPiecePoints, run.size() - first)));
    }
  }
}

// Device pixels a piece's stroke may touch, `reach` logical pixels around its points.
QRect pieceReach(const QPointF* points, int count, double reach, qreal dpr) {
  double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
  for (int i = 1; i < count; ++i) {
    left = std::min(left, points[i].x());
    right = std::max(right, points[i].x());
    top = std::min(top, points[i].y());
    bottom = std::max(bottom, points[i].y());
  }
  return QRectF(QPointF(left - reach, top - reach) * dpr, QPointF(right + reach, bottom + reach) * dpr)
      .toAlignedRect();
}

// `only`: pieces whose stroke stays outside it (device pixels) are left out.
void strokeRuns(QPainter& painter, const std::vector<QPolygonF>& runs, bool pieces,
                const QRegion* only = nullptr, double reach = 0) {
  const qreal dpr = painter.device()->devicePixelRatioF();
  forEachPiece(runs, pieces, [&](const QPointF* points, int count) {
    if (only && !only->intersects(pieceReach(points, count, reach, dpr))) return;
    painter.drawPolyline(points, count);
  });
}

QByteArray lookOf(const MapPolyline& line) {
  QByteArray key;
  const auto put = [&key](double value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  for (double value : {line.width, line.borderWidth, line.opacity, double(line.colour.rgba()),
                       double(line.borderColour.rgba()), double(line.cap), double(line.join)})
    put(value);
  return key;
}

// The line's runs in `area` as `toScreen` puts them.
void screenRuns(const PreparedPolyline& prepared, double zoom, const QTransform& toScreen,
                const QRectF& world, std::vector<QPolygonF>* runs) {
  const MapPolyline& line = prepared.line();
  const double reach = line.width / 2 + line.borderWidth + 1;
  prepared.visibleRuns(zoom, world.adjusted(-reach, -reach, reach, reach), runs);
  for (QPolygonF& run : *runs) run = toScreen.map(run);
}

double snap(double value, qreal dpr) { return std::round(value * dpr) / dpr; }

// The image a painter draws into, where it draws at whole device pixels: where the
// widget's top-left corner lies in it and the device pixels the painter may touch.
struct RasterTarget {
  QImage* image = nullptr;
  QPoint origin;
  QRegion clip;
};

RasterTarget rasterTargetOf(const QPainter& painter, qreal dpr, QSize pixels) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()) return {};
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  auto* image = static_cast<QImage*>(device);
  if ((image->format() != QImage::Format_RGB32 &&
       image->format() != QImage::Format_ARGB32_Premultiplied) ||
      image->devicePixelRatio() != dpr)
    return {};
  const QTransform toDevice = painter.deviceTransform();
  if (toDevice.type() > QTransform::TxScale || toDevice.m11() != dpr || toDevice.m22() != dpr)
    return {};
  const QPoint origin(static_cast<int>(std::lround(toDevice.dx())),
                      static_cast<int>(std::lround(toDevice.dy())));
  if (origin.x() != toDevice.dx() || origin.y() != toDevice.dy()) return {};
  // The system clip keeps out what others own: opaque widgets over the map, the
  // rest of the window.
  QRegion clip(QRect(origin, pixels).intersected(image->rect()));
  if (!engine->systemClip().isEmpty()) clip &= engine->systemClip();
  if (clip.isEmpty()) return {};
  return {image, origin, clip};
}

// `only`: cells outside it (device pixels) are left out.
void blendStrokeLayer(QPainter& painter, const QImage& layer, const std::vector<QRect>& cells,
                      double opacity, const QRegion* only = nullptr) {
  const qreal dpr = layer.devicePixelRatio();
  painter.save();
  painter.setOpacity(opacity);
  for (const QRect& cell : cells) {
    if (only && !only->intersects(cell)) continue;
    const QRectF logical(QPointF(cell.topLeft()) / dpr, QSizeF(cell.size()) / dpr);
    painter.drawImage(logical, layer, QRectF(cell));
  }
  painter.restore();
}

}  // namespace

// An opaque tile copied into `pixels` over `slot` (logical pixels, on whole device
// pixels), inside its rows: one read and one write a pixel, where the painter's
// unfiltered scaling took a pass of its own per pixel and the ground under it another.
bool TileMapView::copyTile(const QPixmap& picture, const QRectF& slot, qreal dpr,
                           const MapTilePixels& pixels) {
  const QImage source = picture.toImage();
  QImage& target = *pixels.image;
  if (source.format() != QImage::Format_RGB32 || source.isNull() ||
      (target.format() != QImage::Format_RGB32 &&
       target.format() != QImage::Format_ARGB32_Premultiplied))
    return false;
  const QRect box = QRect(QPoint(static_cast<int>(std::lround(slot.left() * dpr)),
                                 static_cast<int>(std::lround(slot.top() * dpr))),
                          QPoint(static_cast<int>(std::lround(slot.right() * dpr)) - 1,
                                 static_cast<int>(std::lround(slot.bottom() * dpr)) - 1))
                        .translated(pixels.origin);
  if (box.isEmpty()) return true;
  // Rows in device pixels as given: rounding logical ones could reach a row of the
  // band before, whose markers are already blended.
  const QRect within = (pixels.rows.isNull() ? target.rect() : pixels.rows) & box & target.rect();
  if (within.isEmpty()) return true;
  const QRegion parts = pixels.clip ? (*pixels.clip & within) : QRegion(within);
  const QSize from = source.size();
  const bool same = box.size() == from;
  // The source pixel under each destination pixel's centre; the same few spans
  // serve every tile of a frame.
  // Trimmed before both lookups, so the second cannot free the spans of the first.
  if (_sourcePixels.size() > 16) _sourcePixels.clear();
  const int* columns = same ? nullptr : sourcePixels(box.width(), from.width());
  const int* sourceRows = same ? nullptr : sourcePixels(box.height(), from.height());
  // The buffer a painter draws into as well: never a copy of it.
  auto* bits = const_cast<uchar*>(target.constBits());
  const qsizetype stride = target.bytesPerLine();
  for (const QRect& part : parts) {
    const int width = part.width();
    const int skip = part.left() - box.left();
    int lastRow = -1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      auto* to = reinterpret_cast<uint*>(bits + y * stride) + part.left();
      const int row = same ? y - box.top() : sourceRows[y - box.top()];
      if (row == lastRow) {
        // Scaled up, rows repeat: the one just written is copied.
        std::memcpy(to, bits + (y - 1) * stride + qsizetype(part.left()) * 4, qsizetype(width) * 4);
        continue;
      }
      lastRow = row;
      const auto* line = reinterpret_cast<const uint*>(source.constScanLine(row));
      if (same) {
        std::memcpy(to, line + skip, qsizetype(width) * 4);
      } else {
        copyPixelColumns(line, columns + skip, to, width, from.width());
      }
    }
  }
  return true;
}

const int* TileMapView::sourcePixels(int count, int sourceCount) {
  const qint64 key = (qint64(count) << 32) | quint32(sourceCount);
  auto found = _sourcePixels.find(key);
  if (found == _sourcePixels.end()) {
    std::vector<int> pixels(std::size_t(std::max(count, 0)));
    for (int at = 0; at < count; ++at)
      pixels[std::size_t(at)] = std::clamp(
          static_cast<int>((2 * qint64(at) + 1) * sourceCount / (2 * qint64(count))), 0,
          sourceCount - 1);
    found = _sourcePixels.insert(key, std::move(pixels));
  }
  return found->data();
}

void TileMapView::paintEvent(QPaintEvent* /*event*/) {
  // A zoom or turn keeps the frames in motion until it has rested a moment; a
  // pan alone draws at rest.
  const bool turned = _framed && (_camera.zoom != _frameCamera.zoom ||
                                  _camera.rotation != _frameCamera.rotation);
  if (turned) _restTimer->start();
  const bool moving = turned || _restTimer->isActive();
  _zoomStep = _framed ? _camera.zoom - _frameCamera.zoom : 0;
  _cameraBefore = _framed ? _frameCamera : _camera;
  _frameCamera = _camera;
  _framed = true;
  _lastFrameAtRest = !moving;

  QPainter painter(this);
  const QColor ground = _tiles && _tiles->options().background.isValid()
                            ? _tiles->options().background
                            : _options.background;
  if (moving) {
    paintMovingFrame(painter, ground);
    return;
  }
  // At rest the next picture of a zoom is not wanted.
  _spare.valid = false;
  painter.fillRect(rect(), ground);
  paintTiles(painter, true);
  paintOverlay(painter);
}

void TileMapView::paintOverlay(QPainter& painter) {
  if (!hasLines() && !_paintedMarkers) return;
  const qreal dpr = devicePixelRatioF();
  const auto shiftOf = [this](const MapCamera& cached) {
    // Where the cached picture's centre lies in this frame, less the view's centre.
    return _camera.worldToScreen().map(cached.centreWorld()) -
           QPointF(width() / 2.0, height() / 2.0);
  };
  if (_overlay.valid &&
      (_overlay.camera.zoom != _camera.zoom || _overlay.camera.rotation != _camera.rotation ||
       _overlay.image.devicePixelRatio() != dpr || _overlay.quick)) {
    _overlay.valid = false;
  }
  // Whole device pixels keep the blit a plain copy.
  const auto windowAt = [&](QPointF shift) {
    const QPointF at(snap(shift.x() - kOverlayMargin, dpr), snap(shift.y() - kOverlayMargin, dpr));
    const QPoint origin(static_cast<int>(std::lround(-at.x() * dpr)),
                        static_cast<int>(std::lround(-at.y() * dpr)));
    return std::pair{at, QRect(origin, (QSizeF(size()) * dpr).toSize())};
  };
  if (_overlay.valid && _overlay.linesChanged) {
    const QPointF shift = shiftOf(_overlay.camera);
    const bool kept = _overlay.markers && std::abs(shift.x()) <= kOverlayMargin &&
                      std::abs(shift.y()) <= kOverlayMargin &&
                      refreshOverlayLines(windowAt(shift).second);
    if (!kept) _overlay.valid = false;
  }
  if (!_overlay.valid) {
    resetOverlay(true);
  } else if (!_overlay.markers) {
    // The lines of the last zoom frame are this zoom's already: the markers go over them.
    _overlay.markers = true;
    keepLinesAside();
    _overlay.linesUsed = _overlay.used;
    keepOverlayLines(_overlay.drawn);
    if (!_overlay.drawn.isEmpty()) stampMarkers(_overlay.image, _overlay.camera, _overlay.drawn);
  }
  QPointF shift = shiftOf(_overlay.camera);
  if (std::abs(shift.x()) > kOverlayMargin || std::abs(shift.y()) > kOverlayMargin) {
    scrollOverlay(QPoint(static_cast<int>(std::lround(shift.x() * dpr)),
                         static_cast<int>(std::lround(shift.y() * dpr))));
    shift = shiftOf(_overlay.camera);
  }
  const auto [at, window] = windowAt(shift);
  extendOverlay(window);
  drawOverlayCells(window, [&](const QRect& part) {
    painter.drawImage(at + QPointF(part.topLeft()) / dpr, _overlay.image, QRectF(part));
  });
}

void TileMapView::drawOverlayCells(const QRect& window,
                                   const std::function<void(const QRect&)>& draw) {
  // Lines and markers cover little of a wide picture: only its cells that hold
  // something are blended, each row of cells as runs side by side.
  const QRect wanted = window.intersected(_overlay.drawn);
  if (wanted.isEmpty()) return;
  const int firstColumn = wanted.left() / kOverlayCell;
  const int lastColumn = wanted.right() / kOverlayCell;
  for (int row = wanted.top() / kOverlayCell; row <= wanted.bottom() / kOverlayCell; ++row) {
    const uchar* used = _overlay.used.data() + std::size_t(row) * _overlay.columns;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      if (!used[column]) continue;
      int last = column;
      while (last + 1 <= lastColumn && used[last + 1]) ++last;
      const QRect part = QRect(column * kOverlayCell, row * kOverlayCell,
                               (last - column + 1) * kOverlayCell, kOverlayCell)
                             .intersected(wanted);
      draw(part);
      column = last;
    }
  }
}

QRect TileMapView::deviceRect(const QRectF& logical) const {
  const qreal dpr = _overlay.image.devicePixelRatio();
  return QRectF(logical.topLeft() * dpr, logical.size() * dpr).toAlignedRect();
}

void TileMapView::markOverlay(const QRect& devicePixels, bool line) {
  const QRect cells = devicePixels.intersected(_overlay.image.rect());
  if (cells.isEmpty()) return;
  const bool lines = line && _overlay.linesUsed.size() == _overlay.used.size();
  for (int row = cells.top() / kOverlayCell; row <= cells.bottom() / kOverlayCell; ++row) {
    const std::size_t at = std::size_t(row) * _overlay.columns;
    const int first = cells.left() / kOverlayCell;
    const int last = cells.right() / kOverlayCell;
    if (_overlay.quick) {
      for (int column = first; column <= last; ++column) {
        if (!_overlay.used[at + std::size_t(column)])
          clearOverlayPixels(QRect(column * kOverlayCell, row * kOverlayCell, kOverlayCell,
                                   kOverlayCell));
      }
    }
    std::fill(_overlay.used.data() + at + first, _overlay.used.data() + at + last + 1, 1);
    if (lines)
      std::fill(_overlay.linesUsed.data() + at + first, _overlay.linesUsed.data() + at + last + 1, 1);
  }
}

void TileMapView::clearOverlayPixels(const QRect& devicePixels) {
  const QRect part = devicePixels.intersected(_overlay.image.rect());
  if (part.isEmpty()) return;
  const qsizetype stride = _overlay.image.bytesPerLine();
  uchar* bits = _overlay.image.bits() + qsizetype(part.left()) * 4;
  for (int y = part.top(); y <= part.bottom(); ++y)
    std::memset(bits + y * stride, 0, qsizetype(part.width()) * 4);
}

void TileMapView::clearUsedCells(const QRect& devicePixels) {
  const QRect part = devicePixels.intersected(_overlay.image.rect());
  if (part.isEmpty()) return;
  for (int row = part.top() / kOverlayCell; row <= part.bottom() / kOverlayCell; ++row) {
    const uchar* used = _overlay.used.data() + std::size_t(row) * _overlay.columns;
    for (int column = part.left() / kOverlayCell; column <= part.right() / kOverlayCell; ++column) {
      if (!used[column]) continue;
      int last = column;
      while (last + 1 <= part.right() / kOverlayCell && used[last + 1]) ++last;
      clearOverlayPixels(QRect(column * kOverlayCell, row * kOverlayCell,
                               (last - column + 1) * kOverlayCell, kOverlayCell)
                             .intersected(part));
      column = last;
    }
  }
}

void TileMapView::keepOverlayLines(const QRect& devicePixels) {
  const QRect part = devicePixels.intersected(_overlay.image.rect());
  if (!_overlay.linesKept || part.isEmpty()) return;
  const qsizetype stride = _overlay.image.bytesPerLine();
  const uchar* from = _overlay.image.constBits();
  uchar* to = _overlay.lines.bits();
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const qsizetype at = y * stride + qsizetype(part.left()) * 4;
    std::memcpy(to + at, from + at, qsizetype(part.width()) * 4);
  }
}

void TileMapView::paintMovingFrame(QPainter& painter, const QColor& ground) {
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (pixels.isEmpty()) return;
  // The markers are blended without a painter call each. Where the painter draws
  // into an image at whole device pixels (a window's backing store, an image the
  // widget is rendered into), they go straight into its pixels over the tiles and
  // lines it drew.
  if (const RasterTarget target = rasterTargetOf(painter, dpr, pixels); target.image) {
    QTransform linesToScreen;
    QRect linesNeeded;
    const bool lines = placeMovingLines(&linesToScreen, &linesNeeded);
    const QTransform screenToLines = linesToScreen.inverted();
    const QRect clip = target.clip.boundingRect();
    const int bands = (clip.height() + kStampBandRows - 1) / kStampBandRows;
    if (_paintedMarkers) (void)collectStamps(*target.image, _camera, clip, target.origin);
    // A few bands of rows at a time: the ground, tiles and lines of the rows, then
    // the markers over them while the rows are still in the cache. Blended over a
    // whole frame drawn before, every marker row waited for memory.
    const int step = std::max<int>(
        1, int(kMovingFrameBytes / (qsizetype(kStampBandRows) * target.image->bytesPerLine())));
    for (int first = 0; first < bands; first += step) {
      const int last = std::min(bands, first + step) - 1;
      const QRect rows =
          QRect(clip.left(), clip.top() + first * kStampBandRows, clip.width(),
                (last - first + 1) * kStampBandRows)
              .intersected(clip);
      const QRectF logical(QPointF(rows.topLeft() - target.origin) / dpr,
                           QSizeF(rows.size()) / dpr);
      painter.save();
      painter.setClipRect(logical);
      const MapTilePixels into{target.image, target.origin, &target.clip, rows};
      paintTiles(painter, false, logical, &ground, into);
      if (lines && !blendMovingLines(into, linesToScreen)) {
        const QRectF area = screenToLines.mapRect(logical);
        const QRect part = QRectF(area.topLeft() * dpr, area.size() * dpr)
                               .toAlignedRect()
                               .adjusted(-1, -1, 1, 1)
                               .intersected(linesNeeded);
        drawMovingLines(painter, linesToScreen, part);
      }
      painter.restore();
      if (_paintedMarkers) blendStamps(*target.image, first, last, &target.clip);
    }
    return;
  }
  if (!_paintedMarkers) {
    paintTiles(painter, false, QRectF(), &ground);
    paintMovingLines(painter);
    return;
  }
  // Elsewhere tiles and lines go into a frame of our own first, then one copy onto the device.
  if (_frame.size() != pixels) _frame = QImage(pixels, QImage::Format_RGB32);
  _frame.setDevicePixelRatio(dpr);
  {
    QPainter frame(&_frame);
    paintTiles(frame, false, QRectF(), &ground, {&_frame});
    QTransform linesToScreen;
    QRect linesNeeded;
    if (placeMovingLines(&linesToScreen, &linesNeeded) &&
        !blendMovingLines({&_frame}, linesToScreen))
      drawMovingLines(frame, linesToScreen, linesNeeded);
  }
  stampMarkers(_frame, _camera, _frame.rect());
  painter.drawImage(QPointF(0, 0), _frame);
}

void TileMapView::paintMovingLines(QPainter& painter) {
  QTransform toScreen;
  QRect needed;
  if (placeMovingLines(&toScreen, &needed)) drawMovingLines(painter, toScreen, needed);
}

bool TileMapView::placeMovingLines(QTransform* placed, QRect* shown) {
  if (!hasLines()) return false;
  const qreal dpr = devicePixelRatioF();
  if (_overlay.valid && _overlay.markers && _overlay.linesKept && !_overlay.linesChanged) {
    // The first frame of a zoom: the picture at rest without its markers.
    std::swap(_overlay.image, _overlay.lines);
    std::swap(_overlay.used, _overlay.linesUsed);
    _overlay.markers = false;
    _overlay.linesKept = false;
    _overlay.linesUsed.clear();
  }
  // Without painted markers the picture at rest holds the lines alone.
  bool usable = _overlay.valid && (!_overlay.markers || !_paintedMarkers) &&
                _overlay.image.devicePixelRatio() == dpr;
  if (usable && _overlay.linesChanged) {
    // Lines that grew while the camera held still: the picture of this camera is kept.
    usable = _overlay.camera.centre == _camera.centre && _overlay.camera.zoom == _camera.zoom &&
             _overlay.camera.rotation == _camera.rotation &&
             refreshOverlayLines(_overlay.linesBand);
  }
  if (usable) usable = linesServe(_overlay, _camera);
  if (!usable) usable = takeSpareLines();
  if (!usable) {
    resetOverlay(false);
    // Zooming out, the picture is drawn a little further out than the camera: it
    // covers the view for more frames, and its first frame draws less of it.
    if (_zoomStep < 0) _overlay.camera.zoom = _camera.zoom - kZoomOutAhead;
  }
  placeLinesFor(_overlay, _camera, placed, shown);
  *shown = shown->intersected(_overlay.image.rect());
  // Zooming out uncovers a thin ring of the picture each frame.
  extendOverlay(*shown, true);
  prepareSpareLines();
  return true;
}

void TileMapView::placeLinesFor(const Overlay& picture, const MapCamera& camera,
                                QTransform* toScreen, QRect* needed) const {
  const qreal dpr = devicePixelRatioF();
  // The picture's pixels at its own zoom, scaled and turned to the camera's.
  const double scale = std::exp2(camera.zoom - picture.camera.zoom);
  *toScreen = picture.camera.worldToScreen().inverted() * QTransform::fromScale(scale, scale) *
              camera.worldToScreen();
  const QRectF area = toScreen->inverted().mapRect(QRectF(rect()));
  *needed = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect().adjusted(-1, -1, 1, 1);
}

bool TileMapView::linesServe(const Overlay& picture, const MapCamera& camera) const {
  const double scale = std::exp2(camera.zoom - picture.camera.zoom);
  const double turn = std::remainder(camera.rotation - picture.camera.rotation, 360.0);
  if (scale > kMaxPictureScale || scale < 1 / kMaxPictureScale ||
      std::abs(turn) > kMaxPictureTurn)
    return false;
  QTransform toScreen;
  QRect needed;
  placeLinesFor(picture, camera, &toScreen, &needed);
  return picture.image.rect().contains(needed);
}

void TileMapView::prepareSpareLines() {
  const auto drawPart = [this]() {
    const QRect& all = _spareNeeded;
    const int top = all.top() + all.height() * _spareParts / kSpareParts;
    const int bottom = all.top() + all.height() * (_spareParts + 1) / kSpareParts;
    ++_spareParts;
    if (bottom <= top) return;
    std::swap(_overlay, _spare);
    extendOverlay(QRect(all.left(), top, all.width(), bottom - top), true);
    std::swap(_overlay, _spare);
  };
  // Only while the camera zooms without turning, from a picture that serves now.
  const double step = _zoomStep;
  if (step == 0 || _cameraBefore.rotation != _camera.rotation || !_overlay.valid) return;
  // A picture begun for the other way is of no use.
  if (_spare.valid && (step > 0) != _spareZoomsIn) _spare.valid = false;
  if (_spare.valid && _spareParts < kSpareParts) {
    drawPart();
    return;
  }
  // Where the camera is as many frames on as the picture takes, if it goes on
  // zooming about the same point: its centre moves linearly in 2^-zoom.
  const double zoom =
      std::clamp(_camera.zoom + kSpareParts * step, _options.minZoom, _options.maxZoom);
  const double along = (std::exp2(-zoom) - std::exp2(-_camera.zoom)) /
                       (std::exp2(-_camera.zoom) - std::exp2(-_cameraBefore.zoom));
  const QPointF now = mercator::toUnit(_camera.centre);
  const QPointF before = mercator::toUnit(_cameraBefore.centre);
  MapCamera ahead = _camera;
  ahead.zoom = zoom;
  ahead.centre = mercator::fromUnit(now + (now - before) * along);
  if (linesServe(_overlay, ahead) || (_spare.valid && linesServe(_spare, ahead))) return;
  _spareZoomsIn = step > 0;
  std::swap(_overlay, _spare);
  resetOverlay(false, &ahead);
  if (step < 0) _overlay.camera.zoom = ahead.zoom - kZoomOutAhead;
  std::swap(_overlay, _spare);
  QTransform toScreen;
  placeLinesFor(_spare, ahead, &toScreen, &_spareNeeded);
  _spareNeeded = _spareNeeded.intersected(_spare.image.rect());
  _spareParts = 0;
  drawPart();
}

bool TileMapView::takeSpareLines() {
  if (!_spare.valid || _spare.image.devicePixelRatio() != devicePixelRatioF()) return false;
  const bool serves = linesServe(_spare, _camera);
  if (serves) std::swap(_overlay, _spare);
  _spare.valid = false;
  if (!serves) return false;
  // The storage of the picture at rest without its markers stays where it was.
  std::swap(_overlay.lines, _spare.lines);
  return true;
}

void TileMapView::drawMovingLines(QPainter& painter, const QTransform& toScreen,
                                  const QRect& needed) {
  const qreal dpr = _overlay.image.devicePixelRatio();
  painter.save();
  painter.setTransform(toScreen, true);
  drawOverlayCells(needed, [&](const QRect& part) {
    painter.drawImage(QRectF(QPointF(part.topLeft()) / dpr, QSizeF(part.size()) / dpr),
                      _overlay.image, QRectF(part));
  });
  painter.restore();
}

bool TileMapView::blendMovingLines(const MapTilePixels& pixels, const QTransform& toScreen) {
  if (toScreen.type() > QTransform::TxScale || toScreen.m11() <= 0 || toScreen.m22() <= 0)
    return false;
  QImage& target = *pixels.image;
  const QImage& picture = _overlay.image;
  const QRect drawn = _overlay.drawn.intersected(picture.rect());
  if (drawn.isEmpty()) return true;
  // Picture pixel p lands on device pixel scale * p + shift of the target.
  const qreal dpr = target.devicePixelRatio();
  const double scaleX = toScreen.m11(), scaleY = toScreen.m22();
  const double shiftX = pixels.origin.x() + dpr * toScreen.dx();
  const double shiftY = pixels.origin.y() + dpr * toScreen.dy();
  const QRect frame = pixels.clip ? pixels.clip->boundingRect() : target.rect();
  LineColumns& columns = _lineColumns;
  if (columns.scale != scaleX || columns.shift != shiftX || columns.first != frame.left() ||
      columns.source.size() != std::size_t(frame.width())) {
    columns = {scaleX, shiftX, frame.left(), std::vector<int>(std::size_t(frame.width()))};
    for (int x = 0; x < frame.width(); ++x)
      columns.source[std::size_t(x)] =
          static_cast<int>(std::floor((frame.left() + x + 0.5 - shiftX) / scaleX));
  }
  // The buffer a painter draws into as well: never a copy of it.
  auto* bits = const_cast<uchar*>(target.constBits());
  const qsizetype stride = target.bytesPerLine();
  const QRect rows = pixels.rows.isNull() ? target.rect() : pixels.rows;
  const QRegion parts = pixels.clip ? (*pixels.clip & rows) : QRegion(rows & target.rect());
  for (const QRect& part : parts) {
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const int from = static_cast<int>(std::floor((y + 0.5 - shiftY) / scaleY));
      if (from < drawn.top() || from > drawn.bottom()) continue;
      const uchar* used = _overlay.used.data() + std::size_t(from / kOverlayCell) * _overlay.columns;
      const auto* line = reinterpret_cast<const uint*>(picture.constScanLine(from));
      auto* to = reinterpret_cast<uint*>(bits + y * stride);
      // Only the cells that hold something, as the painter draws them.
      for (int cell = drawn.left() / kOverlayCell; cell <= drawn.right() / kOverlayCell; ++cell) {
        if (!used[cell]) continue;
        int last = cell;
        while (last + 1 <= drawn.right() / kOverlayCell && used[last + 1]) ++last;
        const int firstPixel = std::max(cell * kOverlayCell, drawn.left());
        const int lastPixel = std::min((last + 1) * kOverlayCell - 1, drawn.right());
        cell = last;
        int left = std::max(part.left(),
                            static_cast<int>(std::ceil(scaleX * firstPixel + shiftX - 0.5)));
        int right = std::min(
            part.right(), static_cast<int>(std::ceil(scaleX * (lastPixel + 1) + shiftX - 0.5)) - 1);
        const auto source = [&columns](int x) {
          return columns.source.data() + (x - columns.first);
        };
        // Rounding at the ends never reaches past the cells.
        while (left <= right && *source(left) < firstPixel) ++left;
        while (left <= right && *source(right) > lastPixel) --right;
        if (left > right) continue;
        const int count = right - left + 1;
        blendPixelColumns(line, source(left), to + left, count, picture.width());
      }
    }
  }
  return true;
}

void TileMapView::resetOverlay(bool withMarkers, const MapCamera* camera) {
  const qreal dpr = devicePixelRatioF();
  MapCamera wide = camera ? *camera : _camera;
  wide.size = QSizeF(width() + 2 * kOverlayMargin, height() + 2 * kOverlayMargin);
  const QSize pixels = (wide.size * dpr).toSize();
  if (_overlay.image.size() != pixels) {
    _overlay.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  }
  _overlay.image.setDevicePixelRatio(dpr);
  _overlay.camera = wide;
  _overlay.drawn = QRect();
  _overlay.valid = true;
  _overlay.markers = withMarkers;
  _overlay.quick = false;
  _overlay.columns = (pixels.width() + kOverlayCell - 1) / kOverlayCell;
  _overlay.rows = (pixels.height() + kOverlayCell - 1) / kOverlayCell;
  _overlay.used.assign(std::size_t(_overlay.columns) * _overlay.rows, 0);
  _overlay.linesChanged = false;
  _overlay.linesBand = QRect();
  _overlay.linesKept = false;
  _overlay.linesUsed.clear();
  if (withMarkers) {
    keepLinesAside();
    _overlay.linesUsed.assign(_overlay.used.size(), 0);
  }
}

void TileMapView::keepLinesAside() {
  // Only where a zoom would need the lines alone and could not have them otherwise.
  _overlay.linesKept = hasLines() && _paintedMarkers;
  if (!_overlay.linesKept) return;
  if (_overlay.lines.size() != _overlay.image.size())
    _overlay.lines = QImage(_overlay.image.size(), QImage::Format_ARGB32_Premultiplied);
  _overlay.lines.setDevicePixelRatio(_overlay.image.devicePixelRatio());
}

void TileMapView::scrollOverlay(QPoint devicePixels) {
  // The picture's centre moves by whole device pixels, so what it keeps lines up
  // exactly with what is drawn next to it.
  const qreal dpr = _overlay.image.devicePixelRatio();
  const QPointF moved = QPointF(devicePixels) / dpr;
  const QPointF newCentre = _camera.worldToScreen().map(_overlay.camera.centreWorld()) - moved;
  _overlay.camera.centre =
      mercator::fromWorld(_camera.worldToScreen().inverted().map(newCentre), _camera.zoom);
  // The picture moved the other way on screen: what it keeps moves along by as much.
  const QRect kept = _overlay.drawn.translated(devicePixels).intersected(_overlay.image.rect());
  _overlay.linesBand = QRect();
  // Moving the lines aside as well would double the cost of this frame of a pan.
  _overlay.linesKept = false;
  _overlay.linesUsed.clear();
  _overlay.drawn = kept;
  // A cell holds something when any cell it came from did.
  std::vector<uchar> used(_overlay.used.size(), 0);
  for (int row = 0; row < _overlay.rows; ++row) {
    for (int column = 0; column < _overlay.columns; ++column) {
      const QRect from =
          QRect(column * kOverlayCell, row * kOverlayCell, kOverlayCell, kOverlayCell)
              .translated(-devicePixels)
              .intersected(_overlay.image.rect());
      if (from.isEmpty()) continue;
      bool any = false;
      for (int r = from.top() / kOverlayCell; r <= from.bottom() / kOverlayCell && !any; ++r)
        for (int c = from.left() / kOverlayCell; c <= from.right() / kOverlayCell && !any; ++c)
          any = _overlay.used[std::size_t(r) * _overlay.columns + c];
      used[std::size_t(row) * _overlay.columns + column] = any;
    }
  }
  _overlay.used = std::move(used);
  if (kept.isEmpty()) return;
  // Rows move in place, in the order that reads each row before it is overwritten.
  uchar* bits = _overlay.image.bits();
  const qsizetype stride = _overlay.image.bytesPerLine();
  const qsizetype bytes = qsizetype(kept.width()) * 4;
  const auto moveRow = [&](int y) {
    const uchar* from =
        bits + (y - devicePixels.y()) * stride + (kept.left() - devicePixels.x()) * 4;
    std::memmove(bits + y * stride + kept.left() * 4, from, bytes);
  };
  if (devicePixels.y() > 0) {
    for (int y = kept.bottom(); y >= kept.top(); --y) moveRow(y);
  } else {
    for (int y = kept.top(); y <= kept.bottom(); ++y) moveRow(y);
  }
}

void TileMapView::extendOverlay(const QRect& needed, bool quick) {
  const QRect wanted = needed.intersected(_overlay.image.rect());
  if (wanted.isEmpty() || _overlay.drawn.contains(wanted)) return;
  const QRect target = _overlay.drawn.isEmpty() ? wanted : (_overlay.drawn | wanted);
  const QRegion missing = QRegion(target).subtracted(QRegion(_overlay.drawn));
  const qreal dpr = _overlay.image.devicePixelRatio();
  // Drawn at once, its lines are noted: a frame whose lines grow strokes only what is new.
  const bool keep = _overlay.drawn.isEmpty() && missing.rectCount() == 1;
  _overlay.linesBand = keep ? target : QRect();
  {
    QPainter layer(&_overlay.image);
    // For frames in motion, which blend only the cells that hold something, only
    // those are cleared: the ones already in use here, the others as lines reach them.
    if (quick) _overlay.quick = true;
    for (const QRect& band : missing) {
      const QRectF area(QPointF(band.topLeft()) / dpr, QSizeF(band.size()) / dpr);
      layer.setClipRect(area);
      if (quick) {
        clearUsedCells(band);
      } else {
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        layer.fillRect(area, Qt::transparent);
        layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      paintLines(layer, _overlay.camera, area, nullptr, keep, quick ? &band : nullptr);
    }
  }
  // Markers over the lines of each band, cut at its edges like the lines.
  if (_overlay.markers) {
    for (const QRect& band : missing) {
      keepOverlayLines(band);
      stampMarkers(_overlay.image, _overlay.camera, band);
    }
  }
  _overlay.drawn = target;
}

void TileMapView::paintLines(QPainter& painter, const MapCamera& camera, const QRectF& area,
                             const QRegion* only, bool keep, const QRect* quick) {
  painter.setRenderHint(QPainter::Antialiasing);
  paintCircles(painter, camera, area);
  paintPolylines(painter, camera, area, only, keep, quick);
}

bool TileMapView::refreshOverlayLines(const QRect& window) {
  if (window.isEmpty() || _overlay.linesBand != window || _overlay.lineRuns.size() != _lines.size())
    return false;
  const qreal dpr = _overlay.image.devicePixelRatio();
  const QRectF area(QPointF(window.topLeft()) / dpr, QSizeF(window.size()) / dpr);
  const QTransform toScreen = _overlay.camera.worldToScreen();
  const QRectF world = toScreen.inverted().map(QPolygonF(area)).boundingRect();
  // Cells of the window where a stroke changed, drawn or gone.
  const int columns = (window.width() + kLayerCell - 1) / kLayerCell;
  const int rows = (window.height() + kLayerCell - 1) / kLayerCell;
  std::vector<char> dirty(std::size_t(columns) * rows, 0);
  const auto markPiece = [&](const QPointF* points, int count, double reach) {
    const QRect box =
        pieceReach(points, count, reach, dpr).translated(-window.topLeft()).intersected(
            QRect(0, 0, window.width(), window.height()));
    if (box.isEmpty()) return;
    for (int r = box.top() / kLayerCell; r <= box.bottom() / kLayerCell; ++r)
      std::fill_n(dirty.begin() + std::ptrdiff_t(r) * columns + box.left() / kLayerCell,
                  box.right() / kLayerCell - box.left() / kLayerCell + 1, 1);
  };
  std::vector<std::vector<QPolygonF>> fresh(_lines.size());
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    const MapPolyline& line = _lines[i]->line();
    if (lookOf(line) != _overlay.lineLooks[i]) return false;
    screenRuns(*_lines[i], _overlay.camera.zoom, toScreen, world, &fresh[i]);
    const std::vector<QPolygonF>& before = _overlay.lineRuns[i];
    const double reach = line.width / 2 + line.borderWidth + 2;
    // Opaque round lines are stroked piece by piece: the pieces both share are
    // left as they are. Others are one stroke, drawn again whole when changed.
    const bool pieces = roundLine(line) && line.colour.alpha() == 255 && line.opacity >= 1.0 &&
                        (line.borderWidth <= 0 || line.borderColour.alpha() == 255);
    std::vector<std::pair<const QPointF*, int>> old, now;
    forEachPiece(before, pieces, [&](const QPointF* p, int n) { old.emplace_back(p, n); });
    forEachPiece(fresh[i], pieces, [&](const QPointF* p, int n) { now.emplace_back(p, n); });
    std::size_t same = 0;
    if (pieces) {
      while (same < old.size() && same < now.size() && old[same].second == now[same].second &&
             std::equal(old[same].first, old[same].first + old[same].second, now[same].first))
        ++same;
    } else if (before == fresh[i]) {
      same = old.size();
    }
    for (std::size_t k = same; k < old.size(); ++k) markPiece(old[k].first, old[k].second, reach);
    for (std::size_t k = same; k < now.size(); ++k) markPiece(now[k].first, now[k].second, reach);
  }
  QRegion changed;
  std::size_t count = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (!dirty[std::size_t(r) * columns + c]) continue;
      int last = c;
      while (last + 1 < columns && dirty[std::size_t(r) * columns + last + 1]) ++last;
      changed += QRect(window.left() + c * kLayerCell, window.top() + r * kLayerCell,
                       (last - c + 1) * kLayerCell, kLayerCell)
                     .intersected(window);
      count += std::size_t(last - c + 1);
      c = last;
    }
  }
  // Past half the window a whole drawing costs no more.
  if (count * 2 > dirty.size()) return false;
  if (!changed.isEmpty()) {
    _overlay.linesKept = false;
    _overlay.linesUsed.clear();
    {
      QPainter layer(&_overlay.image);
      // The clip in device pixels, as the region is.
      layer.scale(1 / dpr, 1 / dpr);
      layer.setClipRegion(changed);
      layer.resetTransform();
      layer.setCompositionMode(QPainter::CompositionMode_Source);
      layer.fillRect(area, Qt::transparent);
      layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
      paintLines(layer, _overlay.camera, area, &changed, false);
    }
    if (_overlay.markers)
      for (const QRect& part : changed) stampMarkers(_overlay.image, _overlay.camera, part);
  }
  _overlay.lineRuns = std::move(fresh);
  _overlay.linesChanged = false;
  return true;
}

void TileMapView::paintTiles(QPainter& painter, bool smooth, const QRectF& rows,
                             const QColor* ground, const MapTilePixels& pixels) {
  const QRectF shown = rows.isNull() ? QRectF(rect()) : rows;
  if (!_tiles) {
    if (ground) painter.fillRect(shown, *ground);
    return;
  }
  const int z = tileZoom();
  const double span = mercator::worldSize(_camera.zoom) / std::exp2(z);
  const QRectF world = worldViewRect();
  const int count = 1 << z;
  const QPointF centreWorld = _camera.centreWorld();
  const QPointF screenCentre(width() / 2.0, height() / 2.0);
  const qreal dpr = devicePixelRatioF();
  const bool turned = std::abs(_camera.rotation) > 1e-9;
  // The ground everywhere but under the tiles copied into the pixels: filled under
  // the whole view it cost a pass over every pixel of a frame.
  const auto fillGround = [&](const QRectF& area) {
    if (ground && area.intersects(shown)) painter.fillRect(area.intersected(shown), *ground);
  };
  if (ground && turned) painter.fillRect(shown, *ground);
  if (ground && !turned) {
    const double worldTop = snap(-centreWorld.y() + screenCentre.y(), dpr);
    const double worldBottom = snap(count * span - centreWorld.y() + screenCentre.y(), dpr);
    // Above and below the world.
    if (worldTop > shown.top())
      fillGround(QRectF(QPointF(shown.left(), shown.top()), QPointF(shown.right(), worldTop)));
    if (worldBottom < shown.bottom())
      fillGround(
          QRectF(QPointF(shown.left(), worldBottom), QPointF(shown.right(), shown.bottom())));
  }
  if (turned) {
    painter.save();
    painter.translate(screenCentre);
    painter.rotate(_camera.rotation);
    painter.translate(-screenCentre);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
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
      // Edges on whole device pixels, so neighbours meet without seams.
      const double left = snap(x * span - centreWorld.x() + screenCentre.x(), dpr);
      const double top = snap(y * span - centreWorld.y() + screenCentre.y(), dpr);
      const double right = snap((x + 1) * span - centreWorld.x() + screenCentre.x(), dpr);
      const double bottom = snap((y + 1) * span - centreWorld.y() + screenCentre.y(), dpr);
      if (!turned && !rows.isNull() && (bottom <= rows.top() || top >= rows.bottom())) continue;
      const TileKey key{z, ((x % count) + count) % count, y};
      const TileStore::Tile* tile = _tiles->find(key);
      const QRectF slot(QPointF(left, top), QPointF(right, bottom));
      if (!tile) {
        if (!turned) fillGround(slot);
        continue;
      }
      bool opaque = !tile->pixmap.hasAlphaChannel();
      if (fadeMs > 0) {
        const double age = static_cast<double>(now - tile->arrivedMs) / fadeMs;
        if (age < 1) {
          painter.setOpacity(std::max(0.0, age));
          fading = true;
          opaque = false;
        }
      }
      if (!turned && opaque && pixels.image && copyTile(tile->pixmap, slot, dpr, pixels))
        continue;
      if (!turned) {
        const double opacity = painter.opacity();
        painter.setOpacity(1.0);
        fillGround(slot);
        painter.setOpacity(opacity);
      }
      const QSizeF device = tile->pixmap.deviceIndependentSize();
      if (!turned && std::abs(right - left - device.width()) < 1e-6 &&
          std::abs(bottom - top - device.height()) < 1e-6) {
        painter.drawPixmap(QPointF(left, top), tile->pixmap);
      } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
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

void TileMapView::paintCircles(QPainter& painter, const MapCamera& camera, const QRectF& area) {
  for (const MapCircle& circle : _circles) {
    const QPointF centre = camera.project(circle.centre);
    const double radius =
        circle.radiusInMetres
            ? circle.radius / mercator::metresPerPixel(circle.centre.latitude, camera.zoom)
            : circle.radius;
    const double reach = radius + circle.borderWidth;
    if (!area.adjusted(-reach, -reach, reach, reach).contains(centre)) continue;
    painter.setBrush(circle.fill);
    if (circle.borderWidth > 0) {
      painter.setPen(QPen(circle.border, circle.borderWidth));
    } else {
      painter.setPen(Qt::NoPen);
    }
    // Marked first: a cell taken into use may be cleared.
    markOverlay(deviceRect(QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)))
                    .intersected(deviceRect(area)));
    painter.drawEllipse(centre, radius, radius);
  }
  painter.setBrush(Qt::NoBrush);
}

void TileMapView::paintPolylines(QPainter& painter, const MapCamera& camera, const QRectF& area,
                                 const QRegion* only, bool keep, const QRect* quick) {
  if (keep) {
    _overlay.lineLooks.clear();
    _overlay.lineRuns.clear();
  }
  if (_lines.empty()) return;
  const QTransform toScreen = camera.worldToScreen();
  const QRectF world = toScreen.inverted().map(QPolygonF(area)).boundingRect();
  std::vector<QPolygonF> runs;
  for (const auto& prepared : _lines) {
    const MapPolyline& line = prepared->line();
    const double reach = line.width / 2 + line.borderWidth + 1;
    screenRuns(*prepared, camera.zoom, toScreen, world, &runs);
    if (keep) {
      _overlay.lineLooks.push_back(lookOf(line));
      _overlay.lineRuns.push_back(runs);
    }
    if (runs.empty()) continue;
    const QRect within = deviceRect(area);
    for (const QPolygonF& run : runs) {
      for (qsizetype i = 0; i < run.size(); ++i) {
        const QPointF a = run[i];
        const QPointF b = run[i + 1 < run.size() ? i + 1 : i];
        const QRectF box = QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach);
        markOverlay(deviceRect(box).intersected(within));
      }
    }
    auto* image = painter.device()->devType() == QInternal::Image
                      ? static_cast<QImage*>(painter.device())
                      : nullptr;
    if (quick && roundLine(line) && line.width > 0 && image &&
        strokeRoundLine(*image, *quick, runs, line, image->devicePixelRatio())) {
      continue;
    }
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
        strokeRuns(painter, runs, true, only, width / 2 + 2);
      } else {
        // The stroke's layer depends on the camera, the area and the pen only.
        PreparedPolyline::StrokeLayer& kept = prepared->strokeLayers[&colour == &line.colour];
        QByteArray key;
        const auto put = [&key](double value) {
          key.append(reinterpret_cast<const char*>(&value), sizeof value);
        };
        for (double value : {camera.zoom, camera.rotation, camera.centre.latitude,
                             camera.centre.longitude, camera.size.width(), camera.size.height(),
                             area.x(), area.y(), area.width(), area.height(), width,
                             painter.device()->devicePixelRatioF(), double(colour.rgba())})
          put(value);
        if (key == kept.key) {
          blendStrokeLayer(painter, kept.image, kept.cells, opacity * colour.alphaF(), only);
        } else {
          kept.key = key;
          strokeThroughLayer(painter, runs, pen, opacity * colour.alphaF(), area, kept.image,
                             &kept.cells);
        }
      }
    };
    if (line.borderWidth > 0) stroke(line.borderColour, line.width + 2 * line.borderWidth);
    stroke(line.colour, line.width);
  }
  painter.setOpacity(1.0);
  painter.setPen(Qt::NoPen);
}

void TileMapView::strokeThroughLayer(QPainter& painter, const std::vector<QPolygonF>& runs,
                                     const QPen& pen, double opacity, const QRectF& area,
                                     QImage& strokeLayer, std::vector<QRect>* keptCells) {
  keptCells->clear();
  const qreal dpr = painter.device()->devicePixelRatioF();
  // Whole device pixels, so the blend below is a plain one.
  const QRect region = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
  if (region.isEmpty()) return;
  // A winding line covers little of its bounding box: only the cells it passes
  // through are cleared and blended.
  const int columns = (region.width() + kLayerCell - 1) / kLayerCell;
  const int rows = (region.height() + kLayerCell - 1) / kLayerCell;
  std::vector<char> touched(std::size_t(columns) * rows, 0);
  const double reach = (pen.widthF() / 2 + 2) * dpr;
  bool any = false;
  for (const QPolygonF& run : runs) {
    for (qsizetype i = 0; i < run.size(); ++i) {
      const QPointF a = run[i] * dpr;
      const QPointF b = run[i + 1 < run.size() ? i + 1 : i] * dpr;
      const double left = std::min(a.x(), b.x()) - reach - region.left();
      const double right = std::max(a.x(), b.x()) + reach - region.left();
      const double top = std::min(a.y(), b.y()) - reach - region.top();
      const double bottom = std::max(a.y(), b.y()) + reach - region.top();
      if (right < 0 || bottom < 0 || left >= region.width() || top >= region.height()) continue;
      const int c0 = std::max(0, static_cast<int>(left) / kLayerCell);
      const int c1 = std::min(columns - 1, static_cast<int>(right) / kLayerCell);
      const int r0 = std::max(0, static_cast<int>(top) / kLayerCell);
      const int r1 = std::min(rows - 1, static_cast<int>(bottom) / kLayerCell);
      for (int r = r0; r <= r1; ++r)
        std::fill_n(touched.begin() + std::ptrdiff_t(r) * columns + c0, c1 - c0 + 1, 1);
      any = true;
    }
  }
  if (!any) return;
  // Each row of cells as a few rectangles: runs of touched cells side by side.
  std::vector<QRect> cells;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (!touched[std::size_t(r) * columns + c]) continue;
      int last = c;
      while (last + 1 < columns && touched[std::size_t(r) * columns + last + 1]) ++last;
      cells.push_back(QRect(region.left() + c * kLayerCell, region.top() + r * kLayerCell,
                            (last - c + 1) * kLayerCell, kLayerCell)
                          .intersected(region));
      c = last;
    }
  }
  const QSize pixels(region.right() + 1, region.bottom() + 1);
  if (strokeLayer.width() < pixels.width() || strokeLayer.height() < pixels.height()) {
    strokeLayer =
        QImage(pixels.expandedTo(strokeLayer.size()), QImage::Format_ARGB32_Premultiplied);
  }
  strokeLayer.setDevicePixelRatio(dpr);
  const auto logical = [dpr](const QRect& r) {
    return QRectF(QPointF(r.topLeft()) / dpr, QSizeF(r.size()) / dpr);
  };
  {
    QPainter layer(&strokeLayer);
    layer.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& cell : cells) layer.fillRect(logical(cell), Qt::transparent);
    layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    layer.setRenderHint(QPainter::Antialiasing);
    layer.setClipRect(logical(region));
    QPen opaque = pen;
    QColor colour = pen.color();
    colour.setAlpha(255);
    opaque.setColor(colour);
    layer.setPen(opaque);
    strokeRuns(layer, runs, true);
  }
  blendStrokeLayer(painter, strokeLayer, cells, opacity);
  *keptCells = std::move(cells);
}

void TileMapView::stampMarkers(QImage& target, const MapCamera& camera, const QRect& deviceClip) {
  const int bands = collectStamps(target, camera, deviceClip, QPoint());
  if (bands > 0) blendStamps(target, 0, bands - 1, nullptr);
}

int TileMapView::collectStamps(QImage& target, const MapCamera& camera, const QRect& deviceClip,
                               QPoint origin) {
  if (!_paintedMarkers || deviceClip.isEmpty()) return 0;
  const qreal dpr = target.devicePixelRatio();
  const QTransform toScreen = camera.worldToScreen();
  const double scale = mercator::worldSize(camera.zoom);
  const QRectF area(QPointF(deviceClip.topLeft() - origin) / dpr, QSizeF(deviceClip.size()) / dpr);
  // Thousands of markers over a large picture: blended a band of rows at a time,
  // so the rows stay in the cache, each band's markers in the markers' order
  // (the later one on top).
  _stampOrder.clear();
  _stampClip = deviceClip;
  matchStamps(dpr);
  // The transform's own arithmetic, term by term, so a marker lands on the same
  // pixel as through QTransform::map.
  const double m11 = toScreen.m11(), m12 = toScreen.m12(), m21 = toScreen.m21();
  const double m22 = toScreen.m22(), dx = toScreen.dx(), dy = toScreen.dy();
  for (std::size_t i = 0; i < _markerPlaces.size(); ++i) {
    MarkerPlace& place = _markerPlaces[i];
    if (place.widget && _markers[i].widget) continue;
    const double wx = place.units.x() * scale, wy = place.units.y() * scale;
    const QRectF box(m11 * wx + m21 * wy + dx + place.corner.x(),
                     m12 * wx + m22 * wy + dy + place.corner.y(), place.size.width(),
                     place.size.height());
    if (!box.intersects(area)) continue;
    if (!place.looked) {
      place.body = stampOf(i, dpr);
      place.detail = detailStampOf(i, dpr);
      place.looked = true;
    }
    // On whole device pixels the picture is copied, not resampled.
    const QPoint at = origin + QPoint(static_cast<int>(std::lround(box.left() * dpr)),
                                      static_cast<int>(std::lround(box.top() * dpr)));
    // The body, then its detail over it.
    for (const MarkerStamp* stamp : {place.body, place.detail}) {
      if (!stamp) continue;
      const QRect reach = stamp->deviceBounds(at);
      if (&target == &_overlay.image) markOverlay(reach.intersected(deviceClip), false);
      if (!reach.intersects(deviceClip)) continue;
      _stampOrder.push_back({stamp, at});
    }
  }
  const int bands = (deviceClip.height() + kStampBandRows - 1) / kStampBandRows;
  _stampBands.resize(std::size_t(bands));
  for (auto& band : _stampBands) band.clear();
  _stampBandLoad.assign(std::size_t(bands), 0);
  for (const StampAt& item : _stampOrder) {
    const QRect reach = item.stamp->deviceBounds(item.at);
    const int first = std::max(0, (reach.top() - deviceClip.top()) / kStampBandRows);
    const int last = std::min(bands - 1, (reach.bottom() - deviceClip.top()) / kStampBandRows);
    for (int b = first; b <= last; ++b) {
      _stampBands[b].push_back(item);
      _stampBandLoad[b] += qint64(reach.width()) * reach.intersected(stampBandRows(b)).height();
    }
  }
  return bands;
}

QRect TileMapView::stampBandRows(int band) const {
  return QRect(_stampClip.left(), _stampClip.top() + band * kStampBandRows, _stampClip.width(),
               kStampBandRows)
      .intersected(_stampClip);
}

void TileMapView::blendStamps(QImage& target, int firstBand, int lastBand, const QRegion* within) {
  // The buffer a painter draws into as well: never a copy of it.
  auto* bits = const_cast<uchar*>(target.constBits());
  const qsizetype stride = target.bytesPerLine();
  const auto fetchBand = [&](int b) {
    // Markers fall anywhere in a band: its rows are asked for in order, at the
    // pace memory delivers them, instead of one miss at a time.
    if (b > lastBand || _stampBands[b].empty()) return;
    const QRect rows = stampBandRows(b);
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
      const uchar* row = bits + y * stride + qsizetype(rows.left()) * 4;
      for (qsizetype x = 0; x < qsizetype(rows.width()) * 4; x += 64)
        __builtin_prefetch(row + x, 1);
    }
  };
  fetchBand(firstBand);
  const bool pieces = within && within->rectCount() > 1;
  std::vector<QRect> clips;
  if (!_stampCover) _stampCover = std::make_unique<MarkerCover>();
  for (int b = firstBand; b <= lastBand; ++b) {
    fetchBand(b + 1);
    const QRect rows = stampBandRows(b);
    std::vector<StampAt>& band = _stampBands[b];
    if (band.empty()) continue;
    // Markers crowd: from the top one down, the rows of the band others above hide
    // are left out. Band by band, the notes of what is hidden stay in the cache.
    std::size_t flags = 0;
    for (StampAt& item : band) {
      item.hidden = flags;
      flags += std::size_t(item.stamp->rowCount());
    }
    // Finding what is hidden costs about as much as blending a row: it pays where
    // markers pile up, in a crowded town, not where they lie side by side.
    const bool crowded = _stampBandLoad[b] > kCrowdedBand * qint64(rows.width()) * rows.height();
    const MarkerRowSkip* const none = nullptr;
    if (crowded) {
      _stampHidden.resize(flags);
      _stampCover->reset(rows);
      for (auto it = band.rbegin(); it != band.rend(); ++it)
        it->stamp->coverRows(it->at, *_stampCover, _stampHidden.data() + it->hidden);
    }
    const auto hiddenOf = [&](const StampAt& item) {
      return crowded ? _stampHidden.data() + item.hidden : none;
    };
    if (!pieces) {
      for (const StampAt& item : band)
        item.stamp->blendInto(bits, stride, item.at, rows, hiddenOf(item));
      continue;
    }
    // Only inside the parts of the region that cross the band.
    clips.clear();
    for (const QRect& part : *within)
      if (const QRect clip = part.intersected(rows); !clip.isEmpty()) clips.push_back(clip);
    for (const StampAt& item : _stampBands[b]) {
      const QRect reach = item.stamp->deviceBounds(item.at);
      for (const QRect& clip : clips) {
        if (reach.intersects(clip))
          item.stamp->blendInto(bits, stride, item.at, clip, hiddenOf(item));
      }
    }
  }
}

void TileMapView::matchStamps(qreal dpr) {
  if (_stampDpr == dpr) return;
  std::fill(_markerStamps.begin(), _markerStamps.end(), nullptr);
  std::fill(_detailStamps.begin(), _detailStamps.end(), nullptr);
  for (MarkerPlace& place : _markerPlaces) place.looked = false;
  _pictureStamps.clear();
  _lookStamps.clear();
  _stampDpr = dpr;
}

const MarkerStamp* TileMapView::stampOf(std::size_t index, qreal dpr) {
  matchStamps(dpr);
  std::shared_ptr<const MarkerStamp>& slot = _markerStamps[index];
  if (slot) return slot.get();
  const MapMarker& marker = _markers[index];
  if (!marker.picture.isNull()) {
    // Equal markers share one picture, and so one stamp.
    const qint64 key = marker.picture.cacheKey();
    auto found = _pictureStamps.find(key);
    if (found == _pictureStamps.end())
      found = _pictureStamps.insert(key, MarkerStamp::fromPicture(marker.picture, dpr));
    slot = *found;
  } else if (marker.paint) {
    slot = paintedStamp(marker.paint, marker.look, marker.size, dpr);
  }
  return slot.get();
}

const MarkerStamp* TileMapView::detailStampOf(std::size_t index, qreal dpr) {
  // After stampOf, which has matched the stamps to `dpr`.
  std::shared_ptr<const MarkerStamp>& slot = _detailStamps[index];
  const MapMarker& marker = _markers[index];
  if (!slot && marker.detail)
    slot = paintedStamp(marker.detail, marker.detailLook, marker.size, dpr, marker.detailArea);
  return slot.get();
}

std::shared_ptr<const MarkerStamp> TileMapView::paintedStamp(
    const std::function<void(QPainter&, const QRectF&)>& paint, const QString& look, QSizeF size,
    qreal dpr, const QRectF& area) {
  if (look.isEmpty()) return MarkerStamp::fromPaint(paint, size, dpr, area);
  std::shared_ptr<const MarkerStamp>& shared = _lookStamps[look];
  if (!shared) shared = MarkerStamp::fromPaint(paint, size, dpr, area);
  return shared;
}

}  // namespace tellumo::app
