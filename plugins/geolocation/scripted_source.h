#pragma once

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QString>
#include <vector>

class QTimer;

namespace tellumo::plugins::location {

// A position source that plays a script, for tests and demos without a receiver.
// The script is a JSON file: {"steps": [step, ...]} where a step is
//   {"afterMs": 40, "latitude": 52.52, "longitude": 13.40, "accuracy": 5,
//    "altitude": 30, "heading": 90, "speed": 8.3}
// or {"afterMs": 0, "error": "access" | "closed" | "unknown" | "timeout"}.
// Steps play in order, each `afterMs` after the one before, from the first
// request or start of updates; after the last one the source stays silent.
class ScriptedSource final : public QGeoPositionInfoSource {
  Q_OBJECT
 public:
  struct Step {
    int afterMs = 0;
    QGeoPositionInfo position;  // invalid for an error step
    Error error = NoError;
  };

  explicit ScriptedSource(std::vector<Step> steps, QObject* parent = nullptr);
  // None (and a warning line) when the file cannot be read or holds no usable script.
  static ScriptedSource* fromFile(const QString& path, QObject* parent);

  QGeoPositionInfo lastKnownPosition(
      bool fromSatellitePositioningMethodsOnly = false) const override;
  PositioningMethods supportedPositioningMethods() const override;
  int minimumUpdateInterval() const override { return 0; }
  Error error() const override { return _error; }

 public Q_SLOTS:
  void startUpdates() override;
  void stopUpdates() override;
  void requestUpdate(int timeout = 0) override;

 private:
  void play();
  void scheduleNext();

  std::vector<Step> _steps;
  std::size_t _next = 0;
  bool _playing = false;
  QTimer* _timer;
  QGeoPositionInfo _last;
  Error _error = NoError;
};

}  // namespace tellumo::plugins::location
