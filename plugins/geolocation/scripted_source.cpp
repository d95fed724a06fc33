/*
 * Plays a JSON list of steps as if it were a position receiver. The file is turned into steps,
 * each with a delay and either a fix or an error; a single-shot timer waits out the next step's
 * delay and then play() emits it. While updates are on, each step schedules the one after it, and
 * a single request moves the script on by one. The position in the list only moves forward, so a
 * finished script emits nothing more.
 */
#include "geolocation/scripted_source.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>

#include "tellumo/engine/json.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::plugins::location {

namespace {

double number(const Json& json, const char* name, double fallback) {
  const auto it = json.find(name);
  return it != json.end() && it->is_number() ? it->get<double>() : fallback;
}

std::optional<QGeoPositionInfoSource::Error> errorNamed(const std::string& name) {
  if (name == "access") return QGeoPositionInfoSource::AccessError;
  if (name == "closed") return QGeoPositionInfoSource::ClosedError;
  if (name == "unknown") return QGeoPositionInfoSource::UnknownSourceError;
  if (name == "timeout") return QGeoPositionInfoSource::UpdateTimeoutError;
  return std::nullopt;
}

}  // namespace

ScriptedSource::ScriptedSource(std::vector<Step> steps, QObject* parent)
    : QGeoPositionInfoSource(parent), _steps(std::move(steps)), _timer(new QTimer(this)) {
  _timer->setSingleShot(true);
  _timer->setTimerType(Qt::PreciseTimer);
  connect(_timer, &QTimer::timeout, this, &ScriptedSource::play);
}

ScriptedSource* ScriptedSource::fromFile(const QString& path, QObject* parent) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("[geolocation] the position script cannot be opened: %s",
             qPrintable(file.errorString()));
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  const Json json = parseJsonValue(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  const auto steps = json.is_object() ? json.find("steps") : json.end();
  // The order matters: for anything but an object, steps is just end(), and it must not be
  // dereferenced before that is ruled out.
  if (json.is_discarded() || !json.is_object() || steps == json.end() || !steps->is_array()) {
    qWarning("[geolocation] the position script is not an object with a \"steps\" list");
    return nullptr;
  }
  std::vector<Step> script;
  // An unusable item is dropped together with its delay: of steps with 100, 200 and 300 ms whose
  // second is malformed, the others play at 100 and 400 ms.
  for (const Json& item : *steps) {
    if (!item.is_object()) continue;
    Step step;
    step.afterMs = static_cast<int>(std::max(0.0, number(item, "afterMs", 0)));
    const auto error = item.find("error");
    if (error != item.end() && error->is_string()) {
      const auto code = errorNamed(error->get<std::string>());
      if (!code) continue;
      step.error = *code;
    } else {
      const auto lat = item.find("latitude");
      const auto lng = item.find("longitude");
      if (lat == item.end() || lng == item.end() || !lat->is_number() || !lng->is_number())
        continue;
      QGeoCoordinate coordinate(lat->get<double>(), lng->get<double>());
      // Set only when named, so that a fix without it stays two-dimensional.
      if (item.contains("altitude")) coordinate.setAltitude(number(item, "altitude", 0));
      step.position = QGeoPositionInfo(coordinate, QDateTime());
      for (const auto& [key, attribute] :
           {std::pair{"accuracy", QGeoPositionInfo::HorizontalAccuracy},
            std::pair{"heading", QGeoPositionInfo::Direction},
            std::pair{"speed", QGeoPositionInfo::GroundSpeed}}) {
        if (item.contains(key)) step.position.setAttribute(attribute, number(item, key, 0));
      }
    }
    script.push_back(std::move(step));
  }
  return new ScriptedSource(std::move(script), parent);
}

QGeoPositionInfo ScriptedSource::lastKnownPosition(bool) const { return _last; }

QGeoPositionInfoSource::PositioningMethods ScriptedSource::supportedPositioningMethods() const {
  return SatellitePositioningMethods;
}

void ScriptedSource::startUpdates() {
  _playing = true;
  scheduleNext();
}

// The timer is left running, so a step already scheduled still plays; the chain ends after it.
void ScriptedSource::stopUpdates() { _playing = false; }

// The time limit is ignored: a time-out is reported only where the script holds one.
void ScriptedSource::requestUpdate(int) {
  // Each request moves the script on by one step, as a receiver's next fix would.
  if (!_timer->isActive()) scheduleNext();
}

void ScriptedSource::scheduleNext() {
  // A running delay is left alone, so further start or request calls neither restart it nor skip a
  // step.
  if (_timer->isActive() || _next >= _steps.size()) return;
  _timer->start(_steps[_next].afterMs);
}

void ScriptedSource::play() {
  if (_next >= _steps.size()) return;
  // Copied, and the index advanced, before the signal goes out: a slot that requests an update
  // then schedules the following step and not this one again.
  Step step = _steps[_next++];
  if (step.error != NoError) {
    _error = step.error;
    Q_EMIT errorOccurred(step.error);
  } else {
    // The fix is stamped when it is played, as a live receiver's would be.
    step.position.setTimestamp(QDateTime::currentDateTimeUtc());
    _last = step.position;
    _error = NoError;
    Q_EMIT positionUpdated(step.position);
  }
  // Checked after the signal, so a slot that stops the updates ends the chain here.
  if (_playing) scheduleNext();
}

}  // namespace tellumo::plugins::location

#include "moc_scripted_source.cpp"
