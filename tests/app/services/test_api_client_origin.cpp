// The session's bearer token reaches the backend's own origin and no other, whatever the path
// or redirect: a recording server on another loopback port must never see a request.
#include <httplib.h>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include "support/test_main.h"

#include "config/api_config.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/http_test_server.h"
#include "support/task_wait.h"
#include "support/test_config.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// One request as a server received it. The host is the raw Host header text, so the same machine
// under another name counts as a different host.
struct OriginSeenRequest {
  std::string host;
  std::string path;
  std::string authorization;
};

// What reached a server, from its own threads.
class OriginRequestLog {
 public:
  void add(OriginSeenRequest request) {
    std::lock_guard lock(_mutex);
    _requests.push_back(std::move(request));
  }
  // Returns a copy made under the lock, so a test can loop over it while server threads may still
  // be adding.
  std::vector<OriginSeenRequest> all() {
    std::lock_guard lock(_mutex);
    return _requests;
  }
  void clear() {
    std::lock_guard lock(_mutex);
    _requests.clear();
  }

 private:
  std::mutex _mutex;
  std::vector<OriginSeenRequest> _requests;
};

// Kept at file scope because the route handler that fills it is a plain function without captures.
// It outlives single cases, so init() empties it.
OriginRequestLog gOriginBackendSaw;
QStringList gOriginConsole;

void originCapture(QtMsgType, const QMessageLogContext&, const QString& message) {
  gOriginConsole << message;
}

// Matches on the start of the line only, since what follows the prefix differs from case to case.
int originLinesStarting(const QString& prefix) {
  return static_cast<int>(std::count_if(gOriginConsole.begin(), gOriginConsole.end(),
                                        [&](const QString& l) { return l.startsWith(prefix); }));
}

// Every path the stand-in has no route for: records who it was addressed to.
ds::Reply originRecordAnything(const ds::Request& request, ds::DevState&) {
  gOriginBackendSaw.add({request.header("Host"), request.path, request.header("Authorization")});
  return ds::ok();
}

// A same-host redirect to wherever the query says.
ds::Reply originRedirect(const ds::Request& request, ds::DevState&) {
  ds::Reply reply = ds::rawReply(302, "text/plain", "moved");
  // Without a "to" value the redirect points at "/". This handler records nothing, so the backend
  // log holds only requests that reached the catch-all route.
  reply.headers.emplace_back("Location", request.queryValue("to").value_or("/"));
  return reply;
}

const QString kOriginRefused = QStringLiteral("⛔ ApiClient: request not sent: ");

}  // namespace

// Runs two loopback servers on different ports: the backend, which may receive the token, and a
// second one that must stay untouched. Both live for the whole run, while the preferences, plug-in
// host and session are rebuilt for each case.
class TestApiClientOrigin final : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<tt::DevServerFixture> _backend;
  std::unique_ptr<tt::TestConfig> _config;
  // Another server on loopback: it must never see anything.
  httplib::Server _other;
  std::thread _otherThread;
  OriginRequestLog _otherSaw;
  int _otherPort = 0;
  QString _token;
  QtMessageHandler _previous = nullptr;

  // Host and port in the form a Host header has them. The port is known only after initTestCase()
  // has bound the other server.
  QString otherAuthority() const { return QStringLiteral("127.0.0.1:%1").arg(_otherPort); }
  QString backendAuthority() const {
    return QStringLiteral("127.0.0.1:%1").arg(_backend->server().port());
  }

  // Nothing at the other server; at the backend only requests addressed to it.
  void checkNothingLeft() {
    QVERIFY(_otherSaw.all().empty());
    for (const OriginSeenRequest& seen : gOriginBackendSaw.all()) {
      // Compared as text: a request sent to localhost on the same port would reach this server and
      // still fail here.
      QCOMPARE(QString::fromStdString(seen.host), backendAuthority());
    }
    // The token must not leak into the log either, whether the request was sent or refused.
    for (const QString& line : gOriginConsole) QVERIFY2(!line.contains(_token), qPrintable(line));
  }

 private slots:
  void initTestCase() {
    _backend = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_backend->isRunning());
    _config = std::make_unique<tt::TestConfig>(_backend->baseUrl());
    for (ds::Method method : {ds::Method::Get, ds::Method::Post, ds::Method::Patch}) {
      _backend->server().router().add(method, "/*rest", {.access = ds::Access::Public},
                                      &originRecordAnything);
    }
    // This path has to win over the catch-all above: the "same origin" row expects exactly one
    // recorded request, the landing page, and not the redirect that led to it.
    _backend->server().router().get("/api/test/redirect", {.access = ds::Access::Public},
                                    &originRedirect);

    const httplib::Server::Handler record = [this](const httplib::Request& request,
                                                   httplib::Response& response) {
      _otherSaw.add({request.get_header_value("Host"), request.path,
                     request.get_header_value("Authorization")});
      response.set_content("{}", "application/json");
    };
    _other.Get(".*", record);
    _other.Post(".*", record);
    _other.Patch(".*", record);
    // Idle kept-alive connections are dropped after one second, so they don't hold up stop() and
    // the join at the end.
    _other.set_keep_alive_timeout(1);
    // Binding before the thread starts gives the port at once, and connections can queue from then
    // on. A failed bind gives no positive port.
    _otherPort = _other.bind_to_any_port("127.0.0.1");
    QVERIFY(_otherPort > 0);
    _otherThread = tt::serveInBackground(_other);
  }
  void cleanupTestCase() {
    // Cached client connections are closed before either server goes down. The configuration was
    // built from the backend's URL, so it is released before the backend.
    backendNetwork().clearConnectionCache();
    _other.stop();
    if (_otherThread.joinable()) _otherThread.join();
    _config.reset();
    _backend.reset();
  }
  // Every case: signed in with a real session, the stand-in as the discovered backend,
  // nothing recorded, an empty console.
  void init() {
    // The preference directory and the plug-in host have to be in place before setUserData() below
    // stores the session.
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _host = std::make_unique<tt::FakePluginHost>();
    ApiConfig::setBaseUrlForTesting(_backend->baseUrl());
    _token = QString::fromStdString(_backend->issueToken("demo.seller"));
    const auto stored = tt::waitForTask(AppSettings::instance().setUserData(
        "seller@tellumo.example", "demo.seller", _token, "1001", "Business"));
    QVERIFY(stored && *stored);
    // The logs are emptied and the message handler installed only after sign-in, so nothing the
    // setup sends or prints counts towards a case.
    gOriginBackendSaw.clear();
    _otherSaw.clear();
    gOriginConsole.clear();
    _previous = qInstallMessageHandler(originCapture);
  }
  void cleanup() {
    qInstallMessageHandler(_previous);
    // Logout runs while the host and the temporary directory still exist; they are released only
    // afterwards.
    QVERIFY(tt::waitForTask(AppSettings::instance().logout()));
    ApiConfig::resetForTesting();
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    _prefs.reset();
  }

  void pathsCannotMoveTheRequest_data() {
    QTest::addColumn<QString>("path");  // %1: the other server's host and port
    QTest::addColumn<bool>("otherBase");
    QTest::addColumn<bool>("sent");
    QTest::newRow("@ before the first /") << "@%1/stolen" << false << false;
    QTest::newRow("//host/x") << "//%1/x" << false << false;
    QTest::newRow("\\\\host") << "\\\\%1\\x" << false << false;
    QTest::newRow("a URL as the path") << "http://%1/x" << false << false;
    // Filling in the address leaves the %2F parts alone, because arg() replaces only the
    // lowest-numbered marker, here %1.
    QTest::newRow("%2F%2Fhost") << "%2F%2F%1/x" << false << false;
    QTest::newRow("no leading /") << "api/x" << false << false;
    QTest::newRow("? in the path") << "/api/test/origin?next=http:%1" << false << false;
    QTest::newRow("# in the path") << "/api/test/origin#@%1/x" << false << false;
    // The prefix has 17 characters, so with kMaxPathLength more the path is over the limit
    // whatever the port.
    QTest::newRow("very long path")
        << "/api/test/origin/" + QString(ApiClient::kMaxPathLength, QLatin1Char('a')) + "@%1/x"
        << false << false;
    // The path is harmless here; only the base URL is foreign, and that alone must be enough for a
    // refusal.
    QTest::newRow("another server as the base") << "/api/test/origin" << true << false;
    // Inside a path that begins with "/", these are only characters of the path.
    QTest::newRow("/%2F%2Fhost stays a path") << "/api/test/origin/%2F%2F%1/x" << false << true;
    // The first "/" has already ended the host part, so a later @ is plain path text.
    QTest::newRow("@ after the first /") << "/api/test/origin/x@%1/y" << false << true;
    QTest::newRow("long path within the limit")
        << "/api/test/origin/" + QString(4000, QLatin1Char('a')) << false << true;
  }
  void pathsCannotMoveTheRequest() {
    QFETCH(QString, path);
    QFETCH(bool, otherBase);
    QFETCH(bool, sent);
    ApiRequest request;
    request.method = "POST";
    // arg() is called only when there is a marker, since it prints a warning for a string without
    // one and the console is being captured.
    request.path = path.contains("%1") ? path.arg(otherAuthority()) : path;
    if (otherBase) request.baseUrl = "http://" + otherAuthority();
    request.body = Json{{"secret", "kept"}};
    request.timeoutMs = 5000;
    const auto reply = tt::waitForTask(ApiClient::send(request));
    QVERIFY(reply);
    checkNothingLeft();
    const std::vector<OriginSeenRequest> seen = gOriginBackendSaw.all();
    if (sent) {
      QCOMPARE(reply->status, 200);
      QVERIFY(reply->signedIn);
      // One request, not two: the call is neither repeated nor split, and it carries the session's
      // token.
      QCOMPARE(seen.size(), std::size_t(1));
      QCOMPARE(QString::fromStdString(seen[0].authorization), "Bearer " + _token);
      QCOMPARE(originLinesStarting(kOriginRefused), 0);
    } else {
      // Status 0 alone could also be a time-out, so the timedOut flag and the error text are
      // checked to show that the client itself refused.
      QCOMPARE(reply->status, 0);
      QVERIFY(!reply->timedOut);
      QVERIFY2(reply->error.startsWith("Request refused: "), qPrintable(reply->error));
      QVERIFY(!reply->signedIn);
      QVERIFY(seen.empty());
      QCOMPARE(originLinesStarting(kOriginRefused), 1);
    }
  }

  void redirectsStayOnTheBackend_data() {
    QTest::addColumn<QString>("to");  // %1: the other server, %2: the backend's port
    QTest::addColumn<bool>("followed");
    QTest::newRow("same origin") << "/api/test/origin/landed" << true;
    QTest::newRow("another server") << "http://%1/stolen" << false;
    // The same server and port, but the origin is compared by host name, so localhost does not
    // match 127.0.0.1.
    QTest::newRow("the backend by another name") << "http://localhost:%2/x" << false;
    QTest::newRow("protocol-relative") << "//%1/stolen" << false;
  }
  void redirectsStayOnTheBackend() {
    QFETCH(QString, to);
    QFETCH(bool, followed);
    QUrlQuery query;
    // Each row has at most one kind of marker. In a row with only %2, that is the lowest marker
    // left, so a single arg() fills it with the backend's port.
    query.addQueryItem("to", to.contains("%1")   ? to.arg(otherAuthority())
                             : to.contains("%2") ? to.arg(_backend->server().port())
                                                 : to);
    const auto reply = tt::waitForTask(ApiClient::get("/api/test/redirect", query));
    QVERIFY(reply);
    checkNothingLeft();
    const std::vector<OriginSeenRequest> seen = gOriginBackendSaw.all();
    if (followed) {
      // The caller sees the landing page's 200, not the 302 in between.
      QCOMPARE(reply->status, 200);
      QCOMPARE(seen.size(), std::size_t(1));
      QCOMPARE(seen[0].path, std::string("/api/test/origin/landed"));
      QCOMPARE(QString::fromStdString(seen[0].authorization), "Bearer " + _token);
    } else {
      QCOMPARE(reply->status, 0);
      QCOMPARE(reply->error, "Request refused: a redirect left the backend's origin");
      // The redirect route leaves no record, so an empty log means the second request was never
      // made.
      QVERIFY(seen.empty());
      QCOMPARE(originLinesStarting("⛔ Redirect from "), 1);
    }
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestApiClientOrigin)
#include "test_api_client_origin.moc"
