#include "shared/widgets/qr_scanner/qr_camera_frame_source.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "shared/widgets/qr_scanner/camera_module_api.h"
#include "shared/widgets/qr_scanner/camera_module_loader.h"

namespace tellumo::app {

QrCameraFrameSource::QrCameraFrameSource(QObject* parent) : QrFrameSource(parent) {}

QrCameraFrameSource::~QrCameraFrameSource() { stop(); }

void QrCameraFrameSource::fail(const QString& reason) {
  // Queued: start() may run before the caller has connected to `failed`; and a failure may come
  // from inside the camera's own signal, where the session must not be deleted yet.
  QMetaObject::invokeMethod(
      this,
      [this, reason]() {
        stop();
        emit failed(reason);
      },
      Qt::QueuedConnection);
}

void QrCameraFrameSource::start() {
  if (_session) return;
  const CameraModuleApi* module = cameraModule();
  if (module == nullptr) {
    fail(QStringLiteral("cameraAccessFailed"));
    return;
  }
  QPointer<QrCameraFrameSource> self(this);
  auto live = std::make_shared<bool>(true);
  _session.reset(module->openCamera(
      [self, live](const QImage& frame) {
        if (self && *live) emit self->frameReady(frame);
      },
      [self, live](const QString& reason) {
        if (self && *live) self->fail(reason);
      }));
  if (!_session) {
    fail(QStringLiteral("noCamerasFound"));
    return;
  }
  _live = std::move(live);
}

void QrCameraFrameSource::stop() {
  if (_live) *_live = false;
  _live.reset();
  if (!_session) return;
  // Deleted later: stop() may run from inside one of the camera's own signals.
  CameraSession* session = _session.release();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [session] { delete session; }, Qt::QueuedConnection);
}

bool QrCameraFrameSource::cameraPresent() {
  const CameraModuleApi* module = cameraModule();
  return module != nullptr && module->cameraPresent();
}

bool QrCameraFrameSource::isActive() const { return _session && _session->isActive(); }

}  // namespace tellumo::app

#include "moc_qr_camera_frame_source.cpp"
