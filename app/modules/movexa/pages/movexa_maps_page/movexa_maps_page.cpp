#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"

namespace tellumo::app {

MovexaMapsPage::MovexaMapsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_maps_page"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("page_title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setText(AppLocalizations::ofOrEnglish(this).maps());
  layout->addWidget(title, 1);
}

}  // namespace tellumo::app
