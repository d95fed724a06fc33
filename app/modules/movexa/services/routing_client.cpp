/*
 * Asks a routing service for driving routes and a geocoding service for address positions, and
 * turns their JSON answers into plain values. Each request takes the same path: a URL builder
 * encodes the coordinates or address, getFromService sends it and waits, and a reader judges the
 * status and then the JSON. The readers work from a finished ServiceReply alone, so they need no
 * network. Failure to get a usable answer is carried in the returned value, as an error text, an
 * Outcome, a flag or an empty point list. The two test waits are process-wide and are read when a
 * request starts.
 */
#include "modules/movexa/services/routing_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include "config/app_config.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"
#include "shared/utils/decimal_format.h"
#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app::routing {

namespace {

// Zero means no override. Changing a wait does not affect a request already running, because
// getFromService received its wait by value.
int gServiceWaitMs = 0;
int gGuidanceWaitMs = 0;

const QList<QPair<QByteArray, QByteArray>>& guidanceHeaders() {
  static const QList<QPair<QByteArray, QByteArray>> headers{
      {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("TellumoBusinessApp/1.0")},
      {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
  return headers;
}

// The first route's geometry coordinates, or none.
const Json* routingCoordinates(const Json& route) {
  if (!route.is_object()) return nullptr;
  const auto geometry = route.find("geometry");
  if (geometry == route.end() || !geometry->is_object()) return nullptr;
  const auto coordinates = geometry->find("coordinates");
  // Only a missing or null member is refused here. Another wrong type passes through, and
  // readCoordinateList turns it into an empty list.
  if (coordinates == geometry->end() || coordinates->is_null()) return nullptr;
  return &*coordinates;
}

// A missing or non-numeric member reads as 0.0, so a zero distance can also mean that the service
// gave none. The route must be an object; callers have that from routingCoordinates, which returns
// null otherwise.
double routingMember(const Json& route, const char* key) {
  const auto it = route.find(key);
  return it == route.end() ? 0.0 : json::number(*it).value_or(0.0);
}

QString routingTextOf(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  if (it == object.end()) return {};
  return json::text(*it).value_or(QString());
}

// The paths appended to the base begin with a slash, so all trailing slashes go first:
// "host/osrm//" plus "/route" gives "host/osrm/route".
QString routingBaseOf(QString url) {
  while (url.endsWith(u'/')) url.chop(1);
  return url;
}

// The URL exactly as built: every part is already percent-encoded.
QUrl routingEncodedUrl(const QString& base, const QByteArray& rest) {
  // StrictMode makes a malformed part yield an invalid URL, where the tolerant mode would quietly
  // repair and change it.
  return QUrl::fromEncoded(routingBaseOf(base).toUtf8() + rest, QUrl::StrictMode);
}

QString routingAddressPart(const Json& address, const char* key) {
  const auto it = address.find(key);
  if (it == address.end()) return {};
  return json::text(*it).value_or(QString());
}

// The view borrows the reply's bytes without copying them, so the reply must stay alive until
// parsing is done.
Json routingParsedBody(const ServiceReply& reply) {
  return parseJsonValue(std::string_view(reply.body.constData(), std::size_t(reply.body.size())));
}

// The first route of an answer, or none.
const Json* routingFirstRoute(const Json& answer) {
  if (!answer.is_object()) return nullptr;
  const auto routes = answer.find("routes");
  if (routes == answer.end() || !routes->is_array() || routes->empty()) return nullptr;
  // This points into the answer, so callers keep the parsed answer in a local variable for as long
  // as they use the route.
  return &(*routes)[0];
}

}  // namespace

QString coordinateText(double value) { return shortestText(value); }

// Longitude comes first, the reverse of LatLng's usual reading order. From latitude 52.5,
// longitude 13.4 to latitude 48.1, longitude 11.6 gives "13.4,52.5;11.6,48.1". Only the numbers
// are percent-encoded; the commas and the semicolon stay literal as separators.
QString coordinatePath(LatLng from, LatLng to) {
  const auto part = [](double value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(coordinateText(value)));
  };
  return part(from.longitude) + u',' + part(from.latitude) + u';' + part(to.longitude) + u',' +
         part(to.latitude);
}

// Leaves the same characters bare as JavaScript's function of this name. "A & B" becomes
// "A%20%26%20B", so an ampersand in an address cannot start a new query parameter.
QByteArray encodeUriComponent(const QString& text) {
  // Unreserved characters (letters, digits, - . _ ~) stay by default.
  return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

// The default country steps in when the address has no country, an empty one or one that does not
// read as text. Other missing parts become empty while their separators stay, so the text keeps
// its fixed layout of street and number, postcode and city, country.
QString addressSearchText(const Json& address, const QString& defaultCountry) {
  QString country = routingAddressPart(address, "country");
  if (country.isEmpty()) country = defaultCountry;
  return routingAddressPart(address, "street") + u' ' +
         routingAddressPart(address, "house_number") + QStringLiteral(", ") +
         routingAddressPart(address, "zip_code") + u' ' + routingAddressPart(address, "city") +
         QStringLiteral(", ") + country;
}

// Asks for steps because readRouteWithSteps collects their maneuvers, and for GeoJSON because the
// readers expect coordinates as arrays of pairs.
QUrl routeWithStepsUrl(LatLng from, LatLng to) {
  return routingEncodedUrl(
      AppConfig::current().routingUrl,
      "/route/v1/driving/" + coordinatePath(from, to).toLatin1() +
          "?overview=full&geometries=geojson&steps=true&alternatives=false");
}

// Leaves out the steps, which readRouteSegment does not look at.
QUrl routeSegmentUrl(LatLng from, LatLng to) {
  return routingEncodedUrl(AppConfig::current().routingUrl,
                           "/route/v1/driving/" + coordinatePath(from, to).toLatin1() +
                               "?overview=full&geometries=geojson&alternatives=false");
}

QUrl previewLegUrl(LatLng from, LatLng to) {
  // The routing base keeps its own scheme (HTTPS by default).
  return routingEncodedUrl(AppConfig::current().routingUrl,
                           "/route/v1/driving/" + coordinatePath(from, to).toLatin1() +
                               "?overview=full&geometries=geojson&annotations=true&steps=true");
}

// overview=false leaves the geometry out of the answer, since readRoadDistance needs just the
// distance.
QUrl roadDistanceUrl(LatLng pickup, LatLng delivery) {
  return routingEncodedUrl(
      AppConfig::current().routingUrl,
      "/route/v1/driving/" + coordinatePath(pickup, delivery).toLatin1() + "?overview=false");
}

// One result is enough, as readAddressSearch looks at the first place alone.
QUrl addressSearchUrl(const QString& addressText) {
  return routingEncodedUrl(AppConfig::current().geocodingUrl,
                           "/search?q=" + encodeUriComponent(addressText) + "&format=json&limit=1");
}

void setServiceWaitForTesting(int ms) { gServiceWaitMs = ms; }

// Setting zero or a negative override brings back the built-in wait.
int serviceWaitMs() { return gServiceWaitMs > 0 ? gServiceWaitMs : kServiceWaitMs; }

void setGuidanceWaitForTesting(int ms) { gGuidanceWaitMs = ms; }

int guidanceWaitMs() { return gGuidanceWaitMs > 0 ? gGuidanceWaitMs : kGuidanceWaitMs; }

// Unusable pairs are dropped one by one and the rest keep their order. [[13.4, 52.5], [200, 10],
// [7]] gives the single point latitude 52.5, longitude 13.4: the second pair is out of range and
// the third is too short. The limits themselves are accepted. An empty result therefore means that
// no pair was usable, and callers treat it as failure.
std::vector<LatLng> readCoordinateList(const Json& list) {
  std::vector<LatLng> points;
  if (!list.is_array()) return points;
  points.reserve(list.size());
  for (const Json& pair : list) {
    if (!pair.is_array() || pair.size() < 2) continue;
    const std::optional<double> lng = json::number(pair[0]);
    const std::optional<double> lat = json::number(pair[1]);
    if (!lat || !lng) continue;
    if (*lat < -90 || *lat > 90 || *lng < -180 || *lng > 180) continue;
    points.push_back({*lat, *lng});
  }
  return points;
}

RouteWithSteps readRouteWithSteps(const ServiceReply& reply) {
  RouteWithSteps result;
  // The time-out comes before the status check, because getFromService leaves the status unset
  // after a time-out and the case would otherwise get the general no-answer text.
  if (reply.timedOut) {
    result.error = QStringLiteral("Network timeout after 30 seconds - using offline route");
    return result;
  }
  if (reply.status == 0) {
    result.error = reply.error.isEmpty() ? QStringLiteral("No answer") : reply.error;
    return result;
  }
  if (reply.status != 200) {
    result.error = QStringLiteral("OSRM API failed: ") + QString::number(reply.status);
    return result;
  }
  const Json answer = routingParsedBody(reply);
  if (!answer.is_object()) {
    result.error = QStringLiteral("FormatException: the answer is not a JSON object");
    return result;
  }
  const Json* route = routingFirstRoute(answer);
  const auto code = answer.find("code");
  // HTTP 200 is not enough: the body must also say "Ok" and hold a route. A body with code
  // "NoRoute" and message "Impossible" gives "No route found: NoRoute - Impossible".
  if (code == answer.end() || *code != Json("Ok") || !route) {
    const auto message = answer.find("message");
    const QString codeText =
        code == answer.end() ? QStringLiteral("null") : json::text(*code).value_or(QStringLiteral("null"));
    const QString messageText = message == answer.end() || message->is_null()
                                    ? QStringLiteral("Unknown error")
                                    : json::text(*message).value_or(QString());
    result.error = QStringLiteral("No route found: ") + codeText + QStringLiteral(" - ") +
                   messageText;
    return result;
  }
  const Json* coordinates = routingCoordinates(*route);
  if (!coordinates) {
    result.error = QStringLiteral("No route geometry found in response");
    return result;
  }
  result.points = readCoordinateList(*coordinates);
  if (result.points.empty()) {
    result.error = QStringLiteral("No valid route coordinates found");
    return result;
  }
  result.distance = routingMember(*route, "distance");
  result.duration = routingMember(*route, "duration");
  const auto legs = route->find("legs");
  // Legs are optional. Without them the route still counts, with its points and totals but no
  // steps.
  if (legs == route->end() || !legs->is_array()) return result;
  for (const Json& leg : *legs) {
    if (!leg.is_object()) continue;
    const auto steps = leg.find("steps");
    if (steps == leg.end() || !steps->is_array()) continue;
    for (const Json& step : *steps) {
      if (!step.is_object()) continue;
      const auto maneuver = step.find("maneuver");
      if (maneuver == step.end() || maneuver->is_null()) continue;
      // A maneuver lacking some of these texts is still added, with empty strings in their place.
      // Steps of all legs end up in one list in travel order.
      result.steps.push_back({routingTextOf(*maneuver, "type"),
                              routingTextOf(*maneuver, "modifier"),
                              routingTextOf(*maneuver, "instruction")});
    }
  }
  return result;
}

// Every early return hands back a segment without found set, so callers can test that flag alone.
// No reason is kept; fetchRouteSegment logs the status or transport error instead.
RouteSegment readRouteSegment(const ServiceReply& reply) {
  RouteSegment segment;
  if (reply.status != 200) return segment;
  const Json answer = routingParsedBody(reply);
  if (!answer.is_object() || answer.value("code", Json()) != Json("Ok")) return segment;
  const Json* route = routingFirstRoute(answer);
  if (!route) return segment;
  const Json* coordinates = routingCoordinates(*route);
  if (!coordinates) return segment;
  segment.points = readCoordinateList(*coordinates);
  if (segment.points.empty()) return segment;
  segment.found = true;
  segment.distance = routingMember(*route, "distance");
  segment.duration = routingMember(*route, "duration");
  return segment;
}

// The parameters are taken by value because the coroutine outlives the call expression, and
// references to a caller's temporaries would dangle after the first suspension.
QCoro::Task<ServiceReply> getFromService(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                         int waitMs) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  QPointer<QNetworkReply> reply = publicNetwork().get(request);
  // Shared between the coroutine and the timer's handler, so the flag stays valid for whichever of
  // them finishes last.
  auto timedOut = std::make_shared<bool>(false);
  // A total wait: Qt's transfer time-out only counts silence.
  QTimer timer;
  timer.setSingleShot(true);
  // The reply is the context object, so the connection ends with it. The flag is set before
  // abort(), which makes the reply finish and can resume the waiting code at once.
  QObject::connect(&timer, &QTimer::timeout, reply.data(), [reply, timedOut] {
    *timedOut = true;
    if (reply) reply->abort();
  });
  timer.start(waitMs);
  QNetworkReply* awaited = reply.data();
  co_await awaited;
  timer.stop();
  ServiceReply result;
  // The QPointer turns null if something else deleted the reply during the wait; touching the raw
  // pointer here would then be a use after free.
  if (!reply) {
    result.error = QStringLiteral("reply deleted");
    co_return result;
  }
  // The caller of get() owns the reply. Deletion is deferred to the event loop, so the reads below
  // are still valid.
  reply->deleteLater();
  result.timedOut = *timedOut;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // An HTTP error such as 404 counts as an answer and keeps its status and body. After a time-out
  // even a received status is ignored, as the body may be incomplete.
  if (!result.timedOut && status.isValid()) {
    result.status = status.toInt();
    result.body = reply->readAll();
  } else {
    result.error = result.timedOut ? QStringLiteral("no answer within %1 ms").arg(waitMs)
                                   : reply->errorString();
  }
  co_return result;
}

// Stricter than the other route readers about points: pairs must hold real JSON numbers, and there
// is no skipping. An empty leg is the sign of failure.
PreviewLeg readPreviewLeg(const ServiceReply& reply) {
  if (reply.status != 200) return {};
  const Json answer = routingParsedBody(reply);
  const Json* route = routingFirstRoute(answer);
  if (!route || !route->is_object()) return {};
  const auto geometry = route->find("geometry");
  if (geometry == route->end() || !geometry->is_object()) return {};
  const auto coordinates = geometry->find("coordinates");
  if (coordinates == geometry->end() || !coordinates->is_array()) return {};
  PreviewLeg leg;
  leg.routePoints.reserve(coordinates->size());
  for (const Json& pair : *coordinates) {
    // One malformed pair spoils the whole leg.
    if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number() || !pair[1].is_number()) {
      return {};
    }
    leg.routePoints.push_back({pair[1].get<double>(), pair[0].get<double>()});
  }
  const auto member = [route](const char* key) {
    const auto it = route->find(key);
    return it == route->end() ? 0.0 : json::number(*it).value_or(0.0);
  };
  // The service answers in metres and seconds; the leg holds kilometres and minutes. 12500 and 900
  // become 12.5 and 15. readRouteWithSteps and readRouteSegment keep the raw units.
  leg.distance = member("distance") / 1000;
  leg.duration = member("duration") / 60;
  return leg;
}

// Separates a failed lookup from an empty one. No HTTP answer or a malformed body is Error, while
// another status, a code other than "Ok" or an empty route list is None. A distance of 12340
// metres gives the value 12.34.
RoadDistance readRoadDistance(const ServiceReply& reply) {
  if (reply.status == 0) return {Outcome::Error, 0, reply.error};
  if (reply.status != 200) return {Outcome::None, 0, {}};
  const Json answer = routingParsedBody(reply);
  if (!answer.is_object())
    return {Outcome::Error, 0, QStringLiteral("answer is not a JSON object")};
  if (answer.value("code", Json()) != Json("Ok")) return {Outcome::None, 0, {}};
  const Json* route = routingFirstRoute(answer);
  if (!route) return {Outcome::None, 0, {}};
  const Json distance = route->is_object() ? route->value("distance", Json()) : Json();
  if (!distance.is_number()) return {Outcome::Error, 0, QStringLiteral("distance is not a number")};
  return {Outcome::Value, distance.get<double>() / 1000, {}};
}

// An empty list means the address was not found and gives None, whereas a missing or unreadable
// coordinate gives Error.
AddressPosition readAddressSearch(const ServiceReply& reply) {
  if (reply.status == 0) return {Outcome::Error, {}, reply.error};
  if (reply.status != 200) return {Outcome::None, {}, {}};
  const Json answer = routingParsedBody(reply);
  if (!answer.is_array()) return {Outcome::Error, {}, QStringLiteral("answer is not a list")};
  if (answer.empty()) return {Outcome::None, {}, {}};
  const Json& place = answer[0];
  const auto coordinate = [&place](const char* key) -> std::optional<double> {
    if (!place.is_object()) return std::nullopt;
    const Json value = place.value(key, Json());
    // The service sends coordinates as texts such as "52.5", so a bare JSON number is refused
    // here.
    if (!value.is_string()) return std::nullopt;
    return json::number(value);
  };
  const std::optional<double> lat = coordinate("lat");
  const std::optional<double> lon = coordinate("lon");
  if (!lat || !lon) return {Outcome::Error, {}, QStringLiteral("lat/lon are not numeric texts")};
  return {Outcome::Value, {*lat, *lon}, {}};
}

QCoro::Task<RouteWithSteps> fetchRouteWithSteps(LatLng from, LatLng to) {
  const QUrl url = routeWithStepsUrl(from, to);
  QCoro::Task<ServiceReply> request = getFromService(url, guidanceHeaders(), guidanceWaitMs());
  const ServiceReply reply = co_await std::move(request);
  co_return readRouteWithSteps(reply);
}

QCoro::Task<RouteSegment> fetchRouteSegment(LatLng from, LatLng to, bool withHeaders) {
  const QUrl url = routeSegmentUrl(from, to);
  // With an empty list, getFromService sets no headers of its own on the request.
  const QList<QPair<QByteArray, QByteArray>> headers =
      withHeaders ? guidanceHeaders() : QList<QPair<QByteArray, QByteArray>>{};
  QCoro::Task<ServiceReply> request = getFromService(url, headers, guidanceWaitMs());
  const ServiceReply reply = co_await std::move(request);
  RouteSegment segment = readRouteSegment(reply);
  if (!segment.found) {
    // The bracket shows the status if there was one, so "(200)" points to an unusable body and a
    // text to a transport failure or time-out.
    consoleLine(QStringLiteral("Route segment failed: ") + url.toString(QUrl::RemoveQuery) +
                QStringLiteral(" (") +
                (reply.status ? QString::number(reply.status) : reply.error) + u')');
  }
  co_return segment;
}

QCoro::Task<PreviewLeg> getRouteWithTrafficFromAPI(LatLng from, LatLng to) {
  const QUrl url = previewLegUrl(from, to);
  const QList<QPair<QByteArray, QByteArray>> headers{
      {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Tellumo Delivery App")}};
  QCoro::Task<ServiceReply> request = getFromService(url, headers, serviceWaitMs());
  const ServiceReply reply = co_await std::move(request);
  PreviewLeg leg = readPreviewLeg(reply);
  // PreviewLeg is judged by its points, so an "Ok" answer with an empty coordinate list is logged
  // as failed too.
  if (leg.routePoints.empty()) {
    consoleLine(QStringLiteral("Route leg failed: ") + url.toString(QUrl::RemoveQuery) +
                QStringLiteral(" (") +
                (reply.status ? QString::number(reply.status) : reply.error) + u')');
  }
  co_return leg;
}

QCoro::Task<RoadDistance> fetchRoadDistance(LatLng pickup, LatLng delivery) {
  const QUrl url = roadDistanceUrl(pickup, delivery);
  const QList<QPair<QByteArray, QByteArray>> headers{
      {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("TellumoApp/1.0")}};
  QCoro::Task<ServiceReply> request = getFromService(url, headers, serviceWaitMs());
  const ServiceReply reply = co_await std::move(request);
  co_return readRoadDistance(reply);
}

// A failure is not logged here; the caller learns of it from the Outcome and its error text.
QCoro::Task<AddressPosition> searchAddress(QString addressText) {
  const QUrl url = addressSearchUrl(addressText);
  const QList<QPair<QByteArray, QByteArray>> headers{
      {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("TellumoApp/1.0")}};
  QCoro::Task<ServiceReply> request = getFromService(url, headers, serviceWaitMs());
  const ServiceReply reply = co_await std::move(request);
  co_return readAddressSearch(reply);
}

}  // namespace tellumo::app::routing
