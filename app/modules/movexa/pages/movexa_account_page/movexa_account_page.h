#pragma once

#include <QWidget>

namespace tellumo::app {

// The driver's Account tab. Constructed without arguments, as the driver frame makes all its tabs;
// until its screens land it shows the tab's title.
class MovexaAccountPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaAccountPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
