#pragma once

#include <QObject>

namespace tellumo::app {

// Process-wide record of whether one of the seller screens' sheets hides the navigation.
// Nothing draws from it; listeners hear only real changes.
class NavigationVisibility final : public QObject {
  Q_OBJECT

 public:
  // The flag, created with the value true at first use.
  static NavigationVisibility& isVisible();

  static bool show();  // sets true, answers true
  static bool hide();  // sets false, answers false

  [[nodiscard]] bool value() const { return _value; }
  void setValue(bool value);

 signals:
  void valueChanged(bool value);

 private:
  NavigationVisibility() = default;
  bool _value = true;
};

}  // namespace tellumo::app
