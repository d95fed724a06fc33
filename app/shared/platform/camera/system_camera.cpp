/*
 * Drives the system's cameras through the function table of the camera module. The backend turns
 * device entries into descriptions, and a controller opens one device, which it owns. The device
 * answers through callbacks; these queue the started and captured signals, on which the
 * initialize() and takePicture() coroutines wait. The callbacks hold a QPointer, so an answer that
 * comes after the controller is destroyed is dropped.
 */
#include "shared/platform/camera/system_camera.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "shared/platform/camera/capture_files.h"
#include "shared/widgets/qr_scanner/camera_module_api.h"
#include "shared/widgets/qr_scanner/camera_module_loader.h"

namespace tellumo::app {

QCoro::Task<CameraListing> SystemCameraBackend::availableCameras() {
  const CameraModuleApi* module = cameraModule();
  // A module that lacks this entry is treated like one that did not load.
  if (module == nullptr || module->listCameras == nullptr) {
    co_return CameraListing{{}, QStringLiteral("The camera module could not be loaded")};
  }
  CameraListing listing;
  for (const CameraDeviceInfo& info : module->listCameras()) {
    // Position 1 is the back and 2 the front; other values stay external.
    CameraLensDirection lens = CameraLensDirection::external;
    if (info.position == 1) lens = CameraLensDirection::back;
    if (info.position == 2) lens = CameraLensDirection::front;
    // The id is raw bytes while a description holds text, so it travels as hex: bytes 0A FF become
    // 0aff, and initialize() turns them back.
    listing.cameras.push_back({QString::fromLatin1(info.id.toHex()), info.name, lens});
  }
  co_return listing;
}

CameraController* SystemCameraBackend::createController(const CameraDescription& camera,
                                                        CameraController::Settings settings,
                                                        QObject* parent) {
  return new SystemCameraController(camera, settings, parent);
}

bool SystemCameraBackend::present() {
  const CameraModuleApi* module = cameraModule();
  return module != nullptr && module->cameraPresent();
}

SystemCameraController::SystemCameraController(CameraDescription description, Settings settings,
                                               QObject* parent)
    : CameraController(std::move(description), settings, parent) {}

// Defined here because the header only declares CameraDevice, and unique_ptr needs the complete
// type to delete it.
SystemCameraController::~SystemCameraController() = default;

QCoro::Task<QString> SystemCameraController::initialize() {
  if (_initialized) co_return QString();
  if (_starting) co_return QStringLiteral("The camera is already starting");
  const CameraModuleApi* module = cameraModule();
  if (module == nullptr || module->openDevice == nullptr) {
    co_return QStringLiteral("The camera module could not be loaded");
  }
  QPointer<SystemCameraController> self(this);
  _device.reset(module->openDevice(QByteArray::fromHex(description().id.toLatin1()),
                                   presetSize(settings().preset), [self](const QImage& frame) {
                                     if (!self) return;
                                     // Stored before the signal, so a slot that calls
                                     // latestFrame() gets this same frame.
                                     self->_frame = frame;
                                     emit self->frameReady(frame);
                                   }));
  if (!_device) co_return QStringLiteral("The camera is no longer there");
  // Set only once the device is open; the early returns above leave it false, so a failed attempt
  // can be repeated.
  _starting = true;
  auto waited = qCoro(this, &SystemCameraController::started);
  // Queued: the device may answer at once, before this coroutine waits for the signal.
  _device->start([self](const QString& error) {
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(), [self, error] { emit self->started(error); }, Qt::QueuedConnection);
  });
  const auto result = co_await waited;
  // The controller may have been destroyed during the wait, so no member is touched before this
  // test.
  if (!self) co_return QStringLiteral("The camera was released");
  _starting = false;
  const QString error = result;
  if (error.isEmpty()) _initialized = true;
  co_return error;
}

QSize SystemCameraController::previewSize() const {
  // Answers as soon as the device is open, even while initialize() is still waiting.
  return _device ? _device->previewSize() : QSize();
}

QCoro::Task<QString> SystemCameraController::setFlashMode(FlashMode mode) {
  if (!_device) co_return QStringLiteral("The camera is not open");
  if (mode != FlashMode::off) co_return QStringLiteral("Only the flash off is supported");
  // A camera without a flash has nothing to switch off.
  (void)_device->setFlashOff();
  co_return QString();
}

QCoro::Task<CameraPicture> SystemCameraController::takePicture() {
  if (!_initialized || !_device)
    co_return CameraPicture{{}, QStringLiteral("The camera is not ready")};
  // The captured signal does not say which request it answers, so with two captures under way both
  // would take the first result.
  if (_capturing) co_return CameraPicture{{}, QStringLiteral("A picture is already being taken")};
  const QString path = capture_files::newPath(QStringLiteral("CAP_"));
  // Checked before _capturing is set, so this failure does not block the next attempt.
  if (path.isEmpty()) co_return CameraPicture{{}, QStringLiteral("No folder for pictures")};
  _capturing = true;
  QPointer<SystemCameraController> self(this);
  auto waited = qCoro(this, &SystemCameraController::captured);
  _device->capture(path, [self](const QString& written, const QString& error) {
    if (!self) return;
    // Queuing delivers the signal in the controller's own thread, whichever thread the device
    // calls from.
    QMetaObject::invokeMethod(
        self.data(), [self, written, error] { emit self->captured(written, error); },
        Qt::QueuedConnection);
  });
  const auto result = co_await waited;
  if (!self) co_return CameraPicture{{}, QStringLiteral("The camera was released")};
  // Cleared before the error is looked at, so a failed capture still allows another.
  _capturing = false;
  // A signal with two arguments yields a tuple, while started, with one, yields the bare text.
  const auto& [written, error] = result;
  if (!error.isEmpty()) co_return CameraPicture{{}, error};
  // The device wrote the file itself, so its access is narrowed to the owner (0600) afterwards.
  QFile::setPermissions(written, QFile::ReadOwner | QFile::WriteOwner);
  co_return CameraPicture{written, {}};
}

QCoro::Task<QString> SystemCameraController::dispose() {
  _initialized = false;
  // Destroys the device. _frame stays, so latestFrame() still returns the last picture.
  _device.reset();
  co_return QString();
}

}  // namespace tellumo::app

#include "moc_system_camera.cpp"
