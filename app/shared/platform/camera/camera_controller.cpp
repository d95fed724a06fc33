/*
 * Keeps the description and settings a camera was opened with, and turns a preset into landscape
 * pixels, for instance high into 1280 by 720.
 */
#include "shared/platform/camera/camera_controller.h"

namespace tellumo::app {

CameraController::CameraController(CameraDescription description, Settings settings,
                                   QObject* parent)
    : QObject(parent), _description(std::move(description)), _settings(settings) {}

QSize presetSize(ResolutionPreset preset) {
  switch (preset) {
    case ResolutionPreset::low:
      return {352, 288};
    case ResolutionPreset::medium:
      return {720, 480};
    case ResolutionPreset::high:
      return {1280, 720};
    case ResolutionPreset::veryHigh:
      return {1920, 1080};
    case ResolutionPreset::ultraHigh:
      return {3840, 2160};
    case ResolutionPreset::max:
      break;
  }
  // max has no size of its own, so it yields a default QSize, whose isValid() is false.
  return {};
}

}  // namespace tellumo::app

#include "moc_camera_controller.cpp"
