#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace tellumo::app {

class CameraController;

// The live picture of a camera controller, painted by us: scaled to cover the whole widget
// (cut off at the edges, aspect kept) and, for a selfie, mirrored left to right. Repaints on
// every frame the controller delivers.
class CameraPreview final : public QWidget {
  Q_OBJECT
 public:
  explicit CameraPreview(QWidget* parent = nullptr);

  void setController(CameraController* controller);
  void setMirrored(bool mirrored);
  [[nodiscard]] bool isMirrored() const { return _mirrored; }
  [[nodiscard]] const QImage& frame() const { return _frame; }
  // Shows `frame` as if the camera had delivered it (benchmarks, screenshots).
  void showFrame(const QImage& frame);

  // Where a frame of `frame` size lands to cover `area`.
  [[nodiscard]] static QRectF coverRect(QSizeF frame, const QRectF& area);
  static void paintFrame(QPainter& painter, const QImage& frame, const QRectF& area, bool mirrored);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<CameraController> _controller;
  QImage _frame;
  bool _mirrored = false;
};

}  // namespace tellumo::app
