#include "modules/business/pages/orders_page/orders_page.h"

#include "modules/business/pages/seller_page_placeholder.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

OrdersPage::OrdersPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orders_page"));
  buildSellerPagePlaceholder(this, QuillonGlyph::Document,
                             [](const AppLocalizations& l10n) { return l10n.orders(); });
}

}  // namespace tellumo::app
