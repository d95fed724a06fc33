/*
 * Switches a window between its system frame and a drawn title strip with draggable edges. Calling
 * apply() sets the frame flag first, then creates or deletes the strip, and last turns the edge
 * resizer on or off. The window and the strip are held through guarded pointers, since Qt's parent
 * ownership can destroy either before this object.
 */
#include "window_manager/frameless_chrome.h"

#include <QWidget>

#include "window_manager/edge_resizer.h"
#include "window_manager/title_strip.h"

namespace tellumo::plugins {

FramelessChrome::FramelessChrome(QWidget* window, std::shared_ptr<WindowMotion> motion,
                                 QObject* parent)
    : QObject(parent),
      _window(window),
      _motion(std::move(motion)),
      _resizer(new EdgeResizer(window, _motion, this)) {}

// The window, not this object, is the strip's parent, so the strip is deleted by hand. If the
// window went first, the pointer is null and nothing happens.
FramelessChrome::~FramelessChrome() { delete _strip.data(); }

void FramelessChrome::apply(bool hideTitleBar, bool buttonsVisible) {
  if (!_window) return;
  _hidden = hideTitleBar;
  setFrameless(hideTitleBar);
  if (hideTitleBar) {
    if (!_strip) _strip = new TitleStrip(_window, _motion);
    _strip->setButtonsVisible(buttonsVisible);
  } else {
    delete _strip.data();
  }
  _resizer->setEnabled(hideTitleBar);
}

void FramelessChrome::setFrameless(bool frameless) {
  if (_window->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
  // Changing the flags hides the window and recreates its native window; put back what the
  // user sees: the client rectangle, the state and the visibility.
  const bool wasVisible = _window->isVisible();
  const Qt::WindowStates state = _window->windowState();
  const QRect geometry = _window->geometry();
  _window->setWindowFlag(Qt::FramelessWindowHint, frameless);
  // The rectangle of a maximised or full-screen window belongs to that state, so the state call
  // below brings it back instead.
  if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen))) _window->setGeometry(geometry);
  _window->setWindowState(state);
  if (wasVisible) _window->show();
}

}  // namespace tellumo::plugins

#include "moc_frameless_chrome.cpp"
