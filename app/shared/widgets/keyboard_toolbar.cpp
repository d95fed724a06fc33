/*
 * Wraps one optional child widget in a layout without margins or spacing, so the child fills the
 * whole wrapper.
 */
#include "shared/widgets/keyboard_toolbar.h"

#include <QVBoxLayout>

namespace tellumo::app {

KeyboardToolbar::KeyboardToolbar(QWidget* child, QWidget* parent)
    : QWidget(parent), _child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}

}  // namespace tellumo::app

#include "moc_keyboard_toolbar.cpp"
