#pragma once

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <optional>

#include "shared/widgets/map/geo_types.h"

namespace tellumo::app {

class TileMapView;

// The camera handle a screen keeps while its map view comes and goes (a change of
// style replaces the view). Every call fails while no view is attached or the
// attached one has not been shown yet.
class MapController final : public QObject {
  Q_OBJECT
 public:
  explicit MapController(QObject* parent = nullptr) : QObject(parent) {}

  // Out of line: the guarded pointer needs the view's full type.
  void attach(TileMapView* view);
  [[nodiscard]] TileMapView* view() const;
  [[nodiscard]] bool isReady() const;

  [[nodiscard]] bool move(LatLng centre, double zoom);
  [[nodiscard]] bool rotate(double degrees);
  [[nodiscard]] bool fitBounds(const LatLngBounds& bounds, const QMarginsF& padding,
                               double minZoom = 0);
  [[nodiscard]] bool animateTo(LatLng centre, double zoom, int durationMs = 300);
  [[nodiscard]] std::optional<LatLng> centre() const;
  [[nodiscard]] std::optional<double> zoom() const;
  [[nodiscard]] std::optional<LatLngBounds> visibleBounds() const;

 private:
  QPointer<TileMapView> _view;
};

}  // namespace tellumo::app
