/*
 * Lays pages out around one fractional position that jumps, slides and drags all change through
 * setPosition, which makes the pages needed and places them. When a slide runs to its end,
 * settleTo drops pages out of view and emits pageSettled if the user caused the move. Mouse and
 * wheel input comes through an application-wide event filter, because those events go to widgets
 * inside the pages rather than to the pager.
 */
#include "modules/movexa/pages/movexa_main_page/movexa_pager.h"

#include <QApplication>
#include <QDateTime>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "shared/widgets/horizontal_drag.h"

namespace tellumo::app {

namespace {

constexpr int kDragStartDistance = 12;
constexpr double kFlingVelocity = 600;  // px/s
constexpr int kWheelStep = 120;

qint64 pagerNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

MovexaPager::MovexaPager(int count, Factory factory, QSet<int> keepAlive, QWidget* parent)
    : QWidget(parent),
      _count(count),
      _factory(std::move(factory)),
      _keepAlive(std::move(keepAlive)) {
  setObjectName(QStringLiteral("movexa_pager"));
  // A null entry marks a page not made yet; filling the list first keeps at(i) valid for the whole
  // range.
  for (int i = 0; i < count; ++i) _pages.append(nullptr);
  _slide = new QVariantAnimation(this);
  _slide->setDuration(kAnimationMs);
  _slide->setEasingCurve(QEasingCurve::OutCubic);
  connect(_slide, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPosition(value.toDouble()); });
  // Stopping the animation by hand does not emit finished, so a slide caught by a drag or replaced
  // by another does not settle.
  connect(_slide, &QVariantAnimation::finished, this,
          [this] { settleTo(_current, _notifyOnSettle); });
  qApp->installEventFilter(this);
  ensurePage(0);
  place();
}

MovexaPager::~MovexaPager() {
  if (qApp) qApp->removeEventFilter(this);
}

QWidget* MovexaPager::page(int index) const {
  return index >= 0 && index < _count ? _pages.at(index).data() : nullptr;
}

// _current changes before the slide starts, so currentPage() already gives the target while the
// view is moving. Neither path emits pageSettled, since the caller knows where it sent the view.
void MovexaPager::showPage(int index, bool animate) {
  if (index < 0 || index >= _count) return;
  _slide->stop();
  _current = index;
  if (!animate) {
    settleTo(index, false);
    return;
  }
  _notifyOnSettle = false;
  _slide->setStartValue(_position);
  _slide->setEndValue(static_cast<double>(index));
  _slide->start();
}

void MovexaPager::setPosition(double position) {
  _position = std::clamp(position, 0.0, static_cast<double>(_count - 1));
  const int left = static_cast<int>(std::floor(_position));
  ensurePage(left);
  // At 1.3 pages 1 and 2 are both needed; at exactly 2.0 the neighbour is not made.
  if (_position > left) ensurePage(left + 1);
  place();
}

void MovexaPager::place() {
  const int w = width();
  for (int i = 0; i < _count; ++i) {
    QWidget* p = _pages.at(i);
    if (!p) continue;
    // With a width of 1000 and position 1.25, page 1 sits at -250 and page 2 at 750; pages a full
    // step or more away are hidden.
    const double offset = (i - _position) * w;
    const bool visible = std::abs(i - _position) < 1.0;
    if (visible) {
      p->setGeometry(static_cast<int>(std::lround(offset)), 0, w, height());
      if (!p->isVisible()) p->show();
    } else if (p->isVisible()) {
      p->hide();
    }
  }
}

void MovexaPager::ensurePage(int index) {
  if (index < 0 || index >= _count || _pages.at(index)) return;
  QWidget* made = _factory(index);
  // A factory that returns null leaves the slot empty, and the next call asks it again.
  if (!made) return;
  made->setParent(this);
  _pages[index] = made;
  made->setGeometry(rect());
  made->hide();
}

void MovexaPager::dropPagesOutOfView() {
  for (int i = 0; i < _count; ++i) {
    QWidget* p = _pages.at(i);
    if (!p || _keepAlive.contains(i) || i == _current) continue;
    if (std::abs(i - _position) < 1.0) continue;
    // The slot is cleared at once while deletion waits for the event loop, so ensurePage can make
    // a fresh page even before the old one is gone.
    _pages[i] = nullptr;
    p->hide();
    p->deleteLater();
  }
}

void MovexaPager::settleTo(int index, bool notify) {
  _current = index;
  // The position must be whole before pages are dropped, because dropPagesOutOfView measures their
  // distance from it.
  setPosition(index);
  dropPagesOutOfView();
  if (notify) emit pageSettled(index);
}

void MovexaPager::resizeEvent(QResizeEvent*) { place(); }

void MovexaPager::dragBy(double dx) {
  if (width() <= 0) return;
  _slide->stop();
  _dragging = true;
  // Moving the pointer left raises the position: -200 px in a pager 800 wide adds 0.25.
  setPosition(_position - dx / width());
}

void MovexaPager::endDrag(double velocity) {
  _dragging = false;
  int target = static_cast<int>(std::lround(_position));
  if (std::abs(velocity) > kFlingVelocity) {
    // A fling goes one page the way it was thrown from where the drag began.
    target = velocity < 0 ? _current + 1 : _current - 1;
  }
  // One drag moves at most one page from where it began, however far the pointer went.
  target = std::clamp(target, std::max(0, _current - 1), std::min(_count - 1, _current + 1));
  _current = target;
  // pageSettled also follows when the view slides back to the page it came from.
  _notifyOnSettle = true;
  _slide->setStartValue(_position);
  _slide->setEndValue(static_cast<double>(target));
  _slide->start();
}

bool MovexaPager::inside(QObject* watched) const {
  if (!watched->isWidgetType()) return false;
  for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
    if (w == this) return true;
    // A dialog opened with a page as its parent is a window of its own, so its events do not count
    // as the pager's.
    if (w->isWindow()) break;
  }
  return false;
}

bool MovexaPager::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !inside(watched)) break;
      // A swipe row inside a page keeps its sideways drags.
      if (takesHorizontalDrag(static_cast<QWidget*>(watched), this)) {
        _pressed = false;
        break;
      }
      _pressed = true;
      _dragging = false;
      _pressGlobal = mouse->globalPosition().toPoint();
      _lastGlobal = _pressGlobal;
      // A press that a widget ignores is passed to its parent and filtered again, so this ends as
      // the last receiver inside the pager.
      _pressTarget = static_cast<QWidget*>(watched);
      _lastMoveMs = pagerNowMs();
      _velocity = 0;
      break;
    }
    case QEvent::MouseMove: {
      if (!_pressed) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint global = mouse->globalPosition().toPoint();
      if (!_dragging) {
        const QPoint moved = global - _pressGlobal;
        // A move of (20, 5) starts a drag, (8, 3) waits for more, and (20, 25) gives the press up
        // so that vertical scrolling keeps it.
        if (!_dragEnabled || std::abs(moved.x()) < kDragStartDistance ||
            std::abs(moved.x()) <= std::abs(moved.y())) {
          if (std::abs(moved.y()) >= kDragStartDistance) _pressed = false;
          break;
        }
        _dragging = true;
        // The press below must not end as a click: release it away from everything.
        if (_pressTarget) {
          QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                             QPointF(-100000, -100000), Qt::LeftButton, Qt::NoButton,
                             Qt::NoModifier);
          // The release sent here passes through this same filter; without the flag it would end
          // the drag that has just begun.
          _cancelling = true;
          QApplication::sendEvent(_pressTarget, &cancel);
          _cancelling = false;
        }
      }
      const qint64 now = pagerNowMs();
      // _lastGlobal is still the press point on the first drag step, so the page catches up with
      // the pointer.
      const double dx = global.x() - _lastGlobal.x();
      // Two moves within the same millisecond keep the former velocity instead of dividing by
      // zero.
      if (now > _lastMoveMs) _velocity = dx * 1000.0 / static_cast<double>(now - _lastMoveMs);
      _lastMoveMs = now;
      _lastGlobal = global;
      dragBy(dx);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!_pressed || _cancelling) break;
      _pressed = false;
      if (!_dragging) break;
      endDrag(_velocity);
      return true;
    }
    case QEvent::Wheel: {
      if (!_dragEnabled || !inside(watched)) break;
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint delta = wheel->angleDelta();
      if (std::abs(delta.x()) <= std::abs(delta.y())) break;
      const qint64 now = pagerNowMs();
      if (now < _wheelBlockedUntilMs) return true;
      // Touchpads send small deltas, so they are summed: three of -40 reach the step and go one
      // page forward.
      _wheelAccumulated += delta.x();
      if (std::abs(_wheelAccumulated) >= kWheelStep) {
        const int target = std::clamp(_current + (_wheelAccumulated < 0 ? 1 : -1), 0, _count - 1);
        _wheelAccumulated = 0;
        // Further sideways events are swallowed for 480 ms, the slide plus 200, so the tail of a
        // burst does not turn a second page.
        _wheelBlockedUntilMs = now + kAnimationMs + 200;
        if (target != _current) {
          _current = target;
          _notifyOnSettle = true;
          _slide->stop();
          _slide->setStartValue(_position);
          _slide->setEndValue(static_cast<double>(target));
          _slide->start();
        }
      }
      return true;
    }
    default:
      break;
  }
  return false;
}

}  // namespace tellumo::app

#include "moc_movexa_pager.cpp"
