#pragma once

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QPolygonF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shared/widgets/map/map_camera.h"
#include "shared/widgets/map/map_layers.h"
#include "shared/widgets/map/tile_layer_options.h"

class QRegion;
class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class MarkerCover;
class MarkerStamp;
struct MarkerRowSkip;
class PreparedPolyline;
class TileStore;

// Device pixels a map's frame may write tiles into without a painter.
struct MapTilePixels {
  QImage* image = nullptr;
  QPoint origin;                  // device pixel of the view's top-left corner
  const QRegion* clip = nullptr;  // device pixels that may be written, else all
  QRect rows;                     // the device rows drawn now, else all
};

enum class MapGesture : unsigned {
  Drag = 1u << 0,
  Fling = 1u << 1,
  PinchMove = 1u << 2,
  PinchZoom = 1u << 3,
  DoubleClickZoom = 1u << 4,
  WheelZoom = 1u << 5,
  Rotate = 1u << 6,
  Keyboard = 1u << 7,
};
Q_DECLARE_FLAGS(MapGestures, MapGesture)
Q_DECLARE_OPERATORS_FOR_FLAGS(MapGestures)

inline constexpr MapGestures kAllGesturesButRotation =
    MapGestures(0xFFu & ~static_cast<unsigned>(MapGesture::Rotate));

struct MapViewOptions {
  LatLng initialCentre;
  double initialZoom = 13;
  double initialRotation = 0;
  double minZoom = 0;
  double maxZoom = 22;
  MapGestures gestures = kAllGesturesButRotation;
  QColor background = QColor(0xE0, 0xE0, 0xE0);  // under tiles still loading
};

// A slippy map: one raster tile layer, then circles, polylines and markers, under
// a Web Mercator camera. It draws and reports; what a tap means is the screen's.
//
// Camera calls fail (false or none) until the view has been shown once, as the
// screens expect of a map that has not been laid out yet.
//
//   auto* map = new TileMapView({.initialCentre = here, .initialZoom = 13, .minZoom = 5,
//                                .maxZoom = 19}, parent);
//   map->setTileLayer(rasterTileLayer(configuredTileTemplate(dark), true));
//   map->setPolylines({route});
//   map->setMarkers({start, end});
//   controller->attach(map);  // controller->move(...) once the map is shown
class TileMapView final : public QWidget {
  Q_OBJECT
 public:
  explicit TileMapView(MapViewOptions options, QWidget* parent = nullptr);
  ~TileMapView() override;

  void setTileLayer(const TileLayerOptions& options);
  [[nodiscard]] TileStore* tileStore() const { return _tiles.get(); }

  void setMarkers(std::vector<MapMarker> markers);
  [[nodiscard]] const std::vector<MapMarker>& markers() const { return _markers; }
  void setPolylines(const std::vector<MapPolyline>& lines);
  void setCircles(std::vector<MapCircle> circles);

  [[nodiscard]] bool isReady() const { return _ready; }
  [[nodiscard]] const MapViewOptions& options() const { return _options; }
  // The gestures the view answers from now on (the camera stays as it is).
  void setGestures(MapGestures gestures) { _options.gestures = gestures; }
  // The camera as it is; meaningful once the view is ready.
  [[nodiscard]] const MapCamera& camera() const { return _camera; }

  // Zoom is kept within the view's limits.
  [[nodiscard]] bool move(LatLng centre, double zoom);
  [[nodiscard]] bool rotate(double degrees);
  [[nodiscard]] bool fitBounds(const LatLngBounds& bounds, const QMarginsF& padding,
                               double minZoom = 0);
  [[nodiscard]] bool animateTo(LatLng centre, double zoom, int durationMs = 300);
  [[nodiscard]] std::optional<LatLng> centre() const;
  [[nodiscard]] std::optional<double> zoom() const;
  [[nodiscard]] std::optional<LatLngBounds> visibleBounds() const;

  // The screen point of a position and back, in this widget's coordinates.
  [[nodiscard]] QPointF toScreen(LatLng position) const { return _camera.project(position); }
  [[nodiscard]] LatLng toPosition(QPointF screen) const { return _camera.unproject(screen); }

  // False while the last frame was one of a zoom or turn (lines scaled from the
  // picture before it, tiles without smoothing); the view draws itself exactly
  // again once zoom and rotation rest.
  [[nodiscard]] bool lastFrameAtRest() const { return _lastFrameAtRest; }

 Q_SIGNALS:
  // Every change of the camera: gestures (`byUser`), calls and animations; also
  // once when the view is first shown.
  void cameraChanged(const tellumo::app::MapCamera& camera, bool byUser);
  void ready();
  // A tap on the map outside every marker.
  void tapped(const tellumo::app::LatLng& position);
  void markerTapped(const QString& key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct DragState {
    bool pressed = false;
    bool dragging = false;
    QPointF pressPos;
    QPointF lastPos;
    std::vector<std::pair<qint64, QPointF>> samples;  // for the fling speed
  };
  struct PinchState {
    bool active = false;
    QPointF centroid;
    double distance = 0;
    double angle = 0;
  };

  void setCamera(MapCamera camera, bool byUser);
  void stopAnimation();
  void animateCamera(const MapCamera& target, int durationMs, bool byUser);
  void updateTiles();
  void placeWidgetMarkers();
  [[nodiscard]] int tileZoom() const;
  [[nodiscard]] QRectF worldViewRect() const;

  // `smooth`: resampled tiles filtered (at rest) or not (during a zoom or turn).
  // With `rows` (logical pixels) tiles of an unturned map that miss them are left out.
  // With `pixels`, opaque tiles of an unturned map are copied straight into them
  // (unfiltered); a `ground` is filled wherever no tile was copied.
  void paintTiles(QPainter& painter, bool smooth, const QRectF& rows = QRectF(),
                  const QColor* ground = nullptr, const MapTilePixels& pixels = {});
  // Copies an opaque tile over `slot` into `pixels`; false when it cannot (then the
  // painter draws it).
  bool copyTile(const QPixmap& picture, const QRectF& slot, qreal dpr,
                const MapTilePixels& pixels);
  // For each of `count` destination pixels, the one of `sourceCount` under its centre.
  [[nodiscard]] const int* sourcePixels(int count, int sourceCount);
  // Circles and polylines as `camera` sees them, its view at (0, 0); only what
  // may touch `area` (in the camera's view pixels) is drawn.
  // `only` (device pixels), when given, leaves out line pieces that stay outside it;
  // `keep` notes the lines drawn in the picture's record. `quick` (device pixels of
  // the image the painter draws into, `area` as a whole) draws round lines there
  // without the painter, for a picture a frame in motion shows.
  void paintLines(QPainter& painter, const MapCamera& camera, const QRectF& area,
                  const QRegion* only = nullptr, bool keep = false, const QRect* quick = nullptr);
  void paintCircles(QPainter& painter, const MapCamera& camera, const QRectF& area);
  void paintPolylines(QPainter& painter, const MapCamera& camera, const QRectF& area,
                      const QRegion* only, bool keep, const QRect* quick);
  // Painted markers blended into `target` as `camera` sees them (its view at
  // (0, 0)), inside `deviceClip` only.
  void stampMarkers(QImage& target, const MapCamera& camera, const QRect& deviceClip);
  // The same in two steps: the stamps that reach `deviceClip` with the camera's view
  // at device pixel `origin`, sorted into bands of rows (their count is returned);
  // then the blend of bands `firstBand` to `lastBand`, inside `within` when given.
  int collectStamps(QImage& target, const MapCamera& camera, const QRect& deviceClip,
                    QPoint origin);
  void blendStamps(QImage& target, int firstBand, int lastBand, const QRegion* within);
  [[nodiscard]] QRect stampBandRows(int band) const;
  void matchStamps(qreal dpr);
  [[nodiscard]] const MarkerStamp* stampOf(std::size_t index, qreal dpr);
  [[nodiscard]] const MarkerStamp* detailStampOf(std::size_t index, qreal dpr);
  [[nodiscard]] std::shared_ptr<const MarkerStamp> paintedStamp(
      const std::function<void(QPainter&, const QRectF&)>& paint, const QString& look,
      QSizeF size, qreal dpr, const QRectF& area = QRectF());
  [[nodiscard]] bool hasLines() const { return !_circles.empty() || !_lines.empty(); }
  // A frame at rest: everything from the cached picture, drawn for this zoom.
  void paintOverlay(QPainter& painter);
  // A frame of a zoom or turn: the lines' picture scaled and turned into place,
  // the markers drawn exactly on top.
  void paintMovingFrame(QPainter& painter, const QColor& ground);
  void paintMovingLines(QPainter& painter);
  // The lines' picture brought up to date for this camera: how it is placed on
  // screen and the part of it the view shows; false without lines.
  bool placeMovingLines(QTransform* toScreen, QRect* needed);
  void drawMovingLines(QPainter& painter, const QTransform& toScreen, const QRect& needed);
  // The same blended unfiltered straight into `pixels`; false when the picture is
  // turned (then the painter draws it).
  bool blendMovingLines(const MapTilePixels& pixels, const QTransform& toScreen);
  // The picture made anew for `camera` (this one's when not given), its margin around it.
  void resetOverlay(bool withMarkers, const MapCamera* camera = nullptr);
  struct Overlay;
  // The device pixels of the lines' `picture` a view of `camera` shows, and where
  // the picture's pixels land on it.
  void placeLinesFor(const Overlay& picture, const MapCamera& camera, QTransform* toScreen,
                     QRect* needed) const;
  // Whether the lines' `picture` may be drawn scaled and turned into a view of `camera`.
  [[nodiscard]] bool linesServe(const Overlay& picture, const MapCamera& camera) const;
  // During a zoom, the next lines' picture is drawn a part a frame ahead of when
  // the one shown stops serving, instead of all in the frame that needs it.
  void prepareSpareLines();
  bool takeSpareLines();
  // Brings the part `needed` (device pixels) of the cached picture up to date.
  void extendOverlay(const QRect& needed, bool quick = false);
  // Hands `draw` the parts of `window` (device pixels of the picture) that hold something.
  void drawOverlayCells(const QRect& window, const std::function<void(const QRect&)>& draw);
  // Device pixels of the cached picture that something was drawn into; `line`:
  // a line or circle, not a marker.
  // In a picture for frames in motion, a cell taken into use is cleared first.
  void markOverlay(const QRect& devicePixels, bool line = true);
  void clearOverlayPixels(const QRect& devicePixels);
  // The pixels of `devicePixels` in cells that hold something.
  void clearUsedCells(const QRect& devicePixels);
  // The picture's lines without its markers kept aside, for the first frame of a zoom.
  void keepOverlayLines(const QRect& devicePixels);
  // Readies the picture for the lines kept aside, when they are worth keeping.
  void keepLinesAside();
  [[nodiscard]] QRect deviceRect(const QRectF& logical) const;
  void scrollOverlay(QPoint devicePixels);
  // Translucent lines are drawn opaque into `layer`, then blended once; `keptCells`
  // receives the parts blended.
  void strokeThroughLayer(QPainter& painter, const std::vector<QPolygonF>& runs, const QPen& pen,
                          double opacity, const QRectF& area, QImage& layer,
                          std::vector<QRect>* keptCells);
  void layersChanged();
  // Strokes again only where the lines differ from those the picture holds; false
  // when that is not known or most of `window` would be drawn anyway.
  bool refreshOverlayLines(const QRect& window);

  void beginDrag(QPointF pos);
  void dragTo(QPointF pos);
  void endDrag(QPointF pos);
  void handleTap(QPointF pos);
  bool handleTouch(QEvent* event);

  MapViewOptions _options;
  MapCamera _camera;
  bool _ready = false;
  std::unique_ptr<TileStore> _tiles;
  std::vector<MapMarker> _markers;
  // Per marker, what a frame reads to place its stamps, packed: a frame in motion
  // places thousands, and each marker's full description lies apart in memory.
  struct MarkerPlace {
    QPointF units;   // its position as world fractions
    QPointF corner;  // from its point to its box's top-left corner, logical pixels
    QSizeF size;
    const MarkerStamp* body = nullptr;
    const MarkerStamp* detail = nullptr;
    bool looked = false;  // its stamps were looked up
    bool widget = false;  // shown by a widget while it lives
  };
  std::vector<MarkerPlace> _markerPlaces;
  std::vector<std::unique_ptr<PreparedPolyline>> _lines;
  std::vector<MapCircle> _circles;
  QVariantAnimation* _animation = nullptr;
  DragState _drag;
  PinchState _pinch;
  QElapsedTimer _inputClock;
  bool _repaintQueued = false;

  // The layers drawn into a picture a margin larger than the view, reused while
  // the camera only pans. Only the parts a frame shows are drawn, so a pan draws
  // the band it uncovers; past the margin the picture is shifted by whole device
  // pixels and keeps what it has. During a zoom or turn it holds the lines only
  // and is drawn scaled and turned, until the scale strays too far or it no
  // longer covers the view; it is drawn exactly again once the camera rests.
  struct Overlay {
    QImage image;
    MapCamera camera;
    QRect drawn;  // device pixels of `image` that hold the layers
    bool valid = false;
    bool markers = false;     // painted markers are in it (at rest)
    bool quick = false;       // lines drawn for frames in motion: never shown at rest
    std::vector<uchar> used;  // per cell: something was drawn into it
    // At rest with markers, the same picture without them, and its cells that hold
    // lines: a zoom starts from it instead of drawing its lines again.
    QImage lines;
    std::vector<uchar> linesUsed;
    bool linesKept = false;
    int columns = 0;
    int rows = 0;
    // The lines changed since it was drawn; it still holds the ones before.
    bool linesChanged = false;
    // What its lines were when drawn at once into `linesBand` (device pixels): per
    // line its look and its runs on screen. Empty when drawn in parts.
    QRect linesBand;
    std::vector<QByteArray> lineLooks;
    std::vector<std::vector<QPolygonF>> lineRuns;
  };
  Overlay _overlay;
  // The next lines' picture of a zoom, drawn in parts, and the part it still lacks.
  Overlay _spare;
  QRect _spareNeeded;
  int _spareParts = 0;  // parts of `_spareNeeded` drawn so far
  bool _spareZoomsIn = false;
  MapCamera _frameCamera;   // the camera of the last frame drawn
  MapCamera _cameraBefore;  // and of the frame before it
  QImage _frame;        // a frame of a zoom or turn is put together here
  // Per destination and source length, the source pixel of each destination pixel.
  QHash<qint64, std::vector<int>> _sourcePixels;
  // A frame's columns of the lines' picture under each device column.
  struct LineColumns {
    double scale = 0;
    double shift = 0;
    int first = 0;
    std::vector<int> source;
  };
  LineColumns _lineColumns;
  std::vector<std::shared_ptr<const MarkerStamp>> _markerStamps;     // per marker, on first use
  std::vector<std::shared_ptr<const MarkerStamp>> _detailStamps;     // their details, as well
  QHash<qint64, std::shared_ptr<const MarkerStamp>> _pictureStamps;  // shared pictures, by key
  QHash<QString, std::shared_ptr<const MarkerStamp>> _lookStamps;    // painted looks in use
  struct StampAt {
    const MarkerStamp* stamp;
    QPoint at;
    std::size_t hidden = 0;  // its first row in _stampHidden, while its band is blended
  };
  // Kept between frames, not reallocated: the frame's stamps in order, the rows of
  // each that stamps above hide, and the stamps of each band of rows.
  std::vector<StampAt> _stampOrder;
  std::vector<MarkerRowSkip> _stampHidden;
  std::unique_ptr<MarkerCover> _stampCover;
  std::vector<std::vector<StampAt>> _stampBands;
  QRect _stampClip;                    // device pixels the bands divide
  std::vector<qint64> _stampBandLoad;  // per band, the pixels its stamps cover
  qreal _stampDpr = 0;
  bool _paintedMarkers = false;
  QTimer* _restTimer = nullptr;
  bool _framed = false;
  bool _lastFrameAtRest = true;
  double _zoomStep = 0;  // the zoom's change since the frame before
};

}  // namespace tellumo::app
