/*
 * Lays pages side by side and slides them by one fractional position, which animations, drags and
 * direct jumps all change through the same setter. That setter places the pages first and then
 * reports a new nearest page, so listeners see the finished layout.
 */
#include "auth/pages/register/register_pager.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tellumo::app {

RegisterPager::RegisterPager(QWidget* parent)
    : QWidget(parent), _move(new QVariantAnimation(this)) {
  connect(_move, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPosition(value.toDouble()); });
}

void RegisterPager::addPage(QWidget* page) {
  page->setParent(this);
  _pages.append(page);
  place();
}

bool RegisterPager::isMoving() const { return _move->state() == QAbstractAnimation::Running; }

void RegisterPager::animateToPage(int index, int durationMs, const QEasingCurve& curve) {
  if (_pages.isEmpty()) return;
  index = std::clamp(index, 0, count() - 1);
  // Stopping first leaves the position where the move was interrupted, and the new move starts
  // from there, say from 0.4.
  _move->stop();
  if (durationMs <= 0 || index == _position) {
    setPosition(index);
    return;
  }
  _move->setDuration(durationMs);
  _move->setEasingCurve(curve);
  _move->setStartValue(_position);
  _move->setEndValue(double(index));
  _move->start();
}

void RegisterPager::dragTo(double position) {
  _move->stop();
  // With no pages the upper bound becomes 0 instead of -1, as clamp needs a range that is not
  // reversed.
  setPosition(std::clamp(position, 0.0, double(std::max(0, count() - 1))));
}

void RegisterPager::setPosition(double position) {
  _position = position;
  place();
  const int nearest = static_cast<int>(std::lround(position));
  if (nearest != _shown) {
    _shown = nearest;
    emit pageChanged(nearest);
  }
}

// At width 400 and position 0.25, page 0 lies at -100 and page 1 at 300; page 2 is 1.75 away and
// hidden.
void RegisterPager::place() {
  const int w = width();
  for (int i = 0; i < _pages.size(); ++i) {
    QWidget* page = _pages.at(i);
    const double offset = (i - _position) * w;
    page->setGeometry(static_cast<int>(std::lround(offset)), 0, w, height());
    // Pages out of view must not take the keyboard focus or the pointer.
    page->setVisible(std::abs(i - _position) < 1.0);
  }
}

void RegisterPager::resizeEvent(QResizeEvent*) { place(); }

}  // namespace tellumo::app

#include "moc_register_pager.cpp"
