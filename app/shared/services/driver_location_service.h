#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// While the driver frame is open, the driver's position goes to the backend
// every 10 seconds (PATCH "/api/driver/location" on the ping's own base URL,
// AppSettings::driverLocationBaseUrl()). That URL must be a backend origin
// (ApiConfig::isBackendOrigin); any other is refused with a console line and
// gets neither position nor token. On the desktop this is a foreground timer;
// the background-service entry point is for phone platforms, which this
// program does not start.

// Starts the timer after one immediate ping, unless the location permission
// is missing or the timer already runs.
QCoro::Task<void> startDriverLocationService();
// Cancels the timer; pings under way end on their own.
QCoro::Task<void> stopDriverLocationService();
[[nodiscard]] bool driverLocationServiceRunning();

// What a phone platform's background service offers the ping.
class LocationBackgroundService {
 public:
  virtual ~LocationBackgroundService() = default;
  // A service of the kind that shows a notification while it runs.
  [[nodiscard]] virtual bool showsNotification() const = 0;
  virtual void setNotification(const QString& title, const QString& content) = 0;
  // Calls `handler` on the service event "stop".
  virtual void onStop(std::function<void()> handler) = 0;
  virtual void stopSelf() = 0;
};

// One ping; `service` is null for the foreground timer.
QCoro::Task<void> sendDriverLocationPing(LocationBackgroundService* service);
QCoro::Task<void> sendDirectDriverLocationPing();
// Entry point of a phone background service: a ping at once, then one per
// period for the life of the service.
void driverLocationServiceEntryPoint(LocationBackgroundService& service);
[[nodiscard]] bool driverLocationIosBackgroundHandler();

// Period and waits (10 s, 7 s for the position, 6 s for the request); tests
// shorten them. 0 restores the default.
void setDriverLocationTimingForTesting(int periodMs, int positionMs, int requestMs);

}  // namespace tellumo::app
