#pragma once

#include <QWidget>

namespace tellumo::app {

// What the business shell offers the pages it hosts: its page switch, which does what a click on
// a sidebar entry does (0 Home, 1 Products, 2 Orders, 3 Messages, 4 Account). A page finds its
// shell by looking up the view tree, so the shell hands it nothing:
//
//   if (auto* shell = BusinessShellNavigation::of(this)) shell->_onBottomNavTapped(4);
class BusinessShellNavigation {
 public:
  virtual ~BusinessShellNavigation() = default;

  virtual void _onBottomNavTapped(int index) = 0;

  // The shell that holds `widget` (a page, a sheet in the shell's panel), or null outside one.
  [[nodiscard]] static BusinessShellNavigation* of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
      if (auto* shell = dynamic_cast<BusinessShellNavigation*>(const_cast<QWidget*>(w))) {
        return shell;
      }
    }
    return nullptr;
  }
};

}  // namespace tellumo::app
