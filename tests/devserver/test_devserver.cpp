// The stand-in's request pipeline over real HTTP on loopback: routing, bodies, handler
// failures, injected faults, stopping and the request log.
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <mutex>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::devserver;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {

Json errorBody(const char* text) {
  Json body = Json::object();
  body["success"] = false;
  body["error"] = text;
  return body;
}

}  // namespace

class TestDevServer final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanupTestCase();

  void healthAnswersTheProbe();
  void unknownPathsAnswerJson404_data();
  void unknownPathsAnswerJson404();
  void malformedBodiesAreRefusedBeforeTheHandler_data();
  void malformedBodiesAreRefusedBeforeTheHandler();
  void acceptedBodiesReachTheHandler_data();
  void acceptedBodiesReachTheHandler();
  void routesMatchBySpecificityAndDecodeSegments_data();
  void routesMatchBySpecificityAndDecodeSegments();
  void aRouteIsRegisteredOnce();
  void handlerFailuresAnswerJsonAndKeepServing_data();
  void handlerFailuresAnswerJsonAndKeepServing();

  void statusFaultsFollowSkipAndTimes_data();
  void statusFaultsFollowSkipAndTimes();
  void delayFaultSlowsOnlyItsPath();
  void truncatedBodyIsCompleteHttpButBrokenJson();
  void droppedConnectionFailsTheRequest();
  void replacedBodyIsAnHtmlPage();
  void faultByRoutePatternCoversEveryMatchingPath();
  void faultForEveryRouteYieldsToARoutesOwn();

  void logHasOneLinePerRequestAndNoSecrets();
  void listensOnLoopbackOnly();
  void takenPortIsAnError();
  void stopCutsInjectedDelaysAndIdleConnections();

 private:
  [[nodiscard]] QUrl url(const QString& path) const { return _fixture->url(path); }
  [[nodiscard]] QStringList logLines();

  std::unique_ptr<DevServerFixture> _fixture;
  std::unique_ptr<HttpProbe> _http;
  std::atomic<int> _handlerCalls{0};
  std::mutex _logMutex;
  QStringList _log;
};

void TestDevServer::initTestCase() {
  DevServerOptions options;
  options.log = [this](std::string_view line) {
    std::lock_guard lock(_logMutex);
    _log.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
  };
  _fixture = std::make_unique<DevServerFixture>(options);
  QVERIFY2(_fixture->isRunning(), qPrintable(_fixture->error()));
  _http = std::make_unique<HttpProbe>();

  Router& router = _fixture->server().router();
  auto echo = [this](const Request& request, DevState&) {
    ++_handlerCalls;
    Json body = Json::object();
    body["method"] = request.method;
    body["body"] = request.body;
    return ok(std::move(body));
  };
  router.post("/test/strict", {.access = Access::Public, .body = BodyRule::Required}, echo);
  router.put("/test/strict", {.access = Access::Public, .body = BodyRule::Required}, echo);
  router.patch("/test/strict", {.access = Access::Public, .body = BodyRule::Required}, echo);
  router.del("/test/strict", {.access = Access::Public, .body = BodyRule::Required}, echo);
  router.post("/test/loose", {.access = Access::Public}, echo);
  router.del("/test/loose", {.access = Access::Public}, echo);

  auto params = [](const Request& request, DevState&) {
    Json body = Json::object();
    for (const auto& [name, value] : request.params) body["params"][name] = value;
    for (const auto& [name, value] : request.query) body["query"][name] = value;
    return ok(std::move(body));
  };
  // The parameter route first: the literal one must still win for its own path.
  router.get("/test/items/:id", {.access = Access::Public}, params);
  router.get("/test/items/special", {.access = Access::Public}, [](const Request&, DevState&) {
    return ok(Json{{"special", true}});
  });
  router.get("/test/files/*path", {.access = Access::Public}, params);
  router.get("/test/items/:id/parts/:part", {.access = Access::Public}, params);

  router.get("/test/throw/std", {.access = Access::Public},
             [](const Request&, DevState&) -> Reply { throw std::runtime_error("boom"); });
  router.get("/test/throw/json", {.access = Access::Public}, [](const Request& r, DevState&) {
    return ok(Json{{"x", r.body.at("missing")}});
  });
  router.get("/test/throw/other", {.access = Access::Public},
             [](const Request&, DevState&) -> Reply { throw 42; });
  router.get(
      "/test/throw/http", {.access = Access::Public},
      [](const Request&, DevState&) -> Reply { throw HttpError(422, "Field email is required"); });
  router.post("/test/reset/:resetToken", {.access = Access::Public},
              [](const Request&, DevState&) { return ok(); });
}

// Every test starts without faults, with an empty request log and no counted calls.
void TestDevServer::init() {
  _fixture->server().clearFaults();
  _handlerCalls = 0;
  std::lock_guard lock(_logMutex);
  _log.clear();
}

void TestDevServer::cleanupTestCase() {
  // The client side first, so stop() finds no idle connection to wait for.
  _http.reset();
  _fixture.reset();
}

QStringList TestDevServer::logLines() {
  std::lock_guard lock(_logMutex);
  return _log;
}

void TestDevServer::healthAnswersTheProbe() {
  // The client probes with a Content-Type but no body.
  const HttpResult result = _http->get(url("/api/health"), {{"Content-Type", "application/json"}});
  QVERIFY(result.finished);
  QCOMPARE(result.status, 200);
  QVERIFY(result.contentType.startsWith("application/json"));
  QCOMPARE(result.body,
           QByteArray(R"({"status":"ok","success":true,"service":"tellumo-devserver"})"));
}

void TestDevServer::unknownPathsAnswerJson404_data() {
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("unknown GET") << QByteArray("GET") << "/api/nothing" << QByteArray();
  QTest::newRow("unknown POST with body")
      << QByteArray("POST") << "/api/nothing" << QByteArray(R"({"a":1})");
  QTest::newRow("unknown POST with malformed body")
      << QByteArray("POST") << "/api/nothing" << QByteArray("{oops");
  QTest::newRow("root") << QByteArray("GET") << "/" << QByteArray();
  QTest::newRow("known path, other method") << QByteArray("POST") << "/api/health" << QByteArray();
  QTest::newRow("longer than a route") << QByteArray("GET") << "/api/health/extra" << QByteArray();
  QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << "/api/health" << QByteArray();
}

void TestDevServer::unknownPathsAnswerJson404() {
  QFETCH(QByteArray, method);
  QFETCH(QString, path);
  QFETCH(QByteArray, body);
  const HttpResult result =
      _http->send(method, url(path), body, {{"Content-Type", "application/json"}});
  QCOMPARE(result.status, 404);
  QCOMPARE(result.json(), errorBody("Not found"));
}

void TestDevServer::malformedBodiesAreRefusedBeforeTheHandler_data() {
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("error");
  const QByteArray json = "application/json";
  QTest::newRow("truncated") << QByteArray("POST") << json
                             << QByteArray(R"({"email":"a@b.example","password":"x)")
                             << "Malformed JSON body";
  QTest::newRow("not JSON") << QByteArray("PUT") << json << QByteArray("email=a&password=b")
                            << "Malformed JSON body";
  QTest::newRow("trailing garbage")
      << QByteArray("PATCH") << json << QByteArray(R"({"a":1} x)") << "Malformed JSON body";
  QTest::newRow("whitespace only")
      << QByteArray("POST") << json << QByteArray("  \n") << "Malformed JSON body";
  QTest::newRow("bad UTF-8 string")
      << QByteArray("POST") << json << QByteArray("{\"name\":\"\xff\xfe\"}")
      << "Malformed JSON body";
  QTest::newRow("array") << QByteArray("DELETE") << json << QByteArray("[1,2]")
                         << "JSON body must be an object";
  QTest::newRow("scalar") << QByteArray("POST") << json << QByteArray(R"("text")")
                          << "JSON body must be an object";
  QTest::newRow("empty, content type JSON")
      << QByteArray("POST") << json << QByteArray() << "Request body is required";
  QTest::newRow("json with charset, malformed")
      << QByteArray("POST") << QByteArray("application/json; charset=utf-8")
      << QByteArray("{\"a\":") << "Malformed JSON body";
  QTest::newRow("form where JSON is required")
      << QByteArray("POST") << QByteArray("application/x-www-form-urlencoded") << QByteArray("a=1")
      << "Expected a JSON body";
}

void TestDevServer::malformedBodiesAreRefusedBeforeTheHandler() {
  QFETCH(QByteArray, method);
  QFETCH(QByteArray, contentType);
  QFETCH(QByteArray, body);
  QFETCH(QString, error);
  const HttpResult result =
      _http->send(method, url("/test/strict"), body, {{"Content-Type", contentType}});
  QCOMPARE(result.status, 400);
  QCOMPARE(result.json(), errorBody(error.toUtf8().constData()));
  QCOMPARE(_handlerCalls.load(), 0);
}

void TestDevServer::acceptedBodiesReachTheHandler_data() {
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QByteArray>("seen");
  // Sign-out and similar calls post with a Content-Type and no body at all.
  QTest::newRow("no body where optional")
      << QByteArray("POST") << "/test/loose" << QByteArray("application/json") << QByteArray()
      << QByteArray("null");
  QTest::newRow("DELETE without body")
      << QByteArray("DELETE") << "/test/loose" << QByteArray("application/json") << QByteArray()
      << QByteArray("null");
  QTest::newRow("object, order and reals kept")
      << QByteArray("POST") << "/test/strict" << QByteArray("application/json")
      << QByteArray(R"({"z":1,"a":25.0,"m":[true,null]})")
      << QByteArray(R"({"z":1,"a":25.0,"m":[true,null]})");
  QTest::newRow("charset parameter")
      << QByteArray("PUT") << "/test/strict" << QByteArray("Application/JSON; charset=utf-8")
      << QByteArray(R"({"a":"ü"})") << QByteArray(R"({"a":"ü"})");
  QTest::newRow("+json media type")
      << QByteArray("PATCH") << "/test/strict" << QByteArray("application/merge-patch+json")
      << QByteArray(R"({"a":null})") << QByteArray(R"({"a":null})");
  QTest::newRow("upload left to the handler")
      << QByteArray("POST") << "/test/loose" << QByteArray("application/octet-stream")
      << QByteArray("\x89PNG{not json") << QByteArray("null");
}

void TestDevServer::acceptedBodiesReachTheHandler() {
  QFETCH(QByteArray, method);
  QFETCH(QString, path);
  QFETCH(QByteArray, contentType);
  QFETCH(QByteArray, body);
  QFETCH(QByteArray, seen);
  const HttpResult result = _http->send(method, url(path), body, {{"Content-Type", contentType}});
  QCOMPARE(result.status, 200);
  Json reply = result.json();
  QVERIFY(!reply.is_discarded());
  QCOMPARE(reply.value("success", false), true);
  QCOMPARE(QByteArray::fromStdString(reply["body"].dump()), seen);
  QCOMPARE(_handlerCalls.load(), 1);
}

void TestDevServer::routesMatchBySpecificityAndDecodeSegments_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("literal beats parameter")
      << "/test/items/special" << QByteArray(R"({"success":true,"special":true})");
  QTest::newRow("parameter") << "/test/items/42"
                             << QByteArray(R"({"success":true,"params":{"id":"42"}})");
  QTest::newRow("encoded slash stays in its segment")
      << "/test/items/a%2Fb" << QByteArray(R"({"success":true,"params":{"id":"a/b"}})");
  QTest::newRow("encoded space and unicode")
      << "/test/items/M%C3%BCller%20GmbH"
      << QByteArray(R"({"success":true,"params":{"id":"Müller GmbH"}})");
  QTest::newRow("trailing slash") << "/test/items/7/"
                                  << QByteArray(R"({"success":true,"params":{"id":"7"}})");
  QTest::newRow("two parameters") << "/test/items/7/parts/x1"
                                  << QByteArray(
                                         R"({"success":true,"params":{"id":"7","part":"x1"}})");
  QTest::newRow("rest of the path")
      << "/test/files/a/b%20c/d.png"
      << QByteArray(R"({"success":true,"params":{"path":"a/b c/d.png"}})");
  QTest::newRow("query decoded, not part of the path")
      << "/test/items/7?q=fresh%20milk&page=2"
      << QByteArray(
             R"({"success":true,"params":{"id":"7"},"query":{"page":"2","q":"fresh milk"}})");
}

void TestDevServer::routesMatchBySpecificityAndDecodeSegments() {
  QFETCH(QString, path);
  QFETCH(QByteArray, expected);
  const HttpResult result = _http->get(QUrl(_fixture->baseUrl() + path, QUrl::StrictMode));
  QCOMPARE(result.status, 200);
  QCOMPARE(result.json(), Json::parse(expected.toStdString()));
}

void TestDevServer::handlerFailuresAnswerJsonAndKeepServing_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("error");
  QTest::newRow("std::exception") << "/test/throw/std" << 500 << "Internal server error";
  QTest::newRow("JSON access error") << "/test/throw/json" << 500 << "Internal server error";
  QTest::newRow("not an exception class") << "/test/throw/other" << 500 << "Internal server error";
  QTest::newRow("HttpError") << "/test/throw/http" << 422 << "Field email is required";
}

void TestDevServer::handlerFailuresAnswerJsonAndKeepServing() {
  QFETCH(QString, path);
  QFETCH(int, status);
  QFETCH(QString, error);
  const HttpResult failed = _http->get(url(path));
  QCOMPARE(failed.status, status);
  QCOMPARE(failed.json(), errorBody(error.toUtf8().constData()));
  QCOMPARE(_http->get(url("/api/health")).status, 200);
}

void TestDevServer::statusFaultsFollowSkipAndTimes_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("skip");
  QTest::addColumn<int>("times");
  QTest::addColumn<QList<int>>("statuses");
  QTest::newRow("always 503") << 503 << 0 << -1 << QList<int>{503, 503, 503};
  QTest::newRow("once") << 500 << 0 << 1 << QList<int>{500, 200, 200};
  QTest::newRow("after two requests, twice")
      << 401 << 2 << 2 << QList<int>{200, 200, 401, 401, 200};
}

void TestDevServer::statusFaultsFollowSkipAndTimes() {
  QFETCH(int, status);
  QFETCH(int, skip);
  QFETCH(int, times);
  QFETCH(QList<int>, statuses);
  const int before = _fixture->server().requestCount("/test/loose");
  _fixture->server().setFault("/test/loose", Fault{.status = status, .skip = skip, .times = times});
  QList<int> seen;
  int okCount = 0;
  for (qsizetype i = 0; i < statuses.size(); ++i) {
    const HttpResult result = _http->postJson(url("/test/loose"), R"({"n":1})");
    seen.append(result.status);
    if (result.status == 200) {
      ++okCount;
    } else {
      QCOMPARE(result.json(), errorBody("Injected fault"));
    }
  }
  QCOMPARE(seen, statuses);
  // A faulted request never reaches the handler, so it has no side effects.
  QCOMPARE(_handlerCalls.load(), okCount);
  QCOMPARE(_fixture->server().requestCount("/test/loose") - before, int(statuses.size()));
}

void TestDevServer::delayFaultSlowsOnlyItsPath() {
  _fixture->server().setFault("/test/items/slow", Fault{.delayMs = 400});
  const HttpResult fast = _http->get(url("/test/items/quick"));
  QCOMPARE(fast.status, 200);
  QVERIFY2(fast.elapsedMs < 300, qPrintable(QString::number(fast.elapsedMs)));
  const HttpResult slow = _http->get(url("/test/items/slow"));
  QCOMPARE(slow.status, 200);
  QCOMPARE(slow.json()["params"]["id"], Json("slow"));
  QVERIFY2(slow.elapsedMs >= 400, qPrintable(QString::number(slow.elapsedMs)));
}

void TestDevServer::truncatedBodyIsCompleteHttpButBrokenJson() {
  const QByteArray full = _http->get(url("/api/health")).body;
  _fixture->server().setFault("/api/health", Fault{.truncateBody = true});
  // Uncompressed, so that the length on the wire is the length of the cut body.
  const HttpResult result = _http->get(url("/api/health"), {{"Accept-Encoding", "identity"}});
  QCOMPARE(result.error, QNetworkReply::NoError);
  QCOMPARE(result.status, 200);
  QCOMPARE(result.body, full.left(full.size() / 2));
  QCOMPARE(result.contentLength, qint64(result.body.size()));
  QVERIFY(result.json().is_discarded());
}

void TestDevServer::droppedConnectionFailsTheRequest() {
  _fixture->server().setFault("/api/health", Fault{.dropConnection = true, .times = 1});
  const HttpResult result = _http->get(url("/api/health"));
  QVERIFY(result.finished);
  QVERIFY2(result.error != QNetworkReply::NoError, qPrintable(QString::number(result.error)));
  // The server keeps serving after hanging up on one client.
  QCOMPARE(_http->get(url("/api/health")).status, 200);
}

void TestDevServer::replacedBodyIsAnHtmlPage() {
  const QByteArray page = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  _fixture->server().setFault("/api/health",
                              Fault{.status = 502, .replaceBody = page.toStdString()});
  const HttpResult result = _http->get(url("/api/health"));
  QCOMPARE(result.status, 502);
  QVERIFY(result.contentType.startsWith("text/html"));
  QCOMPARE(result.body, page);
}

void TestDevServer::faultByRoutePatternCoversEveryMatchingPath() {
  DevServer& server = _fixture->server();
  const int before = server.requestCount("/test/items/:id");
  server.setFault("/test/items/:id", Fault{.status = 418});
  QCOMPARE(_http->get(url("/test/items/1")).status, 418);
  QCOMPARE(_http->get(url("/test/items/2")).status, 418);
  QCOMPARE(_http->get(url("/test/items/special")).status, 200);
  QCOMPARE(server.requestCount("/test/items/:id"), before + 2);
  QCOMPARE(server.requestCount("/test/items/2"), 1);
  server.clearFault("/test/items/:id");
  QCOMPARE(_http->get(url("/test/items/1")).status, 200);
}

void TestDevServer::faultForEveryRouteYieldsToARoutesOwn() {
  DevServer& server = _fixture->server();
  server.setFault(kEveryRoute, Fault{.status = 503});
  server.setFault("/test/items/special", Fault{.status = 418});
  QCOMPARE(_http->get(url("/api/health")).status, 503);
  QCOMPARE(_http->get(url("/test/items/1")).status, 503);
  QCOMPARE(_http->get(url("/test/items/special")).status, 418);
  server.clearFault(kEveryRoute);
  QCOMPARE(_http->get(url("/api/health")).status, 200);
  QCOMPARE(_http->get(url("/test/items/special")).status, 418);
  server.clearFaults();
  QCOMPARE(_http->get(url("/test/items/special")).status, 200);
}

void TestDevServer::logHasOneLinePerRequestAndNoSecrets() {
  const QByteArray bearer = _fixture->bearerHeader("demo.seller");
  QVERIFY(!bearer.isEmpty());
  const QByteArray secrets[] = {"SellerDemo#2025", "481516", "reset-4c1b9e", "fresh-apples"};
  const Headers headers = {{"Authorization", bearer}, {"Content-Type", "application/json"}};
  QCOMPARE(_http
               ->send("POST", url("/test/loose?search=fresh-apples"),
                      R"({"password":"SellerDemo#2025","twoFACode":"481516"})", headers)
               .status,
           200);
  QCOMPARE(_http->send("POST", url("/test/reset/reset-4c1b9e"), {}, headers).status, 200);
  QCOMPARE(_http->get(url("/api/nothing?code=481516"), headers).status, 404);

  QTRY_COMPARE(logLines().size(), 3);
  const QStringList lines = logLines();
  QCOMPARE(lines.at(0).section(' ', 0, 3), "[devserver] POST /test/loose 200");
  QCOMPARE(lines.at(1).section(' ', 0, 3), "[devserver] POST /test/reset/*** 200");
  QCOMPARE(lines.at(2).section(' ', 0, 3), "[devserver] GET /api/nothing 404");
  const QByteArray token = bearer.mid(7);
  for (const QString& line : lines) {
    QVERIFY2(!line.contains(QString::fromLatin1(token.split('.').last())), qPrintable(line));
    for (const QByteArray& secret : secrets) {
      QVERIFY2(!line.contains(QString::fromUtf8(secret)), qPrintable(line));
    }
  }
}

void TestDevServer::listensOnLoopbackOnly() {
  const QStringList addresses = tellumo::test::listeningAddresses(_fixture->server().port());
  QCOMPARE(addresses, QStringList{"127.0.0.1"});
  QVERIFY(_fixture->baseUrl().startsWith("http://127.0.0.1:"));
}

void TestDevServer::takenPortIsAnError() {
  DevServer second(DevServerOptions{.log = [](std::string_view) {}});
  QVERIFY(!second.start(_fixture->server().port()));
  QVERIFY(!second.isRunning());
  QVERIFY2(QString::fromStdString(second.lastError())
               .contains(QString::number(_fixture->server().port())),
           second.lastError().c_str());
  QCOMPARE(_http->get(url("/api/health")).status, 200);
}

void TestDevServer::stopCutsInjectedDelaysAndIdleConnections() {
  auto server = std::make_unique<DevServer>(DevServerOptions{.log = [](std::string_view) {}});
  QVERIFY(server->start());
  const QUrl health(QString::fromStdString(server->baseUrl()) + "/api/health");

  // An idle keep-alive connection from an earlier request.
  HttpProbe probe;
  QCOMPARE(probe.get(health).status, 200);
  server->setFault("/api/health", Fault{.delayMs = 10000});
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  std::unique_ptr<QNetworkReply> pending(manager.get(QNetworkRequest(health)));
  QTRY_COMPARE(server->requestCount("/api/health"), 2);

  QElapsedTimer timer;
  timer.start();
  server->stop();
  QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
  QVERIFY(!server->isRunning());
  QTRY_VERIFY(pending->isFinished());

  // A stopped server starts again.
  server->clearFaults();
  QVERIFY(server->start());
  const QUrl again(QString::fromStdString(server->baseUrl()) + "/api/health");
  QCOMPARE(probe.get(again).status, 200);
}

void TestDevServer::aRouteIsRegisteredOnce() {
  Router router;
  const auto none = [](const Request&, DevState&) { return ok(); };
  router.get("/test/groups/:id/members", none);
  // Another parameter name still answers the same requests.
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                           router.get("/test/groups/:groupId/members", none));
  router.post("/test/groups/:id/members", none);
  router.get("/test/groups/current/members", none);
  router.get("/test/groups/:id/*rest", none);
  QVERIFY(router.match(Method::Get, {"test", "groups", "7", "members"}));
}

TELLUMO_TEST_GUILESS_MAIN(TestDevServer)
#include "test_devserver.moc"
