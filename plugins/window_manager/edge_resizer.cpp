/*
 * Lets the user resize a window by dragging just inside its edges. Mouse events are watched on the
 * native window, ahead of the child widgets, so attachNativeWindow has to follow that handle as it
 * appears or changes. A move with no button held picks a cursor through resizeEdgesAt and
 * cursorForEdges, and a left press on an edge hands the drag to WindowMotion.
 */
#include "window_manager/edge_resizer.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tellumo::plugins {

// The two axes are judged separately, so a corner gives two flags. With a border of 6 in a 100x80
// window, (3, 78) is left and bottom, since 3 < 6 and 78 >= 74. Positions outside the window give
// none.
Qt::Edges resizeEdgesAt(const QSize& size, const QPoint& pos, int border) {
  Qt::Edges edges;
  if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) {
    return edges;
  }
  // In a window narrower than two borders the nearer side wins.
  if (pos.x() < border && pos.x() < size.width() / 2 + 1) {
    edges |= Qt::LeftEdge;
  } else if (pos.x() >= size.width() - border) {
    edges |= Qt::RightEdge;
  }
  if (pos.y() < border && pos.y() < size.height() / 2 + 1) {
    edges |= Qt::TopEdge;
  } else if (pos.y() >= size.height() - border) {
    edges |= Qt::BottomEdge;
  }
  return edges;
}

Qt::CursorShape cursorForEdges(Qt::Edges edges) {
  const bool left = edges.testFlag(Qt::LeftEdge);
  const bool right = edges.testFlag(Qt::RightEdge);
  const bool top = edges.testFlag(Qt::TopEdge);
  const bool bottom = edges.testFlag(Qt::BottomEdge);
  // Corners are tested before sides, because a corner also has a left or right flag set and would
  // get the horizontal cursor.
  if ((top && left) || (bottom && right)) return Qt::SizeFDiagCursor;
  if ((top && right) || (bottom && left)) return Qt::SizeBDiagCursor;
  if (left || right) return Qt::SizeHorCursor;
  if (top || bottom) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

EdgeResizer::EdgeResizer(QWidget* window, std::shared_ptr<WindowMotion> motion, QObject* parent)
    : QObject(parent), _window(window), _motion(std::move(motion)) {
  _window->installEventFilter(this);
  attachNativeWindow();
}

EdgeResizer::~EdgeResizer() { restoreCursor(); }

void EdgeResizer::setEnabled(bool enabled) {
  _enabled = enabled;
  if (!enabled) restoreCursor();
  attachNativeWindow();
}

void EdgeResizer::attachNativeWindow() {
  if (!_window) return;
  // The handle is null until the widget has a native window, so the constructor may attach
  // nothing; the Show and WinIdChange events try again.
  QWindow* native = _window->windowHandle();
  if (native == _native) return;
  if (_native) _native->removeEventFilter(this);
  _native = native;
  if (_native) _native->installEventFilter(this);
}

bool EdgeResizer::resizable() const {
  if (!_enabled || !_window) return false;
  const Qt::WindowStates state = _window->windowState();
  return !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

void EdgeResizer::showEdgeCursor(Qt::Edges edges) {
  if (!edges) {
    restoreCursor();
    return;
  }
  // Saved only on the way in. Moving from one edge to another would otherwise store the resize
  // cursor as the window's own.
  if (!_cursorShown) {
    // Children without a cursor of their own inherit the window's, so setting it there shows
    // over the view too; whatever the window had is put back afterwards.
    _savedCursor.reset();
    if (_window->testAttribute(Qt::WA_SetCursor)) _savedCursor = _window->cursor();
    _cursorShown = true;
  }
  _window->setCursor(cursorForEdges(edges));
}

void EdgeResizer::restoreCursor() {
  if (!_cursorShown) return;
  _cursorShown = false;
  if (!_window) return;
  if (_savedCursor) {
    _window->setCursor(*_savedCursor);
  } else {
    // The window had no cursor of its own, so it goes back to inheriting one instead of being
    // fixed to an arrow.
    _window->unsetCursor();
  }
  _savedCursor.reset();
}

bool EdgeResizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window) {
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
      attachNativeWindow();
    }
    return false;
  }
  if (watched != _native) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A drag that began in the content keeps its cursor when it crosses the border.
      if (mouse->buttons() != Qt::NoButton) return false;
      showEdgeCursor(resizable() ? resizeEdgesAt(_native->size(), mouse->position().toPoint())
                                 : Qt::Edges());
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !resizable()) return false;
      const Qt::Edges edges = resizeEdgesAt(_native->size(), mouse->position().toPoint());
      if (!edges) return false;
      // Only a started resize takes the press; otherwise the content under the border gets it.
      return _motion->startResize(_native, edges);
    }
    case QEvent::Leave:
      restoreCursor();
      return false;
    default:
      return false;
  }
}

}  // namespace tellumo::plugins

#include "moc_edge_resizer.cpp"
