#include "my_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>

#include "app_router.h"
#include "app_themes.h"
#include "auth/pages/auto_login_page.h"
#include "auth/pages/driver_registration/driver_registration_main.h"
#include "auth/pages/login_page.h"
#include "auth/pages/register_page.h"
#include "desktop_scroll_behavior.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "onboarding_page.h"
#include "shared/l10n/app_locales.h"
#include "shared/platform/window_manager_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/session_end.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/keyboard_toolbar.h"
#include "shared/widgets/top_notification.h"
#include "splash_screen.h"
#include "start_screen.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

constexpr const char* kLogoLight = "assets/images/tellumo_logo_light.png";
constexpr const char* kLogoDark = "assets/images/tellumo_logo_dark.png";

QString& assetsOverride() {
  static QString directory;
  return directory;
}

QVBoxLayout* fillLayout(QWidget* host) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

MyApp::MyApp(AppSettings* settings, QWidget* parent)
    : QWidget(parent), _settings(settings ? settings : &AppSettings::instance()) {
  setObjectName(QStringLiteral("my_app"));
  _title = QStringLiteral("Tellumo Business");
  auto* layout = fillLayout(this);
  const QString logoDirectory = QFileInfo(assetPath(QString::fromLatin1(kLogoLight))).path();
  _startScreen = new StartScreen(logoDirectory);
  layout->addWidget(new KeyboardToolbar(_startScreen, this));
  // Not awaited: the start screen shows while it runs.
  _loadUserData();
}

MyApp::~MyApp() {
  if (_settings) disconnect(_settings, nullptr, this, nullptr);
  // Decided but never shown: nothing else owns it yet.
  if (_firstScreen && !_firstScreen->parent()) delete _firstScreen.data();
  if (_scope && _scope->parent() != this) delete _scope.data();
}

AppSettings& MyApp::settingsOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* root = qobject_cast<const MyApp*>(w); root && root->_settings) {
      return *root->_settings;
    }
  }
  return AppSettings::instance();
}

QString MyApp::assetPath(const QString& key) {
  QString directory = assetsOverride();
  if (directory.isEmpty()) {
    if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  }
  // Keys name the bundle's own "assets/" folder, which is the engine's assets directory.
  QString relative = key;
  if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
  return directory.isEmpty() ? relative : directory + QLatin1Char('/') + relative;
}

void MyApp::setAssetsDirectoryForTesting(const QString& directory) { assetsOverride() = directory; }

Locale MyApp::resolveLocale(const Locale& wanted) {
  const QList<Locale> offered = AppLocales::supportedLocales();
  if (offered.isEmpty()) return wanted;
  for (const Locale& locale : offered) {
    if (locale == wanted) return locale;
  }
  for (const Locale& locale : offered) {
    if (locale.languageCode() == wanted.languageCode()) return locale;
  }
  return offered.first();
}

QWidget* MyApp::buildRoute(const RouteSettings& route) const {
  const QString& name = route.name;
  QWidget* page = nullptr;
  if (name == QLatin1String("/")) {
    // The home route is the first screen as the stores say now (after a deletion: none).
    page = _getInitialRoute();
  } else if (name == QLatin1String("/onboarding")) {
    page = new OnboardingPage();
  } else if (name == QLatin1String("/login")) {
    page = new LoginPage();
  } else if (name == QLatin1String("/auto-login")) {
    page = new AutoLoginPage();
  } else if (name == QLatin1String("/register")) {
    page = new RegisterPage();
  } else if (name == QLatin1String("/main")) {
    page = new AppRouter(_settings);
  } else if (name == QLatin1String("/movexa-main")) {
    page = new MovexaMainPage();
  } else if (name == QLatin1String("/driver-registration")) {
    page = new DriverRegistrationMain();
  }
  return page ? new KeyboardToolbar(page) : nullptr;
}

QCoro::Task<void> MyApp::_loadUserData() {
  QPointer self(this);
  QPointer<AppSettings> settings(_settings);
  if (!settings) co_return;
  co_await settings->loadUserData();
  if (!self || !settings) co_return;

  const std::optional<QString> token = settings->authToken();
  if (token && !token->isEmpty() && !settings->onboardingCompleted()) {
    // Only the stored preference: the loaded flag keeps its value for this run.
    PreferenceStore::instance().setBool(QString::fromLatin1(settings_keys::kOnboardingCompleted),
                                        true);
    consoleLine(QStringLiteral("[DEBUG] onboarding_completed back-filled (token exists)"));
  }

  _precacheLogos();
  // Before any page exists: pull-to-refresh lists built later watch the pointer ahead of it, so
  // drag scrolling cannot swallow their pulls.
  if (!_scrollBehavior) {
    _scrollBehavior = new DesktopScrollBehavior(this);
    _scrollBehavior->installApplicationWide();
  }
  _firstScreen = _getInitialRoute();

  connect(settings, &AppSettings::changed, this, &MyApp::_onSettingsChanged);
  FrameScheduler::addPostFrameCallback([self] {
    if (self) self->_finishLoading();
  });
  FrameScheduler::requestFrame();
}

void MyApp::_precacheLogos() {
  for (const char* key : {kLogoLight, kLogoDark}) {
    const QString name = QString::fromLatin1(key);
    QPixmap pixmap;
    if (!pixmap.load(assetPath(name))) {
      consoleLine(
          QStringLiteral("[WARNING] Failed to precache logos: Unable to load asset: \"%1\".")
              .arg(name));
      return;
    }
    QPixmapCache::insert(name, pixmap);
  }
  consoleLine(QStringLiteral("🖼️ Splash logos pre-cached"));
}

QWidget* MyApp::_getInitialRoute() const {
  const std::optional<QString> token = _settings->authToken();
  if (token && !token->isEmpty()) {
    consoleLine(QStringLiteral("[DEBUG] App Start: Token found, showing AutoLoginPage"));
    return new AutoLoginPage();
  }
  if (_settings->onboardingCompleted() || !_settings->storedAccounts().isEmpty()) {
    consoleLine(QStringLiteral("[DEBUG] App Start: No token, showing LoginPage"));
    return new LoginPage();
  }
  consoleLine(QStringLiteral("🔍 App Start: Showing Onboarding"));
  return new SplashScreen();
}

void MyApp::_finishLoading() {
  if (!_loading || !_settings) return;
  _loading = false;

  _scope = new LocalizationScope(this, AppLocalizations(_locale));
  _placeScope();
  _navigator = new Navigator();
  _navigator->setObjectName(QStringLiteral("root_navigator"));
  _navigator->setRouteFactory([this](const RouteSettings& route) { return buildRoute(route); });
  QWidget* home = _firstScreen ? _firstScreen.data() : new QWidget();
  engine::ReportFirstShownPaint(home, "[app] first content shown");
  engine::ReportFirstShownPaint(home, "[app] first screen shown");
  _navigator->setInitialPage(new KeyboardToolbar(home),
                             RouteSettings{QStringLiteral("/"), nullptr});

  // The start screen leaves; the application takes its place.
  if (auto* old = layout()->takeAt(0)) {
    if (QWidget* w = old->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete old;
  }
  layout()->addWidget(_navigator);
  _navigator->show();
  _applySettings();
  // A session the backend refused while in use has been cleared away: only the login page is
  // left, and it says why.
  QPointer<Navigator> navigator(_navigator);
  connect(&SessionEnd::instance(), &SessionEnd::ended, _navigator, [navigator] {
    if (!navigator) return;
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const RouteSettings&) { return false; });
    TopNotification::error(navigator,
                           AppLocalizations::ofOrEnglish(navigator).sessionExpiredPleaseLogin());
  });

  const bool tokenStored = _settings->authToken().has_value();
  consoleLine(QStringLiteral("[SUCCESS] User data loaded - Token available: %1")
                  .arg(tokenStored ? QStringLiteral("true") : QStringLiteral("false")));
  emit loaded();
}

void MyApp::_onSettingsChanged() {
  QPointer self(this);
  FrameScheduler::addPostFrameCallback([self] {
    if (self && !self->_loading) self->_applySettings();
  });
  FrameScheduler::requestFrame();
}

void MyApp::_applySettings() {
  if (!_settings) return;
  _applying = true;
  const Brightness before = _brightness;
  _brightness = AppThemes::brightnessFor(_settings->selectedTheme(), AppThemes::systemBrightness());
  setAutoFillBackground(true);

  // A seller's screens follow the seller's own Text Size, a driver's the driver's.
  const bool seller = _settings->userType() == QLatin1String("Business");
  _textScale = AppThemes::textScaleFactor(seller ? _settings->selectedTextSize()
                                                 : _settings->movexaTextSize());
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("Poppins"));
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(QApplication::font().pointSizeF() * _textScale);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(qRound(QApplication::font().pixelSize() * _textScale));
  }
  // One place for the page tree and the sheets and banners beside it.
  ThemeContext::applyRootTheme(this, AppThemes::palette(_brightness), font, _textScale);
  if (!_brightnessSent || before != _brightness) {
    _brightnessSent = true;
    // The window's title strip lies over this view: its glyphs follow the view's ground.
    (void)WindowManager().setBrightness(_brightness == Brightness::Dark);
  }

  const std::optional<Locale> wanted = _settings->appLocale();
  const Locale resolved = resolveLocale(wanted ? *wanted : AppSettings::platformLocale());
  setLocale(resolved.toQLocale());
  if (_scope && !(resolved == _scope->localizations().locale())) {
    _scope->setLocalizations(AppLocalizations(resolved));
  }
  _locale = resolved;

  // The root has no scope above it, so the title stays the built-in one there.
  const AppLocalizations* outer = parentWidget() ? AppLocalizations::of(parentWidget()) : nullptr;
  if (_scope && outer == &_scope->localizations()) outer = nullptr;
  _title = outer ? outer->tellumoBusiness() : QStringLiteral("Tellumo Business");
  setWindowTitle(_title);
  _applying = false;
  update();
  emit rebuilt();
}

bool MyApp::event(QEvent* event) {
  // "System" follows the desktop's light or dark switch while the program runs.
  if (event->type() == QEvent::ApplicationPaletteChange && !_loading && !_applying) {
    _onSettingsChanged();
  }
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) _placeScope();
  return QWidget::event(event);
}

void MyApp::_placeScope() {
  // Held by the window, not by this view: the sheets and pushed pages lie over the window
  // beside the view, and read their texts from the same scope as the pages under it.
  if (_scope && _scope->parent() != window()) _scope->setParent(window());
}

}  // namespace tellumo::app

#include "moc_my_app.cpp"
