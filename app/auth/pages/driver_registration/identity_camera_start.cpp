/*
 * Starts a camera for a capture page and repeats failed starts after a growing wait.
 * `startPageCamera` takes the old controller out of the page's slot, lets `startIdentityCamera` do
 * the listing, release, opening and initialising, and puts the result back if the page still wants
 * it. Since the page or a controller can go away during any wait, guarded pointers are tested
 * again after the waits. `CameraStartRetry` stands apart from this: its owner reports failures and
 * successes to it, and it calls the start function when its timer fires.
 */
#include "auth/pages/driver_registration/identity_camera_start.h"

#include <QTimer>

#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "shared/platform/camera/camera.h"
#include "shared/services/console_log.h"
#include "shared/utils/task_deadline.h"

namespace tellumo::app {

void releaseIdentityCamera(QPointer<CameraController>& controller) {
  if (!controller) return;
  // `controller` is the caller's own variable and is cleared first, so the raw copy is needed to
  // reach the object afterwards.
  CameraController* released = controller;
  controller = nullptr;
  // Not waited for; a failed release changes nothing for the caller.
  (void)released->dispose();
  released->deleteLater();
}

QCoro::Task<std::optional<IdentityCameraStart::Outcome>> startPageCamera(
    bool preferFront, QPointer<QObject> page, std::function<bool()> stillCurrent,
    IdentityCameraSlot slot) {
  slot.starting = true;
  QPointer<CameraController> previous = slot.controller;
  slot.controller = nullptr;
  QCoro::Task<IdentityCameraStart> starting = startIdentityCamera(preferFront, page, previous);
  IdentityCameraStart start = co_await starting;
  // The slot's references live in the page.
  if (!page) co_return std::nullopt;
  if (!stillCurrent()) {
    releaseIdentityCamera(start.controller);
    co_return std::nullopt;
  }
  slot.cameras = std::move(start.cameras);
  // Also stored after a failed outcome, when it may be null or a controller that did not
  // initialise; the returned outcome tells which starts are usable.
  slot.controller = start.controller;
  slot.starting = false;
  co_return start.outcome;
}

CameraStartRetry::CameraStartRetry(std::function<void()> start, QObject* parent)
    : QObject(parent), _start(std::move(start)), _timer(new QTimer(this)) {
  _timer->setSingleShot(true);
  connect(_timer, &QTimer::timeout, this, [this] {
    // Cleared before the call, because a start that fails at once may call `failed()` and set a
    // new delay, which must not be overwritten.
    _nextDelayMs = 0;
    _start();
  });
}

// Counts before computing, so the first failure gets the first delay. Starting a timer that is
// already running restarts it, so at most one start is planned.
void CameraStartRetry::failed() {
  ++_failures;
  const IdentityCaptureTimings& timings = IdentityCaptureTimings::current();
  _nextDelayMs = cameraRetryDelayMs(_failures, timings.retryFirstMs, timings.retryMaxMs);
  consoleLine(QStringLiteral("[Camera] Trying again in %1 ms").arg(_nextDelayMs));
  _timer->start(_nextDelayMs);
}

void CameraStartRetry::cancel() {
  _timer->stop();
  _nextDelayMs = 0;
}

void CameraStartRetry::reset() {
  cancel();
  _failures = 0;
}

// The outcome begins as `failed`, and that is what the early returns give when the owner or the
// controller has gone or no controller could be made.
QCoro::Task<IdentityCameraStart> startIdentityCamera(bool preferFront, QPointer<QObject> owner,
                                                     QPointer<CameraController> previous) {
  using Outcome = IdentityCameraStart::Outcome;
  const IdentityCaptureTimings& timings = IdentityCaptureTimings::current();
  IdentityCameraStart start;
  consoleLine(QStringLiteral("[Camera] Starting the camera..."));
  QCoro::Task<std::optional<CameraListing>> listed =
      awaitWithin(camera::availableCameras(), std::chrono::milliseconds(timings.listingLimitMs));
  const std::optional<CameraListing> listing = co_await listed;
  // An empty optional means the time limit passed; a listing that failed brings its own error
  // text. Both end as `listingFailed`.
  if (!listing || listing->failed()) {
    consoleLine(QStringLiteral("[Camera] Error: ") +
                (listing ? listing->error : QStringLiteral("Camera discovery timeout")));
    start.outcome = Outcome::listingFailed;
    co_return start;
  }
  start.cameras = listing->cameras;
  consoleLine(QStringLiteral("[Camera] Cameras found: %1").arg(start.cameras.size()));
  if (start.cameras.empty()) {
    start.outcome = Outcome::noCameras;
    co_return start;
  }
  CameraDescription chosen = start.cameras.front();
  if (preferFront) {
    for (const CameraDescription& camera : start.cameras) {
      if (camera.lensDirection == CameraLensDirection::front) {
        chosen = camera;
        break;
      }
    }
  }
  // The old controller is released and waited for before the new one is created, so the two do not
  // hold the camera at the same time. A release error is logged and the start goes on.
  if (previous) {
    QCoro::Task<QString> released = previous->dispose();
    const QString failure = co_await released;
    if (!failure.isEmpty()) consoleLine(QStringLiteral("[Camera] Release failed: ") + failure);
    // Tested again because the controller may have been deleted during the wait.
    if (previous) previous->deleteLater();
  }
  if (!owner) co_return start;
  CameraController::Settings settings;
  settings.preset = ResolutionPreset::medium;
  settings.enableAudio = false;
  settings.imageFormat = ImageFormatGroup::jpeg;
  start.controller = camera::createController(chosen, settings, owner.data());
  if (!start.controller) co_return start;
  QCoro::Task<std::optional<QString>> initialising =
      awaitWithin(start.controller->initialize(), std::chrono::milliseconds(timings.initLimitMs));
  const std::optional<QString> initError = co_await initialising;
  if (!start.controller) co_return start;
  // Three results are possible: no value is a timeout, a text is an error, and an empty text is
  // success.
  if (!initError || !initError->isEmpty()) {
    consoleLine(QStringLiteral("[Camera] Error: ") +
                (initError ? *initError : QStringLiteral("Camera initialization timeout")));
    start.outcome = Outcome::initFailed;
    co_return start;
  }
  QCoro::Task<QString> flash = start.controller->setFlashMode(FlashMode::off);
  const QString flashError = co_await flash;
  if (!start.controller) co_return start;
  if (!flashError.isEmpty()) consoleLine(QStringLiteral("[Camera] Flash: ") + flashError);
  consoleLine(QStringLiteral("[Camera] Ready: ") + chosen.name);
  start.outcome = Outcome::ready;
  co_return start;
}

}  // namespace tellumo::app
