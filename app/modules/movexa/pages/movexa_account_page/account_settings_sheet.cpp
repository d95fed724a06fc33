// The app-settings sheet of the driver's Account tab, its option sheets and the language list,
// and the switches and permission it keeps for the page.
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_home_page/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/l10n/app_locales.h"
#include "shared/platform/geolocation_client.h"
#include "shared/platform/permission_handler_client.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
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

using SettingsOptions = QList<std::pair<QString, QString>>;

constexpr int kSettingsPositionLimitMs = 10000;

QWidget* settingsSectionHeader(const QString& text, bool light) {
  auto* header = new ui::Text(text, 11, 700, ui::tint(light, 0.5));
  header->setObjectName(QStringLiteral("settings_section_header"));
  QFont font = header->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  header->setFont(font);
  header->setContentsMargins(16, 16, 16, 4);
  return header;
}

QWidget* settingsSection(const QString& header, const QList<QWidget*>& rows, bool light,
                         const QString& name) {
  auto* column = ui::column(2);
  column->addWidget(settingsSectionHeader(header, light));
  for (QWidget* row : rows) column->addWidget(row);
  QWidget* box = ui::box(column);
  box->setObjectName(name);
  return box;
}

QuillonListTile* settingsNavRow(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                                std::function<void()> onTap, const QString& name) {
  auto* row = QuillonListTile::navigation({glyph, 20}, title, std::move(onTap), subtitle);
  row->setObjectName(name);
  return row;
}

// One option of a list sheet: the label, "Follows device settings" under the System entry,
// and the selected one inverted with a check mark.
QWidget* settingsOptionRow(const QString& label, const QString& flag, bool system, bool selected,
                           bool light, std::function<void()> onTap) {
  const QColor text = selected ? (light ? Qt::white : Qt::black) : ui::foreground(light);
  auto* panel =
      new ui::Panel(ui::PanelStyle{selected ? ui::foreground(light) : ui::tint(light, 0.04), 14,
                                   std::nullopt, 1, QMargins(16, 12, 16, 12)});
  panel->setObjectName(QStringLiteral("settings_option"));
  panel->setProperty("selected", selected);
  panel->setProperty("label", label);
  auto* line = ui::row(12);
  if (!flag.isEmpty()) line->addWidget(new ui::Text(flag, 24, 400, text));
  auto* texts = ui::column(2);
  texts->addWidget(new ui::Text(label, 16, 600, text));
  if (system) {
    texts->addWidget(new ui::Text(AppLocalizations::english().followsDeviceSettings(), 12, 500,
                                  ui::withAlpha(text, 0.6)));
  }
  line->addLayout(texts, 1);
  if (selected) line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, text, 18}));
  panel->column()->addLayout(line);
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  auto* tap = new QuillonTap(panel, std::move(options));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

// The mapped, plain and language sheets: a title row, the rows, and Cancel.
QWidget* settingsOptionSheet(QuillonGlyph glyph, const QString& title, bool light,
                             const std::function<void(QVBoxLayout*, QWidget*)>& fill,
                             bool scrolling) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("settings_option_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addWidget(accountui::sheetTitle(glyph, title, light));
  auto* rowsBox = new QWidget();
  auto* rows = new QVBoxLayout(rowsBox);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  fill(rows, sheet);
  if (scrolling) {
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rows->addStretch(1);
    scroll->setWidget(rowsBox);
    column->addWidget(scroll, 1);
  } else {
    column->addWidget(rowsBox);
  }
  QuillonButtonOptions cancel;
  cancel.label = AppLocalizations::ofOrEnglish(sheet).cancel();
  cancel.isSecondary = true;
  cancel.height = 50;
  cancel.onPressed = [sheet] {
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
  };
  auto* button = new QuillonButton(cancel);
  button->setObjectName(QStringLiteral("settings_option_cancel"));
  column->addWidget(button);
  return sheet;
}

void settingsChoose(QWidget* sheet, const std::function<void(const QString&)>& action,
                    const QString& key) {
  QuillonHaptics::lightImpact();
  action(key);
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
}

void settingsShowMappedOptions(QWidget* context, bool light,
                               std::function<void(const QString&)> action,
                               const SettingsOptions& options, const QString& current,
                               const QString& title) {
  QWidget* sheet = settingsOptionSheet(
      QuillonGlyph::Grid, title, light,
      [&](QVBoxLayout* rows, QWidget* owner) {
        for (const auto& [key, label] : options) {
          rows->addWidget(settingsOptionRow(
              label, {}, key == u"System", key == current, light,
              [owner, action, key = key] { settingsChoose(owner, action, key); }));
        }
      },
      false);
  (void)QuillonBottomSheet::show(sheet, context);
}

void settingsShowOptions(QWidget* context, bool light, std::function<void(const QString&)> action,
                         const QStringList& options, const QString& current, const QString& title) {
  const QString system = AppLocalizations::ofOrEnglish(context).system();
  QWidget* sheet = settingsOptionSheet(
      QuillonGlyph::Grid, title, light,
      [&](QVBoxLayout* rows, QWidget* owner) {
        for (const QString& option : options) {
          rows->addWidget(settingsOptionRow(
              option, {}, option == system, option == current, light,
              [owner, action, option] { settingsChoose(owner, action, option); }));
        }
      },
      false);
  (void)QuillonBottomSheet::show(sheet, context);
}

// Sized at three quarters of the window.
class SettingsLanguageBox final : public QWidget {
 public:
  explicit SettingsLanguageBox(const QWidget* context) : _context(context) {}
  [[nodiscard]] QSize sizeHint() const override {
    const QWidget* window = _context ? _context->window() : nullptr;
    return {460, int((window ? window->height() : 900) * 0.75)};
  }

 private:
  QPointer<const QWidget> _context;
};

void settingsShowLanguageOptions(QWidget* context, bool light) {
  AppSettings& settings = AppSettings::instance();
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(context);
  const QString current = settings.selectedLanguage();
  const auto choose = [](const QString& code) {
    (void)AppSettings::instance().setSelectedLanguage(code);
  };
  QWidget* list = settingsOptionSheet(
      QuillonGlyph::Globe, t.language(), light,
      [&](QVBoxLayout* rows, QWidget* owner) {
        rows->addWidget(settingsOptionRow(
            t.system(), QStringLiteral("🌐"), true, current == u"System", light,
            [owner, choose] { settingsChoose(owner, choose, QStringLiteral("System")); }));
        const auto group = [&](const QString& header, auto belongs) {
          rows->addWidget(settingsSectionHeader(header, light));
          for (const SupportedLocale& entry : AppLocales::entries()) {
            if (!belongs(entry.countryName)) continue;
            QWidget* row = settingsOptionRow(
                entry.languageName, entry.flag, entry.languageName == t.system(),
                current == entry.code(), light,
                [owner, choose, code = entry.code()] { settingsChoose(owner, choose, code); });
            // The country under the language, as the entry names it.
            if (auto* texts = row->findChild<ui::Panel*>()) {
              auto* country = new ui::Text(entry.countryName, 12, 500, ui::tint(light, 0.6));
              country->setObjectName(QStringLiteral("settings_option_country"));
              if (current == entry.code())
                country->setColor(ui::withAlpha(light ? Qt::white : Qt::black, 0.6));
              texts->column()->addWidget(country);
            }
            row->setProperty("region", header);
            rows->addWidget(row);
          }
        };
        const auto northAmerican = [](const QString& c) {
          return c == u"USA" || c == u"Canada" || c == QStringLiteral("México");
        };
        group(t.northAmerica(), northAmerican);
        group(t.europeanUnion(),
              [&](const QString& c) { return !northAmerican(c) && c != QStringLiteral("Россия"); });
        group(t.russia(), [](const QString& c) { return c == QStringLiteral("Россия"); });
      },
      true);
  auto* box = new SettingsLanguageBox(context);
  box->setObjectName(QStringLiteral("language_sheet"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  (void)QuillonBottomSheet::show(box, context);
}

}  // namespace

// The sheet's content, built again whenever AppSettings notifies or the page rebuilds.
class AccountSettingsSheet final : public QWidget {
 public:
  explicit AccountSettingsSheet(MovexaAccountPage* page) : _page(page) {
    setObjectName(QStringLiteral("app_settings_sheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(_scroll);
    connect(&AppSettings::instance(), &AppSettings::changed, this, &AccountSettingsSheet::build);
    connect(page, &MovexaAccountPage::rebuilt, this, &AccountSettingsSheet::build);
    build();
  }

  [[nodiscard]] QSize sizeHint() const override {
    const QWidget* window = _page ? _page->window() : nullptr;
    return {520, window ? window->height() : 900};
  }

 private:
  void build() {
    if (!_page) return;
    MovexaAccountPage& page = *_page;
    const bool light = AppSettings::instance().isLightMode(&page);
    const int scrolled = _scroll->widget() ? _scroll->verticalScrollBar()->value() : 0;
    QWidget* previous = _scroll->takeWidget();
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 24, 12, 32);
    column->setSpacing(6);
    auto* title = accountui::sheetTitle(QuillonGlyph::Settings,
                                        AppLocalizations::ofOrEnglish(&page).appSettings(), light);
    title->setContentsMargins(12, 0, 12, 8);
    column->addWidget(title);
    const QList<QWidget*> sections{appearance(light), driver(light),      waiting(light),
                                   navigation(light), permissions(light), localization(light),
                                   units(light),      data(light),        legal(light)};
    bool first = true;
    for (QWidget* section : sections) {
      if (!first) column->addWidget(new QuillonDivider());
      first = false;
      column->addWidget(section);
    }
    column->addStretch(1);
    _scroll->setWidget(body);
    _scroll->verticalScrollBar()->setValue(scrolled);
    if (previous) previous->deleteLater();
  }

  const AppLocalizations& t() const { return AppLocalizations::ofOrEnglish(_page.data()); }

  QWidget* appearance(bool light) {
    AppSettings& s = AppSettings::instance();
    const SettingsOptions themes{
        {"System", t().system()}, {"Light", t().light()}, {"Dark", t().dark()}};
    const SettingsOptions sizes{{"Small", t().small()},
                                {"Medium", t().medium()},
                                {"Large", t().large()},
                                {"Extra Large", t().extraLargeLabel()}};
    QPointer<MovexaAccountPage> page = _page;
    return settingsSection(
        t().appearance().toUpper(),
        {settingsNavRow(
             QuillonGlyph::Sparkle, t().theme(), account::mappedLabel(themes, s.selectedTheme()),
             [page, light, themes] {
               if (!page) return;
               settingsShowMappedOptions(
                   page, light,
                   [](const QString& v) { (void)AppSettings::instance().setSelectedTheme(v); },
                   themes, AppSettings::instance().selectedTheme(),
                   AppLocalizations::ofOrEnglish(page.data()).theme());
             },
             QStringLiteral("settings_theme")),
         settingsNavRow(
             QuillonGlyph::Document, t().textSize(),
             account::mappedLabel(sizes, s.movexaTextSize()),
             [page, light, sizes] {
               if (!page) return;
               settingsShowMappedOptions(
                   page, light,
                   [](const QString& v) { (void)AppSettings::instance().setMovexaTextSize(v); },
                   sizes, AppSettings::instance().movexaTextSize(),
                   AppLocalizations::ofOrEnglish(page.data()).textSize());
             },
             QStringLiteral("settings_text_size"))},
        light, QStringLiteral("settings_appearance"));
  }

  QuillonListTile* toggle(QuillonGlyph glyph, const QString& title, bool value,
                          std::function<void(bool)> onChanged, const QString& name) {
    auto* row = QuillonListTile::toggle({glyph, 20}, title, value ? t().enabled() : t().disabled(),
                                        value, std::move(onChanged));
    row->setObjectName(name);
    return row;
  }

  QWidget* driver(bool light) {
    MovexaAccountPage* page = _page;
    return settingsSection(
        t().driverSettings().toUpper(),
        {toggle(
             QuillonGlyph::Bell, t().pushNotifications(), page->_notificationsEnabled,
             [page](bool on) {
               page->_notificationsEnabled = on;
               page->scheduleRebuild();
               page->_saveSettingPref(QStringLiteral("notificationsEnabled"), on);
             },
             QStringLiteral("settings_notifications")),
         toggle(
             QuillonGlyph::Pin, t().locationSharing(), page->_locationSharing,
             [page](bool on) { (void)page->setLocationSharing(on); },
             QStringLiteral("settings_location_sharing")),
         toggle(
             QuillonGlyph::CheckCircle, t().autoAcceptOrders(), page->_autoAcceptOrders,
             [page](bool on) {
               page->_autoAcceptOrders = on;
               page->scheduleRebuild();
               page->_saveSettingPref(QStringLiteral("autoAcceptOrders"), on);
             },
             QStringLiteral("settings_auto_accept"))},
        light, QStringLiteral("settings_driver"));
  }

  QWidget* waiting(bool light) {
    MovexaAccountPage* page = _page;
    if (!page->_waitingSettingsLoaded) (void)page->_loadWaitingTimeSettings();
    auto* note = new ui::Text(t().waitingTimeInfoDriver(), 12, 400, ui::tint(light, 0.55));
    note->setWordWrap(true);
    note->setContentsMargins(16, 6, 16, 6);
    note->setObjectName(QStringLiteral("settings_waiting_note"));
    return settingsSection(QStringLiteral("WARTEZEIT"),
                           {settingsNavRow(
                                QuillonGlyph::Clock, t().freeWaiting(),
                                QString::number(page->_freeWaitingMinutes) + u' ' + t().minutes(),
                                [page] { (void)page->_showWaitingTimeEditDialog(false); },
                                QStringLiteral("settings_free_waiting")),
                            settingsNavRow(
                                QuillonGlyph::DollarCircle, t().waitingCharges(),
                                AppSettings::instance().formatCurrency(page->_waitingRatePerHour) +
                                    QStringLiteral("/h"),
                                [page] { (void)page->_showWaitingTimeEditDialog(true); },
                                QStringLiteral("settings_waiting_charges")),
                            note},
                           light, QStringLiteral("settings_waiting"));
  }

  QWidget* navigation(bool light) {
    MovexaAccountPage* page = _page;
    return settingsSection(t().navigation().toUpper(),
                           {toggle(
                               QuillonGlyph::Grid, t().motionDock(), page->_showDock,
                               [page](bool on) {
                                 page->_showDock = on;
                                 hideDockNotifier().setValue(!on);
                                 page->scheduleRebuild();
                                 page->_saveSettingPref(QStringLiteral("showDock"), on);
                               },
                               QStringLiteral("settings_motion_dock"))},
                           light, QStringLiteral("settings_navigation"));
  }

  QWidget* permissions(bool light) {
    MovexaAccountPage* page = _page;
    QWidget* row = nullptr;
    if (page->_locationPermissionGranted) {
      QuillonListTileOptions options;
      options.title = t().gpsLocation();
      options.subtitle = t().accessGranted();
      options.leadingIcon = {QuillonGlyph::Pin, 20};
      options.trailing =
          new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, QColor(0x34, 0xC7, 0x59), 18});
      row = new QuillonListTile(options);
    } else {
      row = settingsNavRow(
          QuillonGlyph::Pin, t().gpsLocation(), t().tapToEnableLocation(),
          [page] { (void)page->_settingsRequestLocationPermission(); },
          QStringLiteral("settings_gps"));
    }
    row->setObjectName(QStringLiteral("settings_gps"));
    row->setProperty("granted", page->_locationPermissionGranted);
    return settingsSection(t().permissionsSection().toUpper(), {row}, light,
                           QStringLiteral("settings_permissions"));
  }

  QWidget* localization(bool light) {
    AppSettings& s = AppSettings::instance();
    QPointer<MovexaAccountPage> page = _page;
    const QString language = s.selectedLanguage() == u"System"
                                 ? QStringLiteral("System (") + s.effectiveLanguage() + u')'
                                 : s.selectedLanguageDisplayName();
    const SettingsOptions formats{
        {"System", t().system()}, {"1,234.56", "1,234.56 (US)"}, {"1.234,56", "1.234,56 (EU)"}};
    const SettingsOptions currencies{{"System", t().system()},
                                     {"Dollar", "Dollar ($)"},
                                     {"Euro", QStringLiteral("Euro (€)")},
                                     {"Pound", QStringLiteral("Pound (£)")},
                                     {"Franc", "Franc (CHF)"}};
    return settingsSection(
        t().localization().toUpper(),
        {settingsNavRow(
             QuillonGlyph::Globe, t().language(), language,
             [page, light] {
               if (page) settingsShowLanguageOptions(page, light);
             },
             QStringLiteral("settings_language")),
         settingsNavRow(
             QuillonGlyph::Document, t().numberFormat(),
             account::numberFormatSubtitle(s.movexaNumberFormat(), s.effectiveNumberFormat()),
             [page, light, formats] {
               if (!page) return;
               settingsShowMappedOptions(
                   page, light,
                   [](const QString& v) { (void)AppSettings::instance().setMovexaNumberFormat(v); },
                   formats, AppSettings::instance().movexaNumberFormat(),
                   AppLocalizations::ofOrEnglish(page.data()).numberFormat());
             },
             QStringLiteral("settings_number_format")),
         settingsNavRow(
             QuillonGlyph::DollarCircle, t().currency(),
             account::systemOr(s.movexaCurrency(), s.effectiveCurrency(), s.movexaCurrency()),
             [page, light, currencies] {
               if (!page) return;
               settingsShowMappedOptions(
                   page, light,
                   [](const QString& v) { (void)AppSettings::instance().setMovexaCurrency(v); },
                   currencies, AppSettings::instance().movexaCurrency(),
                   AppLocalizations::ofOrEnglish(page.data()).currency());
             },
             QStringLiteral("settings_currency")),
         settingsNavRow(
             QuillonGlyph::Calendar, t().dateFormat(), s.selectedDateFormat(),
             [page, light] {
               if (!page) return;
               settingsShowOptions(
                   page, light,
                   [](const QString& v) { (void)AppSettings::instance().setSelectedDateFormat(v); },
                   {"dd.MM.yyyy", "dd/MM/yyyy", "MM/dd/yyyy", "yyyy-MM-dd"},
                   AppSettings::instance().selectedDateFormat(),
                   AppLocalizations::ofOrEnglish(page.data()).dateFormat());
             },
             QStringLiteral("settings_date_format"))},
        light, QStringLiteral("settings_localization"));
  }

  QWidget* units(bool light) {
    AppSettings& s = AppSettings::instance();
    QPointer<MovexaAccountPage> page = _page;
    const SettingsOptions temperatures{{"System", t().system()},
                                       {"Celsius", QStringLiteral("Celsius (°C)")},
                                       {"Fahrenheit", QStringLiteral("Fahrenheit (°F)")}};
    const SettingsOptions distances{
        {"System", t().system()}, {"Miles", t().miles()}, {"Kilometers", t().kilometers()}};
    const SettingsOptions weights{{"System", t().system()},
                                  {"Kilograms", t().kilogramsLabel()},
                                  {"Pounds", t().poundsLabel()}};
    using Setter = bool (AppSettings::*)(const QString&);
    const auto open = [page, light](SettingsOptions options, Setter setter, QString current,
                                    QString title) {
      return [page, light, options, setter, current, title] {
        if (!page) return;
        settingsShowMappedOptions(
            page, light, [setter](const QString& v) { (void)(AppSettings::instance().*setter)(v); },
            options, current, title);
      };
    };
    return settingsSection(
        t().units().toUpper(),
        {settingsNavRow(
             QuillonGlyph::Cloud, t().temperatureUnit(),
             account::temperatureSubtitle(s.movexaTemperatureUnit(), s.effectiveTemperatureUnit()),
             open(temperatures, &AppSettings::setMovexaTemperatureUnit, s.movexaTemperatureUnit(),
                  t().temperatureUnit()),
             QStringLiteral("settings_temperature")),
         settingsNavRow(QuillonGlyph::Map, t().distanceUnit(),
                        account::systemOr(s.movexaDistanceUnit(), s.effectiveDistanceUnit(),
                                          account::mappedLabel(distances, s.movexaDistanceUnit())),
                        open(distances, &AppSettings::setMovexaDistanceUnit, s.movexaDistanceUnit(),
                             t().distanceUnit()),
                        QStringLiteral("settings_distance")),
         settingsNavRow(QuillonGlyph::Speedometer, t().weightUnit(),
                        account::systemOr(s.movexaWeightUnit(), s.effectiveWeightUnit(),
                                          account::mappedLabel(weights, s.movexaWeightUnit())),
                        open(weights, &AppSettings::setMovexaWeightUnit, s.movexaWeightUnit(),
                             t().weightUnit()),
                        QStringLiteral("settings_weight"))},
        light, QStringLiteral("settings_units"));
  }

  QWidget* data(bool light) {
    MovexaAccountPage* page = _page;
    auto* row = QuillonListTile::destructive(
        {QuillonGlyph::Trash}, t().clearNavigationData(),
        [page] { (void)page->_settingsClearNavigationData(); },
        t().resetAllMultiOrderNavigationSessions());
    row->setObjectName(QStringLiteral("settings_clear_navigation"));
    return settingsSection(t().dataManagement().toUpper(), {row}, light,
                           QStringLiteral("settings_data"));
  }

  QWidget* legal(bool light) {
    MovexaAccountPage* page = _page;
    const AppConfig& config = AppConfig::current();
    const QString legalPage = config.legalPagesUrl + QStringLiteral("/us/us_legal_app");
    const QString help = config.helpUrl + QStringLiteral("/us/us_help");
    auto* version =
        new QuillonListTile(QuillonListTileOptions{.title = t().appVersion(),
                                                   .subtitle = QStringLiteral("1.0.0"),
                                                   .leadingIcon = {QuillonGlyph::Info, 20}});
    return settingsSection(
        t().legalAbout().toUpper(),
        {settingsNavRow(
             QuillonGlyph::Shield, t().privacyPolicy(), t().howWeProtectYourData(),
             [page, legalPage] { (void)page->openSettingsLink(legalPage + "#movexa_privacy"); },
             QStringLiteral("settings_privacy")),
         settingsNavRow(
             QuillonGlyph::Document, t().termsConditions(), t().termsOfService(),
             [page, legalPage] { (void)page->openSettingsLink(legalPage + "#movexa_terms"); },
             QStringLiteral("settings_terms")),
         settingsNavRow(
             QuillonGlyph::Question, t().generalHelp(), t().helpAndSupportForTheApp(),
             [page, help] { (void)page->openSettingsLink(help); }, QStringLiteral("settings_help")),
         version},
        light, QStringLiteral("settings_legal"));
  }

  QPointer<MovexaAccountPage> _page;
  QScrollArea* _scroll;
};

QCoro::Task<void> MovexaAccountPage::_showAppSettingsModal() {
  (void)_ensureSettingsLoaded();
  co_await presentSheet(new AccountSettingsSheet(this), Frame::full);
}

QCoro::Task<void> MovexaAccountPage::_ensureSettingsLoaded() {
  QPointer self(this);
  if (_settingsLoaded) co_return;
  _settingsLoaded = true;
  const PreferenceStore& store = PreferenceStore::instance();
  _notificationsEnabled = store.getBool(QStringLiteral("notificationsEnabled")).value_or(true);
  _locationSharing = store.getBool(QStringLiteral("locationSharing")).value_or(true);
  _autoAcceptOrders = store.getBool(QStringLiteral("autoAcceptOrders")).value_or(false);
  _showDock = store.getBool(QStringLiteral("showDock")).value_or(true);
  hideDockNotifier().setValue(!_showDock);
  scheduleRebuild();
  co_await _settingsCheckLocationPermission();
}

void MovexaAccountPage::_saveSettingPref(const QString& key, bool value) {
  (void)PreferenceStore::instance().setBool(key, value);
}

QCoro::Task<void> MovexaAccountPage::_settingsCheckLocationPermission() {
  QPointer self(this);
  const Geolocation geolocation;
  const LocationPermission permission = co_await geolocation.checkPermission();
  if (!self) co_return;
  if (permission == LocationPermission::UnableToDetermine) {
    consoleLine(QStringLiteral("❌ Error checking location permission: unable to determine"));
    co_return;
  }
  _locationPermissionGranted =
      permission == LocationPermission::Always || permission == LocationPermission::WhileInUse;
  scheduleRebuild();
}

QCoro::Task<void> MovexaAccountPage::_settingsRequestLocationPermission() {
  QPointer self(this);
  const Geolocation geolocation;
  const bool enabled = co_await geolocation.isLocationServiceEnabled();
  if (!self || !enabled) co_return;
  LocationPermission permission = co_await geolocation.checkPermission();
  if (!self) co_return;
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
  if (permission == LocationPermission::DeniedForever) {
    const PermissionHandler handler;
    (void)co_await handler.openAppSettings();
    co_return;
  }
  // The position itself is not used: asking for it once wakes the service.
  const PositionResult ignored = co_await geolocation.getCurrentPosition(kSettingsPositionLimitMs);
  (void)ignored;
  if (!self) co_return;
  _locationPermissionGranted = true;
  scheduleRebuild();
  co_await _settingsCheckLocationPermission();
}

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

QCoro::Task<void> MovexaAccountPage::openSettingsLink(QString url) {
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  if (!can) co_return;
  (void)co_await launcher.launch(url, UrlLauncher::Mode::ExternalApplication);
}

}  // namespace tellumo::app
