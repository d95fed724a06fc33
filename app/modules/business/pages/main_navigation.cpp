/*
 * Names the page widget and hands the localized business title to the helper that adds a
 * placeholder title.
 */
#include "modules/business/pages/main_navigation.h"

#include "modules/placeholder_title.h"
#include "shared/services/app_localizations.h"

namespace tellumo::app {

MainNavigationPage::MainNavigationPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("main_navigation"));
  addPlaceholderTitle(this, AppLocalizations::ofOrEnglish(this).tellumoBusiness());
}

}  // namespace tellumo::app
