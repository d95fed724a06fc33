/*
 * A focusable widget with a styled background that calls the frame observer, if set, after its
 * base painting.
 */
#include "tellumo/engine/view.h"

#include <QPaintEvent>

namespace tellumo::engine {

View::View(QWidget* parent) : QWidget(parent) {
  setObjectName("engine_view");
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground, true);
}

void View::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (_frameObserver) _frameObserver();
}

}  // namespace tellumo::engine
