// The account settings sheet over the stand-in on loopback, with the local authentication of the
// fake plug-in host scripted: its opening loads, the biometric switch and test, the save path,
// the waiting terms, the AI suggestions and their radius, the password change, the two-factor
// sheets, the sign-ins and the account deletion.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/two_factor_setup_bottom_sheet.h"
#include "support/log_capture.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;
using Answer = tellumo::test::FakePluginHost::LocalAuthAnswer;

namespace {

QString settingsSubtitle(const QWidget* sheet, const char* row) {
  const auto* tile =
      sheet ? sheet->findChild<app::QuillonListTile*>(QString::fromLatin1(row)) : nullptr;
  return tile && tile->subtitleLine() ? tile->subtitleLine()->text() : QStringLiteral("<none>");
}

// Types through real key events and does not clear the field first, so repeated calls add up:
// "abc1" and then "dEfgh!" leave "abc1dEfgh!". A failed check in here returns only from this
// helper; the calling case runs on with the failure recorded.
void settingsType(QWidget* root, const char* name, const QString& text) {
  QVERIFY(root);
  auto* field = root->findChild<app::QuillonTextField*>(QString::fromLatin1(name));
  QVERIFY2(field, name);
  field->lineEdit()->setFocus();
  QTest::keyClicks(field->lineEdit(), text);
}

}  // namespace

// Every case runs between init() and cleanup() with its own environment. Most call openPage() and
// then openSheet(), in that order, because the sheet is reached by clicking a row of the loaded
// page; the methods with a leading underscore are then called directly where no click is wanted.
class TestMovexaAccountSettings final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  std::unique_ptr<app::Navigator> _navigator;
  // A guarded pointer: the page is handed to the navigator in openPage(), and this goes null by
  // itself when the page is destroyed.
  QPointer<app::MovexaAccountPage> _page;
  // The handler that was active before init() installed the capturing one; cleanup() puts it back.
  QtMessageHandler _previousHandler = nullptr;

  ds::DevServer& server() { return _env->server.server(); }

  // The Account tab inside a navigator, so a deletion can leave for "/login".
  void openPage() {
    _navigator = std::make_unique<app::Navigator>();
    _navigator->setTransitionDurationMs(0);
    // Any named route becomes an empty widget that carries the route's name as its object name.
    // That is how the deletion cases recognise "/login" without building a real login page.
    _navigator->setRouteFactory([](const app::RouteSettings& s) -> QWidget* {
      auto* w = new QWidget();
      w->setObjectName(s.name);
      return w;
    });
    _page = new app::MovexaAccountPage();
    _navigator->setInitialPage(_page, app::RouteSettings{QStringLiteral("/movexa")});
    _navigator->resize(1100, 950);
    _navigator->show();
    // Waits for the account data and for the settings row as well, since openSheet() clicks that
    // row straight away.
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading() && _page->accountMap() &&
                                 _page->findChild<QWidget*>("account_row_settings"),
                             20000);
  }

  // Clicks the settings row and polls until the sheet is on top and its opening loads have ended,
  // so callers can compare subtitles at once. After a timeout the result may be null or a sheet
  // that is still loading, with the failure already recorded.
  app::AccountSettingsModal* openSheet() {
    click(_page->findChild<QWidget*>("account_row_settings"));
    app::AccountSettingsModal* sheet = nullptr;
    // The QTRY macros leave the enclosing function with a plain return, which does not compile in
    // a function that returns a pointer. The void lambda takes that return instead.
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          (sheet = topSheet<app::AccountSettingsModal>("account_settings_sheet")) &&
              sheet->loadsPending() == 0,
          20000);
    }();
    return sheet;
  }

 private slots:
  // A signed-in demo driver with biometrics scripted on; console lines are kept for the case.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    // The default for all cases; withoutBiometricsTheRowRests() switches it off again before it
    // opens the page.
    _env->plugins.setLocalAuthSupported(true);
    // Entrance animations are cut to nothing, so the cases do not have to wait for widgets to
    // arrive.
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::accountsheet::setEntranceScaleForTesting(0);
    // This value is not part of the environment and would carry over from one case to the next, so
    // it starts at false here.
    app::bottomSheetOpenNotifier().setValue(false);
    // Emptied before the capture starts, so the checks for leaked codes and passwords read only
    // the lines of the current case.
    capturedLogLines().clear();
    _previousHandler = qInstallMessageHandler(captureLogLine);
  }
  void cleanup() {
    qInstallMessageHandler(_previousHandler);
    // A failed check leaves its case early with sheets still open, so whatever is left is removed
    // here, before the navigator and its page go.
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    _navigator.reset();
    app::accountsheet::setEntranceScaleForTesting(1);
    // Goes last: the page and the sheets work against the server and plug-in host that the
    // environment holds.
    _env.reset();
  }

  // The row subtitles prove that each load has reached the screen: the stored biometric switch,
  // the two-factor state, the sign-ins and the waiting terms. An open sheet also sets the notifier
  // and hides the page header, and closing it undoes both.
  void opensWithItsLoadsInTheFullFrame() {
    // Stored before the page opens, because the sheet picks the value up during its opening loads.
    app::PreferenceStore::instance().setBool("biometric_enabled", true);
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    QVERIFY(app::bottomSheetOpenNotifier().value());
    QVERIFY(_page->isHeaderHidden());
    QVERIFY(sheet->biometricAvailable());
    QVERIFY(sheet->biometricEnabled());
    QCOMPARE(settingsSubtitle(sheet, "settings_biometric"), QString("Enabled — tap to test"));
    QCOMPARE(settingsSubtitle(sheet, "settings_two_factor"), QString("Add extra security layer"));
    QVERIFY(sheet->loginHistory().size() >= 5);
    QCOMPARE(settingsSubtitle(sheet, "settings_free_time"), QString("15 minutes"));
    QCOMPARE(settingsSubtitle(sheet, "settings_rate"), QString("$25.00/hour"));
    clickChild(sheet, "settings_download_data");
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Data export feature coming soon!"));
    closeTopSheet();
    // Closing is not instant, so both the notifier and the header are polled.
    QTRY_VERIFY_WITH_TIMEOUT(!app::bottomSheetOpenNotifier().value(), 20000);
    QTRY_VERIFY(!_page->isHeaderHidden());
  }

  // Without support the row has a marker in place of the switch and cannot be tapped.
  void withoutBiometricsTheRowRests() {
    _env->plugins.setLocalAuthSupported(false);
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    QCOMPARE(settingsSubtitle(sheet, "settings_biometric"),
             QString("Not available on this device"));
    QVERIFY(sheet->findChild<QWidget*>("biometric_unavailable"));
    QVERIFY(!sheet->findChild<app::QuillonSwitch*>("biometric_switch"));
    QVERIFY(!sheet->findChild<app::QuillonListTile*>("settings_biometric")->isTappable());
    // There is no switch to click, so the toggle is called directly to show that it guards itself
    // too.
    QVERIFY(waitForTask(sheet->_toggleBiometric(true)));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Biometric authentication is not available on this device"));
    // No reason was recorded, so the refusal comes before the host is asked for a prompt.
    QVERIFY(_env->plugins.localAuthReasons().isEmpty());
  }

  // Each queued answer serves the next prompt, so an answer has to be queued before the action
  // that asks for it. The case goes through a refused and a passed switch-on, two test prompts and
  // a refused switch-off.
  void theSwitchAsksAndSaves() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    QVERIFY(!sheet->biometricEnabled());
    // Refused: the switch stays off and nothing is sent.
    _env->plugins.queueLocalAuthAnswer(Answer::refuse);
    sheet->findChild<app::QuillonSwitch*>("biometric_switch")->setFocus();
    click(sheet->findChild<app::QuillonSwitch*>("biometric_switch"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Biometric verification failed. Please try again."), 20000);
    QVERIFY(!sheet->biometricEnabled());
    QCOMPARE(server().requestCount("/api/driver/account-settings"), 0);
    // Passed: on, stored on the machine, and the settings go to the backend.
    _env->plugins.queueLocalAuthAnswer(Answer::pass);
    QVERIFY(waitForTask(sheet->_toggleBiometric(true)));
    QVERIFY(sheet->biometricEnabled());
    // Comparing with an optional tells a stored true apart from a key that was never written.
    QCOMPARE(app::PreferenceStore::instance().getBool("biometric_enabled"), std::optional(true));
    // The banner belongs to the save at the backend, which is why it is polled even though the
    // toggle itself has finished.
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Settings updated successfully!"), 20000);
    QCOMPARE(demoDriverMember(server(), "account_settings")["biometricEnabled"], Json(true));
    QVERIFY(QString::fromStdString(
                demoDriverMember(server(), "account_settings").value("updatedAt", ""))
                .endsWith("Z"));
    QCOMPARE(_env->plugins.localAuthReasons().last(),
             QString("Please verify your biometric to enable this feature"));
    // The test prompt: passed and refused, no setting changes.
    QCOMPARE(settingsSubtitle(sheet, "settings_biometric"), QString("Enabled — tap to test"));
    _env->plugins.queueLocalAuthAnswer(Answer::pass);
    QVERIFY(waitForTask(sheet->_testBiometric()));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Biometric test successful!"));
    // An error from the plug-in is a different answer from a refusal; the test reports it as a
    // failed test.
    _env->plugins.queueLocalAuthAnswer(Answer::error);
    QVERIFY(waitForTask(sheet->_testBiometric()));
    QCOMPARE(app::TopNotification::latestMessageForTesting(), QString("Biometric test failed"));
    // Still the one request from switching on: the refused attempt before it and the two test
    // prompts sent nothing.
    QCOMPARE(server().requestCount("/api/driver/account-settings"), 1);
    // Turning off needs a passed prompt too.
    _env->plugins.queueLocalAuthAnswer(Answer::refuse);
    QVERIFY(waitForTask(sheet->_toggleBiometric(false)));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Biometric verification required to disable this feature"));
    QVERIFY(sheet->biometricEnabled());
  }

  // The saved map holds all settings, not just the changed one, so switching biometrics off must
  // carry the two-factor state and code along unchanged.
  void theSettingsMapCarriesTwoFactor() {
    // Written into the user's record before the sheet exists, so its opening loads find two-factor
    // already on.
    server().withState([](ds::DevState& state) {
      Json& record = state.users.byIdForUpdate(2001)->record;
      record["two_factor_enabled"] = true;
      record["two_factor_method"] = "static";
      record["two_factor_code"] = "24681357";
    });
    app::PreferenceStore::instance().setBool("biometric_enabled", true);
    auto* host = new QWidget();
    host->resize(1000, 900);
    host->show();
    std::vector<Json> saved;
    // The sheet is built without the account page and gets its own callback, so the map that the
    // page would send to the backend lands in this vector.
    auto* sheet = new app::AccountSettingsModal(
        true, std::nullopt, [&saved](Json settings) { saved.push_back(settings); });
    (void)app::QuillonBottomSheet::show(sheet, host);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->loadsPending() == 0, 20000);
    QVERIFY(sheet->twoFactorEnabled());
    QTRY_COMPARE(settingsSubtitle(sheet, "settings_two_factor"), QString("Enabled"));
    _env->plugins.queueLocalAuthAnswer(Answer::pass);
    QVERIFY(waitForTask(sheet->_toggleBiometric(false)));
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0]["biometricEnabled"], Json(false));
    QCOMPARE(saved[0]["twoFactorEnabled"], Json(true));
    QCOMPARE(saved[0]["twoFactorCode"], Json("24681357"));
    // The two-factor code never reaches the console.
    for (const QString& line : capturedLogLines()) {
      QVERIFY2(!line.contains("24681357"), qPrintable(line));
    }
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    // The sheets have to be gone before their host is deleted below.
    QTRY_COMPARE(openSheetCount(), 0);
    delete host;
  }

  // The save is called on the page itself, first without an account, then against a failing
  // backend and then against a working one.
  void theSavePathWarnsWhenItCannotStore() {
    // Before the profile load has set a record, nothing is sent.
    auto* early = new app::MovexaAccountPage();
    QVERIFY(!early->accountMap());
    QVERIFY(waitForTask(early->_updateAccountSettingsInDatabase(Json::object())));
    QCOMPARE(server().requestCount("/api/driver/account-settings"), 0);
    delete early;
    openPage();
    // The fault is used up after one request. The first save therefore meets status 500 and
    // reports a local update, and the same call right after it reaches the backend.
    server().setFault("/api/driver/account-settings", ds::Fault{.status = 500, .times = 1});
    QVERIFY(
        waitForTask(_page->_updateAccountSettingsInDatabase(Json{{"biometricEnabled", false}})));
    QCOMPARE(app::TopNotification::latestMessageForTesting(), QString("Settings updated locally"));
    QVERIFY(waitForTask(_page->_updateAccountSettingsInDatabase(Json{{"biometricEnabled", true}})));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Settings updated successfully!"));
  }

  // Picking an option saves it without a separate button. The first pick is stored by the backend;
  // the second is turned down and yet stays on screen.
  void waitingTermsAreSavedAtOnce() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "settings_free_time");
    QWidget* minutes = waitForTopSheet("free_time_sheet");
    QCOMPARE(minutes->findChild<QWidget*>("free_option_15")->property("selected").toBool(), true);
    QCOMPARE(minutes->findChild<QWidget*>("free_option_0")->property("label").toString(),
             QString("No free waiting"));
    click(minutes->findChild<QWidget*>("free_option_0"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Waiting time settings saved!"), 20000);
    QCOMPARE(sheet->freeWaitingMinutes(), 0);
    QTRY_COMPARE(settingsSubtitle(sheet, "settings_free_time"), QString("0 minutes"));
    // The lambda's result is a copy of the stored terms, so it can be read after withState() has
    // returned. It is null if no driver with this user id is found.
    const Json stored = server().withState([](ds::DevState& state) {
      for (const Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) return driver["waiting_settings"];
      }
      return Json();
    });
    // Zero is a real choice here, so a missing key falls back to -1 and cannot pass for it.
    QCOMPARE(stored.value("waiting_free_minutes", -1), 0);
    // Only the minutes were changed, and the stored rate is still 25.
    QCOMPARE(stored.value("waiting_rate_per_hour", -1.0), 25.0);
    // Refused either way: the choice stays on screen, the banner says it was not saved.
    server().setFault("/api/movexa/driver/:driver/waiting-settings",
                      ds::Fault{.replaceBody = std::string(R"({"success":false})"), .times = 1});
    clickChild(sheet, "settings_rate");
    QWidget* rates = waitForTopSheet("rate_sheet");
    QCOMPARE(rates->findChild<QWidget*>("rate_option_0")->property("label").toString(),
             QString("Free (no charge)"));
    click(rates->findChild<QWidget*>("rate_option_40"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Failed to save waiting time settings"), 20000);
    // The new rate stays in the sheet although the backend did not take it.
    QCOMPARE(sheet->waitingRatePerHour(), 40.0);
    QTRY_COMPARE(settingsSubtitle(sheet, "settings_rate"), QString("$40.00/hour"));
  }

  // The radius is stored in kilometres and shown in the chosen unit, so the numbers below are
  // converted both ways by 1.60934.
  void suggestionsAndTheirRadius() {
    app::AppSettings& settings = app::AppSettings::instance();
    QVERIFY(settings.setMovexaDistanceUnit("Miles"));
    QVERIFY(settings.setAiSuggestionRadius(10));
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    auto* suggestions = sheet->findChild<app::QuillonListTile*>("settings_suggestions");
    QVERIFY(suggestions && suggestions->toggleSwitch());
    click(suggestions->toggleSwitch());
    QTRY_VERIFY(!settings.lastMileEnabled());
    QTRY_COMPARE(settingsSubtitle(sheet, "settings_suggestions"),
                 QString("No automatic suggestions"));
    clickChild(sheet, "settings_radius");
    QWidget* radius = waitForTopSheet("radius_sheet");
    // The stored 10 km are 10 / 1.60934 = 6.2 miles, shown as 6.
    QCOMPARE(radius->findChild<QLabel*>("radius_value")->text(), QString("6 mi"));
    // The presets count in the shown unit. With 6 mi on display none is marked, not even the 10,
    // though 10 is the stored number of kilometres.
    for (int preset : {10, 25, 50, 100, 150}) {
      QVERIFY(!radius->findChild<QWidget*>(QStringLiteral("radius_preset_%1").arg(preset))
                   ->property("marked")
                   .toBool());
    }
    click(radius->findChild<QWidget*>("radius_preset_25"));
    QCOMPARE(radius->findChild<QLabel*>("radius_value")->text(), QString("25 mi"));
    QVERIFY(radius->findChild<QWidget*>("radius_preset_25")->property("marked").toBool());
    click(radius->findChild<QWidget*>("radius_save"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Search radius set to 25 mi"), 20000);
    // 25 miles go back to the store as 40.2335 km, the same value the subtitle is checked with
    // next.
    QCOMPARE(settings.aiSuggestionRadiusKm(), 25 * 1.60934);
    QTRY_COMPARE(settingsSubtitle(sheet, "settings_radius"), settings.formatDistance(40.2335));
    // A value beyond the slider shows as it is and is kept unless saved.
    QVERIFY(settings.setAiSuggestionRadius(500));
    clickChild(sheet, "settings_radius");
    radius = waitForTopSheet("radius_sheet");
    // 500 / 1.60934 is 310.7, rounded to 311. Closing without saving must leave the 500 untouched,
    // neither clamped to the slider nor rounded through miles.
    QCOMPARE(radius->findChild<QLabel*>("radius_value")->text(), QString("311 mi"));
    closeTopSheet();
    QTRY_VERIFY(!topSheet<QWidget>("radius_sheet"));
    QCOMPARE(settings.aiSuggestionRadiusKm(), 500.0);
  }

  // Goes from the live requirement marks to the field errors, then to an accepted change and
  // finally to a change the backend rejects.
  void thePasswordChange() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "settings_change_password");
    QWidget* form = waitForTopSheet("change_password_sheet");
    // The requirement lines are ticked as the new password meets them, none before.
    const auto ticked = [form] {
      QList<bool> met;
      for (const QWidget* mark : form->findChildren<QWidget*>("password_requirement_mark")) {
        met << mark->property("met").toBool();
      }
      return met;
    };
    QCOMPARE(ticked(), QList<bool>({false, false, false, false}));
    settingsType(form, "password_new", "abc1");
    QCOMPARE(ticked(), QList<bool>({false, false, true, false}));
    settingsType(form, "password_new", "dEfgh!");
    // The field now holds "abc1dEfgh!": ten characters with a capital, a digit and a symbol, which
    // meets all four.
    QCOMPARE(ticked(), QList<bool>({true, true, true, true}));
    auto* fresh = form->findChild<app::QuillonTextField*>("password_new");
    // settingsType() only appends, so the field is emptied by hand.
    fresh->lineEdit()->selectAll();
    QTest::keyClick(fresh->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(ticked(), QList<bool>({false, false, false, false}));
    click(form->findChild<QWidget*>("password_submit"));
    // A field without an error reads as "-", which keeps it apart from an error with empty text.
    const auto error = [form](const char* field) {
      return form->findChild<app::QuillonTextField*>(QString::fromLatin1(field))
          ->errorText()
          .value_or("-");
    };
    QCOMPARE(error("password_current"), QString("Current Password is required"));
    QCOMPARE(error("password_new"), QString("Password must be at least 8 characters"));
    // Both new fields are empty and therefore equal, so the confirmation has nothing to complain
    // about.
    QCOMPARE(error("password_confirm"), QString("-"));
    settingsType(form, "password_current", "DriverDemo#2025");
    // Nine small letters leave some requirement marks open, yet this password is accepted below.
    // Of the new password only the length stops a submit; the other marks are advice.
    settingsType(form, "password_new", "freshpass");
    // The trailing space makes the two differ: they are compared as typed, without trimming.
    settingsType(form, "password_confirm", "freshpass ");
    click(form->findChild<QWidget*>("password_submit"));
    QCOMPARE(error("password_confirm"), QString("Passwords do not match"));
    QCOMPARE(server().requestCount("/api/auth/change-password"), 0);
    QLineEdit* confirm = form->findChild<app::QuillonTextField*>("password_confirm")->lineEdit();
    // Removes just that trailing space, after which the passwords match.
    QTest::keyClick(confirm, Qt::Key_Backspace);
    click(form->findChild<QWidget*>("password_submit"));
    // The form closes at once; the banner follows the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("change_password_sheet"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Password changed successfully!"), 20000);
    // The old password is wrong now: the backend's reason is shown.
    QVERIFY(waitForTask(sheet->_changePassword("DriverDemo#2025", "another-pass")));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Error changing password: Current password is incorrect"));
    // Neither the old nor the new password may show up in the console, whether the change
    // succeeded or failed.
    for (const QString& line : capturedLogLines()) {
      QVERIFY2(!line.contains("freshpass") && !line.contains("DriverDemo#2025"), qPrintable(line));
    }
  }

  // Closing the setup sheet makes the settings sheet read the two-factor state again, even when
  // nothing was saved in it.
  void twoFactorReadsTheBackendAgain() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "settings_two_factor");
    QWidget* twoFactor = waitForTopSheet("two_factor_sheet");
    QCOMPARE(twoFactor->findChild<QLabel*>("two_factor_status")->text(),
             QString("2FA is disabled"));
    // Counted before the setup sheet opens, so the single extra read checked at the end covers
    // both opening and closing it.
    const int reads = server().requestCount("/api/user-settings");
    click(twoFactor->findChild<QWidget*>("two_factor_manage"));
    app::TwoFactorSetupBottomSheet* setup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(setup = topSheet<app::TwoFactorSetupBottomSheet>(), 20000);
    // The setup sheet takes the place of the status sheet instead of lying on top of it.
    QVERIFY(!topSheet<QWidget>("two_factor_sheet"));
    // Changed at the server without the app knowing, so the subtitle can turn to "Enabled" only
    // through a new read.
    server().withState([](ds::DevState& state) {
      state.users.byIdForUpdate(2001)->record["two_factor_enabled"] = true;
    });
    closeTopSheet();
    QTRY_COMPARE_WITH_TIMEOUT(settingsSubtitle(sheet, "settings_two_factor"), QString("Enabled"),
                              20000);
    QCOMPARE(server().requestCount("/api/user-settings"), reads + 1);
    // Reading the state again must not trigger a save of the settings.
    QCOMPARE(server().requestCount("/api/driver/account-settings"), 0);
  }

  // Refresh draws a code the driver can read; Save turns two-factor on at the backend, keeps
  // the code here, and the next sign-in asks for it.
  void twoFactorSetupDrawsAndSavesACode() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    QCOMPARE(settingsSubtitle(sheet, "settings_two_factor"), QString("Add extra security layer"));
    clickChild(sheet, "settings_two_factor");
    click(waitForTopSheet("two_factor_sheet")->findChild<QWidget*>("two_factor_manage"));
    app::TwoFactorSetupBottomSheet* setup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(setup = topSheet<app::TwoFactorSetupBottomSheet>(), 20000);
    QLineEdit* line = setup->codeField()->lineEdit();
    // Too short a code is refused before anything is sent.
    line->setFocus();
    QTest::keyClicks(line, "1234");
    click(setup->findChild<QWidget*>("two_factor_save"));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Please enter a valid 8-digit 2FA code"));
    click(setup->findChild<QWidget*>("two_factor_refresh"));
    const QString code = setup->codeField()->text();
    QVERIFY2(QRegularExpression("^[0-9]{8}$").match(code).hasMatch(), qPrintable(code));
    // A drawn code is shown in clear text, since the driver has to note it for the next sign-in.
    QCOMPARE(line->echoMode(), QLineEdit::Normal);
    // Drawn a second time, so the code saved below is the latest one in the field and not the
    // first.
    click(setup->findChild<QWidget*>("two_factor_refresh"));
    QVERIFY(QRegularExpression("^[0-9]{8}$").match(setup->codeField()->text()).hasMatch());
    const QString saved = setup->codeField()->text();
    click(setup->findChild<QWidget*>("two_factor_save"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("2FA enabled successfully!"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<app::TwoFactorSetupBottomSheet>(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(settingsSubtitle(sheet, "settings_two_factor"), QString("Enabled"),
                              20000);
    QCOMPARE(_env->plugins.secureStorage().count("two_factor_code"), 1u);
    // The stored copy must be exactly the code that was on screen at the time of saving.
    QCOMPARE(_env->plugins.secureStorage()["two_factor_code"], saved);
    for (const QString& line : capturedLogLines()) {
      QVERIFY2(!line.contains(saved), qPrintable(line));
    }
    // The sign-in of that driver now asks for the code, and takes it.
    app::ApiRequest login;
    login.method = "POST";
    login.path = QStringLiteral("/api/auth/login");
    login.signedIn = false;
    login.body =
        Json{{"email", "demo.driver"}, {"password", "DriverDemo#2025"}, {"isMovexaMode", true}};
    const app::ApiResponse asked = waitForTask(app::ApiClient::send(login)).value();
    // Status 202 with a step means that the password was right but no token is given yet; the step
    // names what is still wanted.
    QCOMPARE(asked.status, 202);
    QCOMPARE(asked.member("step"), Json("static_code"));
    // The same request is sent again with the code added, and this time it brings a token.
    login.body->operator[]("twoFACode") = saved.toStdString();
    const app::ApiResponse admitted = waitForTask(app::ApiClient::send(login)).value();
    QCOMPARE(admitted.status, 200);
    QVERIFY(admitted.member("token").is_string());
  }

  // The history is loaded with the settings sheet and only displayed by its own sheet, so opening
  // that one twice costs no further request.
  void signInsInTheirSheet() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "settings_login_history");
    QWidget* history = waitForTopSheet("login_history_sheet");
    QStringList devices;
    for (const QLabel* label : history->findChildren<QLabel*>("login_history_device")) {
      devices << label->text();
    }
    QVERIFY2(devices.contains("API Client") && devices.contains("Tellumo Business") &&
                 devices.contains("iPhone"),
             qPrintable(devices.join(", ")));
    QCOMPARE(history->findChildren<QWidget*>("login_history_auto").size(), 1);
    closeTopSheet();
    QTRY_VERIFY(!topSheet<QWidget>("login_history_sheet"));
    // Loaded once per opening: a failing backend gives an empty list the next time.
    const int loads = server().requestCount("/api/driver/:userId/login-history");
    clickChild(sheet, "settings_login_history");
    waitForTopSheet("login_history_sheet");
    QCOMPARE(server().requestCount("/api/driver/:userId/login-history"), loads);
    // Two sheets are open, one above the other: the first call closes the history, the second the
    // settings.
    closeTopSheet();
    closeTopSheet();
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    // Set while no sheet is open, so it hits the load of the next opening.
    server().setFault("/api/driver/:userId/login-history", ds::Fault{.status = 500, .times = 1});
    sheet = openSheet();
    // The failed load still counts as finished, otherwise openSheet() would have timed out waiting
    // for it.
    QVERIFY(sheet->loginHistory().empty());
    clickChild(sheet, "settings_login_history");
    QCOMPARE(
        waitForTopSheet("login_history_sheet")->findChild<QLabel*>("login_history_empty")->text(),
        QString("No login history"));
  }

  // A blank and a wrong password leave the driver signed in. The right one removes the account at
  // the backend, clears what is stored on the machine and leaves for "/login".
  void deletionAsksForThePasswordAndSignsOut() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "settings_delete_account");
    QWidget* confirm = waitForTopSheet("delete_account_sheet");
    // Spaces alone count as no password and are refused without a request.
    settingsType(confirm, "delete_password", "   ");
    click(confirm->findChild<QWidget*>("delete_confirm"));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Please enter your password"));
    QCOMPARE(server().requestCount("/api/auth/account-delete"), 0);
    // A wrong password: the backend's reason, and the sheet ready for another try.
    settingsType(confirm, "delete_password", "wrong");
    click(confirm->findChild<QWidget*>("delete_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Incorrect password"), 20000);
    // The field is locked while the request runs; being enabled again marks the end of the
    // attempt.
    QTRY_VERIFY(confirm->findChild<app::QuillonTextField*>("delete_password")->isEnabled());
    QVERIFY(app::AppSettings::instance().isLoggedIn());
    // The password goes as typed.
    auto* field = confirm->findChild<app::QuillonTextField*>("delete_password");
    // The field still holds the blanks and the wrong password, because typing only appends.
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    settingsType(confirm, "delete_password", "DriverDemo#2025");
    click(confirm->findChild<QWidget*>("delete_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(_navigator->currentPage()->objectName(), QString("/login"), 20000);
    // "/login" is the only page left, so there is no way back to the deleted account's page.
    QCOMPARE(_navigator->depth(), 1);
    QVERIFY(app::PreferenceStore::instance().keys().isEmpty());
    QVERIFY(!_env->plugins.secureStorage().count("auth_token"));
    QVERIFY(!app::AppSettings::instance().isLoggedIn());
    QVERIFY(
        !server().withState([](ds::DevState& state) { return state.users.byId(2001) != nullptr; }));
    for (const QString& line : capturedLogLines()) {
      QVERIFY2(!line.contains("DriverDemo#2025"), qPrintable(line));
    }
  }

  // The sign-out must not depend on the sheets that started it: they are closed while the request
  // is still on its way.
  void aDeletionThatEndsAfterTheSheetsClosedStillSignsOut() {
    openPage();
    app::AccountSettingsModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "settings_delete_account");
    QWidget* confirm = waitForTopSheet("delete_account_sheet");
    // Holds the answer back for 600 ms, long enough to close the sheets before it arrives.
    server().setFault("/api/auth/account-delete", ds::Fault{.delayMs = 600, .times = 1});
    settingsType(confirm, "delete_password", "DriverDemo#2025");
    click(confirm->findChild<QWidget*>("delete_confirm"));
    // The locked field shows that the deletion has started. Closing any earlier could miss the
    // situation this case is about.
    QTRY_VERIFY(!confirm->findChild<app::QuillonTextField*>("delete_password")->isEnabled());
    // Closes the settings sheet as well as the confirmation, so the confirm pointer must not be
    // used from here on.
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(_navigator->currentPage()->objectName(), QString("/login"), 20000);
    QVERIFY(app::PreferenceStore::instance().keys().isEmpty());
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountSettings)
#include "test_movexa_account_settings.moc"
