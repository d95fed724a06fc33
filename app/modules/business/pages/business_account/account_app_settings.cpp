// The seller's app settings: the sheet both sides share, with the seller's sections, and its
// legal and help pages in the in-app browser.
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/app_settings_sheet/app_settings_sheet.h"
#include "shared/widgets/quillon_bottom_sheet.h"

namespace tellumo::app {

namespace {

QCoro::Task<void> sellerOpenSettingsLink(QString url) {
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  if (!can) co_return;
  (void)co_await launcher.launch(url, UrlLauncher::Mode::InAppWebView);
}

}  // namespace

void BusinessAccountPage::_showAppSettingsModal(QWidget* context, bool) {
  _isAppSettingsOpen = true;
  _rebuild();
  AppSettingsSheet::Hooks hooks;
  // The flag is the seller's own; the seller's shell has no dock it would move.
  hooks.motionDock = [] { return AppSettings::instance().motionDockEnabled(); };
  hooks.setMotionDock = [](bool on) { (void)AppSettings::instance().setMotionDockEnabled(on); };
  hooks.openLink = [](const QString& url) { (void)sellerOpenSettingsLink(url); };
  auto* sheet = new AppSettingsSheet(this, AppSettingsSheet::Side::seller, std::move(hooks));
  (void)_awaitFlaggedSheet(sheet, context ? context : this, QuillonSheetOptions{},
                           &BusinessAccountPage::_isAppSettingsOpen);
}

}  // namespace tellumo::app
