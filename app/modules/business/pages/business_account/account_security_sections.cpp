// The tab's Settings, Privacy and Account sections, and the two privacy switches.
#include <QVBoxLayout>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Reads one on/off member of the user record. A record that is not an object counts as off before
// a lookup is tried, and a missing member reaches json::flag as a default Json, so neither case
// needs a check in the callers. The FlagNumberOne mode goes with _privacySwitch below, which
// writes these members as the numbers 1 and 0.
bool sectionFlagOn(const Json& record, const char* key) {
  return record.is_object() && json::flag(record.value(key, Json()), json::FlagNumberOne);
}

// A section header and a card that holds the rows, dividers between them.
QWidget* securitySection(const QString& title, const QList<QWidget*>& rows, bool isLight,
                         const QWidget* context, const char* name) {
  // The section starts without a parent, so the caller has to put the result into a layout, which
  // then takes over its ownership.
  auto* section = new QWidget();
  section->setObjectName(QString::fromLatin1(name));
  QVBoxLayout* column = pp::column(section, 10);
  column->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{.title = title}));
  auto* body = new QWidget();
  QVBoxLayout* rowsColumn = pp::column(body, 0);
  rowsColumn->setContentsMargins(0, 4, 0, 4);
  // The divider goes in before a row and is skipped for the first, so none trails the last row:
  // three rows get two dividers, a single row gets none.
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      rowsColumn->addWidget(
          new QuillonDivider(QuillonDividerOptions{.margin = QMargins(48, 0, 14, 0)}));
    }
    rowsColumn->addWidget(rows[i]);
  }
  // The fill is the theme's text colour at 4% opacity in light mode and 8% otherwise. It is worked
  // out once here, so a theme change shows after the section has been built again.
  const QColor fill =
      QuillonTheme::withAlpha(QuillonTheme::textColor(context), isLight ? 0.04 : 0.08);
  column->addWidget(new QuillonCard(
      body, QuillonCardOptions{.padding = QMargins(), .color = fill, .borderRadius = 18}));
  return section;
}

}  // namespace

// Takes the subtitle before the title, while the list tile wants the title first. Both are
// QString, so swapped arguments would compile and merely show the two texts in each other's place.
QWidget* BusinessAccountPage::_buildAccountOption(QuillonGlyph icon, std::function<void()> onTap,
                                                  const QString& subtitle, const QString& title,
                                                  bool isDestructive) {
  // Both branches use the same icon size and pass the callback on by move; the flag picks just the
  // tile's style, not what a tap does.
  if (isDestructive)
    return QuillonListTile::destructive({icon, 20}, title, std::move(onTap), subtitle);
  return QuillonListTile::navigation({icon, 20}, title, std::move(onTap), subtitle);
}

// Passes its arguments to the tile in another order: the icon comes fourth here but first there.
// `value` is the position the switch starts in, and `onChanged` is handed on without a wrapper, so
// guarding against a page that has gone is the caller's job.
QWidget* BusinessAccountPage::_buildNotificationToggle(const QString& title,
                                                       const QString& subtitle, bool value,
                                                       QuillonGlyph icon,
                                                       std::function<void(bool)> onChanged) {
  return QuillonListTile::toggle({icon, 18}, title, subtitle, value, std::move(onChanged));
}

QWidget* BusinessAccountPage::_buildAccountSettingsSection(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The row callbacks hold this weak pointer and test it before they use the page, so a tap
  // delivered after the page is destroyed does nothing. `isLight` is copied at build time, which
  // means an opened sheet gets the mode the row was built with.
  QPointer self(this);
  QWidget* password = _buildAccountOption(
      QuillonGlyph::Lock,
      [self, isLight] {
        if (self) self->_showChangePasswordModal(self, isLight);
      },
      l10n.updateAccountPassword(), l10n.changePassword());
  password->setObjectName(QStringLiteral("change_password_row"));
  QWidget* security = _buildAccountOption(
      QuillonGlyph::Shield,
      [self, isLight] {
        if (self) self->_showSecuritySettingsModal(self, isLight);
      },
      l10n.twoFactorBiometrics(), l10n.securitySettings());
  security->setObjectName(QStringLiteral("security_settings_row"));
  QWidget* payment = _buildAccountOption(
      QuillonGlyph::CreditCard,
      [self, isLight] {
        // The cast drops the call's result on purpose: a tap handler has nothing to wait for.
        if (self) (void)self->_showPaymentSettingsModal(self, isLight);
      },
      pp::localText(this, "bankDetailsPaymentMethods", "Bank details, payment methods"),
      pp::localText(this, "paymentSettings", "Payment Settings"));
  payment->setObjectName(QStringLiteral("payment_settings_row"));
  return securitySection(l10n.settings(), {password, security, payment}, isLight, this,
                         "account_settings_section");
}

// Shows the record as two plain information rows followed by one or two switches. The values are
// read while the widgets are being made, so a later change to _userData becomes visible when the
// section is built again. Unlike its two sibling sections it asks the settings for the light mode
// itself.
QWidget* BusinessAccountPage::_buildSecurityPrivacySection() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool isLight = _appSettings->isLightMode(this);
  const Json& record = _userData;
  QWidget* twoFactor =
      _buildInfoRow(l10n.twoFA(), sectionFlagOn(record, "has_2fa_enabled") ? l10n.on() : l10n.off(),
                    QuillonGlyph::Shield, isLight);
  twoFactor->setObjectName(QStringLiteral("privacy_two_factor"));
  QWidget* biometric =
      _buildInfoRow(l10n.biometricLogin(),
                    sectionFlagOn(record, "biometric_enabled") ? l10n.enabled() : l10n.disabled(),
                    QuillonGlyph::Fingerprint, isLight);
  biometric->setObjectName(QStringLiteral("privacy_biometric"));

  QPointer self(this);
  QWidget* login = _buildNotificationToggle(
      l10n.loginNotifications(), l10n.loginNotificationsDesc(),
      sectionFlagOn(record, "notifications_login"), QuillonGlyph::ArrowRight, [self](bool value) {
        if (self) (void)self->_toggleLoginNotificationsInPrivacy(value);
      });
  login->setObjectName(QStringLiteral("privacy_login_notifications"));
  // The login switch is in the list from the start, so the second card has at least one row even
  // when the newsletter is not offered.
  QList<QWidget*> switches{login};
  // Only the boolean true offers the newsletter; a text or a number does not.
  if (record.is_object() && record.value("supportsNewsletterPrefs", Json()) == Json(true)) {
    QWidget* newsletter = _buildNotificationToggle(
        l10n.newsletterSubscription(), l10n.newsletterDesc(),
        sectionFlagOn(record, "notifications_newsletter"), QuillonGlyph::Mail, [self](bool value) {
          if (self) (void)self->_toggleNewsletterSubscription(value);
        });
    newsletter->setObjectName(QStringLiteral("privacy_newsletter"));
    switches << newsletter;
  }
  auto* section =
      securitySection(l10n.privacy(), {twoFactor, biometric}, isLight, this, "privacy_section");
  // Called with an empty title, the helper still creates a header widget. That header is looked up
  // and hidden below, while `second` is still separate from `section`, so the search cannot find
  // the visible Privacy header by mistake.
  auto* second = securitySection({}, switches, isLight, this, "privacy_switches");
  // One header over both cards.
  if (auto* header = second->findChild<QuillonSectionHeader*>()) header->hide();
  // Nesting the second block in the first section's layout lets the caller receive one widget that
  // owns both cards.
  section->layout()->addWidget(second);
  return section;
}

QWidget* BusinessAccountPage::_buildAccountManagementSection(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QPointer self(this);
  QWidget* settings = _buildAccountOption(
      QuillonGlyph::Settings,
      [self, isLight] {
        if (self) self->_showAppSettingsModal(self, isLight);
      },
      l10n.customizeAppSettings(), l10n.appSettings());
  settings->setObjectName(QStringLiteral("app_settings_row"));
  // The explicit true selects the destructive tile. Tapping it opens the sign-out sheet and does
  // not sign out by itself.
  QWidget* signOut = _buildAccountOption(
      QuillonGlyph::ExitSquare,
      [self, isLight] {
        if (self) self->_showSignOutModal(self, isLight);
      },
      l10n.signOutDesc(), l10n.signOut(), /*isDestructive=*/true);
  signOut->setObjectName(QStringLiteral("sign_out_row"));
  return securitySection(l10n.account(), {settings, signOut}, isLight, this,
                         "account_management_section");
}

// Shared path of both privacy switches: check for a token, send one member, then show the matching
// banner. The two banner texts are taken by value because they must outlive the suspensions below.
// `member` stays a bare pointer, so callers have to pass a string literal or something else that
// lives as long.
QCoro::Task<void> BusinessAccountPage::_privacySwitch(bool value, const char* member,
                                                      QString enabled, QString disabled) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  // The page can be destroyed while the token is being read, so this test has to come before
  // anything that touches a member. The same holds after the second wait below.
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Without a token nothing is sent. The counter still goes up, as it does on each way out where
  // the page exists, so a finished attempt is counted whether or not it succeeded.
  if (!token) {
    _showSafeNotification(l10n.authenticationRequired(), true);
    ++_securityChangesFinished;
    co_return;
  }
  Json fields = Json::object();
  // The switch position becomes a number, not a boolean: turning login notifications on sends
  // {"notifications_login": 1}, turning them off sends 0.
  fields[member] = value ? 1 : 0;
  const bool accepted = co_await _updateUserData(fields);
  if (!self) co_return;
  // The update merged the member and rebuilt the page; this banner replaces its own.
  if (accepted) _showSafeNotification(value ? enabled : disabled);
  ++_securityChangesFinished;
}

// Both banner texts are fetched before the request starts, although just one is shown, because
// _privacySwitch makes the choice once the backend has answered.
QCoro::Task<void> BusinessAccountPage::_toggleLoginNotificationsInPrivacy(bool value) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  co_await _privacySwitch(value, "notifications_login", l10n.loginNotifEnabledSync(),
                          l10n.loginNotifDisabledSync());
}

// Differs from the login switch in the member and the texts alone; the switch that calls it is
// built only when the record supports newsletter preferences.
QCoro::Task<void> BusinessAccountPage::_toggleNewsletterSubscription(bool value) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  co_await _privacySwitch(value, "notifications_newsletter", l10n.newsletterEnabled(),
                          l10n.newsletterDisabled());
}

}  // namespace tellumo::app
