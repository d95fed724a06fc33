// Stills and preview of one camera on Qt Multimedia: QCamera for the device, QVideoSink for the
// preview frames, QImageCapture for the JPEG stills.
#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdlib>
#include <memory>

#include "shared/widgets/qr_scanner/native/native_camera.h"

namespace tellumo::app {

namespace {

// The format whose resolution lies nearest to `preferred` by pixel count; JPEG stills do not
// depend on it, the preview does.
QCameraFormat nearestFormat(const QCameraDevice& device, QSize preferred) {
  QCameraFormat best;
  // Negative means that no format has been seen, so the first one is taken whatever its distance.
  long long bestDistance = -1;
  const long long wanted = static_cast<long long>(preferred.width()) * preferred.height();
  for (const QCameraFormat& format : device.videoFormats()) {
    const QSize size = format.resolution();
    // For a preferred 1280x720 (921600 pixels), 640x480 is 614400 away and 1920x1080 is 1152000
    // away, so 640x480 wins. The aspect ratio plays no part.
    const long long distance =
        std::llabs(static_cast<long long>(size.width()) * size.height() - wanted);
    // Strictly less, so the first listed of several equally near formats stays.
    if (bestDistance < 0 || distance < bestDistance) {
      best = format;
      bestDistance = distance;
    }
  }
  // Still null when the device lists no formats; the constructor then leaves the camera's own
  // choice in place.
  return best;
}

// One camera feeding a preview sink and a still capture through a shared capture session. start()
// and capture() only store a callback and set the work going; Qt's signals end it through
// finishStart() and finishCapture(), which clear the callback before calling it, so that a
// repeated signal finds nothing to call.
class NativeCameraDevice final : public CameraDevice {
 public:
  NativeCameraDevice(const QCameraDevice& device, QSize preferred,
                     std::function<void(const QImage&)> onFrame)
      : _onFrame(std::move(onFrame)) {
    _camera = std::make_unique<QCamera>(device);
    const QCameraFormat format = nearestFormat(device, preferred);
    if (!format.isNull()) _camera->setCameraFormat(format);
    _capture.setFileFormat(QImageCapture::JPEG);
    _session.setCamera(_camera.get());
    _session.setImageCapture(&_capture);
    _session.setVideoSink(&_sink);
    QObject::connect(&_sink, &QVideoSink::videoFrameChanged, &_sink,
                     [this](const QVideoFrame& frame) {
                       const QImage image = frame.toImage();
                       if (image.isNull()) return;
                       // Set before the callback runs, so a preview that asks for the size while
                       // handling a frame gets that frame's size.
                       _previewSize = image.size();
                       if (_onFrame) _onFrame(image);
                     });
    QObject::connect(_camera.get(), &QCamera::activeChanged, _camera.get(), [this](bool active) {
      if (active) finishStart({});
    });
    QObject::connect(_camera.get(), &QCamera::errorOccurred, _camera.get(),
                     [this](QCamera::Error error, const QString& text) {
                       if (error == QCamera::NoError) return;
                       finishStart(text.isEmpty() ? QStringLiteral("The camera failed") : text);
                     });
    QObject::connect(&_capture, &QImageCapture::imageSaved, &_capture,
                     [this](int id, const QString& path) { finishCapture(id, path, {}); });
    QObject::connect(&_capture, &QImageCapture::errorOccurred, &_capture,
                     [this](int id, QImageCapture::Error, const QString& text) {
                       finishCapture(id, {},
                                     text.isEmpty() ? QStringLiteral("The picture failed") : text);
                     });
    // Until the first frame arrives, the size of the chosen format is the best answer
    // previewSize() has.
    if (!format.isNull()) _previewSize = format.resolution();
  }

  ~NativeCameraDevice() override {
    // Cut before stop(), whose signals would otherwise reach handlers of a device that is being
    // destroyed.
    QObject::disconnect(&_sink, nullptr, nullptr, nullptr);
    QObject::disconnect(&_capture, nullptr, nullptr, nullptr);
    QObject::disconnect(_camera.get(), nullptr, nullptr, nullptr);
    _camera->stop();
    _session.setImageCapture(nullptr);
    _session.setCamera(nullptr);
    _session.setVideoSink(nullptr);
  }

  void start(std::function<void(const QString&)> done) override {
    // Stored before the camera starts, since the signal that ends the start may come before
    // QCamera::start() returns.
    _startDone = std::move(done);
    // A camera that already runs would not signal activeChanged again, so `done` is called here,
    // before start() returns.
    if (_camera->isActive()) {
      finishStart({});
      return;
    }
    _camera->start();
  }

  QSize previewSize() const override { return _previewSize; }

  bool setFlashOff() override {
    if (!_camera->isFlashModeSupported(QCamera::FlashOff)) return false;
    _camera->setFlashMode(QCamera::FlashOff);
    return true;
  }

  void capture(const QString& path,
               std::function<void(const QString&, const QString&)> done) override {
    // One still at a time: the stored callback marks a capture in progress, and a second request
    // fails at once without disturbing the first.
    if (_captureDone) {
      done({}, QStringLiteral("A picture is already being taken"));
      return;
    }
    if (!_capture.isReadyForCapture()) {
      done({}, QStringLiteral("The camera is not ready for a picture"));
      return;
    }
    _captureDone = std::move(done);
    _captureId = _capture.captureToFile(path);
    // A negative id means that no capture was begun, so the failure is reported here. If an error
    // signal has already reported it, finishCapture() finds no callback and returns.
    if (_captureId < 0) finishCapture(_captureId, {}, _capture.errorString());
  }

 private:
  void finishStart(const QString& error) {
    if (!_startDone) return;
    auto done = std::move(_startDone);
    // A moved-from std::function has no defined content, so it is emptied explicitly. Doing so
    // before the call lets `done` call start() again without its new callback being wiped.
    _startDone = nullptr;
    done(error);
  }

  void finishCapture(int id, const QString& path, const QString& error) {
    // With capture 7 pending, a signal for 6 is ignored and one for 7 goes through; while the
    // stored id is negative, the ids are not compared.
    if (!_captureDone || (id != _captureId && _captureId >= 0)) return;
    auto done = std::move(_captureDone);
    // Cleared before the call, or a `done` that takes the next picture at once would be refused as
    // still busy.
    _captureDone = nullptr;
    done(path, error);
  }

  std::function<void(const QImage&)> _onFrame;
  std::function<void(const QString&)> _startDone;
  std::function<void(const QString&, const QString&)> _captureDone;
  int _captureId = -1;
  QSize _previewSize;
  QVideoSink _sink;
  QImageCapture _capture;
  QMediaCaptureSession _session;
  std::unique_ptr<QCamera> _camera;
};

}  // namespace

std::vector<CameraDeviceInfo> nativeListCameras() {
  std::vector<CameraDeviceInfo> cameras;
  for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
    // Stays 0 unless Qt reports a back or front face.
    int position = 0;
    if (device.position() == QCameraDevice::BackFace) position = 1;
    if (device.position() == QCameraDevice::FrontFace) position = 2;
    cameras.push_back({device.id(), device.description(), position});
  }
  return cameras;
}

CameraDevice* nativeOpenDevice(const QByteArray& id, QSize preferred,
                               std::function<void(const QImage&)> onFrame) {
  // The list is read anew on each call, so the id of a camera unplugged since it was listed gives
  // null. `onFrame` is moved at most once, as the match returns.
  for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
    if (device.id() == id) return new NativeCameraDevice(device, preferred, std::move(onFrame));
  }
  return nullptr;
}

}  // namespace tellumo::app
