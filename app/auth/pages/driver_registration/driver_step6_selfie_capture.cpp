// The selfie sheet's life on page 6: camera start with retries, face scan, countdown, capture
// with its white cover, mirroring, and the verification page.
#include <QFile>
#include <QTimer>
#include <QVariantAnimation>

#include <qcoro/qcorotimer.h>

#include "auth/pages/driver_registration/driver_selfie_analysis_page.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "auth/pages/driver_registration/identity_camera_start.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "auth/pages/driver_registration/selfie_camera_sheet.h"
#include "shared/navigation/navigator.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/services/console_log.h"
#include "shared/services/gemini_document_detector.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

// Does nothing without an open sheet, so any step can call it, even _resetFaceDetection before the
// first sheet exists.
void DriverStep6FaceVerification::_updateModal() {
  if (_isModalOpen && _modalSetState) _modalSetState();
}

QCoro::Task<void> DriverStep6FaceVerification::_showSelfieCamera() {
  if (_sheet) co_return;
  _sheetLight = QuillonTheme::isLight(this);
  // Everything a former run may have left is cleared before the new sheet exists. _isModalOpen
  // falls before _resetFaceDetection, so the refresh in there does not reach an old callback.
  releaseIdentityCamera(_cameraController);
  _isCameraInitialized = false;
  _isInitializingCamera = false;
  _isModalOpen = false;
  _isCapturing = false;
  _resetFaceDetection();
  // Ends the steps still pending from an earlier run: a scan timer set under session 4 finds 5
  // when it fires and stops.
  ++_session;
  _startRetry->reset();
  _cameraError.clear();
  auto* sheet = new SelfieCameraSheet(this);
  _sheet = sheet;
  QPointer<SelfieCameraSheet> shown(sheet);
  // The callback holds a QPointer, so a late call after the sheet's deletion does nothing.
  _modalSetState = [shown] {
    if (shown) shown->refresh();
  };
  _isModalOpen = true;
  // The oval turns and ripples with the page's animations.
  connect(_rotationController, &QVariantAnimation::valueChanged, sheet, [this] { _updateModal(); });
  _rotationController->start();
  _rippleController->start();
  QPointer<DriverStep6FaceVerification> self(this);
  QuillonSheetOptions options;
  options.isDismissible = true;
  // The task is kept and awaited further down, so that the session can be noted and the camera
  // start queued while the sheet is showing.
  QCoro::Task<Json> closing = QuillonBottomSheet::show(sheet, this, options);
  const int session = _session;
  // The camera starts from the event loop, after this call has gone on to wait. The sheet may have
  // closed or a start may have begun by then, so everything is checked again.
  QTimer::singleShot(0, this, [this, session] {
    if (session == _session && _isModalOpen && !_isCameraInitialized && !_isInitializingCamera) {
      (void)runCameraStart();
    }
  });
  const Json closed = co_await closing;
  if (!self) co_return;
  // A different session means that _takeSelfie has already cleaned up, or that a newer sheet is
  // open whose state must not be cleared.
  if (session == _session) sheetClosed();
}

// Common end for a sheet the driver closes and one the capture closes. The open flag and the
// callback go first, so that _resetFaceDetection no longer refreshes the closing sheet; the raised
// session stops pending timers and awaits.
void DriverStep6FaceVerification::sheetClosed() {
  _isModalOpen = false;
  _modalSetState = nullptr;
  if (_sheet) _sheet->detachPage();
  _sheet = nullptr;
  ++_session;
  _startRetry->reset();
  releaseIdentityCamera(_cameraController);
  _isCameraInitialized = false;
  _isInitializingCamera = false;
  _rotationController->stop();
  _rippleController->stop();
  _resetFaceDetection();
  _isCapturing = false;
}

QCoro::Task<void> DriverStep6FaceVerification::runCameraStart() {
  QPointer<DriverStep6FaceVerification> self(this);
  const int session = _session;
  // Noted before the call, because _initializeFrontCamera returns at once when another start is
  // under way. Without it this call could go on to begin a second scan loop beside the first.
  const bool alreadyStarting = _isInitializingCamera;
  QCoro::Task<void> starting = _initializeFrontCamera();
  co_await starting;
  if (!self || session != _session || alreadyStarting) co_return;
  _updateModal();
  // A start that ended without an outcome leaves both the flag and the error unset, so it counts
  // neither as a success nor as a failure for the retry.
  if (_isCameraInitialized) {
    _startRetry->succeeded();
    _continuousFaceScan();
  } else if (!_cameraError.isEmpty()) {
    _startRetry->failed();
  }
}

QCoro::Task<void> DriverStep6FaceVerification::_initializeFrontCamera() {
  using Outcome = IdentityCameraStart::Outcome;
  if (_isInitializingCamera || _isCameraInitialized) co_return;
  QPointer<DriverStep6FaceVerification> self(this);
  const int session = _session;
  // Cleared so that runCameraStart judges by the error of this attempt alone.
  _cameraError.clear();
  QCoro::Task<std::optional<Outcome>> starting = startPageCamera(
      true, QPointer<QObject>(this), [self, session] { return self->_session == session; },
      {_cameraController, _cameras, _isInitializingCamera});
  const std::optional<Outcome> outcome = co_await starting;
  // No outcome: neither the ready flag nor an error text is set.
  if (!outcome) co_return;
  if (*outcome == Outcome::ready) {
    _isCameraInitialized = true;
  } else if (*outcome == Outcome::noCameras) {
    _cameraError = t("noCamerasFound", "No cameras found on this device");
  } else {
    _cameraError = t("couldNotAccessCamera", "Could not access camera. Please check permissions.");
  }
  _updateModal();
}

void DriverStep6FaceVerification::_continuousFaceScan() {
  if (!_isCameraInitialized || !_isModalOpen) return;
  const int session = _session;
  // A single shot for each scan: the next is set only after the last answer has come, so slow
  // checks do not overlap.
  QTimer::singleShot(IdentityCaptureTimings::current().scanIntervalMs, this,
                     [this, session] { (void)scanStep(session); });
}

QCoro::Task<void> DriverStep6FaceVerification::scanStep(int session) {
  if (session != _session || !_isCameraInitialized || _isCountingDown || !_cameraController ||
      !_isModalOpen) {
    co_return;
  }
  QPointer<DriverStep6FaceVerification> self(this);
  consoleLine(QStringLiteral("[Selfie] Scanning for a face..."));
  QCoro::Task<bool> checking = GeminiDocumentDetector::detectFace(_cameraController);
  const bool found = co_await checking;
  // The check takes time, and the sheet may have closed or the page gone meanwhile; all of it is
  // tested again before any member is used.
  if (!self || session != _session || !_isCameraInitialized || !_isModalOpen) co_return;
  if (found && !_faceDetected) {
    consoleLine(QStringLiteral("[Selfie] Face detected"));
    _startFaceCountdown();
    // No further scan is set here. The countdown makes its own check and restarts the scan if the
    // face is gone.
    co_return;
  }
  if (!found && _faceDetected && !_isCountingDown) {
    consoleLine(QStringLiteral("[Selfie] Face lost"));
    _resetFaceDetection();
    _continuousFaceScan();
    co_return;
  }
  if (!_isCountingDown) _continuousFaceScan();
}

// The 3 is shown before the first tick. Three ticks lead to 2, 1 and 0, and at 0 _runFaceCountdown
// takes the picture without another wait.
void DriverStep6FaceVerification::_startFaceCountdown() {
  _faceDetected = true;
  _countdown = 3;
  _isCountingDown = true;
  _updateModal();
  _runFaceCountdown();
}

void DriverStep6FaceVerification::_runFaceCountdown() {
  if (!_isCountingDown || !_isModalOpen) return;
  if (_countdown > 0) {
    const int session = _session;
    QTimer::singleShot(IdentityCaptureTimings::current().countdownTickMs, this,
                       [this, session] { (void)countdownTick(session); });
    return;
  }
  (void)_takeSelfie();
}

QCoro::Task<void> DriverStep6FaceVerification::countdownTick(int session) {
  if (session != _session || !_isCountingDown || !_isModalOpen) co_return;
  QPointer<DriverStep6FaceVerification> self(this);
  // The second look comes on the tick that would turn 2 into 1; the number stands still until the
  // answer is there.
  if (_countdown == 2 && _isCameraInitialized && _cameraController) {
    QCoro::Task<bool> checking = GeminiDocumentDetector::detectFace(_cameraController);
    const bool still = co_await checking;
    if (!self || session != _session || !_isCountingDown || !_isModalOpen) co_return;
    if (!still) {
      consoleLine(QStringLiteral("[Selfie] Face lost during the countdown"));
      _resetFaceDetection();
      _continuousFaceScan();
      co_return;
    }
  }
  --_countdown;
  consoleLine(QStringLiteral("[Selfie] Countdown: %1").arg(_countdown));
  _updateModal();
  _runFaceCountdown();
}

void DriverStep6FaceVerification::_resetFaceDetection() {
  _faceDetected = false;
  // A pending tick tests this flag too, so the countdown stops even though the session stays the
  // same.
  _isCountingDown = false;
  _countdown = 0;
  update();
  _updateModal();
}

void DriverStep6FaceVerification::captureFailed() {
  _isCapturing = false;
  _resetFaceDetection();
  TopNotification::show(this,
                        t("failedToCaptureSelfie", "Failed to capture selfie. Please try again."),
                        NotificationType::error);
  // The sheet stays open and the camera keeps running; scanning resumes after a pause unless the
  // sheet has been closed by then.
  const int session = _session;
  QTimer::singleShot(IdentityCaptureTimings::current().restartScanMs, this, [this, session] {
    if (session == _session) _continuousFaceScan();
  });
}

QCoro::Task<void> DriverStep6FaceVerification::_takeSelfie() {
  if (!_cameraController || !_isCameraInitialized) co_return;
  QPointer<DriverStep6FaceVerification> self(this);
  const int session = _session;
  // A QPointer, because closing the sheet during the shot releases the camera.
  QPointer<CameraController> controller = _cameraController;
  consoleLine(QStringLiteral("[Selfie] Taking the selfie..."));
  QCoro::Task<CameraPicture> taking = controller->takePicture();
  const CameraPicture picture = co_await taking;
  if (!self) co_return;
  if (!picture.taken()) {
    consoleLine(QStringLiteral("[Selfie] Capture error: ") + picture.error);
    // After the sheet has closed there is nothing to resume, so the error is only logged.
    if (session == _session) captureFailed();
    co_return;
  }
  // Set after the shot, so the white cover follows the picture; the pause below keeps it visible.
  _isCapturing = true;
  _updateModal();
  QCoro::Task<> pause =
      QCoro::sleepFor(std::chrono::milliseconds(IdentityCaptureTimings::current().selfieCoverMs));
  co_await pause;
  if (!self) co_return;
  const QString selfie = _flipImageHorizontally(picture.path);
  // Read before the flags below change. It decides only whether the sheet is closed here; the
  // selfie is kept either way.
  const bool stillOpen = session == _session && _isModalOpen;
  _isCameraInitialized = false;
  _updateModal();
  // The member is emptied before the wait, so no other step uses or releases this controller while
  // it shuts down.
  QPointer<CameraController> releasing = _cameraController;
  _cameraController = nullptr;
  if (releasing) {
    QCoro::Task<QString> released = releasing->dispose();
    (void)co_await released;
    // Comes before the check of the page, so the controller is deleted even if the page went away
    // during the wait.
    if (releasing) releasing->deleteLater();
    if (!self) co_return;
  }
  _isInitializingCamera = false;
  _isCapturing = false;
  // Copied because sheetClosed empties _sheet, and the sheet is still to be dismissed.
  QPointer<SelfieCameraSheet> sheet = _sheet;
  // Detached first: the sheet's closing must not undo the capture.
  _isModalOpen = false;
  _modalSetState = nullptr;
  if (stillOpen && sheet) {
    sheetClosed();
    sheet->dismiss();
  }
  _selfieImage = selfie;
  _refreshTile();
  (void)_navigateToAnalysis();
}

// Returns a usable path in each case: the mirrored file, or the original when reading or writing
// fails, so a mirroring problem does not cost the driver the shot.
QString DriverStep6FaceVerification::_flipImageHorizontally(const QString& path) {
  const QImage picture = capture_files::readPicture(path, true);
  if (picture.isNull()) {
    consoleLine(QStringLiteral("[Selfie] The picture cannot be decoded; it stays unmirrored"));
    return path;
  }
  const QString target = flippedSelfiePath(path);
  if (!capture_files::writeJpeg(picture.mirrored(true, false), target, 92)) {
    consoleLine(QStringLiteral("[Selfie] Mirroring failed; the picture stays unmirrored"));
    return path;
  }
  // The original goes only after the mirrored file is written. With equal paths this would delete
  // the new picture.
  if (target != path) QFile::remove(path);
  return target;
}

QCoro::Task<void> DriverStep6FaceVerification::_navigateToAnalysis() {
  QPointer<DriverStep6FaceVerification> self(this);
  // A copy to compare with later, as the driver may take another selfie while the verification is
  // open.
  const std::optional<QString> selfie = _selfieImage;
  if (!selfie) co_return;
  const auto recordText = [this](const char* key) -> std::optional<QString> {
    const auto it = _record->find(key);
    // A missing or non-text entry reaches the analysis page as no value, and get is used on
    // strings only.
    if (it == _record->end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  auto* analysis = new DriverSelfieAnalysisPage(
      *selfie, recordText("frontImageUrl"), recordText("backImageUrl"), recordText("firstName"),
      recordText("lastName"), recordText("birthdate"), this);
  QCoro::Task<bool> verified = DriverSelfieAnalysisPage::push(analysis, this);
  const bool passed = co_await verified;
  if (!self) co_return;
  if (passed && _selfieImage == selfie) {
    // The record gets the path and the flag only here, after a pass for this very selfie, and
    // before _onNext so the following page finds both.
    driver_record::setText(*_record, "selfieImagePath", *selfie);
    driver_record::setFlag(*_record, "faceVerified", true);
    _onNext();
    co_return;
  }
  // Without a pass the tile returns to its silhouette and the driver has to take a new selfie.
  _selfieImage.reset();
  _refreshTile();
}

}  // namespace tellumo::app
