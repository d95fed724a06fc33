#pragma once

#include "auth/pages/driver_registration/identity_capture_page.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"

namespace tellumo::app {

class DocumentCameraSheet;
class DriverLabel;
class QuillonButton;
class QuillonTap;

// Pages 2 to 5: one document side each. The photo tile opens the camera sheet, which watches
// the camera until the presence check sees the document, counts down and takes, crops and
// uploads the photo by itself; Continue writes the photo's path and address into the record.
// Continue pressed while the upload runs waits for it. All camera and scan state lives here;
// the sheet only shows it.
class DocumentCapturePage : public IdentityCapturePage {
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
  [[nodiscard]] bool isCameraReady() const { return _isCameraReady; }
  [[nodiscard]] bool isCameraStarting() const { return _isCameraStarting; }
  [[nodiscard]] bool documentDetected() const { return _documentDetected; }
  [[nodiscard]] bool photoCaptured() const { return _photoCaptured; }
  // The upload of the photo shown is still running.
  [[nodiscard]] bool isUploading() const {
    return _uploadingPath && _uploadingPath == _capturedPhoto;
  }
  // When the next camera start comes after a failure (0: none planned).
  [[nodiscard]] int nextRetryMs() const;

  using IdentityCapturePage::t;
  [[nodiscard]] QString t(const DocumentPageTraits::Text& text) const;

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

 private:
  friend class DocumentCameraSheet;

  void _build();
  void _loadInitialData();
  void _refreshTile();
  QWidget* _buildHeader();
  QWidget* _buildPhotoCapture();

  // Camera start, scan loop and countdown (document_scan.cpp).
  QCoro::Task<void> runCameraStart() override;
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

  std::optional<QString> _capturedPhoto;
  std::optional<QString> _uploadedImageUrl;
  bool _isCameraReady = false;
  bool _isCameraStarting = false;
  bool _documentDetected = false;
  std::function<void()> _sheetRefresher;
  bool _photoCaptured = false;

  QPointer<DocumentCameraSheet> _sheet;
  std::optional<QString> _uploadingPath;
  bool _continueWaiting = false;

  QWidget* _content = nullptr;
  QuillonTap* _tile = nullptr;
  QuillonButton* _takePhoto = nullptr;
  QuillonButton* _continue = nullptr;
  QuillonButton* _back = nullptr;
};

}  // namespace tellumo::app
