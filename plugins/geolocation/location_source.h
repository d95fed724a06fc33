#pragma once

#include <QString>
#include <functional>

class QGeoPositionInfoSource;
class QObject;

namespace tellumo::plugins::location {

using PositionSourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

// The member of the TELLUMO_CONFIG file that names an NMEA log to replay
// instead of the system's position source.
inline constexpr const char* kReplayFileSetting = "geolocation_nmea_replay_file";

// The replay file the configuration names, absolute (a relative path is taken
// from the configuration file's folder); empty when there is none.
QString configuredReplayFile();

// The position source of this process: the configured replay file, else the
// system's default source. None when neither can be had (no positioning
// back-end, or a replay file that cannot be opened).
QGeoPositionInfoSource* createPositionSource(QObject* parent);

// Replaces the choice above for the whole process; an empty factory restores it.
void setPositionSourceFactory(PositionSourceFactory factory);

// What a geolocation plug-in last learnt from its source, for the permission
// questions asked elsewhere in the process.
void noteAccessDenied(bool denied);
bool accessDenied();
void noteServiceClosed(bool closed);
bool serviceClosed();

}  // namespace tellumo::plugins::location
