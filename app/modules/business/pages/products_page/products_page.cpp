#include "modules/business/pages/products_page/products_page.h"

#include "modules/business/pages/seller_page_placeholder.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

ProductsPage::ProductsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("products_page"));
  buildSellerPagePlaceholder(this, QuillonGlyph::CubeBox,
                             [](const AppLocalizations& l10n) { return l10n.products(); });
}

}  // namespace tellumo::app
