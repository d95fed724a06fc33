/*
 * Declares the page that owns the state of the selfie run. The run goes from _showSelfieCamera
 * through the camera start, the face scan, the countdown and _takeSelfie to _navigateToAnalysis.
 * These steps are timers and coroutines that can outlast the sheet they began under, so they carry
 * or remember a session number and compare it before they go on. The getters expose the state they
 * leave behind.
 */
#pragma once

#include "auth/pages/driver_registration/identity_capture_page.h"

namespace tellumo::app {

class QuillonButton;
class QuillonTap;
class SelfieCameraSheet;

// Page 6: the selfie. The sheet shows the mirrored front camera behind a face oval, asks the
// presence check every two seconds for one live face, counts down from 3 (checking again at 2)
// and takes, mirrors and keeps the picture; the verification page then decides whether the
// registration goes on.
class DriverStep6FaceVerification final : public IdentityCapturePage {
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
  [[nodiscard]] bool isCameraInitialized() const { return _isCameraInitialized; }
  [[nodiscard]] bool isInitializingCamera() const { return _isInitializingCamera; }
  [[nodiscard]] bool faceDetected() const { return _faceDetected; }
  [[nodiscard]] bool isCapturing() const { return _isCapturing; }
  [[nodiscard]] bool isModalOpen() const { return _isModalOpen; }
  [[nodiscard]] double rippleValue() const;
  [[nodiscard]] double rotationValue() const;

  // Finishes when the sheet closes; a call while a sheet exists returns at once.
  QCoro::Task<void> _showSelfieCamera();

 private:
  void _setupAnimations();
  void _build();
  void _refreshTile();
  QCoro::Task<void> runCameraStart() override;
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

  // Path of the selfie taken last; emptied again when the verification does not pass.
  std::optional<QString> _selfieImage;
  bool _isCameraInitialized = false;
  bool _isInitializingCamera = false;
  // Stays true through the countdown, until _resetFaceDetection clears it.
  bool _faceDetected = false;
  // True from the finished shot to the end of the white cover and the camera's release, not while
  // the picture is being taken.
  bool _isCapturing = false;
  // Refreshes the open sheet; empty without one, so call it through _updateModal.
  std::function<void()> _modalSetState;
  bool _isModalOpen = false;

  // Turns null by itself when the sheet is deleted.
  QPointer<SelfieCameraSheet> _sheet;

  QVariantAnimation* _pulseController = nullptr;
  QVariantAnimation* _rotationController = nullptr;
  QVariantAnimation* _rippleController = nullptr;
  bool _animationsReady = false;

  QuillonTap* _tile = nullptr;
  QuillonButton* _takeSelfieButton = nullptr;
  QuillonButton* _back = nullptr;
};

}  // namespace tellumo::app
