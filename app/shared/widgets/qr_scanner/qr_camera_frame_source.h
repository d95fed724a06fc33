#pragma once

#include <memory>

#include "shared/widgets/qr_scanner/qr_frame_source.h"

namespace tellumo::app {

class CameraSession;

// The default camera, through the camera module. Without any camera, start() reports failure in
// a later event-loop step, so a caller can connect first and still hear it.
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
  void fail(const QString& reason);

  std::unique_ptr<CameraSession> _session;
  // Cleared on stop: a stopped session is deleted later and says nothing more.
  std::shared_ptr<bool> _live;
};

}  // namespace tellumo::app
