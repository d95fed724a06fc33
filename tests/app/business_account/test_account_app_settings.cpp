// The seller's app settings: the shared sheet with the seller's sections, option lists and
// stored keys, the rules by which its option and language sheets close, and the legal and help
// pages in the in-app browser.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include "support/test_main.h"

#include "account_security_support.h"
#include "config/app_config.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;
using namespace tellumo::test::security;

namespace {

// The tap area that wraps an option row.
QuillonTap* settingsTapOf(QWidget* row) {
  // The walk starts at the row itself, so a row that is a tap area is its own answer. Otherwise
  // the nearest parent that is one wins, and a chain without one ends in nullptr.
  for (QWidget* w = row; w; w = w->parentWidget()) {
    if (auto* tap = qobject_cast<QuillonTap*>(w)) return tap;
  }
  return nullptr;
}

// The option rows of the topmost option sheet, by label.
QStringList settingsOptionLabels() {
  // No open sheet gives an empty list, which fails a caller's comparison instead of crashing here.
  QStringList labels;
  QWidget* sheet = inSheets(QStringLiteral("settings_option_sheet"));
  if (!sheet) return labels;
  for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("settings_option"))) {
    labels << row->property("label").toString();
  }
  return labels;
}

// Runs the row's tap handler directly, without a mouse event, so a row scrolled out of view can be
// picked as well. It returns right after the first match: the choice closes the sheet, and the
// remaining row pointers could go stale. A failed check leaves only this helper; the calling case
// runs on, already marked as failed.
void settingsPick(const QString& label) {
  QWidget* sheet = inSheets(QStringLiteral("settings_option_sheet"));
  QVERIFY(sheet);
  for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("settings_option"))) {
    if (row->property("label").toString() != label) continue;
    QuillonTap* tap = settingsTapOf(row);
    QVERIFY(tap);
    tap->options().onTap();
    return;
  }
  QFAIL(qPrintable(QStringLiteral("no option ") + label));
}

// Clicks a settings row and keeps the event loop running until its option sheet is up. The
// language row opens "language_sheet" instead, so it can't be opened through here.
void settingsOpenRow(const char* name) {
  auto* row = inSheets<QuillonListTile>(QString::fromLatin1(name));
  QVERIFY2(row, name);
  clickOn(row);
  QTRY_VERIFY(inSheets(QStringLiteral("settings_option_sheet")));
}

// Looks the row up anew on each call, so it can be polled while the sheet changes. A missing row
// and a row without a subtitle both read as an empty string.
QString settingsSubtitle(const char* name) {
  auto* row = inSheets<QuillonListTile>(QString::fromLatin1(name));
  return row && row->subtitleLine() ? row->subtitleLine()->text() : QString();
}

}  // namespace

// Each case starts with an environment but no window: openSettings() makes the window on its first
// call and keeps it for later ones. Most option sheets close the settings along with themselves,
// which is why the cases call openSettings() again between choices.
class TestAccountAppSettings final : public QObject {
  Q_OBJECT

 private slots:
  // A fresh stand-in, stores and window per case.
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    _window.reset();
    _env.reset();
    // The setter is static, so a locale set by one case would otherwise carry over into the next.
    AppSettings::setPlatformLocaleForTesting(std::nullopt);
  }

  void sellerSectionsInOrder();
  void everyOptionSheetEndingClosesBoth_data();
  void everyOptionSheetEndingClosesBoth();
  void languageSheetRules_data();
  void languageSheetRules();
  void motionDockFollowsEachChange();
  void currenciesAndDateFormats();
  void legalPagesInTheWebView();
  void germanSessionSheetsSpeakGerman();

 private:
  QWidget* openSettings();

  // Declared before the window, so that plain destruction also takes the window down first, as
  // cleanup() does.
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<SecurityWindow> _window;
};

// Can be called several times in a case, provided the former settings sheet has closed. Only the
// first call makes a window and waits for its profile load; a case that needs a specially prepared
// window sets _window beforehand.
QWidget* TestAccountAppSettings::openSettings() {
  if (!_window) {
    _window = std::make_unique<SecurityWindow>();
    // The QTRY macros leave with a bare "return;", which a function returning a pointer can't
    // contain, hence the lambda. A timeout therefore ends the lambda and not openSettings().
    [&] { QTRY_COMPARE_WITH_TIMEOUT(_window->page->profileLoadsFinished(), 1, 20000); }();
  }
  clickOn(_window->page->findChild<QuillonListTile*>(QStringLiteral("app_settings_row")));
  QWidget* sheet = nullptr;
  // The assignment is repeated on every poll, so the pointer holds the last lookup's result, and
  // stays null if the sheet never comes.
  [&] { QTRY_VERIFY((sheet = inSheets(QStringLiteral("app_settings_sheet")))); }();
  return sheet;
}

void TestAccountAppSettings::sellerSectionsInOrder() {
  QWidget* sheet = openSettings();
  QVERIFY(_window->page->_isAppSettingsOpen);
  QCOMPARE(sheet->property("side").toString(), QStringLiteral("seller"));
  QStringList sections;
  // A section is a widget named "settings_..." that holds list tiles without being one. The tiles
  // share the name prefix and are left out by the cast, the headers by holding no tile. Nested
  // widgets of the same name count once.
  for (QWidget* child : sheet->findChildren<QWidget*>()) {
    if (child->objectName().startsWith(u"settings_") && child->parentWidget() &&
        child->findChild<QuillonListTile*>() && !qobject_cast<QuillonListTile*>(child)) {
      if (!sections.contains(child->objectName())) sections << child->objectName();
    }
  }
  QCOMPARE(sections, (QStringList{"settings_appearance", "settings_navigation",
                                  "settings_localization", "settings_units", "settings_legal"}));
  QStringList headers;
  for (QWidget* header : sheet->findChildren<QWidget*>(QStringLiteral("settings_section_header"))) {
    // The "text" property is the fallback for a header that isn't a QLabel; a label's own text
    // replaces it.
    headers << header->property("text").toString();
    if (auto* label = qobject_cast<QLabel*>(header)) headers.last() = label->text();
  }
  QCOMPARE(headers,
           (QStringList{"APPEARANCE", "NAVIGATION", "LOCALIZATION", "UNITS", "LEGAL & ABOUT"}));
  QCOMPARE(settingsSubtitle("settings_privacy"), QStringLiteral("How we protect your data"));
  QCOMPARE(settingsSubtitle("settings_help"), QStringLiteral("Help and support for the app"));
  // Its list scrolls with the kit's thin bar, not the platform's.
  auto* list = sheet->findChild<QScrollArea*>();
  QVERIFY(list);
  QCOMPARE(list->verticalScrollBar()->sizeHint().width(), 10);
  // Ends the sheet without a result. The page's flag is polled, as it may fall only once the sheet
  // has finished closing.
  SideSheetRoute::openSheets().last()->closeWith(nullptr);
  QTRY_VERIFY(!_window->page->_isAppSettingsOpen);
}

// The three endings share one expected outcome, no sheet left, so the table needs no column for
// it.
void TestAccountAppSettings::everyOptionSheetEndingClosesBoth_data() {
  QTest::addColumn<QString>("ending");
  QTest::newRow("a choice") << "choice";
  QTest::newRow("Cancel") << "cancel";
  QTest::newRow("dismissed") << "dismiss";
}

void TestAccountAppSettings::everyOptionSheetEndingClosesBoth() {
  QFETCH(QString, ending);
  openSettings();
  settingsOpenRow("settings_theme");
  QCOMPARE(settingsOptionLabels(), (QStringList{"System", "Light", "Dark"}));
  // The option sheet lies on top of the settings sheet, which stays open beneath it until the
  // choice is made.
  QCOMPARE(openSheets(), 2);
  if (ending == u"choice") {
    settingsPick(QStringLiteral("Dark"));
  } else if (ending == u"cancel") {
    inSheets<QuillonButton>(QStringLiteral("settings_option_cancel"))->options().onPressed();
  } else {
    // The last open sheet is the option sheet. Only that one is closed here, yet the count below
    // must still fall from 2 to 0.
    SideSheetRoute::openSheets().last()->closeWith(nullptr);
  }
  QTRY_COMPARE(openSheets(), 0);
  QTRY_VERIFY(!_window->page->_isAppSettingsOpen);
  // Only a choice may write the theme; Cancel and dismissal leave it at "System".
  QCOMPARE(AppSettings::instance().selectedTheme(),
           ending == u"choice" ? QStringLiteral("Dark") : QStringLiteral("System"));
  // The seller's Text Size is its own key.
  openSettings();
  settingsOpenRow("settings_text_size");
  settingsPick(QStringLiteral("Large"));
  QTRY_COMPARE(openSheets(), 0);
  QCOMPARE(PreferenceStore::instance().getString(QStringLiteral("selected_text_size")),
           std::optional<QString>("Large"));
  // The two text sizes must stay apart: "Large" is stored under selected_text_size while
  // movexaTextSize() still answers "Medium". With one shared key both would read "Large".
  QCOMPARE(AppSettings::instance().movexaTextSize(), QStringLiteral("Medium"));
}

// Here dismissal differs from the option sheets: it closes the language sheet alone and leaves one
// sheet, the settings. A choice and Cancel close both.
void TestAccountAppSettings::languageSheetRules_data() {
  QTest::addColumn<QString>("ending");
  QTest::addColumn<int>("sheetsLeft");
  QTest::addColumn<QString>("language");
  QTest::newRow("a locale") << "choice" << 0 << "de_AT";
  QTest::newRow("Cancel") << "cancel" << 0 << "System";
  QTest::newRow("dismissed keeps the settings") << "dismiss" << 1 << "System";
}

void TestAccountAppSettings::languageSheetRules() {
  QFETCH(QString, ending);
  QFETCH(int, sheetsLeft);
  QFETCH(QString, language);
  openSettings();
  // Clicked directly, since settingsOpenRow() would wait for a sheet of another name.
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_language")));
  QTRY_VERIFY(inSheets(QStringLiteral("language_sheet")));
  if (ending == u"choice") {
    QWidget* list = inSheets(QStringLiteral("language_sheet"));
    for (QWidget* row : list->findChildren<QWidget*>(QStringLiteral("settings_option"))) {
      QuillonTap* tap = settingsTapOf(row);
      auto* country = qobject_cast<QLabel*>(
          row->findChild<QWidget*>(QStringLiteral("settings_option_country")));
      // The language name alone doesn't single out a row, so region and country must match too:
      // "Deutsch" with "Österreich" under "EUROPEAN UNION" gives de_AT. If no row matches, nothing
      // is tapped and the wait for the sheet to close fails.
      if (row->property("label") == QStringLiteral("Deutsch") && tap &&
          tap->property("region") == QStringLiteral("EUROPEAN UNION") && country &&
          country->text() == QStringLiteral("Österreich")) {
        tap->options().onTap();
        break;
      }
    }
  } else if (ending == u"cancel") {
    inSheets<QuillonButton>(QStringLiteral("settings_option_cancel"))->options().onPressed();
  } else {
    SideSheetRoute::openSheets().last()->closeWith(nullptr);
  }
  QTRY_VERIFY(!inSheets(QStringLiteral("language_sheet")));
  QTRY_COMPARE(openSheets(), sheetsLeft);
  QCOMPARE(AppSettings::instance().selectedLanguage(), language);
  // Ties the count to the right sheet: with one left it must be the settings sheet, with none left
  // the lookup must be null.
  QCOMPARE(inSheets(QStringLiteral("app_settings_sheet")) != nullptr, sheetsLeft == 1);
}

void TestAccountAppSettings::motionDockFollowsEachChange() {
  openSettings();
  auto* row = inSheets<QuillonListTile>(QStringLiteral("settings_motion_dock"));
  QVERIFY(row->toggleSwitch()->value());
  clickOn(row->toggleSwitch());
  // The setting has to change within the click itself, so it is compared at once; only the
  // subtitle is given time to follow.
  QCOMPARE(AppSettings::instance().motionDockEnabled(), false);
  QTRY_COMPARE(settingsSubtitle("settings_motion_dock"), QStringLiteral("Disabled"));
  // The tile is looked up again, so the second click doesn't depend on the first one having kept
  // the same widget.
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_motion_dock"))->toggleSwitch());
  QCOMPARE(AppSettings::instance().motionDockEnabled(), true);
  QTRY_COMPARE(settingsSubtitle("settings_motion_dock"), QStringLiteral("Enabled"));
  // The optional tells a stored true from a key that was never written, which a default of true
  // would hide.
  QCOMPARE(PreferenceStore::instance().getBool(QStringLiteral("motion_dock_enabled")),
           std::optional(true));
  // Nothing else moves: the sheet stays open.
  QCOMPARE(openSheets(), 1);
}

void TestAccountAppSettings::currenciesAndDateFormats() {
  openSettings();
  AppSettings& settings = AppSettings::instance();
  // The expected text is built from the effective currency, so the case doesn't depend on the
  // machine's locale.
  QCOMPARE(settingsSubtitle("settings_currency"),
           QStringLiteral("System (") + settings.effectiveCurrency() + u')');
  QCOMPARE(settingsSubtitle("settings_date_format"),
           QStringLiteral("System (") + settings.effectiveDateFormat() + u')');
  settingsOpenRow("settings_currency");
  const QStringList currencies = settingsOptionLabels();
  // "System" and fifteen currencies.
  QCOMPARE(currencies.size(), 16);
  QCOMPARE(currencies.first(), QStringLiteral("System"));
  QCOMPARE(currencies.at(2), QStringLiteral("Canadian Dollar (CA$)"));
  QCOMPARE(currencies.last(), QStringLiteral("Ruble (₽)"));
  settingsPick(QStringLiteral("Ruble (₽)"));
  QTRY_COMPARE(openSheets(), 0);
  // The sheet shows "Ruble (₽)" but the setting keeps the bare name "Ruble"; the subtitle below
  // adds the sign again. Unlike the text size, this choice does reach the movexa value.
  QCOMPARE(settings.movexaCurrency(), QStringLiteral("Ruble"));

  openSettings();
  QCOMPARE(settingsSubtitle("settings_currency"), QStringLiteral("Ruble (₽)"));
  settingsOpenRow("settings_date_format");
  QCOMPARE(settingsOptionLabels(),
           (QStringList{"System", "dd.MM.yyyy", "dd/MM/yyyy", "MM/dd/yyyy", "yyyy-MM-dd"}));
  settingsPick(QStringLiteral("yyyy-MM-dd"));
  QTRY_COMPARE(openSheets(), 0);
  openSettings();
  QCOMPARE(settingsSubtitle("settings_date_format"), QStringLiteral("yyyy-MM-dd"));
  // The seller can go back to "System".
  settingsOpenRow("settings_date_format");
  settingsPick(QStringLiteral("System"));
  QTRY_COMPARE(openSheets(), 0);
  QCOMPARE(settings.selectedDateFormat(), QStringLiteral("System"));
}

void TestAccountAppSettings::legalPagesInTheWebView() {
  // A page opened in the app is recorded in browsedUrls(), one handed to the system in
  // launchedUrls(). Comparing the whole list also shows that a click opened exactly one page.
  _env->plugins.setWebViewAvailable(true);
  openSettings();
  const AppConfig& config = AppConfig::current();
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_help")));
  QTRY_COMPARE(_env->plugins.browsedUrls(), QStringList{config.helpUrl + "/us/us_help"});
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_privacy")));
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_terms")));
  QTRY_COMPARE(_env->plugins.browsedUrls().size(), 3);
  // Privacy and terms are one page with different fragments, so only the part after "#" shows that
  // each row leads to its own section.
  QCOMPARE(_env->plugins.browsedUrls().at(1),
           config.legalPagesUrl + QStringLiteral("/us/us_legal_app#business_privacy"));
  QCOMPARE(_env->plugins.browsedUrls().at(2),
           config.legalPagesUrl + QStringLiteral("/us/us_legal_app#business_terms"));
  QVERIFY(_env->plugins.launchedUrls().isEmpty());
  // Without a web view the system's browser takes the link.
  _env->plugins.setWebViewAvailable(false);
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_help")));
  QTRY_COMPARE(_env->plugins.launchedUrls(), QStringList{config.helpUrl + "/us/us_help"});
}

void TestAccountAppSettings::germanSessionSheetsSpeakGerman() {
  // A German session on a machine set up for the United States: "System" stands for miles and
  // pounds.
  AppSettings::setPlatformLocaleForTesting(Locale("en", "US"));
  // Made here and not in openSettings(), because the German texts must be in the scope before the
  // sheet is built. openSettings() then finds the window and only opens the sheet.
  _window = std::make_unique<SecurityWindow>();
  _window->window.scope->setLocalizations(AppLocalizations(Locale("de", "DE")));
  QTRY_COMPARE_WITH_TIMEOUT(_window->page->profileLoadsFinished(), 1, 20000);
  QWidget* sheet = openSettings();
  QStringList headers;
  for (QWidget* header : sheet->findChildren<QWidget*>(QStringLiteral("settings_section_header"))) {
    if (auto* label = qobject_cast<QLabel*>(header)) headers << label->text();
  }
  QCOMPARE(headers, (QStringList{"DARSTELLUNG", "NAVIGATION", "LOKALISIERUNG", "EINHEITEN",
                                 "RECHTLICHES & INFO"}));
  auto* dock = inSheets<QuillonListTile>(QStringLiteral("settings_motion_dock"));
  QCOMPARE(dock->titleLine()->text(), QStringLiteral("Animiertes Dock"));
  // The unit comes from the platform's locale and the word for it from the session: en_US gives
  // miles, de_DE calls them "Meilen".
  QCOMPARE(settingsSubtitle("settings_distance"), QStringLiteral("System (Meilen)"));
  QCOMPARE(settingsSubtitle("settings_weight"), QStringLiteral("System (Pfund)"));
  QCOMPARE(settingsSubtitle("settings_number_format"), QStringLiteral("System (1,234.56 US)"));

  // The option sheet and the language sheet, each with its System row and Cancel.
  const auto checkSmallSheet = [](const QString& name) {
    // Checks one small sheet for German lines and ends by pressing its Cancel, so the caller has
    // to wait for the sheets to close. A failed check returns from the lambda before Cancel is
    // pressed, and that wait then fails too.
    QWidget* small = inSheets(name);
    QVERIFY(small);
    QStringList lines;
    for (QLabel* label : small->findChildren<QLabel*>()) lines << label->text();
    QVERIFY2(lines.contains(QStringLiteral("Folgt den Geräteeinstellungen")),
             qPrintable(lines.join(u'|')));
    QVERIFY(!lines.contains(QStringLiteral("Follows device settings")));
    auto* cancel = small->findChild<QuillonButton*>(QStringLiteral("settings_option_cancel"));
    QCOMPARE(cancel->options().label, QStringLiteral("Abbrechen"));
    cancel->options().onPressed();
  };
  settingsOpenRow("settings_theme");
  checkSmallSheet(QStringLiteral("settings_option_sheet"));
  QTRY_COMPARE(openSheets(), 0);
  // Cancel has closed the settings as well, so they are opened again before the language row can
  // be clicked.
  openSettings();
  clickOn(inSheets<QuillonListTile>(QStringLiteral("settings_language")));
  QTRY_VERIFY(inSheets(QStringLiteral("language_sheet")));
  checkSmallSheet(QStringLiteral("language_sheet"));
  QTRY_COMPARE(openSheets(), 0);
}

TELLUMO_TEST_MAIN(TestAccountAppSettings)
#include "test_account_app_settings.moc"
