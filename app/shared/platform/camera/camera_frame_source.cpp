/*
 * Feeds frames from the first listed camera to whoever listens to this source. start() launches
 * the open() coroutine, which lists the cameras, creates a controller, forwards its frames and
 * initialises it, with a time limit on both waits. stop() raises _generation, so an open() still
 * suspended finds its number stale on resuming and leaves newer state alone.
 */
#include "shared/platform/camera/camera_frame_source.h"

#include "shared/platform/camera/camera.h"
#include "shared/utils/task_deadline.h"

namespace tellumo::app {

CameraFrameSource::CameraFrameSource(QObject* parent) : QrFrameSource(parent) {}

CameraFrameSource::~CameraFrameSource() { stop(); }

void CameraFrameSource::start() {
  if (_starting || _controller) return;
  _starting = true;
  (void)open();
}

void CameraFrameSource::fail(const QString& reason) {
  _starting = false;
  // Stopped before the signal goes out, so a receiver may call start() again from its slot.
  stop();
  emit failed(reason);
}

QCoro::Task<void> CameraFrameSource::open() {
  QPointer<CameraFrameSource> self(this);
  const int generation = ++_generation;
  QCoro::Task<std::optional<CameraListing>> listed =
      awaitWithin(camera::availableCameras(), std::chrono::milliseconds(kListingLimitMs));
  const std::optional<CameraListing> listing = co_await listed;
  if (!self || generation != _generation) co_return;
  if (!listing || listing->failed()) {
    fail(QStringLiteral("cameraAccessFailed"));
    co_return;
  }
  if (listing->cameras.empty()) {
    fail(QStringLiteral("noCamerasFound"));
    co_return;
  }
  CameraController::Settings settings;
  settings.preset = ResolutionPreset::high;
  _controller = camera::createController(listing->cameras.front(), settings, this);
  connect(_controller, &CameraController::frameReady, this, &QrFrameSource::frameReady);
  QPointer<CameraController> controller = _controller;
  QCoro::Task<std::optional<QString>> initialised =
      awaitWithin(controller->initialize(), std::chrono::milliseconds(kInitLimitMs));
  const std::optional<QString> error = co_await initialised;
  // self is tested first, because after destruction the members may no longer be read.
  if (!self || generation != _generation || controller != _controller) co_return;
  _starting = false;
  // No value means the wait brought no answer; an empty text means success.
  if (!error || !error->isEmpty()) {
    fail(error ? *error : QStringLiteral("cameraAccessFailed"));
    co_return;
  }
}

void CameraFrameSource::stop() {
  ++_generation;
  _starting = false;
  if (!_controller) return;
  CameraController* controller = _controller;
  _controller = nullptr;
  // Cut off first, so no late frame from the old controller is passed on.
  disconnect(controller, nullptr, this, nullptr);
  (void)controller->dispose();
  // Deferred, because stop() may be running inside one of the controller's own signals.
  controller->deleteLater();
}

bool CameraFrameSource::isActive() const { return _controller && _controller->isInitialized(); }

}  // namespace tellumo::app

#include "moc_camera_frame_source.cpp"
