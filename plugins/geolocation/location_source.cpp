#include "geolocation/location_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <atomic>
#include <memory>

#include "tellumo/engine/json.h"

namespace tellumo::plugins::location {

namespace {

PositionSourceFactory& factoryOverride() {
  static PositionSourceFactory factory;
  return factory;
}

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
  source->setDevice(file.release());
  return source;
}

}  // namespace

QString configuredReplayFile() {
  const QString configPath = qEnvironmentVariable("TELLUMO_CONFIG");
  if (configPath.isEmpty()) return {};
  QFile file(configPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return {};
  const auto it = json.find(kReplayFileSetting);
  if (it == json.end() || !it->is_string()) return {};
  const QString path = QString::fromStdString(it->get<std::string>());
  if (path.isEmpty()) return {};
  return QFileInfo(configPath).absoluteDir().absoluteFilePath(path);
}

QGeoPositionInfoSource* createPositionSource(QObject* parent) {
  if (const auto& factory = factoryOverride()) return factory(parent);
  const QString replay = configuredReplayFile();
  if (!replay.isEmpty()) return createReplaySource(replay, parent);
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
