/*
 * Merges rebuild requests through _pending: the first one queues a zero-delay timer, and later
 * ones are dropped until begin() clears the flag, so the rebuild callback has to call begin().
 */
#include "shared/widgets/rebuild_schedule.h"

#include <QEvent>
#include <QPalette>
#include <QTimer>
#include <QWidget>

namespace tellumo::app {

RebuildSchedule::RebuildSchedule(QWidget* screen, std::function<void()> rebuild, Watch watch)
    : QObject(screen), _screen(screen), _rebuild(std::move(rebuild)) {
  if (watch == Watch::palette) screen->installEventFilter(this);
}

void RebuildSchedule::request() {
  if (_pending) return;
  _pending = true;
  QTimer::singleShot(0, this, [this] {
    if (_pending) _rebuild();
  });
}

void RebuildSchedule::begin() { _pending = false; }

void RebuildSchedule::begin(const QColor& ground) {
  QPalette p = _screen->palette();
  if (p.color(QPalette::Window) != ground) {
    p.setColor(QPalette::Window, ground);
    _screen->setPalette(p);
  }
  // Cleared last: setPalette() sends PaletteChange at once, and the request the event filter makes
  // of it is cancelled here.
  _pending = false;
}

bool RebuildSchedule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _screen && event->type() == QEvent::PaletteChange) request();
  return QObject::eventFilter(watched, event);
}

}  // namespace tellumo::app
