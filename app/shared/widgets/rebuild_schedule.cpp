#include "shared/widgets/rebuild_schedule.h"

#include <QPalette>
#include <QTimer>
#include <QWidget>

namespace tellumo::app {

RebuildSchedule::RebuildSchedule(QObject* screen, std::function<void()> rebuild)
    : _screen(screen), _rebuild(std::move(rebuild)) {}

void RebuildSchedule::request() {
  if (_pending) return;
  _pending = true;
  QTimer::singleShot(0, _screen, [this] {
    if (_pending) _rebuild();
  });
}

bool setWindowGround(QWidget* screen, const QColor& ground) {
  QPalette p = screen->palette();
  if (p.color(QPalette::Window) == ground) return false;
  p.setColor(QPalette::Window, ground);
  screen->setPalette(p);
  return true;
}

}  // namespace tellumo::app
