#include "onboarding_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tellumo::app {

OnboardingPage::OnboardingPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onboarding_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("page_title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setText(QStringLiteral("OnboardingPage"));
  layout->addWidget(title, 1);
}

}  // namespace tellumo::app
