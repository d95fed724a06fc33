/*
 * Chooses and builds the process's position source. A factory set for the process comes first;
 * otherwise the JSON file named by TELLUMO_CONFIG picks a kind and a path, and a log replay, a
 * script or Qt's default source is created under the given parent. The configuration is read again
 * for each creation. Apart from that, two flags hold the access and service state for other code
 * in the process.
 */
#include "geolocation/location_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <atomic>
#include <memory>

#include "geolocation/scripted_source.h"
#include "tellumo/engine/json.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::plugins::location {

namespace {

PositionSourceFactory& factoryOverride() {
  static PositionSourceFactory factory;
  return factory;
}

// Atomic, so a read from another thread is well defined. Both stay false until a source's report
// is noted.
std::atomic<bool> gAccessDenied{false};
std::atomic<bool> gServiceClosed{false};

QGeoPositionInfoSource* createReplaySource(const QString& path, QObject* parent) {
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) {
    qWarning("[geolocation] the position replay file cannot be opened: %s",
             qPrintable(file->errorString()));
    return nullptr;
  }
  auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
  // The source reads the file as it replays, so the file lives as long as the source does.
  file->setParent(source);
  // The parent set above owns the file now; without the release it would be deleted on return.
  source->setDevice(file.release());
  return source;
}

// A missing variable, an unreadable file and text that is not a JSON object all give an empty
// object, which leads to the system's source.
Json readConfig(QString* configPath) {
  *configPath = qEnvironmentVariable("TELLUMO_CONFIG");
  if (configPath->isEmpty()) return Json::object();
  QFile file(*configPath);
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  const QByteArray bytes = file.readAll();
  const Json json = parseJsonValue(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (json.is_discarded() || !json.is_object()) return Json::object();
  return json;
}

QString textMember(const Json& json, const char* name) {
  const auto it = json.find(name);
  if (it == json.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// In /opt/app/config.json, "logs/a.nmea" becomes /opt/app/logs/a.nmea; an absolute path stays as
// it is. An empty path stays empty, or the folder itself would count as a named file.
QString absoluteFrom(const QString& configPath, const QString& path) {
  if (path.isEmpty()) return {};
  return QFileInfo(configPath).absoluteDir().absoluteFilePath(path);
}

}  // namespace

// A known kind wins over the replay file: "system" ignores one, and "nmea" without one yields an
// empty path, which then fails to open.
SourceChoice configuredSource() {
  QString configPath;
  const Json json = readConfig(&configPath);
  const QString kind = textMember(json, kSourceSetting);
  const QString replay = absoluteFrom(configPath, textMember(json, kReplayFileSetting));
  if (kind == QLatin1String("scripted"))
    return {SourceKind::Scripted, absoluteFrom(configPath, textMember(json, kScriptFileSetting))};
  if (kind == QLatin1String("nmea")) return {SourceKind::NmeaReplay, replay};
  if (kind == QLatin1String("system")) return {SourceKind::System, {}};
  if (!kind.isEmpty()) {
    qWarning("[geolocation] unknown position source \"%s\"; using the system's", qPrintable(kind));
  }
  if (!replay.isEmpty()) return {SourceKind::NmeaReplay, replay};
  return {SourceKind::System, {}};
}

QString configuredReplayFile() {
  const SourceChoice choice = configuredSource();
  return choice.kind == SourceKind::NmeaReplay ? choice.file : QString();
}

QGeoPositionInfoSource* createPositionSource(QObject* parent) {
  if (const auto& factory = factoryOverride()) return factory(parent);
  const SourceChoice choice = configuredSource();
  switch (choice.kind) {
    case SourceKind::NmeaReplay:
      return createReplaySource(choice.file, parent);
    case SourceKind::Scripted:
      return ScriptedSource::fromFile(choice.file, parent);
    case SourceKind::System:
      break;
  }
  return QGeoPositionInfoSource::createDefaultSource(parent);
}

void setPositionSourceFactory(PositionSourceFactory factory) {
  factoryOverride() = std::move(factory);
}

void noteAccessDenied(bool denied) { gAccessDenied = denied; }
bool accessDenied() { return gAccessDenied; }
void noteServiceClosed(bool closed) { gServiceClosed = closed; }
bool serviceClosed() { return gServiceClosed; }

}  // namespace tellumo::plugins::location
