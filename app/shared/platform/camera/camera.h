#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/platform/camera/camera_controller.h"

class QObject;

namespace tellumo::app {

// Where cameras come from: the system's (through the camera module), the pictures of a folder,
// or a test's fake.
class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  [[nodiscard]] virtual QCoro::Task<CameraListing> availableCameras() = 0;
  [[nodiscard]] virtual CameraController* createController(const CameraDescription& camera,
                                                           CameraController::Settings settings,
                                                           QObject* parent) = 0;
  // Whether any camera can be had at all, without waiting.
  [[nodiscard]] virtual bool present() = 0;
};

// The camera layer. The source is the setting `camera_source`: "system" (the default) or
// "files", which plays the pictures in `camera_files_dir` as a camera would.
namespace camera {

// No time limit of its own: callers bound the wait as their screen asks.
[[nodiscard]] QCoro::Task<CameraListing> availableCameras();
[[nodiscard]] CameraController* createController(const CameraDescription& camera,
                                                 CameraController::Settings settings,
                                                 QObject* parent = nullptr);
[[nodiscard]] bool present();

// The source in force: the test's, else the configured one.
[[nodiscard]] CameraBackend& backend();
// Replaces the source until reset with nullptr.
void setBackendForTesting(std::shared_ptr<CameraBackend> backend);

}  // namespace camera

}  // namespace tellumo::app
