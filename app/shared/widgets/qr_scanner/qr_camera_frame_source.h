#pragma once

#include <QPointer>

#include "shared/widgets/qr_scanner/qr_frame_source.h"

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace tellumo::app {

// The default camera through Qt Multimedia. Without any camera, start() reports failure in a
// later event-loop step, so a caller can connect first and still hear it.
class QrCameraFrameSource final : public QrFrameSource {
  Q_OBJECT
 public:
  explicit QrCameraFrameSource(QObject* parent = nullptr);
  ~QrCameraFrameSource() override;

  void start() override;
  void stop() override;
  [[nodiscard]] bool isActive() const override;

  // Whether the system offers any camera at all.
  [[nodiscard]] static bool cameraPresent();

 private:
  void onFrame(const QVideoFrame& frame);
  void fail(const QString& reason);

  QCamera* _camera = nullptr;
  QMediaCaptureSession* _session = nullptr;
  QVideoSink* _sink = nullptr;
};

}  // namespace tellumo::app
