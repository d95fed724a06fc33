/*
 * Builds the selfie page and paints its tile, which shows either a pulsing silhouette or the
 * picture taken. The constructor creates the animations first, then the widgets that listen to
 * them, and last hands the current selfie to the tile. Tile and button both open the camera sheet
 * through _showSelfieCamera. The pulse runs from the building of the page on, while the rotation
 * and the ripple are only prepared here and start with the sheet.
 */
#include "auth/pages/driver_registration/driver_step6_face_verification.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <numbers>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "auth/pages/driver_registration/selfie_camera_sheet.h"
#include "shared/platform/camera/camera_preview.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace {

// The selfie tile: a pulsing face silhouette with its two texts, or the selfie with "Retake".
class SelfieTileFace final : public IdentityPictureFace {
 public:
  // The page serves only for its translated texts, which are looked up at every paint, so the
  // pointer has to stay valid as long as the tile can paint.
  SelfieTileFace(const DriverStep6FaceVerification* page, QWidget* parent)
      : IdentityPictureFace(parent), _page(page) {}

  void setPulse(double pulse) {
    _pulse = pulse;
    // The pulse animation keeps running behind a picture; the value is stored, but a repaint would
    // change nothing there.
    if (!hasPicture()) update();
  }

 protected:
  void paintFace(QPainter& p, bool /*light*/, const QColor& ink) override {
    QPainterPath box;
    // The half pixel inset puts the middle of the 1 pixel border on pixel centres, so it is
    // neither blurred nor cut at the widget's edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    QColor ground = ink;
    ground.setAlphaF(0.04);
    p.fillPath(box, ground);
    QColor border = ink;
    border.setAlphaF(0.1);
    p.setPen(QPen(border, 1));
    p.drawPath(box);
    if (hasPicture()) {
      // Save and restore keep the clip and the smoothing to the picture; the badge is drawn
      // without them.
      p.save();
      p.setClipPath(box);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // With a null image only the ground and the badge appear, so the driver still sees the offer
      // to retake.
      if (!picture().isNull()) {
        p.drawImage(CameraPreview::coverRect(picture().size(), rect()), picture());
      }
      p.restore();
      const QString retake = _page->t("retake", "Retake");
      QFont font = p.font();
      font.setPixelSize(13);
      font.setWeight(QFont::DemiBold);
      p.setFont(font);
      // The text starts 32 pixels in (10 margin, 18 glyph, 4 gap) and ends 10 before the right
      // edge. That makes 42, and the other 2 are slack: a text 50 wide gets a badge of 94 and a
      // text area of 52.
      const double w = QFontMetricsF(font).horizontalAdvance(retake) + 44;
      const QRectF badge(width() - 14 - w, height() - 14 - 32, w, 32);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 180));
      p.drawRoundedRect(badge, 16, 16);
      paintQuillonGlyph(p, QuillonGlyph::CameraSwitch,
                        QRectF(badge.left() + 10, badge.top() + 7, 18, 18), Qt::white);
      p.setPen(Qt::white);
      p.drawText(badge.adjusted(32, 0, -10, 0), Qt::AlignVCenter, retake);
      return;
    }
    const QPointF centre(width() / 2.0, 96);
    // At pulse 0.8 the radius is 35.2, at 1.0 it is 44. The halo then reaches 58 from the centre
    // at 96, so it ends at 154, above the title at 168.
    const double r = 44 * _pulse;
    QColor halo = ink;
    halo.setAlphaF(0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, r + 14, r + 14);
    QColor glyph = ink;
    glyph.setAlphaF(0.55);
    paintQuillonGlyph(p, QuillonGlyph::PersonCircle,
                      QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), glyph);
    QFont title = p.font();
    title.setPixelSize(18);
    title.setWeight(QFont::Bold);
    p.setFont(title);
    p.setPen(ink);
    p.drawText(QRectF(16, 168, width() - 32, 26), Qt::AlignCenter,
               _page->t("takeASelfie", "Take a Selfie"));
    QFont hint = p.font();
    hint.setPixelSize(14);
    // The painter still holds the bold title font that this one was copied from, so the weight
    // must be set back.
    hint.setWeight(QFont::Normal);
    p.setFont(hint);
    QColor hintColor = ink;
    hintColor.setAlphaF(0.55);
    p.setPen(hintColor);
    p.drawText(QRectF(32, 198, width() - 64, 44), Qt::AlignHCenter | Qt::TextWordWrap,
               _page->t("selfieInstructions",
                        "Tap to open the camera and take a clear selfie for face matching"));
  }

 private:
  const DriverStep6FaceVerification* _page;
  double _pulse = 1;
};

// Returns the animation stopped; the caller starts it, and the parent owns it. With a loop count
// of -1 it runs until stopped, jumping from the end value to the start value at each turn.
QVariantAnimation* repeatingAnimation(QObject* parent, double from, double to, int ms,
                                      QEasingCurve curve) {
  auto* animation = new QVariantAnimation(parent);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(ms);
  animation->setEasingCurve(curve);
  animation->setLoopCount(-1);
  return animation;
}

}  // namespace

DriverStep6FaceVerification::DriverStep6FaceVerification(DriverRecord initialData,
                                                         std::function<void()> onNext,
                                                         std::function<void()> onBack,
                                                         QWidget* parent)
    : IdentityCapturePage(std::move(initialData), std::move(onNext), std::move(onBack), parent) {
  // The order is fixed: _build connects and starts _pulseController, and _refreshTile uses the
  // _tileFace that _build stores.
  _setupAnimations();
  _build();
  _refreshTile();
}

DriverStep6FaceVerification::~DriverStep6FaceVerification() {
  // The sheet was given this page and may still be open, so it is cut off before the page's
  // members go.
  if (_sheet) _sheet->detachPage();
  releaseIdentityCamera(_cameraController);
}

double DriverStep6FaceVerification::rippleValue() const {
  return _rippleController->currentValue().toDouble();
}

double DriverStep6FaceVerification::rotationValue() const {
  return _rotationController->currentValue().toDouble();
}

void DriverStep6FaceVerification::_setupAnimations() {
  // Forwards and backwards: one loop of 3 s is two runs of 1.5 s.
  _pulseController = new QVariantAnimation(this);
  _pulseController->setDuration(3000);
  // Equal values at both ends avoid a jump when the loop starts over. The easing covers the whole
  // 3 s: at 750 ms the curve stands near 0.15, which gives a pulse of about 0.86.
  _pulseController->setKeyValueAt(0, 0.8);
  _pulseController->setKeyValueAt(0.5, 1.0);
  _pulseController->setKeyValueAt(1, 0.8);
  _pulseController->setEasingCurve(QEasingCurve::InOutSine);
  _pulseController->setLoopCount(-1);
  // A full turn ends at the angle where it began, so with a linear curve the restart cannot be
  // seen.
  _rotationController =
      repeatingAnimation(this, 0.0, 2 * std::numbers::pi, 3000, QEasingCurve::Linear);
  _rippleController = repeatingAnimation(this, 0.0, 1.0, 1800, QEasingCurve::OutCubic);
  _animationsReady = true;
}

void DriverStep6FaceVerification::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  fadeInBody(body);
  QVBoxLayout* column = frame->column();
  column->addSpacing(12);
  // With the fallback texts this reads "Step 6 of 10 — AI Verification"; both numbers are fixed in
  // the code, not counted.
  const QString stepLine = t("stepXofY", "Step") + QStringLiteral(" 6 ") + t("ofLabel", "of") +
                           QStringLiteral(" 10 — ") + t("aiVerificationLabel", "AI Verification");
  column->addWidget(driverHeader(QuillonGlyph::ShieldCheck,
                                 t("identityVerification", "Identity Verification"), stepLine,
                                 body));
  column->addSpacing(10);
  DriverLabel* explain = driverLabel(
      t("weVerifyYourIdentity", "We use AI to verify your identity matches your documents."), 15,
      400, 0.65, body);
  explain->setAlignment(Qt::AlignCenter);
  column->addWidget(explain);
  column->addSpacing(28);
  auto* face = new SelfieTileFace(this, nullptr);
  _tileFace = face;
  QuillonTapOptions options;
  // The task is not awaited: the sheet's run goes on by itself after the tap handler returns.
  options.onTap = [this] { (void)_showSelfieCamera(); };
  options.borderRadius = 24;
  _tile = new QuillonTap(face, options);
  _tile->setObjectName(QStringLiteral("selfie_tile"));
  _tile->setFixedHeight(280);
  column->addWidget(_tile);
  // With the face as context the connection ends when the face is destroyed, so the captured
  // pointer is not used after that.
  connect(_pulseController, &QVariantAnimation::valueChanged, face,
          [face](const QVariant& value) { face->setPulse(value.toDouble()); });
  column->addStretch(1);
  column->addSpacing(32);
  _back = driverBackButton([this] { _onBack(); }, nullptr, 52);
  _takeSelfieButton = driverPrimaryButton(
      t("takeASelfie", "Take a Selfie"), QuillonGlyph::Camera,
      [this] { (void)_showSelfieCamera(); }, body);
  _takeSelfieButton->setObjectName(QStringLiteral("take_selfie_button"));
  column->addLayout(driverButtonRow(_back, _takeSelfieButton));
  _fadeController->start();
  _pulseController->start();
}

void DriverStep6FaceVerification::_refreshTile() {
  // The cast relies on _build, which stores a SelfieTileFace in _tileFace. An empty _selfieImage
  // is passed on as well, after a failed verification for example.
  static_cast<SelfieTileFace*>(_tileFace)->setPicture(_selfieImage);
}

// Defined here because the header only forward declares the sheet, and turning the QPointer into a
// plain pointer needs the complete type.
SelfieCameraSheet* DriverStep6FaceVerification::sheet() const { return _sheet; }

}  // namespace tellumo::app

#include "moc_driver_step6_face_verification.cpp"
