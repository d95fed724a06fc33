/*
 * Exports the module's function table under an unmangled name, so that the loader can resolve it
 * by string.
 */
#include "shared/widgets/qr_scanner/camera_module_api.h"
#include "shared/widgets/qr_scanner/native/native_camera.h"

extern "C" __attribute__((visibility("default"))) const tellumo::app::CameraModuleApi*
tellumo_camera_module() {
  // Filled by position: keep the order of the struct's fields.
  static const tellumo::app::CameraModuleApi api{
      tellumo::app::CameraModuleApi::kVersion, &tellumo::app::nativeCameraPresent,
      &tellumo::app::nativeOpenCamera, &tellumo::app::nativeDecodeQrCode,
      &tellumo::app::nativeListCameras, &tellumo::app::nativeOpenDevice};
  return &api;
}
