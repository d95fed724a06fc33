// A session the backend refuses, at start or while a tab is in use, ends in the program's own
// window as the user's own sign-out ends it: the preference file holds nothing of the account
// (nor does a copy of it once set aside as corrupt), the real keyring holds no entry, the
// downloaded documents are gone, and only the login page is left, saying why. Needs the D-Bus
// session with an unlocked keyring that the test command provides.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include "support/test_main.h"

#include "auth/pages/login_page.h"
#include "config/api_config.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "my_app.h"
#include "secure_storage/secure_storage_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/services/session_end.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "support/devserver_fixture.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/json_text.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo;
using namespace tellumo::app;
namespace tt = tellumo::test;

namespace {

// A keyring service of this process alone, so a developer's entries are never touched.
QString refusedKeyringService() {
  return QStringLiteral("tellumo_business.session-test.%1").arg(QCoreApplication::applicationPid());
}

// The entries the keyring holds for the service, as secret-tool finds them.
bool refusedKeyringHas(const QString& service, const QString& key) {
  QProcess tool;
  tool.start("secret-tool", {"lookup", "server", service, "user", key});
  tool.waitForFinished(10000);
  return tool.exitCode() == 0;
}

// The page a navigator shows, inside whatever the stack wraps it in.
template <typename Page>
Page* refusedRoutePage(Navigator* navigator) {
  QWidget* current = navigator ? navigator->currentPage() : nullptr;
  if (!current) return nullptr;
  if (auto* page = qobject_cast<Page*>(current)) return page;
  return current->findChild<Page*>();
}

}  // namespace

class TestSessionRefused final : public QObject {
  Q_OBJECT

  QString _service;
  std::unique_ptr<engine::Engine> _engine;
  QTemporaryDir _tmp;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<QWidget> _window;
  std::unique_ptr<MyApp> _app;

  [[nodiscard]] Json preferencesOnDisk() const {
    QFile file(QDir(_prefs->path()).filePath(PreferenceStore::kFileName));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    return parseJsonValue(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  }

  void startProgram() {
    _window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _app = std::make_unique<MyApp>();
    layout->addWidget(_app.get());
    _window->resize(1400, 900);
    _window->show();
  }

 private slots:
  void initTestCase() {
    // The program's own temporary folder lies in a system temporary directory of the test's.
    QCoreApplication::setApplicationName(QStringLiteral("tellumo_session_test"));
    qputenv("TMPDIR", _tmp.path().toLocal8Bit());
    _service = refusedKeyringService();
    _engine = engine::Engine::createWithoutApplication();
    plugins::SecureStoragePluginRegisterWithService(
        _engine->GetRegistrarForPlugin(plugins::kSecureStoragePlugin), _service);
    PlatformChannels::setMessenger(_engine->messenger());
  }
  void cleanupTestCase() {
    PlatformChannels::setMessenger(nullptr);
    _engine.reset();
    QProcess::execute("secret-tool", {"clear", "server", _service});
  }
  // Every case: a fresh stand-in and preference folder, banners that leave at once.
  void init() {
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _server = std::make_unique<tt::DevServerFixture>();
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::resetForTesting();
    TopNotification::setTimeScaleForTesting(0.01);
  }
  void cleanup() {
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) delete sheet;
    _app.reset();
    _window.reset();
    TopNotification::resetForTesting();
    ApiConfig::resetForTesting();
    _config.reset();
    _server.reset();
    PreferenceStore::setDirectoryForTesting(QString());
    _prefs.reset();
  }

  void refusedSessionLeavesNothingBehind_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("inUse");  // refused while a tab is in use, else at the start
    QTest::newRow("seller, refused at the start") << "demo.seller" << false;
    QTest::newRow("seller, refused while in use") << "demo.seller" << true;
    QTest::newRow("driver, refused while in use") << "demo.driver" << true;
  }
  void refusedSessionLeavesNothingBehind() {
    QFETCH(QString, login);
    QFETCH(bool, inUse);
    const bool driver = login == QLatin1String("demo.driver");
    const std::int64_t userId = driver ? 2001 : 1001;

    // What a session of some days leaves on the machine.
    const QString token = QString::fromStdString(_server->issueToken(login.toStdString()));
    QVERIFY(!token.isEmpty());
    AppSettings& settings = AppSettings::instance();
    const auto stored = tt::waitForTask(settings.setUserData(
        driver ? "driver@tellumo.example" : "seller@tellumo.example", login, token,
        QString::number(userId), driver ? "Driver" : "Business", QStringLiteral("email")));
    QVERIFY(stored && *stored);
    QVERIFY(settings.setIsLoggedIn());
    PreferenceStore& preferences = PreferenceStore::instance();
    QVERIFY(
        preferences.setString("quick_navigation_state", "{\"shop\":\"Malmo Deli, Hamngatan 4\"}"));
    QVERIFY(preferences.setString("cached_messages", "[{\"message\":\"See you at gate 3\"}]"));
    QVERIFY(preferences.getStringList("stored_accounts").value_or(QStringList()).size() == 1);
    const SecureStorage keyring;
    QVERIFY(tt::waitForTask(keyring.write("two_factor_code", "24681357")).value_or(false));
    QVERIFY(refusedKeyringHas(_service, "auth_token"));
    // An earlier preference file, set aside as corrupt, and a downloaded receipt.
    {
      QFile aside(QDir(_prefs->path()).filePath("preferences.corrupt-20261201-101010-000.json"));
      QVERIFY(aside.open(QIODevice::WriteOnly));
      aside.write("{\"user_name\":\"demo.seller\",\"cached_messages\":");
    }
    QVERIFY(QDir().mkpath(SessionEnd::temporaryFolder()));
    const QString receipt = QDir(SessionEnd::temporaryFolder()).filePath("wallet_document_1.pdf");
    {
      QFile file(receipt);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("%PDF-1.4 receipt");
    }

    // Elsewhere the password changes: every session of the account ends at the backend.
    if (!inUse) QVERIFY(_server->sessions().revokeUser(userId) >= 1);
    const int endedBefore = SessionEnd::instance().refusalsEnded();
    startProgram();
    QTRY_VERIFY_WITH_TIMEOUT(!_app->isLoading(), 20000);
    if (inUse) {
      // Signed in, a tab of the side's own frame loads with the session.
      if (driver) {
        MovexaMainPage* frame = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(frame = refusedRoutePage<MovexaMainPage>(_app->navigator()),
                                 20000);
        QVERIFY(_server->sessions().revokeUser(userId) >= 1);
        frame->_navigateToPage(2);
      } else {
        MainNavigationPage* shell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(shell = refusedRoutePage<MainNavigationPage>(_app->navigator()),
                                 20000);
        QVERIFY(_server->sessions().revokeUser(userId) >= 1);
        shell->_onBottomNavTapped(2);
      }
      QTRY_COMPARE_WITH_TIMEOUT(SessionEnd::instance().refusalsEnded(), endedBefore + 1, 20000);
    }

    // Only the login page is left, and it says why.
    QTRY_VERIFY_WITH_TIMEOUT(refusedRoutePage<LoginPage>(_app->navigator()) != nullptr, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(_app->navigator()->depth(), 1, 5000);
    QCOMPARE(TopNotification::latestMessageForTesting(),
             QStringLiteral("Session expired - please log in again"));
    // The session in memory is over.
    QVERIFY(!settings.isLoggedIn());
    QVERIFY(!settings.authToken().has_value());
    QVERIFY(!settings.userId().has_value());
    QVERIFY(settings.storedAccounts().isEmpty());
    // Nothing of the account on the disk or in the keyring.
    const Json onDisk = preferencesOnDisk();
    QVERIFY(onDisk.is_object());
    for (const char* key :
         {"is_logged_in", "user_id", "user_name", "username", "quick_navigation_state",
          "cached_messages", "stored_accounts", "last_used_account"}) {
      QVERIFY2(!onDisk.contains(key), key);
    }
    QVERIFY(QDir(_prefs->path()).entryList({"preferences.corrupt-*"}, QDir::Files).isEmpty());
    QVERIFY(!QFile::exists(receipt));
    QVERIFY(!refusedKeyringHas(_service, "auth_token"));
    QVERIFY(!refusedKeyringHas(_service, "two_factor_code"));
  }
};

TELLUMO_TEST_MAIN(TestSessionRefused)
#include "test_session_refused.moc"
