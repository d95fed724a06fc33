#pragma once

#include <memory>

#include "shared/platform/camera/camera.h"

namespace tellumo::app {

class CameraDevice;

// The system's cameras through the camera module (Qt Multimedia, loaded on first use). Without
// the module the listing fails; a machine without cameras lists none.
class SystemCameraBackend final : public CameraBackend {
 public:
  QCoro::Task<CameraListing> availableCameras() override;
  CameraController* createController(const CameraDescription& camera,
                                     CameraController::Settings settings, QObject* parent) override;
  bool present() override;
};

class SystemCameraController final : public CameraController {
  Q_OBJECT

 public:
  SystemCameraController(CameraDescription description, Settings settings, QObject* parent);
  ~SystemCameraController() override;

  QCoro::Task<QString> initialize() override;
  [[nodiscard]] bool isInitialized() const override { return _initialized; }
  [[nodiscard]] QSize previewSize() const override;
  [[nodiscard]] QImage latestFrame() const override { return _frame; }
  QCoro::Task<QString> setFlashMode(FlashMode mode) override;
  QCoro::Task<CameraPicture> takePicture() override;
  QCoro::Task<QString> dispose() override;

 signals:
  void started(const QString& error);
  void captured(const QString& path, const QString& error);

 private:
  std::unique_ptr<CameraDevice> _device;
  QImage _frame;
  bool _initialized = false;
  bool _starting = false;
  bool _capturing = false;
};

}  // namespace tellumo::app
