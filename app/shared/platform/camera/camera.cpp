/*
 * Chooses the camera source and forwards the camera calls to it. Each call asks backend() afresh,
 * which prefers the backend set for testing, then the folder of pictures if the configuration says
 * "files", and otherwise the system's cameras.
 */
#include "shared/platform/camera/camera.h"

#include <QDir>
#include <QFileInfo>

#include "config/app_config.h"
#include "shared/platform/camera/file_camera.h"
#include "shared/platform/camera/system_camera.h"

namespace tellumo::app::camera {

namespace {

std::shared_ptr<CameraBackend>& testBackend() {
  static std::shared_ptr<CameraBackend> backend;
  return backend;
}

// A relative folder is read from beside the configuration file.
QString filesFolder(const AppConfig& config) {
  const QString folder = config.cameraFilesDir;
  if (folder.isEmpty() || QDir::isAbsolutePath(folder)) return folder;
  const QString configFile = qEnvironmentVariable("TELLUMO_CONFIG");
  // With the configuration at /etc/app/main.conf, "pics" becomes /etc/app/pics. Without that
  // variable the current directory is the base.
  const QDir base = configFile.isEmpty() ? QDir::current() : QFileInfo(configFile).dir();
  return QDir::cleanPath(base.filePath(folder));
}

}  // namespace

// The reference can go stale: a changed folder or a new test backend may destroy the object behind
// it, so fetch it for each use.
CameraBackend& backend() {
  if (const std::shared_ptr<CameraBackend>& fake = testBackend()) return *fake;
  const AppConfig& config = AppConfig::current();
  if (config.cameraSource == QLatin1String("files")) {
    // Made anew when the folder changes (tests change the configuration between cases).
    static std::unique_ptr<FileCameraBackend> files;
    static QString filesFor;
    const QString folder = filesFolder(config);
    if (!files || folder != filesFor) {
      files = std::make_unique<FileCameraBackend>(folder);
      filesFor = folder;
    }
    return *files;
  }
  static SystemCameraBackend system;
  return system;
}

QCoro::Task<CameraListing> availableCameras() {
  // The named local keeps the task in the coroutine frame until the wait is over.
  QCoro::Task<CameraListing> listing = backend().availableCameras();
  co_return co_await listing;
}

CameraController* createController(const CameraDescription& camera,
                                   CameraController::Settings settings, QObject* parent) {
  return backend().createController(camera, settings, parent);
}

bool present() { return backend().present(); }

void setBackendForTesting(std::shared_ptr<CameraBackend> backend) {
  testBackend() = std::move(backend);
}

}  // namespace tellumo::app::camera
