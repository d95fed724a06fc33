/*
 * Shows a page whose one content is a placeholder title with the localized home text, added at
 * construction.
 */
#include "modules/movexa/pages/movexa_home_page.h"

#include "modules/placeholder_title.h"
#include "shared/services/app_localizations.h"

namespace tellumo::app {

MovexaHomePage::MovexaHomePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_home_page"));
  addPlaceholderTitle(this, AppLocalizations::ofOrEnglish(this).home());
}

}  // namespace tellumo::app
