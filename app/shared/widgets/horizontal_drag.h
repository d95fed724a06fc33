#pragma once

#include <QVariant>
#include <QWidget>

namespace tellumo::app {

// Set on a widget that takes sideways drags itself (a swipe row): drag scrolling and the
// driver's pager then leave a mainly sideways drag that starts inside it to that widget.
inline constexpr char kHorizontalDragProperty[] = "tellumoHorizontalDrag";

// Whether `widget` or one of its ancestors below `stop` takes sideways drags itself.
[[nodiscard]] inline bool takesHorizontalDrag(const QWidget* widget, const QWidget* stop) {
  for (const QWidget* w = widget; w && w != stop; w = w->parentWidget()) {
    if (w->property(kHorizontalDragProperty).toBool()) return true;
    if (w->isWindow()) break;
  }
  return false;
}

}  // namespace tellumo::app
