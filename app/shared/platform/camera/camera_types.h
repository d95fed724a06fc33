#pragma once

#include <QSize>
#include <QString>
#include <vector>

namespace tellumo::app {

enum class CameraLensDirection { front, back, external };

// The sizes a controller is asked for; what each stands for belongs to the source (the system
// camera takes its format nearest to the preset's size).
enum class ResolutionPreset { low, medium, high, veryHigh, ultraHigh, max };

enum class ImageFormatGroup { unknown, jpeg };

enum class FlashMode { off, autoFlash, always, torch };

struct CameraDescription {
  QString id;
  QString name;
  CameraLensDirection lensDirection = CameraLensDirection::external;
};

// A listing: the cameras, or why there are none to be had (an empty list with no error is a
// machine without cameras).
struct CameraListing {
  std::vector<CameraDescription> cameras;
  QString error;
  [[nodiscard]] bool failed() const { return !error.isEmpty(); }
};

// A picture taken: its file, or the failure.
struct CameraPicture {
  QString path;
  QString error;
  [[nodiscard]] bool taken() const { return error.isEmpty() && !path.isEmpty(); }
};

// The pixel size a preset stands for (landscape).
[[nodiscard]] QSize presetSize(ResolutionPreset preset);

}  // namespace tellumo::app
