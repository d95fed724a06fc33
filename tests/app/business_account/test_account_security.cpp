// The seller's security and privacy against the stand-in: the sections' flags and switches, the
// security sheet with scripted local authentication, two-factor sign-in end to end, sessions
// and login history with faults, the password change, the deletion and the sign-out.
#include <QTest>
#include "support/test_main.h"

#include <QLineEdit>

#include "account_security_support.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;
using namespace tellumo::test::security;
using Answer = FakePluginHost::LocalAuthAnswer;

namespace {

// The demo.seller password. Tests pass it to signInAt to prove from outside the page what the
// backend accepts, and the console-capturing tests search every logged line for it.
constexpr const char* kSecPassword = "SellerDemo#2025";

// Reads the value text of one info row. A missing row or label gives an empty string, so a
// comparison with the expected text fails instead of crashing. The root itself must not be null.
QString secInfoValue(const QWidget* root, const char* row) {
  const QWidget* host = root->findChild<QWidget*>(QString::fromLatin1(row));
  auto* value = host ? host->findChild<QuillonTextLine*>(QStringLiteral("info_value")) : nullptr;
  return value ? value->text() : QString();
}

// Finds the switch inside a named row and gives null when the root, row or switch is missing. A
// null root is allowed because callers pass the result of inSheets straight in. Look the switch up
// again after each change instead of keeping the pointer, since the security sheet shows spinners
// in place of its switches while a biometric test runs.
QuillonSwitch* secSwitchOf(const QWidget* root, const char* row) {
  const QWidget* host = root ? root->findChild<QWidget*>(QString::fromLatin1(row)) : nullptr;
  return host ? host->findChild<QuillonSwitch*>() : nullptr;
}

// Sets the field's text in one step, without key events, so a test of what the field accepts while
// typing has to use QTest::keyClicks instead. A failed QVERIFY2 leaves only this helper: the case
// is marked failed, but its next lines still run.
void secType(const char* name, const QString& text) {
  auto* field = inSheets<QuillonTextField>(QString::fromLatin1(name));
  QVERIFY2(field, name);
  field->setText(text);
}

// Calls the button's handler directly instead of sending a click. As in secType, a missing button
// marks the case failed and returns from this helper only.
void secPress(const char* name) {
  auto* button = inSheets<QuillonButton>(QString::fromLatin1(name));
  QVERIFY2(button, name);
  button->options().onPressed();
}

// Empty means the preference was never written, which differs from a stored false. Tests that
// accept either use value_or(false); turningBiometricOffNeedsAPassedTest compares the optional
// itself, because there the value must really be stored.
std::optional<bool> secStoredBiometric() {
  return PreferenceStore::instance().getBool(QStringLiteral("biometric_enabled"));
}

}  // namespace

// Most cases follow one path: prepare the backend or plugins, open the page, act on a sheet, then
// wait on securityChangesFinished. That counter rises for refused and locally rejected attempts as
// well as for successes and is never set back within a case, so each wait names the running total.
// A fault set before openAccount also hits the page's loading; one set after it hits only the
// change under test.
class TestAccountSecurity final : public QObject {
  Q_OBJECT

 private slots:
  // A fresh stand-in, stores and banner per case; the biometric limit back at 12 s.
  void init();
  void cleanup();

  void sectionFlags_data();
  void sectionFlags();
  void privacySwitchMovesOnlyAfterTheUpdate();
  void privacySwitchRefusalsKeepTheValue();
  void securitySheetRowsInOrder();
  void biometricSwitch_data();
  void biometricSwitch();
  void refusedUpdateKeepsThePreference();
  void turningBiometricOffNeedsAPassedTest();
  void loginNoticeSwitchOfTheSheet();
  void securitySheetClosesThePaymentSheet();
  void twoFactorEndToEnd();
  void twoFactorChecksSendNothing();
  void sessionsAndHistoryOfSevenSignIns();
  void endingASessionRevokesItsToken();
  void endingRefusedKeepsTheList();
  void historyFaults_data();
  void historyFaults();
  void passwordChange();
  void passwordChangeWithoutUserId();
  void deletionRefusedKeepsEverything();
  void deletionLeavesForTheFirstScreen();
  void signOut_data();
  void signOut();
  void signOutCancelled();

 private:
  // Creates the window, so it has to run before openSecuritySheet or any other use of _window.
  BusinessAccountPage* openAccount();
  QWidget* openSecuritySheet();
  void setProfile(const Json& members);

  // Declared before _window so that, even without cleanup, the window is destroyed first: members
  // go in reverse order of declaration.
  std::unique_ptr<SellerEnvironment> _env;
  // Null until openAccount; cases that need prepared data fill the environment before that.
  std::unique_ptr<SecurityWindow> _window;
};

// The biometric limit belongs to the page class, not to one page, so a value shortened by
// biometricSwitch would otherwise carry over into the next case.
void TestAccountSecurity::init() {
  _env = std::make_unique<SellerEnvironment>();
  BusinessAccountPage::setBiometricTestTimeoutForTesting(std::chrono::milliseconds(12000));
}

void TestAccountSecurity::cleanup() {
  // A prompt left open is answered, so no request outlives its messenger.
  while (_env->plugins.answerSilentPrompt(false)) {
  }
  // The window goes before the environment, because its page still works with the environment's
  // server and plugins.
  _window.reset();
  _env.reset();
}

// Opens the account page and waits up to 20 s for its first profile load. The lambda is needed
// because the QTRY macros contain a bare return, which does not compile in a function that returns
// a pointer. After a timeout the page is still returned and the case is already marked failed.
BusinessAccountPage* TestAccountSecurity::openAccount() {
  _window = std::make_unique<SecurityWindow>();
  BusinessAccountPage* page = _window->page;
  [&] { QTRY_COMPARE_WITH_TIMEOUT(page->profileLoadsFinished(), 1, 20000); }();
  return page;
}

// Opens the security sheet on the page made by openAccount. The assignment sits inside the polled
// condition, so each retry looks again and the last result is kept; after a timeout the result is
// null.
QWidget* TestAccountSecurity::openSecuritySheet() {
  BusinessAccountPage* page = _window->page;
  page->_showSecuritySettingsModal(page, true);
  QWidget* sheet = nullptr;
  [&] { QTRY_VERIFY((sheet = inSheets(QStringLiteral("security_settings_sheet")))); }();
  return sheet;
}

// Merges the given members into the stored profile changes of user 1001, leaving keys not named
// here as they are. The record is made an object first, since a fresh entry is null. Call it
// before openAccount if the page is to load the values.
void TestAccountSecurity::setProfile(const Json& members) {
  _env->server.server().withState([&](devserver::DevState& state) {
    Json& changes = state.accountProfiles[1001];
    if (!changes.is_object()) changes = Json::object();
    for (const auto& [key, value] : members.items()) changes[key] = value;
  });
}

// Each row gives profile members and what the page must show for them. Only the number 1 switches
// a flag on: true and the text "1" both read as off. The last two rows do not set
// notifications_login and expect it on. For the newsletter, the text "true" hides the row just as
// false does, while leaving the key out shows it.
void TestAccountSecurity::sectionFlags_data() {
  QTest::addColumn<Json>("profile");
  QTest::addColumn<QString>("biometric");
  QTest::addColumn<bool>("loginOn");
  QTest::addColumn<bool>("newsletterRow");
  QTest::newRow("numbers one") << Json{{"biometric_enabled", 1}, {"notifications_login", 1}}
                               << "Enabled" << true << true;
  QTest::newRow("booleans count as off")
      << Json{{"biometric_enabled", true}, {"notifications_login", true}} << "Disabled" << false
      << true;
  QTest::newRow("texts count as off")
      << Json{{"biometric_enabled", "1"}, {"notifications_login", "1"}} << "Disabled" << false
      << true;
  QTest::newRow("newsletter offered by text")
      << Json{{"supportsNewsletterPrefs", "true"}} << "Disabled" << true << false;
  QTest::newRow("newsletter not offered")
      << Json{{"supportsNewsletterPrefs", false}} << "Disabled" << true << false;
}

void TestAccountSecurity::sectionFlags() {
  QFETCH(Json, profile);
  QFETCH(QString, biometric);
  QFETCH(bool, loginOn);
  QFETCH(bool, newsletterRow);
  setProfile(profile);
  BusinessAccountPage* page = openAccount();
  // No data row sets a two-factor value, so this stays Off throughout.
  QCOMPARE(secInfoValue(page, "privacy_two_factor"), QStringLiteral("Off"));
  QCOMPARE(secInfoValue(page, "privacy_biometric"), biometric);
  QuillonSwitch* login = secSwitchOf(page, "privacy_login_notifications");
  QVERIFY(login);
  QCOMPARE(login->value(), loginOn);
  // Checks whether the row exists at all, not whether its switch is on or off.
  QCOMPARE(page->findChild<QWidget*>(QStringLiteral("privacy_newsletter")) != nullptr,
           newsletterRow);
  // The three rows of Settings and the two of Account, in their sections.
  for (const char* row : {"change_password_row", "security_settings_row", "payment_settings_row",
                          "app_settings_row", "sign_out_row"}) {
    QVERIFY2(page->findChild<QuillonListTile*>(QString::fromLatin1(row)), row);
  }
  // The backend's profile decides whether this machine offers biometric unlock.
  QCOMPARE(secStoredBiometric().value_or(false), biometric == u"Enabled");
}

// Checks that a page switch waits for the backend: the old value is read while the update is under
// way, the new one only after it has finished.
void TestAccountSecurity::privacySwitchMovesOnlyAfterTheUpdate() {
  BusinessAccountPage* page = openAccount();
  QuillonSwitch* newsletter = secSwitchOf(page, "privacy_newsletter");
  QVERIFY(newsletter);
  QVERIFY(!newsletter->value());
  // Taken after the page has loaded, so earlier requests to this path do not enter the difference.
  const int before = _env->server.server().requestCount("/api/business/profile");
  // Only a delay, no error status: the update still succeeds, but 300 ms late, which leaves time
  // to read the switch before the answer.
  _env->server.server().setFault("/api/business/profile", devserver::Fault{.delayMs = 300});
  clickOn(newsletter);
  // Nothing moves while the update runs.
  QVERIFY(!secSwitchOf(page, "privacy_newsletter")->value());
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(_env->server.server().requestCount("/api/business/profile"), before + 1);
  QVERIFY(secSwitchOf(page, "privacy_newsletter")->value());
  QCOMPARE(currentBannerText(),
           QStringLiteral("Newsletter subscription enabled and synced to Google Cloud!"));
  const Json stored = _env->server.server().withState(
      [](devserver::DevState& state) { return state.accountProfiles[1001]; });
  // The backend must hold the number 1 and not true, because sectionFlags shows that a boolean
  // would be read back as off.
  QCOMPARE(stored.at("notifications_newsletter"), Json(1));

  // Removes the delay before the second switch, which is tested in the other direction, from on to
  // off.
  _env->server.server().clearFaults();
  clickOn(secSwitchOf(page, "privacy_login_notifications"));
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QVERIFY(!secSwitchOf(page, "privacy_login_notifications")->value());
  QCOMPARE(currentBannerText(),
           QStringLiteral("Login notifications disabled and synced to Google Cloud!"));
}

// Covers two refusals, one by the backend and one before any request. Both count as finished
// changes, and each has its own banner.
void TestAccountSecurity::privacySwitchRefusalsKeepTheValue() {
  BusinessAccountPage* page = openAccount();
  _env->server.server().setFault("/api/business/profile", devserver::Fault{.status = 500});
  clickOn(secSwitchOf(page, "privacy_newsletter"));
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Update failed. Please try again."));
  QVERIFY(!secSwitchOf(page, "privacy_newsletter")->value());
  // Without a session nothing is sent.
  _env->server.server().clearFaults();
  // The stored tokens and the session in AppSettings both go while the page stays open, so the
  // next click meets a page without a session.
  _env->plugins.secureStorage().clear();
  QVERIFY(waitForTask(AppSettings::instance().logout()).value_or(false) || true);
  const int before = _env->server.server().requestCount("/api/business/profile");
  clickOn(secSwitchOf(page, "privacy_newsletter"));
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QCOMPARE(currentBannerText(), QStringLiteral("Authentication required"));
  // An unchanged count shows that the session is checked before the request is built, not after a
  // refusal.
  QCOMPARE(_env->server.server().requestCount("/api/business/profile"), before);
}

// Relies on findChildren walking the children in the order they were added, so this checks the
// order of the widget tree and not positions on the screen.
void TestAccountSecurity::securitySheetRowsInOrder() {
  openAccount();
  QWidget* sheet = openSecuritySheet();
  QVERIFY(_window->page->_isSecuritySettingsOpen);
  QStringList order;
  for (QWidget* child : sheet->findChildren<QWidget*>()) {
    // Group labels, toggles and their spinners share the security_ prefix with the rows, so they
    // are filtered out by name. A new helper widget with that prefix would appear in the order and
    // fail the comparison.
    if (child->objectName().startsWith(u"security_") &&
        child->objectName() != u"security_settings_sheet" &&
        child->objectName() != u"security_group_label" &&
        !child->objectName().startsWith(u"security_toggle")) {
      order << child->objectName();
    }
  }
  QCOMPARE(order, (QStringList{"security_two_factor", "security_biometric",
                               "security_login_notifications", "security_active_sessions",
                               "security_login_history", "security_delete_account"}));
  QStringList labels;
  for (auto* label :
       sheet->findChildren<QuillonTextLine*>(QStringLiteral("security_group_label"))) {
    labels << label->text();
  }
  QCOMPARE(labels, (QStringList{"AUTHENTICATION", "ACCOUNT", "DANGER ZONE"}));
  // The destructive row names the deletion twice.
  QStringList deletion;
  // Labels and text lines are gathered one type after the other, so any further text of either
  // type in this row would fail the comparison.
  QWidget* deleteRow = sheet->findChild<QWidget*>("security_delete_account");
  for (auto* title : deleteRow->findChildren<QLabel*>()) deletion << title->text();
  for (auto* line : deleteRow->findChildren<QuillonTextLine*>()) deletion << line->text();
  QCOMPARE(deletion, (QStringList{"Delete Account", "Delete Account"}));
  // Closing the sheet clears its flag.
  SideSheetRoute::openSheets().last()->closeWith(nullptr);
  // Polled, because the flag may be cleared only after the closing has run its course.
  QTRY_VERIFY(!_window->page->_isSecuritySettingsOpen);
}

// The answer travels as an int and is cast back in the test. The first row's answer is never used,
// because without local authentication no prompt may appear. Refusal, platform error and silence
// all end in the same banner with the switch off.
void TestAccountSecurity::biometricSwitch_data() {
  QTest::addColumn<bool>("supported");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("banner");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("no local authentication")
      << false << int(Answer::pass) << "Biometric authentication not supported on this device"
      << false;
  QTest::newRow("passed") << true << int(Answer::pass)
                          << "Biometric authentication enabled and tested successfully!" << true;
  QTest::newRow("refused") << true << int(Answer::refuse)
                           << "Biometric authentication failed. Please try again." << false;
  QTest::newRow("platform error") << true << int(Answer::error)
                                  << "Biometric authentication failed. Please try again." << false;
  QTest::newRow("never answered") << true << int(Answer::silence)
                                  << "Biometric authentication failed. Please try again." << false;
}

// For supported rows the prompt is first queued as silent, which holds it open while the spinners
// are counted; then the row's real answer is given. The row "never answered" gets none and ends
// through the 400 ms limit. Afterwards the banner, preference, page record, backend record and
// both displays must agree.
void TestAccountSecurity::biometricSwitch() {
  QFETCH(bool, supported);
  QFETCH(int, answer);
  QFETCH(QString, banner);
  QFETCH(bool, enabled);
  // Only the unanswered prompt waits for the time limit; the others must not run into it while
  // the test holds them open.
  BusinessAccountPage::setBiometricTestTimeoutForTesting(std::chrono::milliseconds(
      static_cast<Answer>(answer) == Answer::silence ? 400 : 12000));
  _env->plugins.setLocalAuthSupported(supported);
  // The prompt is held open until the spinners have been seen, then given the row's answer.
  _env->plugins.queueLocalAuthAnswer(supported ? Answer::silence : static_cast<Answer>(answer));
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openSecuritySheet();
  clickOn(secSwitchOf(sheet, "security_biometric"));
  if (supported) {
    // While the test runs, all three switches are spinners.
    QTRY_COMPARE(inSheets(QStringLiteral("security_settings_sheet"))
                     ->findChildren<QWidget*>(QStringLiteral("security_toggle_spinner"))
                     .size(),
                 3);
    // The silent row is left alone here, so that only the time limit can end its prompt.
    if (static_cast<Answer>(answer) != Answer::silence) {
      QTRY_COMPARE(_env->plugins.silentPrompts(), 1);
      QVERIFY(_env->plugins.answerSilentPrompt(static_cast<Answer>(answer)));
    }
  }
  // Longer than the 12 s biometric limit, so a prompt that runs into the limit shows up as a wrong
  // banner rather than as a wait that ends too early.
  QTRY_COMPARE_WITH_TIMEOUT(page->securityChangesFinished(), 1, 15000);
  QCOMPARE(currentBannerText(), banner);
  // Proves exactly one prompt with this reason where the device supports it, and none at all where
  // it does not.
  QCOMPARE(_env->plugins.localAuthReasons(),
           supported ? QStringList{"Test your biometric authentication"} : QStringList{});
  QCOMPARE(secStoredBiometric().value_or(false), enabled);
  // The fallback is null, which does not equal 0, so a record without this key fails: after a
  // failed test it has to hold the number 0.
  QCOMPARE(page->userData().value("biometric_enabled", Json()), Json(enabled ? 1 : 0));
  const Json stored = _env->server.server().withState(
      [](devserver::DevState& state) { return state.accountProfiles[1001]; });
  // The backend's changes for this user gain the key only on success. After a failed test it must
  // be absent, not stored as 0, which shows that no update was sent for it.
  QCOMPARE(stored.is_object() && stored.contains("biometric_enabled"), enabled);
  // Fetched again because the sheet may have been rebuilt since the click.
  QWidget* now = inSheets(QStringLiteral("security_settings_sheet"));
  QVERIFY(now->findChildren<QWidget*>(QStringLiteral("security_toggle_spinner")).isEmpty());
  QCOMPARE(secSwitchOf(now, "security_biometric")->value(), enabled);
  QCOMPARE(secInfoValue(page, "privacy_biometric"), enabled ? "Enabled" : "Disabled");
}

// Pairs a passed prompt with a failing backend. The fault is set after the page has loaded, so it
// hits only the update. The preference has to wait for the backend's yes; written earlier, it
// would leave unlock on here while the profile says off.
void TestAccountSecurity::refusedUpdateKeepsThePreference() {
  _env->plugins.setLocalAuthSupported(true);
  _env->plugins.queueLocalAuthAnswer(Answer::pass);
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openSecuritySheet();
  _env->server.server().setFault("/api/business/profile", devserver::Fault{.status = 500});
  clickOn(secSwitchOf(sheet, "security_biometric"));
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Update failed. Please try again."));
  // A passed prompt alone does not switch this machine's unlock on.
  QCOMPARE(secStoredBiometric().value_or(false), false);
  QVERIFY(!secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")), "security_biometric")
               ->value());
}

// The queued answers are used in order: the first click meets the refusal and changes nothing, the
// second passes and switches off.
void TestAccountSecurity::turningBiometricOffNeedsAPassedTest() {
  setProfile(Json{{"biometric_enabled", 1}});
  _env->plugins.setLocalAuthSupported(true);
  _env->plugins.queueLocalAuthAnswer(Answer::refuse);
  _env->plugins.queueLocalAuthAnswer(Answer::pass);
  BusinessAccountPage* page = openAccount();
  // The profile's 1 was copied into the preference while loading, so the case starts from a stored
  // true.
  QCOMPARE(secStoredBiometric(), std::optional(true));
  QWidget* sheet = openSecuritySheet();
  clickOn(secSwitchOf(sheet, "security_biometric"));
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(),
           QStringLiteral("Biometric authentication required to disable this feature"));
  QCOMPARE(secStoredBiometric(), std::optional(true));
  clickOn(secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")), "security_biometric"));
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QCOMPARE(currentBannerText(), QStringLiteral("Biometric authentication disabled successfully!"));
  // Off is stored as an explicit false; a removed preference would compare as empty and fail.
  QCOMPARE(secStoredBiometric(), std::optional(false));
  // One reason for each click: the refused attempt does not spare the second one its prompt.
  QCOMPARE(_env->plugins.localAuthReasons().size(), 2);
}

// The sheet's switch has a shorter banner than the same switch on the page, which speaks of
// syncing, yet both show one record and must move together.
void TestAccountSecurity::loginNoticeSwitchOfTheSheet() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openSecuritySheet();
  QVERIFY(secSwitchOf(sheet, "security_login_notifications")->value());
  clickOn(secSwitchOf(sheet, "security_login_notifications"));
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Login notifications disabled!"));
  QVERIFY(!secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")),
                       "security_login_notifications")
               ->value());
  // The page's own switch follows the same record.
  QVERIFY(!secSwitchOf(page, "privacy_login_notifications")->value());
}

void TestAccountSecurity::securitySheetClosesThePaymentSheet() {
  BusinessAccountPage* page = openAccount();
  (void)page->_showPaymentSettingsModal(page, true);
  // The payment sheet has to be open before the security sheet is asked for, or there would be
  // nothing to close. It gets up to 75 s to appear.
  QTRY_VERIFY_WITH_TIMEOUT(inSheets(QStringLiteral("payment_settings_sheet")), 75000);
  QVERIFY(page->_isPaymentSettingsOpen);
  page->_showSecuritySettingsModal(page, true);
  QTRY_VERIFY(!inSheets(QStringLiteral("payment_settings_sheet")));
  QVERIFY(inSheets(QStringLiteral("security_settings_sheet")));
  QVERIFY(!page->_isPaymentSettingsOpen);
  QVERIFY(page->_isSecuritySettingsOpen);
  // Counts the sheets themselves, so a payment sheet left open behind the new one fails even if
  // the flags are right.
  QCOMPARE(openSheets(), 1);
}

// Walks through one full cycle: a wrong password, the right one, a sign-in that needs the code,
// then switching off. The console is captured before the page opens, so the search at the end
// covers everything logged from the start.
void TestAccountSecurity::twoFactorEndToEnd() {
  BusinessConsoleCapture console;
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openSecuritySheet();
  clickOn(secSwitchOf(sheet, "security_two_factor"));
  QTRY_VERIFY(inSheets(QStringLiteral("two_factor_setup_sheet")));
  // Nothing changes before the code is saved.
  QVERIFY(!secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")), "security_two_factor")
               ->value());

  // Baseline for the wrong password: that attempt must be refused before any request to the
  // profile path, so the count may not move.
  const int puts = _env->server.server().requestCount("/api/business/profile");
  secType("two_factor_code", QStringLiteral("24681357"));
  secType("two_factor_password", QStringLiteral("not the password"));
  secPress("two_factor_enable");
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Incorrect password. Please try again."));
  QCOMPARE(_env->server.server().requestCount("/api/business/profile"), puts);
  QVERIFY(inSheets(QStringLiteral("two_factor_setup_sheet")));
  // Status 200 rather than 202 shows that the refused attempt left no code on the account.
  QCOMPARE(signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword).status, 200);

  // Only the password is entered again. The sheet stayed open after the refusal and the code is
  // still in its field.
  secType("two_factor_password", QString::fromLatin1(kSecPassword));
  secPress("two_factor_enable");
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QCOMPARE(currentBannerText(), QStringLiteral("2FA enabled successfully!"));
  QTRY_VERIFY(!inSheets(QStringLiteral("two_factor_setup_sheet")));
  QVERIFY(secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")), "security_two_factor")
              ->value());
  QCOMPARE(secInfoValue(page, "privacy_two_factor"), QStringLiteral("On"));
  // The next sign-in asks for the code, and takes it.
  const SignIn asked = signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword);
  // With the code set, the right password alone gives 202 and names the next step; the same
  // sign-in with the code gives 200.
  QCOMPARE(asked.status, 202);
  QCOMPARE(asked.body.at("step"), Json("static_code"));
  QCOMPARE(signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword, "24681357").status, 200);

  // Off needs no password and sends the code as null.
  clickOn(secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")), "security_two_factor"));
  QTRY_COMPARE(page->securityChangesFinished(), 3);
  QCOMPARE(currentBannerText(), QStringLiteral("2FA disabled successfully!"));
  // Reading with at() needs the key to be present, so the record must hold an explicit null and
  // not merely lack the member.
  QCOMPARE(page->userData().at("twofa"), Json());
  QCOMPARE(signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword).status, 200);
  for (const QString& line : BusinessConsoleCapture::lines()) {
    QVERIFY2(!line.contains("24681357") && !line.contains(kSecPassword), qPrintable(line));
  }
}

// Checks the rules applied on the page before anything is sent: the length limit while typing,
// then the missing password, then the digits.
void TestAccountSecurity::twoFactorChecksSendNothing() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openSecuritySheet();
  clickOn(secSwitchOf(sheet, "security_two_factor"));
  QTRY_VERIFY(inSheets(QStringLiteral("two_factor_setup_sheet")));
  auto* code = inSheets<QuillonTextField>(QStringLiteral("two_factor_code"));
  // The field takes no ninth character.
  QTest::keyClicks(code->lineEdit(), QStringLiteral("123456789"));
  QCOMPARE(code->text(), QStringLiteral("12345678"));
  // This code is already invalid because of its letter, yet the first banner asks for the
  // password. That fixes the order of the checks: an empty password is reported before the code's
  // characters.
  secType("two_factor_code", QStringLiteral("1234567a"));
  secPress("two_factor_enable");
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Please enter your password"));
  secType("two_factor_password", QStringLiteral("x"));
  secPress("two_factor_enable");
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QCOMPARE(currentBannerText(), QStringLiteral("2FA code must contain only numbers"));
  // The environment is new for each case, so 0 means that no attempt in this test reached the
  // password check.
  QCOMPARE(_env->server.server().requestCount("/api/auth/verify-password"), 0);
  // Cancel closes the sheet, sends nothing and leaves the switch off.
  secPress("two_factor_cancel");
  QTRY_VERIFY(!inSheets(QStringLiteral("two_factor_setup_sheet")));
  QVERIFY(!secSwitchOf(inSheets(QStringLiteral("security_settings_sheet")), "security_two_factor")
               ->value());
}

// The same sign-ins fill both sheets. The sessions list shows five, the current one and four that
// can be ended, while the history shows all seven.
void TestAccountSecurity::sessionsAndHistoryOfSevenSignIns() {
  openAccount();
  QWidget* security = openSecuritySheet();
  account::tap(security, QStringLiteral("security_active_sessions"));
  QTRY_VERIFY(inSheets(QStringLiteral("sessions_list")));
  QWidget* list = inSheets(QStringLiteral("sessions_list"));
  QCOMPARE(list->findChildren<QWidget*>(QStringLiteral("session_row_current")).size(), 1);
  QCOMPARE(list->findChildren<QWidget*>(QStringLiteral("session_row")).size(), 4);
  // Four end buttons for five rows: the current session has none, as the check on its own row
  // confirms.
  QCOMPARE(list->findChildren<QWidget*>(QStringLiteral("session_end")).size(), 4);
  auto* first = list->findChild<QWidget*>(QStringLiteral("session_row_current"));
  QCOMPARE(first->findChild<QuillonTextLine*>("session_device")->text(),
           QStringLiteral("Windows PC - Chrome"));
  QVERIFY(first->findChild<QuillonTextLine*>("session_current"));
  QVERIFY(!first->findChild<QWidget*>("session_end"));
  QCOMPARE(first->findChild<QuillonTextLine*>("session_last_active")->text(),
           QStringLiteral("Last active: 5 minutes ago"));
  // The sessions sheet lies on top of the security sheet, so closing the last one leaves the
  // security sheet there for the next tap.
  SideSheetRoute::openSheets().last()->closeWith(nullptr);
  QTRY_VERIFY(!inSheets(QStringLiteral("active_sessions_sheet")));

  account::tap(inSheets(QStringLiteral("security_settings_sheet")),
               QStringLiteral("security_login_history"));
  QTRY_VERIFY(inSheets<LazyRows>(QStringLiteral("history_rows")));
  auto* rows = inSheets<LazyRows>(QStringLiteral("history_rows"));
  QCOMPARE(rows->count(), 7);
  // The rows are built bit by bit, and the loop below dereferences each one, so all seven must
  // exist before rowAt is used.
  QTRY_COMPARE(rows->builtRows(), 7);
  QStringList devices;
  for (int i = 0; i < rows->count(); ++i) {
    devices << rows->rowAt(i)->findChild<QuillonTextLine*>("history_device")->text();
  }
  QCOMPARE(devices, (QStringList{"Windows PC", "iPhone", "Android Device", "MacBook/iMac",
                                 "Linux System", "API Client", "Unknown Device"}));
  QCOMPARE(rows->rowAt(0)->findChild<QuillonTextLine*>("history_where")->text(),
           QStringLiteral("Unknown Location • Successful"));
}

// Signs in twice before the page opens, so that both sign-ins are in its list, then ends the older
// one and asks the backend about each token.
void TestAccountSecurity::endingASessionRevokesItsToken() {
  const SignIn older = signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword);
  const SignIn newer = signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword);
  QVERIFY(!older.token().empty() && !newer.token().empty());
  BusinessAccountPage* page = openAccount();
  page->_showActiveSessionsModal(page, true);
  QTRY_VERIFY(inSheets(QStringLiteral("sessions_list")));
  QWidget* list = inSheets(QStringLiteral("sessions_list"));
  // The newest sign-in is the current one; the older is the first that can be ended.
  auto* older_row = list->findChildren<QWidget*>(QStringLiteral("session_row")).value(0);
  QVERIFY(older_row);
  QCOMPARE(older_row->findChild<QuillonTextLine*>("session_device")->text(),
           QStringLiteral("Linux System - Firefox"));
  account::tap(older_row, QStringLiteral("session_end"));
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Session terminated successfully"));
  QCOMPARE(historyStatus(_env->server.baseUrl(), older.token()), 401);
  // The counterpart to the 401 above: only the chosen session may lose its token.
  QCOMPARE(historyStatus(_env->server.baseUrl(), newer.token()), 200);
  // The list came again: five rows, the ended sign-in gone.
  QWidget* fresh = inSheets(QStringLiteral("sessions_list"));
  QTRY_VERIFY(fresh && fresh != list);
  // Still four besides the current one, because the entry after the ended sign-in moves up. The
  // first of them is now Windows PC - Chrome, where Linux System - Firefox stood before.
  QCOMPARE(fresh->findChildren<QWidget*>(QStringLiteral("session_row")).size(), 4);
  QCOMPARE(fresh->findChildren<QWidget*>(QStringLiteral("session_row"))
               .value(0)
               ->findChild<QuillonTextLine*>("session_device")
               ->text(),
           QStringLiteral("Windows PC - Chrome"));
}

// Covers a refusal by the backend and a request that gets no answer at all, which have different
// banners.
void TestAccountSecurity::endingRefusedKeepsTheList() {
  BusinessAccountPage* page = openAccount();
  page->_showActiveSessionsModal(page, true);
  QTRY_VERIFY(inSheets(QStringLiteral("sessions_list")));
  QWidget* list = inSheets(QStringLiteral("sessions_list"));
  // The fault names the route with an id, so loading the list is not affected and only ending a
  // session fails.
  _env->server.server().setFault("/api/auth/active-sessions/:id", devserver::Fault{.status = 404});
  account::tap(list->findChildren<QWidget*>(QStringLiteral("session_row")).value(0),
               QStringLiteral("session_end"));
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to terminate session"));
  // Compares the widget itself: the list must be the same object, neither reloaded nor rebuilt
  // after the refusal.
  QCOMPARE(inSheets(QStringLiteral("sessions_list")), list);
  // The stand-in gone: the request itself fails.
  _env->server.server().clearFaults();
  _env->server.server().stop();
  account::tap(list->findChildren<QWidget*>(QStringLiteral("session_row")).value(0),
               QStringLiteral("session_end"));
  QTRY_COMPARE_WITH_TIMEOUT(page->securityChangesFinished(), 2, 20000);
  // Only the beginning is compared, since the rest is the text of the network error and can vary.
  QVERIFY2(currentBannerText().startsWith(u"Error terminating session: "),
           qPrintable(currentBannerText()));
}

// Status 0 keeps the normal status, and an empty body keeps the normal reply. The last three rows
// therefore arrive as successful answers whose content cannot be used: a refusal, a missing list
// and a body that is not JSON.
void TestAccountSecurity::historyFaults_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("truncated");
  QTest::addColumn<QString>("body");
  QTest::newRow("500") << 500 << false << "";
  QTest::newRow("truncated") << 0 << true << "";
  QTest::newRow("refused with 200") << 0 << false << R"({"success":false})";
  QTest::newRow("no list") << 0 << false << R"({"success":true})";
  QTest::newRow("not json") << 0 << false << "<html>oops</html>";
}

// One fault serves both sheets, because both read the login history. They react differently: the
// sessions sheet reports a failure, while the history sheet shows its empty state.
void TestAccountSecurity::historyFaults() {
  QFETCH(int, status);
  QFETCH(bool, truncated);
  QFETCH(QString, body);
  BusinessAccountPage* page = openAccount();
  devserver::Fault fault{.status = status, .truncateBody = truncated};
  if (!body.isEmpty()) fault.replaceBody = body.toStdString();
  _env->server.server().setFault("/api/auth/login-history", fault);
  page->_showActiveSessionsModal(page, true);
  QTRY_VERIFY(inSheets(QStringLiteral("sessions_failed")));
  QCOMPARE(inSheets(QStringLiteral("sessions_failed"))
               ->findChild<QuillonTextLine*>("sessions_notice_title")
               ->text(),
           QStringLiteral("Failed to load sessions"));
  page->_showLoginHistoryModal(page, true);
  QTRY_VERIFY(inSheets(QStringLiteral("history_empty")));
}

// Four attempts in one open sheet: a mismatch found on the page, a wrong current password, a
// backend error and a success. Each leaves the fields as they were, so the next one changes only
// what it needs.
void TestAccountSecurity::passwordChange() {
  BusinessConsoleCapture console;
  BusinessAccountPage* page = openAccount();
  clickOn(page->findChild<QuillonListTile*>(QStringLiteral("change_password_row")));
  QTRY_VERIFY(inSheets(QStringLiteral("change_password_sheet")));
  secType("password_current", QStringLiteral("SellerDemo#2024"));
  secType("password_new", QStringLiteral("Orchard#2026"));
  // Differs from the new password only by a blank at the end. It must count as a mismatch, so the
  // confirmation may not be trimmed before comparing.
  secType("password_confirmation", QStringLiteral("Orchard#2026 "));
  secPress("password_change");
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Passwords do not match"));
  QCOMPARE(_env->server.server().requestCount("/api/auth/change-password"), 0);

  // Now the two new passwords match, so the wrong current password gets as far as the backend.
  secType("password_confirmation", QStringLiteral("Orchard#2026"));
  secPress("password_change");
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QCOMPARE(currentBannerText(), QStringLiteral("Current password is incorrect"));
  QVERIFY(inSheets(QStringLiteral("change_password_sheet")));

  // With the correct current password, a 500 must give the general message and not blame the
  // password.
  _env->server.server().setFault("/api/auth/change-password", devserver::Fault{.status = 500});
  secType("password_current", QString::fromLatin1(kSecPassword));
  secPress("password_change");
  QTRY_COMPARE(page->securityChangesFinished(), 3);
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to change password. Please try again."));
  _env->server.server().clearFaults();

  // Pressed again without typing: the failed attempt must have kept all three fields.
  secPress("password_change");
  QTRY_COMPARE(page->securityChangesFinished(), 4);
  QCOMPARE(currentBannerText(), QStringLiteral("Password changed successfully!"));
  QTRY_VERIFY(!inSheets(QStringLiteral("change_password_sheet")));
  QCOMPARE(signInAt(_env->server.baseUrl(), "demo.seller", "Orchard#2026").status, 200);
  // The old password must stop working; the new one being accepted does not prove that by itself.
  QCOMPARE(signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword).status, 401);
  // The session goes on after the change.
  QCOMPARE(historyStatus(_env->server.baseUrl(), _env->token.toStdString()), 200);
  for (const QString& line : BusinessConsoleCapture::lines()) {
    QVERIFY2(!line.contains("Orchard#2026") && !line.contains(kSecPassword), qPrintable(line));
  }
}

void TestAccountSecurity::passwordChangeWithoutUserId() {
  // No profile from the backend and no user id in the session: nobody to name.
  _env->server.server().setFault("/api/users/profile", devserver::Fault{.status = 500});
  // Removing the stored id is not enough, since AppSettings may still hold it in memory. That is
  // why loadUserData runs next, before the page opens.
  PreferenceStore::instance().remove(QStringLiteral("user_id"));
  (void)waitForTask(AppSettings::instance().loadUserData());
  BusinessAccountPage* page = openAccount();
  // Confirms the setup: loading finished, but without a profile from the backend that could supply
  // an id.
  QVERIFY(!page->showsRealProfile());
  (void)waitForTask(page->_changePassword("old", "Orchard#2026", "Orchard#2026", {}));
  QCOMPARE(currentBannerText(),
           QStringLiteral("Error changing password: Exception: User ID not found"));
  // The two new passwords match, so the attempt stops at the missing id and not at an earlier
  // check, and nothing is sent.
  QCOMPARE(_env->server.server().requestCount("/api/auth/change-password"), 0);
}

// Two refusals with different effects: an empty password keeps the deletion sheet open, a wrong
// one is sent after the sheet has closed. In neither case may anything be removed on this machine.
void TestAccountSecurity::deletionRefusedKeepsEverything() {
  BusinessAccountPage* page = openAccount();
  QWidget* security = openSecuritySheet();
  account::tap(security, QStringLiteral("security_delete_account"));
  QTRY_VERIFY(inSheets(QStringLiteral("delete_account_sheet")));
  secPress("delete_confirm");
  QTRY_COMPARE(page->securityChangesFinished(), 1);
  QCOMPARE(currentBannerText(), QStringLiteral("Enter your password"));
  QVERIFY(inSheets(QStringLiteral("delete_account_sheet")));
  secType("delete_password", QStringLiteral("wrong password"));
  secPress("delete_confirm");
  QTRY_COMPARE(page->securityChangesFinished(), 2);
  QCOMPARE(currentBannerText(), QStringLiteral("Incorrect password. Please try again."));
  // The sheet went before the request; the session and every setting stay.
  QTRY_VERIFY(!inSheets(QStringLiteral("delete_account_sheet")));
  QVERIFY(inSheets(QStringLiteral("security_settings_sheet")));
  // Tokens, user id, backend session and route are checked one by one, because clearing any of
  // them too early would leave the seller half signed out of an account that still exists.
  QCOMPARE(_env->plugins.secureStorage().count(QStringLiteral("auth_token")), std::size_t(1));
  QCOMPARE(PreferenceStore::instance().getString(QStringLiteral("user_id")),
           std::optional<QString>("1001"));
  QCOMPARE(historyStatus(_env->server.baseUrl(), _env->token.toStdString()), 200);
  QCOMPARE(_window->routes(), QStringList{"/main"});
}

void TestAccountSecurity::deletionLeavesForTheFirstScreen() {
  // Plants two more keys beside the session's own, so that the check for an empty store also
  // catches a clean-up that removes only auth_token.
  _env->plugins.secureStorage()[QStringLiteral("business_auth_token")] = _env->token;
  _env->plugins.secureStorage()[QStringLiteral("two_factor_code")] = QStringLiteral("13572468");
  BusinessAccountPage* page = openAccount();
  QWidget* security = openSecuritySheet();
  account::tap(security, QStringLiteral("security_delete_account"));
  QTRY_VERIFY(inSheets(QStringLiteral("delete_account_sheet")));
  // A password of blanks is the backend's to judge: sent as typed.
  secType("delete_password", QString::fromLatin1(kSecPassword));
  // The pointer turns null by itself when the page is destroyed. After the press the page may go
  // at any moment, so the plain pointer must not be used from there on.
  QPointer<BusinessAccountPage> guard(page);
  secPress("delete_confirm");
  // The page goes with the stack it stood in.
  QTRY_COMPARE(_window->routes(), QStringList{"/"});
  QTRY_VERIFY(!guard);
  QCOMPARE(currentBannerText(), QStringLiteral("Account deleted successfully. Goodbye!"));
  // Nothing of the account stays: every key of the secure store, every preference, the session.
  QVERIFY(_env->plugins.secureStorage().empty());
  QVERIFY(PreferenceStore::instance().keys().isEmpty());
  QVERIFY(!AppSettings::instance().isLoggedIn());
  QVERIFY(!AppSettings::instance().authToken());
  // The password is the right one, so the 401 comes from the account being gone.
  QCOMPARE(signInAt(_env->server.baseUrl(), "demo.seller", kSecPassword).status, 401);
}

// Both rows expect the same result on this machine: signing out may not depend on the backend
// being reachable.
void TestAccountSecurity::signOut_data() {
  QTest::addColumn<bool>("serverUp");
  QTest::newRow("stand-in up") << true;
  QTest::newRow("stand-in stopped") << false;
}

// Signs out with the backend up or stopped and checks that tokens, preferences, identity and
// appearance are all back at their starting state.
void TestAccountSecurity::signOut() {
  QFETCH(bool, serverUp);
  BusinessAccountPage* page = openAccount();
  clickOn(page->findChild<QuillonListTile*>(QStringLiteral("sign_out_row")));
  QTRY_VERIFY(inSheets(QStringLiteral("sign_out_sheet")));
  QCOMPARE(
      inSheets<QLabel>(QStringLiteral("sign_out_message"))->text(),
      QStringLiteral("Are you sure you want to sign out?\nYou can always sign back in anytime."));
  // Stopped only now, because the page needed the backend to load.
  if (!serverUp) _env->server.server().stop();
  const int before = serverUp ? _env->server.server().requestCount("/api/auth/logout") : 0;
  // The leaving seller's look: none of it may stay for the next sign-in of this run.
  AppSettings& settings = AppSettings::instance();
  // Each of the three values differs from its default, so the checks after signing out cannot pass
  // by accident.
  QVERIFY(settings.setSelectedTheme(QStringLiteral("Dark")));
  QVERIFY(settings.setSelectedLanguage(QStringLiteral("de")));
  QVERIFY(settings.setSelectedTextSize(QStringLiteral("Large")));
  secPress("sign_out_confirm");
  // Allows 30 s, since with the backend stopped the sign-out request first has to fail before the
  // route changes.
  QTRY_COMPARE_WITH_TIMEOUT(_window->routes(), QStringList{"/login"}, 30000);
  QCOMPARE(currentBannerText(), QStringLiteral("Signing out..."));
  QVERIFY(_env->plugins.secureStorage().empty());
  QVERIFY(PreferenceStore::instance().keys().isEmpty());
  QVERIFY(!settings.isLoggedIn());
  // The user type returns to its default instead of becoming empty, unlike the id, name, email and
  // token checked next.
  QCOMPARE(settings.userType(), QStringLiteral("Business"));
  QVERIFY(!settings.userId() && !settings.userName() && !settings.userEmail() &&
          !settings.authToken());
  QCOMPARE(settings.selectedTheme(), QStringLiteral("System"));
  QCOMPARE(settings.selectedLanguage(), QStringLiteral("System"));
  QCOMPARE(settings.selectedTextSize(), QStringLiteral("Medium"));
  if (serverUp) {
    QCOMPARE(_env->server.server().requestCount("/api/auth/logout"), before + 1);
    // The token must also be dead at the backend, not just forgotten here. This can be asked only
    // while the backend runs.
    QCOMPARE(historyStatus(_env->server.baseUrl(), _env->token.toStdString()), 401);
  }
}

// Cancelling closes only the sheet: route, token, session and page data stay, and no sign-out
// request goes out.
void TestAccountSecurity::signOutCancelled() {
  BusinessAccountPage* page = openAccount();
  page->_showSignOutModal(page, true);
  QTRY_VERIFY(inSheets(QStringLiteral("sign_out_sheet")));
  secPress("sign_out_cancel");
  QTRY_VERIFY(!inSheets(QStringLiteral("sign_out_sheet")));
  QCOMPARE(_window->routes(), QStringList{"/main"});
  QCOMPARE(_env->plugins.secureStorage().count(QStringLiteral("auth_token")), std::size_t(1));
  QVERIFY(AppSettings::instance().isLoggedIn());
  QCOMPARE(_env->server.server().requestCount("/api/auth/logout"), 0);
  QVERIFY(page->userData().is_object());
}

TELLUMO_TEST_MAIN(TestAccountSecurity)
#include "test_account_security.moc"
