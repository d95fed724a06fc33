#include "modules/business/pages/business_account/business_account_page.h"

#include "modules/business/pages/seller_page_placeholder.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

BusinessAccountPage::BusinessAccountPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("business_account_page"));
  buildSellerPagePlaceholder(this, QuillonGlyph::Person,
                             [](const AppLocalizations& l10n) { return l10n.account(); });
}

}  // namespace tellumo::app
