#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "shared/widgets/qr_scanner/qr_frame_source.h"

namespace tellumo::app {

class CameraController;

// The first camera of the camera layer as a frame source (the image picker's camera window).
// A failure to list, find or open a camera is reported once through `failed`.
class CameraFrameSource final : public QrFrameSource {
  Q_OBJECT
 public:
  static constexpr int kListingLimitMs = 5000;
  static constexpr int kInitLimitMs = 10000;

  explicit CameraFrameSource(QObject* parent = nullptr);
  ~CameraFrameSource() override;

  void start() override;
  void stop() override;
  [[nodiscard]] bool isActive() const override;

 private:
  QCoro::Task<void> open();
  void fail(const QString& reason);

  QPointer<CameraController> _controller;
  bool _starting = false;
  int _generation = 0;
};

}  // namespace tellumo::app
