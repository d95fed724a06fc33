/*
 * Plays the logo's entrance and exit, then replaces itself with the onboarding route. Two 0..1
 * timelines drive the picture: each tick asks for a repaint, and paintEvent() derives opacity and
 * scale from their current values. Single-shot timers started in the constructor trigger the
 * haptics, the fade-out and the departure, and share one time scale with the timelines.
 */
#include "splash_screen.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

#include "shared/navigation/navigator.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_haptics.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

double& splashTimeScale() {
  static double scale = 1.0;
  return scale;
}

QString& assetsOverride() {
  static QString directory;
  return directory;
}

// At least 1 ms, even for a scale of 0.
int splashScaled(int ms) { return std::max(1, static_cast<int>(ms * splashTimeScale())); }

// Progress of an interval [begin, end] of a 0..1 timeline, eased.
double interval(double t, double begin, double end, const QEasingCurve& curve) {
  return curve.valueForProgress(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
}

QEasingCurve elasticOut() {
  QEasingCurve curve(QEasingCurve::OutElastic);
  curve.setAmplitude(1.0);
  curve.setPeriod(0.4);
  return curve;
}

}  // namespace

// Read while a SplashScreen is constructed, so it must be set before that. A scale of 0.5 puts the
// three timers at 200, 900 and 1600 ms.
void SplashScreen::setTimeScaleForTesting(double scale) { splashTimeScale() = scale; }

void SplashScreen::setAssetsDirectoryForTesting(const QString& directory) {
  assetsOverride() = directory;
}

QString SplashScreen::logoPath(bool lightBackground) {
  QString directory = assetsOverride();
  // The override wins, then the engine's directory; with neither, the path stays relative.
  if (directory.isEmpty()) {
    if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  }
  // The dark logo stands on the white background, the light one on the black.
  const QString name = lightBackground ? QStringLiteral("images/tellumo_logo_dark.png")
                                       : QStringLiteral("images/tellumo_logo_light.png");
  return directory.isEmpty() ? name : directory + QLatin1Char('/') + name;
}

SplashScreen::SplashScreen(QWidget* parent, AppSettings* settings)
    : QWidget(parent),
      _animationController(new QVariantAnimation(this)),
      _splitController(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("splash_screen"));
  AppSettings& s = settings ? *settings : AppSettings::instance();
  _light = s.isLightMode(this);
  _logo.load(logoPath(_light));

  for (QVariantAnimation* timeline : {_animationController, _splitController}) {
    timeline->setStartValue(0.0);
    timeline->setEndValue(1.0);
    connect(timeline, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }
  _animationController->setDuration(splashScaled(2000));
  _splitController->setDuration(splashScaled(1200));
  _animationController->start();
  _sinceStart.start();

  QTimer::singleShot(splashScaled(400), this, [] { QuillonHaptics::lightImpact(); });
  // By 1800 ms the fade-in (1000 ms) and the growth (1200 ms) are complete, and the exit timeline
  // ends at 3000 ms, before leave(). With `this` as context, no timer fires after the screen is
  // deleted.
  QTimer::singleShot(splashScaled(1800), this, [this] { startFadeOut(); });
  QTimer::singleShot(splashScaled(3200), this, [this] { leave(); });
}

// Runs over the first half of the entrance: at 500 ms the timeline is at 0.25, the interval at
// 0.5, and the symmetric curve gives 0.5.
double SplashScreen::fadeIn() const {
  return interval(_animationController->currentValue().toDouble(), 0.0, 0.5,
                  QEasingCurve::InOutCubic);
}

// Grows from half to full size, briefly overshooting 1 because of the elastic curve.
double SplashScreen::scale() const {
  return 0.5 +
         0.5 * interval(_animationController->currentValue().toDouble(), 0.0, 0.6, elasticOut());
}

// Done after 30% of the exit timeline, 360 ms at normal scale.
double SplashScreen::fadeOut() const {
  return 1.0 -
         interval(_splitController->currentValue().toDouble(), 0.0, 0.3, QEasingCurve::InOutCubic);
}

void SplashScreen::startFadeOut() {
  // On a busy machine the entrance may not have ticked yet; the logo the fade-out starts from is
  // the one the elapsed time gives.
  const int elapsed = static_cast<int>(
      std::min<qint64>(_sinceStart.elapsed(), _animationController->duration()));
  // Only ever moves the entrance forward, so a timeline that is on time does not jump back.
  if (_animationController->currentTime() < elapsed) _animationController->setCurrentTime(elapsed);
  _splitController->start();
  QuillonHaptics::mediumImpact();
}

void SplashScreen::leave() {
  QuillonHaptics::mediumImpact();
  if (Navigator* nav = Navigator::of(this)) nav->replaceNamed(QStringLiteral("/onboarding"));
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), _light ? Qt::white : Qt::black);
  // Without a logo the plain background remains; the timers still lead on to the next screen.
  if (_logo.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double width = 220;
  // Keeps the logo's proportions: a 440 by 220 image is drawn 220 by 110.
  const double height = width * _logo.height() / std::max(1, _logo.width());
  p.setOpacity(std::clamp(fadeIn() * fadeOut(), 0.0, 1.0));
  // The origin moves to the centre before scaling, so the logo grows around its middle.
  p.translate(rect().center());
  p.scale(scale(), scale());
  p.drawPixmap(QRectF(-width / 2, -height / 2, width, height), _logo, _logo.rect());
}

}  // namespace tellumo::app

#include "moc_splash_screen.cpp"
