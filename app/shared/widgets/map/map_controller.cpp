/*
 * Passes camera calls on to the attached view through a guarded pointer, which turns null by
 * itself when the view is destroyed, so a call made between two views returns false or nullopt.
 */
#include "shared/widgets/map/map_controller.h"

#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

// Takes no ownership: the view held before is neither deleted nor told, and null detaches.
void MapController::attach(TileMapView* view) { _view = view; }

TileMapView* MapController::view() const { return _view; }

bool MapController::isReady() const { return _view && _view->isReady(); }

bool MapController::move(LatLng centre, double zoom) { return _view && _view->move(centre, zoom); }

bool MapController::rotate(double degrees) { return _view && _view->rotate(degrees); }

bool MapController::fitBounds(const LatLngBounds& bounds, const QMarginsF& padding,
                              double minZoom) {
  return _view && _view->fitBounds(bounds, padding, minZoom);
}

bool MapController::animateTo(LatLng centre, double zoom, int durationMs) {
  return _view && _view->animateTo(centre, zoom, durationMs);
}

std::optional<LatLng> MapController::centre() const {
  return _view ? _view->centre() : std::nullopt;
}

// Empty rather than 0 without a view, since 0 is itself a zoom level.
std::optional<double> MapController::zoom() const { return _view ? _view->zoom() : std::nullopt; }

std::optional<LatLngBounds> MapController::visibleBounds() const {
  return _view ? _view->visibleBounds() : std::nullopt;
}

}  // namespace tellumo::app

#include "moc_map_controller.cpp"
