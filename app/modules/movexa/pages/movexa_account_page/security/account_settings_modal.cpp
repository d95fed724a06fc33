// The account settings sheet: its layout, the opening loads and the biometric row.
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/biometric_service.h"
#include "shared/services/two_factor_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/rebuild_schedule.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

AccountSettingsModal::AccountSettingsModal(bool isLightMode, std::optional<Json> userData,
                                           SaveCallback onSave, QWidget* parent)
    : QWidget(parent),
      _isLightMode(isLightMode),
      _userData(std::move(userData)),
      _onSave(std::move(onSave)) {
  setObjectName(QStringLiteral("account_settings_sheet"));
  // Made before the first rebuild(), which calls begin() on it; later redraw requests go through
  // the same object.
  _rebuildSchedule = new RebuildSchedule(
      this, [this] { rebuild(); }, RebuildSchedule::Watch::nothing);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 24, 12, 16);
  column->setSpacing(8);
  auto* title = accountui::sheetTitle(QuillonGlyph::Settings, t().accountSettings(), _isLightMode);
  title->setContentsMargins(12, 0, 12, 8);
  column->addWidget(title);
  _scroll = accountsheet::scrollArea();
  column->addWidget(_scroll, 1);
  // Passing this as the context object ends the connection together with the sheet, so a settings
  // change cannot call into a destroyed widget.
  connect(&AppSettings::instance(), &AppSettings::changed, this,
          &AccountSettingsModal::scheduleRebuild);
  // Draws the sheet at once from the field defaults: biometrics unavailable, two-factor off, 15
  // free minutes and a rate of 25.0. The loads started next overwrite those values and ask for
  // another redraw. Both _scroll and _rebuildSchedule must exist by this point.
  rebuild();
  // Side by side; each applies its own answer.
  (void)tracked(_loadSettings());
  (void)tracked(_loadLoginHistory());
  (void)tracked(_checkBiometricAvailability());
  (void)tracked(_loadWaitingTimeSettings());
}

AccountSettingsModal::~AccountSettingsModal() = default;

// The height is taken from the parent's window when there is a parent, otherwise from the sheet
// itself, so the hint also works before the sheet is placed.
QSize AccountSettingsModal::sizeHint() const {
  return {520, int(accountsheet::windowShare(parentWidget() ? parentWidget() : this, 1.0))};
}

const AppLocalizations& AccountSettingsModal::t() const {
  return AppLocalizations::ofOrEnglish(this);
}

bool AccountSettingsModal::open() const { return accountsheet::stillOpen(this); }

// A QCoro task starts running when it is called and carries on after its handle is dropped, which
// lets the constructor discard the results. The count rises here before any wait and falls when
// the load ends, including a load that returns early. With all four opening loads waiting,
// loadsPending() is 4.
QCoro::Task<void> AccountSettingsModal::tracked(QCoro::Task<void> load) {
  QPointer self(this);
  ++_loadsPending;
  co_await load;
  // The sheet may have been destroyed during the wait, so the member is touched only if the
  // QPointer still holds.
  if (self) --_loadsPending;
}

// Callers change the fields first and then call this, because rebuild() reads whatever the fields
// hold when the schedule runs it.
void AccountSettingsModal::scheduleRebuild() { _rebuildSchedule->request(); }

// Builds a whole new body from the current fields instead of updating single tiles. Widgets inside
// the body therefore last until the next rebuild at most, and no pointer to them should be kept in
// the sheet.
void AccountSettingsModal::rebuild() {
  _rebuildSchedule->begin();
  // Read before the swap, since the bar's range follows the content; restored below so that a
  // redraw does not throw the driver back to the top. The first build has no body yet and starts
  // at 0.
  const int scrolled = _scroll->widget() ? _scroll->verticalScrollBar()->value() : 0;
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(4);
  // A braced list is evaluated from left to right, so this order is both the build order and the
  // order on screen.
  for (QWidget* section : {buildSecuritySection(), buildActivitySection(), buildWaitingSection(),
                           buildSuggestionSection(), buildPrivacySection()}) {
    column->addWidget(section);
  }
  column->addStretch(1);
  // takeWidget() hands the old body back to this method; setting a new widget on a QScrollArea
  // directly would delete the old one on the spot.
  QWidget* old = _scroll->takeWidget();
  accountsheet::setScrollContent(_scroll, body);
  _scroll->verticalScrollBar()->setValue(scrolled);
  // Deletion waits for the event loop, so a handler still running inside one of the old tiles can
  // finish before its widget goes away.
  if (old) old->deleteLater();
}

QWidget* AccountSettingsModal::_buildSectionHeader(const QString& title) {
  QuillonSectionHeaderOptions options;
  options.title = title;
  options.padding = QMargins(12, 18, 12, 6);
  // Small dimmed capitals, as the app-settings sheet heads its sections.
  options.titleStyle = QuillonTextStyle{12, 700, 1.2, driverui::tint(_isLightMode, 0.5)};
  auto* header = new QuillonSectionHeader(options);
  header->setObjectName(QStringLiteral("settings_section_header"));
  return header;
}

// Shared builder for the security, activity and privacy rows. An empty onTap is passed through for
// a row with no tap action, and the object name gives each row a stable handle across rebuilds.
QuillonListTile* AccountSettingsModal::_buildSettingsTile(QuillonGlyph icon,
                                                          std::function<void()> onTap,
                                                          const QString& subtitle,
                                                          const QString& title, QWidget* trailing,
                                                          bool isDestructive, const QString& name) {
  QuillonListTileOptions options;
  options.title = title;
  options.subtitle = subtitle;
  options.leadingIcon = {icon, 20};
  if (isDestructive) options.leadingIcon.color = QColor(0xFF, 0x3B, 0x30);
  options.trailing = trailing;
  options.onTap = std::move(onTap);
  options.isDestructive = isDestructive;
  auto* tile = new QuillonListTile(options);
  tile->setObjectName(name);
  return tile;
}

namespace {

// Returns a new glyph on each call because a widget can sit under one parent only, so tiles cannot
// share a chevron.
QWidget* accountSettingsChevron(bool light) {
  return new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.4), 16});
}

QWidget* accountSettingsColumn(std::initializer_list<QWidget*> parts) {
  auto* column = ui::column(0);
  for (QWidget* part : parts) column->addWidget(part);
  return ui::box(column);
}

}  // namespace

// The biometric row has three states, and availability outranks the enabled flag. With available
// false and enabled true it still shows the "not available" text, a block glyph in place of the
// switch, and no tap action. Available but off gives a switch and no test; available and on gives
// both.
QWidget* AccountSettingsModal::buildSecuritySection() {
  const bool light = _isLightMode;
  QString subtitle = QStringLiteral("Use fingerprint or face ID to unlock");
  if (!_biometricAvailable) {
    subtitle = t().notAvailableOnThisDevice();
  } else if (_biometricEnabled) {
    subtitle = t().enabledTapToTest();
  }
  QWidget* trailing = nullptr;
  if (_biometricAvailable) {
    auto* toggle =
        new QuillonSwitch(_biometricEnabled, [this](bool value) { (void)_toggleBiometric(value); });
    toggle->setObjectName(QStringLiteral("biometric_switch"));
    trailing = toggle;
  } else {
    trailing = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Block, ui::tint(light, 0.4), 20});
    trailing->setObjectName(QStringLiteral("biometric_unavailable"));
  }
  // Stays empty unless biometrics are both available and on, which leaves the row without a tap
  // action while the switch remains usable.
  std::function<void()> test;
  if (_biometricAvailable && _biometricEnabled) test = [this] { (void)_testBiometric(); };
  return accountSettingsColumn(
      {_buildSectionHeader(t().securityAndAuthentication()),
       _buildSettingsTile(QuillonGlyph::LockShield, std::move(test), subtitle,
                          t().biometricAuthentication(), trailing, false,
                          QStringLiteral("settings_biometric")),
       _buildSettingsTile(
           QuillonGlyph::ShieldCheck, [this] { (void)_show2FAModal(); },
           _twoFactorEnabled ? t().enabled() : t().addExtraSecurityLayer(),
           t().twoFactorAuthentication(), accountSettingsChevron(light), false,
           QStringLiteral("settings_two_factor")),
       _buildSettingsTile(
           QuillonGlyph::Lock, [this] { (void)_showChangePasswordModal(); },
           t().updateYourLoginPassword(), t().changePassword(), accountSettingsChevron(light),
           false, QStringLiteral("settings_change_password"))});
}

QWidget* AccountSettingsModal::buildActivitySection() {
  return accountSettingsColumn(
      {_buildSectionHeader(t().accountActivity()),
       _buildSettingsTile(
           QuillonGlyph::History, [this] { (void)_showLoginHistoryModal(); },
           t().viewRecentAccountActivity(), t().loginHistory(),
           accountSettingsChevron(_isLightMode), false, QStringLiteral("settings_login_history"))});
}

QWidget* AccountSettingsModal::buildPrivacySection() {
  return accountSettingsColumn(
      {_buildSectionHeader(t().privacyAndData()),
       _buildSettingsTile(
           QuillonGlyph::Document,
           [this] {
             TopNotification::info(this,
                                   t().tr(QStringLiteral("Data export feature coming soon!")));
           },
           t().exportAllYourAccountData(), t().downloadMyData(),
           accountSettingsChevron(_isLightMode), false, QStringLiteral("settings_download_data")),
       _buildSettingsTile(
           QuillonGlyph::Trash, [this] { (void)_showDeleteAccountConfirmation(); },
           t().permanentlyDeleteYourAccount(), t().deleteAccount(),
           new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, QColor(0xFF, 0x3B, 0x30), 16}),
           true, QStringLiteral("settings_delete_account"))});
}

// Asks two services one after the other and redraws after each, so the biometric state appears
// without waiting for the two-factor answer.
QCoro::Task<void> AccountSettingsModal::_loadSettings() {
  QPointer self(this);
  QCoro::Task<bool> available = BiometricService::isBiometricLoginAvailable();
  const bool enabled = co_await available;
  // The order matters: open() is a member call and may run only once the QPointer has shown that
  // the object still exists.
  if (!self || !open()) co_return;
  _biometricEnabled = enabled;
  scheduleRebuild();
  QCoro::Task<std::optional<Json>> asked = TwoFactorService::getTwoFactorStatus();
  const std::optional<Json> status = co_await asked;
  if (!self || !open()) co_return;
  // An absent status counts as two-factor off and clears the code below, so values from an earlier
  // load do not linger.
  _twoFactorEnabled =
      status && json::flag(json::first(*status, {"twoFactorEnabled"}), json::FlagTrue);
  // This pointer leads into status, which therefore has to stay alive until the text has been read
  // out.
  const Json* code = status ? json::first(*status, {"twoFactorCode"}) : nullptr;
  _twoFactorCode = code ? json::text(*code) : std::nullopt;
  scheduleRebuild();
}

// Runs beside _loadSettings() and writes a different field, so the two may finish in either order.
// Until it answers, the row shows biometrics as unavailable.
QCoro::Task<void> AccountSettingsModal::_checkBiometricAvailability() {
  QPointer self(this);
  QCoro::Task<bool> asked = BiometricService::isDeviceSupported();
  const bool supported = co_await asked;
  if (!self || !open()) co_return;
  _biometricAvailable = supported;
  scheduleRebuild();
}

// Both directions need a positive answer from the service before anything changes. A refusal shows
// an error and leaves the field, the saved settings and the drawn body as they were.
QCoro::Task<void> AccountSettingsModal::_toggleBiometric(bool value) {
  QPointer self(this);
  if (!_biometricAvailable) {
    TopNotification::error(this, t().biometricNotAvailableOnDevice(), t().notAvailable());
    co_return;
  }
  if (value) {
    QCoro::Task<bool> asked = BiometricService::enableBiometric();
    const bool passed = co_await asked;
    // Unlike the loads, this checks only that the object exists, not that the sheet is open: a
    // change the service has already made is still recorded and saved after closing.
    if (!self) co_return;
    if (!passed) {
      TopNotification::error(this, t().biometricVerificationFailed(), t().verificationFailed());
      co_return;
    }
    _biometricEnabled = true;
    // The field is set first because _saveSettings() builds its map from the fields, not from an
    // argument.
    _saveSettings();
    scheduleRebuild();
    TopNotification::success(this, t().biometricAuthEnabledSuccessfully(), t().success());
    co_return;
  }
  QCoro::Task<bool> asked = BiometricService::disableBiometric();
  const bool passed = co_await asked;
  if (!self) co_return;
  if (!passed) {
    TopNotification::error(this, t().biometricVerificationRequiredToDisable(),
                           t().verificationRequired());
    co_return;
  }
  // Reached only after the service confirmed the disabling; a failed check above leaves biometrics
  // on.
  _biometricEnabled = false;
  _saveSettings();
  scheduleRebuild();
  TopNotification::success(this, t().biometricAuthDisabledSuccessfully(), t().disabled());
}

// Reports the outcome and changes no field, so neither a save nor a redraw follows.
QCoro::Task<void> AccountSettingsModal::_testBiometric() {
  QPointer self(this);
  QCoro::Task<bool> asked = BiometricService::testBiometric();
  const bool passed = co_await asked;
  if (!self) co_return;
  if (passed) {
    TopNotification::success(this, t().biometricTestSuccessful(), t().testPassed());
  } else {
    TopNotification::error(this, t().biometricTestFailed(), t().testFailed());
  }
}

// Hands over the complete set of settings, two-factor values included, even when only the
// biometric switch moved. Without a callback nothing is saved.
void AccountSettingsModal::_saveSettings() {
  if (!_onSave) return;
  // The callback returns nothing to wait for. The Account tab's callback starts a request and
  // shows its outcome itself, so the sheet learns of neither success nor failure.
  _onSave(account_settings::settingsMap(_biometricEnabled, _twoFactorEnabled, _twoFactorCode,
                                        Clock::now()));
}

}  // namespace tellumo::app

#include "moc_account_settings_modal.cpp"
