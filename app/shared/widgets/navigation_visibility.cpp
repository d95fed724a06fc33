/*
 * Keeps one shared flag that show and hide write through setValue.
 */
#include "shared/widgets/navigation_visibility.h"

namespace tellumo::app {

NavigationVisibility& NavigationVisibility::isVisible() {
  static NavigationVisibility instance;
  return instance;
}

bool NavigationVisibility::show() {
  isVisible().setValue(true);
  return true;
}

bool NavigationVisibility::hide() {
  isVisible().setValue(false);
  return false;
}

void NavigationVisibility::setValue(bool value) {
  if (_value == value) return;
  // Stored before the signal goes out, so a slot that reads value() sees the new state.
  _value = value;
  emit valueChanged(value);
}

}  // namespace tellumo::app

#include "moc_navigation_visibility.cpp"
