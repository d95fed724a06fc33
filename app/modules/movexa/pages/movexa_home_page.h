#pragma once

#include <QWidget>

namespace tellumo::app {

// The driver's home dashboard; its statistics come with the driver screens.
class MovexaHomePage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaHomePage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
