/*
 * Turns mouse, touch, wheel, key and touchpad events into camera changes and tap signals. A left
 * mouse press and a single finger share one path, beginDrag, dragTo and endDrag, which keep their
 * state in _drag and finish as a tap, a fling or nothing. Two fingers go through handleTouch
 * instead, which measures each event against the one before, kept in _pinch. Camera changes are
 * reported as the user's, made at once by setCamera or over time by animateCamera. The allowed
 * gestures are read at each event, so a change to them takes effect even midway through a drag.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

namespace {

constexpr double kTapSlopPixels = 4;
constexpr int kFlingSampleMs = 80;
constexpr double kFlingMinSpeed = 250;  // logical pixels per second
// A fling carries the map as far as the release speed would in this time: 1000 pixels per second
// give 300 pixels, and the distance limit is reached at 4000.
constexpr double kFlingCarrySeconds = 0.3;
constexpr double kFlingMaxDistance = 1200;
constexpr int kFlingMs = 600;
constexpr double kWheelZoomPerNotch = 0.5;
constexpr int kZoomAnimationMs = 250;
constexpr double kKeyPanPixels = 80;

}  // namespace

// Any running animation stops first, so a press catches a map still gliding from a fling.
void TileMapView::beginDrag(QPointF pos) {
  stopAnimation();
  _drag = DragState{};
  _drag.pressed = true;
  _drag.pressPos = _drag.lastPos = pos;
  _drag.samples.emplace_back(_inputClock.elapsed(), pos);
}

void TileMapView::dragTo(QPointF pos) {
  if (!_drag.pressed) return;
  // Measured from the press, not the last position, so slow movement adds up: 3 pixels away is
  // still a tap, 4 starts a drag.
  if (!_drag.dragging && QLineF(_drag.pressPos, pos).length() < kTapSlopPixels) return;
  // Past the slop the press is no tap any more, even where the map may not be dragged.
  _drag.dragging = true;
  if (!_options.gestures.testFlag(MapGesture::Drag)) return;
  const qint64 now = _inputClock.elapsed();
  _drag.samples.emplace_back(now, pos);
  // Old samples go so that the fling speed reflects the latest movement, but two stay because
  // endDrag needs them. With samples at 0, 50, 100 and 140 ms, those at 100 and 140 remain.
  while (_drag.samples.size() > 2 && now - _drag.samples.front().first > kFlingSampleMs)
    _drag.samples.erase(_drag.samples.begin());
  // lastPos is still the press position on the first step, so the map also makes up the pixels
  // moved within the slop.
  setCamera(_camera.pannedBy(pos - _drag.lastPos), true);
  _drag.lastPos = pos;
}

void TileMapView::endDrag(QPointF pos) {
  if (!_drag.pressed) return;
  // The state is cleared before any signal goes out, so a slot that runs during a tap finds no
  // press under way.
  const DragState drag = std::move(_drag);
  _drag = DragState{};
  if (!drag.dragging) {
    handleTap(pos);
    return;
  }
  if (!_options.gestures.testFlag(MapGesture::Drag) ||
      !_options.gestures.testFlag(MapGesture::Fling) || drag.samples.size() < 2)
    return;
  const auto& [firstMs, firstPos] = drag.samples.front();
  // Time runs to the release, not to the last sample, so holding still before letting go prevents
  // a fling: 40 pixels in 80 ms is 500 per second, but after another 200 ms of rest only about
  // 143.
  const double seconds = (_inputClock.elapsed() - firstMs) / 1000.0;
  if (seconds <= 0) return;
  QPointF velocity = (pos - firstPos) / seconds;
  const double speed = std::hypot(velocity.x(), velocity.y());
  if (speed < kFlingMinSpeed) return;
  QPointF carry = velocity * kFlingCarrySeconds;
  const double distance = std::hypot(carry.x(), carry.y());
  // Both parts shrink alike, which keeps the direction: (900, 1200) is 1500 long and becomes (720,
  // 960), which is 1200 long.
  if (distance > kFlingMaxDistance) carry *= kFlingMaxDistance / distance;
  animateCamera(_camera.pannedBy(carry), kFlingMs, true);
}

void TileMapView::handleTap(QPointF pos) {
  // The marker drawn last is on top.
  for (auto it = _markers.rbegin(); it != _markers.rend(); ++it) {
    // Skipped markers do not block the tap; it goes on to markers below them or to the map.
    if (it->key.isEmpty() || it->widget) continue;
    const QPointF p = _camera.project(it->position);
    // The anchor is a fraction of the size: (0.5, 1) on a 40 by 40 marker puts the box 20 pixels
    // left of its point and 40 above it.
    const QRectF box(p.x() - it->anchor.x() * it->size.width(),
                     p.y() - it->anchor.y() * it->size.height(), it->size.width(),
                     it->size.height());
    if (box.contains(pos)) {
      Q_EMIT markerTapped(it->key);
      return;
    }
  }
  Q_EMIT tapped(_camera.unproject(pos));
}

void TileMapView::mousePressEvent(QMouseEvent* event) {
  // Touch input arrives as touch events; Qt's mouse copies of it are ignored.
  if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  beginDrag(event->position());
  event->accept();
}

void TileMapView::mouseMoveEvent(QMouseEvent* event) {
  if (event->source() != Qt::MouseEventNotSynthesized) return;
  dragTo(event->position());
}

void TileMapView::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a left drag must not end it.
  if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton) return;
  endDrag(event->position());
}

// Qt sends this in place of the second press, so no drag begins and the release after it does
// nothing. The first click has already been reported as a tap.
void TileMapView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->source() != Qt::MouseEventNotSynthesized) return;
  if (!_options.gestures.testFlag(MapGesture::DoubleClickZoom) || !_ready) return;
  animateCamera(
      _camera.zoomedAround(event->position(), std::min(_camera.zoom + 1, _options.maxZoom)),
      kZoomAnimationMs, true);
}

void TileMapView::wheelEvent(QWheelEvent* event) {
  if (!_options.gestures.testFlag(MapGesture::WheelZoom) || !_ready) {
    event->ignore();
    return;
  }
  // Qt reports 120 per notch, and finer wheels send less: 30 is a quarter notch, or 0.125 of a
  // zoom level.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  stopAnimation();
  const double zoom =
      std::clamp(_camera.zoom + notches * kWheelZoomPerNotch, _options.minZoom, _options.maxZoom);
  setCamera(_camera.zoomedAround(event->position(), zoom), true);
  event->accept();
}

void TileMapView::keyPressEvent(QKeyEvent* event) {
  if (!_options.gestures.testFlag(MapGesture::Keyboard) || !_ready) {
    QWidget::keyPressEvent(event);
    return;
  }
  const QPointF centre(width() / 2.0, height() / 2.0);
  switch (event->key()) {
    case Qt::Key_Left:
      // Panning moves the picture, as a drag does, so the left key shifts it right to show what
      // lies to the left.
      setCamera(_camera.pannedBy({kKeyPanPixels, 0}), true);
      break;
    case Qt::Key_Right:
      setCamera(_camera.pannedBy({-kKeyPanPixels, 0}), true);
      break;
    case Qt::Key_Up:
      setCamera(_camera.pannedBy({0, kKeyPanPixels}), true);
      break;
    case Qt::Key_Down:
      setCamera(_camera.pannedBy({0, -kKeyPanPixels}), true);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      animateCamera(_camera.zoomedAround(centre, std::min(_camera.zoom + 1, _options.maxZoom)),
                    kZoomAnimationMs, true);
      break;
    case Qt::Key_Minus:
      animateCamera(_camera.zoomedAround(centre, std::max(_camera.zoom - 1, _options.minZoom)),
                    kZoomAnimationMs, true);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

bool TileMapView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      // Touches skip QWidget::event, which would ignore the first one, and Qt would then send no
      // more of that sequence.
      return handleTouch(event);
    case QEvent::NativeGesture: {
      auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() == Qt::ZoomNativeGesture && _ready &&
          _options.gestures.testFlag(MapGesture::PinchZoom)) {
        // The value is a relative change of scale, while zoom counts doublings: 0.5 adds
        // log2(1.5), about 0.58 of a level.
        const double zoom = std::clamp(_camera.zoom + std::log2(1.0 + gesture->value()),
                                       _options.minZoom, _options.maxZoom);
        setCamera(_camera.zoomedAround(gesture->position(), zoom), true);
        return true;
      }
      // A touchpad's two-finger turn, degrees clockwise, as a touch screen's pinch turns it.
      if (gesture->gestureType() == Qt::RotateNativeGesture && _ready &&
          _options.gestures.testFlag(MapGesture::Rotate)) {
        MapCamera next = _camera;
        next.rotation += gesture->value();
        setCamera(next, true);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

bool TileMapView::handleTouch(QEvent* event) {
  auto* touch = static_cast<QTouchEvent*>(event);
  const auto& points = touch->points();
  if (event->type() == QEvent::TouchCancel) {
    _drag = DragState{};
    _pinch = PinchState{};
    return true;
  }
  if (points.size() >= 2 && _ready) {
    const QPointF a = points.at(0).position();
    const QPointF b = points.at(1).position();
    const QPointF centroid = (a + b) / 2;
    const double distance = QLineF(a, b).length();
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / std::numbers::pi;
    // A second finger turns a drag into a pinch; the drag never becomes a tap.
    _drag = DragState{};
    // The first event with two fingers only records where they are, since there is nothing yet to
    // compare with.
    if (!_pinch.active) {
      stopAnimation();
      _pinch = {true, centroid, distance, angle};
      return true;
    }
    MapCamera next = _camera;
    if (_options.gestures.testFlag(MapGesture::PinchMove))
      next = next.pannedBy(centroid - _pinch.centroid);
    // Doubling the finger distance from 100 to 200 pixels adds one level. Fingers on the same
    // point have no usable ratio, so zero distances are left out.
    if (_options.gestures.testFlag(MapGesture::PinchZoom) && _pinch.distance > 0 && distance > 0) {
      next =
          next.zoomedAround(centroid, std::clamp(next.zoom + std::log2(distance / _pinch.distance),
                                                 _options.minZoom, _options.maxZoom));
    }
    // Where the angle wraps from 179 to -179 degrees the difference is -358, which shows the same
    // view as a turn of 2.
    if (_options.gestures.testFlag(MapGesture::Rotate)) next.rotation += angle - _pinch.angle;
    _pinch = {true, centroid, distance, angle};
    setCamera(next, true);
    return true;
  }
  if (_pinch.active) {
    // The fingers lifted one by one: no drag or tap follows a pinch.
    if (event->type() == QEvent::TouchEnd) _pinch = PinchState{};
    return true;
  }
  if (points.isEmpty()) return true;
  const QPointF pos = points.at(0).position();
  if (event->type() == QEvent::TouchBegin) {
    beginDrag(pos);
  } else if (event->type() == QEvent::TouchUpdate) {
    dragTo(pos);
  } else {
    // Just TouchEnd arrives here, as event() passes on four types and a cancel has returned above.
    endDrag(pos);
  }
  return true;
}

}  // namespace tellumo::app
