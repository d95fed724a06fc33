// The Home dashboard over the real secure store: the token is read from the desktop keyring at
// each load, and a rejected session removes it from there. Needs the D-Bus session with an
// unlocked keyring that the test command provides.
#include <QProcess>
#include <QTest>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/business_home_page/business_home_page.h"
#include "secure_storage/secure_storage_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/secure_storage_client.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// A keyring service of this process alone, so a developer's entries are never touched.
QString homeKeyringService() {
  return QStringLiteral("tellumo_business.home-test.%1").arg(QCoreApplication::applicationPid());
}

std::optional<QString> homeKeyringLookup(const QString& service, const QString& key) {
  QProcess tool;
  tool.start("secret-tool", {"lookup", "server", service, "user", key});
  tool.waitForFinished(10000);
  if (tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

class TestHomeKeyring final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void rejectedSessionLeavesTheKeyring();

 private:
  QString _service;
  std::unique_ptr<engine::Engine> _engine;
};

void TestHomeKeyring::initTestCase() {
  _service = homeKeyringService();
  _engine = engine::Engine::createWithoutApplication();
  plugins::SecureStoragePluginRegisterWithService(
      _engine->GetRegistrarForPlugin(plugins::kSecureStoragePlugin), _service);
}

void TestHomeKeyring::cleanupTestCase() {
  PlatformChannels::setMessenger(nullptr);
  _engine.reset();
  QProcess::execute("secret-tool", {"clear", "server", _service});
}

void TestHomeKeyring::rejectedSessionLeavesTheKeyring() {
  SellerEnvironment env(false);
  // The real store in place of the fake one.
  PlatformChannels::setMessenger(_engine->messenger());
  const SecureStorage storage;
  QVERIFY(waitForTask(storage.write(QStringLiteral("auth_token"), env.token)).value_or(false));
  QCOMPARE(homeKeyringLookup(_service, "auth_token"), std::optional<QString>(env.token));

  BusinessWindow window;
  auto* page = window.host(new BusinessHomePage());
  QTRY_COMPARE_WITH_TIMEOUT(page->loadsFinished(), 1, 10000);
  QCOMPARE(page->count("total_orders"), 6);
  QVERIFY(env.requestsTo("/api/business/stats").back().authorization);

  env.server.server().setFault("/api/business/products/top", devserver::Fault{.status = 403});
  QVERIFY(waitForTask(page->_loadDashboardData()));
  QCOMPARE(homeKeyringLookup(_service, "auth_token"), std::nullopt);
  QCOMPARE(currentBannerText(), QStringLiteral("Session Expired Please Sign In Again"));
  QCOMPARE(page->count("total_orders"), 6);

  // Read at the moment of each request: the next load goes without a token.
  env.server.server().clearFaults();
  QVERIFY(waitForTask(page->_loadDashboardData()));
  QVERIFY(!env.requestsTo("/api/business/stats").back().authorization);
}

namespace {
int runHomeKeyringSuite(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TestHomeKeyring suite;
  return QTest::qExec(&suite, argc, argv);
}
}  // namespace
TELLUMO_TEST_ENTRY(runHomeKeyringSuite)

#include "test_home_keyring.moc"
