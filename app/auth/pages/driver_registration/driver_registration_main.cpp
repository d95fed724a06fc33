#include "auth/pages/driver_registration/driver_registration_main.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tellumo::app {

DriverRegistrationMain::DriverRegistrationMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("driver_registration_main"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("page_title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setText(QStringLiteral("Driver registration"));
  layout->addWidget(title, 1);
}

}  // namespace tellumo::app
