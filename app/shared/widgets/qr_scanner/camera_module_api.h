#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "shared/widgets/qr_scanner/qr_decoder.h"

namespace tellumo::app {

// The camera and the QR reader live in data/camera.so, loaded on first use, so that starting
// the program does not load Qt Multimedia, its audio stack and the barcode reader. The module
// uses Qt's own libraries only; nothing of the application crosses this line but these types.

// An open camera. Frames and failures arrive on the thread that opened it. Deleting it stops
// the camera.
class CameraSession {
 public:
  virtual ~CameraSession() = default;
  [[nodiscard]] virtual bool isActive() const = 0;
};

struct CameraModuleApi {
  static constexpr int kVersion = 1;
  int version = kVersion;
  bool (*cameraPresent)() = nullptr;
  // Opens the default camera; none when there is no camera (`onFailed` is not called then).
  CameraSession* (*openCamera)(std::function<void(const QImage&)> onFrame,
                               std::function<void(const QString&)> onFailed) = nullptr;
  std::optional<QrDetection> (*decodeQrCode)(const QImage& frame) = nullptr;
};

}  // namespace tellumo::app

// The module's one entry point.
extern "C" const tellumo::app::CameraModuleApi* tellumo_camera_module();
