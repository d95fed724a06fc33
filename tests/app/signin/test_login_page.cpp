// The login page against the stand-in over real HTTP: password sign-in of sellers (and of
// driver accounts, which this page signs in on the seller's request but stores as drivers), the
// two-factor step, the password
// reset, the word mark, and what the console may never show.
#include "support/test_main.h"
#include <httplib.h>

#include <QPixmapCache>
#include <QtTest>
#include <mutex>
#include <thread>

#include "auth/pages/login_two_factor_sheet.h"
#include "auth/pages/password_reset_sheets.h"
#include "auth/pages/sign_in_layout.h"
#include "shared/services/network_access.h"
#include "shared/widgets/frame_scheduler.h"
#include "signin_test_support.h"
#include "support/http_test_server.h"
#include "tellumo/engine/engine.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Passes every request on to the stand-in unchanged and keeps the JSON bodies, so a case can
// read what the page sent.
class RecordingRelay final {
 public:
  // Binds a free loopback port before the serving thread starts, so baseUrl() is usable as soon as
  // the constructor returns. If binding fails the port is not positive, which isRunning() reports.
  explicit RecordingRelay(const QString& target) : _target(target.toStdString()) {
    // One second, so that an idle connection does not occupy a server thread for long.
    _server.set_keep_alive_timeout(1);
    const auto relay = [this](const httplib::Request& request, httplib::Response& response) {
      forward(request, response);
    };
    // The pattern matches every path, but only GET and POST have a handler; the relay does not
    // pass on other methods.
    _server.Get(".*", relay);
    _server.Post(".*", relay);
    _port = _server.bind_to_any_port("127.0.0.1");
    _serving = serveInBackground(_server);
  }
  ~RecordingRelay() {
    // The client's idle connections would keep the server's stop waiting.
    app::backendNetwork().clearConnectionCache();
    app::publicNetwork().clearConnectionCache();
    // stop() ends the serving loop and join() waits for its thread. Both have to happen before the
    // members go, since the handlers use the mutex and the list, and destroying a thread that was
    // not joined ends the program.
    _server.stop();
    _serving.join();
  }
  [[nodiscard]] bool isRunning() const { return _port > 0; }
  [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
  // The bodies sent to `path`, oldest first; a body that is not JSON is kept as a discarded value.
  [[nodiscard]] std::vector<Json> bodiesOf(const std::string& path) {
    // Handlers add bodies on server threads while the case reads on its own, so the list is
    // touched only under the lock and handed out as a copy.
    const std::lock_guard lock(_mutex);
    std::vector<Json> out;
    for (const auto& [sentTo, body] : _bodies) {
      if (sentTo == path) out.push_back(body);
    }
    return out;
  }
  [[nodiscard]] std::vector<std::pair<std::string, Json>> allBodies() {
    const std::lock_guard lock(_mutex);
    return _bodies;
  }

 private:
  void forward(const httplib::Request& request, httplib::Response& response) {
    httplib::Headers headers;
    // Only these three headers are passed on. The others, such as Host and Content-Length, belong
    // to the connection with the relay, and the client writes its own.
    for (const char* name : {"Content-Type", "Accept", "Authorization"}) {
      if (request.has_header(name)) headers.emplace(name, request.get_header_value(name));
    }
    // A client of its own for each request, so handlers that run at the same time share nothing
    // but the list of bodies.
    httplib::Client client(_target);
    client.set_keep_alive(false);
    if (request.method == "POST") {
      const std::lock_guard lock(_mutex);
      _bodies.emplace_back(request.path, Json::parse(request.body, nullptr, false));
    }
    // A GET uses the full target, which keeps its query string.
    httplib::Result result = request.method == "POST"
                                 ? client.Post(request.path, headers, request.body,
                                               request.get_header_value("Content-Type"))
                                 : client.Get(request.target, headers);
    if (!result) {
      response.status = 502;
      return;
    }
    response.status = result->status;
    response.set_content(result->body, result->get_header_value("Content-Type"));
  }

  std::string _target;
  httplib::Server _server;
  int _port = 0;
  std::thread _serving;
  std::mutex _mutex;
  std::vector<std::pair<std::string, Json>> _bodies;
};

// Strict on purpose: a missing key, null, 0 or the text "false" does not count. contains() has to
// come first, because reading a missing key of a const object with [] is undefined. A discarded
// body is not an object and gives false.
bool isFalseFlag(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key] == Json(false);
}

// The flag as sent, for failure messages: the bodies also hold passwords and codes.
std::string flagOf(const Json& body) {
  // The default is itself a Json, so value() returns a flag of whatever type was sent and does not
  // throw on a wrong one.
  return body.is_object() ? body.value("isMovexaMode", Json("absent")).dump() : "no JSON body";
}

}  // namespace

// Cases open the page with openLogin(), mostly go on with signIn(), and wait for a route, a sheet
// or a banner. Whatever must stay off the console is added to `_secrets` along the way; cleanup()
// then searches the captured output for it and checks the sign-in requests the relay kept.
class TestLoginPage : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void passwordSignInLandsOnTheRouterAlone_data();
  void passwordSignInLandsOnTheRouterAlone();
  void sellerPageOffersTheSellerRegistration();
  void wordMarkFollowsTheTheme_data();
  void wordMarkFollowsTheTheme();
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
  // Stands between the page and the server in `_env`, so it is created after the environment and
  // removed before it.
  std::unique_ptr<RecordingRelay> _relay;
  std::unique_ptr<ConsoleCapture> _console;
  QStringList _secrets;
};

void TestLoginPage::init() {
  // A fresh stand-in, fresh preferences and an empty secure store for every case.
  _relay.reset();  // left by a case whose cleanup stopped at a failed check
  // Removed before the new one is built, so two environments never exist side by side.
  _env.reset();
  _console = std::make_unique<ConsoleCapture>();
  _env = std::make_unique<SignInEnvironment>();
  QVERIFY(_env->server.isRunning());
  // Every backend call of the page passes the relay, which keeps what was sent.
  _relay = std::make_unique<RecordingRelay>(_env->server.baseUrl());
  QVERIFY(_relay->isRunning());
  // Comes after the relay has its port and before a page opens, so no request of the case goes
  // past the relay.
  app::ApiConfig::setBaseUrlForTesting(_relay->baseUrl());
  QVERIFY(waitForTask(app::AppSettings::instance().loadUserData()));
  // No word mark image is left cached from an earlier case.
  QPixmapCache::clear();
  _secrets.clear();
}

void TestLoginPage::cleanup() {
  // Whatever the case typed or received as a secret never reached the console.
  if (const auto& token = app::AppSettings::instance().authToken(); token && !token->isEmpty()) {
    // Received and not typed, so no case could have listed it beforehand.
    _secrets << *token;
  }
  for (const QString& secret : _secrets) {
    const QStringList hits = ConsoleCapture::linesWith(secret);
    // A failed check returns from cleanup() at once and skips the resets at its end; init() clears
    // what is left.
    QVERIFY2(hits.isEmpty(), qPrintable(QStringLiteral("secret printed: ") + hits.join('\n')));
  }
  // Whatever account signed in, every sign-in request said it came from the seller side.
  for (const auto& [path, body] : _relay->allBodies()) {
    // Only these two requests carry the flag that is checked; a password reset, for example,
    // passes the relay without it.
    if (path != "/api/auth/login" && path != "/api/auth/verify-2fa") continue;
    QVERIFY2(isFalseFlag(body, "isMovexaMode"), (path + " sent " + flagOf(body)).c_str());
  }
  // The relay goes first because it forwards to the environment's server, and the capture goes
  // last so that the shutdown is still captured.
  _relay.reset();
  _env.reset();
  _console.reset();
}

app::LoginPage* TestLoginPage::openLogin() {
  _env->window->start(QStringLiteral("/login"));
  auto* page = _env->window->page<app::LoginPage>();
  return page;
}

// Returns right after the press, before any answer, so callers have to wait for the result.
// typeInto() adds to the text already in a field, so a field that is not empty has to be cleared
// first.
void TestLoginPage::signIn(app::LoginPage* page, const QString& login, const QString& password) {
  // Noted before it is typed, so cleanup() looks for it even if the case fails halfway.
  _secrets << password;
  typeInto(page->identifierField(), login);
  typeInto(page->passwordField(), password);
  press(page->signInButton());
}

void TestLoginPage::passwordSignInLandsOnTheRouterAlone_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("userId");
  QTest::addColumn<QString>("userType");
  QTest::newRow("seller") << "demo.seller"
                          << "SellerDemo#2025"
                          << "1001"
                          << "Business";
  // This page has no driver side: a driver account signs in here as a seller would, but is
  // stored as the driver the backend names, so the router opens the driver's side.
  QTest::newRow("driver account") << "demo.driver"
                                  << "DriverDemo#2025"
                                  << "2001"
                                  << "Driver";
}

// Follows one sign-in from the request the page sent, through the settings in memory, to the
// preferences that the next start reads.
void TestLoginPage::passwordSignInLandsOnTheRouterAlone() {
  QFETCH(QString, login);
  QFETCH(QString, password);
  QFETCH(QString, userId);
  QFETCH(QString, userType);
  app::LoginPage* page = openLogin();
  QVERIFY(page);
  signIn(page, login, password);

  // The router is alone on the stack: back cannot return to the login page.
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
  const std::vector<Json> sent = _relay->bodiesOf("/api/auth/login");
  QCOMPARE(sent.size(), size_t(1));
  // The login name travels under the key "email", even when it is not an address.
  QCOMPARE(QString::fromStdString(sent[0].value("email", std::string())), login);
  QCOMPARE(QString::fromStdString(sent[0].value("password", std::string())), password);
  QVERIFY2(isFalseFlag(sent[0], "isMovexaMode"), flagOf(sent[0]).c_str());
  app::AppSettings& settings = app::AppSettings::instance();
  QVERIFY(settings.isLoggedIn());
  QCOMPARE(settings.userType(), userType);
  // The next start reads the same side, and remembers the account on it.
  QCOMPARE(app::PreferenceStore::instance().getString("user_type").value_or(QString()), userType);
  // Checked first because back() must not be called on an empty list.
  QVERIFY(!settings.storedAccounts().isEmpty());
  QCOMPARE(settings.storedAccounts().back().userId, userId);
  QCOMPARE(settings.storedAccounts().back().userType, userType);
  QCOMPARE(settings.userId().value_or(QString()), userId);
  QCOMPARE(settings.authMethod().value_or(QString()), QStringLiteral("email"));
  QVERIFY(!settings.authToken().value_or(QString()).isEmpty());
  QCOMPARE(app::PreferenceStore::instance().getString("username").value_or(QString()), login);
  // One health request goes out before the login. The "health 503" row below shows that a failure
  // there stops the sign-in.
  QCOMPARE(_env->server.server().requestCount("/api/health"), 1);
}

void TestLoginPage::sellerPageOffersTheSellerRegistration() {
  app::LoginPage* page = openLogin();
  QVERIFY(page);
  auto* title = page->findChild<QLabel*>(QStringLiteral("login_title"));
  auto* subtitle = page->findChild<QLabel*>(QStringLiteral("login_subtitle"));
  QVERIFY(title && subtitle);
  QCOMPARE(title->text(), QStringLiteral("Seller Login"));
  QCOMPARE(subtitle->text(), QStringLiteral("Sign in to your seller account"));
  // Nothing on the page leads to a driver side.
  for (const QLabel* label : page->findChildren<QLabel*>()) {
    QVERIFY2(!label->text().contains(QStringLiteral("driver"), Qt::CaseInsensitive),
             qPrintable(label->text()));
  }
  QStringList prompts;
  for (const QLabel* label : page->findChildren<QLabel*>()) prompts << label->text();
  QVERIFY(prompts.contains(QStringLiteral("Don't have a seller account?")));
  auto* create = page->findChild<app::QuillonButton*>(QStringLiteral("register_button"));
  QVERIFY(create);
  QCOMPARE(create->options().label, QStringLiteral("Create Seller Account"));
  // The button is pressed last, because the checks above need the login page to be the one in
  // front.
  press(create);
  // Pushed on top: the login page stays beneath the registration.
  QTRY_COMPARE(_env->window->routes(), (QStringList{"/login", "/register"}));
}

void TestLoginPage::wordMarkFollowsTheTheme_data() {
  QTest::addColumn<bool>("bundled");  // the engine's asset folder holds the built bundle
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QString>("asset");  // the image shown; empty: the briefcase square
  QTest::newRow("no assets") << false << false << "";
  QTest::newRow("light") << true << false << "assets/logo/tellumo_word_transparent_lightmode.png";
  QTest::newRow("dark") << true << true << "assets/logo/tellumo_word_transparent_darkmode.png";
}

// Three things have to be in place before the page is opened: the engine that leads to the assets,
// the palette, and a pixmap cache emptied by init().
void TestLoginPage::wordMarkFollowsTheTheme() {
  QFETCH(bool, bundled);
  QFETCH(bool, dark);
  QFETCH(QString, asset);
  std::unique_ptr<engine::Engine> engine;
  if (bundled) {
    engine::EngineProject project;
    // Needs TELLUMO_BUILD_DIR to name a build that holds the bundle; without it the path is just
    // /data/assets and no image is found there.
    project.assetsPath = qEnvironmentVariable("TELLUMO_BUILD_DIR") + QStringLiteral("/data/assets");
    engine = engine::Engine::createWithoutApplication(project, QSize(100, 100));
    app::FrameScheduler::setEngine(engine.get());
  }
  if (dark) {
    // The page takes its theme from the window's palette, so a dark background with light text is
    // enough to get the dark image.
    QPalette palette = _env->window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    _env->window->setPalette(palette);
  }
  app::LoginPage* page = openLogin();
  // The engine is local to this case. The pointer to it is cleared right after the page is built
  // and before the first check that can return, so it never outlives the engine.
  app::FrameScheduler::setEngine(nullptr);
  QVERIFY(page);
  app::SignInWordMark* mark = page->wordMark();
  QVERIFY(mark && mark->isVisible());
  QCOMPARE(mark->height(), 48);
  auto* briefcase = mark->findChild<app::SignInIcon*>();
  QVERIFY(briefcase);
  // Without the image the mark is a square of 48 by 48 with the briefcase in it, and there are no
  // pixels to check.
  if (asset.isEmpty()) {
    QVERIFY(!mark->showsImage());
    QCOMPARE(mark->width(), 48);
    QVERIFY(briefcase->isVisible());
    return;
  }
  QVERIFY2(mark->showsImage(), qPrintable(mark->assetKey()));
  QCOMPARE(mark->assetKey(), asset);
  QVERIFY(!briefcase->isVisible());
  QVERIFY(mark->width() > 48);
  // The image drawn in the theme's foreground: black letters in light, white in dark.
  const QImage image = mark->image().toImage().convertToFormat(QImage::Format_ARGB32);
  // At least 144 pixels for a height of 48, so the image stays sharp on a screen with a pixel
  // ratio of up to 3.
  QVERIFY(image.height() >= 3 * 48);
  // Finds the first pixel with the highest alpha. Edge pixels are partly transparent and may be
  // off in colour, so the colour is compared on a fully opaque one. The search starts at alpha 0,
  // so a transparent pixel is never chosen.
  QColor strongest(0, 0, 0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() > strongest.alpha()) strongest = pixel;
    }
  }
  QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // transparent around the letters
  QCOMPARE(strongest.alpha(), 255);
  QCOMPARE(strongest.rgb(), dark ? QColor(Qt::white).rgb() : QColor(Qt::black).rgb());
}

void TestLoginPage::identifierIsTrimmedAndLowerCased() {
  app::LoginPage* page = openLogin();
  // Typing lowers the case at once but keeps the spaces; they are trimmed only when the button is
  // pressed.
  typeInto(page->identifierField(), QStringLiteral("  DeMo"));
  QCOMPARE(page->identifierField()->text(), QStringLiteral("  demo"));
  // Too short once trimmed: the field shows what is left and nothing is sent.
  page->identifierField()->setText(QStringLiteral("  AB "));
  typeInto(page->passwordField(), QStringLiteral(" "));
  press(page->signInButton());
  // "  AB " becomes "ab", two characters, which is too short to send.
  QCOMPARE(page->identifierField()->text(), QStringLiteral("ab"));
  // Nothing can be waited for when nothing should happen, so a request sent by mistake gets 50 ms
  // to arrive before the counts are read.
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
  QTest::newRow("health 503") << "/api/health" << 503 << ""
                              << "SellerDemo#2025"
                              << "Connection error" << 0;
  QTest::newRow("wrong password") << "" << 0 << ""
                                  << "NotThePassword1"
                                  << "Invalid email or password" << 1;
  QTest::newRow("success without user")
      << "/api/auth/login" << 200 << R"({"success":true,"token":"tok-9f2c77aa"})"
      << "SellerDemo#2025"
      << "Login error: user data missing. Please try again." << 1;
  QTest::newRow("success without token")
      << "/api/auth/login" << 200 << R"({"success":true,"user":{"id":1001,"name":"M"}})"
      << "SellerDemo#2025"
      << "Login error: user data missing. Please try again." << 1;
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
    // With an empty body in the row, only the status of the answer is set.
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault(faultPath.toStdString(), fault);
  }
  // The page refuses this answer, so the token never becomes the settings' own and cleanup() would
  // not look for it by itself.
  _secrets << QStringLiteral("tok-9f2c77aa");
  app::LoginPage* page = openLogin();
  signIn(page, QStringLiteral("demo.seller"), password);
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), banner, 10000);
  QTRY_VERIFY(!page->isLoading());
  QCOMPARE(_env->window->routes(), QStringList{"/login"});
  QCOMPARE(_env->server.server().requestCount("/api/auth/login"), loginRequests);
  // Checks both the settings in memory and the stored flag that follows, so a refused attempt
  // cannot come back as a session at the next start.
  QVERIFY(!app::AppSettings::instance().isLoggedIn());
  QVERIFY(!app::PreferenceStore::instance().getBool("is_logged_in").value_or(false));
}

// A `staticStep` of true means that the first sheet asks for the fixed code, false that it asks
// for the mailed one. The wrong codes differ from the right ones in the last digit only. An
// outcome that starts with a slash is a route; any other is the text of the banner.
void TestLoginPage::twoFactorCodes_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("staticStep");
  QTest::addColumn<QStringList>("codes");  // typed in turn; a new sheet may open in between
  QTest::addColumn<QString>("outcome");    // a home route, or the banner
  QTest::newRow("static right") << "demo.static"
                                << "StaticDemo#2025" << true << QStringList{"13572468"} << "/main";
  QTest::newRow("static wrong") << "demo.static"
                                << "StaticDemo#2025" << true << QStringList{"13572460"}
                                << "Invalid 2FA code";
  QTest::newRow("email right") << "demo.email"
                               << "EmailDemo#2025" << false << QStringList{"24681357"} << "/main";
  QTest::newRow("email wrong") << "demo.email"
                               << "EmailDemo#2025" << false << QStringList{"24681350"}
                               << "Invalid verification code";
  QTest::newRow("static then email")
      << "demo.both"
      << "BothDemo#2025" << true << QStringList{"11223344", "55667788"} << "/main";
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
  // Only a mailed code can be sent again, so the button is missing exactly on the static step.
  QCOMPARE(sheet->resendButton() == nullptr, staticStep);

  for (int i = 0; i < codes.size(); ++i) {
    if (i > 0) {
      // The static code was right; a new sheet asks for the mailed one.
      QTRY_VERIFY(topSheet<app::LoginTwoFactorSheet>() != nullptr &&
                  topSheet<app::LoginTwoFactorSheet>() != sheet);
      // The wait above compares with the old sheet, since that one may still be on top for a
      // moment after its code was accepted. Typing into it would send the second code to the wrong
      // step.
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
    // The route can change before the sheet has gone, so its closing is waited for separately.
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

// Asks for another mail from the open sheet, then finishes the sign-in there, which shows that the
// sheet survives the request.
void TestLoginPage::resendKeepsTheEmailStepOpen() {
  app::LoginPage* page = openLogin();
  signIn(page, QStringLiteral("demo.email"), QStringLiteral("EmailDemo#2025"));
  QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::LoginTwoFactorSheet>() != nullptr, 10000);
  auto* sheet = topSheet<app::LoginTwoFactorSheet>();
  press(sheet->resendButton());
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("New email has been sent"), 10000);
  // The banner comes after the answer, so the count is final by now.
  QCOMPARE(_env->server.server().requestCount("/api/auth/resend-2fa-email"), 1);
  // The resent code still works in the same sheet.
  _secrets << QStringLiteral("24681357");
  typeInto(sheet->codeField(), QStringLiteral("24681357"));
  press(sheet->verifyButton());
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
}

// The page opens this sheet by itself from the arguments of its route, and the text comes from
// `message`.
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
  // As no sheet should open, a short fixed wait gives a wrong one the time to appear.
  QTest::qWait(50);
  QCOMPARE(openSheetCount(), 0);
}

void TestLoginPage::passwordReset_data() {
  QTest::addColumn<bool>("rightCode");
  QTest::newRow("right code") << true;
  QTest::newRow("wrong code") << false;
}

// Goes through three sheets in turn: the address, the mailed code, the new password. Each refuses
// bad input with a banner and stays open, so the case corrects the input in the same sheet. The
// wrong-code row ends at the second sheet.
void TestLoginPage::passwordReset() {
  QFETCH(bool, rightCode);
  app::LoginPage* page = openLogin();
  // Left in the login field to show, at the end, that the reset does not touch it.
  typeInto(page->identifierField(), QStringLiteral("kept.text"));
  press(page->forgotPasswordLink());
  QTRY_VERIFY(topSheet<app::ForgotPasswordSheet>() != nullptr);
  auto* mail = topSheet<app::ForgotPasswordSheet>();
  // The domain has no dot, so the sheet refuses the address itself and sends nothing.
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
  // Changes only the last of the eight characters, to one it is not: a code ending in 1 gets a 2,
  // and any other ending becomes 1. The copy is needed because replace() changes the string it is
  // called on.
  const QString typed = rightCode ? code : QString(code).replace(7, 1, code[7] == '1' ? "2" : "1");
  typeInto(codeSheet->codeField(), typed);
  press(codeSheet->verifyButton());
  if (!rightCode) {
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Invalid or expired code"), 10000);
    QCOMPARE(topSheet<app::VerifyResetCodeSheet>(), codeSheet);
    // A code refused here must not lead to a reset request.
    QCOMPARE(_env->server.server().requestCount("/api/auth/reset-password"), 0);
    return;
  }
  QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::NewPasswordSheet>() != nullptr, 10000);
  auto* newPassword = topSheet<app::NewPasswordSheet>();
  typeInto(newPassword->passwordField(), QStringLiteral("Fresh#Pass2026"));
  // The space at the end is the only difference, so the two fields are compared without trimming.
  typeInto(newPassword->confirmationField(), QStringLiteral("Fresh#Pass2026 "));
  press(newPassword->resetButton());
  QTRY_COMPARE(bannerText(), QStringLiteral("Passwords do not match"));
  // Replaces the whole text, where typing would add to it.
  newPassword->confirmationField()->setText(QStringLiteral("Fresh#Pass2026"));
  press(newPassword->resetButton());
  QTRY_COMPARE_WITH_TIMEOUT(
      bannerText(),
      QStringLiteral("Password reset successful! Please login with your new password."), 10000);
  QTRY_COMPARE(openSheetCount(), 0);
  QCOMPARE(page->identifierField()->text(), QStringLiteral("kept.text"));

  // The new password signs in; the reset itself signed nobody in.
  QVERIFY(!app::AppSettings::instance().isLoggedIn());
  // The field still holds "kept.text", and signIn() would add the login name to it.
  page->identifierField()->setText(QString());
  signIn(page, QStringLiteral("demo.seller"), QStringLiteral("Fresh#Pass2026"));
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);
}

TELLUMO_TEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
