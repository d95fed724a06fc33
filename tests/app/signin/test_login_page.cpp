// The login page against the stand-in over real HTTP: password sign-in on both sides, the
// two-factor step, the password reset, and what the console may never show.
#include <QtTest>

#include "auth/pages/login_two_factor_sheet.h"
#include "auth/pages/password_reset_sheets.h"
#include "signin_test_support.h"

using namespace tellumo;
using namespace tellumo::test;

class TestLoginPage : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void passwordSignInLandsOnTheSideHome_data();
  void passwordSignInLandsOnTheSideHome();
  void identifierIsTrimmedAndLowerCased();
  void refusedSignInsStaySignedOut_data();
  void refusedSignInsStaySignedOut();
  void twoFactorCodes_data();
  void twoFactorCodes();
  void resendKeepsTheEmailStepOpen();
  void registrationSuccessSheet();
  void passwordReset_data();
  void passwordReset();

 private:
  app::LoginPage* openLogin();
  void signIn(app::LoginPage* page, const QString& login, const QString& password);

  std::unique_ptr<SignInEnvironment> _env;
  std::unique_ptr<ConsoleCapture> _console;
  QStringList _secrets;
};

void TestLoginPage::init() {
  // A fresh stand-in, fresh preferences and an empty secure store for every case.
  _console = std::make_unique<ConsoleCapture>();
  _env = std::make_unique<SignInEnvironment>();
  QVERIFY(_env->server.isRunning());
  QVERIFY(waitForTask(app::AppSettings::instance().loadUserData()));
  _secrets.clear();
}

void TestLoginPage::cleanup() {
  // Whatever the case typed or received as a secret never reached the console.
  if (const auto& token = app::AppSettings::instance().authToken(); token && !token->isEmpty()) {
    _secrets << *token;
  }
  for (const QString& secret : _secrets) {
    const QStringList hits = ConsoleCapture::linesWith(secret);
    QVERIFY2(hits.isEmpty(), qPrintable(QStringLiteral("secret printed: ") + hits.join('\n')));
  }
  _env.reset();
  _console.reset();
}

app::LoginPage* TestLoginPage::openLogin() {
  _env->window->start(QStringLiteral("/login"));
  auto* page = _env->window->page<app::LoginPage>();
  return page;
}

void TestLoginPage::signIn(app::LoginPage* page, const QString& login, const QString& password) {
  _secrets << password;
  typeInto(page->identifierField(), login);
  typeInto(page->passwordField(), password);
  press(page->signInButton());
}

void TestLoginPage::passwordSignInLandsOnTheSideHome_data() {
  QTest::addColumn<bool>("driverMode");
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("home");
  QTest::addColumn<QString>("userType");
  QTest::addColumn<QString>("userId");
  QTest::newRow("seller") << false << "demo.seller" << "SellerDemo#2025" << "/main" << "Business"
                          << "1001";
  QTest::newRow("driver") << true << "demo.driver" << "DriverDemo#2025" << "/movexa-main"
                          << "Driver" << "2001";
}

void TestLoginPage::passwordSignInLandsOnTheSideHome() {
  QFETCH(bool, driverMode);
  QFETCH(QString, login);
  QFETCH(QString, password);
  QFETCH(QString, home);
  QFETCH(QString, userType);
  QFETCH(QString, userId);
  app::LoginPage* page = openLogin();
  QVERIFY(page);
  if (driverMode) press(page->modeSwitch());
  QCOMPARE(page->mode(), driverMode ? app::LoginPage::Mode::Driver : app::LoginPage::Mode::Seller);
  signIn(page, login, password);

  // The home is alone on the stack: back cannot return to the login page.
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{home}, 10000);
  app::AppSettings& settings = app::AppSettings::instance();
  QVERIFY(settings.isLoggedIn());
  QCOMPARE(settings.userType(), userType);
  QCOMPARE(settings.userId().value_or(QString()), userId);
  QCOMPARE(settings.authMethod().value_or(QString()), QStringLiteral("email"));
  QVERIFY(!settings.authToken().value_or(QString()).isEmpty());
  QCOMPARE(app::PreferenceStore::instance().getString("username").value_or(QString()), login);
  QCOMPARE(_env->server.server().requestCount("/api/health"), 1);
}

void TestLoginPage::identifierIsTrimmedAndLowerCased() {
  app::LoginPage* page = openLogin();
  typeInto(page->identifierField(), QStringLiteral("  DeMo"));
  QCOMPARE(page->identifierField()->text(), QStringLiteral("  demo"));
  // Too short once trimmed: the field shows what is left and nothing is sent.
  page->identifierField()->setText(QStringLiteral("  AB "));
  typeInto(page->passwordField(), QStringLiteral(" "));
  press(page->signInButton());
  QCOMPARE(page->identifierField()->text(), QStringLiteral("ab"));
  QTest::qWait(50);
  QCOMPARE(_env->server.server().requestCount("/api/health"), 0);
  QCOMPARE(_env->server.server().requestCount("/api/auth/login"), 0);
}

void TestLoginPage::refusedSignInsStaySignedOut_data() {
  QTest::addColumn<QString>("faultPath");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("body");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("banner");
  QTest::addColumn<int>("loginRequests");
  QTest::newRow("health 503") << "/api/health" << 503 << "" << "SellerDemo#2025"
                              << "Connection error" << 0;
  QTest::newRow("wrong password") << "" << 0 << "" << "NotThePassword1" << "Invalid email or password"
                                  << 1;
  QTest::newRow("success without user")
      << "/api/auth/login" << 200 << R"({"success":true,"token":"tok-9f2c77aa"})"
      << "SellerDemo#2025" << "Login error: user data missing. Please try again." << 1;
  QTest::newRow("success without token")
      << "/api/auth/login" << 200 << R"({"success":true,"user":{"id":1001,"name":"M"}})"
      << "SellerDemo#2025" << "Login error: user data missing. Please try again." << 1;
}

void TestLoginPage::refusedSignInsStaySignedOut() {
  QFETCH(QString, faultPath);
  QFETCH(int, status);
  QFETCH(QString, body);
  QFETCH(QString, password);
  QFETCH(QString, banner);
  QFETCH(int, loginRequests);
  if (!faultPath.isEmpty()) {
    devserver::Fault fault;
    fault.status = status;
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault(faultPath.toStdString(), fault);
  }
  _secrets << QStringLiteral("tok-9f2c77aa");
  app::LoginPage* page = openLogin();
  signIn(page, QStringLiteral("demo.seller"), password);
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), banner, 10000);
  QTRY_VERIFY(!page->isLoading());
  QCOMPARE(_env->window->routes(), QStringList{"/login"});
  QCOMPARE(_env->server.server().requestCount("/api/auth/login"), loginRequests);
  QVERIFY(!app::AppSettings::instance().isLoggedIn());
  QVERIFY(!app::PreferenceStore::instance().getBool("is_logged_in").value_or(false));
}

void TestLoginPage::twoFactorCodes_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("staticStep");
  QTest::addColumn<QStringList>("codes");  // typed in turn; a new sheet may open in between
  QTest::addColumn<QString>("outcome");    // a home route, or the banner
  QTest::newRow("static right") << "demo.static" << "StaticDemo#2025" << true
                                << QStringList{"13572468"} << "/main";
  QTest::newRow("static wrong") << "demo.static" << "StaticDemo#2025" << true
                                << QStringList{"13572460"} << "Invalid 2FA code";
  QTest::newRow("email right") << "demo.email" << "EmailDemo#2025" << false
                               << QStringList{"24681357"} << "/main";
  QTest::newRow("email wrong") << "demo.email" << "EmailDemo#2025" << false
                               << QStringList{"24681350"} << "Invalid verification code";
  QTest::newRow("static then email") << "demo.both" << "BothDemo#2025" << true
                                     << QStringList{"11223344", "55667788"} << "/main";
}

void TestLoginPage::twoFactorCodes() {
  QFETCH(QString, login);
  QFETCH(QString, password);
  QFETCH(bool, staticStep);
  QFETCH(QStringList, codes);
  QFETCH(QString, outcome);
  _secrets << codes;
  app::LoginPage* page = openLogin();
  signIn(page, login, password);
  QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::LoginTwoFactorSheet>() != nullptr, 10000);
  auto* sheet = topSheet<app::LoginTwoFactorSheet>();
  QCOMPARE(sheet->isStaticCodeStep(), staticStep);
  QCOMPARE(sheet->resendButton() == nullptr, staticStep);

  for (int i = 0; i < codes.size(); ++i) {
    if (i > 0) {
      // The static code was right; a new sheet asks for the mailed one.
      QTRY_VERIFY(topSheet<app::LoginTwoFactorSheet>() != nullptr &&
                  topSheet<app::LoginTwoFactorSheet>() != sheet);
      sheet = topSheet<app::LoginTwoFactorSheet>();
      QVERIFY(!sheet->isStaticCodeStep());
      QVERIFY(sheet->resendButton());
    }
    typeInto(sheet->codeField(), codes[i]);
    press(sheet->verifyButton());
  }
  if (outcome.startsWith('/')) {
    QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{outcome}, 10000);
    QVERIFY(app::AppSettings::instance().isLoggedIn());
    QTRY_COMPARE(openSheetCount(), 0);
  } else {
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), outcome, 10000);
    QTRY_VERIFY(!page->isLoading());
    // The sheet stays with the code in its field, for a correction.
    QCOMPARE(topSheet<app::LoginTwoFactorSheet>(), sheet);
    QCOMPARE(sheet->codeField()->text(), codes.last());
    QVERIFY(!app::AppSettings::instance().isLoggedIn());
  }
}

void TestLoginPage::resendKeepsTheEmailStepOpen() {
  app::LoginPage* page = openLogin();
  signIn(page, QStringLiteral("demo.email"), QStringLiteral("EmailDemo#2025"));
  QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::LoginTwoFactorSheet>() != nullptr, 10000);
  auto* sheet = topSheet<app::LoginTwoFactorSheet>();
  press(sheet->resendButton());
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("New email has been sent"), 10000);
  QCOMPARE(_env->server.server().requestCount("/api/auth/resend-2fa-email"), 1);
  // The resent code still works in the same sheet.
  _secrets << QStringLiteral("24681357");
  typeInto(sheet->codeField(), QStringLiteral("24681357"));
  press(sheet->verifyButton());
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
}

void TestLoginPage::registrationSuccessSheet() {
  _env->window->start(QStringLiteral("/login"),
                      Json{{"registrationSuccess", true}, {"message", "Account created"}});
  QTRY_VERIFY(topSheet() != nullptr);
  auto* description = topSheet()->findChild<QLabel*>(QStringLiteral("sheet_description"));
  QVERIFY(description);
  QCOMPARE(description->text(), QStringLiteral("Account created"));
  press(topSheet()->findChild<app::QuillonButton*>(QStringLiteral("ok_button")));
  QTRY_COMPARE(openSheetCount(), 0);

  // Without a message there is nothing to show.
  _env->window->start(QStringLiteral("/login"), Json{{"registrationSuccess", true}});
  QTest::qWait(50);
  QCOMPARE(openSheetCount(), 0);
}

void TestLoginPage::passwordReset_data() {
  QTest::addColumn<bool>("rightCode");
  QTest::newRow("right code") << true;
  QTest::newRow("wrong code") << false;
}

void TestLoginPage::passwordReset() {
  QFETCH(bool, rightCode);
  app::LoginPage* page = openLogin();
  typeInto(page->identifierField(), QStringLiteral("kept.text"));
  press(page->forgotPasswordLink());
  QTRY_VERIFY(topSheet<app::ForgotPasswordSheet>() != nullptr);
  auto* mail = topSheet<app::ForgotPasswordSheet>();
  typeInto(mail->emailField(), QStringLiteral("seller@tellumo"));
  press(mail->sendButton());
  QTRY_COMPARE(bannerText(), QStringLiteral("Please enter your email address"));
  QCOMPARE(_env->server.server().requestCount("/api/auth/forgot-password"), 0);
  typeInto(mail->emailField(), QStringLiteral(".example"));
  press(mail->sendButton());

  QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::VerifyResetCodeSheet>() != nullptr, 10000);
  auto* codeSheet = topSheet<app::VerifyResetCodeSheet>();
  const std::string sent =
      _env->server.server().codes().peek("1001", "password_reset").value_or(std::string());
  QCOMPARE(sent.size(), size_t(8));
  const QString code = QString::fromStdString(sent);
  _secrets << code << QStringLiteral("Fresh#Pass2026");
  const QString typed = rightCode ? code : QString(code).replace(7, 1, code[7] == '1' ? "2" : "1");
  typeInto(codeSheet->codeField(), typed);
  press(codeSheet->verifyButton());
  if (!rightCode) {
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Invalid or expired code"), 10000);
    QCOMPARE(topSheet<app::VerifyResetCodeSheet>(), codeSheet);
    QCOMPARE(_env->server.server().requestCount("/api/auth/reset-password"), 0);
    return;
  }
  QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::NewPasswordSheet>() != nullptr, 10000);
  auto* newPassword = topSheet<app::NewPasswordSheet>();
  typeInto(newPassword->passwordField(), QStringLiteral("Fresh#Pass2026"));
  typeInto(newPassword->confirmationField(), QStringLiteral("Fresh#Pass2026 "));
  press(newPassword->resetButton());
  QTRY_COMPARE(bannerText(), QStringLiteral("Passwords do not match"));
  newPassword->confirmationField()->setText(QStringLiteral("Fresh#Pass2026"));
  press(newPassword->resetButton());
  QTRY_COMPARE_WITH_TIMEOUT(
      bannerText(),
      QStringLiteral("Password reset successful! Please login with your new password."), 10000);
  QTRY_COMPARE(openSheetCount(), 0);
  QCOMPARE(page->identifierField()->text(), QStringLiteral("kept.text"));

  // The new password signs in; the reset itself signed nobody in.
  QVERIFY(!app::AppSettings::instance().isLoggedIn());
  page->identifierField()->setText(QString());
  signIn(page, QStringLiteral("demo.seller"), QStringLiteral("Fresh#Pass2026"));
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
}

QTEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
