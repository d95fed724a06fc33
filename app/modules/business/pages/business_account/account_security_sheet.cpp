// The security settings sheet: its rows, the biometric switch (a passed local prompt first, the
// preference only after the backend took the change) and the login-notification switch.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/security_parts.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/biometric_service.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/utils/task_time_limit.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace pp = payment_parts;
namespace sp = security_parts;

namespace {

// Returns a reference to a function-local static, so the setter, the getter and _toggleBiometric
// share one limit for the whole process, not one per page. It starts at 12000 ms, which is 12
// seconds.
std::chrono::milliseconds& biometricTimeLimit() {
  static std::chrono::milliseconds limit{12000};
  return limit;
}

// A missing member or a record that is not an object reads as off, so the sheet can be drawn
// before the record has been filled.
bool securityFlagOn(const Json& record, const char* key) {
  return record.is_object() && json::flag(record.value(key, Json()), json::FlagNumberOne);
}

}  // namespace

// The sheet's content, drawn again from the page's record on every refresh and page rebuild.
class SecuritySettingsSheet final : public sp::SheetBox {
 public:
  // The order matters: _scroll has to exist before build(), which reads its scroll bar and swaps
  // its widget. The empty widget given to the scroll area is a placeholder that the first build()
  // takes out again.
  SecuritySettingsSheet(BusinessAccountPage* page, bool isLight)
      : sp::SheetBox(page, 1.0), _page(page), _isLight(isLight) {
    setObjectName(QStringLiteral("security_settings_sheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 8, 20, 20);
    outer->setSpacing(10);
    outer->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
    outer->addWidget(
        sp::sheetTitle(QuillonGlyph::ShieldCheck, AppLocalizations::ofOrEnglish(page).security()));
    _scroll = sp::scrolling(new QWidget());
    outer->addWidget(_scroll, 1);
    // The sheet is the receiver, so Qt drops this connection when either the sheet or the page is
    // destroyed.
    connect(page, &BusinessAccountPage::rebuilt, this, &SecuritySettingsSheet::build);
    build();
  }

  // Makes the callback that the toggle coroutines use to change the record and redraw. It holds
  // weak pointers to the page and the sheet separately, because a request may finish after the
  // sheet is closed or after both are gone.
  [[nodiscard]] BusinessAccountPage::SecurityRefresh refresher() {
    QPointer<BusinessAccountPage> page = _page;
    QPointer<SecuritySettingsSheet> sheet(this);
    return [page, sheet](const std::function<void()>& change) {
      // The change belongs to the page's record: it is made also once the sheet has gone.
      if (!page) return;
      // The change has to come first, since build() draws from the record.
      change();
      if (sheet) sheet->build();
    };
  }

  // Replaces the whole body instead of updating rows in place, so the switches and spinners follow
  // the record's current values. It runs from the constructor, from the page's `rebuilt` signal
  // and from the refresh callback, and may therefore run several times during one toggle.
  void build() {
    if (!_page) return;
    BusinessAccountPage* page = _page;
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    const Json& record = page->userData();
    // Read before the swap, because the new body is given the old position at the end.
    const int scrolled = _scroll->verticalScrollBar()->value();
    auto* body = new QWidget();
    QVBoxLayout* column = pp::column(body, 6);
    column->setContentsMargins(0, 0, 0, 12);
    // The callbacks stay with their rows and may fire later than this call, so they hold a weak
    // pointer and not the raw `page`.
    QPointer<BusinessAccountPage> guard(page);
    const BusinessAccountPage::SecurityRefresh refresh = refresher();

    column->addWidget(sp::groupLabel(l10n.authentication()));
    QWidget* twoFactor = page->_buildSecurityToggle(
        l10n.twoFactorAuthentication(), l10n.extraLayerSecurity(),
        securityFlagOn(record, "has_2fa_enabled"), QuillonGlyph::LockShield, _isLight,
        [guard, refresh](bool value) {
          // Dropping the returned task does not cancel it; the coroutine runs on by itself and
          // reports through banners and `refresh`.
          if (guard) (void)guard->_toggle2FA(value, refresh);
        });
    twoFactor->setObjectName(QStringLiteral("security_two_factor"));
    column->addWidget(twoFactor);
    QWidget* biometric =
        page->_buildSecurityToggle(l10n.biometricAuthentication(), l10n.fingerprintOrFace(),
                                   securityFlagOn(record, "biometric_enabled"), QuillonGlyph::Hand,
                                   _isLight, [guard, refresh](bool value) {
                                     if (guard) (void)guard->_toggleBiometric(value, refresh);
                                   });
    biometric->setObjectName(QStringLiteral("security_biometric"));
    column->addWidget(biometric);
    QWidget* notices =
        page->_buildSecurityToggle(l10n.loginNotifications(), l10n.getNotifiedNewSignIns(),
                                   securityFlagOn(record, "notifications_login"),
                                   QuillonGlyph::Bell, _isLight, [guard, refresh](bool value) {
                                     if (guard)
                                       (void)guard->_toggleLoginNotifications(value, refresh);
                                   });
    notices->setObjectName(QStringLiteral("security_login_notifications"));
    column->addWidget(notices);

    column->addWidget(sp::groupLabel(l10n.accountSection()));
    const bool isLight = _isLight;
    // The action rows need the sheet as an anchor as well as the page, so they track the two
    // separately.
    QPointer<SecuritySettingsSheet> self(this);
    QWidget* sessions = page->_buildSecurityActionItem(
        l10n.activeSessions(), l10n.manageSignedIn(), QuillonGlyph::Laptop, isLight,
        [guard, self, isLight] {
          // A null anchor is allowed here: _showActiveSessionsModal then uses the page itself. The
          // login-history call below works the same way.
          if (guard) guard->_showActiveSessionsModal(self ? self.data() : nullptr, isLight);
        });
    sessions->setObjectName(QStringLiteral("security_active_sessions"));
    column->addWidget(sessions);
    QWidget* history = page->_buildSecurityActionItem(
        l10n.loginHistory(), l10n.viewRecentActivity(), QuillonGlyph::Clock, isLight,
        [guard, self, isLight] {
          if (guard) guard->_showLoginHistoryModal(self ? self.data() : nullptr, isLight);
        });
    history->setObjectName(QStringLiteral("security_login_history"));
    column->addWidget(history);

    column->addWidget(sp::groupLabel(l10n.dangerZone(), sp::kSecurityRed));
    QWidget* deletion = page->_buildSecurityActionItem(
        l10n.deleteAccount(), l10n.deleteAccount(), QuillonGlyph::Trash, isLight,
        [guard, self, isLight] {
          if (guard) guard->_showDeleteAccountModal(self ? self.data() : nullptr, isLight);
        },
        /*isDestructive=*/true);
    deletion->setObjectName(QStringLiteral("security_delete_account"));
    column->addWidget(deletion);
    column->addStretch(1);

    // setWidget() would delete the old body at once. A toggle can reach this point from inside its
    // own switch's callback, as when biometrics are turned off, so the old body is taken out first
    // and deleted later, after that callback has returned.
    QWidget* previous = _scroll->takeWidget();
    _scroll->setWidget(body);
    body->setAutoFillBackground(false);
    // The scroll bar limits the value to its range, so a body that has become shorter ends up at
    // its last position.
    _scroll->verticalScrollBar()->setValue(scrolled);
    if (previous) previous->deleteLater();
    ++builds;
  }

  // Counts completed builds; a call that returns early because the page has gone does not add to
  // it.
  int builds = 0;

 private:
  // Weak, because the sheet does not own the page and can outlast it; build() returns early once
  // this is null.
  QPointer<BusinessAccountPage> _page;
  bool _isLight;
  QScrollArea* _scroll;
};

// Zero or a negative duration restores the default: 50 ms is stored as 50 ms, while 0 or -5 gives
// 12000 ms again. The limit is shared, so a test that shortens it has to restore it for the tests
// after it.
void BusinessAccountPage::setBiometricTestTimeoutForTesting(std::chrono::milliseconds timeout) {
  biometricTimeLimit() = timeout.count() > 0 ? timeout : std::chrono::milliseconds{12000};
}

std::chrono::milliseconds BusinessAccountPage::biometricTestTimeout() {
  return biometricTimeLimit();
}

// Opens the sheet after making sure that the payment sheet and this one are not both marked as
// open. The flag is set and the page rebuilt before the sheet exists, so the new sheet does not
// receive that first `rebuilt` signal and builds once in its constructor.
void BusinessAccountPage::_showSecuritySettingsModal(QWidget* context, bool isLight) {
  // A payment settings sheet still open beside the page goes first.
  if (_paymentSettingsSheet) _safePopIfPossible(_paymentSettingsSheet);
  if (_isPaymentSettingsOpen) _isPaymentSettingsOpen = false;
  _isSecuritySettingsOpen = true;
  _rebuild();
  auto* sheet = new SecuritySettingsSheet(this, isLight);
  // A page that has not been laid out yet has no height, so 900 stands in to keep the sheet's
  // limit above zero.
  const double height = this->height() > 0 ? this->height() : 900.0;
  (void)_awaitFlaggedSheet(sheet, context ? context : this,
                           QuillonSheetOptions{.isDismissible = true, .maxHeight = height},
                           &BusinessAccountPage::_isSecuritySettingsOpen);
}

// Waits for a sheet to close and then clears the flag that marks it as open. The flag is passed as
// a pointer to member, so the same coroutine can serve a different sheet with its own bool.
QCoro::Task<void> BusinessAccountPage::_awaitFlaggedSheet(QWidget* sheet, QWidget* context,
                                                          QuillonSheetOptions options,
                                                          bool BusinessAccountPage::*flag) {
  QPointer self(this);
  const Json closed = co_await QuillonBottomSheet::show(sheet, context, options);
  (void)closed;
  // Closing can be a result of the page going away, in which case there is no flag left to clear.
  if (!self) co_return;
  this->*flag = false;
  _rebuild();
}

QWidget* BusinessAccountPage::_buildSecurityToggle(const QString& title, const QString& subtitle,
                                                   bool value, QuillonGlyph icon, bool isLight,
                                                   std::function<void(bool)> onChanged) {
  // One record member drives this for the whole sheet: while a biometric change runs, the
  // two-factor and login-notification rows show a spinner too. The member must be the boolean
  // true; a number 1 would leave the switches in place.
  const bool processing =
      _userData.is_object() && _userData.value("biometric_processing", Json()) == Json(true);
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 10, 8, 10);
  line->setSpacing(12);
  const QColor dimmed =
      QuillonTheme::withAlpha(isLight ? QColor(Qt::black) : QColor(Qt::white), 0.4);
  line->addWidget(pp::iconTile(icon, value ? sp::kSecurityGreen : dimmed, 40));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 2);
  textColumn->addWidget(sp::wrappedTitle(title, 15, 600));
  textColumn->addWidget(pp::line(subtitle, 13, 500, 0.55));
  line->addWidget(texts, 1);
  // The spinner takes the switch's place, so a second change cannot be started from this row while
  // one is running. `onChanged` is then simply dropped, and the next build supplies a new
  // callback.
  if (processing) {
    auto* spinner = new TellumoLoadingIndicator(24);
    spinner->setObjectName(QStringLiteral("security_toggle_spinner"));
    spinner->setFixedSize(44, 44);
    line->addWidget(spinner);
  } else {
    auto* toggle = new QuillonSwitch(value, std::move(onChanged));
    toggle->setObjectName(QStringLiteral("security_toggle_switch"));
    line->addWidget(toggle);
  }
  return pp::box(row, isLight, 16, QMargins());
}

// Builds a row that opens something, so it ends in a chevron and the tap area covers the whole
// card. A destructive row uses red for its icon, title and ground.
QWidget* BusinessAccountPage::_buildSecurityActionItem(const QString& title,
                                                       const QString& subtitle, QuillonGlyph icon,
                                                       bool isLight, std::function<void()> onTap,
                                                       bool isDestructive) {
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 12, 12, 12);
  line->setSpacing(14);
  const QColor ink = isDestructive ? sp::kSecurityRed : QColor(0x64, 0x74, 0x8B);
  line->addWidget(pp::iconTile(icon, ink, 40));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 2);
  textColumn->addWidget(isDestructive ? sp::wrappedTitle(title, 15, 600, sp::kSecurityRed)
                                      : sp::wrappedTitle(title, 15, 600));
  textColumn->addWidget(pp::line(subtitle, 13, 500, 0.55));
  line->addWidget(texts, 1);
  line->addWidget(pp::icon(QuillonGlyph::ChevronRight, QColor(0x94, 0xA3, 0xB8), 18));
  QWidget* ground = nullptr;
  if (isDestructive) {
    auto* card = new QWidget();
    auto* frame = new QVBoxLayout(card);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(row);
    ground = new QuillonCard(
        card, QuillonCardOptions{.padding = QMargins(),
                                 .color = QuillonTheme::withAlpha(sp::kSecurityRed, 0.08),
                                 .borderRadius = 16});
  } else {
    ground = pp::box(row, isLight, 16, QMargins());
  }
  QuillonTapOptions options;
  // The callback is moved into a wrapper that tests it first, because calling an empty
  // std::function throws.
  options.onTap = [onTap = std::move(onTap)] {
    if (onTap) onTap();
  };
  options.style = QuillonTapStyle{.pressedScale = 0.97, .durationMs = 100};
  auto* tap = new QuillonTap(ground, std::move(options));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

// Turns biometric unlock on or off in a fixed order: device support, local prompt, backend, this
// machine's preference, record. Each step runs only if the one before it passed. Turning it off
// skips the support check but still needs the prompt.
QCoro::Task<void> BusinessAccountPage::_toggleBiometric(bool enable, SecurityRefresh refresh) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The result texts are copied into the coroutine before the first wait, so they are at hand
  // whichever step decides the outcome.
  const QString notSupported = l10n.biometricNotSupported();
  const QString failedTest = enable ? l10n.biometricAuthFailed() : l10n.biometricRequiredDisable();
  const QString succeeded =
      enable ? l10n.biometricEnabledSuccess() : l10n.biometricDisabledSuccess();
  if (enable) {
    const bool supported = co_await BiometricService::isDeviceSupported();
    if (!self) co_return;
    if (!supported) {
      _showSafeNotification(notSupported, true);
      ++_securityChangesFinished;
      co_return;
    }
  }
  _showSafeNotification(
      enable ? l10n.authenticateBiometricEnable() : l10n.authenticateBiometricDisable(), false,
      true);
  // Written through `refresh` so that the sheet redraws with spinners before the prompt starts.
  // The member is a local marker in the record and is not among the fields sent to the backend.
  refresh([this] { _userData["biometric_processing"] = true; });
  // The outcome has three states: no value when the limit ran out, false when the prompt was
  // refused, true when it passed.
  const std::optional<bool> tested =
      co_await withTimeLimit(BiometricService::testBiometric(), biometricTimeLimit());
  if (!self) co_return;
  if (!tested) consoleLine(QStringLiteral("⚠️ Biometric test timed out"));
  // value_or(false) puts a timeout together with a refusal, so both show the same banner and
  // neither reaches the backend. The timeout differs in its console line alone.
  if (!tested.value_or(false)) {
    _showSafeNotification(failedTest, true);
  } else {
    Json fields = Json::object();
    fields["biometric_enabled"] = enable ? 1 : 0;
    const bool accepted = co_await _updateUserData(fields);
    if (!self) co_return;
    if (accepted) {
      // Only a change the backend took moves this machine's unlock: a refused one leaves
      // preference and switch as they were.
      const QString key = QString::fromLatin1(settings_keys::kBiometricEnabled);
      if (!PreferenceStore::instance().setBool(key, enable)) {
        consoleLine(QStringLiteral("⚠️ Biometric preference could not be written"));
      }
      // Runs after the preference step, so the redrawn switch shows the new value when the spinner
      // goes. The raw `this` in the lambda relies on `refresh` skipping the change once the page
      // is gone.
      refresh([this, enable] { _userData["biometric_enabled"] = enable ? 1 : 0; });
      _showSafeNotification(succeeded);
    }
  }
  // Reached after success, refusal and timeout alike. Without it the marker would stay true and
  // the three toggle rows would keep their spinners.
  refresh([this] { _userData["biometric_processing"] = false; });
  ++_securityChangesFinished;
}

// Needs neither a local prompt nor the processing marker, so its switch stays visible during the
// request. The record is changed here only after the backend has accepted.
QCoro::Task<void> BusinessAccountPage::_toggleLoginNotifications(bool enable,
                                                                 SecurityRefresh refresh) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString succeeded = enable ? l10n.loginNotifEnabled() : l10n.loginNotifDisabled();
  Json fields = Json::object();
  fields["notifications_login"] = enable ? 1 : 0;
  const bool accepted = co_await _updateUserData(fields);
  if (!self) co_return;
  if (accepted) {
    // The sheet is redrawn from the record here. If the update was refused, this step and the
    // banner are skipped and the record is left alone by this method.
    refresh([this, enable] { _userData["notifications_login"] = enable ? 1 : 0; });
    _showSafeNotification(succeeded);
  }
  ++_securityChangesFinished;
}

}  // namespace tellumo::app
