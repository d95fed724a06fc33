// The document camera sheet's life on its page: opening and closing, the camera start with its
// time limits and retries, the scan loop and the countdown.
#include <QTimer>

#include "auth/pages/driver_registration/document_camera_sheet.h"
#include "auth/pages/driver_registration/document_capture_page.h"
#include "auth/pages/driver_registration/identity_camera_start.h"
#include "shared/platform/camera/camera_controller.h"
#include "shared/services/console_log.h"
#include "shared/services/gemini_document_detector.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// Clears what an earlier sheet left behind, opens a new one and suspends until it has closed;
// sheetClosed then does the clearing up.
QCoro::Task<void> DocumentCapturePage::_showCameraBottomSheet() {
  // One sheet at a time: a second tap while it opens changes nothing.
  if (_sheet) co_return;
  _sheetLight = QuillonTheme::isLight(this);
  releaseCamera();
  _isCameraReady = false;
  _isCameraStarting = false;
  _resetDetection();
  // Timers and coroutines keep the session number they began with and give up when it has changed.
  // If this sheet opens as session 5, closing makes it 6 and the next opening 7, so a late scan
  // result from 5 cannot touch the new sheet.
  ++_session;
  _startRetry->reset();
  _cameraError.clear();
  auto* sheet = new DocumentCameraSheet(this);
  _sheet = sheet;
  QPointer<DocumentCameraSheet> shown(sheet);
  // The guarded pointer matters because the sheet may be deleted before the refresher is cleared.
  _sheetRefresher = [shown] {
    if (shown) shown->refresh();
  };
  QPointer<DocumentCapturePage> self(this);
  QuillonSheetOptions options;
  options.isDismissible = true;
  QCoro::Task<Json> closing = QuillonBottomSheet::show(sheet, this, options);
  // The first start follows the sheet's first build.
  const int session = _session;
  QTimer::singleShot(0, this, [this, session] {
    // By the time the event loop gets here the sheet may have closed, or a start may already be
    // under way, so the state is checked anew.
    if (session == _session && _sheet && !_isCameraReady && !_isCameraStarting) {
      (void)runCameraStart();
    }
  });
  const Json closed = co_await closing;
  if (!self) co_return;
  sheetClosed();
}

// The refresher goes first, so the _resetDetection at the end does not redraw a closed sheet. The
// session changes before the camera is released, so work still waiting on it stops at its next
// check.
void DocumentCapturePage::sheetClosed() {
  _sheetRefresher = nullptr;
  if (_sheet) _sheet->detachPage();
  _sheet = nullptr;
  ++_session;
  _startRetry->reset();
  releaseCamera();
  _isCameraReady = false;
  _isCameraStarting = false;
  _isCountingDown = false;
  _resetDetection();
}

// The reset still reaches the sheet, which then gets no more refreshes from here while it closes.
// The rest follows in sheetClosed once the sheet has gone.
void DocumentCapturePage::cancelSheet() {
  _resetDetection();
  _sheetRefresher = nullptr;
  if (_sheet) _sheet->dismiss();
}

void DocumentCapturePage::releaseCamera() { releaseIdentityCamera(_cameraController); }

void DocumentCapturePage::refreshSheet() {
  if (_sheetRefresher) _sheetRefresher();
}

void DocumentCapturePage::retryCamera() {
  // Drops the planned automatic retry, which would otherwise come on top of this start.
  _startRetry->cancel();
  (void)runCameraStart();
}

int DocumentCapturePage::nextRetryMs() const { return _startRetry->nextDelayMs(); }

QCoro::Task<void> DocumentCapturePage::runCameraStart() {
  QPointer<DocumentCapturePage> self(this);
  const int session = _session;
  // Read before the call, since _initializeCamera returns at once when a start is running. Only
  // the caller that began the start may plan the scan or the retry; otherwise two scan loops could
  // run side by side.
  const bool alreadyStarting = _isCameraStarting;
  QCoro::Task<void> starting = _initializeCamera();
  co_await starting;
  if (!self || session != _session) co_return;
  refreshSheet();
  if (alreadyStarting) co_return;
  if (_isCameraReady) {
    _startRetry->succeeded();
    QTimer::singleShot(IdentityCaptureTimings::current().scanStartMs, this, [this, session] {
      if (session == _session) _continuousScan();
    });
  } else if (!_cameraError.isEmpty()) {
    _startRetry->failed();
  }
}

QCoro::Task<void> DocumentCapturePage::_initializeCamera() {
  using Outcome = IdentityCameraStart::Outcome;
  if (_isCameraStarting || _isCameraReady) co_return;
  QPointer<DocumentCapturePage> self(this);
  const int session = _session;
  _cameraError.clear();
  QCoro::Task<std::optional<Outcome>> starting = startPageCamera(
      false, QPointer<QObject>(this), [self, session] { return self->_session == session; },
      {_cameraController, _cameras, _isCameraStarting});
  const std::optional<Outcome> outcome = co_await starting;
  // No outcome leaves the page not ready and the error empty, so runCameraStart plans neither a
  // scan nor a retry.
  if (!outcome) co_return;
  // Every outcome except ready sets an error text, and that text is what makes runCameraStart plan
  // the next try.
  switch (*outcome) {
    case Outcome::ready:
      _isCameraReady = true;
      refreshSheet();
      break;
    case Outcome::listingFailed:
      _cameraError =
          t("couldNotAccessCamera", "Could not access camera. Please check permissions.");
      break;
    case Outcome::noCameras:
      _cameraError = t("noCamerasFound", "No cameras found on this device");
      break;
    case Outcome::initFailed:
      _cameraError = t("cameraInitFailed", "Camera initialization failed. Please try again.");
      break;
    case Outcome::failed:
      _cameraError = t("cameraErrorRetry", "Camera error. Please try again.");
      break;
  }
}

// Plans a single check. scanStep plans the next one after its own answer is in, so slow checks do
// not pile up.
void DocumentCapturePage::_continuousScan() {
  if (!_isCameraReady) return;
  const int session = _session;
  QTimer::singleShot(IdentityCaptureTimings::current().scanIntervalMs, this,
                     [this, session] { (void)scanStep(session); });
}

QCoro::Task<void> DocumentCapturePage::scanStep(int session) {
  if (session != _session || !_isCameraReady || _isCountingDown || !_cameraController) co_return;
  QPointer<DocumentCapturePage> self(this);
  QCoro::Task<bool> checking = GeminiDocumentDetector::detectDocument(
      _cameraController, QString::fromLatin1(_traits.documentKind));
  const bool found = co_await checking;
  // The sheet may have closed or the page gone during the check, so the conditions are tested
  // again before the answer is used.
  if (!self || session != _session || !_isCameraReady) co_return;
  consoleLine(QStringLiteral("[Scan] ") + QString::fromLatin1(_traits.documentKind) +
              (found ? QStringLiteral(" detected") : QStringLiteral(" not detected")));
  // No further scan is planned here: the countdown makes its own checks and restarts the loop if
  // the document is lost.
  if (found && !_documentDetected) {
    _startCountdown();
    co_return;
  }
  if (!found && _documentDetected && !_isCountingDown) {
    _resetDetection();
    _continuousScan();
    co_return;
  }
  if (!_isCountingDown) _continuousScan();
}

void DocumentCapturePage::_startCountdown() {
  _documentDetected = true;
  _countdown = 5;
  _isCountingDown = true;
  refreshSheet();
  _runCountdownTimer();
}

// One timer per tick, planned again by countdownTick; at 0 the photo is taken instead.
void DocumentCapturePage::_runCountdownTimer() {
  if (!_isCountingDown) return;
  if (_countdown > 0) {
    const int session = _session;
    QTimer::singleShot(IdentityCaptureTimings::current().countdownTickMs, this,
                       [this, session] { (void)countdownTick(session); });
    return;
  }
  (void)_autoCapture();
}

QCoro::Task<void> DocumentCapturePage::countdownTick(int session) {
  if (session != _session || !_isCountingDown) co_return;
  QPointer<DocumentCapturePage> self(this);
  // Starting from 5, the document is checked again at 4 and at 2, and the ticks at 5, 3 and 1 just
  // count down. The number drops only after the answer, so a slow check lengthens that tick.
  if (_countdown % 2 == 0 && _isCameraReady && _cameraController) {
    QCoro::Task<bool> checking = GeminiDocumentDetector::detectDocument(
        _cameraController, QString::fromLatin1(_traits.documentKind));
    const bool still = co_await checking;
    if (!self || session != _session || !_isCountingDown) co_return;
    // Losing the document goes back to scanning, and the next sighting counts from 5 again.
    if (!still) {
      consoleLine(QStringLiteral("[Scan] Document lost during the countdown"));
      _resetDetection();
      _continuousScan();
      co_return;
    }
  }
  --_countdown;
  consoleLine(QStringLiteral("[Scan] Countdown: %1").arg(_countdown));
  refreshSheet();
  _runCountdownTimer();
}

void DocumentCapturePage::_resetDetection() {
  _documentDetected = false;
  _isCountingDown = false;
  _countdown = 0;
  refreshSheet();
}

}  // namespace tellumo::app
