#pragma once

#include <QGeoPositionInfoSource>
#include <QTimer>
#include <optional>

// A position source a test drives by hand: it answers a request with the
// error it was given, or not at all, and emits what the test pushes.
class ScriptedPositionSource final : public QGeoPositionInfoSource {
 public:
  using QGeoPositionInfoSource::QGeoPositionInfoSource;

  std::optional<Error> errorOnRequest;
  int requests = 0;
  bool updating = false;

  void pushPosition(const QGeoPositionInfo& info) {
    _last = info;
    Q_EMIT positionUpdated(info);
  }
  void pushError(Error error) {
    _error = error;
    Q_EMIT errorOccurred(error);
  }

  QGeoPositionInfo lastKnownPosition(bool = false) const override { return _last; }
  PositioningMethods supportedPositioningMethods() const override {
    return SatellitePositioningMethods;
  }
  int minimumUpdateInterval() const override { return 0; }
  Error error() const override { return _error; }
  void startUpdates() override { updating = true; }
  void stopUpdates() override { updating = false; }
  void requestUpdate(int) override {
    ++requests;
    if (!errorOnRequest) return;
    // Real sources report from the event loop, never inside the call.
    const Error error = *errorOnRequest;
    QTimer::singleShot(0, this, [this, error]() { pushError(error); });
  }

 private:
  QGeoPositionInfo _last;
  Error _error = NoError;
};
