/*
 * Draws page dots in a pill and turns taps, swipes, long-press scrubbing and arrow keys into page
 * requests. Input ends in navigateTo, which calls the owner's callback and leaves _current alone;
 * the highlight moves once the owner calls setCurrentIndex. That call and the scrub steps set new
 * goals in retarget, and the animated values repaint the widget as they change. Painting and hit
 * testing share dotRect, so they agree while widths are still moving.
 */
#include "shared/widgets/page_indicator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_focus_ring.h"
#include "shared/widgets/quillon_gesture_tracker.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

PageIndicator::PageIndicator(int currentIndex, int count, AnimateToPage animateToPage,
                             QWidget* parent)
    : QWidget(parent),
      _current(currentIndex),
      _count(std::max(0, count)),
      _animateToPage(std::move(animateToPage)),
      _press(new QuillonAnimatedValue(0, 100, QEasingCurve::Linear, this)),
      _tracker(new QuillonGestureTracker(this)) {
  _press->setProportional(true);
  connect(_press, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  _tracker->gestures.onTapDown = [this](QPointF pos) {
    // A press between or outside the dots stores -1, and no dot shrinks.
    _pressedDot = dotAt(pos);
    if (_pressedDot >= 0) _press->setTarget(1);
  };
  // _pressedDot is kept, so the dot that was pressed is the one that grows back.
  _tracker->gestures.onTapUp = [this](QPointF) { _press->setTarget(0); };
  _tracker->onPressCancelled = [this] { _press->setTarget(0); };
  _tracker->onTap = [this](QPointF pos) {
    const int dot = dotAt(pos);
    if (dot >= 0) tapDot(dot);
  };
  _tracker->gestures.onHorizontalDragEnd = [this](double v) { swipe(v); };
  _tracker->gestures.onLongPressStart = [this](QPointF) { beginScrub(); };
  _tracker->gestures.onLongPressMoveUpdate = [this](QPointF offset, QPointF) {
    scrubTo(offset.x());
  };
  _tracker->gestures.onLongPressEnd = [this](QPointF) { endScrub(); };
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  rebuildDots();
}

void PageIndicator::setCurrentIndex(int index) {
  if (index == _current) return;
  // The index is stored unclamped; outside the range, no dot is drawn as current.
  _current = index;
  retarget();
}

void PageIndicator::setCount(int count) {
  count = std::max(0, count);
  if (count == _count) return;
  _count = count;
  rebuildDots();
}

void PageIndicator::rebuildDots() {
  // The animated values are children of this widget, so without these deletes the old ones would
  // pile up until it is destroyed.
  for (Dot& d : _dots) {
    delete d.width;
    delete d.opacity;
    delete d.scale;
  }
  _dots.clear();
  for (int i = 0; i < _count; ++i) {
    Dot d{new QuillonAnimatedValue(0, _style.dotDurationMs, QEasingCurve::InOutCubic, this),
          new QuillonAnimatedValue(0, _style.dotDurationMs, QEasingCurve::InOutCubic, this),
          new QuillonAnimatedValue(1, _style.scaleDurationMs, QEasingCurve::InOutCubic, this)};
    for (auto* v : {d.width, d.opacity, d.scale}) {
      connect(v, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
    }
    _dots.push_back(d);
  }
  // First show: no animation from nothing.
  for (int i = 0; i < _count; ++i) {
    _dots[i].width->setValue(i == _current ? _style.currentWidth : _style.dotWidth);
    _dots[i].opacity->setValue(i == _current ? _style.currentOpacity : _style.dotOpacity);
  }
  // sizeHint depends on the count, so the layout has to ask for it again.
  updateGeometry();
  retarget();
}

void PageIndicator::retarget() {
  for (int i = 0; i < _count; ++i) {
    const bool current = i == _current;
    const bool target = _scrubTarget && *_scrubTarget == i;
    _dots[i].width->setTarget(current ? _style.currentWidth : _style.dotWidth);
    // The current dot keeps its own opacity even when it is the scrub target, while the scale
    // below follows the target alone. A scrub therefore begins by enlarging the current dot
    // without dimming it.
    _dots[i].opacity->setTarget(current  ? _style.currentOpacity
                                : target ? _style.targetOpacity
                                         : _style.dotOpacity);
    _dots[i].scale->setTarget(target ? _style.targetScale : 1.0);
  }
  update();
}

double PageIndicator::pillWidth() const {
  double w = 2.0 * _style.padH;
  // Uses the widths of this moment, so the pill follows the dots during an animation.
  for (const Dot& d : _dots) w += d.width->value() + 2 * _style.dotMargin;
  return w;
}

QSize PageIndicator::sizeHint() const {
  double w = 2.0 * _style.padH;
  // Counts settled widths, one current dot and the rest plain, so the hint stays constant while
  // the dots animate.
  if (_count > 0) w += _style.currentWidth + (_count - 1) * _style.dotWidth;
  w += _count * 2 * _style.dotMargin;
  return {static_cast<int>(std::ceil(w)) + 2,
          static_cast<int>(std::ceil(2 * _style.padV + _style.dotHeight))};
}

QRectF PageIndicator::pillRect() const {
  const double w = pillWidth();
  return QRectF((width() - w) / 2, 0, w, height());
}

QRectF PageIndicator::dotRect(int index) const {
  if (index < 0 || index >= _count) return {};
  const QRectF pill = pillRect();
  double x = pill.left() + _style.padH;
  // Each earlier dot takes its width and both margins. With padH 8, margin 3 and widths of 6, dot
  // 1 starts at 8 + 12 + 3 = 23 from the pill's left edge.
  for (int i = 0; i < index; ++i) x += _dots[i].width->value() + 2 * _style.dotMargin;
  x += _style.dotMargin;
  const double y = pill.center().y() - _style.dotHeight / 2;
  return QRectF(x, y, _dots[index].width->value(), _style.dotHeight);
}

double PageIndicator::dotOpacity(int index) const {
  return index >= 0 && index < _count ? _dots[index].opacity->value() : 0;
}

double PageIndicator::dotScale(int index) const {
  return index >= 0 && index < _count ? _dots[index].scale->value() : 1;
}

int PageIndicator::dotAt(QPointF pos) const {
  for (int i = 0; i < _count; ++i) {
    // Widening by the margin makes neighbouring zones touch, so there are no dead gaps. The right
    // edge is excluded to give a shared border to one dot, and the height is ignored.
    const QRectF r = dotRect(i).adjusted(-_style.dotMargin, 0, _style.dotMargin, 0);
    if (pos.x() >= r.left() && pos.x() < r.right()) return i;
  }
  return -1;
}

void PageIndicator::navigateTo(int page) {
  if (_animateToPage) _animateToPage(page, _style.pageDurationMs, QEasingCurve::InOutCubic);
}

void PageIndicator::tapDot(int index) {
  if (index < 0 || index >= _count || index == _current) return;
  QuillonHaptics::selectionClick();
  navigateTo(index);
}

void PageIndicator::swipe(double velocity) {
  // Positive velocity goes back a page and negative goes forward. A speed equal to the threshold
  // does nothing, nor does a swipe past either end.
  if (velocity > _style.swipeVelocity && _current > 0) {
    QuillonHaptics::selectionClick();
    navigateTo(_current - 1);
  } else if (velocity < -_style.swipeVelocity && _current < _count - 1) {
    QuillonHaptics::selectionClick();
    navigateTo(_current + 1);
  }
}

void PageIndicator::beginScrub() {
  QuillonHaptics::mediumImpact();
  // Starting on the current page means a long press without movement ends with no navigation.
  _scrubTarget = _current;
  _scrubOffset = 0;
  retarget();
}

void PageIndicator::scrubTo(double offset) {
  // Moves outside a scrub are ignored. With no dots the clamp below would get an upper bound of
  // -1, under its lower bound, which std::clamp does not allow.
  if (!_scrubTarget || _count == 0) return;
  // Steps are counted from the current page, not from the last target. With a step of 24, page 2
  // and offset 40, 1.67 rounds to 2 and gives page 4, or 3 if there are four pages.
  _scrubOffset = offset;
  // std::round takes halves away from zero, as the scrub steps want.
  const int target =
      std::clamp(_current + static_cast<int>(std::round(offset / _style.scrubStep)), 0, _count - 1);
  if (target != *_scrubTarget) {
    _scrubTarget = target;
    QuillonHaptics::selectionClick();
    retarget();
  }
}

void PageIndicator::endScrub() {
  // Copied before the reset, because retarget must already see no target to shrink the dot back.
  // The callback comes last, so it finds the scrub closed if it calls setCurrentIndex at once.
  const std::optional<int> target = _scrubTarget;
  _scrubTarget.reset();
  _scrubOffset = 0;
  retarget();
  if (target && *target != _current) navigateTo(*target);
}

void PageIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fg = QuillonTheme::isLight(this) ? QColor(Qt::black) : QColor(Qt::white);
  const QRectF pill = pillRect();
  const double radius = std::min(_style.pillRadius, pill.height() / 2);
  QPainterPath shape;
  shape.addRoundedRect(pill, radius, radius);
  // Frost without a backdrop blur: a faint veil of the surface under the tint keeps the dots
  // legible over busy pages.
  p.fillPath(shape, QuillonTheme::withAlpha(QuillonTheme::surfaceColor(this), 0.35));
  p.fillPath(shape, QuillonTheme::withAlpha(fg, _style.fillOpacity));
  // The press value runs linearly from 0 to 1 and is eased here; at full press the dot is drawn at
  // 0.97 of its scale.
  const double press = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(_press->value());
  for (int i = 0; i < _count; ++i) {
    const QRectF r = dotRect(i);
    double scale = dotScale(i);
    if (i == _pressedDot) scale *= 1.0 - 0.03 * press;
    p.save();
    // Moving the centre to the origin and back makes the dot scale about its middle instead of the
    // widget's corner.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    QPainterPath dot;
    dot.addRoundedRect(r, std::min(_style.dotRadius, r.width() / 2), _style.dotRadius);
    p.fillPath(dot, QuillonTheme::withAlpha(fg, dotOpacity(i)));
    p.restore();
  }
  if (_keyboardFocus && hasFocus()) paintQuillonFocusRing(p, this, pill, radius);
}

void PageIndicator::mousePressEvent(QMouseEvent* event) {
  _tracker->press(event);
  // An accepted press stays out of the parent and brings the following moves and the release to
  // this widget.
  event->accept();
}

void PageIndicator::mouseMoveEvent(QMouseEvent* event) { _tracker->move(event); }

void PageIndicator::mouseReleaseEvent(QMouseEvent* event) { _tracker->release(event); }

void PageIndicator::keyPressEvent(QKeyEvent* event) {
  // Arrow keys are the keyboard's swipe.
  if (event->key() == Qt::Key_Left && _current > 0) {
    QuillonHaptics::selectionClick();
    navigateTo(_current - 1);
    return event->accept();
  }
  if (event->key() == Qt::Key_Right && _current < _count - 1) {
    QuillonHaptics::selectionClick();
    navigateTo(_current + 1);
    return event->accept();
  }
  // Left on the first page and Right on the last also end here, so a parent can still use those
  // keys.
  QWidget::keyPressEvent(event);
}

void PageIndicator::focusInEvent(QFocusEvent* event) {
  // Focus gained by a click draws no ring; only Tab and Shift+Tab do.
  _keyboardFocus =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void PageIndicator::focusOutEvent(QFocusEvent* event) {
  _keyboardFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace tellumo::app

#include "moc_page_indicator.cpp"
