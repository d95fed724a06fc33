#pragma once

#include <QPointF>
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
  explicit PreparedPolyline(const MapPolyline& line);

  // Runs of world pixels at `zoom` that may touch `worldClip` (the view's box in
  // world pixels, widened by the line's width).
  void visibleRuns(double zoom, const QRectF& worldClip, std::vector<QPolygonF>* runs) const;
  [[nodiscard]] const MapPolyline& line() const { return _line; }

 private:
  struct Level {
    std::vector<QPointF> points;  // world fractions
    std::vector<QRectF> chunks;   // bounds of each run of kChunkSegments segments
  };
  [[nodiscard]] const Level& simplified(int zoom) const;

  MapPolyline _line;
  std::vector<QPointF> _unit;  // [0, 1] world fractions
  mutable std::map<int, Level> _byZoom;
};

}  // namespace tellumo::app
