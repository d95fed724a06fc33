#pragma once

#include <QString>
#include <functional>

class QGeoPositionInfoSource;
class QObject;

namespace tellumo::plugins::location {

using PositionSourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

// Members of the TELLUMO_CONFIG file. `geolocation_source` picks the source:
// "system" (Qt Positioning's default), "nmea" (replay the NMEA log named by
// `geolocation_nmea_replay_file`) or "scripted" (play the JSON script named by
// `geolocation_script_file`, see scripted_source.h). Without it, a named NMEA
// log is replayed, else the system's source is used.
inline constexpr const char* kSourceSetting = "geolocation_source";
inline constexpr const char* kReplayFileSetting = "geolocation_nmea_replay_file";
inline constexpr const char* kScriptFileSetting = "geolocation_script_file";

enum class SourceKind { System, NmeaReplay, Scripted };

// The kind the configuration asks for, and the file it names for it.
struct SourceChoice {
  SourceKind kind = SourceKind::System;
  QString file;  // absolute; empty for the system source
};
SourceChoice configuredSource();

// The replay file the configuration names, absolute (a relative path is taken
// from the configuration file's folder); empty when there is none.
QString configuredReplayFile();

// The position source of this process as configured. None when it cannot be had
// (no positioning back-end, or a file that cannot be opened); there is no
// fall-back from a named file to the system's source.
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
