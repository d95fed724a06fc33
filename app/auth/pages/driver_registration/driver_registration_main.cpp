#include "auth/pages/driver_registration/driver_registration_main.h"

#include "modules/placeholder_title.h"

namespace tellumo::app {

DriverRegistrationMain::DriverRegistrationMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("driver_registration_main"));
  addPlaceholderTitle(this, QStringLiteral("Driver registration"));
}

}  // namespace tellumo::app
