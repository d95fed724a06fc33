// The document photo: taken at the end of the countdown, cut to the card frame, shown, and
// uploaded without a token; its path and address go into the record.
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "auth/pages/driver_registration/document_camera_sheet.h"
#include "auth/pages/driver_registration/document_capture_page.h"
#include "shared/platform/camera/camera_controller.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/services/console_log.h"
#include "shared/services/document_upload.h"
#include "shared/utils/clock.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

// Detection is reset before the banner, and scanning starts again by itself after `restartScanMs`,
// so a failed capture needs no tap from the user.
void DocumentCapturePage::captureFailed(const QString& banner) {
  _resetDetection();
  TopNotification::show(this, banner, NotificationType::error);
  // The timer compares the session number read now with the one at its end: if `_session` moved
  // from 4 to 5 meanwhile, the old timer does nothing. With `this` as its context it also dies
  // with the page.
  const int session = _session;
  QTimer::singleShot(IdentityCaptureTimings::current().restartScanMs, this, [this, session] {
    if (session == _session) _continuousScan();
  });
}

// Each wait can outlast the page, so `self` is tested after every `co_await` before a member is
// touched. A failure on the way goes through `captureFailed()`, which leads back to scanning; only
// a written cut-out reaches the upload.
QCoro::Task<void> DocumentCapturePage::_autoCapture() {
  if (!_cameraController || !_isCameraReady) co_return;
  QPointer<DocumentCapturePage> self(this);
  QPointer<CameraController> controller = _cameraController;
  consoleLine(QStringLiteral("📸 Taking the picture..."));
  QCoro::Task<QString> flash = controller->setFlashMode(FlashMode::off);
  const QString flashError = co_await flash;
  if (!self) co_return;
  // A controller that went away during the wait ends the capture like a flash error, because
  // `takePicture()` is called on it next.
  if (!flashError.isEmpty() || !controller) {
    consoleLine(QStringLiteral("❌ Capture error: ") + flashError);
    captureFailed(t(_traits.otherFailure));
    co_return;
  }
  QCoro::Task<CameraPicture> taking = controller->takePicture();
  const CameraPicture picture = co_await taking;
  if (!self) co_return;
  if (!picture.taken()) {
    consoleLine(QStringLiteral("❌ Capture error: ") + picture.error);
    captureFailed(t(_traits.otherFailure));
    co_return;
  }
  consoleLine(QStringLiteral("📸 Picture taken: ") + picture.path);
  QCoro::Task<std::optional<QString>> cropping = cropImage(picture.path);
  const std::optional<QString> cropped = co_await cropping;
  if (!self) co_return;
  if (!cropped) {
    captureFailed(t(_traits.cropFailed));
    co_return;
  }
  // Set before `refreshSheet()`, because the sheet reads `photoCaptured()` to change to its
  // success view. The pause then leaves that view on screen for `successViewMs`.
  _photoCaptured = true;
  refreshSheet();
  QCoro::Task<> pause =
      QCoro::sleepFor(std::chrono::milliseconds(IdentityCaptureTimings::current().successViewMs));
  co_await pause;
  // Left during the pause: nothing is uploaded or written.
  if (!self) co_return;
  // `uploadCapture()` later compares `_capturedPhoto` with its own path, so it has to be set
  // before the upload starts. The address of an earlier photo is dropped here, so it cannot pass
  // for the new one's.
  _capturedPhoto = *cropped;
  _uploadedImageUrl.reset();
  _resetDetection();
  _photoCaptured = false;
  _sheetRefresher = nullptr;
  if (_sheet) _sheet->dismiss();
  _refreshTile();
  QCoro::Task<void> uploading = uploadCapture(*cropped);
  co_await uploading;
}

// Writes the cut-out to a new file and leaves the picture at `picturePath` as it is. An
// undecodable picture, one too small for the frame and a failed write all give nullopt; the cause
// is logged here, so the caller only shows a banner. Nothing is awaited inside, so decoding and
// writing block the calling thread.
QCoro::Task<std::optional<QString>> DocumentCapturePage::cropImage(QString picturePath) {
  // The rectangle is taken on the pixel grid as stored.
  const QImage picture = capture_files::readPicture(picturePath, false);
  if (picture.isNull()) {
    consoleLine(QStringLiteral("❌ Crop error: the picture cannot be decoded"));
    co_return std::nullopt;
  }
  const std::optional<QRect> frame = documentCropRect(picture.size());
  if (!frame) {
    consoleLine(QStringLiteral("❌ Crop error: the picture is too small for the frame"));
    co_return std::nullopt;
  }
  consoleLine(QStringLiteral("✂️ Crop rectangle: %1, %2, %3 x %4")
                  .arg(frame->x())
                  .arg(frame->y())
                  .arg(frame->width())
                  .arg(frame->height()));
  const QString path = capture_files::newPath(QString::fromLatin1(_traits.filePrefix),
                                              QString::number(Clock::now().toMSecsSinceEpoch()));
  if (!capture_files::writeJpeg(picture.copy(*frame), path, 90)) {
    consoleLine(QStringLiteral("❌ Crop error: the cut-out cannot be written"));
    co_return std::nullopt;
  }
  consoleLine(QStringLiteral("💾 Saved: ") + path);
  co_return path;
}

// A missing or null user name is sent as "unknown" and a text goes as it stands, even when empty.
// Another type, such as the number 42, gives nullopt before anything is sent. No member is read
// after the `co_await`, so the upload can end after the page has gone.
QCoro::Task<std::optional<QString>> DocumentCapturePage::_uploadImageToServer(QString path) {
  DocumentUpload upload;
  const auto name = _record->find("username");
  if (name == _record->end() || name->is_null()) {
    upload.userName = QStringLiteral("unknown");
  } else if (name->is_string()) {
    upload.userName = QString::fromStdString(name->get<std::string>());
  } else {
    consoleLine(QStringLiteral("❌ Upload error: the user name is not a text"));
    co_return std::nullopt;
  }
  upload.path = path;
  upload.fileName = documentUploadFileName(path);
  upload.contentType = QStringLiteral("image/jpeg");
  upload.documentType = QString::fromLatin1(_traits.documentKind);
  upload.signedIn = false;
  QCoro::Task<std::optional<QString>> sent = uploadDocument(std::move(upload));
  co_return co_await sent;
}

QCoro::Task<void> DocumentCapturePage::uploadCapture(QString path) {
  QPointer<DocumentCapturePage> self(this);
  // Kept apart from the page: an address that comes back after the page went still reaches
  // the record.
  DriverRecord record = _record;
  const DocumentPageTraits& traits = _traits;
  _uploadingPath = path;
  QCoro::Task<std::optional<QString>> sending = _uploadImageToServer(path);
  const std::optional<QString> url = co_await sending;
  // Without the page there is no banner, signal or member to update, only the record held by the
  // local copy.
  if (!self) {
    const QString stored = driver_record::text(*record, traits.pathKey);
    // Writes only where the record has no path yet or already has this one. If "a.jpg" gets its
    // address late while the record names "b.jpg", the newer entry stays.
    if (url && (stored.isEmpty() || stored == path)) {
      if (traits.writesDocumentType) driver_record::setText(*record, "documentType", "id");
      driver_record::setText(*record, traits.pathKey, path);
      driver_record::setText(*record, traits.urlKey, *url);
    }
    co_return;
  }
  // A retake during the upload changes `_capturedPhoto`, and the answer for the older photo is
  // then dropped without banner or signal. `_uploadingPath` is cleared only if it still names this
  // photo, so the mark of a newer upload survives.
  const bool current = _capturedPhoto == path;
  if (_uploadingPath == path) _uploadingPath.reset();
  if (!current) co_return;
  if (!url) {
    TopNotification::show(this, t(_traits.uploadFailed), NotificationType::error);
    // The photo is given up together with the failed upload, so the page does not keep a picture
    // that has no address.
    _capturedPhoto.reset();
    _refreshTile();
    emit uploadFinished(false);
    co_return;
  }
  // The address is stored before `writeRecordKeys()` runs, and the signal comes last, when the
  // record step is done.
  _uploadedImageUrl = url;
  TopNotification::show(this, t(_traits.uploadSucceeded), NotificationType::success);
  writeRecordKeys();
  emit uploadFinished(true);
}

}  // namespace tellumo::app
