/*
 * Runs the default camera as a live source of images on Qt Multimedia. The capture session joins
 * the camera to a video sink, and each frame that converts to an image goes to the caller's
 * callback; an error stops the camera and is passed on as text.
 */
#include "shared/widgets/qr_scanner/native/native_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>

namespace tellumo::app {

namespace {

class NativeCameraSession final : public CameraSession {
 public:
  NativeCameraSession(const QCameraDevice& device, std::function<void(const QImage&)> onFrame,
                      std::function<void(const QString&)> onFailed)
      : _onFrame(std::move(onFrame)), _onFailed(std::move(onFailed)) {
    _camera = std::make_unique<QCamera>(device);
    _session.setCamera(_camera.get());
    _session.setVideoSink(&_sink);
    // The sink is also the context object, so a frame signalled from another thread is queued to
    // the thread that created the session.
    QObject::connect(&_sink, &QVideoSink::videoFrameChanged, &_sink,
                     [this](const QVideoFrame& frame) {
                       const QImage image = frame.toImage();
                       if (!image.isNull() && _onFrame) _onFrame(image);
                     });
    QObject::connect(_camera.get(), &QCamera::errorOccurred, _camera.get(),
                     [this](QCamera::Error error, const QString& text) {
                       if (error == QCamera::NoError) return;
                       _camera->stop();
                       if (_onFailed) {
                         _onFailed(text.isEmpty() ? QStringLiteral("cameraAccessFailed") : text);
                       }
                     });
    _camera->start();
  }

  ~NativeCameraSession() override {
    // The connections are cut first, because stopping the camera can emit signals whose handlers
    // would call back into a session being destroyed.
    QObject::disconnect(&_sink, nullptr, nullptr, nullptr);
    QObject::disconnect(_camera.get(), nullptr, nullptr, nullptr);
    _camera->stop();
    _session.setCamera(nullptr);
    _session.setVideoSink(nullptr);
  }

  bool isActive() const override { return _camera->isActive(); }

 private:
  std::function<void(const QImage&)> _onFrame;
  std::function<void(const QString&)> _onFailed;
  QVideoSink _sink;
  QMediaCaptureSession _session;
  // Declared last, so destroyed first, after the destructor body has detached it from the capture
  // session.
  std::unique_ptr<QCamera> _camera;
};

}  // namespace

bool nativeCameraPresent() { return !QMediaDevices::videoInputs().isEmpty(); }

CameraSession* nativeOpenCamera(std::function<void(const QImage&)> onFrame,
                                std::function<void(const QString&)> onFailed) {
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) return nullptr;
  return new NativeCameraSession(device, std::move(onFrame), std::move(onFailed));
}

}  // namespace tellumo::app
