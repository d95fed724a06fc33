#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "auth/pages/driver_registration/identity_capture_views.h"

namespace tellumo::app {

class CameraPreview;
class DriverLabel;
class DriverStep6FaceVerification;
class TellumoLoadingIndicator;

// Over the selfie camera's picture: the vignette, the face oval, the countdown digit, the white
// capture cover and the status pill.
class SelfieScanOverlay final : public QWidget {
 public:
  explicit SelfieScanOverlay(QWidget* parent);
  void setState(double rotation, double ripple, bool detected, bool capturing, int countdown,
                QString pill, QColor ground);
  [[nodiscard]] const QString& pillText() const { return _pill; }
  void paintOverlay(QPainter& p, QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _rotation = 0;
  double _ripple = 0;
  bool _detected = false;
  bool _capturing = false;
  int _countdown = 0;
  QString _pill;
  QColor _ground = Qt::white;
  QVariantAnimation _digit;
  QVariantAnimation _pillFade;
};

// The selfie sheet: header, hint and the camera area, which shows the spinner with the start's
// text or error until the camera runs, then the mirrored picture under the face oval.
class SelfieCameraSheet final : public identity_views::CameraSheetFrame {
  Q_OBJECT
 public:
  explicit SelfieCameraSheet(DriverStep6FaceVerification* page, QWidget* parent = nullptr);

  void refresh();
  void detachPage();

  [[nodiscard]] CameraPreview* preview() const { return _preview; }
  [[nodiscard]] SelfieScanOverlay* overlay() const { return _overlay; }
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] bool showsPreview() const;


 protected:
  [[nodiscard]] const QWidget* opener() const override;
  void placeLayers() override;

 private:

  QPointer<DriverStep6FaceVerification> _page;
  QWidget* _area = nullptr;
  CameraPreview* _preview = nullptr;
  SelfieScanOverlay* _overlay = nullptr;
  QWidget* _waiting = nullptr;
  DriverLabel* _status = nullptr;
  TellumoLoadingIndicator* _spinner = nullptr;
};

}  // namespace tellumo::app
