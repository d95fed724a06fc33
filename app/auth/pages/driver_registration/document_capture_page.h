#pragma once

#include <QPointer>

#include <QWidget>
#include "shared/platform/camera/camera_controller.h"

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "shared/platform/camera/camera_types.h"

class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class CameraController;
class CameraStartRetry;
class DocumentCameraSheet;
class DriverLabel;
class QuillonButton;
class QuillonTap;

// Pages 2 to 5: one document side each. The photo tile opens the camera sheet, which watches
// the camera until the presence check sees the document, counts down and takes, crops and
// uploads the photo by itself; Continue writes the photo's path and address into the record.
// Continue pressed while the upload runs waits for it. All camera and scan state lives here;
// the sheet only shows it.
class DocumentCapturePage : public QWidget {
  Q_OBJECT

 public:
  DocumentCapturePage(int step, DriverRecord initialData, std::function<void()> onNext,
                      std::function<void()> onBack, QWidget* parent = nullptr);
  ~DocumentCapturePage() override;

  [[nodiscard]] const DocumentPageTraits& traits() const { return _traits; }
  [[nodiscard]] QuillonButton* continueButton() const { return _continue; }
  [[nodiscard]] QuillonButton* backButton() const { return _back; }
  [[nodiscard]] QuillonButton* takePhotoButton() const { return _takePhoto; }
  [[nodiscard]] QuillonTap* photoTile() const { return _tile; }
  [[nodiscard]] DocumentCameraSheet* sheet() const;

  // The page state the sheet shows.
  [[nodiscard]] const std::optional<QString>& capturedPhoto() const { return _capturedPhoto; }
  [[nodiscard]] const std::optional<QString>& uploadedImageUrl() const { return _uploadedImageUrl; }
  [[nodiscard]] CameraController* cameraController() const { return _cameraController; }
  [[nodiscard]] bool isCameraReady() const { return _isCameraReady; }
  [[nodiscard]] bool isCameraStarting() const { return _isCameraStarting; }
  [[nodiscard]] const QString& cameraError() const { return _cameraError; }
  [[nodiscard]] bool documentDetected() const { return _documentDetected; }
  [[nodiscard]] int countdown() const { return _countdown; }
  [[nodiscard]] bool isCountingDown() const { return _isCountingDown; }
  [[nodiscard]] bool photoCaptured() const { return _photoCaptured; }
  // The upload of the photo shown is still running.
  [[nodiscard]] bool isUploading() const {
    return _uploadingPath && _uploadingPath == _capturedPhoto;
  }
  [[nodiscard]] bool isLightSheet() const { return _sheetLight; }
  // The failed starts in a row and when the next one comes (0: none planned).
  [[nodiscard]] int cameraFailures() const;
  [[nodiscard]] int nextRetryMs() const;

  [[nodiscard]] QString t(const DocumentPageTraits::Text& text) const;
  [[nodiscard]] QString t(const char* key, const char* english) const;

  void _pickImage();
  // Opens the sheet and finishes when it has closed again.
  QCoro::Task<void> _showCameraBottomSheet();
  // The sheet's Retry: a start at once.
  void retryCamera();
  // The sheet's Cancel.
  void cancelSheet();
  // Continue: finishes when the page has moved on or stays.
  QCoro::Task<void> pressContinue();

 signals:
  void uploadFinished(bool succeeded);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  friend class DocumentCameraSheet;

  void _build();
  void _loadInitialData();
  void _refreshTile();
  void _setupAnimations();
  QWidget* _buildHeader();
  QWidget* _buildPhotoCapture();

  // Camera start, scan loop and countdown (document_scan.cpp).
  QCoro::Task<void> runCameraStart();
  QCoro::Task<void> _initializeCamera();
  void _continuousScan();
  QCoro::Task<void> scanStep(int session);
  void _startCountdown();
  void _runCountdownTimer();
  QCoro::Task<void> countdownTick(int session);
  void _resetDetection();
  void refreshSheet();
  void releaseCamera();
  void sheetClosed();

  // Capture, crop and upload (document_auto_capture.cpp).
  QCoro::Task<void> _autoCapture();
  void captureFailed(const QString& banner);
  [[nodiscard]] QCoro::Task<std::optional<QString>> cropImage(QString picturePath);
  [[nodiscard]] QCoro::Task<std::optional<QString>> _uploadImageToServer(QString path);
  QCoro::Task<void> uploadCapture(QString path);
  void writeRecordKeys();

  const DocumentPageTraits& _traits;
  DriverRecord _record;
  std::function<void()> _onNext;
  std::function<void()> _onBack;

  std::optional<QString> _capturedPhoto;
  std::optional<QString> _uploadedImageUrl;
  QPointer<CameraController> _cameraController;
  bool _isCameraReady = false;
  std::vector<CameraDescription> _cameras;
  QString _cameraError;
  bool _isCameraStarting = false;
  bool _documentDetected = false;
  int _countdown = 0;
  bool _isCountingDown = false;
  std::function<void()> _sheetRefresher;
  bool _photoCaptured = false;

  QPointer<DocumentCameraSheet> _sheet;
  bool _sheetLight = true;
  // Counts sheet openings and closings: a step planned for an earlier sheet does nothing.
  int _session = 0;
  CameraStartRetry* _startRetry = nullptr;
  std::optional<QString> _uploadingPath;
  bool _continueWaiting = false;

  QVariantAnimation* _fadeController = nullptr;
  QWidget* _content = nullptr;
  QuillonTap* _tile = nullptr;
  QWidget* _tileBody = nullptr;
  QuillonButton* _takePhoto = nullptr;
  QuillonButton* _continue = nullptr;
  QuillonButton* _back = nullptr;
};

}  // namespace tellumo::app
