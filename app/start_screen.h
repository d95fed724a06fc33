#pragma once

#include <QWidget>

namespace tellumo::app {

// The plain screen the root view shows while nothing else is ready.
class StartScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StartScreen(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tellumo::app
