/*
 * Takes a login through a save, a simulated restart and a logout, with the token going through the
 * secure-storage plug-in into the desktop keyring. The engine supplies the plug-in and the
 * messenger, and secret-tool looks into the keyring from outside, so the plug-in is not its own
 * witness.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "secure_storage/secure_storage_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
// Qualified: a bare call would also find QCoro's own waitFor by argument lookup.
namespace tt = tellumo::test;

namespace {

// A keyring service of this process alone, so a developer's entries are never touched.
QString testService() {
  return QStringLiteral("tellumo_business.settings-test.%1")
      .arg(QCoreApplication::applicationPid());
}

// Finds an entry by the attributes "server" and "user"; a non-zero exit of the tool is taken as no
// entry.
std::optional<QString> keyringLookup(const QString& service, const QString& key) {
  QProcess tool;
  tool.start("secret-tool", {"lookup", "server", service, "user", key});
  tool.waitForFinished(10000);
  if (tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

// The session through the real secure-storage plug-in and the desktop keyring;
// needs the D-Bus session with an unlocked keyring that the test command provides.
class TestAppSettingsKeyring final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void sessionSurvivesRestartThroughKeyring();

 private:
  QString _service;
  QTemporaryDir _dir;
  std::unique_ptr<tellumo::engine::Engine> _engine;
};

void TestAppSettingsKeyring::initTestCase() {
  QVERIFY(_dir.isValid());
  _service = testService();
  _engine = tellumo::engine::Engine::createWithoutApplication();
  tellumo::plugins::SecureStoragePluginRegisterWithService(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kSecureStoragePlugin), _service);
  // Connected once the plug-in is registered, so secure-storage calls find a handler.
  PlatformChannels::setMessenger(_engine->messenger());
  PreferenceStore::setDirectoryForTesting(_dir.path());
}

void TestAppSettingsKeyring::cleanupTestCase() {
  // Must run while the messenger is still set, because the deletion itself travels through the
  // plug-in.
  SecureStorage storage;
  (void)tt::waitForTask(storage.deleteAll());
  // Cleared before the engine that owns the messenger goes away, so no dangling pointer remains.
  PlatformChannels::setMessenger(nullptr);
  _engine.reset();
  QProcess::execute("secret-tool", {"clear", "server", _service});
  PreferenceStore::setDirectoryForTesting({});
}

void TestAppSettingsKeyring::sessionSurvivesRestartThroughKeyring() {
  const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJ1c2VybmFtZSI6ImtleXJpbmcifQ.c2ln");
  {
    // The inner scope ends this object, so the restarted one cannot inherit a token from its
    // memory.
    AppSettings settings;
    QVERIFY(settings.setIsLoggedIn());
    QVERIFY(tt::waitForTask(settings.setUserData("k@example.com", "K", token, "9", "Business"))
                .value_or(false));
  }
  QCOMPARE(keyringLookup(_service, "auth_token"), std::optional<QString>(token));
  // The token belongs in the keyring alone and must not reach the preference file as well.
  QVERIFY(!PreferenceStore(_dir.path()).containsKey("auth_token"));

  // The shared store outlives the scope above; reloading drops what it held in memory.
  PreferenceStore::instance().reload();
  AppSettings restarted;
  QVERIFY(tt::waitForTask(restarted.loadUserData()));
  QCOMPARE(restarted.authToken(), std::optional<QString>(token));
  QCOMPARE(PreferenceStore::instance().getString("username"), std::optional<QString>("keyring"));

  QCOMPARE(tt::waitForTask(restarted.logout()), std::optional<bool>(true));
  QCOMPARE(keyringLookup(_service, "auth_token"), std::nullopt);
}

namespace {
// The engine is created without an application, so this function owns it; declared first, it
// outlives the suite.
int runKeyringSettingsSuite(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TestAppSettingsKeyring suite;
  return QTest::qExec(&suite, argc, argv);
}
}  // namespace
TELLUMO_TEST_ENTRY(runKeyringSettingsSuite)

#include "test_app_settings_keyring.moc"
