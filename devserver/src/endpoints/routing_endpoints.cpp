// The public route service (driving profile) and the address search, in their public request
// and reply formats, on loopback. Roads are made up: a gently winding line between the
// waypoints, 1.3 times as long as the great circle, driven at 50 km/h.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "endpoints/endpoints.h"
#include "request_log.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr double kRoadFactor = 1.3;
// 50 km/h is about 13.89 m/s, so 1000 m of road takes 72 seconds.
constexpr double kRoadSpeedMetresPerSecond = 50.0 / 3.6;
// Bounds the points of one leg, not of the whole route. The winding line is clamped to it, while
// the street grid checks it between runs.
constexpr std::size_t kMaxGeometryPoints = 200000;
constexpr double kEarthRadiusMetres = 6371008.8;

// Longitude comes first, as in the request text; the brace initialisers below rely on this member
// order.
struct Waypoint {
  double lng = 0;
  double lat = 0;
};

Reply serviceReply(int status, Json body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply routeFailure(int status, const std::string& code, const std::string& message) {
  return serviceReply(status, Json{{"code", code}, {"message", message}});
}

// The whole text has to be one finite number: "4.9x", " 4.9" and "+4.9" fail, and so do "inf" and
// "nan", which from_chars itself accepts. `*value` may have been written even when the result is
// false.
bool readReal(std::string_view text, double* value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(*value);
}

// "lng,lat;lng,lat;..."; false when any part is not a number pair.
bool readWaypoints(const std::string& text, std::vector<Waypoint>* waypoints) {
  std::size_t start = 0;
  // `<=` lets an empty last part be read, so an empty text and a trailing ';' are refused for lack
  // of a comma. After a proper last pair, `start` is one past the size and the loop ends.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view pair(text.data() + start, end - start);
    const std::size_t comma = pair.find(',');
    if (comma == std::string_view::npos) return false;
    Waypoint point;
    // A third number fails here too: in "1,2,3" the latitude text is "2,3", which does not parse
    // to its end. Pairs read earlier stay in `waypoints`, so a caller must drop them on false.
    if (!readReal(pair.substr(0, comma), &point.lng) ||
        !readReal(pair.substr(comma + 1), &point.lat))
      return false;
    waypoints->push_back(point);
    start = end + 1;
  }
  return true;
}

double radians(double degrees) { return degrees * M_PI / 180.0; }

// Haversine distance on a sphere; one degree of latitude comes to about 111,195 m.
double greatCircleMetres(const Waypoint& a, const Waypoint& b) {
  const double dLat = radians(b.lat - a.lat);
  const double dLng = radians(b.lng - a.lng);
  const double h =
      std::sin(dLat / 2) * std::sin(dLat / 2) +
      std::cos(radians(a.lat)) * std::cos(radians(b.lat)) * std::sin(dLng / 2) * std::sin(dLng / 2);
  // Rounding can push the root just above 1 for opposite points of the globe, where asin would
  // return NaN.
  return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

// Nearest multiple of `step`, halves away from zero: 12.34 with step 0.1 is 123 steps, about 12.3.
double rounded(double value, double step) { return std::round(value / step) * step; }

// The leg's line: `count` points from a to b, bending to one side and back.
std::vector<Waypoint> legLine(const Waypoint& a, const Waypoint& b, std::size_t count) {
  std::vector<Waypoint> points;
  // `count` must be at least 1, because front() is written below; the caller clamps it to 2 or
  // more.
  points.reserve(count);
  const double dx = b.lng - a.lng;
  const double dy = b.lat - a.lat;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = count == 1 ? 0 : double(i) / double(count - 1);
    // Sideways offset as a share of the leg's extent, applied along (-dy, dx), the perpendicular
    // in degrees. Both sines are zero at the ends; halfway they give 0.08 - 0.015 = 0.065.
    const double bend = 0.08 * std::sin(M_PI * t) + 0.015 * std::sin(7 * M_PI * t);
    points.push_back({a.lng + dx * t - dy * bend, a.lat + dy * t + dx * bend});
  }
  // The ends are the waypoints themselves, to the last bit.
  points.front() = a;
  if (count > 1) points.back() = b;
  return points;
}

// A leg on the street grid: alternating north-south and east-west runs of one block until the
// row or column of `b` is reached, then straight on; a point every `spacing` metres and at each
// corner. `corners` gets the index of every corner point and whether the road turns left there.
std::vector<Waypoint> gridLine(const Waypoint& a, const Waypoint& b, double blockMetres,
                               double spacingMetres, std::vector<std::pair<std::size_t, bool>>* corners,
                               double* metres) {
  constexpr double kMetresPerDegree = kEarthRadiusMetres * M_PI / 180.0;
  // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees. One
  // scale, taken at the middle latitude, serves the whole leg, and the floor keeps the division
  // for `blockLng` finite near the poles.
  const double lngScale = std::max(0.01, std::cos(radians((a.lat + b.lat) / 2)));
  const double blockLat = blockMetres / kMetresPerDegree;
  const double blockLng = blockMetres / (kMetresPerDegree * lngScale);
  std::vector<Waypoint> points{a};
  *metres = 0;
  Waypoint at = a;
  bool northSouth = true;
  int lastDirection = -1;  // 0 north, 1 east, 2 south, 3 west
  const auto runTo = [&](const Waypoint& to) {
    const double dLat = to.lat - at.lat;
    const double dLng = to.lng - at.lng;
    const double length = std::hypot(dLat * kMetresPerDegree, dLng * kMetresPerDegree * lngScale);
    // A run without length adds no point and no corner, and leaves the last direction as it was.
    if (length <= 0) return;
    // Callers change one axis per run, so the sign of the one difference that is not zero gives
    // the direction.
    const int direction = dLat > 0 ? 0 : dLat < 0 ? 2 : dLng > 0 ? 1 : 3;
    if (lastDirection >= 0 && direction != lastDirection && corners) {
      // The corner is the last point so far, where the new run starts. Directions count clockwise,
      // so three quarter turns clockwise are one to the left: north (0) to west (3) gives 3, north
      // to east (1) gives 1, a right turn.
      corners->push_back({points.size() - 1, (direction + 4 - lastDirection) % 4 == 3});
    }
    lastDirection = direction;
    // Rounding up makes `spacingMetres` an upper limit and puts a point on the run's end: 250 m at
    // a spacing of 100 m becomes three parts of 83.3 m.
    const std::size_t parts = std::max<std::size_t>(1, std::size_t(std::ceil(length / spacingMetres)));
    for (std::size_t k = 1; k <= parts; ++k) {
      const double t = double(k) / double(parts);
      points.push_back({at.lng + dLng * t, at.lat + dLat * t});
    }
    *metres += length;
    // Moves on after the loop, since the points above are measured from the run's start.
    at = to;
  };
  while (points.size() < kMaxGeometryPoints) {
    const double restLat = b.lat - at.lat;
    const double restLng = b.lng - at.lng;
    // Half a block is the tolerance on both axes. With 500 m blocks and 700 m to go, one run
    // leaves 200 m, which is left to the closing runs below.
    if (std::abs(restLat) <= blockLat / 2 && std::abs(restLng) <= blockLng / 2) break;
    if (northSouth && std::abs(restLat) > blockLat / 2) {
      // The smaller of block and rest keeps a run from overshooting: with 300 m left of a 500 m
      // block it goes 300 m.
      runTo({at.lng, at.lat + std::copysign(std::min(blockLat, std::abs(restLat)), restLat)});
    } else if (!northSouth && std::abs(restLng) > blockLng / 2) {
      runTo({at.lng + std::copysign(std::min(blockLng, std::abs(restLng)), restLng), at.lat});
    }
    // Flips even when this axis needed no run, so the other axis gets its turn and the loop goes
    // on.
    northSouth = !northSouth;
  }
  // Latitude is closed first, then longitude, so both closing runs stay on one axis as `runTo`
  // expects.
  runTo({at.lng, b.lat});
  runTo(b);
  points.back() = b;
  return points;
}

// The encoded polyline form (precision 5) for a request without geojson.
std::string encodedPolyline(const std::vector<Waypoint>& points) {
  std::string out;
  long long lastLat = 0;
  long long lastLng = 0;
  const auto put = [&out](long long value) {
    // Moves the sign into the lowest bit, so small negative steps stay short: 1 becomes 2 and -1
    // becomes 1. The shift is done unsigned.
    unsigned long long v = value < 0 ? ~(static_cast<unsigned long long>(value) << 1)
                                     : static_cast<unsigned long long>(value) << 1;
    // Five bits at a time, lowest first, with 0x20 marking that more follow. The value 17 is
    // doubled to 34 and comes out as "a@".
    while (v >= 0x20) {
      out.push_back(char((0x20 | (v & 0x1f)) + 63));
      v >>= 5;
    }
    out.push_back(char(v + 63));
  };
  for (const Waypoint& p : points) {
    // Positions are rounded before the differences are taken, so rounding errors do not add up
    // along the line. Latitude is written first here, the reverse of the geojson pairs.
    const long long lat = std::llround(p.lat * 1e5);
    const long long lng = std::llround(p.lng * 1e5);
    put(lat - lastLat);
    put(lng - lastLng);
    lastLat = lat;
    lastLng = lng;
  }
  return out;
}

Json stepOf(const char* type, const char* modifier, const std::string& instruction,
            const Waypoint& at, double distance, double duration) {
  Json maneuver = Json::object();
  maneuver["type"] = type;
  // Without a modifier the member is left out, not sent as null.
  if (modifier) maneuver["modifier"] = modifier;
  maneuver["instruction"] = instruction;
  maneuver["location"] = Json::array({at.lng, at.lat});
  return Json{{"maneuver", maneuver},
              {"distance", rounded(distance, 0.1)},
              {"duration", rounded(duration, 0.1)},
              {"name", ""},
              {"mode", "driving"}};
}

Reply serveRoute(const Request& request, const DevState& state) {
  std::vector<Waypoint> waypoints;
  const std::string coordinates = request.param("coordinates");
  if (!readWaypoints(coordinates, &waypoints)) {
    return routeFailure(
        400, "InvalidUrl",
        "URL string malformed close to position 1: \"" + coordinates.substr(0, 40) + "\"");
  }
  if (waypoints.size() < 2) {
    return routeFailure(400, "InvalidQuery", "Number of coordinates needs to be at least two.");
  }
  // Runs over the waypoints before the sea check below, so a bad value in a later waypoint is
  // reported ahead of "NoRoute".
  for (const Waypoint& p : waypoints) {
    if (std::abs(p.lat) > 90 || std::abs(p.lng) > 180) {
      return routeFailure(400, "InvalidValue", "Invalid coordinate value.");
    }
    // Nothing but sea around (0, 0).
    if (std::abs(p.lat) < 0.5 && std::abs(p.lng) < 0.5) {
      return routeFailure(400, "NoSegment",
                          "Could not find a matching segment for any coordinate.");
    }
  }
  // A waypoint out in the North Sea has no road to it.
  for (const Waypoint& p : waypoints) {
    if (p.lat > 54.0 && p.lat < 56.0 && p.lng > 2.5 && p.lng < 6.0) {
      return routeFailure(400, "NoRoute", "Impossible route between points");
    }
  }
  const std::string overview = request.queryValue("overview").value_or("simplified");
  const bool geojson = request.queryValue("geometries").value_or("polyline") == "geojson";
  const bool steps = request.queryValue("steps").value_or("false") == "true";
  const bool annotations = request.queryValue("annotations").value_or("false") == "true";

  Json legs = Json::array();
  std::vector<Waypoint> line;
  double total = 0;
  for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
    const Waypoint& a = waypoints[i];
    const Waypoint& b = waypoints[i + 1];
    // An estimate that decides whether the leg is refused: 3,000 km of road is about 2,308 km of
    // great circle. With a street grid, `gridLine` then replaces it by the length of its own runs.
    double metres = greatCircleMetres(a, b) * kRoadFactor;
    if (metres > 3'000'000) return routeFailure(400, "NoRoute", "Impossible route between points");
    std::vector<std::pair<std::size_t, bool>> corners;
    std::vector<Waypoint> points;
    if (state.routingStreetGridMetres > 0) {
      // 20 points per km gives 50 m; the floor avoids a division by zero.
      const double spacing = 1000.0 / std::max(0.001, state.routingPointsPerKm);
      points = gridLine(a, b, state.routingStreetGridMetres, spacing, &corners, &metres);
      // Two equal waypoints leave a single point, but the annotations below divide by the number
      // of points less one.
      if (points.size() < 2) points.push_back(b);
    } else {
      // 5.2 km at 20 points per km gives 104 points; at least two keep both ends of the leg.
      const std::size_t count = std::clamp<std::size_t>(
          std::size_t(std::ceil(metres / 1000.0 * std::max(0.0, state.routingPointsPerKm))), 2,
          kMaxGeometryPoints);
      points = legLine(a, b, count);
    }
    const double seconds = metres / kRoadSpeedMetresPerSecond;
    Json leg{{"summary", ""},
             {"weight", rounded(seconds, 0.1)},
             {"duration", rounded(seconds, 0.1)},
             {"distance", rounded(metres, 0.1)}};
    Json legSteps = Json::array();
    if (steps && !corners.empty()) {
      // The road is shared evenly between the departure and the turns, whatever the real runs
      // measure: 800 m with three corners gives four steps of 200 m. The arrival adds nothing, so
      // the steps sum to the leg.
      const double part = metres / double(corners.size() + 1);
      legSteps.push_back(stepOf("depart", nullptr, "Head out", a, part, part / kRoadSpeedMetresPerSecond));
      for (const auto& [index, left] : corners) {
        legSteps.push_back(stepOf("turn", left ? "left" : "right", left ? "Turn left" : "Turn right",
                                  points[index], part, part / kRoadSpeedMetresPerSecond));
      }
      legSteps.push_back(stepOf("arrive", nullptr, "You have arrived", b, 0, 0));
    } else if (steps) {
      // A leg without corners gets a fixed set of manoeuvres, placed by point index: with 100
      // points the turn is at 33 and the roundabout at 66.
      const Waypoint& third = points[points.size() / 3];
      legSteps.push_back(stepOf("depart", "right", "Head north", a, metres / 3, seconds / 3));
      legSteps.push_back(
          stepOf("turn", "slight left", "Turn slight left", third, metres / 3, seconds / 3));
      legSteps.push_back(stepOf("roundabout turn", "straight", "Take the 2nd exit",
                                points[2 * points.size() / 3], metres / 3, seconds / 3));
      legSteps.push_back(stepOf("arrive", nullptr, "You have arrived", b, 0, 0));
    }
    leg["steps"] = legSteps;
    if (annotations) {
      Json distances = Json::array();
      Json durations = Json::array();
      // Also an even share, one entry per pair of neighbouring points, so 101 points give 100
      // entries.
      const double part = metres / double(points.size() - 1);
      for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        distances.push_back(rounded(part, 0.1));
        durations.push_back(rounded(part / kRoadSpeedMetresPerSecond, 0.1));
      }
      leg["annotation"] = Json{{"distance", distances}, {"duration", durations}};
    }
    legs.push_back(std::move(leg));
    // From the second leg on, the first point is the waypoint that already ends `line`. It is
    // dropped only now because steps and annotations above need the leg's full point list.
    if (!line.empty()) points.erase(points.begin());
    line.insert(line.end(), points.begin(), points.end());
    total += metres;
  }
  Json route = Json::object();
  // Any other value, "simplified" included, gets the full line.
  if (overview != "false") {
    if (geojson) {
      Json pairs = Json::array();
      for (const Waypoint& p : line) pairs.push_back(Json::array({p.lng, p.lat}));
      route["geometry"] = Json{{"coordinates", pairs}, {"type", "LineString"}};
    } else {
      route["geometry"] = encodedPolyline(line);
    }
  }
  // Taken from the unrounded total, so it may differ slightly from the sum of the rounded legs.
  const double seconds = total / kRoadSpeedMetresPerSecond;
  route["legs"] = legs;
  route["weight_name"] = "routability";
  route["weight"] = rounded(seconds, 0.1);
  route["duration"] = rounded(seconds, 0.1);
  route["distance"] = rounded(total, 0.1);
  Json found = Json::array();
  for (const Waypoint& p : waypoints) {
    found.push_back(Json{
        {"hint", ""}, {"distance", 0.0}, {"name", ""}, {"location", Json::array({p.lng, p.lat})}});
  }
  return serviceReply(200,
                      Json{{"code", "Ok"}, {"routes", Json::array({route})}, {"waypoints", found}});
}

// Latitude comes before longitude here, unlike `Waypoint`. Names are kept in lower case because
// they are sought in lowered text.
struct Place {
  const char* name;
  double lat;
  double lng;
  const char* country;
};

// Towns the demo and the tests deliver to; a text naming none of them finds nothing.
constexpr Place kPlaces[] = {
    {"amsterdam", 52.3676, 4.9041, "Nederland"}, {"rotterdam", 51.9244, 4.4777, "Nederland"},
    {"utrecht", 52.0907, 5.1214, "Nederland"},   {"haarlem", 52.3874, 4.6462, "Nederland"},
    {"den haag", 52.0705, 4.3007, "Nederland"},  {"berlin", 52.5200, 13.4050, "Deutschland"},
    {"hamburg", 53.5511, 9.9937, "Deutschland"}, {"münchen", 48.1351, 11.5820, "Deutschland"},
    {"munich", 48.1351, 11.5820, "Deutschland"}, {"köln", 50.9375, 6.9603, "Deutschland"},
    {"paris", 48.8566, 2.3522, "France"},        {"bruxelles", 50.8503, 4.3517, "België"},
};

std::string lowered(std::string text) {
  // Works byte by byte; the cast is needed because tolower is undefined for negative char values.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A fixed small offset per street, so two addresses in one town are apart.
double streetOffset(const std::string& text, int salt) {
  // The salt changes the start value, so one street gets separate offsets for latitude and
  // longitude.
  std::uint32_t hash = 2166136261u + std::uint32_t(salt);
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  // The remainder runs from 0 to 2000, which gives -0.01 to 0.01 degrees; 1500 becomes 0.005. In
  // latitude that is at most about 1.1 km.
  return (double(hash % 2001) - 1000.0) / 100000.0;
}

std::string decimalText(double value) {
  char buffer[32];
  const int size = std::snprintf(buffer, sizeof buffer, "%.7f", value);
  return std::string(buffer, std::size_t(std::max(0, size)));
}

Reply serveSearch(const Request& request) {
  const std::string query = request.queryValue("q").value_or("");
  if (query.find_first_not_of(" ,") == std::string::npos) {
    return serviceReply(400,
                        Json{{"error", {{"code", 400}, {"message", "Nothing to search for."}}}});
  }
  // A request that names no format counts as xml and is refused below.
  const std::string format = request.queryValue("format").value_or("xml");
  if (format != "json" && format != "jsonv2") {
    return serviceReply(400,
                        Json{{"error", {{"code", 400}, {"message", "Only json output here."}}}});
  }
  const std::string text = lowered(query);
  Json places = Json::array();
  for (const Place& place : kPlaces) {
    // The name may stand anywhere in the text, and the first match in table order wins: "Hamburg,
    // Berlin" finds Berlin.
    if (text.find(place.name) == std::string::npos) continue;
    // Everything before the first comma, house number included, or the whole text without one. It
    // is already lowered, so "Damrak 1" and "damrak 1" land on the same spot.
    const std::string street = text.substr(0, text.find(','));
    const double lat = place.lat + streetOffset(street, 1);
    const double lng = place.lng + streetOffset(street, 2);
    // Coordinates go out as text with seven decimals. The ids come from the position, so the same
    // query gets the same ids: latitude 52.3676 gives 152367.
    places.push_back(
        Json{{"place_id", 100000 + long(std::fabs(lat * 1000))},
             {"licence", "Data from the local stand-in"},
             {"osm_type", "node"},
             {"osm_id", 200000 + long(std::fabs(lng * 1000))},
             {"lat", decimalText(lat)},
             {"lon", decimalText(lng)},
             {"class", "place"},
             {"type", "house"},
             {"place_rank", 30},
             {"importance", 0.5},
             {"addresstype", "place"},
             {"name", ""},
             {"display_name", query + ", " + place.country},
             {"boundingbox", Json::array({decimalText(lat - 0.0005), decimalText(lat + 0.0005),
                                          decimalText(lng - 0.0005), decimalText(lng + 0.0005)})}});
    break;
  }
  // A text without a known town is still a success, with an empty array.
  return serviceReply(200, places);
}

std::string rawQueryOf(const Request& request) {
  if (!request.raw) return {};
  const std::string& target = request.raw->target;
  const std::size_t mark = target.find('?');
  return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

void recordServiceRequest(const Router& router, const Request& request) {
  // Of the Authorization header, just its presence is passed on, not its value.
  recordRequest(router, {request.path, request.header("User-Agent"), rawQueryOf(request),
                         !request.header("Authorization").empty(), request.header("Accept")});
}

}  // namespace

void addRouting(Router& router) {
  startRequestRecord(router);
  router.get("/routing/route/v1/driving/:coordinates", {.access = Access::Public},
             [&router](const Request& request, DevState& state) {
               recordServiceRequest(router, request);
               return serveRoute(request, state);
             });
  router.get("/geocoding/search", {.access = Access::Public},
             [&router](const Request& request, DevState&) {
               recordServiceRequest(router, request);
               return serveSearch(request);
             });
}

}  // namespace tellumo::devserver::endpoints
