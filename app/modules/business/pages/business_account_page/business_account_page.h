#pragma once

#include <QWidget>

namespace tellumo::app {

// The seller's account page of the business shell. The shell creates it without arguments on
// every visit and discards it on leaving; until its screens are built it shows its title.
class BusinessAccountPage final : public QWidget {
  Q_OBJECT

 public:
  explicit BusinessAccountPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
