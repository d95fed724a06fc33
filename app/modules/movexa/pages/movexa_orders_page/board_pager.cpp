/*
 * Lays pages side by side and keeps one number, the position, that says what is in view: 1.0 is
 * the second page alone, 1.5 half of the second and half of the third. Animation ticks, drags and
 * immediate jumps go through setPosition, which clamps the number, places the pages and then emits
 * pageChanged. Drags are read by an event filter put on a page by addPage or setPage. Pages must
 * be added before moving to them, as animateToPage ignores an index outside the count.
 */
#include "modules/movexa/pages/movexa_orders_page/board_pager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <cmath>

namespace tellumo::app {

BoardPager::BoardPager(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orders_pager"));
  _animation = new QVariantAnimation(this);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  // A finished animation given a new end reports that end at once, before it starts again
  // from where it stands: only the values of a running one move the pages.
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (_animation->state() != QAbstractAnimation::Stopped) setPosition(value.toDouble());
  });
}

void BoardPager::addPage(QWidget* page) {
  page->setParent(this);
  page->installEventFilter(this);
  _pages.push_back(page);
  layoutPages();
  page->show();
}

void BoardPager::setPage(int index, QWidget* page) {
  if (index < 0 || index >= count()) return;
  QWidget* old = _pages[static_cast<size_t>(index)];
  page->setParent(this);
  page->installEventFilter(this);
  _pages[static_cast<size_t>(index)] = page;
  layoutPages();
  page->show();
  // Deleted later, not here, because the call may come from a handler inside the old page, which
  // must be able to return first.
  old->hide();
  old->deleteLater();
}

QWidget* BoardPager::page(int index) const {
  return index >= 0 && index < count() ? _pages[static_cast<size_t>(index)] : nullptr;
}

void BoardPager::animateToPage(int index, int durationMs) {
  if (index < 0 || index >= count()) return;
  _animation->stop();
  if (durationMs <= 0) {
    setPosition(index);
    return;
  }
  _animation->setDuration(durationMs);
  // Starting from the present position lets a move that interrupts another go on from where the
  // pages stand.
  _animation->setStartValue(_position);
  _animation->setEndValue(static_cast<double>(index));
  _animation->start();
}

void BoardPager::jumpToPage(int index) { animateToPage(index, 0); }

bool BoardPager::isAnimating() const {
  return _animation->state() == QAbstractAnimation::Running || _dragging;
}

void BoardPager::setPosition(double position) {
  _position = std::clamp(position, 0.0, std::max(0.0, count() - 1.0));
  layoutPages();
  const int middle = static_cast<int>(std::lround(_position));
  // A step that skips pages (a slow frame) still reports each one in between, in order.
  while (middle != _reported) {
    // _reported changes before the signal, so a listener that asks currentPage() gets the page
    // being reported. A step from 0 straight to 3 emits 1, 2 and 3.
    _reported += middle > _reported ? 1 : -1;
    emit pageChanged(_reported);
  }
}

void BoardPager::layoutPages() {
  const int w = width();
  for (int i = 0; i < count(); ++i) {
    const int x = static_cast<int>(std::lround((i - _position) * w));
    QWidget* page = _pages[static_cast<size_t>(i)];
    page->setGeometry(x, 0, w, height());
    // Pages out of view stay hidden, so they cost nothing to paint.
    page->setVisible(x > -w && x < w);
  }
}

void BoardPager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPages();
}

bool BoardPager::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      _pressPos = mouse->globalPosition().toPoint();
      _pressPosition = _position;
      // The press is noted but not consumed. From here isAnimating() is true, even before the drag
      // has a direction.
      _dragging = true;
      _dragDecided = false;
      break;
    }
    case QEvent::MouseMove: {
      if (!_dragging) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint delta = mouse->globalPosition().toPoint() - _pressPos;
      if (!_dragDecided) {
        if (std::abs(delta.x()) < 12 && std::abs(delta.y()) < 12) break;
        _dragDecided = true;
        // A mostly vertical drag belongs to the list (scrolling, pull-to-refresh).
        if (std::abs(delta.y()) >= std::abs(delta.x())) {
          _dragging = false;
          break;
        }
      }
      if (width() > 0) {
        _animation->stop();
        // Counted from the press in global coordinates, since the page slides under the pointer.
        // On a pager 800 wide, 200 to the left takes position 1 to 1.25.
        setPosition(_pressPosition - static_cast<double>(delta.x()) / width());
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (_dragging && _dragDecided) {
        _dragging = false;
        const double moved = _position - _pressPosition;
        int target = static_cast<int>(std::lround(_pressPosition));
        // More than a fifth of the width turns the page: pressed at 1, a release at 1.25 goes on
        // to 2 and one at 1.15 returns to 1.
        if (moved > 0.2) ++target;
        if (moved < -0.2) --target;
        animateToPage(std::clamp(target, 0, count() - 1), 250);
        return true;
      }
      _dragging = false;
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellumo::app

#include "moc_board_pager.cpp"
