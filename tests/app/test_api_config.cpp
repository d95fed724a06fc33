#include <QTcpServer>
#include <QTest>

#include "config/api_config.h"
#include "support/devserver_fixture.h"
#include "support/task_wait.h"
#include "support/test_config.h"

using namespace tellumo;
using tellumo::app::ApiConfig;

namespace {

QStringList gLines;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) { gLines << message; }

int countStarting(const QString& prefix) {
  int n = 0;
  for (const QString& line : gLines) n += line.startsWith(prefix) ? 1 : 0;
  return n;
}

// A loopback port with nobody listening.
QString closedPort() {
  QTcpServer server;
  (void)server.listen(QHostAddress::LocalHost, 0);
  return QString("http://127.0.0.1:%1").arg(server.serverPort());
}

}  // namespace

class TestApiConfig final : public QObject {
  Q_OBJECT

  QtMessageHandler _previous = nullptr;

  Json candidates(const QString& first, const QString& second, const QStringList& dev = {}) {
    Json json = Json::object();
    json["default_backend_url"] = first.toStdString();
    json["second_backend_url"] = second.toStdString();
    Json list = Json::array();
    for (const QString& url : dev) list.push_back(url.toStdString());
    json["development_backend_urls"] = list;
    return json;
  }

 private slots:
  // Every case starts undiscovered with an empty console.
  void init() {
    ApiConfig::resetForTesting();
    ApiConfig::setProbeTimeoutMs(5000);
    gLines.clear();
    _previous = qInstallMessageHandler(capture);
  }
  void cleanup() { qInstallMessageHandler(_previous); }

  void firstHealthyCandidateWins() {
    test::DevServerFixture a, b;
    test::TestConfig config(a.baseUrl(), candidates(a.baseUrl(), b.baseUrl()));
    QCOMPARE(ApiConfig::baseUrl(), a.baseUrl());  // before discovery: the default
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking()));
    QCOMPARE(ApiConfig::baseUrl(), a.baseUrl());
    QCOMPARE(b.server().requestCount("/api/health"), 0);
    QVERIFY(gLines.contains("✅ Successfully connected to: " + a.baseUrl()));
    QVERIFY(gLines.contains("🌐 Active backend URL CONFIRMED: " + a.baseUrl()));
    QVERIFY(gLines.contains(QString(42, '=')));
    // The health body is longer than 50 characters: cut, with an ellipsis.
    const auto body = std::find_if(gLines.begin(), gLines.end(),
                                   [](const QString& l) { return l.startsWith("📡 Response body: "); });
    QVERIFY(body != gLines.end());
    QCOMPARE(body->mid(QString("📡 Response body: ").size()).size(), 53);
    QVERIFY(body->endsWith("..."));
  }

  void badStatusMovesOnToTheNext() {
    test::DevServerFixture a, b;
    a.server().setFault("/api/health", {.status = 503});
    test::TestConfig config(a.baseUrl(), candidates(a.baseUrl(), b.baseUrl()));
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking()));
    QCOMPARE(ApiConfig::baseUrl(), b.baseUrl());
    QCOMPARE(countStarting("📡 Response from "), 2);
    QVERIFY(gLines.contains("❌ Bad response from " + a.baseUrl() + ": 503"));
  }

  void unreachableAndSlowCandidatesFallBack() {
    test::DevServerFixture slow;
    slow.server().setFault("/api/health", {.delayMs = 1500});
    const QString closed = closedPort();
    test::TestConfig config(slow.baseUrl(),
                            candidates(slow.baseUrl(), closed, {"", "", slow.baseUrl(), ""}));
    ApiConfig::setProbeTimeoutMs(300);
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking(), 20000));
    QCOMPARE(ApiConfig::baseUrl(), slow.baseUrl());
    // Empty development entries are skipped, not probed.
    QCOMPARE(countStarting("🧪 Testing connection to "), 3);
    QCOMPARE(countStarting("⏱️ Connection to " + slow.baseUrl() + " timed out"), 2);
    QVERIFY(gLines.contains("❌ Failed to connect to " + slow.baseUrl() + ": Timeout"));
    QCOMPARE(countStarting("❌ Failed to connect to " + closed + ": "), 1);
    QVERIFY(gLines.contains("⚠️ All health checks failed - using fallback: " + slow.baseUrl()));
    QCOMPARE(gLines.last(), QString(42, '='));
  }
};

QTEST_GUILESS_MAIN(TestApiConfig)
#include "test_api_config.moc"
