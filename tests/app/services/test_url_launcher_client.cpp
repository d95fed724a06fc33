// The launcher's in-app mode: the program's own viewer, which shows no address, takes only what
// the backend itself serves and the product's own pages; every other page (a chat partner's
// link above all) goes to the desktop's browser.
#include <QTest>
#include "support/test_main.h"

#include "config/api_config.h"
#include "shared/platform/url_launcher_client.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;

namespace {

// Nothing listens there: the fake plug-in host only records what it was asked to open.
const QString kBackend = QStringLiteral("http://127.0.0.1:3170");

}  // namespace

class TestUrlLauncherClient final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<tt::TestConfig> _config;

 private slots:
  // Every case: a fresh plug-in host with a web view, the backend discovered, hosted
  // object store and product pages on origins of their own.
  void init() {
    _host = std::make_unique<tt::FakePluginHost>();
    _host->setWebViewAvailable(true);
    _config = std::make_unique<tt::TestConfig>(
        kBackend, Json{{"object_store_url", "https://storage.tellumo.example"},
                       {"second_object_store_url", "https://uploads.storage.tellumo.example"},
                       {"legal_pages_url", "https://www.tellumo.example"},
                       {"help_url", "https://help.tellumo.example"}});
    ApiConfig::setBaseUrlForTesting(kBackend);
  }
  void cleanup() {
    ApiConfig::resetForTesting();
    _config.reset();
    _host.reset();
  }

  void inAppLinksOpenInTheViewerOnlyOnOwnOrigins_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("viewer");
    QTest::newRow("a partner's page") << "https://evil.example/x" << false;
    QTest::newRow("a partner's page over plain http") << "http://evil.example/login" << false;
    QTest::newRow("a look-alike of the backend's host")
        << "http://127.0.0.1.evil.example:3170/uploads/x.pdf" << false;
    QTest::newRow("the backend's host on another port")
        << "http://127.0.0.1:3171/uploads/x.pdf" << false;
    QTest::newRow("the backend's origin with credentials")
        << "http://someone@127.0.0.1:3170/uploads/x.pdf" << false;
    QTest::newRow("the object store over plain http")
        << "http://storage.tellumo.example/tellumo-uploads/x.pdf" << false;
    QTest::newRow("the backend's upload") << kBackend + "/uploads/chat/x.pdf" << true;
    QTest::newRow("the object store")
        << "https://storage.tellumo.example/tellumo-uploads/x.pdf" << true;
    QTest::newRow("the second object store")
        << "https://uploads.storage.tellumo.example/x.png" << true;
    QTest::newRow("the legal pages") << "https://www.tellumo.example/us/us_legal_app#terms" << true;
    QTest::newRow("the help pages") << "https://help.tellumo.example/us/us_help" << true;
  }
  void inAppLinksOpenInTheViewerOnlyOnOwnOrigins() {
    QFETCH(QString, url);
    QFETCH(bool, viewer);
    const UrlLauncher launcher;
    const auto opened = tt::waitForTask(launcher.launch(url, UrlLauncher::Mode::InAppWebView));
    QVERIFY(opened.has_value() && *opened);
    QCOMPARE(_host->browsedUrls(), viewer ? QStringList{url} : QStringList{});
    QCOMPARE(_host->launchedUrls(), viewer ? QStringList{} : QStringList{url});
    if (!viewer) {
      // The browser is asked for as the external application, never as an in-app view.
      const auto calls = _host->callsOn(tellumo::plugins::kUrlLauncherChannel);
      QVERIFY(!calls.empty());
      QCOMPARE(calls.back().arguments.value("mode", std::string()),
               std::string("externalApplication"));
    }
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestUrlLauncherClient)
#include "test_url_launcher_client.moc"
