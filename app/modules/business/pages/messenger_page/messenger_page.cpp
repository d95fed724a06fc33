#include "modules/business/pages/messenger_page/messenger_page.h"

#include "modules/business/pages/seller_page_placeholder.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

MessengerPage::MessengerPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("messenger_page"));
  buildSellerPagePlaceholder(this, QuillonGlyph::ChatBubble,
                             [](const AppLocalizations& l10n) { return l10n.messages(); });
}

}  // namespace tellumo::app
