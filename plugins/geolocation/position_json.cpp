/*
 * Turns a Qt position into the flat JSON object that the geolocation channel sends. Each member is
 * present in every answer: unknown values become 0 and a missing time becomes the current one.
 */
#include "geolocation/position_json.h"

#include <QDateTime>
#include <QGeoPositionInfo>
#include <cmath>

namespace tellumo::plugins::location {

namespace {

// Qt gives NaN for what a coordinate lacks, such as the altitude of a two-dimensional fix, and
// JSON has no form for NaN.
double known(double value) { return std::isnan(value) ? 0.0 : value; }

double attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute which) {
  return info.hasAttribute(which) ? known(info.attribute(which)) : 0.0;
}

}  // namespace

Json positionToJson(const QGeoPositionInfo& info) {
  const QGeoCoordinate coordinate = info.coordinate();
  // A fix without a time (a lone GGA sentence) is as old as its arrival.
  const qint64 timestamp = info.timestamp().isValid() ? info.timestamp().toMSecsSinceEpoch()
                                                      : QDateTime::currentMSecsSinceEpoch();
  Json json = Json::object();
  json["latitude"] = known(coordinate.latitude());
  json["longitude"] = known(coordinate.longitude());
  json["accuracy"] = attribute(info, QGeoPositionInfo::HorizontalAccuracy);
  json["altitude"] = known(coordinate.altitude());
  json["heading"] = attribute(info, QGeoPositionInfo::Direction);
  json["speed"] = attribute(info, QGeoPositionInfo::GroundSpeed);
  json["timestamp"] = timestamp;
  return json;
}

}  // namespace tellumo::plugins::location
