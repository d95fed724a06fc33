/*
 * Reports the driver's position to the backend at a steady period. Starting sends one ping and
 * then sets up a process-wide timer whose ticks send further pings without waiting for them;
 * stopping drops the timer and raises a counter that a start still busy with its first ping
 * compares. Each ping runs the same chain of permission, position, address check, token and
 * request, and ends with a log line at the first step that fails. The background entry point
 * reuses that chain with a timer of its own, outside the shared timer and counter.
 */
#include "shared/services/driver_location_service.h"

#include <QPointer>
#include <QTimer>
#include <memory>

#include "config/api_config.h"
#include "shared/platform/geolocation_client.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/utils/decimal_format.h"

namespace tellumo::app {

namespace {

constexpr int kPeriodMs = 10000;
constexpr int kPositionWaitMs = 7000;
constexpr int kRequestWaitMs = 6000;
// The waits are read anew for each ping, the period only when a timer is set up, so a changed
// period does not reach a timer already running.
int gPeriodMs = kPeriodMs;
int gPositionWaitMs = kPositionWaitMs;
int gRequestWaitMs = kRequestWaitMs;

const QString kTag = QStringLiteral("[DriverLocationService] ");

// The one process-wide timer; null while stopped.
QPointer<QTimer> gTimer;
// Bumped by every stop, so a start still waiting for its first ping does not
// start a timer after the frame has closed.
int gGeneration = 0;

void log(const QString& text) { consoleLine(kTag + text); }

// Only these two values hold a ping back; with any other the position is still asked for.
bool denied(LocationPermission permission) {
  return permission == LocationPermission::Denied ||
         permission == LocationPermission::DeniedForever;
}

// The preference may name the active backend or the configured ping base (the second
// backend unless configured otherwise), on the scheme, host and port configured for it;
// a plain-text or foreign address never sees the driver's position or token.
bool acceptedPingBase(const QString& base) {
  return ApiConfig::isBackendOrigin(QUrl(base.trimmed(), QUrl::StrictMode));
}

// Used for the refusal log line: user info, path, query and fragment are dropped, since they may
// hold credentials, and scheme, host and port remain.
QString pingOriginText(const QString& base) {
  return QUrl(base.trimmed())
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

ApiRequest pingRequest(const QString& base, const GeoPosition& position, const QString& token) {
  ApiRequest request;
  request.method = "PATCH";
  request.baseUrl = base;
  request.path = QStringLiteral("/api/driver/location");
  Json body = Json::object();
  body["lat"] = position.latitude;
  body["lng"] = position.longitude;
  request.body = std::move(body);
  request.token = token;
  request.timeoutMs = gRequestWaitMs;
  return request;
}

// Rounded text for the log and the notification only; the request carries the unrounded numbers.
// Five decimals of a degree are about 1.1 m of latitude.
QString coordinates(const GeoPosition& position) {
  return toFixed(position.latitude, 5) + QStringLiteral(", ") + toFixed(position.longitude, 5);
}

void onTick() {
  // Not awaited: a slow ping must not hold up the next tick.
  sendDirectDriverLocationPing();
}

}  // namespace

// Each value that is zero or negative restores its own default: (50, 0, 0) gives a period of 50 ms
// with waits of 7000 and 6000 ms.
void setDriverLocationTimingForTesting(int periodMs, int positionMs, int requestMs) {
  gPeriodMs = periodMs > 0 ? periodMs : kPeriodMs;
  gPositionWaitMs = positionMs > 0 ? positionMs : kPositionWaitMs;
  gRequestWaitMs = requestMs > 0 ? requestMs : kRequestWaitMs;
}

// The guarded pointer turns null when the timer is deleted, so this answers false then as well as
// after a stop.
bool driverLocationServiceRunning() { return gTimer && gTimer->isActive(); }

QCoro::Task<void> startDriverLocationService() {
  const Geolocation geolocation;
  const LocationPermission permission = co_await geolocation.checkPermission();
  if (denied(permission)) {
    log(QStringLiteral("Location permission not granted – not starting"));
    co_return;
  }
  if (driverLocationServiceRunning()) {
    log(QStringLiteral("Foreground timer already running"));
    co_return;
  }
  // Taken right before the ping and compared right after it. If it is 3 here and a stop during the
  // ping makes it 4, the start ends without a timer.
  const int generation = gGeneration;
  co_await sendDirectDriverLocationPing();
  if (generation != gGeneration) co_return;
  // Another start may have finished its first ping meanwhile.
  if (driverLocationServiceRunning()) {
    log(QStringLiteral("Foreground timer already running"));
    co_return;
  }
  // The timer has no parent; stopDriverLocationService is what deletes it, through gTimer. Nothing
  // is awaited between the last running check and the assignment to gTimer, so no other start can
  // slip in and leave a second timer.
  auto* timer = new QTimer();
  timer->setInterval(gPeriodMs);
  QObject::connect(timer, &QTimer::timeout, timer, &onTick);
  timer->start();
  gTimer = timer;
  log(QStringLiteral("Foreground timer started"));
}

QCoro::Task<void> stopDriverLocationService() {
  ++gGeneration;
  if (gTimer) {
    gTimer->stop();
    gTimer->deleteLater();
    gTimer = nullptr;
  }
  log(QStringLiteral("Foreground timer stopped"));
  co_return;
}

// `service` is used again after several waits, so it must outlive the ping.
QCoro::Task<void> sendDriverLocationPing(LocationBackgroundService* service) {
  const Geolocation geolocation;
  const LocationPermission permission = co_await geolocation.checkPermission();
  if (denied(permission)) {
    log(QStringLiteral("No location permission, skipping ping"));
    co_return;
  }
  const PositionResult fix = co_await geolocation.getCurrentPosition(gPositionWaitMs);
  if (!fix.ok()) {
    log(QStringLiteral("Ping error: ") + QString::fromStdString(fix.errorCode) +
        QStringLiteral(": ") + fix.errorMessage);
    co_return;
  }
  // The address is read and checked before the token is fetched, so a refused address ends the
  // ping with the token still in storage.
  const QString base = AppSettings::driverLocationBaseUrl();
  if (!acceptedPingBase(base)) {
    log(QStringLiteral("Ping refused: %1 is not a configured backend origin")
            .arg(pingOriginText(base)));
    co_return;
  }
  const SecureStorage storage;
  const std::optional<QString> token =
      co_await storage.read(QString::fromLatin1(settings_keys::kAuthToken));
  if (!token || token->isEmpty()) {
    log(QStringLiteral("No auth token, skipping ping"));
    co_return;
  }
  const GeoPosition position = *fix.position;
  ApiRequest request = pingRequest(base, position, *token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!reply.answered()) {
    log(QStringLiteral("Ping error: ") + reply.error);
  } else if (reply.status == 200) {
    log(QStringLiteral("✓ Ping OK: ") + coordinates(position));
    if (service && service->showsNotification()) {
      service->setNotification(QStringLiteral("Movexa – Active"), coordinates(position));
    }
  } else {
    // The status is filled in before the body is appended; the other way round, a "%1" inside the
    // body would be taken as a place to fill.
    log(QStringLiteral("Ping failed: %1 ").arg(reply.status) + QString::fromUtf8(reply.body));
  }
}

// Not a coroutine itself: it hands on the ping's own task, so awaiting it waits for the whole
// ping. A null service means no notification.
QCoro::Task<void> sendDirectDriverLocationPing() { return sendDriverLocationPing(nullptr); }

void driverLocationServiceEntryPoint(LocationBackgroundService& service) {
  auto* timer = new QTimer();
  // The handler holds the timer by a guarded pointer, since it may be called when the timer is
  // already gone.
  service.onStop([&service, timer = QPointer<QTimer>(timer)]() {
    log(QStringLiteral("Background service stopping"));
    if (timer) timer->deleteLater();
    service.stopSelf();
  });
  sendDriverLocationPing(&service);
  timer->setInterval(gPeriodMs);
  QObject::connect(timer, &QTimer::timeout, timer,
                   [&service]() { sendDriverLocationPing(&service); });
  timer->start();
}

bool driverLocationIosBackgroundHandler() { return true; }

}  // namespace tellumo::app
