#include "modules/movexa/navigation_modal/route_geometry.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/utils/geo_distance.h"

namespace tellumo::app::navigation {

double calculateDistance(LatLng a, LatLng b) {
  return geo::haversineMetres(a.latitude, a.longitude, b.latitude, b.longitude,
                              geo::kMeanEarthRadiusMetres);
}

double calculateBearing(LatLng from, LatLng to) {
  return geo::initialBearingDegrees(from.latitude, from.longitude, to.latitude, to.longitude);
}

QString formatDuration(int minutes) {
  if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
  const int hours = minutes / 60;
  const int rest = minutes % 60;
  if (rest == 0) return QString::number(hours) + QStringLiteral(" h");
  return QString::number(hours) + QStringLiteral(" h ") + QString::number(rest) +
         QStringLiteral(" min");
}

// NaN and infinity give 0, because converting them to an integer is undefined; 2.5 gives 3 and
// -2.5 gives -3.
long long roundHalfAway(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::round(value));
}

std::vector<LatLng> generateSimpleRoute(LatLng start, LatLng end) {
  const double d = calculateDistance(start, end);
  // About one step per 5 km, but at least eight: 60 km gives 12 steps and 13 points, 20 km gives 8
  // steps and 9 points.
  const long long n = std::max<long long>(8, roundHalfAway(d / 5000));
  // One draw of a generator seeded by the start: the same for every point of the route.
  const auto seed = static_cast<quint32>(static_cast<qint32>(roundHalfAway(start.latitude * 1000)));
  const double r = QRandomGenerator(seed).generateDouble();
  // The bend goes on the axis that changes less, so it pushes the line sideways rather than along
  // itself.
  const bool bendLongitude = std::abs(end.latitude - start.latitude) >
                             std::abs(end.longitude - start.longitude);
  std::vector<LatLng> points;
  points.reserve(std::size_t(n) + 1);
  points.push_back(start);
  for (long long i = 1; i < n; ++i) {
    const double f = double(i) / double(n);
    LatLng p{start.latitude + f * (end.latitude - start.latitude),
             start.longitude + f * (end.longitude - start.longitude)};
    // Up to 1 km the line stays straight.
    if (d > 1000) {
      const double offset = std::sin(2 * std::numbers::pi * f) * 0.002 + (r - 0.5) * 0.001;
      (bendLongitude ? p.longitude : p.latitude) += offset;
    }
    points.push_back(p);
  }
  points.push_back(end);
  return points;
}

std::vector<QColor> trafficColors(std::size_t pointCount, double (*draw)()) {
  std::vector<QColor> colours;
  if (pointCount < 2) return colours;
  colours.reserve(pointCount - 1);
  const double last = double(pointCount - 1);
  for (std::size_t k = 0; k + 1 < pointCount; ++k) {
    const double a = double(k) / last;
    // At a = 0.25 with a draw of 0.5 this gives 0.5; the middle stretch adds 0.2, and 0.7 is
    // orange.
    double v = std::sin(4 * std::numbers::pi * a) * 0.5 + 0.5 + (draw() - 0.5) * 0.3;
    if (a > 0.2 && a < 0.8) v += 0.2;
    if (v > 0.8) {
      colours.push_back(heavyRed());
    } else if (v > 0.6) {
      colours.push_back(slowOrange());
    } else if (v > 0.4) {
      colours.push_back(denseYellow());
    } else {
      colours.push_back(routeBlue());
    }
  }
  return colours;
}

}  // namespace tellumo::app::navigation
