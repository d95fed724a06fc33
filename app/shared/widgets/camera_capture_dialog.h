#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

namespace tellumo::app {

class QrFrameSource;
class QuillonButton;

// The camera window of the image picker: the live picture, "Take Photo" and "Cancel". Accepted
// with the last frame as the photo; rejected on cancel, Escape, or when the device fails (then
// `failure()` holds the reason).
class CameraCaptureDialog final : public QDialog {
  Q_OBJECT
 public:
  // Takes ownership of `source` and starts it.
  explicit CameraCaptureDialog(QrFrameSource* source, QWidget* parent = nullptr);
  ~CameraCaptureDialog() override;

  [[nodiscard]] const QImage& photo() const { return _photo; }
  [[nodiscard]] const QString& failure() const { return _failure; }
  [[nodiscard]] bool hasFrame() const { return !_frame.isNull(); }
  void takePhoto();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onFrame(const QImage& frame);
  void onFailed(const QString& reason);

  QrFrameSource* _source = nullptr;
  QuillonButton* _take = nullptr;
  QImage _frame;
  QImage _photo;
  QString _failure;
};

}  // namespace tellumo::app
