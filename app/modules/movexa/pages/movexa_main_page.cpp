/*
 * Builds a bare page widget: it sets the object name, then adds a placeholder title from the
 * localized "movexa" text.
 */
#include "modules/movexa/pages/movexa_main_page.h"

#include "modules/placeholder_title.h"
#include "shared/services/app_localizations.h"

namespace tellumo::app {

MovexaMainPage::MovexaMainPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_main_page"));
  addPlaceholderTitle(this, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("movexa")));
}

}  // namespace tellumo::app
