#pragma once

#include "tellumo/engine/json.h"

class QGeoPositionInfo;

namespace tellumo::plugins::location {

// {latitude, longitude, accuracy, altitude, heading, speed, timestamp}: degrees,
// metres, degrees, metres per second and milliseconds since the epoch. An
// attribute the source does not know is 0.
Json positionToJson(const QGeoPositionInfo& info);

}  // namespace tellumo::plugins::location
