#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/platform/camera/camera_controller.h"

class QTimer;

namespace tellumo::app {

// One camera start of the identity capture: list the cameras (within the listing limit),
// release the previous controller, open the chosen camera at the medium preset without audio
// for JPEG stills, initialise it (within the init limit) and switch its flash off (a failure
// there is only logged).
struct IdentityCameraStart {
  enum class Outcome { ready, listingFailed, noCameras, initFailed, failed };
  Outcome outcome = Outcome::failed;
  // Set when a controller was made (also after a failed initialisation); the caller owns it.
  QPointer<CameraController> controller;
  std::vector<CameraDescription> cameras;
};

// `preferFront`: the first front camera, else the first listed. The controller is made a child
// of `owner`.
[[nodiscard]] QCoro::Task<IdentityCameraStart> startIdentityCamera(
    bool preferFront, QPointer<QObject> owner, QPointer<CameraController> previous);

// What a capture page keeps of its camera, under the page's own names.
struct IdentityCameraSlot {
  QPointer<CameraController>& controller;
  std::vector<CameraDescription>& cameras;
  bool& starting;
};

// A page's camera start: marks it starting, hands the previous controller to the start and keeps
// the new one with the listed cameras. A controller that failed to start stays until the next
// attempt releases it. When `stillCurrent` is false afterwards (the page's sheet closed
// meanwhile) the new camera is released and nothing is returned; the page's close has reset it.
[[nodiscard]] QCoro::Task<std::optional<IdentityCameraStart::Outcome>> startPageCamera(
    bool preferFront, QPointer<QObject> page, std::function<bool()> stillCurrent,
    IdentityCameraSlot slot);

// Releases a controller without waiting for it.
void releaseIdentityCamera(QPointer<CameraController>& controller);

// A failed camera start comes again on its own, after a wait that doubles with each failure in a
// row up to a limit: a camera that cannot be had must not be scanned for in a busy loop.
class CameraStartRetry final : public QObject {
 public:
  CameraStartRetry(std::function<void()> start, QObject* parent);

  // Counts a failure and plans the next start.
  void failed();
  // The camera runs: the count starts again.
  void succeeded() { _failures = 0; }
  // Drops the planned start (a start at once replaces it); the count stays.
  void cancel();
  // A new sheet: nothing planned, nothing counted.
  void reset();

  [[nodiscard]] int failures() const { return _failures; }
  // The wait before the planned start; 0 when none is planned.
  [[nodiscard]] int nextDelayMs() const { return _nextDelayMs; }

 private:
  std::function<void()> _start;
  QTimer* _timer;
  int _failures = 0;
  int _nextDelayMs = 0;
};

}  // namespace tellumo::app
