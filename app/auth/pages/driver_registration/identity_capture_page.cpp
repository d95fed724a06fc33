/*
 * Holds what the identity capture pages have in common: the retried camera start, the fade of the
 * page body and the repainting of the photo tile. The base class sets up the retry and the
 * animation but starts neither; derived pages supply `runCameraStart` and run the fade.
 * `IdentityPictureFace` loads a picture once and leaves the drawing to its subclass.
 */
#include "auth/pages/driver_registration/identity_capture_page.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/identity_camera_start.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

IdentityCapturePage::IdentityCapturePage(DriverRecord initialData, std::function<void()> onNext,
                                         std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      _record(std::move(initialData)),
      _onNext(std::move(onNext)),
      _onBack(std::move(onBack)) {
  // `runCameraStart` is pure virtual here, so it must not run during this constructor; the retry
  // calls it only from its timer.
  _startRetry = new CameraStartRetry([this] { (void)runCameraStart(); }, this);
  _fadeController = new QVariantAnimation(this);
  _fadeController->setStartValue(0.0);
  _fadeController->setEndValue(1.0);
  // Keeps the duration above zero even if the timings ask for no fade.
  _fadeController->setDuration(std::max(1, IdentityCaptureTimings::current().fadeMs));
  _fadeController->setEasingCurve(QEasingCurve::InOutCubic);
}

IdentityCapturePage::~IdentityCapturePage() = default;

int IdentityCapturePage::cameraFailures() const { return _startRetry->failures(); }

QString IdentityCapturePage::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

// The body stays invisible until `_fadeController` runs, so a page that calls this must also start
// the animation.
void IdentityCapturePage::fadeInBody(QWidget* body) {
  auto* fade = new QGraphicsOpacityEffect(body);
  fade->setOpacity(0);
  body->setGraphicsEffect(fade);
  connect(_fadeController, &QVariantAnimation::valueChanged, fade,
          [fade](const QVariant& value) { fade->setOpacity(value.toDouble()); });
  // Removing the effect also deletes it, which ends the connection above; from then on the body is
  // painted directly.
  connect(_fadeController, &QVariantAnimation::finished, body,
          [body] { body->setGraphicsEffect(nullptr); });
}

void IdentityCapturePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && _tileFace) _tileFace->update();
}

void IdentityPictureFace::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool light = QuillonTheme::isLight(this);
  paintFace(p, light, light ? QColor(Qt::black) : QColor(Qt::white));
}

// The old image is dropped first, so a file that cannot be read leaves an empty image and not the
// previous picture.
void IdentityPictureFace::setPicture(const std::optional<QString>& path) {
  _picture = QImage();
  _hasPicture = path.has_value();
  if (path) _picture = capture_files::readPicture(*path, true);
  update();
}

}  // namespace tellumo::app

#include "moc_identity_capture_page.cpp"
