/*
 * Runs a small state machine over the mouse events its owner forwards. A left press enters
 * Pressed; from there the long press timer or a move past the slop picks another phase, and the
 * release fires the end callback that fits the phase it finds. Positions handed to callbacks are
 * in widget coordinates, while distances and speeds come from screen positions. A short history of
 * samples, restarted at each left press, feeds the speed given at the end of a drag.
 */
#include "shared/widgets/quillon_gesture_tracker.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tellumo::app {

namespace {
// Shared by all trackers and read when a press starts its timer, so a change does not touch a
// press already under way.
int gLongPressDelayMs = 500;
// Mouse slop: below this a press that wobbles is still a tap.
constexpr double kSlop = 6.0;
// Samples older than this do not count towards a fling's speed.
constexpr quint64 kVelocityWindowMs = 100;
}  // namespace

QuillonGestureTracker::QuillonGestureTracker(QObject* parent)
    : QObject(parent), _longPress(new QTimer(this)) {
  _longPress->setSingleShot(true);
  connect(_longPress, &QTimer::timeout, this, &QuillonGestureTracker::startLongPress);
}

void QuillonGestureTracker::setLongPressDelayMs(int ms) { gLongPressDelayMs = ms; }
int QuillonGestureTracker::longPressDelayMs() { return gLongPressDelayMs; }

void QuillonGestureTracker::sample(QPointF pos, quint64 ts) {
  // The buffer holds eight samples in time order; when full, the oldest is shifted out so the
  // newest stays last.
  if (_sampleCount == 8) {
    std::move(_samples + 1, _samples + 8, _samples);
    --_sampleCount;
  }
  _samples[_sampleCount++] = {pos, ts};
}

double QuillonGestureTracker::velocity(bool horizontal) const {
  if (_sampleCount < 2) return 0;
  const Sample& last = _samples[_sampleCount - 1];
  // Walks back from the newest sample while the older ones are within the window. With x at 0, 40
  // and 50 at 0, 950 and 1000 ms, it stops at the second: 10 px in 0.05 s is 200 px/s.
  int first = _sampleCount - 1;
  while (first > 0 && last.ts - _samples[first - 1].ts <= kVelocityWindowMs) --first;
  // When the window holds nothing but the newest sample, the one before it is used anyway, so a
  // pause before the release gives a low speed.
  if (first == _sampleCount - 1) first = _sampleCount - 2;
  const Sample& from = _samples[first];
  // At least 1 ms, so two samples with the same timestamp do not divide by zero.
  const double dt = std::max<quint64>(1, last.ts - from.ts) / 1000.0;
  const double d = horizontal ? last.pos.x() - from.pos.x() : last.pos.y() - from.pos.y();
  return d / dt;
}

void QuillonGestureTracker::press(QMouseEvent* event) {
  const QPointF pos = event->position();
  // A right press reports and returns without touching the phase, so a left press in progress goes
  // on.
  if (event->button() == Qt::RightButton) {
    if (gestures.onSecondaryTapDown) gestures.onSecondaryTapDown(pos);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  _phase = Phase::Pressed;
  _origin = pos;
  _originGlobal = _lastGlobal = event->globalPosition();
  _sampleCount = 0;
  sample(_originGlobal, event->timestamp());
  if (gestures.onTapDown) gestures.onTapDown(pos);
  // Without a long press listener the timer stays off and a long hold still ends as a tap.
  if (gestures.onLongPress || gestures.onLongPressStart || gestures.onLongPressMoveUpdate ||
      gestures.onLongPressEnd) {
    _longPress->start(gLongPressDelayMs);
  }
}

void QuillonGestureTracker::startLongPress() {
  if (_phase != Phase::Pressed) return;
  _phase = Phase::LongPressing;
  // The tap is called off before the long press is announced, so a pressed look can be dropped
  // first.
  if (gestures.onTapCancel) gestures.onTapCancel();
  if (onPressCancelled) onPressCancelled();
  if (gestures.onLongPressStart) gestures.onLongPressStart(_origin);
  if (gestures.onLongPress) gestures.onLongPress();
}

void QuillonGestureTracker::move(QMouseEvent* event) {
  const QPointF pos = event->position();
  // Distances are measured on the screen: a widget that moves with its own drag (a resize
  // handle) would otherwise see the pointer come back towards it and follow only part way.
  const QPointF global = event->globalPosition();
  sample(global, event->timestamp());
  const QPointF delta = global - _lastGlobal;
  _lastGlobal = global;
  const QPointF off = global - _originGlobal;
  switch (_phase) {
    case Phase::Pressed: {
      const bool wantsH = gestures.onHorizontalDragStart || gestures.onHorizontalDragUpdate ||
                          gestures.onHorizontalDragEnd;
      const bool wantsV = gestures.onVerticalDragUpdate || gestures.onVerticalDragEnd;
      // A tie between the axes counts as horizontal.
      const bool horizontal = std::abs(off.x()) >= std::abs(off.y());
      if (std::abs(off.x()) > kSlop && horizontal && wantsH) {
        _longPress->stop();
        _phase = Phase::DraggingH;
        if (gestures.onTapCancel) gestures.onTapCancel();
        if (onPressCancelled) onPressCancelled();
        if (gestures.onHorizontalDragStart) gestures.onHorizontalDragStart(_origin);
        // The first update carries the whole offset since the press, slop included, and later ones
        // carry steps. An offset of 7 followed by a step of 3 adds up to the 10 px travelled.
        if (gestures.onHorizontalDragUpdate) gestures.onHorizontalDragUpdate(off.x());
      } else if (std::abs(off.y()) > kSlop && !horizontal && wantsV) {
        _longPress->stop();
        _phase = Phase::DraggingV;
        if (gestures.onTapCancel) gestures.onTapCancel();
        if (onPressCancelled) onPressCancelled();
        if (gestures.onVerticalDragUpdate) gestures.onVerticalDragUpdate(off.y());
      } else if (std::hypot(off.x(), off.y()) > kSlop * 3) {
        // Far enough to mean "not this": a long press does not start after a wander.
        _longPress->stop();
      }
      break;
    }
    case Phase::LongPressing:
      if (gestures.onLongPressMoveUpdate) gestures.onLongPressMoveUpdate(off, pos);
      break;
    case Phase::DraggingH:
      if (gestures.onHorizontalDragUpdate) gestures.onHorizontalDragUpdate(delta.x());
      break;
    case Phase::DraggingV:
      if (gestures.onVerticalDragUpdate) gestures.onVerticalDragUpdate(delta.y());
      break;
    case Phase::Idle:
      break;
  }
}

void QuillonGestureTracker::release(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF pos = event->position();
  // The release point is sampled too, before the speed is worked out from the history.
  sample(event->globalPosition(), event->timestamp());
  _longPress->stop();
  // The phase is back to Idle before any callback runs, so a callback that reads phase() sees the
  // gesture as over.
  const Phase phase = std::exchange(_phase, Phase::Idle);
  switch (phase) {
    case Phase::Pressed:
      if (gestures.onTapUp) gestures.onTapUp(pos);
      // Set by doubleClick: this release belongs to a double tap already reported, so
      // onPressCancelled stands in for onTap.
      if (_suppressNextTap) {
        _suppressNextTap = false;
        if (onPressCancelled) onPressCancelled();
      } else if (onTap) {
        onTap(pos);
      }
      break;
    case Phase::LongPressing:
      if (gestures.onLongPressEnd) gestures.onLongPressEnd(pos);
      break;
    case Phase::DraggingH:
      if (gestures.onHorizontalDragEnd) gestures.onHorizontalDragEnd(velocity(true));
      break;
    case Phase::DraggingV:
      if (gestures.onVerticalDragEnd) gestures.onVerticalDragEnd(velocity(false));
      break;
    case Phase::Idle:
      break;
  }
}

void QuillonGestureTracker::doubleClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (gestures.onDoubleTap) {
    // The second press of a double click is the double tap, not another tap.
    press(event);
    _suppressNextTap = true;
    gestures.onDoubleTap();
    return;
  }
  // Qt sends a double click in place of the second press, so without a double tap listener it is
  // handled as a plain press and quick clicks each count.
  press(event);
}

void QuillonGestureTracker::cancel() {
  _longPress->stop();
  // The other active phases already sent both cancel callbacks when they began, so only a bare
  // press sends them here.
  if (_phase == Phase::Pressed) {
    if (gestures.onTapCancel) gestures.onTapCancel();
    if (onPressCancelled) onPressCancelled();
  }
  _phase = Phase::Idle;
}

}  // namespace tellumo::app

#include "moc_quillon_gesture_tracker.cpp"
