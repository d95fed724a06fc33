#pragma once

#include <QList>
#include <QTimer>

#include "shared/platform/camera/camera.h"

namespace tellumo::app {

// A camera that plays the pictures of a folder, for machines without one: the back camera
// shows the pictures in the folder, the front camera those in its "front" subfolder (each
// listed only when it holds pictures). Each picture stays in view for a while, then the next.
class FileCameraBackend final : public CameraBackend {
 public:
  explicit FileCameraBackend(QString folder);

  QCoro::Task<CameraListing> availableCameras() override;
  CameraController* createController(const CameraDescription& camera,
                                     CameraController::Settings settings, QObject* parent) override;
  bool present() override;

  // The pictures a camera of this folder plays, in name order.
  [[nodiscard]] static QStringList picturesIn(const QString& folder);

 private:
  QString _folder;
};

class FileCameraController final : public CameraController {
  Q_OBJECT

 public:
  static constexpr int kFrameIntervalMs = 66;
  static constexpr int kPictureIntervalMs = 4000;

  FileCameraController(CameraDescription description, Settings settings, QStringList pictures,
                       QObject* parent);

  QCoro::Task<QString> initialize() override;
  [[nodiscard]] bool isInitialized() const override { return _initialized; }
  [[nodiscard]] QSize previewSize() const override;
  [[nodiscard]] QImage latestFrame() const override;
  QCoro::Task<QString> setFlashMode(FlashMode mode) override;
  QCoro::Task<CameraPicture> takePicture() override;
  QCoro::Task<QString> dispose() override;

 private:
  void tick();

  QStringList _paths;
  QList<QImage> _pictures;
  int _index = 0;
  int _ticks = 0;
  bool _initialized = false;
  QTimer _frames;
};

}  // namespace tellumo::app
