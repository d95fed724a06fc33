#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/widgets/map/geo_types.h"
#include "shared/widgets/map/map_layers.h"
#include "tellumo/engine/json.h"

// The route preview's rules: the duration text, the camera's target, how much of the route the
// drawing shows, its three lines and their cache, and the delivery end of the trip.
namespace tellumo::app::movexamap {

// "45 min", "1 h", "2 h 5 min" from minutes (rounded half away from zero).
[[nodiscard]] QString formatRouteDuration(double minutes);

struct RouteCameraTarget {
  LatLng centre;
  double span = 0;
  double zoom = 12;
};
// Middle of the points' bounds and a zoom that fits 1.5 times their larger range; none for no
// points.
[[nodiscard]] std::optional<RouteCameraTarget> routeCameraTarget(const std::vector<LatLng>& points);
// Step j of 30 of the camera's glide: 1 - (1 - j/30)^3.
[[nodiscard]] double routeCameraEase(int step);

// How many of `count` points a drawing at `progress` shows: rounded, held within [2, count].
[[nodiscard]] std::size_t drawnPointCount(std::size_t count, double progress);

// Shadow, casing and route line over the first drawnPointCount points; none below two points.
[[nodiscard]] std::vector<MapPolyline> routeLines(const std::vector<LatLng>& points,
                                                  double progress);

// Keeps the lines of the last drawing; rebuilds them only when the points (compared exactly)
// or the progress changed.
class RouteLineCache final {
 public:
  // The lines for these points at this progress; `rebuilt` says whether they are new.
  const std::vector<MapPolyline>& lines(const std::vector<LatLng>& points, double progress,
                                        bool* rebuilt = nullptr);
  void clear();
  [[nodiscard]] int builds() const { return _builds; }

 private:
  std::vector<LatLng> _lastDrawnPoints;
  std::optional<double> _lastDrawnProgress;
  std::vector<MapPolyline> _lastRouteLines;
  int _builds = 0;
};

// The delivery position an address record carries itself: `lat` and `lng`, numbers or numeric
// texts, neither the text "null", both non-zero.
[[nodiscard]] std::optional<LatLng> ownDeliveryPosition(const Json& address);

// The route card's delivery line: the decoded address's `address`, else street and house
// number, zip code and city; `deliveryWord` when that leaves nothing ("", "," or ", ").
[[nodiscard]] QString routeDeliveryAddressText(const Json& deliveryAddress,
                                               const QString& deliveryWord);

}  // namespace tellumo::app::movexamap
