/*
 * Wraps a child widget so that a press shrinks it and a tap runs an action. Mouse events go to the
 * gesture tracker, whose callbacks drive the animated press value and call runTap(); keys drive
 * the same value directly. Each change of that value passes through updateScale() into the
 * graphics effect on the holder. The focus ring is a sibling of the holder, so it is neither
 * scaled nor clipped with the content.
 */
#include "shared/widgets/quillon_tap.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "shared/widgets/horizontal_drag.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_focus_ring.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scale_effect.h"

namespace tellumo::app {

namespace {

// Paints the focus ring above the content; it never takes the pointer.
class FocusRingOverlay final : public QWidget {
 public:
  // Keeps a pointer to the owner's options instead of a copy. setOptions() assigns into that same
  // object, so the next paint sees the new radius.
  FocusRingOverlay(QWidget* parent, const QuillonTapOptions* options)
      : QWidget(parent), _options(options) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintQuillonFocusRing(p, this, rect(), _options->borderRadius.value_or(8));
  }

 private:
  const QuillonTapOptions* _options;
};

}  // namespace

QuillonTap::QuillonTap(QWidget* child, QuillonTapOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _holder(new QWidget(this)),
      _child(child),
      _ring(nullptr),
      _effect(new QuillonScaleEffect(this)),
      _controller(nullptr),
      _tracker(new QuillonGestureTracker(this)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The child sits in a holder because the effect applies to a whole widget with its children; set
  // on this widget, it would shrink the focus ring too.
  outer->addWidget(_holder);
  auto* inner = new QVBoxLayout(_holder);
  inner->setContentsMargins(0, 0, 0, 0);
  if (_child) inner->addWidget(_child);
  _holder->setGraphicsEffect(_effect);
  _ring = new FocusRingOverlay(this, &_options);
  _controller = new QuillonAnimatedValue(0, _options.style.durationMs, QEasingCurve::Linear, this);
  _controller->setProportional(true);
  connect(_controller, &QuillonAnimatedValue::changed, this, &QuillonTap::updateScale);
  _tracker->onTap = [this](QPointF) { runTap(); };
  _tracker->onPressCancelled = [this] { _controller->setTarget(0); };
  // Runs last because it uses the controller, effect and tracker made above.
  applyOptions();
}

// Replaces the options as a whole: a field left at its default resets the earlier setting.
void QuillonTap::setOptions(QuillonTapOptions options) {
  _options = std::move(options);
  applyOptions();
}

void QuillonTap::applyOptions() {
  _controller->setDurationMs(_options.style.durationMs);
  _effect->setClipRadius(_options.borderRadius);
  _tracker->gestures = _options.gestures;
  // Wrap tap-down: the press animation starts only when there is a tap action.
  const auto forwardDown = _options.gestures.onTapDown;
  // The tracker holds copies of the gestures, with tap-down and tap-up wrapped so that the press
  // animation runs before the caller's handler. onTap is looked up at the time of the press.
  _tracker->gestures.onTapDown = [this, forwardDown](QPointF pos) {
    if (_options.onTap) _controller->setTarget(1);
    if (forwardDown) forwardDown(pos);
  };
  const auto forwardUp = _options.gestures.onTapUp;
  _tracker->gestures.onTapUp = [this, forwardUp](QPointF pos) {
    _controller->setTarget(0);
    if (forwardUp) forwardUp(pos);
  };
  setFocusPolicy(_options.onTap ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Lists and the driver's pager leave sideways drags that start here to this box.
  const auto& g = _options.gestures;
  setProperty(kHorizontalDragProperty, static_cast<bool>(g.onHorizontalDragStart ||
                                                         g.onHorizontalDragUpdate ||
                                                         g.onHorizontalDragEnd));
  // A new radius or pressed scale must show at once, without waiting for the animation to move.
  updateScale();
}

double QuillonTap::currentScale() const {
  // The controller runs linearly and the curve is applied here. Halfway through, OutCubic gives
  // 0.875, so a pressed scale of 0.97 yields 1 - 0.03 * 0.875 = 0.97375.
  const double t = _options.style.curve.valueForProgress(_controller->value());
  return 1.0 + (_options.style.pressedScale - 1.0) * t;
}

void QuillonTap::updateScale() {
  _effect->setScale(currentScale());
  // At rest without a radius the effect is switched off, so the content paints directly instead of
  // through it.
  _effect->setEnabled(currentScale() != 1.0 || _options.borderRadius.has_value());
}

void QuillonTap::runTap() {
  if (!_options.onTap) return;
  QuillonHaptics::lightImpact();
  // The tap action may delete this widget; nothing touches members afterwards.
  const auto action = _options.onTap;
  action();
}

void QuillonTap::mousePressEvent(QMouseEvent* event) {
  _tracker->press(event);
  event->accept();
}

void QuillonTap::mouseMoveEvent(QMouseEvent* event) { _tracker->move(event); }

void QuillonTap::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left release in the Pressed phase is cancelled here. In other phases the tracker still
  // gets the release, even outside the box, so that it can finish its gesture.
  if (event->button() == Qt::LeftButton && !rect().contains(event->position().toPoint()) &&
      _tracker->phase() == QuillonGestureTracker::Phase::Pressed) {
    // Released outside: a cancelled tap, like a button.
    _tracker->cancel();
    return;
  }
  _tracker->release(event);
}

void QuillonTap::mouseDoubleClickEvent(QMouseEvent* event) { _tracker->doubleClick(event); }

// The key press only starts the shrink; the action waits for the release. Auto-repeat is filtered
// in both handlers, so holding the key gives one action.
void QuillonTap::keyPressEvent(QKeyEvent* event) {
  if (_options.onTap && !event->isAutoRepeat() &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
       event->key() == Qt::Key_Enter)) {
    _controller->setTarget(1);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QuillonTap::keyReleaseEvent(QKeyEvent* event) {
  if (_options.onTap && !event->isAutoRepeat() &&
      (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
       event->key() == Qt::Key_Enter)) {
    // The animation and the event are settled before runTap(), since the widget may be gone when
    // it returns.
    _controller->setTarget(0);
    event->accept();
    runTap();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void QuillonTap::enterEvent(QEnterEvent* event) {
  if (_options.gestures.onEnter) _options.gestures.onEnter();
  QWidget::enterEvent(event);
}

void QuillonTap::leaveEvent(QEvent* event) {
  if (_options.gestures.onExit) _options.gestures.onExit();
  QWidget::leaveEvent(event);
}

void QuillonTap::focusInEvent(QFocusEvent* event) {
  // The ring appears for focus that came from the keyboard; focus from a click leaves it hidden.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
      event->reason() == Qt::ShortcutFocusReason) {
    _ring->show();
    _ring->raise();
  }
  QWidget::focusInEvent(event);
}

void QuillonTap::focusOutEvent(QFocusEvent* event) {
  _ring->hide();
  QWidget::focusOutEvent(event);
}

void QuillonTap::resizeEvent(QResizeEvent* event) {
  // The ring is in no layout, so it has to follow the size by hand.
  _ring->setGeometry(rect());
  QWidget::resizeEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_tap.cpp"
