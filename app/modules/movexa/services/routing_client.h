#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// The driver side's calls to the public route and address-search services, straight to the
// configured hosts on the credential-free manager (never through the backend).
namespace tellumo::app::routing {

// One coordinate as a route URL writes it: the shortest text that reads back to the same
// real, whole numbers with ".0" ("4.0", "52.3731"), never rounded.
[[nodiscard]] QString coordinateText(double value);
// "startLng,startLat;endLng,endLat", each number percent-encoded as a path segment part.
[[nodiscard]] QString coordinatePath(LatLng from, LatLng to);
// One URI component: letters, digits and - _ . ! ~ * ' ( ) stay, every other character is
// percent-encoded from its UTF-8 bytes (a blank is "%20").
[[nodiscard]] QByteArray encodeUriComponent(const QString& text);
// "street house, zip city, country" from a delivery address; a missing country is
// `defaultCountry`.
[[nodiscard]] QString addressSearchText(const Json& address, const QString& defaultCountry);

// The navigation screen's route requests: with turn steps, and without (a segment of a run, or a
// leg's totals).
[[nodiscard]] QUrl routeWithStepsUrl(LatLng from, LatLng to);
[[nodiscard]] QUrl routeSegmentUrl(LatLng from, LatLng to);

// Full URLs of the three Map tab requests, from the configured base addresses.
[[nodiscard]] QUrl previewLegUrl(LatLng from, LatLng to);
[[nodiscard]] QUrl roadDistanceUrl(LatLng pickup, LatLng delivery);
[[nodiscard]] QUrl addressSearchUrl(const QString& addressText);

// What came back from a service: no status when there was no answer (no connection, time-out).
struct ServiceReply {
  int status = 0;
  QByteArray body;
  bool timedOut = false;
  QString error;
};

// A GET on the public manager with these headers, aborted after `waitMs` in all.
[[nodiscard]] QCoro::Task<ServiceReply> getFromService(QUrl url,
                                                       QList<QPair<QByteArray, QByteArray>> headers,
                                                       int waitMs);

// One leg of the Map tab's route preview: kilometres and minutes; empty points and zeros when
// the service did not give a route.
struct PreviewLeg {
  std::vector<LatLng> routePoints;
  double distance = 0;
  double duration = 0;
};

enum class Outcome { Value, None, Error };

struct RoadDistance {
  Outcome outcome = Outcome::None;
  double km = 0;
  QString error;
};

struct AddressPosition {
  Outcome outcome = Outcome::None;
  LatLng position;
  QString error;
};

// Readers of the answers, kept apart from the requests.
[[nodiscard]] PreviewLeg readPreviewLeg(const ServiceReply& reply);
[[nodiscard]] RoadDistance readRoadDistance(const ServiceReply& reply);
[[nodiscard]] AddressPosition readAddressSearch(const ServiceReply& reply);

// The requests. Each waits at most 10 s; a time-out counts as no answer.
[[nodiscard]] QCoro::Task<PreviewLeg> getRouteWithTrafficFromAPI(LatLng from, LatLng to);
[[nodiscard]] QCoro::Task<RoadDistance> fetchRoadDistance(LatLng pickup, LatLng delivery);
[[nodiscard]] QCoro::Task<AddressPosition> searchAddress(QString addressText);

inline constexpr int kServiceWaitMs = 10000;
// Shortens the 10-s wait (0 restores it).
void setServiceWaitForTesting(int ms);
[[nodiscard]] int serviceWaitMs();

// The navigation screen's route requests wait 30 s in all.
inline constexpr int kGuidanceWaitMs = 30000;
void setGuidanceWaitForTesting(int ms);
[[nodiscard]] int guidanceWaitMs();

// GeoJSON pairs [longitude, latitude] in list order; elements that are not lists of two numbers,
// or lie outside [-90, 90] / [-180, 180], are passed over.
[[nodiscard]] std::vector<LatLng> readCoordinateList(const Json& list);

// One maneuver of a route with steps, as the service names it (each empty when absent).
struct RouteStep {
  QString type;
  QString modifier;
  QString instruction;
};

// A route with steps, or why there is none. Metres and seconds.
struct RouteWithSteps {
  QString error;  // empty on success
  std::vector<LatLng> points;
  double distance = 0;
  double duration = 0;
  std::vector<RouteStep> steps;
};
[[nodiscard]] RouteWithSteps readRouteWithSteps(const ServiceReply& reply);
[[nodiscard]] QCoro::Task<RouteWithSteps> fetchRouteWithSteps(LatLng from, LatLng to);

// A route segment or a leg's totals; `found` only for an "Ok" answer with at least one usable
// position. Metres and seconds.
struct RouteSegment {
  bool found = false;
  std::vector<LatLng> points;
  double distance = 0;
  double duration = 0;
};
[[nodiscard]] RouteSegment readRouteSegment(const ServiceReply& reply);
// `withHeaders`: the segment form names itself and asks for JSON; the totals form sends none.
[[nodiscard]] QCoro::Task<RouteSegment> fetchRouteSegment(LatLng from, LatLng to,
                                                          bool withHeaders);

}  // namespace tellumo::app::routing
