/*
 * Measures how far a rect reaches into the window buttons' corner and keeps rows out of it.
 * intrusion() places the rect by its resting position, and keepClear() turns the result into a
 * spacer's width. A CornerWatch event filter asks for a new measurement after show, resize,
 * reparenting and layout events.
 */
#include "shared/widgets/window_buttons_corner.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QSpacerItem>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace tellumo::app {

namespace {

constexpr char kRestingPosProperty[] = "tellumoRestingPos";

// `widget`'s top left in its window's coordinates, with every sliding container at rest.
QPoint restingOffset(const QWidget* widget) {
  QPoint offset;
  for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
    const QVariant rest = w->property(kRestingPosProperty);
    offset += rest.isValid() ? rest.toPoint() : w->pos();
  }
  return offset;
}

// Runs its callback once per burst of show and resize events of the widget and its window.
class CornerWatch final : public QObject {
 public:
  CornerWatch(QWidget* widget, std::function<void()> recompute)
      : QObject(widget), _widget(widget), _recompute(std::move(recompute)) {
    widget->installEventFilter(this);
    followWindow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::ParentChange:
        // A new parent can mean a new window, so the filter has to move there before the next
        // resize.
        if (watched == _widget) followWindow();
        schedule();
        break;
      case QEvent::Resize:
      case QEvent::LayoutRequest:
        schedule();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void followWindow() {
    QWidget* window = _widget ? _widget->window() : nullptr;
    if (window == _window) return;
    if (_window) _window->removeEventFilter(this);
    // Null when the widget is its own window: the constructor's filter already covers it.
    _window = window != _widget ? window : nullptr;
    if (_window) _window->installEventFilter(this);
  }

  // After the event: the layouts have placed the widget by then.
  void schedule() {
    if (_scheduled) return;
    _scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before the callback, so changes the callback makes can queue another run.
          _scheduled = false;
          if (_widget) _recompute();
        },
        Qt::QueuedConnection);
  }

  QPointer<QWidget> _widget;
  QPointer<QWidget> _window;
  std::function<void()> _recompute;
  bool _scheduled = false;
};

}  // namespace

QRect WindowButtonsCorner::rectIn(const QWidget* window) {
  return window ? QRect(window->width() - kWidth, 0, kWidth, kHeight) : QRect();
}

int WindowButtonsCorner::intrusion(const QWidget* widget, const QRect& rect) {
  if (!widget || widget->isWindow() || rect.isEmpty()) return 0;
  const QRect placed = rect.translated(restingOffset(widget));
  const QRect corner = rectIn(widget->window());
  if (placed.top() > corner.bottom() || placed.bottom() < corner.top()) return 0;
  const int freeUntil = corner.left() - kGap;
  // In a window 1000 wide the corner starts at 862 and rows are free until 854. A rect whose last
  // pixel is 899 gives 899 + 1 - 854 = 46; QRect::right() is the last pixel inside, hence the + 1.
  return std::clamp(placed.right() + 1 - freeUntil, 0, rect.width());
}

void WindowButtonsCorner::watch(QWidget* widget, std::function<void()> recompute) {
  // The watch is a child of the widget and is deleted with it.
  if (widget) new CornerWatch(widget, std::move(recompute));
}

void WindowButtonsCorner::keepClear(QBoxLayout* row, QWidget* host) {
  if (!row || !host) return;
  auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  row->addSpacerItem(spacer);
  QPointer<QWidget> guard(host);
  watch(host, [guard, row, spacer] {
    if (!guard) return;
    // The row's own place: the spacer's width is part of it, not of the intrusion.
    const int needed = intrusion(guard, row->geometry());
    // Ends the cycle: invalidating the row brings another LayoutRequest and so another run, which
    // stops here once the width fits.
    if (needed == spacer->sizeHint().width()) return;
    spacer->changeSize(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->invalidate();
  });
}

void WindowButtonsCorner::setRestingPos(QWidget* widget, QPoint pos) {
  if (widget) widget->setProperty(kRestingPosProperty, pos);
}

}  // namespace tellumo::app
