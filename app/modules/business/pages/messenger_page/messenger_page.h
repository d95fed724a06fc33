#pragma once

#include <QWidget>

namespace tellumo::app {

// The seller's messages page of the business shell. The shell creates it without arguments on
// every visit and discards it on leaving; until its screens are built it shows its title.
class MessengerPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MessengerPage(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
