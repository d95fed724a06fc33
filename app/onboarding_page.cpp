/*
 * Shows a three-step introduction in a pager, with a page indicator and the back and main buttons
 * below it. Buttons, indicator and mouse drags only ask the pager to move; its pageChanged signal
 * then updates the current index, relabels the buttons and replays the entrance. Two timelines,
 * the second started late by a timer, feed one function that scales the controls and passes slide
 * and scale to the current step. Finishing the last step stores the completed flag and replaces
 * the route with the login page.
 */
#include "onboarding_page.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "auth/pages/register/register_pager.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scale_effect.h"

namespace tellumo::app {

namespace {

// Also sets the indicator's count, the last-page test and the upper limit when a drag is released.
constexpr int kPages = 3;

double& onboardingTimeScale() {
  static double scale = 1.0;
  return scale;
}

// The floor of 1 ms keeps a time scale of 0 from giving a zero length; 600 ms at scale 0.5 becomes
// 300 ms.
int onboardingScaled(int ms) { return std::max(1, static_cast<int>(ms * onboardingTimeScale())); }

// The curve runs from (0, 0) to (1, 1); the arguments are its two inner control points.
QEasingCurve bezier(double x1, double y1, double x2, double y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

const QEasingCurve& easeOut() {
  static const QEasingCurve curve = bezier(0, 0, 0.58, 1);
  return curve;
}
// The second control point lies above 1, so the curve passes its end value before settling, and
// the controls grow slightly beyond full size.
const QEasingCurve& easeOutBack() {
  static const QEasingCurve curve = bezier(0.175, 0.885, 0.32, 1.275);
  return curve;
}
const QEasingCurve& easeOutCubic() {
  static const QEasingCurve curve = bezier(0.215, 0.61, 0.355, 1);
  return curve;
}

}  // namespace

// Entrance durations are read in the constructor, so set this before creating the page; page turns
// read it each time.
void OnboardingPage::setTimeScaleForTesting(double scale) { onboardingTimeScale() = scale; }

OnboardingPage::OnboardingPage(QWidget* parent, AppSettings* settings)
    : QWidget(parent),
      _settings(settings ? settings : &AppSettings::instance()),
      _pager(new RegisterPager(this)),
      _slideController(new QVariantAnimation(this)),
      _scaleController(new QVariantAnimation(this)),
      _scaleDelay(new QTimer(this)) {
  setObjectName(QStringLiteral("onboarding_page"));
  const bool light = _settings->isLightMode(this);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(16);
  for (int i = 0; i < kPages; ++i) _pager->addPage(new OnboardingStepView(i));
  // Mouse events for the pager pass through eventFilter first, which turns them into page drags.
  _pager->installEventFilter(this);
  connect(_pager, &RegisterPager::pageChanged, this, &OnboardingPage::onPageChanged);
  column->addWidget(_pager, 1);

  auto* bottom = new QWidget(this);
  bottom->setMaximumWidth(860);
  auto* bottomColumn = new QVBoxLayout(bottom);
  bottomColumn->setContentsMargins(24, 0, 24, 0);
  bottomColumn->setSpacing(16);
  auto* indicatorBox = new QWidget(bottom);
  auto* indicatorRow = new QHBoxLayout(indicatorBox);
  indicatorRow->setContentsMargins(0, 0, 0, 0);
  _indicator = new PageIndicator(
      0, kPages,
      [this](int page, int ms, const QEasingCurve& curve) {
        _pager->animateToPage(page, ms, curve);
      },
      indicatorBox);
  indicatorRow->addWidget(_indicator, 0, Qt::AlignHCenter);
  _indicatorScale = new QuillonScaleEffect(indicatorBox);
  indicatorBox->setGraphicsEffect(_indicatorScale);
  bottomColumn->addWidget(indicatorBox);

  auto* buttons = new QWidget(bottom);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(12);
  _backBox = new QWidget(buttons);
  _backBox->setFixedSize(60, 60);
  auto* backLayout = new QHBoxLayout(_backBox);
  backLayout->setContentsMargins(0, 0, 0, 0);
  // The chevron takes the page's main colour: on the nearly clear secondary look the page's
  // background colour would hardly show.
  _back = QuillonButton::icon(
      QuillonIcon{.glyph = QuillonGlyph::ChevronLeft, .color = light ? Qt::black : Qt::white},
      [this] { previousPage(); }, {.isSecondary = true, .size = 60}, _backBox);
  _back->setObjectName(QStringLiteral("back_button"));
  backLayout->addWidget(_back);
  buttonRow->addWidget(_backBox);
  _main = new QuillonButton({.label = QStringLiteral("Continue"),
                             .onPressed = [this] { nextPage(); },
                             .width = std::numeric_limits<double>::infinity(),
                             .height = 60},
                            buttons);
  _main->setObjectName(QStringLiteral("main_button"));
  buttonRow->addWidget(_main, 1);
  _rowScale = new QuillonScaleEffect(buttons);
  buttons->setGraphicsEffect(_rowScale);
  bottomColumn->addWidget(buttons);
  bottom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Centred and up to its maximum wide, so the main button fills the row.
  auto* bottomRow = new QHBoxLayout();
  bottomRow->setContentsMargins(0, 0, 0, 0);
  bottomRow->addStretch(1);
  // The large stretch gives this block nearly all the width until its 860 maximum; the side
  // stretches share the rest. In a 1000 pixel row that leaves about 70 on each side.
  bottomRow->addWidget(bottom, 1000);
  bottomRow->addStretch(1);
  column->addLayout(bottomRow);

  for (QVariantAnimation* timeline : {_slideController, _scaleController}) {
    timeline->setStartValue(0.0);
    timeline->setEndValue(1.0);
    connect(timeline, &QVariantAnimation::valueChanged, this, &OnboardingPage::applyEntrance);
  }
  // The slide starts at once and runs 600 ms; the scale waits 80 ms and runs 400 ms, so it ends
  // first, at about 480 ms.
  _slideController->setDuration(onboardingScaled(600));
  _slideController->setEasingCurve(easeOut());
  _scaleController->setDuration(onboardingScaled(400));
  _scaleController->setEasingCurve(easeOutBack());
  _scaleDelay->setSingleShot(true);
  _scaleDelay->setInterval(onboardingScaled(80));
  connect(_scaleDelay, &QTimer::timeout, _scaleController, [this] { _scaleController->start(); });

  // The calls from here on use the buttons, effects and timelines, so they must come after all of
  // those are built.
  applyTheme();
  // A change of theme in the settings recolours the page at once.
  connect(_settings, &AppSettings::changed, this, &OnboardingPage::applyTheme);
  refreshButtons();
  _startAnimations();
}

void OnboardingPage::applyTheme() {
  if (!_settings) return;
  const bool light = _settings->isLightMode(parentWidget() ? parentWidget() : nullptr);
  const QColor main = light ? Qt::black : Qt::white;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, light ? Qt::white : Qt::black);
  pal.setColor(QPalette::WindowText, main);
  setPalette(pal);
  _back->setIcon(QuillonIcon{.glyph = QuillonGlyph::ChevronLeft, .color = main});
  update();
}

// The cast holds because the constructor adds nothing but OnboardingStepView pages to the pager.
OnboardingStepView* OnboardingPage::stepView(int index) const {
  return static_cast<OnboardingStepView*>(_pager->page(index));
}

double OnboardingPage::slideValue() const { return _slideController->currentValue().toDouble(); }

double OnboardingPage::scaleValue() const {
  return 0.8 + 0.2 * _scaleController->currentValue().toDouble();
}

// Restarts the entrance from zero, even in the middle of a previous one. The delay timer is
// stopped too, or a pending shot from the last page would start the scale early. The direct
// applyEntrance call sets the starting look before the first tick, even if the resets changed no
// value.
void OnboardingPage::_startAnimations() {
  ++_entrances;
  _slideController->stop();
  _scaleController->stop();
  _scaleDelay->stop();
  _slideController->setCurrentTime(0);
  _scaleController->setCurrentTime(0);
  applyEntrance();
  _slideController->start();
  _scaleDelay->start();
}

// Runs on every tick of either timeline and reads both, so the order of their signals does not
// matter. Only the current step is updated.
void OnboardingPage::applyEntrance() {
  const double slide = slideValue();
  const double scale = scaleValue();
  _indicatorScale->setScale(scale);
  _rowScale->setScale(scale);
  if (OnboardingStepView* view = stepView(_currentIndex)) view->setEntrance(slide, scale);
}

void OnboardingPage::onPageChanged(int page) {
  // Must be set first: refreshButtons and _startAnimations both work from this index.
  _currentIndex = page;
  _indicator->setCurrentIndex(page);
  refreshButtons();
  _startAnimations();
}

void OnboardingPage::refreshButtons() {
  // The layout skips a hidden box, so on the first page the main button takes the whole row.
  _backBox->setVisible(_currentIndex > 0);
  // Edits a copy of the current options, so the press handler and size survive the label change.
  QuillonButtonOptions o = _main->options();
  if (_currentIndex == kPages - 1) {
    const AppLocalizations* l10n = AppLocalizations::of(this);
    o.label = l10n ? l10n->getStarted() : QStringLiteral("Get Started");
  } else {
    o.label = QStringLiteral("Continue");
  }
  _main->setOptions(std::move(o));
}

void OnboardingPage::showEvent(QShowEvent* event) {
  // The translations are known only once the page sits in the application.
  refreshButtons();
  QWidget::showEvent(event);
}

// The index does not change here but when the pager reports the new page; until then another press
// aims at the same target.
void OnboardingPage::nextPage() {
  if (_currentIndex < kPages - 1) {
    _pager->animateToPage(_currentIndex + 1, onboardingScaled(500), easeOutCubic());
  } else {
    _completeOnboarding();
  }
}

void OnboardingPage::previousPage() {
  if (_currentIndex > 0) _pager->animateToPage(_currentIndex - 1, onboardingScaled(500), easeOutCubic());
}

void OnboardingPage::_completeOnboarding() {
  // The flag is set before leaving, so a later start without a token opens the login page instead
  // of the introduction. Without a Navigator above, the page stays where it is.
  if (_settings) (void)_settings->setOnboardingCompleted();
  if (Navigator* nav = Navigator::of(this)) nav->replaceNamed(QStringLiteral("/login"));
}

bool OnboardingPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _pager) return QWidget::eventFilter(watched, event);
  // At least 1, because the drag distance is divided by it.
  const int width = std::max(1, _pager->width());
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      _dragging = true;
      _dragStartX = e->position().x();
      // Moves are measured from the position at the press, not from the last event, so rounding
      // does not add up.
      _dragStartPosition = _pager->position();
      _dragStartMs = QDateTime::currentMSecsSinceEpoch();
      return true;
    }
    case QEvent::MouseMove: {
      if (!_dragging) break;
      auto* e = static_cast<QMouseEvent*>(event);
      // Positions count in pages, and dragging left moves forward: from page 1, 150 pixels left on
      // a 600 pixel pager gives 1.25.
      _pager->dragTo(_dragStartPosition - (e->position().x() - _dragStartX) / width);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!_dragging) break;
      _dragging = false;
      auto* e = static_cast<QMouseEvent*>(event);
      const double dx = e->position().x() - _dragStartX;
      // At least 1 ms, so a press and release within the same millisecond cannot divide by zero.
      // The speed is the average over the whole drag.
      const double ms = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - _dragStartMs);
      const double velocity = dx / ms * 1000;  // pixels per second
      int target = static_cast<int>(std::lround(_pager->position()));
      // A quick flick turns the page even when it moved less than half a page.
      if (std::abs(velocity) > 400 && target == static_cast<int>(std::lround(_dragStartPosition))) {
        // Applies only if rounding led back to the starting page, so a flick never adds a page to
        // a drag past the middle. On a 600 pixel pager, 60 pixels left in 100 ms is -600 pixels
        // per second: position 0.1 rounds to 0, and the flick makes it 1.
        target += velocity < 0 ? 1 : -1;
      }
      // The clamp keeps a backward flick on the first page, or a forward one on the last, at that
      // page; the animation then brings the pager back into line.
      _pager->animateToPage(std::clamp(target, 0, kPages - 1), onboardingScaled(300), easeOutCubic());
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellumo::app

#include "moc_onboarding_page.cpp"
