/*
 * Holds the calculations behind the route preview, free of widgets: text, camera zoom, visible
 * part of the route, its lines and the delivery end. The drawing path runs from
 * RouteLineCache::lines() through routeLines() to drawnPointCount(), and the cache is the one
 * piece of state here. The two address functions read loosely filled JSON and fall back to no
 * position or to a given word when the record holds nothing usable.
 */
#include "modules/movexa/pages/movexa_maps_page/route_preview_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "shared/utils/json_read.h"

namespace tellumo::app::movexamap {

// Rounding comes before the split into hours, so 59.5 becomes 60 and reads "1 h" instead of "60
// min". 125 gives "2 h 5 min".
QString formatRouteDuration(double minutes) {
  const long long m = std::llround(minutes);
  if (m < 60) return QString::number(m) + QStringLiteral(" min");
  const long long h = m / 60;
  const long long r = m % 60;
  if (r == 0) return QString::number(h) + QStringLiteral(" h");
  return QString::number(h) + QStringLiteral(" h ") + QString::number(r) + QStringLiteral(" min");
}

std::optional<RouteCameraTarget> routeCameraTarget(const std::vector<LatLng>& points) {
  if (points.empty()) return std::nullopt;
  LatLngBounds bounds;
  for (const LatLng& p : points) bounds.extend(p);
  RouteCameraTarget target;
  target.centre = bounds.centre();
  // The span is in degrees. Ranges of 0.1 latitude and 0.2 longitude give 0.15 and 0.3; the larger
  // one selects zoom 8 below. The limits are strict, so a span of exactly 0.5 also gets 8.
  target.span = std::max(1.5 * (bounds.northEast.latitude - bounds.southWest.latitude),
                         1.5 * (bounds.northEast.longitude - bounds.southWest.longitude));
  if (target.span > 0.5) {
    target.zoom = 7;
  } else if (target.span > 0.2) {
    target.zoom = 8;
  } else if (target.span > 0.1) {
    target.zoom = 9;
  } else if (target.span > 0.05) {
    target.zoom = 10;
  } else {
    target.zoom = 12;
  }
  return target;
}

// Starts fast and settles slowly: step 0 gives 0, step 15 already 0.875, step 30 gives 1.
double routeCameraEase(int step) {
  const double rest = 1.0 - double(step) / 30.0;
  return 1.0 - rest * rest * rest;
}

std::size_t drawnPointCount(std::size_t count, double progress) {
  const double wanted = std::round(double(count) * progress);
  const double upper = double(count);
  // The lower bound shrinks with the count because std::clamp needs low <= high: one point gives
  // 1, none gives 0. Nine points at 0.5 round from 4.5 to 5, and at progress 0 still show 2.
  return std::size_t(std::clamp(wanted, std::min(2.0, upper), upper));
}

std::vector<MapPolyline> routeLines(const std::vector<LatLng>& points, double progress) {
  const std::size_t count = drawnPointCount(points.size(), progress);
  if (count < 2) return {};
  const std::vector<LatLng> shown(points.begin(), points.begin() + std::ptrdiff_t(count));
  const auto line = [&shown](double width, QColor colour, double opacity) {
    MapPolyline polyline;
    polyline.points = shown;
    polyline.width = width;
    polyline.colour = colour;
    polyline.opacity = opacity;
    polyline.cap = Qt::RoundCap;
    polyline.join = Qt::RoundJoin;
    return polyline;
  };
  // Widest first, so that drawn in this order the white line shows 1 px on each side of the black
  // one.
  return {line(10, QColor(Qt::black), 0.2), line(7, QColor(Qt::white), 1.0),
          line(5, QColor(Qt::black), 1.0)};
}

// The returned reference points into the cache, and the next call to lines() or clear() may change
// what it holds.
const std::vector<MapPolyline>& RouteLineCache::lines(const std::vector<LatLng>& points,
                                                      double progress, bool* rebuilt) {
  if (rebuilt) *rebuilt = false;
  if (points.empty()) {
    // Going from a route to no route counts as a change once; further empty calls report false.
    if (!_lastDrawnPoints.empty() || !_lastRouteLines.empty()) {
      if (rebuilt) *rebuilt = true;
    }
    clear();
    return _lastRouteLines;
  }
  // Exact comparison: a route moved by the smallest step is a new route.
  if (!_lastDrawnPoints.empty() && _lastDrawnProgress == progress && _lastDrawnPoints == points) {
    return _lastRouteLines;
  }
  _lastDrawnPoints = points;
  _lastDrawnProgress = progress;
  _lastRouteLines = routeLines(points, progress);
  ++_builds;
  if (rebuilt) *rebuilt = true;
  return _lastRouteLines;
}

// _builds is left alone, so it keeps counting across clears.
void RouteLineCache::clear() {
  _lastDrawnPoints.clear();
  _lastDrawnProgress.reset();
  _lastRouteLines.clear();
}

std::optional<LatLng> ownDeliveryPosition(const Json& address) {
  // Both keys are confirmed before they are read below.
  if (!address.is_object() || !address.contains("lat") || !address.contains("lng")) {
    return std::nullopt;
  }
  const Json& lat = address["lat"];
  const Json& lng = address["lng"];
  if (lat.is_null() || lng.is_null() || lat == Json("null") || lng == Json("null")) {
    return std::nullopt;
  }
  const std::optional<double> latitude = json::number(lat);
  const std::optional<double> longitude = json::number(lng);
  if (!latitude || !longitude || *latitude == 0 || *longitude == 0) return std::nullopt;
  return LatLng{*latitude, *longitude};
}

QString routeDeliveryAddressText(const Json& deliveryAddress, const QString& deliveryWord) {
  QString text;
  if (deliveryAddress.is_object()) {
    const auto part = [&deliveryAddress](const char* key) {
      const auto it = deliveryAddress.find(key);
      return it == deliveryAddress.end() ? QString() : json::text(*it).value_or(QString());
    };
    const auto ready = deliveryAddress.find("address");
    // A present "address" wins even when it is blank; the result is then deliveryWord, not the
    // street parts.
    if (ready != deliveryAddress.end() && !ready->is_null()) {
      text = part("address");
    } else {
      static const QRegularExpression blanks(QStringLiteral("\\s+"));
      // With the four parts missing, only the separators remain, which trim down to "," and lead
      // to deliveryWord.
      text = (part("street") + u' ' + part("house_number") + QStringLiteral(", ") +
              part("zip_code") + u' ' + part("city"))
                 .trimmed()
                 .replace(blanks, QStringLiteral(" "));
    }
  }
  text = text.trimmed();
  if (text.isEmpty() || text == QStringLiteral(",") || text == QStringLiteral(", ")) {
    return deliveryWord;
  }
  return text;
}

}  // namespace tellumo::app::movexamap
