/*
 * Builds the settings sheet as one scrolling column and rebuilds it whole instead of updating
 * single rows. The constructor sets up the scroll area once; build then reads AppSettings and the
 * page's hooks, makes the sections and swaps the new body in for the old one. A tap on an option
 * row opens an option sheet whose choice is written to AppSettings; on the driver's side the
 * changed signal then leads back into build. Option rows hold the page through a QPointer and do
 * nothing once it is gone.
 */
#include "shared/widgets/app_settings_sheet/app_settings_sheet.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/app_settings_sheet/app_settings_rows.h"
#include "shared/widgets/app_settings_sheet/settings_option_sheets.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"

namespace tellumo::app {

namespace ui = driverui;
namespace rows = settings_rows;
namespace sheets = settings_sheets;

namespace {

// Passed as the icon, it makes section use the plain header on the seller's side too.
constexpr int kNoIcon = -1;

// `name` becomes the object name, by which the row can be found from outside, for instance with
// findChild.
QuillonListTile* settingsNavRow(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                                std::function<void()> onTap, const QString& name) {
  auto* row = QuillonListTile::navigation({glyph, 20}, title, std::move(onTap), subtitle);
  row->setObjectName(name);
  return row;
}

// The seller's header: a 16-point icon and the section text as the table gives it.
QWidget* iconHeader(QuillonGlyph glyph, const QString& text, bool light) {
  auto* line = ui::row(8);
  line->setContentsMargins(16, 16, 16, 4);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{glyph, ui::tint(light, 0.6), 16}));
  auto* label = new ui::Text(text, 13, 700, ui::tint(light, 0.6));
  label->setObjectName(QStringLiteral("settings_section_header"));
  // Stretch 1 gives the text all the width the icon leaves.
  line->addWidget(label, 1);
  return ui::box(line);
}

}  // namespace

// The page is watched, not owned, and it is not handed to QWidget as the parent, so whoever
// creates the sheet has to place it and see to its deletion. When the page is null or has died,
// build returns at once and sizeHint falls back to its fixed height.
AppSettingsSheet::AppSettingsSheet(QWidget* page, Side side, Hooks hooks)
    : _page(page), _side(side), _hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("app_settings_sheet"));
  setProperty("side", side == Side::seller ? QStringLiteral("seller") : QStringLiteral("driver"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (side == Side::seller) {
    outer->setContentsMargins(0, 8, 0, 0);
    outer->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  }
  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport, so its rows are laid out to fit and the horizontal
  // bar can stay off.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets what is painted behind the viewport show through instead of the palette's background.
  _scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(_scroll);
  outer->addWidget(_scroll);
  // The seller's sheet shows the values of its opening (each choice closes it); the driver's
  // follows every change.
  if (side == Side::driver) {
    // With the sheet as receiver the connection ends when the sheet is destroyed.
    connect(&AppSettings::instance(), &AppSettings::changed, this, &AppSettingsSheet::build);
  }
  // Has to come after _scroll is set, since build uses it without a check.
  build();
}

// Asks for the full height of the window the page is in, so a long list scrolls inside the sheet:
// a window 700 high gives 520 by 700.
QSize AppSettingsSheet::sizeHint() const {
  const QWidget* window = _page ? _page->window() : nullptr;
  return {520, window ? window->height() : 900};
}

// Looked up at each call and not kept, so a rebuild does not hold on to an earlier table.
const AppLocalizations& AppSettingsSheet::t() const {
  return AppLocalizations::ofOrEnglish(_page.data());
}

// Returned as a QPointer because tap handlers keep it, and the sheet may be gone by the time one
// of them runs.
QPointer<QWidget> AppSettingsSheet::closedWithOptions() {
  return _side == Side::seller ? QPointer<QWidget>(this) : QPointer<QWidget>();
}

void AppSettingsSheet::build() {
  // Without the page the present body stays as it is.
  if (!_page) return;
  const bool light = AppSettings::instance().isLightMode(_page);
  // Read before takeWidget empties the scroll area. The first build has no body yet and starts at
  // 0.
  const int scrolled = _scroll->widget() ? _scroll->verticalScrollBar()->value() : 0;
  // Taking the body out hands its ownership to this method. With setWidget alone the scroll area
  // would delete it at once, together with a row whose handler may be the caller of build.
  QWidget* previous = _scroll->takeWidget();
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(12, _side == Side::seller ? 12 : 24, 12, 32);
  column->setSpacing(6);
  auto* titleLine = ui::row(10);
  titleLine->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Settings, ui::foreground(light), 22}));
  titleLine->addWidget(new ui::Text(t().appSettings(), 22, 700, ui::foreground(light)), 1);
  QWidget* title = ui::box(titleLine);
  title->setContentsMargins(12, 0, 12, 8);
  column->addWidget(title);
  QList<QWidget*> sections{appearance(light)};
  // Inside the lambda `build` is the hook, not this method. An empty hook adds nothing; one that
  // is set is called again at each rebuild with the current light mode.
  const auto pageSection = [&](const std::function<QWidget*(bool)>& build) {
    if (build) sections << build(light);
  };
  pageSection(_hooks.driverSection);
  pageSection(_hooks.waitingSection);
  sections << navigation(light);
  pageSection(_hooks.permissionsSection);
  sections << localization(light) << units(light);
  pageSection(_hooks.dataSection);
  sections << legal(light);
  bool first = true;
  for (QWidget* section : sections) {
    // A hook may be set and still return null. Skipping it before the divider is added avoids two
    // dividers in a row: three entries with one null give two sections and one divider.
    if (!section) continue;
    if (!first) column->addWidget(new QuillonDivider());
    first = false;
    // Adding the section makes body its parent, so the sheet owns what the hooks return and
    // destroys it along with that body.
    column->addWidget(section);
  }
  // Takes up the spare height, so that a short list stays at the top.
  column->addStretch(1);
  _scroll->setWidget(body);
  // Comes after setWidget because setValue clamps to the range of the content present at that
  // moment.
  _scroll->verticalScrollBar()->setValue(scrolled);
  // Deletion waits for the event loop: the seller's Motion Dock switch calls build from a row
  // inside this very body, and that row must outlive its own handler.
  if (previous) previous->deleteLater();
}

// The driver's side ignores the icon and puts the title in capitals, so "Units" reads "UNITS"; the
// seller's title stays as given.
QWidget* AppSettingsSheet::section(const QString& title, int icon, const QList<QWidget*>& rowsIn,
                                   bool light, const QString& name) {
  if (_side == Side::driver || icon == kNoIcon) {
    return sheets::plainSection(title.toUpper(), rowsIn, light, name);
  }
  auto* column = ui::column(2);
  // The icon travels as an int so that kNoIcon fits beside the glyphs. That value was ruled out
  // above, so the cast gives back the glyph the caller passed.
  column->addWidget(iconHeader(static_cast<QuillonGlyph>(icon), title, light));
  for (QWidget* row : rowsIn) column->addWidget(row);
  QWidget* box = ui::box(column);
  box->setObjectName(name);
  return box;
}

QWidget* AppSettingsSheet::appearance(bool light) {
  AppSettings& s = AppSettings::instance();
  // The keys stay the same in every language and only the labels are translated, so a stored
  // choice still matches after the language changes.
  const rows::SettingsOptions themes{
      {"System", t().system()}, {"Light", t().light()}, {"Dark", t().dark()}};
  const rows::SettingsOptions sizes{{"Small", t().small()},
                                    {"Medium", t().medium()},
                                    {"Large", t().large()},
                                    {"Extra Large", t().extraLargeLabel()}};
  const bool seller = _side == Side::seller;
  QPointer<QWidget> page = _page;
  QPointer<QWidget> closing = closedWithOptions();
  // Each side has a text size of its own in AppSettings. The same flag picks the getter and the
  // setter in the handler below, which keeps the row and its option sheet on one setting.
  const QString textSize = seller ? s.selectedTextSize() : s.movexaTextSize();
  // The handlers run long after this function has returned, so they copy the page pointer, the
  // light mode and the table. The current value is read at the tap, not when the row is built.
  return section(
      t().appearance(), int(QuillonGlyph::Paintbrush),
      {settingsNavRow(
           QuillonGlyph::Sparkle, t().theme(), rows::mappedLabel(themes, s.selectedTheme()),
           [page, light, themes, closing] {
             if (!page) return;
             sheets::showMappedOptions(
                 page, light,
                 [](const QString& v) { (void)AppSettings::instance().setSelectedTheme(v); },
                 themes, AppSettings::instance().selectedTheme(),
                 AppLocalizations::ofOrEnglish(page.data()).theme(), closing);
           },
           QStringLiteral("settings_theme")),
       settingsNavRow(
           QuillonGlyph::Document, t().textSize(), rows::mappedLabel(sizes, textSize),
           [page, light, sizes, closing, seller] {
             if (!page) return;
             AppSettings& settings = AppSettings::instance();
             sheets::showMappedOptions(
                 page, light,
                 [seller](const QString& v) {
                   AppSettings& target = AppSettings::instance();
                   (void)(seller ? target.setSelectedTextSize(v) : target.setMovexaTextSize(v));
                 },
                 sizes, seller ? settings.selectedTextSize() : settings.movexaTextSize(),
                 AppLocalizations::ofOrEnglish(page.data()).textSize(), closing);
           },
           QStringLiteral("settings_text_size"))},
      light, QStringLiteral("settings_appearance"));
}

QWidget* AppSettingsSheet::navigation(bool light) {
  // Without the hook the switch shows as on.
  const bool on = _hooks.motionDock ? _hooks.motionDock() : true;
  // This handler uses the sheet itself, so it watches the sheet where the option rows watch the
  // page.
  QPointer<AppSettingsSheet> self(this);
  auto* row = QuillonListTile::toggle({QuillonGlyph::Grid, 20}, t().motionDock(),
                                      on ? t().enabled() : t().disabled(), on, [self](bool value) {
                                        // Without a setMotionDock hook a tap stores nothing and
                                        // causes no rebuild.
                                        if (!self || !self->_hooks.setMotionDock) return;
                                        // Has to run before the rebuild, which asks the motionDock
                                        // hook for the state to show. The driver's side does not
                                        // rebuild here; it does so when AppSettings::changed
                                        // arrives.
                                        self->_hooks.setMotionDock(value);
                                        // The switch and its subtitle follow at once.
                                        if (self->_side == Side::seller) self->build();
                                      });
  row->setObjectName(QStringLiteral("settings_motion_dock"));
  return section(t().navigation(), int(QuillonGlyph::Grid), {row}, light,
                 QStringLiteral("settings_navigation"));
}

QWidget* AppSettingsSheet::localization(bool light) {
  AppSettings& s = AppSettings::instance();
  const bool seller = _side == Side::seller;
  QPointer<QWidget> page = _page;
  QPointer<QWidget> closing = closedWithOptions();
  // With "System" stored and "English" as the effective language the row reads "System (English)";
  // with a language stored it shows that language's display name.
  const QString language = rows::systemOr(s.selectedLanguage(), s.effectiveLanguage(),
                                          s.selectedLanguageDisplayName(), t().system());
  // The (US) and (EU) marks belong to the labels only; the key is the bare sample.
  const rows::SettingsOptions formats{
      {"System", t().system()}, {"1,234.56", "1,234.56 (US)"}, {"1.234,56", "1.234,56 (EU)"}};
  const rows::SettingsOptions currencies =
      seller ? rows::sellerCurrencies(t().system()) : rows::driverCurrencies(t().system());
  // Holds five entries: "System" first, then the four formats, each with itself as label.
  rows::SettingsOptions dates{{"System", t().system()}};
  for (const QString& format : rows::dateFormats()) dates.append({format, format});
  // The seller's currency shows its label; the driver's the stored value.
  const QString currencyShown =
      seller ? rows::mappedLabel(currencies, s.movexaCurrency()) : s.movexaCurrency();
  // With "System" stored and dd.MM.yyyy in effect the seller's row reads "System (dd.MM.yyyy)";
  // the driver's shows the stored value as it is.
  const QString dateShown = seller ? rows::systemOr(s.selectedDateFormat(), s.effectiveDateFormat(),
                                                    s.selectedDateFormat(), t().system())
                                   : s.selectedDateFormat();
  QWidget* dateRow = settingsNavRow(
      QuillonGlyph::Calendar, t().dateFormat(), dateShown,
      [page, light, seller, dates, closing] {
        if (!page) return;
        const auto choose = [](const QString& v) {
          (void)AppSettings::instance().setSelectedDateFormat(v);
        };
        const QString current = AppSettings::instance().selectedDateFormat();
        const QString title = AppLocalizations::ofOrEnglish(page.data()).dateFormat();
        if (seller) {
          sheets::showMappedOptions(page, light, choose, dates, current, title, closing);
        } else {
          // The driver's list has no way back to "System".
          sheets::showOptions(page, light, choose, rows::dateFormats(), current, title);
        }
      },
      QStringLiteral("settings_date_format"));
  // For the currency, systemOr uses currencyShown only when something other than "System" is
  // stored: "Dollar" then reads "Dollar ($)" for the seller and "Dollar" for the driver.
  return section(
      t().localization(), int(QuillonGlyph::Globe),
      {settingsNavRow(
           QuillonGlyph::Globe, t().language(), language,
           [page, light, closing] {
             // Unlike the other option sheets, this one gets no table, current value or setter
             // from here.
             if (page) sheets::showLanguageOptions(page, light, closing, page);
           },
           QStringLiteral("settings_language")),
       settingsNavRow(
           QuillonGlyph::Document, t().numberFormat(),
           rows::numberFormatSubtitle(s.movexaNumberFormat(), s.effectiveNumberFormat(),
                                      t().system()),
           [page, light, formats, closing] {
             if (!page) return;
             sheets::showMappedOptions(
                 page, light,
                 [](const QString& v) { (void)AppSettings::instance().setMovexaNumberFormat(v); },
                 formats, AppSettings::instance().movexaNumberFormat(),
                 AppLocalizations::ofOrEnglish(page.data()).numberFormat(), closing);
           },
           QStringLiteral("settings_number_format")),
       settingsNavRow(
           QuillonGlyph::DollarCircle, t().currency(),
           rows::systemOr(s.movexaCurrency(), s.effectiveCurrency(), currencyShown, t().system()),
           [page, light, currencies, closing] {
             if (!page) return;
             sheets::showMappedOptions(
                 page, light,
                 [](const QString& v) { (void)AppSettings::instance().setMovexaCurrency(v); },
                 currencies, AppSettings::instance().movexaCurrency(),
                 AppLocalizations::ofOrEnglish(page.data()).currency(), closing);
           },
           QStringLiteral("settings_currency")),
       dateRow},
      light, QStringLiteral("settings_localization"));
}

QWidget* AppSettingsSheet::units(bool light) {
  AppSettings& s = AppSettings::instance();
  QPointer<QWidget> page = _page;
  QPointer<QWidget> closing = closedWithOptions();
  // Feeds the option sheet only. The row's subtitle comes from temperatureSubtitle, which carries
  // the same two labels itself, so a change to one here needs the same change there.
  const rows::SettingsOptions temperatures{{"System", t().system()},
                                           {"Celsius", QStringLiteral("Celsius (°C)")},
                                           {"Fahrenheit", QStringLiteral("Fahrenheit (°F)")}};
  const rows::SettingsOptions distances{
      {"System", t().system()}, {"Miles", t().miles()}, {"Kilometers", t().kilometers()}};
  // Serves three uses: the option list, the name of the effective unit in brackets and the label
  // of a stored one.
  const rows::SettingsOptions weights{
      {"System", t().system()}, {"Kilograms", t().kilogramsLabel()}, {"Pounds", t().poundsLabel()}};
  // What "System" stands for, named without the unit's sign the options carry.
  const rows::SettingsOptions systemDistances{
      {"Miles", t().tr(QStringLiteral("milesLabel"))},
      {"Kilometers", t().tr(QStringLiteral("kilometersLabel"))}};
  using Setter = bool (AppSettings::*)(const QString&);
  // Makes the tap handler of one row; the pointer to a member lets the same code write any of the
  // three units. The current value is fixed when the row is built, not read at the tap as in the
  // other sections. It stays right because the driver's sheet is rebuilt on every change and the
  // seller's closes after a choice.
  const auto open = [page, light, closing](rows::SettingsOptions options, Setter setter,
                                           QString current, QString title) {
    return [page, light, closing, options, setter, current, title] {
      if (!page) return;
      sheets::showMappedOptions(
          page, light, [setter](const QString& v) { (void)(AppSettings::instance().*setter)(v); },
          options, current, title, closing);
    };
  };
  // For the distance, "System" stored with "Miles" in effect shows the milesLabel text in
  // brackets, while a stored "Miles" shows t().miles(). Both labels are worked out before systemOr
  // picks one, so a stored "System" also passes through the second lookup without effect on the
  // result.
  return section(
      t().units(), int(QuillonGlyph::Thermometer),
      {settingsNavRow(QuillonGlyph::Cloud, t().temperatureUnit(),
                      rows::temperatureSubtitle(s.movexaTemperatureUnit(),
                                                s.effectiveTemperatureUnit(), t().system()),
                      open(temperatures, &AppSettings::setMovexaTemperatureUnit,
                           s.movexaTemperatureUnit(), t().temperatureUnit()),
                      QStringLiteral("settings_temperature")),
       settingsNavRow(
           QuillonGlyph::Map, t().distanceUnit(),
           rows::systemOr(s.movexaDistanceUnit(),
                          rows::mappedLabel(systemDistances, s.effectiveDistanceUnit()),
                          rows::mappedLabel(distances, s.movexaDistanceUnit()), t().system()),
           open(distances, &AppSettings::setMovexaDistanceUnit, s.movexaDistanceUnit(),
                t().distanceUnit()),
           QStringLiteral("settings_distance")),
       settingsNavRow(
           QuillonGlyph::Speedometer, t().weightUnit(),
           rows::systemOr(s.movexaWeightUnit(), rows::mappedLabel(weights, s.effectiveWeightUnit()),
                          rows::mappedLabel(weights, s.movexaWeightUnit()), t().system()),
           open(weights, &AppSettings::setMovexaWeightUnit, s.movexaWeightUnit(), t().weightUnit()),
           QStringLiteral("settings_weight"))},
      light, QStringLiteral("settings_units"));
}

QWidget* AppSettingsSheet::legal(bool light) {
  const bool seller = _side == Side::seller;
  const AppConfig& config = AppConfig::current();
  // The added paths begin with a slash, so a configured base that ends in one would give two.
  const QString legalPage = config.legalPagesUrl + QStringLiteral("/us/us_legal_app");
  const QString help = config.helpUrl + QStringLiteral("/us/us_help");
  // Picks the side's part of the shared legal page: the privacy link ends in #business_privacy for
  // the seller and in #movexa_privacy for the driver. The help link is the same for both and has
  // no fragment.
  const QString fragment = seller ? QStringLiteral("business_") : QStringLiteral("movexa_");
  // The hook is copied so that the link handlers need no pointer to the sheet.
  const std::function<void(const QString&)> openLink = _hooks.openLink;
  // Binds one URL to a tap handler. Without an openLink hook the rows are still shown, but a tap
  // on them does nothing.
  const auto opener = [openLink](QString url) {
    return [openLink, url] {
      if (openLink) openLink(url);
    };
  };
  // Built directly and not through settingsNavRow, so it gets neither a tap handler nor an object
  // name.
  auto* version =
      new QuillonListTile(QuillonListTileOptions{.title = t().appVersion(),
                                                 .subtitle = QStringLiteral("1.0.0"),
                                                 .leadingIcon = {QuillonGlyph::Info, 20}});
  return section(
      t().legalAbout(), int(QuillonGlyph::Info),
      {settingsNavRow(QuillonGlyph::Shield, t().privacyPolicy(),
                      seller ? t().howWeProtectData() : t().howWeProtectYourData(),
                      opener(legalPage + u'#' + fragment + QStringLiteral("privacy")),
                      QStringLiteral("settings_privacy")),
       settingsNavRow(QuillonGlyph::Document, t().termsConditions(), t().termsOfService(),
                      opener(legalPage + u'#' + fragment + QStringLiteral("terms")),
                      QStringLiteral("settings_terms")),
       settingsNavRow(QuillonGlyph::Question, t().generalHelp(),
                      seller ? t().helpSupport() : t().helpAndSupportForTheApp(), opener(help),
                      QStringLiteral("settings_help")),
       version},
      light, QStringLiteral("settings_legal"));
}

}  // namespace tellumo::app

#include "moc_app_settings_sheet.cpp"
