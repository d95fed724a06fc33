#pragma once

#include <QPointer>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/platform/camera/camera_controller.h"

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

// Releases a controller without waiting for it.
void releaseIdentityCamera(QPointer<CameraController>& controller);

}  // namespace tellumo::app
