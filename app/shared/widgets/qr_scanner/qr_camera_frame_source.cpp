#include "shared/widgets/qr_scanner/qr_camera_frame_source.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMetaObject>
#include <QVideoFrame>
#include <QVideoSink>

namespace tellumo::app {

QrCameraFrameSource::QrCameraFrameSource(QObject* parent) : QrFrameSource(parent) {}

QrCameraFrameSource::~QrCameraFrameSource() { stop(); }

void QrCameraFrameSource::fail(const QString& reason) {
  // Queued: start() may run before the caller has connected to `failed`.
  QMetaObject::invokeMethod(
      this, [this, reason]() { emit failed(reason); }, Qt::QueuedConnection);
}

void QrCameraFrameSource::start() {
  if (_camera) return;
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) {
    fail(QStringLiteral("noCamerasFound"));
    return;
  }
  _camera = new QCamera(device, this);
  _session = new QMediaCaptureSession(this);
  _sink = new QVideoSink(this);
  _session->setCamera(_camera);
  _session->setVideoSink(_sink);
  connect(_sink, &QVideoSink::videoFrameChanged, this, &QrCameraFrameSource::onFrame);
  connect(_camera, &QCamera::errorOccurred, this,
          [this](QCamera::Error error, const QString& text) {
            if (error == QCamera::NoError) return;
            stop();
            emit failed(text.isEmpty() ? QStringLiteral("cameraAccessFailed") : text);
          });
  _camera->start();
}

void QrCameraFrameSource::stop() {
  if (!_camera) return;
  _camera->stop();
  // Deleted later: stop() may run from inside one of the camera's own signals.
  _camera->deleteLater();
  _session->deleteLater();
  _sink->deleteLater();
  _camera = nullptr;
  _session = nullptr;
  _sink = nullptr;
}

bool QrCameraFrameSource::cameraPresent() { return !QMediaDevices::videoInputs().isEmpty(); }

bool QrCameraFrameSource::isActive() const { return _camera && _camera->isActive(); }

void QrCameraFrameSource::onFrame(const QVideoFrame& frame) {
  const QImage image = frame.toImage();
  if (!image.isNull()) emit frameReady(image);
}

}  // namespace tellumo::app
