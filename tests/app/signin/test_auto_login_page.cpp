// Start-up re-authentication against the stand-in: resuming, the re-authentication sheet's
// proofs, and the forced logout of a sheet closed without one.
#include <QDir>
#include <QFile>
#include <QtTest>
#include "support/test_main.h"

#include "auth/pages/auto_login_modal_content.h"
#include "shared/services/api_client.h"
#include "signin_test_support.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/fault.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo;
using namespace tellumo::test;

using Small = app::AutoLoginModalContent::SmallSheet;

// Each case stores a session, shapes what the backend will answer, opens /auto-login and follows
// the route stack until it ends at a home or at /login. Qt Test calls init() and cleanup() around
// every row of a _data function, so each row gets its own server, stores and window. Faults,
// preferences and plug-in handlers meant for the first check must be in place before start(),
// because the page begins checking by itself.
class TestAutoLoginPage : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void resumesUnprotectedAccounts_data();
  void resumesUnprotectedAccounts();
  void uncheckableAccountsNeedThePassword_data();
  void uncheckableAccountsNeedThePassword();
  void twoFactorCodeOnly();
  void passwordThenCode();
  void biometricProofStartsByItself();
  void closingWithoutProofLogsOut_data();
  void closingWithoutProofLogsOut();
  void unreachableBackendOffersRetry_data();
  void unreachableBackendOffersRetry();
  void leavingTheSheetKeepsDataOnlyWithoutAnAnswer_data();
  void leavingTheSheetKeepsDataOnlyWithoutAnAnswer();
  void aLostPreferenceFileAsksWhoseTokenItIs_data();
  void aLostPreferenceFileAsksWhoseTokenItIs();
  void aTokenTheBackendNoLongerKnowsSignsInAgain_data();
  void aTokenTheBackendNoLongerKnowsSignsInAgain();

 private:
  // A stored session of `login`, as a previous run left it.
  void storeSession(const std::string& login, const QString& type, const QString& id,
                    const QString& email, const QString& name);
  app::AutoLoginModalContent* waitForSheet();
  void enableBiometrics();
  // The stand-in stops answering; its port stays reserved for bringing it back.
  void takeServerDown();
  void bringServerBack();
  [[nodiscard]] Json preferencesOnDisk() const;

  // Written by takeServerDown() and read by bringServerBack(); it stays 0 until the first stop.
  int _port = 0;

  QTemporaryDir _tmp;
  std::unique_ptr<SignInEnvironment> _env;
  std::unique_ptr<ConsoleCapture> _console;
  // Texts that must not show up in the console. A case adds each one as it comes into use, and
  // cleanup() searches the captured lines for them.
  QStringList _secrets;
  int _prompts = 0;
};

void TestAutoLoginPage::initTestCase() {
  // The program's own temporary folder lives in a system temporary directory of the test's.
  QCoreApplication::setApplicationName(QStringLiteral("tellumo_signin_test"));
  // On Unix, Qt takes its temporary path from TMPDIR, so the folder that a logout empties lies
  // below _tmp and not in the real system directory. It has to be set before a case asks for that
  // folder.
  qputenv("TMPDIR", _tmp.path().toLocal8Bit());
}

void TestAutoLoginPage::init() {
  // A fresh stand-in, stores and window for every case, and a short check time-out.
  _console = std::make_unique<ConsoleCapture>();
  // Built after the capture starts, so whatever the environment prints while coming up is searched
  // for secrets too.
  _env = std::make_unique<SignInEnvironment>();
  // 300 ms is well below the 1500 ms delay of the "time-out" row, so that check gives up before
  // its answer arrives.
  app::AutoLoginPage::setCheckTimeoutForTesting(300);
  _secrets.clear();
}

void TestAutoLoginPage::cleanup() {
  // Passwords, codes and the old session token were never printed.
  for (const QString& secret : _secrets) {
    // The failure text carries only the first four characters, so a secret found in the console is
    // not printed in full by the test itself.
    QVERIFY2(ConsoleCapture::linesWith(secret).isEmpty(), qPrintable(secret.left(4)));
  }
  _env.reset();
  _console.reset();
  app::AutoLoginPage::setCheckTimeoutForTesting(0);
}

void TestAutoLoginPage::storeSession(const std::string& login, const QString& type,
                                     const QString& id, const QString& email, const QString& name) {
  const QString token = QString::fromStdString(_env->server.issueToken(login));
  QVERIFY(!token.isEmpty());
  _secrets << token;
  app::AppSettings& settings = app::AppSettings::instance();
  const auto stored =
      waitForTask(settings.setUserData(email, name, token, id, type, QStringLiteral("email")));
  // Both the wait and the write have to succeed: the first test is for a result at all, the second
  // for its value.
  QVERIFY(stored && *stored);
  QVERIFY(settings.setIsLoggedIn());
}

app::AutoLoginModalContent* TestAutoLoginPage::waitForSheet() {
  // Waiting keeps the event loop running, which the page needs to make its check and open the
  // sheet. After 10 seconds without a sheet the result is nullptr, so callers verify it before
  // use.
  if (!QTest::qWaitFor([] { return topSheet<app::AutoLoginModalContent>() != nullptr; }, 10000)) {
    return nullptr;
  }
  return topSheet<app::AutoLoginModalContent>();
}

void TestAutoLoginPage::enableBiometrics() {
  QVERIFY(app::PreferenceStore::instance().setBool("biometric_enabled", true));
  // Cleared here because the test object, and with it the count, lives on from one case to the
  // next.
  _prompts = 0;
  // Takes the place of the native side of the plug-in. Every method is answered with true, so
  // questions other than the prompt succeed as well, but only "authenticate" is counted. Call this
  // before start(), since the prompt comes up without a press.
  engine::MethodChannel(_env->plugins.messenger(), engine::Side::Native, plugins::kLocalAuthChannel)
      .setMethodCallHandler(
          [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method == "authenticate") ++_prompts;
            result->success(true);
          });
}

void TestAutoLoginPage::takeServerDown() {
  // The port is read before the stop and used again by bringServerBack(). The base URL was set
  // once by the environment, so a server returning on another port would not be found by the
  // pages.
  _port = _env->server.server().port();
  _env->server.server().stop();
  QVERIFY(!_env->server.isRunning());
}

// Only useful after takeServerDown(), which supplies the port.
void TestAutoLoginPage::bringServerBack() { QVERIFY(_env->server.server().start(_port)); }

Json TestAutoLoginPage::preferencesOnDisk() const {
  QFile file(QDir(_env->prefs.path()).filePath(app::PreferenceStore::kFileName));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // Parsing is told not to throw: broken text gives a discarded value and an unreadable file gives
  // null. Neither is an object, so a caller's is_object() check catches both.
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

void TestAutoLoginPage::resumesUnprotectedAccounts_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("home");
  QTest::newRow("seller") << "demo.seller"
                          << "Business"
                          << "/main";
  QTest::newRow("driver") << "demo.driver"
                          << "Driver"
                          << "/movexa-main";
}

// The stored type picks the home: "Business" leads to /main and "Driver" to /movexa-main. Neither
// account has a second factor or biometrics turned on, so no sheet may open on the way.
void TestAutoLoginPage::resumesUnprotectedAccounts() {
  QFETCH(QString, login);
  QFETCH(QString, type);
  QFETCH(QString, home);
  storeSession(login.toStdString(), type, QStringLiteral("1"), QString(), login);
  _env->window->start(QStringLiteral("/auto-login"));
  // A list with one entry also proves that /auto-login is gone from the stack, so there is no way
  // back to it from the home.
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{home}, 10000);
  QCOMPARE(_env->server.server().requestCount("/api/auth/check-2fa"), 1);
  QCOMPARE(openSheetCount(), 0);
}

// Two ways for the two-factor check to fail: an answer of 500 at once, or one held back 1500 ms,
// past the 300 ms limit from init(). Only the second counts as unanswered.
void TestAutoLoginPage::uncheckableAccountsNeedThePassword_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("delayMs");
  QTest::addColumn<bool>("unanswered");
  QTest::newRow("server error") << 500 << 0 << false;
  QTest::newRow("time-out") << 0 << 1500 << true;
}

void TestAutoLoginPage::uncheckableAccountsNeedThePassword() {
  QFETCH(int, status);
  QFETCH(int, delayMs);
  QFETCH(bool, unanswered);
  devserver::Fault fault;
  fault.status = status;
  fault.delayMs = delayMs;
  // The fault is spent on the first check, so the requests made while proving the password are not
  // disturbed by it.
  fault.times = 1;
  _env->server.server().setFault("/api/auth/check-2fa", fault);
  storeSession("demo.seller", "Business", "1001", "seller@tellumo.example", "Mara");
  _env->window->start(QStringLiteral("/auto-login"));
  app::AutoLoginModalContent* sheet = waitForSheet();
  QVERIFY(sheet);
  // With the check failed, nothing says that this account has a second factor, and biometrics were
  // not enabled. The password is the one proof these rows can give.
  QVERIFY(!sheet->findChild<app::QuillonTap*>("option_two_factor"));
  QVERIFY(!sheet->findChild<app::QuillonTap*>("option_biometric"));
  QCOMPARE(_env->window->routes(), QStringList{"/auto-login"});
  // Only a check that got no answer at all says the server cannot be reached.
  QCOMPARE(sheet->showsServerUnreachable(), unanswered);

  press(sheet->findChild<app::QuillonTap*>("option_password"));
  QTRY_COMPARE(sheet->openSmallSheet(), Small::Password);
  _secrets << QStringLiteral("SellerDemo#2025") << QStringLiteral("WrongPass#1");
  typeInto(sheet->smallSheetField(), QStringLiteral("WrongPass#1"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Invalid email or password"), 10000);
  // A refused password must leave its sheet open, because the second attempt below goes into the
  // same field.
  QCOMPARE(sheet->openSmallSheet(), Small::Password);
  // Without this the right password would be typed on to the end of whatever the field still
  // holds.
  sheet->smallSheetField()->setText(QString());
  typeInto(sheet->smallSheetField(), QStringLiteral("SellerDemo#2025"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
  QTRY_COMPARE(openSheetCount(), 0);
  QCOMPARE(app::AppSettings::instance().userType(), QStringLiteral("Business"));
}

void TestAutoLoginPage::twoFactorCodeOnly() {
  storeSession("demo.static", "Business", "1002", "static@tellumo.example", "Ines");
  _env->window->start(QStringLiteral("/auto-login"));
  app::AutoLoginModalContent* sheet = waitForSheet();
  QVERIFY(sheet);
  press(sheet->findChild<app::QuillonTap*>("option_two_factor"));
  QTRY_COMPARE(sheet->openSmallSheet(), Small::CodeOnly);

  // The count is taken before the short code is sent off. Seven digits must be turned down on the
  // spot, so the number of checks has to be the same afterwards.
  const int checks = _env->server.server().requestCount("/api/auth/check-2fa");
  _secrets << QStringLiteral("13572468");
  typeInto(sheet->smallSheetField(), QStringLiteral("1357246"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE(bannerText(), QStringLiteral("Please Enter Valid8 Digit"));
  QCOMPARE(_env->server.server().requestCount("/api/auth/check-2fa"), checks);

  // Completes the seven digits left in the field to "13572460". That has the right length, so it
  // gets past the local test and is refused as a wrong code, the right one being "13572468".
  typeInto(sheet->smallSheetField(), QStringLiteral("0"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Invalid 2FA code"), 10000);
  QCOMPARE(_env->window->routes(), QStringList{"/auto-login"});

  sheet->smallSheetField()->setText(QString());
  typeInto(sheet->smallSheetField(), QStringLiteral("13572468"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
}

void TestAutoLoginPage::passwordThenCode() {
  storeSession("demo.static", "Business", "1002", "static@tellumo.example", "Ines");
  // Kept to show below that signing in with password and code replaces the stored token instead of
  // going on with the old one.
  const QString oldToken = app::AppSettings::instance().authToken().value_or(QString());
  _env->window->start(QStringLiteral("/auto-login"));
  app::AutoLoginModalContent* sheet = waitForSheet();
  QVERIFY(sheet);
  press(sheet->findChild<app::QuillonTap*>("option_password"));
  QTRY_COMPARE(sheet->openSmallSheet(), Small::Password);
  _secrets << QStringLiteral("StaticDemo#2025") << QStringLiteral("13572468");
  typeInto(sheet->smallSheetField(), QStringLiteral("StaticDemo#2025"));
  press(sheet->smallSheetPrimary());
  // The backend asks for the code: the code sheet takes the password sheet's place.
  QTRY_COMPARE_WITH_TIMEOUT(sheet->openSmallSheet(), Small::CodeAfterPassword, 10000);
  // The two are the re-authentication sheet and the code sheet on top of it. The password sheet no
  // longer counts once it is closing.
  QTRY_COMPARE(openSheetCount(), 2);
  typeInto(sheet->smallSheetField(), QStringLiteral("13572468"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
  const QString newToken = app::AppSettings::instance().authToken().value_or(QString());
  QVERIFY(!newToken.isEmpty());
  QVERIFY(newToken != oldToken);
  // The new token joins the list so that cleanup() looks for it in the console as well.
  _secrets << newToken;
  QCOMPARE(app::AppSettings::instance().userId().value_or(QString()), QStringLiteral("1002"));
}

void TestAutoLoginPage::biometricProofStartsByItself() {
  // Comes before start() because both the preference and the plug-in's answer must be ready when
  // the sheet shows.
  enableBiometrics();
  storeSession("demo.driver", "Driver", "2001", "driver@tellumo.example", "Jonas");
  _env->window->start(QStringLiteral("/auto-login"));
  // The prompt runs right after the sheet shows and passes: nothing was typed.
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/movexa-main"}, 10000);
  // Exactly one prompt: a second would mean that the user is asked twice for the same start. No
  // login request may go out either, as the stored session is simply continued.
  QCOMPARE(_prompts, 1);
  QCOMPARE(_env->server.server().requestCount("/api/auth/login"), 0);
}

void TestAutoLoginPage::closingWithoutProofLogsOut_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("cancel") << "cancel_button";
  QTest::newRow("switch account") << "switch_account_button";
}

void TestAutoLoginPage::closingWithoutProofLogsOut() {
  QFETCH(QString, button);
  const QString own = app::AutoLoginPage::temporaryFolder();
  // Stops the case before it creates files if the folder is not below _tmp, since the logout is
  // expected to empty that folder.
  QVERIFY(own.startsWith(_tmp.path()));
  // A nested file and a loose one show that the logout clears whole subfolders as well as single
  // files.
  QVERIFY(QDir().mkpath(own + "/cache/nested"));
  QFile(own + "/cache/nested/a.bin").open(QIODevice::WriteOnly);
  QFile(own + "/loose.txt").open(QIODevice::WriteOnly);
  // Lies beside the program's own folder, not in it, and must still be there after the logout.
  QFile other(_tmp.path() + "/other_program.lock");
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.close();

  enableBiometrics();
  // The prompt is refused this time, so the sheet stays.
  engine::MethodChannel(_env->plugins.messenger(), engine::Side::Native, plugins::kLocalAuthChannel)
      .setMethodCallHandler(
          [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            // Only the prompt gets false; other methods still get true. So the biometric option is
            // offered, yet its proof fails. This handler replaces the one enableBiometrics() has
            // just set.
            result->success(call.method != "authenticate");
          });
  storeSession("demo.seller", "Business", "1001", "seller@tellumo.example", "Mara");
  QVERIFY(app::PreferenceStore::instance().setString("selected_theme", "Dark"));
  _env->window->start(QStringLiteral("/auto-login"));
  app::AutoLoginModalContent* sheet = waitForSheet();
  QVERIFY(sheet);
  QVERIFY(sheet->findChild<app::QuillonTap*>("option_biometric"));
  // The prompt that starts by itself has to be over before the button is pressed, so that the
  // sheet is closed by the press and with no proof pending.
  QTRY_VERIFY(!sheet->isLoading());
  press(sheet->findChild<app::QuillonButton*>(button));

  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/login"}, 10000);
  // Not just the session goes: the theme stored above must be gone too, so no key at all may
  // remain.
  QVERIFY(app::PreferenceStore::instance().keys().isEmpty());
  QVERIFY(!app::AppSettings::instance().authToken().has_value());
  QCOMPARE(_env->plugins.secureStorage().count("auth_token"), size_t(0));
  QVERIFY(QDir(own).exists());
  // The folder itself stays and only its contents are removed. Hidden entries are listed too, so a
  // leftover dot file would fail the case.
  QVERIFY(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  QVERIFY(QFile::exists(_tmp.path() + "/other_program.lock"));
}

void TestAutoLoginPage::unreachableBackendOffersRetry_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<bool>("protectedAccount");
  QTest::newRow("unprotected account resumes") << "demo.seller" << false;
  QTest::newRow("protected account is asked for its code") << "demo.static" << true;
}

void TestAutoLoginPage::unreachableBackendOffersRetry() {
  QFETCH(QString, login);
  QFETCH(bool, protectedAccount);
  storeSession(login.toStdString(), "Business", "1002", QString(), login);
  // Stopped only after the session is stored, so the page finds a token and then gets no answer to
  // its check.
  takeServerDown();
  _env->window->start(QStringLiteral("/auto-login"));
  app::AutoLoginModalContent* sheet = waitForSheet();
  QVERIFY(sheet);
  QVERIFY(sheet->showsServerUnreachable());
  auto* retry = sheet->findChild<app::QuillonButton*>("retry_button");
  QVERIFY(retry);
  auto* title = sheet->findChild<QLabel*>("notice_title");
  QVERIFY(title && title->isVisible());
  QCOMPARE(title->text(), QStringLiteral("Connection error"));

  // Still down: the notice stays and says so again.
  QTRY_VERIFY(retry->isVisible());
  press(retry);
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Connection error"), 5000);
  // The first retry must have ended before the server returns; otherwise the next press could fall
  // into an attempt still under way.
  QTRY_VERIFY(!sheet->isRetrying());
  QVERIFY(sheet->showsServerUnreachable());
  QCOMPARE(_env->window->routes(), QStringList{"/auto-login"});

  bringServerBack();
  press(retry);
  if (!protectedAccount) {
    // Answered and unprotected: on as at a start with the backend up, no proof asked.
    QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
    QTRY_COMPARE(openSheetCount(), 0);
    QVERIFY(app::AppSettings::instance().authToken().has_value());
    return;
  }
  // A protected account is not let through by the retry alone. The notice gives way to the proofs,
  // with the code now on offer because the check was answered, and the route stays at /auto-login
  // until one is given.
  QTRY_VERIFY_WITH_TIMEOUT(!sheet->showsServerUnreachable(), 10000);
  // The rebuilt rows show once the sheet has laid them out.
  QTRY_VERIFY(sheet->findChild<app::QuillonTap*>("option_two_factor") &&
              sheet->findChild<app::QuillonTap*>("option_two_factor")->isVisible());
  QVERIFY(sheet->findChild<app::QuillonTap*>("option_password"));
  QCOMPARE(_env->window->routes(), QStringList{"/auto-login"});
  press(sheet->findChild<app::QuillonTap*>("option_two_factor"));
  QTRY_COMPARE(sheet->openSmallSheet(), Small::CodeOnly);
  _secrets << QStringLiteral("13572468");
  typeInto(sheet->smallSheetField(), QStringLiteral("13572468"));
  press(sheet->smallSheetPrimary());
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
}

// Data survives only when the backend gave no answer and the user merely left the sheet. Switching
// accounts clears it even with the backend down, and a 403 is an answer, so cancelling after it
// clears the data too.
void TestAutoLoginPage::leavingTheSheetKeepsDataOnlyWithoutAnAnswer_data() {
  QTest::addColumn<QString>("backend");
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("kept");
  QTest::newRow("down, cancel") << "down"
                                << "cancel_button" << true;
  QTest::newRow("down, close button") << "down"
                                      << "close" << true;
  QTest::newRow("down, switch account") << "down"
                                        << "switch_account_button" << false;
  QTest::newRow("refused, cancel") << "refused"
                                   << "cancel_button" << false;
}

void TestAutoLoginPage::leavingTheSheetKeepsDataOnlyWithoutAnAnswer() {
  QFETCH(QString, backend);
  QFETCH(QString, button);
  QFETCH(bool, kept);
  storeSession("demo.seller", "Business", "1001", "seller@tellumo.example", "Mara");
  app::PreferenceStore& prefs = app::PreferenceStore::instance();
  QVERIFY(prefs.setBool("onboarding_completed", true));
  QVERIFY(prefs.setString("selected_theme", "Dark"));
  // Taken after the last preference is written and before the page opens, so each difference found
  // later was made by the page or the sheet.
  const Json before = preferencesOnDisk();
  QVERIFY(before.is_object());
  QVERIFY(before.contains("stored_accounts"));
  if (backend == QLatin1String("down")) {
    takeServerDown();
  } else {
    devserver::Fault refusal;
    refusal.status = 403;
    _env->server.server().setFault("/api/auth/check-2fa", refusal);
  }
  _env->window->start(QStringLiteral("/auto-login"));
  app::AutoLoginModalContent* sheet = waitForSheet();
  QVERIFY(sheet);
  QCOMPARE(sheet->showsServerUnreachable(), backend == QLatin1String("down"));
  if (button == QLatin1String("close")) {
    // The side sheet's own close button.
    QWidget* close = nullptr;
    // There is no early exit, so the last sheet in the list supplies the button; topSheet() treats
    // that one as the topmost.
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) {
      close = route->findChild<QWidget*>(QStringLiteral("sheetCloseButton"));
    }
    QVERIFY(close);
    press(close);
  } else {
    press(sheet->findChild<app::QuillonButton*>(button));
  }

  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/login"}, 10000);
  QTRY_COMPARE(openSheetCount(), 0);
  if (kept) {
    // Read back from disk: not a key lost, not a value changed.
    QCOMPARE(QString::fromStdString(preferencesOnDisk().dump()),
             QString::fromStdString(before.dump()));
    // The preference file does not hold the whole session: the token sits in the secure storage
    // and has to survive separately.
    QVERIFY(app::AppSettings::instance().authToken().has_value());
    QCOMPARE(_env->plugins.secureStorage().count("auth_token"), size_t(1));
  } else {
    QVERIFY(prefs.keys().isEmpty());
    QVERIFY(!app::AppSettings::instance().authToken().has_value());
  }
}

// The rows that end at /login expect "Business" even for demo.driver. No user_type is stored at
// that point, and userType() then answers with that value, so it says nothing about the account.
void TestAutoLoginPage::aLostPreferenceFileAsksWhoseTokenItIs_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("backend");  // "up", "expired", "no side", "down"
  QTest::addColumn<QString>("route");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("banner");
  QTest::newRow("driver") << "demo.driver"
                          << "up"
                          << "/movexa-main"
                          << "Driver"
                          << "";
  QTest::newRow("seller") << "demo.seller"
                          << "up"
                          << "/main"
                          << "Business"
                          << "";
  QTest::newRow("expired token") << "demo.driver"
                                 << "expired"
                                 << "/login"
                                 << "Business"
                                 << "Session expired - please log in again";
  QTest::newRow("record without a side") << "demo.seller"
                                         << "no side"
                                         << "/login"
                                         << "Business"
                                         << "Session expired - please log in again";
  QTest::newRow("backend down") << "demo.driver"
                                << "down"
                                << "/login"
                                << "Business"
                                << "Connection error";
}

// The preference file cut in half is set aside, the keyring still holds the token: the token
// alone does not pick a side. The backend names its owner, or the user signs in again.
void TestAutoLoginPage::aLostPreferenceFileAsksWhoseTokenItIs() {
  QFETCH(QString, login);
  QFETCH(QString, backend);
  QFETCH(QString, route);
  QFETCH(QString, type);
  QFETCH(QString, banner);
  const bool driver = login == QLatin1String("demo.driver");
  storeSession(login.toStdString(), driver ? "Driver" : "Business", driver ? "2001" : "1001",
               driver ? "driver@tellumo.example" : "seller@tellumo.example", "Someone");
  app::PreferenceStore& prefs = app::PreferenceStore::instance();
  {
    QFile file(prefs.filePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // Half of the JSON text cannot be parsed, as its outer object is never closed. The inner block
    // closes the file before the store reads it again.
    QVERIFY(file.resize(whole.size() / 2));
  }
  // Makes the store take up the damaged file as a new start would; until then it could still
  // answer from the values it was given before.
  prefs.reload();
  QVERIFY(!prefs.containsKey("user_type"));
  QCOMPARE(_env->plugins.secureStorage().count("auth_token"), size_t(1));
  if (backend == QLatin1String("expired")) {
    // The profile request is the one that names the token's owner, so refusing it with 401 stands
    // for an expired session.
    _env->server.server().setFault("/api/users/profile", devserver::Fault{.status = 401});
  } else if (backend == QLatin1String("no side")) {
    // The backend still accepts the token and answers, but "Partner" is neither of the two types
    // that the homes are chosen by. The start must not guess one and goes to the login page.
    _env->server.server().withState(
        [](devserver::DevState& state) { state.users.byIdForUpdate(1001)->userType = "Partner"; });
  } else if (backend == QLatin1String("down")) {
    takeServerDown();
  }

  _env->window->start(QStringLiteral("/auto-login"));
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{route}, 10000);
  QCOMPARE(bannerText(), banner);
  app::AppSettings& settings = app::AppSettings::instance();
  QCOMPARE(settings.userType(), type);
  if (backend == QLatin1String("up")) {
    // The next start finds the side, the account and its e-mail again.
    QCOMPARE(prefs.getString("user_type").value_or(QString()), type);
    QCOMPARE(prefs.getString("user_id").value_or(QString()), driver ? "2001" : "1001");
    QCOMPARE(prefs.getString("user_email").value_or(QString()),
             driver ? "driver@tellumo.example" : "seller@tellumo.example");
    // The name the screens greet with comes from the token, as at the sign-in.
    QCOMPARE(prefs.getString("username").value_or(QString()), login);
    // Once the owner is known the start goes on as usual, with one two-factor check. In the other
    // rows it ends before that check, hence the 0 below.
    QCOMPARE(_env->server.server().requestCount("/api/auth/check-2fa"), 1);
  } else {
    QVERIFY(!prefs.containsKey("user_type"));
    QCOMPARE(_env->server.server().requestCount("/api/auth/check-2fa"), 0);
  }
  // A token the backend no longer takes is dropped; one it could not be asked about stays.
  QCOMPARE(_env->plugins.secureStorage().count("auth_token"),
           size_t(backend == QLatin1String("expired") ? 0 : 1));
  if (backend == QLatin1String("down")) bringServerBack();
}

// A session can end in two ways here: the account's password is changed, or the backend no longer
// holds the data behind the token. The last row adds a second factor to the account, which must
// make no difference.
void TestAutoLoginPage::aTokenTheBackendNoLongerKnowsSignsInAgain_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("ended");  // how the stored session ended at the backend
  QTest::addColumn<bool>("twoFactor");
  QTest::newRow("seller, password changed elsewhere") << "demo.seller"
                                                      << "password" << false;
  QTest::newRow("driver, backend started afresh") << "demo.driver"
                                                  << "fresh" << false;
  QTest::newRow("protected seller, backend started afresh") << "demo.seller"
                                                            << "fresh" << true;
}

// The stored token is valid no more: the start goes to the login page with the reason instead
// of a home whose every screen stays empty, asks for no proof with it, and drops it.
void TestAutoLoginPage::aTokenTheBackendNoLongerKnowsSignsInAgain() {
  QFETCH(QString, login);
  QFETCH(QString, ended);
  QFETCH(bool, twoFactor);
  const bool driver = login == QLatin1String("demo.driver");
  const std::string user = login.toStdString();
  devserver::DevServer& server = _env->server.server();
  std::unique_ptr<DevServerFixture> earlier;
  if (ended == QLatin1String("fresh")) {
    // The token came from a stand-in whose data this one, started afresh, does not hold.
    earlier = std::make_unique<DevServerFixture>();
    const QString token = QString::fromStdString(earlier->issueToken(user));
    _secrets << token;
    app::AppSettings& settings = app::AppSettings::instance();
    // storeSession() cannot be used here, as it takes the token from the environment's own server,
    // which would know it.
    const auto stored = waitForTask(settings.setUserData(
        QString(), login, token, driver ? "2001" : "1001", driver ? "Driver" : "Business"));
    QVERIFY(stored && *stored);
    QVERIFY(settings.setIsLoggedIn());
  } else {
    storeSession(user, driver ? "Driver" : "Business", driver ? "2001" : "1001", QString(), login);
    // The same account changes its password on another device, which ends this session.
    const QString other = QString::fromStdString(_env->server.issueToken(user));
    _secrets << other << QStringLiteral("SellerDemo#2025") << QStringLiteral("Changed#Demo2026");
    app::ApiRequest change;
    change.method = "PUT";
    change.path = QStringLiteral("/api/auth/change-password");
    change.token = other;
    change.body = Json{{"userId", 1001},
                       {"currentPassword", "SellerDemo#2025"},
                       {"newPassword", "Changed#Demo2026"}};
    // The change has to be answered before the page opens; otherwise the stored token might still
    // be accepted.
    const auto changed = waitForTask(app::ApiClient::send(std::move(change)));
    QVERIFY(changed && changed->success());
  }
  if (twoFactor) {
    // Turns on a static code for the seller in the running server. If the start asked for a proof
    // before finding the token dead, the re-authentication sheet would open and the sheet count
    // below would not be 0.
    server.withState([](devserver::DevState& state) {
      Json& record = state.users.byIdForUpdate(1001)->record;
      record["two_factor_enabled"] = true;
      record["two_factor_method"] = "static";
      record["two_factor_code"] = "13572468";
    });
  }

  _env->window->start(QStringLiteral("/auto-login"));
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/login"}, 10000);
  QCOMPARE(bannerText(), QStringLiteral("Session expired - please log in again"));
  QCOMPARE(openSheetCount(), 0);
  // The next start does not offer the dead token again, and it was never printed.
  QCOMPARE(_env->plugins.secureStorage().count("auth_token"), size_t(0));
  // Looks through the settings as the application does, while the line above looks straight into
  // the fake storage; the token must be gone from both views.
  QVERIFY(!app::AppSettings::instance().authToken().has_value());
}

TELLUMO_TEST_MAIN(TestAutoLoginPage)
#include "test_auto_login_page.moc"
