#include "modules/movexa/pages/movexa_home_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"

namespace tellumo::app {

MovexaHomePage::MovexaHomePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_home_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("page_title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setText(AppLocalizations::ofOrEnglish(this).home());
  layout->addWidget(title, 1);
}

}  // namespace tellumo::app
