#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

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

// One camera as the system lists it. `position`: 0 unknown or external, 1 back, 2 front.
struct CameraDeviceInfo {
  QByteArray id;
  QString name;
  int position = 0;
};

// A camera opened for stills and preview. Callbacks arrive on the thread that opened it, each
// once per call; none after the device is deleted, which releases the camera.
class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  // `done` with an empty text once the camera runs, else with the failure.
  virtual void start(std::function<void(const QString& error)> done) = 0;
  [[nodiscard]] virtual QSize previewSize() const = 0;
  // False where the camera has no flash control.
  virtual bool setFlashOff() = 0;
  // Writes a JPEG still to `path`; `done` with the written path, or with a failure text.
  virtual void capture(const QString& path,
                       std::function<void(const QString& path, const QString& error)> done) = 0;
};

struct CameraModuleApi {
  static constexpr int kVersion = 2;
  int version = kVersion;
  bool (*cameraPresent)() = nullptr;
  // Opens the default camera; none when there is no camera (`onFailed` is not called then).
  CameraSession* (*openCamera)(std::function<void(const QImage&)> onFrame,
                               std::function<void(const QString&)> onFailed) = nullptr;
  std::optional<QrDetection> (*decodeQrCode)(const QImage& frame) = nullptr;
  std::vector<CameraDeviceInfo> (*listCameras)() = nullptr;
  // Opens the camera `id` with the format nearest to `preferred`; none for an unknown id.
  CameraDevice* (*openDevice)(const QByteArray& id, QSize preferred,
                              std::function<void(const QImage&)> onFrame) = nullptr;
};

}  // namespace tellumo::app

// The module's one entry point.
extern "C" const tellumo::app::CameraModuleApi* tellumo_camera_module();
