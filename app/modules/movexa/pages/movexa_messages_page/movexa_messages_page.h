#pragma once

#include <QWidget>

namespace tellumo::app {

// The driver's Messages tab. Constructed without arguments, as the driver frame makes all its tabs;
// until its screens land it shows the tab's title.
class MovexaMessagesPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaMessagesPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
