#pragma once

#include <QWidget>

namespace tellumo::app {

// The driver's Maps tab. Constructed without arguments, as the driver frame makes all its tabs;
// until its screens land it shows the tab's title.
class MovexaMapsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaMapsPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
