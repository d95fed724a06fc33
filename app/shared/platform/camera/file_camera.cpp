/*
 * Plays still pictures from disk as if they came from a camera. The backend lists a back and a
 * front camera by looking for pictures, and gives each controller its list of paths. initialize()
 * decodes them into memory and starts a timer, whose ticks emit the current picture and move on to
 * the next. _index may be used only while _initialized is true, since dispose() empties the list
 * behind it.
 */
#include "shared/platform/camera/file_camera.h"

#include <QDir>
#include <QFileInfo>

#include "shared/platform/camera/capture_files.h"

namespace tellumo::app {

namespace {

const char* const kFrontFolder = "front";

}  // namespace

FileCameraBackend::FileCameraBackend(QString folder) : _folder(std::move(folder)) {}

QStringList FileCameraBackend::picturesIn(const QString& folder) {
  QStringList pictures;
  QDir dir(folder);
  // Files are chosen by suffix alone, so a camera can be listed and still fail in initialize()
  // when none of its files decodes.
  const QStringList names =
      dir.entryList({"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.ppm", "*.JPG", "*.JPEG", "*.PNG"},
                    QDir::Files | QDir::Readable, QDir::Name);
  for (const QString& name : names) pictures << dir.filePath(name);
  return pictures;
}

QCoro::Task<CameraListing> FileCameraBackend::availableCameras() {
  if (_folder.isEmpty() || !QFileInfo(_folder).isDir()) {
    co_return CameraListing{{}, QStringLiteral("The camera picture folder is missing")};
  }
  CameraListing listing;
  if (!picturesIn(_folder).isEmpty()) {
    listing.cameras.push_back({QStringLiteral("files:back"), QStringLiteral("Picture folder"),
                               CameraLensDirection::back});
  }
  // Checked apart from the main folder, so either camera can appear alone. The back one is added
  // first, and a caller taking the first entry gets it if both exist.
  if (!picturesIn(QDir(_folder).filePath(kFrontFolder)).isEmpty()) {
    listing.cameras.push_back({QStringLiteral("files:front"),
                               QStringLiteral("Picture folder (front)"),
                               CameraLensDirection::front});
  }
  co_return listing;
}

CameraController* FileCameraBackend::createController(const CameraDescription& camera,
                                                      CameraController::Settings settings,
                                                      QObject* parent) {
  // The lens direction picks the folder, not the id; an external camera plays the main folder.
  const QString folder = camera.lensDirection == CameraLensDirection::front
                             ? QDir(_folder).filePath(kFrontFolder)
                             : _folder;
  // The paths are fixed here, so files added later are not seen by this controller.
  return new FileCameraController(camera, settings, picturesIn(folder), parent);
}

bool FileCameraBackend::present() {
  return !picturesIn(_folder).isEmpty() ||
         !picturesIn(QDir(_folder).filePath(kFrontFolder)).isEmpty();
}

FileCameraController::FileCameraController(CameraDescription description, Settings settings,
                                           QStringList pictures, QObject* parent)
    : CameraController(std::move(description), settings, parent), _paths(std::move(pictures)) {
  _frames.setInterval(kFrameIntervalMs);
  connect(&_frames, &QTimer::timeout, this, &FileCameraController::tick);
}

QCoro::Task<QString> FileCameraController::initialize() {
  if (_initialized) co_return QString();
  _pictures.clear();
  // All pictures are decoded up front, turned upright by their orientation tag, so ticks and
  // captures need no decoding. Unreadable ones are skipped.
  for (const QString& path : _paths) {
    const QImage picture = capture_files::readPicture(path, true);
    if (!picture.isNull()) _pictures << picture;
  }
  // This also keeps the modulo in tick() from dividing by zero.
  if (_pictures.isEmpty()) co_return QStringLiteral("The folder holds no readable picture");
  _index = 0;
  _ticks = 0;
  _initialized = true;
  _frames.start();
  co_return QString();
}

QSize FileCameraController::previewSize() const {
  return _initialized ? _pictures.at(_index).size() : QSize();
}

QImage FileCameraController::latestFrame() const {
  return _initialized ? _pictures.at(_index) : QImage();
}

void FileCameraController::tick() {
  if (!_initialized) return;
  // At 66 ms a tick, 60 ticks make 3960 and 61 make 4026, so the picture changes on the 61st tick,
  // after about four seconds.
  if (++_ticks * kFrameIntervalMs >= kPictureIntervalMs) {
    _ticks = 0;
    // Wraps from the last picture to the first; a single picture simply stays.
    _index = (_index + 1) % _pictures.size();
  }
  emit frameReady(_pictures.at(_index));
}

// Each mode is accepted without effect, as there is no flash to control.
QCoro::Task<QString> FileCameraController::setFlashMode(FlashMode) { co_return QString(); }

QCoro::Task<CameraPicture> FileCameraController::takePicture() {
  if (!_initialized) co_return CameraPicture{{}, QStringLiteral("The camera is not ready")};
  const QString path = capture_files::newPath(QStringLiteral("CAP_"));
  // An empty path from newPath() makes writeJpeg() return false, so a missing folder is reported
  // here too.
  if (!capture_files::writeJpeg(_pictures.at(_index), path, 95)) {
    co_return CameraPicture{{}, QStringLiteral("The picture could not be written")};
  }
  co_return CameraPicture{path, {}};
}

QCoro::Task<QString> FileCameraController::dispose() {
  // The paths are kept, so a later initialize() can load the pictures again.
  _initialized = false;
  _frames.stop();
  _pictures.clear();
  co_return QString();
}

}  // namespace tellumo::app

#include "moc_file_camera.cpp"
