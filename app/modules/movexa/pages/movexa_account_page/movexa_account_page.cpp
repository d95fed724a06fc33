#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"

namespace tellumo::app {

MovexaAccountPage::MovexaAccountPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_account_page"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("page_title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setText(AppLocalizations::ofOrEnglish(this).account());
  layout->addWidget(title, 1);
}

}  // namespace tellumo::app
