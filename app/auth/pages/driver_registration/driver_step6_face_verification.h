#pragma once

#include <QPointer>

#include <QWidget>
#include "shared/platform/camera/camera_controller.h"

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "shared/platform/camera/camera_types.h"

class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class CameraController;
class CameraStartRetry;
class QuillonButton;
class QuillonTap;
class SelfieCameraSheet;

// Page 6: the selfie. The sheet shows the mirrored front camera behind a face oval, asks the
// presence check every two seconds for one live face, counts down from 3 (checking again at 2)
// and takes, mirrors and keeps the picture; the verification page then decides whether the
// registration goes on.
class DriverStep6FaceVerification final : public QWidget {
  Q_OBJECT

 public:
  DriverStep6FaceVerification(DriverRecord initialData, std::function<void()> onNext,
                              std::function<void()> onBack, QWidget* parent = nullptr);
  ~DriverStep6FaceVerification() override;

  [[nodiscard]] QuillonButton* takeSelfieButton() const { return _takeSelfieButton; }
  [[nodiscard]] QuillonButton* backButton() const { return _back; }
  [[nodiscard]] QuillonTap* selfieTile() const { return _tile; }
  [[nodiscard]] SelfieCameraSheet* sheet() const;
  [[nodiscard]] const std::optional<QString>& selfieImage() const { return _selfieImage; }
  [[nodiscard]] CameraController* cameraController() const { return _cameraController; }
  [[nodiscard]] bool isCameraInitialized() const { return _isCameraInitialized; }
  [[nodiscard]] bool isInitializingCamera() const { return _isInitializingCamera; }
  [[nodiscard]] const QString& cameraError() const { return _cameraError; }
  [[nodiscard]] bool faceDetected() const { return _faceDetected; }
  [[nodiscard]] bool isCountingDown() const { return _isCountingDown; }
  [[nodiscard]] int countdown() const { return _countdown; }
  [[nodiscard]] bool isCapturing() const { return _isCapturing; }
  [[nodiscard]] bool isModalOpen() const { return _isModalOpen; }
  [[nodiscard]] bool isLightSheet() const { return _sheetLight; }
  [[nodiscard]] int cameraFailures() const;
  [[nodiscard]] double rippleValue() const;
  [[nodiscard]] double rotationValue() const;

  [[nodiscard]] QString t(const char* key, const char* english) const;

  QCoro::Task<void> _showSelfieCamera();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _setupAnimations();
  void _build();
  void _refreshTile();
  QCoro::Task<void> runCameraStart();
  QCoro::Task<void> _initializeFrontCamera();
  void _continuousFaceScan();
  QCoro::Task<void> scanStep(int session);
  void _startFaceCountdown();
  void _runFaceCountdown();
  QCoro::Task<void> countdownTick(int session);
  void _resetFaceDetection();
  QCoro::Task<void> _takeSelfie();
  void captureFailed();
  [[nodiscard]] QString _flipImageHorizontally(const QString& path);
  QCoro::Task<void> _navigateToAnalysis();
  void _updateModal();
  void sheetClosed();

  DriverRecord _record;
  std::function<void()> _onNext;
  std::function<void()> _onBack;

  std::optional<QString> _selfieImage;
  QPointer<CameraController> _cameraController;
  bool _isCameraInitialized = false;
  std::vector<CameraDescription> _cameras;
  QString _cameraError;
  bool _isInitializingCamera = false;
  bool _faceDetected = false;
  bool _isCountingDown = false;
  int _countdown = 0;
  bool _isCapturing = false;
  std::function<void()> _modalSetState;
  bool _isModalOpen = false;

  QPointer<SelfieCameraSheet> _sheet;
  bool _sheetLight = true;
  int _session = 0;
  CameraStartRetry* _startRetry = nullptr;

  QVariantAnimation* _fadeController = nullptr;
  QVariantAnimation* _pulseController = nullptr;
  QVariantAnimation* _rotationController = nullptr;
  QVariantAnimation* _rippleController = nullptr;
  bool _animationsReady = false;

  QuillonTap* _tile = nullptr;
  QWidget* _tileFace = nullptr;
  QuillonButton* _takeSelfieButton = nullptr;
  QuillonButton* _back = nullptr;
};

}  // namespace tellumo::app
