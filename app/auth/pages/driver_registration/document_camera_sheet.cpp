/*
 * Shows the live camera picture with its scan overlay, and a success view once the photo is taken,
 * in a sheet that holds no capture state of its own. The state stays in the `DocumentCapturePage`:
 * `refresh()` reads it and sets every layer from it, so it has to be called after each change
 * there. Retry and Cancel go the other way, as calls to the page. Once `detachPage()` has run, the
 * sheet keeps its last look and Cancel closes it directly.
 */
#include "auth/pages/driver_registration/document_camera_sheet.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>

#include "auth/pages/driver_registration/document_capture_page.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/identity_capture_views.h"
#include "auth/pages/driver_registration/scanner_corners_painter.h"
#include "shared/platform/camera/camera_preview.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

// `page` must not be null here, since its theme, texts and traits are read while the widgets are
// built. `refresh()` comes last because it touches nearly all of them, and it gives the sheet the
// page's current state before it is first shown.
DocumentCameraSheet::DocumentCameraSheet(DocumentCapturePage* page, QWidget* parent)
    : CameraSheetFrame(0.82, parent), _page(page) {
  setObjectName(QStringLiteral("document_camera_sheet"));
  const bool light = page->isLightSheet();
  const QColor ink = light ? QColor(Qt::black) : QColor(Qt::white);
  _views = new QStackedLayout(this);

  _scanning = new QWidget(this);
  auto* column = new QVBoxLayout(_scanning);
  column->setContentsMargins(20, 8, 20, 16);
  column->setSpacing(0);
  column->addWidget(new DragHandle(_scanning));
  column->addSpacing(8);
  _title = driverLabel(page->t(page->traits().sheetTitle), 20, 700, 1.0, _scanning, ink);
  _title->setObjectName(QStringLiteral("sheet_title"));
  _title->setAlignment(Qt::AlignCenter);
  column->addWidget(_title);
  column->addSpacing(4);
  _subtitle =
      driverLabel(page->t("aiCapturesAutomatically", "AI captures automatically when ready"), 14,
                  400, 1.0, _scanning, QuillonTheme::withAlpha(ink, 0.4));
  _subtitle->setAlignment(Qt::AlignCenter);
  column->addWidget(_subtitle);
  column->addSpacing(14);

  // The layers in this area overlap and have no layout; `placeLayers()` gives them their geometry.
  // The black palette is painted only because `autoFillBackground` is on, and it shows wherever
  // the preview does not cover the area.
  _area = new QWidget(_scanning);
  _area->setObjectName(QStringLiteral("camera_area"));
  _area->setAutoFillBackground(true);
  QPalette black = _area->palette();
  black.setColor(QPalette::Window, Qt::black);
  _area->setPalette(black);
  _preview = new CameraPreview(_area);
  _spinner = new TellumoLoadingIndicator(28, _area);
  _errorBox = new QWidget(_area);
  auto* errorColumn = new QVBoxLayout(_errorBox);
  errorColumn->setContentsMargins(24, 0, 24, 0);
  errorColumn->setSpacing(12);
  // Symbol, text and Retry stand together in the middle of the area.
  errorColumn->addStretch(1);
  errorColumn->addWidget(
      new identity_views::GlyphBox(QuillonGlyph::Camera, 40, QColor(255, 255, 255, 160), _errorBox),
      0, Qt::AlignHCenter);
  // Starts empty; `refresh()` fills in the page's camera error.
  _errorLabel = driverLabel(QString(), 15, 500, 1.0, _errorBox, Qt::white);
  _errorLabel->setObjectName(QStringLiteral("camera_error"));
  _errorLabel->setAlignment(Qt::AlignCenter);
  errorColumn->addWidget(_errorLabel);
  QuillonButtonOptions retry;
  retry.label = page->t("retry", "Retry");
  // Does nothing once the page is detached, as there is no camera left to restart.
  retry.onPressed = [this] {
    if (_page) _page->retryCamera();
  };
  retry.backgroundColor = QColor(255, 255, 255, int(0.15 * 255));
  retry.foregroundColor = Qt::white;
  retry.width = 120;
  retry.height = 40;
  _retry = new QuillonButton(retry, _errorBox);
  _retry->setObjectName(QStringLiteral("retry_button"));
  errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  _overlay = new identity_views::DocumentScanOverlay(_area);
  column->addWidget(_area, 1);
  column->addSpacing(16);

  QuillonButtonOptions cancel;
  cancel.label = page->t("cancel", "Cancel");
  cancel.isSecondary = true;
  cancel.height = 50;
  cancel.width = std::numeric_limits<double>::infinity();
  // The page handles the cancelling as long as it is attached. Without it the sheet dismisses
  // itself, so the button still works.
  cancel.onPressed = [this] {
    if (_page) {
      _page->cancelSheet();
    } else {
      dismiss();
    }
  };
  _cancel = new QuillonButton(cancel, _scanning);
  _cancel->setObjectName(QStringLiteral("cancel_button"));
  column->addWidget(_cancel);
  _views->addWidget(_scanning);

  // Built once and kept in the stack beside the scanning view; `refresh()` chooses between the two
  // and starts `play()`.
  _success = new identity_views::CaptureSuccessView(page->t("photoCaptured", "Photo Captured"),
                                                    page->t("processingEllipsis", "Processing..."),
                                                    ink, this);
  _success->setObjectName(QStringLiteral("capture_success"));
  _views->addWidget(_success);
  fitHeight();
  refresh();
}

DocumentCameraSheet::~DocumentCameraSheet() = default;

// From here on `refresh()` returns at once, Retry has no effect and `opener()` gives null.
void DocumentCameraSheet::detachPage() { _page = nullptr; }

const QWidget* DocumentCameraSheet::opener() const { return _page; }

// Has to run again whenever the area may have changed size, as no layout moves these widgets. In
// an area of 300 x 200 the centre is (149, 99), so a spinner of 28 x 28 starts at (135, 85). The
// overlay is raised last to stay above the other layers.
void DocumentCameraSheet::placeLayers() {
  const QRect all = _area->rect();
  _preview->setGeometry(all);
  _overlay->setGeometry(all);
  _errorBox->setGeometry(all);
  const QSize spin = _spinner->sizeHint();
  _spinner->setGeometry(QRect(all.center() - QPoint(spin.width() / 2, spin.height() / 2), spin));
  _overlay->raise();
}

// Can be called at any time and repeatedly: it derives everything from the page and returns early
// when that is detached.
void DocumentCameraSheet::refresh() {
  if (!_page) return;
  DocumentCapturePage* page = _page;
  const bool success = page->photoCaptured();
  // Acts only on a change of view. Without this test every refresh during the success view would
  // start `play()` again.
  if (success != (_views->currentWidget() == _success)) {
    _views->setCurrentWidget(success ? _success : _scanning);
    if (success) static_cast<identity_views::CaptureSuccessView*>(_success)->play();
  }
  // Exactly one of preview, error box and spinner is shown. The ready flag without a controller
  // does not count as ready: with an error text it gives the error box, with an empty one the
  // spinner. An error text left over while the camera is ready stays hidden.
  const bool ready = page->isCameraReady() && page->cameraController();
  _preview->setController(ready ? page->cameraController() : nullptr);
  _preview->setVisible(ready);
  const bool error = !ready && !page->cameraError().isEmpty();
  _errorBox->setVisible(error);
  _errorLabel->setText(page->cameraError());
  _spinner->setVisible(!ready && !error);
  // The countdown takes precedence over a detected document: at 3 the English text is "Capturing
  // in 3...", whether or not `documentDetected()` holds.
  QString pill;
  if (page->isCountingDown()) {
    pill = page->t("capturingInCountdown", "Capturing in") + QLatin1Char(' ') +
           QString::number(page->countdown()) + QStringLiteral("...");
  } else if (page->documentDetected()) {
    pill = page->t(page->traits().detectedLabel);
  } else {
    pill = page->t("scanningEllipsis", "Scanning...");
  }
  const QColor ground = page->isLightSheet() ? QColor(Qt::white) : QColor(0x08, 0x08, 0x08);
  // The cast relies on the constructor having put a `DocumentScanOverlay` into `_overlay`. The
  // last argument spans five countdown ticks, so a tick of 1000 ms would give 5000.
  static_cast<identity_views::DocumentScanOverlay*>(_overlay)->setState(
      page->documentDetected(), page->isCountingDown(), page->countdown(), pill, ground,
      5 * IdentityCaptureTimings::current().countdownTickMs);
  placeLayers();
}

QString DocumentCameraSheet::pillText() const {
  return static_cast<identity_views::DocumentScanOverlay*>(_overlay)->pillText();
}

bool DocumentCameraSheet::showsSuccess() const { return _views->currentWidget() == _success; }
// `isHidden()` reports what `refresh()` set on the widget itself. `isVisible()` would also be
// false while the sheet is not shown or the success view covers the area.
bool DocumentCameraSheet::showsError() const { return !_errorBox->isHidden(); }
bool DocumentCameraSheet::showsSpinner() const { return !_spinner->isHidden(); }
QString DocumentCameraSheet::errorText() const { return _errorLabel->text(); }
int DocumentCameraSheet::repaintsOfFrame() const {
  return static_cast<identity_views::DocumentScanOverlay*>(_overlay)->frameRenders();
}

}  // namespace tellumo::app

#include "moc_document_camera_sheet.cpp"
