/*
 * Converts between geographic positions and view pixels for a map with fractional zoom and
 * rotation, and derives moved cameras from it. Positions pass through Web Mercator world pixels,
 * whose scale doubles with each zoom level, and worldToScreen then turns and shifts them into the
 * view. The camera changes return copies and leave the original untouched.
 */
#include "shared/widgets/map/map_camera.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/widgets/map/web_mercator.h"

namespace tellumo::app {

namespace {

QPointF screenCentre(const QSizeF& size) { return {size.width() / 2, size.height() / 2}; }

// Has no translation, so it suits differences between points, not positions.
QTransform rotationOnly(double degrees) {
  QTransform t;
  t.rotate(degrees);
  return t;
}

}  // namespace

QPointF MapCamera::centreWorld() const { return mercator::toWorld(centre, zoom); }

QTransform MapCamera::worldToScreen() const {
  const QPointF c = centreWorld();
  const QPointF s = screenCentre(size);
  QTransform t;
  // QTransform applies the last call first: the centre moves to the origin, the map turns about
  // it, and the origin moves to the middle of the view. In a 400 by 300 view the centre lands on
  // (200, 150).
  t.translate(s.x(), s.y());
  t.rotate(rotation);
  t.translate(-c.x(), -c.y());
  return t;
}

QPointF MapCamera::project(LatLng position) const {
  return worldToScreen().map(mercator::toWorld(position, zoom));
}

LatLng MapCamera::unproject(QPointF screen) const {
  return mercator::fromWorld(worldToScreen().inverted().map(screen), zoom);
}

LatLngBounds MapCamera::visibleBounds() const {
  LatLngBounds bounds;
  const QTransform toWorld = worldToScreen().inverted();
  // On a turned map the corners are not aligned with north, so the box covers more than the view
  // shows.
  for (const QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0),
                               QPointF(size.width(), size.height()), QPointF(0, size.height())}) {
    bounds.extend(mercator::fromWorld(toWorld.map(corner), zoom));
  }
  return bounds;
}

MapCamera MapCamera::zoomedAround(QPointF screenPoint, double newZoom) const {
  // World pixels scale by two to the power of the zoom change: going from 13 to 14 doubles the
  // coordinates of the point to hold.
  const QPointF fixedWorld =
      worldToScreen().inverted().map(screenPoint) * std::exp2(newZoom - zoom);
  // The distance from the view's middle is turned back into world axes; taking it from the fixed
  // point gives the centre that leaves this point in place.
  const QPointF offset = rotationOnly(-rotation).map(screenPoint - screenCentre(size));
  MapCamera next = *this;
  next.zoom = newZoom;
  next.centre = mercator::fromWorld(fixedWorld - offset, newZoom);
  return next;
}

MapCamera MapCamera::pannedBy(QPointF screenDelta) const {
  const QPointF worldDelta = rotationOnly(-rotation).map(screenDelta);
  MapCamera next = *this;
  // The centre moves against the drag: without rotation, dragging 10 pixels right moves it 10
  // world pixels left.
  next.centre = mercator::fromWorld(centreWorld() - worldDelta, zoom);
  return next;
}

MapCamera MapCamera::fitted(const LatLngBounds& bounds, const QMarginsF& padding, double minZoom,
                            double maxZoom) const {
  if (!bounds.valid) return *this;
  // Measured at zoom 0, turned the way the view is turned.
  const QPointF nw = mercator::toWorld({bounds.northEast.latitude, bounds.southWest.longitude}, 0);
  const QPointF se = mercator::toWorld({bounds.southWest.latitude, bounds.northEast.longitude}, 0);
  const QPolygonF box = rotationOnly(rotation).map(QPolygonF(QRectF(nw, se)));
  const QRectF extent = box.boundingRect();
  const double availableWidth = size.width() - padding.left() - padding.right();
  const double availableHeight = size.height() - padding.top() - padding.bottom();
  // This value stays when the padding leaves no room or the box is a single point, whose scale is
  // infinite.
  double zoomFit = maxZoom;
  if (availableWidth > 0 && availableHeight > 0) {
    const double scaleX = extent.width() > 0 ? availableWidth / extent.width()
                                             : std::numeric_limits<double>::infinity();
    const double scaleY = extent.height() > 0 ? availableHeight / extent.height()
                                              : std::numeric_limits<double>::infinity();
    const double scale = std::min(scaleX, scaleY);
    // World pixels at zoom 0 times the scale must fill the room: a width of 0.25 in 1024 pixels
    // gives 4096, so zoom 12.
    if (std::isfinite(scale)) zoomFit = std::log2(scale);
  }
  MapCamera next = *this;
  next.zoom = std::clamp(zoomFit, minZoom, maxZoom);
  const QPointF boxCentre = QRectF(nw, se).center() * std::exp2(next.zoom);
  const QPointF paddedCentre(padding.left() + availableWidth / 2,
                             padding.top() + availableHeight / 2);
  // Uneven padding shifts the target: in a view 400 wide with 100 on the left only, the box
  // belongs at x 250, so the unrotated centre goes 50 world pixels left of the box centre.
  const QPointF offset = rotationOnly(-rotation).map(paddedCentre - screenCentre(size));
  next.centre = mercator::fromWorld(boxCentre - offset, next.zoom);
  return next;
}

}  // namespace tellumo::app
