#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// One fix: degrees, metres, degrees, metres per second and milliseconds since
// the epoch. Attributes the source does not know are 0.
struct GeoPosition {
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;
  double altitude = 0;
  double heading = 0;
  double speed = 0;
  qint64 timestamp = 0;

  // None unless latitude and longitude are numbers.
  static std::optional<GeoPosition> fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const GeoPosition&) const = default;
};

enum class LocationPermission { Denied, DeniedForever, WhileInUse, Always, UnableToDetermine };

// A fix, or why there is none: "timeout", "service-disabled",
// "permission-denied", or a channel failure.
struct PositionResult {
  std::optional<GeoPosition> position;
  std::string errorCode;
  QString errorMessage;

  bool ok() const { return position.has_value(); }
};

// The native position service. Failures come back as values: a permission
// that cannot be read is UnableToDetermine, a service state false.
class Geolocation final : public QObject {
  Q_OBJECT
 public:
  explicit Geolocation(QObject* parent = nullptr);

  [[nodiscard]] QCoro::Task<LocationPermission> checkPermission() const;
  [[nodiscard]] QCoro::Task<LocationPermission> requestPermission() const;
  [[nodiscard]] QCoro::Task<bool> isLocationServiceEnabled() const;
  // One fresh fix; `timeLimitMs` 0 leaves the limit to the service.
  [[nodiscard]] QCoro::Task<PositionResult> getCurrentPosition(int timeLimitMs = 0) const;
  [[nodiscard]] QCoro::Task<std::optional<GeoPosition>> getLastKnownPosition() const;

  // Fixes then arrive as positionReceived, failures as positionError. The
  // channel has one listener: the Geolocation that started the stream last.
  [[nodiscard]] QCoro::Task<bool> startPositionStream(int intervalMs = 0);
  [[nodiscard]] QCoro::Task<bool> stopPositionStream();

  // Great-circle distance in metres (haversine on a sphere of 6,378,137 m).
  static double distanceBetween(double startLatitude, double startLongitude, double endLatitude,
                                double endLongitude);

  static LocationPermission permissionFromText(const std::string& text);

 Q_SIGNALS:
  void positionReceived(const tellumo::app::GeoPosition& position);
  void positionError(const QString& code, const QString& message);

 private:
  void onEvent(const MethodCall& call);

  ChannelClient _channel;
};

}  // namespace tellumo::app
