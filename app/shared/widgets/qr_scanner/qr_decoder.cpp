/*
 * Passes a frame to the camera module's decoder; a null frame or an unavailable module gives the
 * same empty result as no code.
 */
#include "shared/widgets/qr_scanner/qr_decoder.h"

#include "shared/widgets/qr_scanner/camera_module_api.h"
#include "shared/widgets/qr_scanner/camera_module_loader.h"

namespace tellumo::app {

std::optional<QrDetection> decodeQrCode(const QImage& frame) {
  if (frame.isNull()) return std::nullopt;
  const CameraModuleApi* module = cameraModule();
  if (module == nullptr) return std::nullopt;
  return module->decodeQrCode(frame);
}

}  // namespace tellumo::app
