#pragma once

#include <QWidget>

namespace tellumo::app {

// The driver registration pager; its steps come with the registration screens.
class DriverRegistrationMain final : public QWidget {
  Q_OBJECT

 public:
  explicit DriverRegistrationMain(QWidget* parent = nullptr);
};

}  // namespace tellumo::app
