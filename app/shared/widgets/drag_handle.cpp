/*
 * Schedules one haptic request per handle, on its first show, through a handler and a delay that
 * all handles share.
 */
#include "shared/widgets/drag_handle.h"

#include <QPointer>
#include <QTimer>

namespace tellumo::app {

namespace {
std::function<void()>& hapticHandler() {
  static std::function<void()> handler;
  return handler;
}
int gHapticDelayMs = 250;
}  // namespace

DragHandle::DragHandle(QWidget* parent) : QWidget(parent) {
  setFixedSize(0, 0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DragHandle::setHapticHandler(std::function<void()> handler) {
  hapticHandler() = std::move(handler);
}

void DragHandle::setHapticDelayMs(int ms) { gHapticDelayMs = ms; }

void DragHandle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_hapticScheduled) return;
  _hapticScheduled = true;
  // The handle is the timer's context object, so destroying it first cancels the call. The delay
  // is read here, and a later setHapticDelayMs does not move a request already scheduled.
  QTimer::singleShot(gHapticDelayMs, this, [this] {
    // A handle that left the screen in the meantime stays silent.
    if (!isVisible()) return;
    if (auto& handler = hapticHandler()) handler();
  });
}

}  // namespace tellumo::app

#include "moc_drag_handle.cpp"
