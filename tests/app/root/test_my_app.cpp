/*
 * Drives the application's root view, MyApp, through its public surface: which screen opens first,
 * how named routes change the navigator's stack, and how theme, text size and language reach the
 * pages. init() gives every case empty stores, a plug-in host, an engine and a settings object. A
 * case about stored values writes them before loadedApp() builds the view, shows it and waits for
 * loading to end. Changes made to the settings afterwards do not arrive within the call, so the
 * cases wait for them with the QTRY macros.
 */
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include "support/test_main.h"

#include "app_router.h"
#include "app_themes.h"
#include "auth/pages/auto_login_page.h"
#include "auth/pages/driver_registration/driver_registration_main.h"
#include "auth/pages/login_page.h"
#include "auth/pages/register_page.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "my_app.h"
#include "onboarding_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_accounts.h"
#include "shared/services/image_picker.h"
#include "shared/services/preference_store.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/camera_capture_dialog.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/keyboard_toolbar.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_line.h"
#include "splash_screen.h"
#include "start_screen.h"
#include "support/fake_camera.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::test::FakePluginHost;

namespace {

// The console lines the product printed while a case ran.
QStringList gLines;
// The handler that was active before capture(), which passes each message on to it. Null until
// initTestCase() has stored it, hence the check before the call.
QtMessageHandler gPrevious = nullptr;
// Collects messages of info level only. The text "[WARNING] Failed to precache logos" that one
// case looks for in gLines is therefore found only if it is printed at info level, whatever its
// prefix says.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtInfoMsg) gLines << text;
  if (gPrevious) gPrevious(type, context, text);
}

// The page a navigator entry shows, without the wrapper every screen gets.
QWidget* unwrapped(QWidget* page) {
  // A page without the toolbar wrapper comes back unchanged, and so does null, because
  // qobject_cast of null yields null and the second branch returns the argument.
  auto* toolbar = qobject_cast<KeyboardToolbar*>(page);
  return toolbar ? toolbar->child() : page;
}

// Gives the name of the object's real class with its namespace, so expected values must read
// "tellumo::app::LoginPage" in full. For no widget it gives "null", which namedRoutes() also uses
// as the mark of a refused route.
QString className(const QWidget* w) { return w ? w->metaObject()->className() : "null"; }

}  // namespace

// QtTest calls the private slots in the order they are declared and runs init() and cleanup()
// around every data row, not just once per slot. A slot ending in _data only fills the table for
// the case of the same name. loadedApp() is no slot, so it is not run as a case.
class TestMyApp final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void firstScreen_data();
  void firstScreen();
  void startScreenWhileLoading();
  void logosMissingWarnsAndGoesOn();
  void namedRoutes_data();
  void namedRoutes();
  void signOutReturnsToLoginWithStackRemoved();
  void mainRouteFollowsUserType_data();
  void mainRouteFollowsUserType();
  void displaySettingsApplyAfterNextFrame();
  void groundsAndTitleStripFollowTheTheme();
  void textScale_data();
  void textScale();
  void driverTextScale();
  void homeRouteBuildsTheFirstScreen();
  void themeMode_data();
  void themeMode();
  void pagesOverTheRootTakeItsTheme();
  void cameraWindowTakesTheRootsLookAndLanguage();
  void localeFollowsLanguage();

 private:
  [[nodiscard]] std::unique_ptr<MyApp> loadedApp();

  // init() replaces both folders; cleanup() leaves them alone. The directories are deleted
  // together with the QTemporaryDir objects, so the last case's folders stay until this object
  // ends.
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<QTemporaryDir> _assets;
  std::unique_ptr<FakePluginHost> _host;
  std::unique_ptr<tellumo::engine::Engine> _engine;
  // Handed to MyApp as a plain pointer, so it has to outlive the view. That holds because each
  // view belongs to its case and is gone before cleanup() resets this.
  std::unique_ptr<AppSettings> _settings;
  std::unique_ptr<tellumo::test::TestConfig> _config;
};

void TestMyApp::initTestCase() {
  gPrevious = qInstallMessageHandler(capture);
  // The platform is light, so "System" means light unless a case says otherwise.
  QApplication::setPalette(AppThemes::palette(Brightness::Light));
}

// Each case: empty preferences and secure store, the logos in an assets folder, an engine whose
// frames the test draws, English (US) as the platform locale and fresh settings.
void TestMyApp::init() {
  gLines.clear();
  _prefs = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_prefs->path());
  _assets = std::make_unique<QTemporaryDir>();
  QDir(_assets->path()).mkpath("images");
  // The environment variable must name the source tree. If it is unset, the path starts at /app
  // and the copies below fail; a failure in init() makes QtTest leave out the case itself.
  const QString source = qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/app/assets/images/";
  for (const char* name : {"tellumo_logo_light.png", "tellumo_logo_dark.png"}) {
    QVERIFY(QFile::copy(source + name, _assets->filePath(QString("images/") + name)));
  }
  MyApp::setAssetsDirectoryForTesting(_assets->path());
  _host = std::make_unique<FakePluginHost>();
  // The seller's pages load as soon as they show: their requests stay on loopback, where
  // nothing listens on the discard port.
  _config = std::make_unique<tellumo::test::TestConfig>(QStringLiteral("http://127.0.0.1:9"));
  _engine = tellumo::engine::Engine::createWithoutApplication({}, QSize(200, 100));
  // The scheduler gets a bare pointer and does not own the engine, so cleanup() has to clear it
  // before the engine goes.
  FrameScheduler::setEngine(_engine.get());
  AppSettings::setPlatformLocaleForTesting(Locale("en", "US"));
  // Made last, when the preference folder, the plug-in host and the platform locale are already
  // those of the case.
  _settings = std::make_unique<AppSettings>();
}

void TestMyApp::cleanup() {
  // The order matters: the settings go first, then the scheduler drops its pointer, and only then
  // is the engine freed. The static overrides for locale, assets and preferences are undone as
  // well, since they would outlast the case.
  _settings.reset();
  FrameScheduler::setEngine(nullptr);
  _engine.reset();
  _host.reset();
  _config.reset();
  AppSettings::setPlatformLocaleForTesting(std::nullopt);
  MyApp::setAssetsDirectoryForTesting({});
  PreferenceStore::setDirectoryForTesting({});
  // The palette belongs to the whole application and init() does not set it. Without this line, a
  // case that played a dark platform would leave the next one dark too.
  QApplication::setPalette(AppThemes::palette(Brightness::Light));
}

std::unique_ptr<MyApp> TestMyApp::loadedApp() {
  auto app = std::make_unique<MyApp>(_settings.get());
  app->resize(800, 600);
  app->show();
  // On failure QTRY_VERIFY leaves the function with a bare return, which a function returning a
  // pointer cannot contain, so a lambda takes it. A timeout therefore records the failure but
  // still hands the view to the caller, which runs on.
  [&] { QTRY_VERIFY(!app->isLoading()); }();
  return app;
}

void TestMyApp::firstScreen_data() {
  // An optional, so that "nothing stored" and "an empty string stored" can be separate rows.
  QTest::addColumn<std::optional<QString>>("token");
  QTest::addColumn<bool>("onboardingDone");
  QTest::addColumn<bool>("rememberedAccount");
  QTest::addColumn<QString>("page");
  // The expected console lines in printing order. The comparison covers the whole filtered list,
  // so a missing, extra or swapped line fails the row.
  QTest::addColumn<QStringList>("lines");

  const QString splash = "🔍 App Start: Showing Onboarding";
  const QString login = "[DEBUG] App Start: No token, showing LoginPage";
  const QString autoLogin = "[DEBUG] App Start: Token found, showing AutoLoginPage";
  const QString backFill = "[DEBUG] onboarding_completed back-filled (token exists)";
  const QString noToken = "[SUCCESS] User data loaded - Token available: false";
  const QString withToken = "[SUCCESS] User data loaded - Token available: true";

  QTest::newRow("fresh install") << std::optional<QString>() << false << false
                                 << "tellumo::app::SplashScreen" << QStringList{splash, noToken};
  QTest::newRow("onboarding done") << std::optional<QString>() << true << false
                                   << "tellumo::app::LoginPage" << QStringList{login, noToken};
  QTest::newRow("remembered account") << std::optional<QString>() << false << true
                                      << "tellumo::app::LoginPage" << QStringList{login, noToken};
  QTest::newRow("stored token") << std::optional<QString>("tok-123") << false << false
                                << "tellumo::app::AutoLoginPage"
                                << QStringList{backFill, autoLogin, withToken};
  QTest::newRow("stored token, onboarding done")
      << std::optional<QString>("tok-123") << true << false << "tellumo::app::AutoLoginPage"
      << QStringList{autoLogin, withToken};
  // An empty token is no session, but a stored value all the same.
  QTest::newRow("empty token") << std::optional<QString>("") << false << false
                               << "tellumo::app::SplashScreen" << QStringList{splash, withToken};
}

void TestMyApp::firstScreen() {
  QFETCH(std::optional<QString>, token);
  QFETCH(bool, onboardingDone);
  QFETCH(bool, rememberedAccount);
  QFETCH(QString, page);
  QFETCH(QStringList, lines);
  // The secure store and the preferences are filled before loadedApp(), because the view picks its
  // first screen while it loads.
  if (token) _host->secureStorage()["auth_token"] = *token;
  PreferenceStore& prefs = PreferenceStore::instance();
  // A sign-in stores the side beside the token; a token without one is asked about first.
  if (token) QVERIFY(prefs.setString("user_type", "Business"));
  if (onboardingDone) QVERIFY(prefs.setBool("onboarding_completed", true));
  if (rememberedAccount) {
    StoredAccount account{"1001", "demo.seller", "seller@demo.example", "Business", "business",
                          "2024-03-05T09:00:00.000"};
    QVERIFY(prefs.setStringList("stored_accounts", encodeStoredAccounts({account})));
  }

  auto app = loadedApp();
  QVERIFY(app->navigator());
  QCOMPARE(app->navigator()->depth(), 1);
  QCOMPARE(className(unwrapped(app->navigator()->currentPage())), page);
  QCOMPARE(app->firstScreen(), unwrapped(app->navigator()->currentPage()));
  QVERIFY(app->firstScreen()->isVisible());

  // Only the lines about the start decision and the loaded data are compared in order; other
  // output is dropped. The logo line is looked up separately below, so its place among the others
  // is not checked.
  QStringList relevant;
  for (const QString& line : gLines) {
    if (line.startsWith("[DEBUG] App Start") || line.startsWith("🔍") ||
        line.startsWith("[DEBUG] onboarding") || line.startsWith("[SUCCESS]")) {
      relevant << line;
    }
  }
  QCOMPARE(relevant, lines);
  QVERIFY(gLines.contains("🖼️ Splash logos pre-cached"));

  // The back-fill writes the preference, the loaded flag keeps its value.
  const bool session = token && !token->isEmpty();
  // Reads through a second store on the same folder instead of the shared instance. A missing key
  // counts as false. In the row "remembered account" neither a token nor the flag is set, yet true
  // is expected, although that row expects no back-fill line; in "empty token" all three
  // conditions are false, and so is the result.
  QCOMPARE(PreferenceStore(_prefs->path()).getBool("onboarding_completed").value_or(false),
           session || onboardingDone || rememberedAccount);
  if (session && !onboardingDone) QVERIFY(!_settings->onboardingCompleted());
}

void TestMyApp::startScreenWhileLoading() {
  // A dark platform and a light stored theme: the start screen follows the platform.
  QApplication::setPalette(AppThemes::palette(Brightness::Dark));
  QVERIFY(PreferenceStore::instance().setString("selected_theme", "Light"));
  _host->secureStorage()["auth_token"] = "tok";
  // Built by hand and not by loadedApp(), which would wait until the start screen is gone. The
  // checks up to the spy run without a turn of the event loop after show(), so they see the view
  // while it is still loading.
  MyApp app(_settings.get());
  app.resize(400, 300);
  app.show();
  QVERIFY(app.isLoading());
  QVERIFY(app.startScreen());
  QVERIFY(app.startScreen()->isVisible());
  QVERIFY(app.startScreen()->systemIsDark());
  QVERIFY(app.startScreen()->showsLogo());
  auto* logo = app.startScreen()->findChild<QLabel*>("start_logo");
  QCOMPARE(logo->pixmap().width(), 220);
  QCOMPARE(app.navigator(), nullptr);

  // The spy is attached before the event loop runs, so the signal cannot slip past it. wait()
  // returns false if nothing arrives within 5000 ms.
  QSignalSpy loaded(&app, &MyApp::loaded);
  QVERIFY(loaded.wait(5000));
  QTRY_VERIFY(app.startScreen() == nullptr);
  // Once loading is over, the stored "Light" wins over the dark platform palette that the start
  // screen followed.
  QCOMPARE(app.brightness(), Brightness::Light);
  QCOMPARE(app.title(), "Tellumo Business");
}

void TestMyApp::logosMissingWarnsAndGoesOn() {
  // Replaces the folder from init() with one that does not exist, and has to happen before the
  // view is built. The start must still reach the splash page; only the console line tells the
  // difference.
  MyApp::setAssetsDirectoryForTesting(_prefs->path() + "/nowhere");
  auto app = loadedApp();
  QVERIFY(gLines.contains(
      "[WARNING] Failed to precache logos: Unable to load asset: "
      "\"assets/images/tellumo_logo_light.png\"."));
  QVERIFY(!gLines.contains("🖼️ Splash logos pre-cached"));
  QCOMPARE(className(app->firstScreen()), "tellumo::app::SplashScreen");

  StartScreen leafOnly(_prefs->path() + "/nowhere");
  QVERIFY(!leafOnly.showsLogo());
}

void TestMyApp::namedRoutes_data() {
  QTest::addColumn<QString>("route");
  QTest::addColumn<QString>("page");
  QTest::newRow("onboarding") << "/onboarding" << "tellumo::app::OnboardingPage";
  QTest::newRow("login") << "/login" << "tellumo::app::LoginPage";
  QTest::newRow("auto-login") << "/auto-login" << "tellumo::app::AutoLoginPage";
  QTest::newRow("register") << "/register" << "tellumo::app::RegisterPage";
  QTest::newRow("main") << "/main" << "tellumo::app::AppRouter";
  QTest::newRow("movexa-main") << "/movexa-main" << "tellumo::app::MovexaMainPage";
  QTest::newRow("driver-registration") << "/driver-registration"
                                       << "tellumo::app::DriverRegistrationMain";
  // "null" stands for a route the navigator must refuse. The last row shows that the leading slash
  // is part of the name: "login" is not "/login".
  QTest::newRow("unknown") << "/settings" << "null";
  QTest::newRow("no slash") << "login" << "null";
}

void TestMyApp::namedRoutes() {
  QFETCH(QString, route);
  QFETCH(QString, page);
  auto app = loadedApp();
  Navigator* nav = app->navigator();
  const bool shown = nav->showNamed(route, Json{{"from", "test"}});
  QCOMPARE(shown, page != "null");
  if (!shown) {
    // A refused route leaves the stack as it was, with the first screen as its single entry.
    QCOMPARE(nav->depth(), 1);
    return;
  }
  QWidget* top = nav->currentPage();
  QCOMPARE(className(unwrapped(top)), page);
  QCOMPARE(Navigator::settingsOf(unwrapped(top)).name, route);
  // The inner parentheses keep the commas of the braced value from being read as separators of
  // macro arguments.
  QVERIFY(Navigator::settingsOf(unwrapped(top)).arguments == (Json{{"from", "test"}}));
  if (route == "/driver-registration") {
    // A new pager every time the route opens.
    QVERIFY(nav->showNamed(route));
    // The earlier page still lies on the stack below the new one, so two different addresses mean
    // two living pagers.
    QVERIFY(unwrapped(nav->currentPage()) != unwrapped(top));
  }
}

void TestMyApp::signOutReturnsToLoginWithStackRemoved() {
  auto app = loadedApp();
  Navigator* nav = app->navigator();
  // Splash -> onboarding -> login -> main, as the screens replace themselves.
  QVERIFY(nav->replaceNamed("/onboarding"));
  // Replacing swaps the top entry and adds none: the first screen gives way to /onboarding and
  // that to /login, so the depth stays 1. The two showNamed() calls below then push, which makes
  // three entries with /login at the bottom.
  QVERIFY(nav->replaceNamed("/login"));
  QVERIFY(nav->showNamed("/main"));
  QVERIFY(nav->showNamed("/register"));
  QStringList names;
  for (const RouteSettings& s : nav->stack()) names << s.name;
  QCOMPARE(names, QStringList({"/login", "/main", "/register"}));

  // The predicate says at which entry the removal stops. As it is false for every entry, nothing
  // of the old stack remains and the new login page is the only one.
  QVERIFY(nav->showNamedAndRemoveUntil("/login", [](const RouteSettings&) { return false; }));
  names.clear();
  for (const RouteSettings& s : nav->stack()) names << s.name;
  QCOMPARE(names, QStringList({"/login"}));
  QCOMPARE(className(unwrapped(nav->currentPage())), "tellumo::app::LoginPage");
  QVERIFY(unwrapped(nav->currentPage())->isVisible());
  // Looks for the router that /main had created anywhere below the view, with retries because a
  // removed page need not be destroyed within the call.
  QTRY_COMPARE(app->findChildren<AppRouter*>().size(), 0);
}

void TestMyApp::mainRouteFollowsUserType_data() {
  QTest::addColumn<QString>("userType");
  QTest::addColumn<QString>("page");
  QTest::newRow("Business") << "Business" << "tellumo::app::MainNavigationPage";
  QTest::newRow("Driver") << "Driver" << "tellumo::app::MovexaHomePage";
  QTest::newRow("other") << "Admin" << "tellumo::app::MainNavigationPage";
  // The match is exact: only "Driver" leads to the driver's home, while "driver" or an unknown
  // value gets the seller's frame.
  QTest::newRow("lower case driver") << "driver" << "tellumo::app::MainNavigationPage";
}

void TestMyApp::mainRouteFollowsUserType() {
  QFETCH(QString, userType);
  QFETCH(QString, page);
  QVERIFY(PreferenceStore::instance().setString("user_type", userType));
  auto app = loadedApp();
  QVERIFY(app->navigator()->showNamed("/main"));
  // /main always shows an AppRouter, and the router holds the page chosen for the user type, so
  // the class is checked one level further down.
  auto* router = qobject_cast<AppRouter*>(unwrapped(app->navigator()->currentPage()));
  QVERIFY(router);
  QCOMPARE(className(router->currentPage()), page);
  QVERIFY(router->currentPage()->isVisible());
}

void TestMyApp::displaySettingsApplyAfterNextFrame() {
  auto app = loadedApp();
  QWidget* screen = app->firstScreen();
  QCOMPARE(app->brightness(), Brightness::Light);
  QVERIFY(!ThemeContext::isDark(screen));

  QSignalSpy rebuilt(app.get(), &MyApp::rebuilt);
  QVERIFY(_settings->setSelectedTheme("Dark"));
  // No one signed in counts as the seller's side, whose own Text Size applies.
  QVERIFY(_settings->setSelectedTextSize("Large"));
  // Nothing changes under the notifying call; one rebuild after the frame takes both.
  QVERIFY(!ThemeContext::isDark(screen));
  QCOMPARE(ThemeContext::textScaleOf(screen), 1.0);
  QTRY_VERIFY(ThemeContext::isDark(screen));
  // Checked without a retry, straight after the theme has turned dark: the text size has to arrive
  // in the same rebuild as the theme.
  QCOMPARE(ThemeContext::textScaleOf(screen), 1.15);
  QCOMPARE(app->firstScreen(), screen);  // the same page, re-themed, not rebuilt

  // A page pushed later gets the theme too.
  QVERIFY(app->navigator()->showNamed("/login"));
  QVERIFY(ThemeContext::isDark(unwrapped(app->navigator()->currentPage())));
  QVERIFY(rebuilt.count() >= 1);
}

void TestMyApp::groundsAndTitleStripFollowTheTheme() {
  // The window manager's side of the channel, recording what the root view tells it.
  QStringList told;
  // The channel object is a temporary, but its handler stays registered with the messenger. It is
  // set before the view is loaded so that the first brightness is recorded too.
  tellumo::engine::MethodChannel(_host->messenger(), tellumo::engine::Side::Native,
                                 tellumo::plugins::kWindowManagerChannel)
      .setMethodCallHandler([&told](const tellumo::engine::MethodCall& call,
                                    std::unique_ptr<tellumo::engine::MethodResult> result) {
        if (call.method == "setBrightness") {
          told << QString::fromStdString(call.arguments.value("brightness", std::string()));
        }
        result->success(nullptr);
      });
  auto app = loadedApp();
  // The page ground is the theme's own white, then black: what the kit's controls are drawn for.
  QCOMPARE(app->palette().color(QPalette::Window), QColor(Qt::white));
  QTRY_COMPARE(told, QStringList{"light"});
  QVERIFY(_settings->setSelectedTheme("Dark"));
  QTRY_COMPARE(app->palette().color(QPalette::Window), QColor(Qt::black));
  QTRY_COMPARE(told, (QStringList{"light", "dark"}));
  // Other settings rebuild the root without repeating an unchanged brightness.
  QVERIFY(_settings->setSelectedTextSize("Large"));
  QTRY_COMPARE(app->textScale(), 1.15);
  // The new text scale has already been seen at this point, so the rebuild has happened and a
  // repeated brightness call would have raised the count to 3.
  QCOMPARE(told.size(), 2);
  // The handler refers to the local list, so it must be taken off the messenger before this
  // function returns.
  tellumo::engine::MethodChannel(_host->messenger(), tellumo::engine::Side::Native,
                                 tellumo::plugins::kWindowManagerChannel)
      .setMethodCallHandler({});
}

void TestMyApp::textScale_data() {
  QTest::addColumn<QString>("textSize");
  QTest::addColumn<double>("factor");
  QTest::newRow("Small") << "Small" << 0.85;
  QTest::newRow("Medium") << "Medium" << 1.0;
  QTest::newRow("Large") << "Large" << 1.15;
  QTest::newRow("Extra Large") << "Extra Large" << 1.3;
  // A size that is not one of the four names counts as 1.0, and the names are case-sensitive, as
  // the next row shows.
  QTest::newRow("unknown") << "Huge" << 1.0;
  QTest::newRow("wrong case") << "large" << 1.0;
}

void TestMyApp::textScale() {
  QFETCH(QString, textSize);
  QFETCH(double, factor);
  // A seller's screens follow the seller's Text Size; the driver's size is not theirs.
  QVERIFY(PreferenceStore::instance().setString("selected_text_size", textSize));
  QVERIFY(PreferenceStore::instance().setString("movexa_text_size", "Extra Large"));
  QVERIFY(PreferenceStore::instance().setString("user_type", "Business"));
  auto app = loadedApp();
  QVERIFY(app->navigator()->showNamed("/main"));
  auto* router = qobject_cast<AppRouter*>(unwrapped(app->navigator()->currentPage()));
  QWidget* seller = router->currentPage();
  auto* title = seller->findChild<QuillonTextLine*>("profile_handle");
  QVERIFY(title);
  // First the factor as the title sees it, then its effect in pixels, rounded: Large gives 14 *
  // 1.15 = 16.1, so 16; Small gives 11.9, so 12; Extra Large gives 18.2, so 18.
  QCOMPARE(ThemeContext::textScaleOf(title), factor);
  // Texts below the root grow with it, on the seller side too.
  QCOMPARE(title->style().font(title).pixelSize(), qRound(14 * factor));
}

void TestMyApp::homeRouteBuildsTheFirstScreen() {
  QVERIFY(PreferenceStore::instance().setBool("onboarding_completed", true));
  auto app = loadedApp();
  Navigator* nav = app->navigator();
  QVERIFY(nav->showNamed("/register"));
  // The route "/" does not bring back an earlier page but decides anew each time it opens. With
  // onboarding done and no token it gives the login page here, and after the stores are emptied
  // the same call gives the splash.
  QVERIFY(nav->showNamedAndRemoveUntil("/", [](const RouteSettings&) { return false; }));
  QCOMPARE(nav->depth(), 1);
  QCOMPARE(className(unwrapped(nav->currentPage())), "tellumo::app::LoginPage");
  // Emptied stores, as an account deletion leaves them: the splash, as on a fresh machine.
  QVERIFY(PreferenceStore::instance().clear());
  // The settings object holds loaded values of its own, so clearing the store is not enough: it
  // has to load again before the route is built.
  QVERIFY(tellumo::test::waitForTask(_settings->loadUserData()));
  QVERIFY(nav->showNamedAndRemoveUntil("/", [](const RouteSettings&) { return false; }));
  QCOMPARE(nav->depth(), 1);
  QCOMPARE(className(unwrapped(nav->currentPage())), "tellumo::app::SplashScreen");
}

void TestMyApp::driverTextScale() {
  QVERIFY(PreferenceStore::instance().setString("selected_text_size", "Extra Large"));
  // The two sides get sizes far apart, so a mix-up shows at once: the driver's "Small" gives 0.85,
  // the seller's "Extra Large" would give 1.3. The stored user type alone makes the choice, as no
  // token is set.
  QVERIFY(PreferenceStore::instance().setString("movexa_text_size", "Small"));
  QVERIFY(PreferenceStore::instance().setString("user_type", "Driver"));
  auto app = loadedApp();
  QCOMPARE(app->textScale(), 0.85);
  QCOMPARE(ThemeContext::textScaleOf(app->firstScreen()), 0.85);
}

void TestMyApp::themeMode_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<bool>("systemDark");
  QTest::addColumn<bool>("dark");
  QTest::newRow("Dark on light system") << "Dark" << false << true;
  QTest::newRow("Light on dark system") << "Light" << true << false;
  QTest::newRow("System, light") << "System" << false << false;
  QTest::newRow("System, dark") << "System" << true << true;
  // A mode that is none of the known names behaves like "System", here with a dark platform and so
  // a dark result.
  QTest::newRow("unknown follows system") << "Sepia" << true << true;
}

void TestMyApp::themeMode() {
  QFETCH(QString, mode);
  QFETCH(bool, systemDark);
  QFETCH(bool, dark);
  // The platform's look is played through the application palette, and it has to be in place
  // before the view is built.
  QApplication::setPalette(AppThemes::palette(systemDark ? Brightness::Dark : Brightness::Light));
  QVERIFY(PreferenceStore::instance().setString("selected_theme", mode));
  auto app = loadedApp();
  QCOMPARE(ThemeContext::isDark(app->firstScreen()), dark);
  QCOMPARE(app->palette().color(QPalette::Highlight), AppThemes::selection(app->brightness()));
}

// A page laid over the whole window (the chat view, the assistant) lies beside the root view, as
// the root view lies inside the program's window: it still draws in the root's font, text size
// and theme.
void TestMyApp::pagesOverTheRootTakeItsTheme() {
  // The program's binding: the product's family name stands for the bundled font.
  QFont::insertSubstitution(QStringLiteral("Poppins"), QStringLiteral("Inter"));
  QVERIFY(PreferenceStore::instance().setString("selected_theme", "Dark"));
  QVERIFY(PreferenceStore::instance().setString("selected_text_size", "Large"));
  QVERIFY(PreferenceStore::instance().setString("user_type", "Business"));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the view to the window's layout makes the window its parent. The window is a local
  // object, so the view is destroyed at the end of the case, before cleanup() frees the settings
  // it uses.
  auto* app = new MyApp(_settings.get());
  layout->addWidget(app);
  window.resize(1400, 900);
  window.show();
  QTRY_VERIFY(!app->isLoading());
  // The QPointer turns null if the route is deleted, so the check below also catches a route that
  // did not survive the push. The first screen is passed as the place the page is opened from.
  QPointer<PushedPageRoute> route =
      PushedPageRoute::push(new QLabel(QStringLiteral("Hi, I'm NuboAI!")), app->firstScreen());
  QVERIFY(route);
  auto* text = qobject_cast<QLabel*>(route->page());
  // QFontInfo reports the family that is really used after substitution, whereas the font itself
  // would only repeat the name that was asked for.
  QCOMPARE(QFontInfo(text->font()).family(), QStringLiteral("Inter"));
  QCOMPARE(ThemeContext::textScaleOf(text), 1.15);
  QCOMPARE(text->font().pointSizeF(), app->font().pointSizeF());
  QVERIFY(ThemeContext::isDark(text));
}

void TestMyApp::cameraWindowTakesTheRootsLookAndLanguage() {
  QVERIFY(PreferenceStore::instance().setString("selected_theme", "Dark"));
  QVERIFY(PreferenceStore::instance().setString("user_type", "Business"));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* app = new MyApp(_settings.get());
  layout->addWidget(app);
  window.resize(1400, 900);
  window.show();
  QTRY_VERIFY(!app->isLoading());
  // The language changes after loading, and the next line waits until the page has it. Only then
  // is the camera opened, so its labels are built in German.
  QVERIFY(_settings->setSelectedLanguage("de_DE"));
  QTRY_COMPARE(AppLocalizations::of(app->firstScreen())->locale().languageCode(), QString("de"));
  ImagePicker::setCameraForTesting(
      [](QObject* parent) { return new tellumo::test::FakeFrameSource(parent); });
  // The task stays open as long as the dialog does, so the case goes on beside it and finds the
  // dialog through the window's children.
  auto picked = ImagePicker::pickImage(ImageSource::camera);
  CameraCaptureDialog* dialog = nullptr;
  // The assignment runs again on each retry until the dialog exists. The extra parentheses mark it
  // as intended, not as a mistyped comparison.
  QTRY_VERIFY((dialog = window.findChild<CameraCaptureDialog*>()));
  QStringList labels;
  for (auto* button : dialog->findChildren<QuillonButton*>()) labels << button->options().label;
  QCOMPARE(labels, QStringList({"Abbrechen", "Foto aufnehmen"}));
  // The dark window's ground where no picture is, as the camera window draws it in that theme.
  QVERIFY(ThemeContext::isDark(dialog));
  QCOMPARE(dialog->grab().toImage().pixelColor(4, 4), QColor(0x0B, 0x0B, 0x0D));
  // Closing the dialog without a picture must also end the pending pick, which the next line waits
  // for.
  dialog->reject();
  QVERIFY(tellumo::test::waitForTask(std::move(picked)).has_value());
  ImagePicker::setCameraForTesting(nullptr);
}

void TestMyApp::localeFollowsLanguage() {
  auto app = loadedApp();
  // The same page object is used throughout, so the language has to change on the living page and
  // not through a newly built one.
  QWidget* screen = app->firstScreen();
  QCOMPARE(AppLocalizations::of(screen)->locale(), Locale("en", "US"));
  QVERIFY(_settings->setSelectedLanguage("de_DE"));
  QTRY_COMPARE(AppLocalizations::of(screen)->locale().languageCode(), QString("de"));
  // The widget's own Qt locale has to follow along with the translations. It is read without a
  // retry, so both must have changed by the same moment.
  QCOMPARE(screen->locale().language(), QLocale::German);
  // "System" goes back to the platform's language.
  QVERIFY(_settings->setSelectedLanguage("System"));
  QTRY_COMPARE(AppLocalizations::of(screen)->locale().languageCode(), QString("en"));
}

TELLUMO_TEST_MAIN(TestMyApp)
#include "test_my_app.moc"
