#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QPolygonF>
#include <QRectF>
#include <map>
#include <vector>

#include "shared/widgets/map/map_layers.h"

namespace tellumo::app {

// A polyline prepared for drawing: projected once, then simplified once per whole
// zoom (a point closer than a fraction of a pixel to the kept line is left out)
// and cut into chunks with their bounds, so a frame only visits, clips and
// transforms what is near the view.
class PreparedPolyline final {
 public:
  // `source`, when given, lends the projection of the points the two lines share at their start.
  explicit PreparedPolyline(const MapPolyline& line, const PreparedPolyline* source = nullptr);

  // The same points and look: this one can stand for `line`.
  [[nodiscard]] bool sameAs(const MapPolyline& line) const;
  // How many of `points` from the start are this line's first points.
  [[nodiscard]] std::size_t sharedStart(const std::vector<LatLng>& points) const;

  // Runs of world pixels at `zoom` that may touch `worldClip` (the view's box in
  // world pixels, widened by the line's width).
  void visibleRuns(double zoom, const QRectF& worldClip, std::vector<QPolygonF>* runs) const;
  [[nodiscard]] const MapPolyline& line() const { return _line; }

  // A translucent stroke drawn opaque, kept while nothing it depends on (`key`) changes,
  // so a frame that changes other lines only blends it again. One for the border, one
  // for the line.
  struct StrokeLayer {
    QByteArray key;
    QImage image;
    std::vector<QRect> cells;  // device pixels of `image` that the stroke passes
  };
  mutable StrokeLayer strokeLayers[2];

 private:
  struct Level {
    std::vector<QPointF> points;  // world fractions
    std::vector<QRectF> chunks;   // bounds of each run of kChunkSegments segments
    std::vector<std::size_t> blockEnds;  // points kept up to the end of each block
  };
  [[nodiscard]] const Level& simplified(int zoom) const;

  MapPolyline _line;  // its look; the points are in `_points`
  std::vector<LatLng> _points;
  std::vector<QPointF> _unit;  // [0, 1] world fractions
  mutable std::map<int, Level> _byZoom;
  // Blocks lent by the line this one grew from, whose points it shares: per zoom,
  // the simplified points of those blocks (no chunks yet).
  mutable std::map<int, Level> _lent;
};

}  // namespace tellumo::app
