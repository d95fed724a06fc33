/*
 * Shows the live selfie camera in a bottom sheet and draws the scanning feedback over it. The
 * sheet holds no capture state of its own: refresh reads it from the page, chooses between the
 * waiting layer and the picture with its overlay, and hands the values to
 * SelfieScanOverlay::setState. The overlay compares them with the previous ones to start its digit
 * and pill animations, whose current values are read on painting. Once detachPage has cut the link
 * to the page, refresh does nothing.
 */
#include "auth/pages/driver_registration/selfie_camera_sheet.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "auth/pages/driver_registration/face_oval_painter.h"
#include "auth/pages/driver_registration/identity_capture_views.h"
#include "shared/platform/camera/camera_preview.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

SelfieScanOverlay::SelfieScanOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A new digit starts at 1.6 times its size and shrinks to normal. The elastic curve overshoots
  // its end value, so the digit swings around 1.0 before it settles.
  _digit.setStartValue(1.6);
  _digit.setEndValue(1.0);
  _digit.setDuration(500);
  _digit.setEasingCurve(QEasingCurve::OutElastic);
  QObject::connect(&_digit, &QVariantAnimation::valueChanged, this, [this] { update(); });
  _pillFade.setStartValue(0.0);
  _pillFade.setEndValue(1.0);
  _pillFade.setDuration(300);
  QObject::connect(&_pillFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void SelfieScanOverlay::setState(double rotation, double ripple, bool detected, bool capturing,
                                 int countdown, QString pill, QColor ground) {
  // Both comparisons need the previous values, so they come before the assignments below.
  // Repeating the same number does not restart the digit: 3, 3, 2 starts it twice.
  if (countdown != _countdown && countdown > 0) _digit.start();
  if (detected != _detected) {
    // If a fade is still running, start() does nothing and the new direction alone turns it round
    // from its present value, so a face that comes and goes quickly causes no jump in colour.
    _pillFade.setDirection(detected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    _pillFade.start();
  }
  _rotation = rotation;
  _ripple = ripple;
  _detected = detected;
  _capturing = capturing;
  _countdown = countdown;
  _pill = std::move(pill);
  _ground = ground;
  update();
}

void SelfieScanOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintOverlay(p, size());
}

void SelfieScanOverlay::paintOverlay(QPainter& p, QSizeF size) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area(QPointF(0, 0), size);
  // The radius is 85 % of half the longer side: an area of 400 x 600 gives 255. Beyond it the last
  // stop's colour continues, so the corners get the full 30 % black.
  QRadialGradient vignette(area.center(), 0.85 * std::max(size.width(), size.height()) / 2);
  vignette.setColorAt(0, QColor(0, 0, 0, 0));
  vignette.setColorAt(1, QColor(0, 0, 0, int(0.3 * 255)));
  p.fillRect(area, vignette);
  // The ripple is passed on only while a face is detected and no capture is running; otherwise the
  // oval gets 0.
  const FaceOvalPainter oval(_rotation, _detected && !_capturing ? _ripple : 0, _detected,
                             _capturing);
  oval.paint(p, size);
  if (_countdown > 0 && !_capturing) {
    const double scale =
        _digit.state() == QAbstractAnimation::Running ? _digit.currentValue().toDouble() : 1.0;
    QFont digits = p.font();
    // At the start of the animation 96 * 1.6 = 153.6 is cut to 153 pixels.
    digits.setPixelSize(int(96 * scale));
    digits.setWeight(QFont::Bold);
    p.setFont(digits);
    p.setPen(QColor(0x69, 0xF0, 0xAE, 110));
    // Four translucent green copies, each shifted by 2 pixels, form a halo around the white digit
    // drawn over them.
    for (const QPointF shift : {QPointF(-2, 0), QPointF(2, 0), QPointF(0, -2), QPointF(0, 2)}) {
      p.drawText(area.translated(shift), Qt::AlignCenter, QString::number(_countdown));
    }
    p.setPen(Qt::white);
    p.drawText(area, Qt::AlignCenter, QString::number(_countdown));
  }
  if (_capturing) {
    // The white cover hides the vignette and the oval. The pill is painted after it and therefore
    // stays readable during the capture.
    p.fillRect(area, Qt::white);
    const QRectF check(area.center() - QPointF(44, 44), QSizeF(88, 88));
    paintQuillonGlyph(p, QuillonGlyph::CheckCircle, check, identity_views::kScanGreen, 3);
  }
  // The pill, 20 above the bottom: dark while searching, green once a face is seen.
  const double t = _pillFade.state() == QAbstractAnimation::Running
                       ? _pillFade.currentValue().toDouble()
                       : (_detected ? 1.0 : 0.0);
  QFont font = p.font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  // The extra 56 pixels hold the text's insets, 40 on the left for the glyph and 14 on the right,
  // with 2 to spare.
  const double w = QFontMetricsF(font).horizontalAdvance(_pill) + 56;
  const QRectF pill((size.width() - w) / 2, size.height() - 20 - 40, w, 40);
  const QColor dark(0, 0, 0, int(0.6 * 255));
  const QColor green = QuillonTheme::withAlpha(identity_views::kScanGreen, 0.92);
  // Blends each channel linearly between the dark and the green pill: from 0 to 200 at t = 0.25
  // gives 50.
  const auto mix = [t](int a, int b) { return int(a + (b - a) * t); };
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(mix(dark.red(), green.red()), mix(dark.green(), green.green()),
                    mix(dark.blue(), green.blue()), mix(dark.alpha(), green.alpha())));
  p.drawRoundedRect(pill, 20, 20);
  // The glyph changes at once with the detected flag, while the ground behind it fades.
  paintQuillonGlyph(p, _detected ? QuillonGlyph::ShieldCheck : QuillonGlyph::Viewfinder,
                    QRectF(pill.left() + 14, pill.center().y() - 9, 18, 18), Qt::white);
  p.setPen(Qt::white);
  p.drawText(pill.adjusted(40, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, _pill);
  // The odd-even rule leaves just the four corners outside the rounded rectangle. Filling them
  // with the sheet's ground makes the picture look rounded, and it has to come last to cover the
  // layers beneath.
  QPainterPath ears;
  ears.setFillRule(Qt::OddEvenFill);
  ears.addRect(area);
  ears.addRoundedRect(area, 24, 24);
  p.fillPath(ears, _ground);
}

// The page must not be null here: its theme and texts are read while the sheet is built. Later
// calls allow for a page that has gone.
SelfieCameraSheet::SelfieCameraSheet(DriverStep6FaceVerification* page, QWidget* parent)
    : CameraSheetFrame(0.75, parent), _page(page) {
  setObjectName(QStringLiteral("selfie_camera_sheet"));
  const QColor ink = page->isLightSheet() ? QColor(Qt::black) : QColor(Qt::white);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(0);
  column->addWidget(new DragHandle(this));
  column->addSpacing(8);
  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  header->addStretch(1);
  header->addWidget(new DriverIconTile(QuillonGlyph::PersonCircle, 40, this));
  DriverLabel* title =
      driverLabel(page->t("takeASelfie", "Take a Selfie"), 20, 700, 1.0, this, ink);
  header->addWidget(title);
  header->addStretch(1);
  column->addLayout(header);
  column->addSpacing(6);
  DriverLabel* hint =
      driverLabel(page->t("lookDirectlyAtCamera",
                          "Look directly at the camera. Make sure your face is well lit."),
                  14, 400, 1.0, this, QuillonTheme::withAlpha(ink, 0.55));
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  column->addSpacing(14);
  _area = new QWidget(this);
  _area->setObjectName(QStringLiteral("selfie_area"));
  _preview = new CameraPreview(_area);
  _preview->setMirrored(true);
  // Later siblings lie on top, so the overlay is created after the preview. The three layers have
  // no common layout; placeLayers stretches them over the area.
  _overlay = new SelfieScanOverlay(_area);
  _waiting = new QWidget(_area);
  auto* waiting = new QVBoxLayout(_waiting);
  waiting->addStretch(1);
  _spinner = new TellumoLoadingIndicator(28, _waiting);
  waiting->addWidget(_spinner, 0, Qt::AlignHCenter);
  waiting->addSpacing(16);
  _status = driverLabel(QString(), 15, 500, 1.0, _waiting, QuillonTheme::withAlpha(ink, 0.7));
  _status->setObjectName(QStringLiteral("selfie_status"));
  _status->setAlignment(Qt::AlignCenter);
  waiting->addWidget(_status);
  waiting->addStretch(1);
  column->addWidget(_area, 1);
  fitHeight();
  // Comes last because it writes to the preview, the overlay, the waiting layer and the status
  // label created above.
  refresh();
}

void SelfieCameraSheet::detachPage() { _page = nullptr; }

const QWidget* SelfieCameraSheet::opener() const { return _page; }

void SelfieCameraSheet::placeLayers() {
  _preview->setGeometry(_area->rect());
  _overlay->setGeometry(_area->rect());
  _waiting->setGeometry(_area->rect());
}

// isHidden tells what refresh has set for this layer, even while the sheet itself is not on screen
// yet; isVisible would then be false.
bool SelfieCameraSheet::showsPreview() const { return !_preview->isHidden(); }

QString SelfieCameraSheet::statusText() const {
  return showsPreview() ? _overlay->pillText() : _status->text();
}

void SelfieCameraSheet::refresh() {
  // The pointer is null after detachPage and also once the page has been destroyed.
  if (!_page) return;
  DriverStep6FaceVerification* page = _page;
  const bool ready = page->isCameraInitialized() && page->cameraController();
  _preview->setController(ready ? page->cameraController() : nullptr);
  // During a capture the picture layers stay up even if the camera is no longer ready, so the
  // waiting layer does not replace the white cover.
  _preview->setVisible(ready || page->isCapturing());
  _overlay->setVisible(ready || page->isCapturing());
  _waiting->setVisible(!ready && !page->isCapturing());
  _status->setText(page->cameraError().isEmpty()
                       ? page->t("initializingCamera", "Initializing Camera...")
                       : page->cameraError());
  const QString pill = page->faceDetected()
                           ? page->t("faceDetectedHoldStill", "Face detected — hold still")
                           : page->t("positionYourFace", "Position your face in the oval");
  const QColor ground = page->isLightSheet() ? QColor(Qt::white) : QColor(0x08, 0x08, 0x08);
  // A countdown of 0 tells the overlay to draw no digit.
  _overlay->setState(page->rotationValue(), page->rippleValue(), page->faceDetected(),
                     page->isCapturing(), page->isCountingDown() ? page->countdown() : 0, pill,
                     ground);
  placeLayers();
}

}  // namespace tellumo::app

#include "moc_selfie_camera_sheet.cpp"
