/*
 * Declares the functions that the module's entry puts into its table; each signature must match
 * the pointer type of its field in CameraModuleApi.
 */
#pragma once

#include "shared/widgets/qr_scanner/camera_module_api.h"

namespace tellumo::app {

// The module's implementations, on Qt Multimedia and the barcode reader.
[[nodiscard]] bool nativeCameraPresent();
// The caller owns the returned session and must delete it.
[[nodiscard]] CameraSession* nativeOpenCamera(std::function<void(const QImage&)> onFrame,
                                              std::function<void(const QString&)> onFailed);
[[nodiscard]] std::optional<QrDetection> nativeDecodeQrCode(const QImage& frame);
[[nodiscard]] std::vector<CameraDeviceInfo> nativeListCameras();
[[nodiscard]] CameraDevice* nativeOpenDevice(const QByteArray& id, QSize preferred,
                                             std::function<void(const QImage&)> onFrame);

}  // namespace tellumo::app
