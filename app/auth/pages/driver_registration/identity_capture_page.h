#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "shared/platform/camera/camera_controller.h"
#include "shared/platform/camera/camera_types.h"

class QPainter;
class QVariantAnimation;

namespace tellumo::app {

class CameraStartRetry;

// What the document pages and the selfie page share: the record and the pager's callbacks, the
// camera with its retried start, the countdown, the sheet's theme and session count, the fade-in
// of the page's body and its photo tile repainted on a theme change. The scan, the countdown's
// steps and the capture stay with each page.
class IdentityCapturePage : public QWidget {
  Q_OBJECT

 public:
  ~IdentityCapturePage() override;

  [[nodiscard]] CameraController* cameraController() const { return _cameraController; }
  [[nodiscard]] const QString& cameraError() const { return _cameraError; }
  [[nodiscard]] int countdown() const { return _countdown; }
  [[nodiscard]] bool isCountingDown() const { return _isCountingDown; }
  [[nodiscard]] bool isLightSheet() const { return _sheetLight; }
  // The failed starts in a row.
  [[nodiscard]] int cameraFailures() const;

  [[nodiscard]] QString t(const char* key, const char* english) const;

 protected:
  IdentityCapturePage(DriverRecord initialData, std::function<void()> onNext,
                      std::function<void()> onBack, QWidget* parent);

  // One camera start; a failed one comes again through `_startRetry`.
  virtual QCoro::Task<void> runCameraStart() = 0;
  // `body` starts transparent and comes in with `_fadeController`; the effect goes at the end.
  void fadeInBody(QWidget* body);

  void changeEvent(QEvent* event) override;

  DriverRecord _record;
  std::function<void()> _onNext;
  std::function<void()> _onBack;

  QPointer<CameraController> _cameraController;
  std::vector<CameraDescription> _cameras;
  QString _cameraError;
  bool _isCountingDown = false;
  int _countdown = 0;

  bool _sheetLight = true;
  // Counts sheet openings and closings: a step planned for an earlier sheet does nothing.
  int _session = 0;
  CameraStartRetry* _startRetry = nullptr;

  QVariantAnimation* _fadeController = nullptr;
  // The photo tile's face, repainted when the theme changes.
  QWidget* _tileFace = nullptr;
};

// A photo tile's face: empty, or the captured picture as it was taken.
class IdentityPictureFace : public QWidget {
 public:
  explicit IdentityPictureFace(QWidget* parent) : QWidget(parent) {}

  // A path whose file is gone still counts as a picture (nothing is drawn for it).
  void setPicture(const std::optional<QString>& path);
  [[nodiscard]] bool hasPicture() const { return _hasPicture; }

 protected:
  [[nodiscard]] const QImage& picture() const { return _picture; }
  // The face on an antialiased painter; `ink` is black on the light theme, white on the dark.
  virtual void paintFace(QPainter& p, bool light, const QColor& ink) = 0;

 private:
  void paintEvent(QPaintEvent* event) final;

  QImage _picture;
  bool _hasPicture = false;
};

}  // namespace tellumo::app
