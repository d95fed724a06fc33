/*
 * Shows the frames of a `QrFrameSource` live in a modal window and keeps the latest one as the
 * photo. The constructor starts the source; `onFrame` stores each picture and asks for a repaint.
 * `takePhoto` copies the stored frame and accepts, while `onFailed` records a reason and rejects,
 * so the result is read from `photo()` or `failure()` afterwards.
 */
#include "shared/widgets/camera_capture_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/qr_scanner/qr_frame_source.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// The root view inside the window that opens the camera: the engine's view holds it, so the
// window itself is outside its tree.
const QWidget* rootViewIn(const QWidget* window) {
  if (!window) return nullptr;
  // A window that is inside a root view already is answered by the first lookup; otherwise the
  // descendants are searched for one that is its own root.
  if (ThemeContext::rootOf(window)) return ThemeContext::rootOf(window);
  const QList<QWidget*> inside = window->findChildren<QWidget*>();
  for (QWidget* w : inside) {
    if (ThemeContext::rootOf(w) == w) return w;
  }
  return nullptr;
}

}  // namespace

CameraCaptureDialog::CameraCaptureDialog(QrFrameSource* source, QWidget* parent)
    : QDialog(parent), _source(source) {
  setModal(true);
  // Qt no longer clears the background with this attribute, so `paintEvent` has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(720, 600);
  // A top-level of its own: without the root view's theme, text scale and language it showed
  // light and in English whatever the user had chosen.
  const QWidget* root = rootViewIn(parent);
  if (root) ThemeContext::adoptRootTheme(this, root);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(root ? root : parent);
  setWindowTitle(l10n.takePhoto());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  row->setSpacing(16);
  QuillonButtonOptions cancel;
  cancel.label = l10n.cancel();
  cancel.isSecondary = true;
  cancel.onPressed = [this] { reject(); };
  row->addWidget(new QuillonButton(cancel, this));
  QuillonButtonOptions take;
  take.label = l10n.takePhoto();
  take.onPressed = [this] { takePhoto(); };
  _take = new QuillonButton(take, this);
  _take->setEnabled(false);  // nothing to keep before the first frame
  row->addWidget(_take);
  column->addLayout(row);

  _source->setParent(this);
  // Connected before `start()`, so that a signal sent while starting is not missed.
  connect(_source, &QrFrameSource::frameReady, this, &CameraCaptureDialog::onFrame);
  connect(_source, &QrFrameSource::failed, this, &CameraCaptureDialog::onFailed);
  _source->start();
}

CameraCaptureDialog::~CameraCaptureDialog() {
  // Cancel and Escape close the dialog without stopping the source, which happens here. As a child
  // it is deleted only after this body, so the pointer is still valid.
  if (_source->isActive()) _source->stop();
}

void CameraCaptureDialog::takePhoto() {
  // The button is disabled until a frame arrives, but this method is public and can be called
  // earlier.
  if (_frame.isNull()) return;
  _photo = _frame;
  _source->stop();
  accept();
}

void CameraCaptureDialog::onFrame(const QImage& frame) {
  _frame = frame;
  _take->setEnabled(true);
  update();
}

void CameraCaptureDialog::onFailed(const QString& reason) {
  _failure = reason.isEmpty() ? QStringLiteral("The camera could not be opened") : reason;
  reject();
}

void CameraCaptureDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool light = QuillonTheme::isLight(this);
  painter.fillRect(rect(), light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x0B, 0x0B, 0x0D));
  // The 88 at the bottom keep the picture clear of the buttons. At 720 by 600 the area is 680 by
  // 492, and a 1280 by 720 frame is drawn 680 by 382, centred in it.
  const QRect area = rect().adjusted(20, 20, -20, -88);
  if (_frame.isNull()) {
    painter.fillRect(area, QColor(0, 0, 0));
    return;
  }
  QSize fitted = _frame.size().scaled(area.size(), Qt::KeepAspectRatio);
  const QRect target(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, _frame);
}

}  // namespace tellumo::app

#include "moc_camera_capture_dialog.cpp"
