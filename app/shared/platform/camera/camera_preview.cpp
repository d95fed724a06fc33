/*
 * Holds the newest frame and paints it over the whole widget. A controller's frames arrive in
 * showFrame(), which stores them and requests a repaint; paintEvent() then draws through the
 * static paintFrame(), which depends on no widget state.
 */
#include "shared/platform/camera/camera_preview.h"

#include <QPainter>

#include "shared/platform/camera/camera_controller.h"

namespace tellumo::app {

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so each paint must fill the whole widget; the black fill
  // in paintFrame() does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreview::setController(CameraController* controller) {
  if (_controller == controller) return;
  if (_controller) disconnect(_controller, nullptr, this, nullptr);
  _controller = controller;
  // Starts with the controller's last frame, so the view need not wait for the next one.
  _frame = controller ? controller->latestFrame() : QImage();
  if (controller)
    connect(controller, &CameraController::frameReady, this, &CameraPreview::showFrame);
  update();
}

void CameraPreview::setMirrored(bool mirrored) {
  if (_mirrored == mirrored) return;
  _mirrored = mirrored;
  update();
}

void CameraPreview::showFrame(const QImage& frame) {
  _frame = frame;
  update();
}

QRectF CameraPreview::coverRect(QSizeF frame, const QRectF& area) {
  if (frame.isEmpty()) frame = QSizeF(1, 1);
  // A 1280 by 720 frame over a 400 by 400 area becomes about 711 by 400, with its left edge near
  // -156.
  const QSizeF covered = frame.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
  return QRectF(area.center().x() - covered.width() / 2, area.center().y() - covered.height() / 2,
                covered.width(), covered.height());
}

void CameraPreview::paintFrame(QPainter& painter, const QImage& frame, const QRectF& area,
                               bool mirrored) {
  painter.fillRect(area, Qt::black);
  if (frame.isNull()) return;
  painter.save();
  painter.setClipRect(area);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF target = coverRect(frame.size(), area);
  if (mirrored) {
    // Mirrored about the area's vertical middle.
    painter.translate(area.center().x() * 2, 0);
    // The scale acts on coordinates before the translation: in an area from 0 to 400, x = 100
    // becomes -100 and then 300.
    painter.scale(-1, 1);
  }
  painter.drawImage(target, frame);
  painter.restore();
}

void CameraPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFrame(painter, _frame, rect(), _mirrored);
}

}  // namespace tellumo::app

#include "moc_camera_preview.cpp"
