#pragma once

#include <QWidget>

namespace tellumo::app {

// The driver frame; its tabs come with the driver screens.
class MovexaMainPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaMainPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
