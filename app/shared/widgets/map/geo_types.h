/*
 * Defines the plain value types for map positions and the boxes around them. A box starts invalid
 * and grows point by point through extend, and its valid flag tells an empty box from one at 0, 0.
 */
#pragma once

#include <QMetaType>
#include <algorithm>

namespace tellumo::app {

// A position in degrees.
struct LatLng {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const LatLng&) const = default;
};

// A latitude and longitude box; empty until a point is added.
struct LatLngBounds {
  LatLng southWest;
  LatLng northEast;
  bool valid = false;

  static LatLngBounds of(LatLng a, LatLng b) {
    LatLngBounds bounds;
    bounds.extend(a);
    bounds.extend(b);
    return bounds;
  }
  void extend(LatLng p) {
    // The first point sets both corners; otherwise the default 0, 0 would be taken into the box.
    if (!valid) {
      southWest = northEast = p;
      valid = true;
      return;
    }
    // Adding (47, 12) to a box holding only (48, 11) gives the corners (47, 11) and (48, 12).
    southWest = {std::min(southWest.latitude, p.latitude),
                 std::min(southWest.longitude, p.longitude)};
    northEast = {std::max(northEast.latitude, p.latitude),
                 std::max(northEast.longitude, p.longitude)};
  }
  // Points on the edge count as inside; an empty box contains nothing.
  [[nodiscard]] bool contains(LatLng p) const {
    return valid && p.latitude >= southWest.latitude && p.latitude <= northEast.latitude &&
           p.longitude >= southWest.longitude && p.longitude <= northEast.longitude;
  }
  [[nodiscard]] LatLng centre() const {
    return {(southWest.latitude + northEast.latitude) / 2,
            (southWest.longitude + northEast.longitude) / 2};
  }
};

}  // namespace tellumo::app

// Placed outside the namespace, as the macro requires, so that a QVariant can hold a LatLng.
Q_DECLARE_METATYPE(tellumo::app::LatLng)
