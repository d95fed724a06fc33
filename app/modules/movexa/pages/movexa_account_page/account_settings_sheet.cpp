// The driver's side of the shared app-settings sheet: its own sections, and the switches and
// permission it keeps for the page.
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/l10n/app_locales.h"
#include "shared/platform/geolocation_client.h"
#include "shared/platform/permission_handler_client.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/app_settings_sheet/app_settings_sheet.h"
#include "shared/widgets/app_settings_sheet/settings_option_sheets.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Passed to the single position request in _settingsRequestLocationPermission, in milliseconds, so
// 10000 is ten seconds.
constexpr int kSettingsPositionLimitMs = 10000;

QuillonListTile* settingsNavRow(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                                std::function<void()> onTap, const QString& name) {
  auto* row = QuillonListTile::navigation({glyph, 20}, title, std::move(onTap), subtitle);
  row->setObjectName(name);
  return row;
}

}  // namespace

// The driver's own sections of the shared app-settings sheet: its switches, the waiting terms,
// the location permission and the saved navigation data.
class AccountSettingsSheet final {
 public:
  // The hooks hold a QPointer and not a bare pointer, because the sheet keeps them and may call
  // them when the page has been destroyed. Each one checks the guard first: without a page the
  // section hooks return null, the dock counts as shown, and the dock switch and links do nothing.
  static AppSettingsSheet::Hooks hooks(MovexaAccountPage* page) {
    QPointer<MovexaAccountPage> guard(page);
    AppSettingsSheet::Hooks hooks;
    hooks.driverSection = [guard](bool light) { return guard ? driver(*guard, light) : nullptr; };
    hooks.waitingSection = [guard](bool light) { return guard ? waiting(*guard, light) : nullptr; };
    hooks.permissionsSection = [guard](bool light) {
      return guard ? permissions(*guard, light) : nullptr;
    };
    hooks.dataSection = [guard](bool light) { return guard ? data(*guard, light) : nullptr; };
    hooks.motionDock = [guard] { return guard ? guard->_showDock : true; };
    // _showDock and hideDockNotifier hold opposite values: switching on puts true in the field and
    // false in the notifier. _ensureSettingsLoaded sets the same pair at load, so a change to one
    // place must be made in the other too.
    hooks.setMotionDock = [guard](bool on) {
      if (!guard) return;
      guard->_showDock = on;
      hideDockNotifier().setValue(!on);
      guard->scheduleRebuild();
      guard->_saveSettingPref(QStringLiteral("showDock"), on);
    };
    hooks.openLink = [guard](const QString& url) {
      if (guard) (void)guard->openSettingsLink(url);
    };
    return hooks;
  }

 private:
  static const AppLocalizations& t(const MovexaAccountPage& page) {
    return AppLocalizations::ofOrEnglish(&page);
  }

  // The subtitle and the switch position are both taken from `value` when the row is built. The
  // row does not follow the field by itself, which is why the handlers below call scheduleRebuild
  // after they change it.
  static QuillonListTile* toggle(const MovexaAccountPage& page, QuillonGlyph glyph,
                                 const QString& title, bool value,
                                 std::function<void(bool)> onChanged, const QString& name) {
    auto* row =
        QuillonListTile::toggle({glyph, 20}, title, value ? t(page).enabled() : t(page).disabled(),
                                value, std::move(onChanged));
    row->setObjectName(name);
    return row;
  }

  // Notifications and auto-accept take effect at once: the field is set first so that the rebuild
  // draws the new state, then the value is stored. Location sharing goes through
  // setLocationSharing instead, because switching it on has to wait for the permission and may be
  // refused.
  static QWidget* driver(MovexaAccountPage& page, bool light) {
    MovexaAccountPage* p = &page;
    return settings_sheets::plainSection(
        t(page).driverSettings().toUpper(),
        {toggle(
             page, QuillonGlyph::Bell, t(page).pushNotifications(), page._notificationsEnabled,
             [p](bool on) {
               p->_notificationsEnabled = on;
               p->scheduleRebuild();
               p->_saveSettingPref(QStringLiteral("notificationsEnabled"), on);
             },
             QStringLiteral("settings_notifications")),
         toggle(
             page, QuillonGlyph::Pin, t(page).locationSharing(), page._locationSharing,
             [p](bool on) { (void)p->setLocationSharing(on); },
             QStringLiteral("settings_location_sharing")),
         toggle(
             page, QuillonGlyph::CheckCircle, t(page).autoAcceptOrders(), page._autoAcceptOrders,
             [p](bool on) {
               p->_autoAcceptOrders = on;
               p->scheduleRebuild();
               p->_saveSettingPref(QStringLiteral("autoAcceptOrders"), on);
             },
             QStringLiteral("settings_auto_accept"))},
        light, QStringLiteral("settings_driver"));
  }

  static QWidget* waiting(MovexaAccountPage& page, bool light) {
    MovexaAccountPage* p = &page;
    // The load is started but not awaited, so this build shows whatever the fields hold now. The
    // call is made again on each build until _waitingSettingsLoaded is true.
    if (!page._waitingSettingsLoaded) (void)page._loadWaitingTimeSettings();
    auto* note = new ui::Text(t(page).waitingTimeInfoDriver(), 12, 400, ui::tint(light, 0.55));
    note->setWordWrap(true);
    note->setContentsMargins(16, 6, 16, 6);
    note->setObjectName(QStringLiteral("settings_waiting_note"));
    // Both rows open the same editor: `false` edits the free minutes, `true` the hourly rate. The
    // rate field is in US dollars and goes through formatCurrency before it is shown.
    return settings_sheets::plainSection(
        QStringLiteral("WARTEZEIT"),
        {settingsNavRow(
             QuillonGlyph::Clock, t(page).freeWaiting(),
             QString::number(page._freeWaitingMinutes) + u' ' + t(page).minutes(),
             [p] { (void)p->_showWaitingTimeEditDialog(false); },
             QStringLiteral("settings_free_waiting")),
         settingsNavRow(
             QuillonGlyph::DollarCircle, t(page).waitingCharges(),
             AppSettings::instance().formatCurrency(page._waitingRatePerHour) +
                 QStringLiteral("/h"),
             [p] { (void)p->_showWaitingTimeEditDialog(true); },
             QStringLiteral("settings_waiting_charges")),
         note},
        light, QStringLiteral("settings_waiting"));
  }

  // The section has one row in one of two forms, chosen by _locationPermissionGranted. Without the
  // permission a tap starts the request; once it is granted the row only states the fact with a
  // check, and no tap handler is set on it.
  static QWidget* permissions(MovexaAccountPage& page, bool light) {
    MovexaAccountPage* p = &page;
    QWidget* row = nullptr;
    if (page._locationPermissionGranted) {
      QuillonListTileOptions options;
      options.title = t(page).gpsLocation();
      options.subtitle = t(page).accessGranted();
      options.leadingIcon = {QuillonGlyph::Pin, 20};
      options.trailing =
          new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, QColor(0x34, 0xC7, 0x59), 18});
      row = new QuillonListTile(options);
    } else {
      row = settingsNavRow(
          QuillonGlyph::Pin, t(page).gpsLocation(), t(page).tapToEnableLocation(),
          [p] { (void)p->_settingsRequestLocationPermission(); }, QStringLiteral("settings_gps"));
    }
    // Set here for both forms, since the tile made from options has no name yet. The `granted`
    // property tells the two apart under the one name.
    row->setObjectName(QStringLiteral("settings_gps"));
    row->setProperty("granted", page._locationPermissionGranted);
    return settings_sheets::plainSection(t(page).permissionsSection().toUpper(), {row}, light,
                                         QStringLiteral("settings_permissions"));
  }

  // The tap deletes nothing by itself: _settingsClearNavigationData asks for confirmation in a
  // sheet of its own first.
  static QWidget* data(MovexaAccountPage& page, bool light) {
    MovexaAccountPage* p = &page;
    auto* row = QuillonListTile::destructive(
        {QuillonGlyph::Trash}, t(page).clearNavigationData(),
        [p] { (void)p->_settingsClearNavigationData(); },
        t(page).resetAllMultiOrderNavigationSessions());
    row->setObjectName(QStringLiteral("settings_clear_navigation"));
    return settings_sheets::plainSection(t(page).dataManagement().toUpper(), {row}, light,
                                         QStringLiteral("settings_data"));
  }
};

// A QCoro task starts running as soon as it is called, so _ensureSettingsLoaded has already read
// the stored switches when the sheet is built. Only its permission check may still be waiting, and
// that answer arrives with a later rebuild.
QCoro::Task<void> MovexaAccountPage::_showAppSettingsModal() {
  (void)_ensureSettingsLoaded();
  // The sheet is the receiver of the connection made below, so Qt ends that connection when the
  // sheet is destroyed and a later rebuild of the page calls nothing that is gone.
  auto* sheet =
      new AppSettingsSheet(this, AppSettingsSheet::Side::driver, AccountSettingsSheet::hooks(this));
  // The page's own fields (switches, waiting terms, permission) show as they change.
  connect(this, &MovexaAccountPage::rebuilt, sheet, &AppSettingsSheet::build);
  co_await presentSheet(sheet, Frame::full);
}

// Reads the stored switches once for each page. The flag is set before the first await, so a
// second call made while the permission check is still waiting returns at once instead of
// overwriting switches the driver may have changed since.
QCoro::Task<void> MovexaAccountPage::_ensureSettingsLoaded() {
  QPointer self(this);
  if (_settingsLoaded) co_return;
  _settingsLoaded = true;
  const PreferenceStore& store = PreferenceStore::instance();
  // A key that was never stored gives the default: notifications, location sharing and the dock
  // are on, auto-accept is off. With nothing stored for the dock, _showDock becomes true and the
  // notifier gets false.
  _notificationsEnabled = store.getBool(QStringLiteral("notificationsEnabled")).value_or(true);
  _locationSharing = store.getBool(QStringLiteral("locationSharing")).value_or(true);
  _autoAcceptOrders = store.getBool(QStringLiteral("autoAcceptOrders")).value_or(false);
  _showDock = store.getBool(QStringLiteral("showDock")).value_or(true);
  hideDockNotifier().setValue(!_showDock);
  // Rebuilt before the permission check, so the switches show their stored state without waiting
  // for the platform's answer.
  scheduleRebuild();
  co_await _settingsCheckLocationPermission();
}

// The result of setBool is dropped, so callers are not told whether the value was stored; the
// field they have already changed keeps its new value either way.
void MovexaAccountPage::_saveSettingPref(const QString& key, bool value) {
  (void)PreferenceStore::instance().setBool(key, value);
}

// Refreshes _locationPermissionGranted from the current permission without asking the user for
// anything; the request is made in _settingsRequestLocationPermission.
QCoro::Task<void> MovexaAccountPage::_settingsCheckLocationPermission() {
  QPointer self(this);
  const Geolocation geolocation;
  const LocationPermission permission = co_await geolocation.checkPermission();
  // The page can be destroyed while the coroutine waits. `self` is then null, and touching a
  // member would reach a dead object, so this check has to follow each await that members are used
  // after.
  if (!self) co_return;
  // No clear answer is no refusal: the field keeps the last known state.
  if (permission == LocationPermission::UnableToDetermine) {
    consoleLine(QStringLiteral("❌ Error checking location permission: unable to determine"));
    co_return;
  }
  // Both grants count alike; Denied and DeniedForever give false.
  _locationPermissionGranted =
      permission == LocationPermission::Always || permission == LocationPermission::WhileInUse;
  scheduleRebuild();
}

// Callers get no result and read _locationPermissionGranted afterwards, as setLocationSharing
// does. A grant sets it to true and a plain refusal to false. With the location service off, an
// undetermined answer or a permanent refusal, it stays as it was.
QCoro::Task<void> MovexaAccountPage::_settingsRequestLocationPermission() {
  QPointer self(this);
  const Geolocation geolocation;
  const bool enabled = co_await geolocation.isLocationServiceEnabled();
  if (!self || !enabled) co_return;
  LocationPermission permission = co_await geolocation.checkPermission();
  if (!self) co_return;
  // Only a plain Denied leads to a request. DeniedForever, whether found by the check or returned
  // by the request, goes on to the app settings further down.
  if (permission == LocationPermission::Denied) {
    permission = co_await geolocation.requestPermission();
    if (!self) co_return;
  }
  if (permission == LocationPermission::UnableToDetermine) {
    consoleLine(QStringLiteral("❌ Error requesting location permission: unable to determine"));
    co_return;
  }
  if (permission == LocationPermission::Denied) {
    _locationPermissionGranted = false;
    scheduleRebuild();
    co_return;
  }
  // The choice made in the system settings is not read back in this call, so the field is left
  // alone.
  if (permission == LocationPermission::DeniedForever) {
    const PermissionHandler handler;
    (void)co_await handler.openAppSettings();
    co_return;
  }
  // The position itself is not used: asking for it once wakes the service.
  const PositionResult ignored = co_await geolocation.getCurrentPosition(kSettingsPositionLimitMs);
  (void)ignored;
  if (!self) co_return;
  // Set whatever the position request returned, since a missing position does not mean a missing
  // permission.
  _locationPermissionGranted = true;
  scheduleRebuild();
  // Asks once more, so that the field ends with the permission as it now stands. If that check
  // cannot determine it, the true set above remains.
  co_await _settingsCheckLocationPermission();
}

// Switching off needs no permission and is done before anything is awaited. Switching on changes
// and stores the value only after the permission is there, so a refusal leaves both the field and
// the stored value as they were.
QCoro::Task<void> MovexaAccountPage::setLocationSharing(bool on) {
  QPointer self(this);
  if (!on) {
    _locationSharing = false;
    scheduleRebuild();
    _saveSettingPref(QStringLiteral("locationSharing"), false);
    co_return;
  }
  co_await _settingsRequestLocationPermission();
  if (!self) co_return;
  if (!_locationPermissionGranted) {
    // The switch goes back to where it was.
    scheduleRebuild();
    co_return;
  }
  _locationSharing = true;
  scheduleRebuild();
  _saveSettingPref(QStringLiteral("locationSharing"), true);
}

// Takes the address by value, so the coroutine keeps its own copy while it waits; the reference
// given to the hook may be gone by then. No page member is used after an await, so no guard is
// needed. An address that cannot be launched is passed over silently.
QCoro::Task<void> MovexaAccountPage::openSettingsLink(QString url) {
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  if (!can) co_return;
  (void)co_await launcher.launch(url, UrlLauncher::Mode::ExternalApplication);
}

}  // namespace tellumo::app
