#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QObject;

namespace tellumo::app {

class QrFrameSource;

enum class ImageSource { gallery, camera };

struct ImagePickOptions {
  std::optional<int> maxWidth;
  std::optional<int> maxHeight;
  int quality = 100;  // JPEG quality 0-100; below 100 the picture is re-encoded
  bool jpeg = false;  // re-encoded as a JPEG whatever was picked
};

// A cancelled pick gives an empty path and no error; a failed one gives the error's text.
struct ImagePickResult {
  QString path;
  QString error;
  [[nodiscard]] bool picked() const { return !path.isEmpty(); }
  [[nodiscard]] bool failed() const { return !error.isEmpty(); }
};

// The system's image picker: a picture file from the file dialog, or a photo from the camera
// window. When a size limit or a quality is asked for, the picture is scaled down to fit and
// written into a temporary folder of the process under the chosen file's own name, in its own
// format where Qt writes that format and no JPEG is asked for, else as a JPEG (named ".jpg");
// a camera photo is a JPEG. Read its bytes right away.
// Lives in the kit periphery library (it needs the camera).
class ImagePicker final {
 public:
  [[nodiscard]] static QCoro::Task<ImagePickResult> pickImage(ImageSource source,
                                                              ImagePickOptions options = {});
  [[nodiscard]] static bool cameraAvailable();

  // The scaling and re-encoding step on its own, for a file already chosen.
  [[nodiscard]] static ImagePickResult prepare(const QString& path,
                                               const ImagePickOptions& options);

  // Test seams. The handler answers every pick while set; the camera factory stands in for the
  // device (and makes the camera count as present). Reset both with nullptr.
  using Handler = std::function<ImagePickResult(ImageSource, ImagePickOptions)>;
  static void setHandlerForTesting(Handler handler);
  using CameraFactory = std::function<QrFrameSource*(QObject* parent)>;
  static void setCameraForTesting(CameraFactory factory);
};

}  // namespace tellumo::app
