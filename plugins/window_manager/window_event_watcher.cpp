/*
 * Watches one window through an event filter and calls the sink with a name for the events the
 * application cares about. The sink runs inside the filter, before the window handles the event
 * itself, so "close" is reported even if the window then refuses to close. Nothing is swallowed.
 */
#include "window_manager/window_event_watcher.h"

#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace tellumo::plugins {

WindowEventWatcher::WindowEventWatcher(QWidget* window, Sink sink, QObject* parent)
    : QObject(parent), _window(window), _sink(std::move(sink)) {
  window->installEventFilter(this);
}

bool WindowEventWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) return false;
  switch (event->type()) {
    case QEvent::WindowActivate:
      _sink("focus");
      break;
    case QEvent::WindowDeactivate:
      _sink("blur");
      break;
    case QEvent::Resize:
      _sink("resize");
      break;
    case QEvent::Close:
      _sink("close");
      break;
    case QEvent::WindowStateChange: {
      // The event carries the old state and the window already has the new one; comparing them
      // yields at most one name.
      const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
      const Qt::WindowStates now = _window->windowState();
      const bool wasMinimized = before.testFlag(Qt::WindowMinimized);
      const bool isMinimized = now.testFlag(Qt::WindowMinimized);
      if (!wasMinimized && isMinimized) {
        _sink("minimize");
      } else if (wasMinimized && !isMinimized) {
        // Coming back from minimised to maximised reports "restore" alone, because the maximised
        // flag is compared only when neither state is minimised.
        _sink("restore");
      } else if (!isMinimized) {
        const bool wasMaximized = before.testFlag(Qt::WindowMaximized);
        const bool isMaximized = now.testFlag(Qt::WindowMaximized);
        if (!wasMaximized && isMaximized) _sink("maximize");
        if (wasMaximized && !isMaximized) _sink("unmaximize");
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace tellumo::plugins

#include "moc_window_event_watcher.cpp"
