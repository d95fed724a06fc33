#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include "shared/widgets/map/geo_types.h"

namespace tellumo::app {

// What the map shows: a centre, a fractional zoom and a rotation (degrees the
// map is turned clockwise on screen) in a view of `size` logical pixels.
struct MapCamera {
  LatLng centre;
  double zoom = 13;
  double rotation = 0;
  QSizeF size;

  [[nodiscard]] QPointF centreWorld() const;
  // World pixels at this zoom to view pixels and back.
  [[nodiscard]] QTransform worldToScreen() const;
  [[nodiscard]] QPointF project(LatLng position) const;
  [[nodiscard]] LatLng unproject(QPointF screen) const;
  // The box around the four corners of the view.
  [[nodiscard]] LatLngBounds visibleBounds() const;

  // The same view moved so that the point under `screenPoint` stays there.
  [[nodiscard]] MapCamera zoomedAround(QPointF screenPoint, double newZoom) const;
  // Content follows a drag of `screenDelta` pixels.
  [[nodiscard]] MapCamera pannedBy(QPointF screenDelta) const;

  // The largest zoom (within the limits) at which `bounds` fits inside the view
  // less `padding`, centred in the padded area; rotation and size are kept.
  [[nodiscard]] MapCamera fitted(const LatLngBounds& bounds, const QMarginsF& padding,
                                 double minZoom, double maxZoom) const;

  bool operator==(const MapCamera&) const = default;
};

}  // namespace tellumo::app

Q_DECLARE_METATYPE(tellumo::app::MapCamera)
