// The seller's app settings: the sheet both sides share, with the seller's sections.
#include "modules/business/pages/business_account/business_account_page.h"

namespace tellumo::app {

void BusinessAccountPage::_showAppSettingsModal(QWidget*, bool) {}

}  // namespace tellumo::app
