#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include <qcoro/qcorotask.h>

#include "shared/platform/camera/camera_types.h"

namespace tellumo::app {

// One open camera: initialise it, show its preview frames, set its flash, take pictures into
// files, release it. Failures come back as texts (empty: it worked), never as exceptions. The
// caller owns the controller; after dispose() it takes no more pictures, and deleting it
// without dispose() releases the device as well.
class CameraController : public QObject {
  Q_OBJECT

 public:
  struct Settings {
    ResolutionPreset preset = ResolutionPreset::medium;
    bool enableAudio = false;
    ImageFormatGroup imageFormat = ImageFormatGroup::jpeg;
  };

  CameraController(CameraDescription description, Settings settings, QObject* parent);

  [[nodiscard]] const CameraDescription& description() const { return _description; }
  [[nodiscard]] const Settings& settings() const { return _settings; }

  [[nodiscard]] virtual QCoro::Task<QString> initialize() = 0;
  [[nodiscard]] virtual bool isInitialized() const = 0;
  // The size of the preview frames as the device delivers them; empty before initialisation.
  [[nodiscard]] virtual QSize previewSize() const = 0;
  // The newest preview frame, or a null image before the first one.
  [[nodiscard]] virtual QImage latestFrame() const = 0;
  [[nodiscard]] virtual QCoro::Task<QString> setFlashMode(FlashMode mode) = 0;
  [[nodiscard]] virtual QCoro::Task<CameraPicture> takePicture() = 0;
  [[nodiscard]] virtual QCoro::Task<QString> dispose() = 0;

 signals:
  void frameReady(const QImage& frame);

 private:
  CameraDescription _description;
  Settings _settings;
};

}  // namespace tellumo::app
