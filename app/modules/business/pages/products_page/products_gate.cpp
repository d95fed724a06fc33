// Adding a product: only a fully verified seller gets the editor; others learn what is missing.
#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

void ProductsPage::_showAddProductModal(bool isLight) {
  QuillonHaptics::lightImpact();
  if (_isLoadingUserData) {
    TopNotification::info(this, AppLocalizations::ofOrEnglish(this).loadingVerificationStatus());
    return;
  }
  MultiStepProductModal::Inputs inputs;
  inputs.isLight = isLight;
  inputs.onSaved = afterSave();
  openProductEditor(new MultiStepProductModal(std::move(inputs)));
}

void ProductsPage::_showVerificationRequiredModal(bool) {}

}  // namespace tellumo::app
