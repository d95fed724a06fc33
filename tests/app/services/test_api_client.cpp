#include <httplib.h>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include "support/test_main.h"
#include "support/json_text.h"

#include "config/api_config.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// Json converts to anything, which QCOMPARE's overloads cannot take: compare the texts.
using tellumo::test::dumped;

// Echoes what arrived: method, decoded path parameter, query, headers, body, files.
ds::Reply echo(const ds::Request& request, ds::DevState&) {
  Json body = Json::object();
  body["method"] = request.method;
  body["item"] = request.param("item");
  Json query = Json::object();
  for (const auto& [key, value] : request.query) query[key] = value;
  body["query"] = query;
  body["authorization"] = request.header("Authorization");
  body["userAgent"] = request.header("User-Agent");
  body["contentType"] = request.header("Content-Type");
  body["body"] = request.body;
  Json files = Json::object();
  // Without a raw request the files stay an empty object, so the reply has the same members for
  // every method.
  if (request.raw) {
    for (const auto& [name, file] : request.raw->files) {
      // Hex: the JSON reply would replace bytes that are not UTF-8.
      const std::string hex = QByteArray::fromStdString(file.content).toHex().toStdString();
      files[name] = Json{{"filename", file.filename}, {"content", hex}};
    }
  }
  body["files"] = files;
  return ds::ok(std::move(body));
}

// Answers with the status and body the query names, as they are.
ds::Reply scripted(const ds::Request& request, ds::DevState&) {
  // A missing status means 200 and a missing body means an empty one. The status must be numeric,
  // since std::stoi throws on anything else.
  return ds::rawReply(std::stoi(request.queryValue("status").value_or("200")), "application/json",
                      request.queryValue("body").value_or(""));
}

// Gives an empty string for a value of another type, so a wrong type shows as a failed comparison
// and does not throw.
std::string str(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// The body the large route sends, set by each case: too long for a query.
std::mutex gApiClientLargeMutex;
// Written by the case and read by the handler, in both places under the mutex above.
std::string gApiClientLargeBody;

// The lock is held until the reply has been built from the shared body, so a case cannot change
// the text halfway.
ds::Reply largeScripted(const ds::Request& request, ds::DevState&) {
  std::lock_guard lock(gApiClientLargeMutex);
  // With its charset, as the stand-in's lists go: httplib would compress a bare type, slowly.
  return ds::rawReply(std::stoi(request.queryValue("status").value_or("200")),
                      "application/json; charset=utf-8", gApiClientLargeBody);
}

// A list reply of about 1.5 MB: records with long texts and nested lists, so the body
// arrives over many reads and records are cut between them.
std::string apiClientLargeList() {
  // 48 records carry their picture text twice, at about 16,190 bytes a copy, which makes up nearly
  // all of the 1.5 MB.
  std::string body = R"({"success":true,"products":[)";
  for (int i = 0; i < 48; ++i) {
    if (i > 0) body += ',';
    // Length and letter differ from record to record: record 0 has 16000 times A, record 27 has
    // 16189 times B. Pieces joined in the wrong order or taken from a neighbour therefore change
    // the value.
    const std::string picture =
        "data:image/jpeg;base64," + std::string(16000 + i * 7, char('A' + i % 26));
    body += R"({"id":)" + std::to_string(i) + R"(,"price":)" + std::to_string(i) + ".5," +
            R"("title":"caf\u00e9 \")" + std::to_string(i) + R"(\"","imageUrl":")" + picture +
            R"(","variants":[{"images":[")" + picture + R"(",""],"tags":[[1,2],[]],"n":null}]})";
  }
  body += R"(],"total":48})";
  return body;
}

// A loopback port with nobody listening.
QString closedPort() {
  // Port 0 lets the system pick a free port. The server closes when it goes out of scope on
  // return, which leaves the port without a listener.
  QTcpServer server;
  (void)server.listen(QHostAddress::LocalHost, 0);
  // The address is built while the server still listens, because serverPort() gives 0 once it is
  // closed.
  return QString("http://127.0.0.1:%1").arg(server.serverPort());
}

}  // namespace

// Server and configuration are made once for the run; the preferences folder and plug-in host are
// replaced for each case.
class TestApiClient final : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> _prefs;
  // Holds the keyring that the settings write to; the renewal case reads it directly to see which
  // token was stored.
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;

  // Signs the process-wide settings in with a real session of `login`.
  QString signIn(const std::string& login, const QString& userId, const QString& email) {
    // The token comes from the server's own sessions, so signed routes accept it. An empty return
    // means the settings could not be stored in time or reported failure.
    const QString token = QString::fromStdString(_server->issueToken(login));
    const auto stored = tt::waitForTask(AppSettings::instance().setUserData(
        email, QString::fromStdString(login), token, userId, QStringLiteral("Business")));
    return stored && *stored ? token : QString();
  }

 private slots:
  void initTestCase() {
    // The server has to be running before the configuration is made, since its address goes into
    // it.
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    // One handler serves all five methods, so a case tells them apart by the method name in the
    // reply.
    for (ds::Method method : {ds::Method::Get, ds::Method::Post, ds::Method::Put, ds::Method::Patch,
                              ds::Method::Delete}) {
      _server->server().router().add(method, "/api/test/echo/:item", {.access = ds::Access::Public},
                                     &echo);
    }
    _server->server().router().get("/api/test/reply", {.access = ds::Access::Public}, &scripted);
    _server->server().router().get("/api/test/large", {.access = ds::Access::Public},
                                   &largeScripted);
  }
  void cleanupTestCase() {
    // Idle keep-alive connections would hold up the server's stop.
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: empty preferences and keyring, no faults, the stand-in as the
  // discovered backend, signed out.
  void init() {
    // The order matters: the temporary folder and the fake host must be in place before the logout
    // below, which would otherwise work on the preferences and keyring left from before.
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _host = std::make_unique<tt::FakePluginHost>();
    _server->server().clearFaults();
    // Set again for each case, because cleanup resets the configuration and one case points it at
    // a closed port.
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    QVERIFY(tt::waitForTask(AppSettings::instance().logout()));
  }
  void cleanup() {
    ApiConfig::resetForTesting();
    _host.reset();
    // The store lets go of the folder before the folder is deleted.
    PreferenceStore::setDirectoryForTesting({});
    _prefs.reset();
  }

  void signedCallsCarryTheSessionToken() {
    const QString token = signIn("demo.seller", "1001", "seller@tellumo.example");
    QVERIFY(!token.isEmpty());
    const auto reply = tt::waitForTask(ApiClient::get("/api/test/echo/x"));
    QVERIFY(reply);
    QVERIFY(reply->signedIn);
    QCOMPARE(QString::fromStdString(str(reply->member("authorization"))), "Bearer " + token);
    QVERIFY(QString::fromStdString(str(reply->member("userAgent"))).startsWith("TellumoBusiness/"));
    // The content type is sent even on a GET without a body.
    QCOMPARE(str(reply->member("contentType")), "application/json");
  }

  void signedOutCallsCarryNoToken() {
    const auto reply = tt::waitForTask(ApiClient::get("/api/test/echo/x"));
    QVERIFY(reply);
    QVERIFY(!reply->signedIn);
    QCOMPARE(str(reply->member("authorization")), "");
    // Without a token a 401 is a refusal, not an expired session.
    const auto refused = tt::waitForTask(ApiClient::get("/api/user-settings"));
    QVERIFY(refused);
    QCOMPARE(refused->status, 401);
    QVERIFY(!refused->sessionExpired());
  }

  void methodsBodiesAndEncoding() {
    QUrlQuery query;
    // Each of these characters means something in a query. Sent bare, the & would split the value
    // in two and the + could be read as a space.
    query.addQueryItem("q", "a+b & c=d");
    // The slash must travel encoded, or the path would have one segment too many for the route's
    // single :item. The server decodes it back to a/b c.
    const auto got =
        tt::waitForTask(ApiClient::get("/api/test/echo/" + ApiClient::segment("a/b c"), query));
    QVERIFY(got);
    QCOMPARE(got->status, 200);
    QCOMPARE(str(got->member("item")), "a/b c");
    QCOMPARE(str(got->json["query"]["q"]), "a+b & c=d");

    // DELETE is checked with a body too, which an HTTP layer may drop.
    const Json payload = {{"reason", "sold out"}, {"count", 2}};
    const auto removed = tt::waitForTask(ApiClient::del("/api/test/echo/7", payload));
    QVERIFY(removed);
    QCOMPARE(str(removed->member("method")), "DELETE");
    QCOMPARE(dumped(removed->member("body")), dumped(payload));

    const auto patched = tt::waitForTask(ApiClient::patch("/api/test/echo/7", payload));
    QVERIFY(patched);
    QCOMPARE(str(patched->member("method")), "PATCH");
    QCOMPARE(dumped(patched->member("body")), dumped(payload));
  }

  void multipartUpload() {
    // The explicit length is the 14 bytes of the literal. The first byte, 0x89, is not valid
    // UTF-8, so a body treated as text anywhere on the way would come back changed.
    const QByteArray image("\x89PNG\r\n\x1a\n-bytes", 14);
    const auto reply = tt::waitForTask(ApiClient::upload(
        "/api/test/echo/1", {MultipartPart::field("caption", "Äpfel"),
                             MultipartPart::file("image", "a.png", image, "image/png")}));
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QVERIFY(QString::fromStdString(str(reply->member("contentType")))
                .startsWith("multipart/form-data"));
    const Json& files = reply->json["files"];
    QCOMPARE(str(files["image"]["filename"]), "a.png");
    QCOMPARE(QByteArray::fromHex(QByteArray::fromStdString(str(files["image"]["content"]))), image);
    // The server lists plain fields among the files as well, so the caption is decoded from hex in
    // the same way and then read as UTF-8.
    QCOMPARE(QString::fromUtf8(
                 QByteArray::fromHex(QByteArray::fromStdString(str(files["caption"]["content"])))),
             QString("Äpfel"));
  }

  // A file name from data cannot end its header early and smuggle in a part of its own.
  void multipartNamesStayInTheirHeader() {
    // The quote would close the file name, and the line breaks would start a header and content
    // for a second field called role.
    const QString name = "x\".png\r\nContent-Disposition: form-data; name=\"role\"\r\n\r\nadmin";
    const auto reply = tt::waitForTask(ApiClient::upload(
        "/api/test/echo/1", {MultipartPart::file("image", name, "img", "image/png")}));
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    const Json& files = reply->json["files"];
    // One entry means that the name did not open another part.
    QCOMPARE(dumped(files.size()), "1");
    QVERIFY(files.contains("image"));
    const QString received = QString::fromStdString(str(files["image"]["filename"]));
    QVERIFY2(!received.contains('"') && !received.contains('\r') && !received.contains('\n'),
             qPrintable(received));
    // The quote arrives as %22 and the line break as %0D%0A, so the name stays readable but on one
    // line.
    QVERIFY(received.startsWith("x%22.png%0D%0A"));
    QCOMPARE(QByteArray::fromHex(QByteArray::fromStdString(str(files["image"]["content"]))),
             QByteArray("img"));
  }

  // Success takes both a status of 200 or 201 and a success member that is the boolean true; the
  // text "true" or a 202 is not enough. The message is the error member if present, then the
  // message member, then the caller's fallback, here fb.
  void successRule_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::newRow("200 success true") << 200 << QByteArray(R"({"success":true})") << true << "fb";
    QTest::newRow("201 success true") << 201 << QByteArray(R"({"success":true})") << true << "fb";
    QTest::newRow("200 success absent") << 200 << QByteArray(R"({"data":1})") << false << "fb";
    QTest::newRow("200 success text")
        << 200 << QByteArray(R"({"success":"true"})") << false << "fb";
    QTest::newRow("202 success true") << 202 << QByteArray(R"({"success":true})") << false << "fb";
    QTest::newRow("error wins") << 400 << QByteArray(R"({"error":"E","message":"M"})") << false
                                << "E";
    QTest::newRow("message") << 422 << QByteArray(R"({"message":"M"})") << false << "M";
    QTest::newRow("not JSON") << 500 << QByteArray("<html>oops</html>") << false << "fb";
  }
  void successRule() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QUrlQuery query;
    query.addQueryItem("status", QString::number(status));
    // These bodies are short enough to travel in the query, so the handler needs no shared state.
    query.addQueryItem("body", QString::fromUtf8(body));
    const auto reply = tt::waitForTask(ApiClient::get("/api/test/reply", query));
    QVERIFY(reply);
    QCOMPARE(reply->status, status);
    QCOMPARE(reply->success(), success);
    QCOMPARE(reply->message("fb"), message);
  }

  // A body read as it arrives gives what the whole body gives: value, refusal and status,
  // whatever the reads cut; only the text is not kept.
  void readAsItArrivesGivesTheWholeReading_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<bool>("json");
    const QByteArray large = QByteArray::fromStdString(apiClientLargeList());
    QTest::newRow("large list") << 200 << large << qint64(0) << true;
    // Forty bytes take away the 13 of the closing ],"total":48} and 27 of the last record, so the
    // text ends inside that record.
    QTest::newRow("large list cut short") << 200 << large.left(large.size() - 40) << qint64(0)
                                          << false;
    // A bare control character is invalid in JSON both inside and outside a string. It sits in the
    // middle, after many records have already been read well, and the whole value must still be
    // refused.
    QTest::newRow("large list broken inside")
        << 200 << QByteArray(large).replace(large.size() / 2, 1, "\x01") << qint64(0) << false;
    // The limit is about 0.5 MB for a body of 1.5 MB. In the other rows 0 leaves room for the full
    // list.
    QTest::newRow("larger than allowed") << 200 << large << qint64(large.size() / 3) << false;
    QTest::newRow("error reply") << 500 << QByteArray(R"({"error":"E"})") << qint64(0) << true;
    QTest::newRow("not JSON") << 502 << QByteArray("<html>oops</html>") << qint64(0) << false;
    QTest::newRow("empty") << 200 << QByteArray() << qint64(0) << false;
    // The top level may be a list, so reading in parts must not count on an object.
    QTest::newRow("root list") << 200 << QByteArray(R"([1,{"a":[2]},"x"])") << qint64(0) << true;
  }
  void readAsItArrivesGivesTheWholeReading() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, maxBytes);
    QFETCH(bool, json);
    {
      // The lock ends with this block, before anything is sent. Held across the wait, it would
      // block the handler, which takes the same mutex, and the request could not be answered.
      std::lock_guard lock(gApiClientLargeMutex);
      gApiClientLargeBody = body.toStdString();
    }
    ApiClient::setMaxReplyBytesForTesting(maxBytes);
    ApiRequest request;
    request.path = "/api/test/large";
    request.query.addQueryItem("status", QString::number(status));
    const auto whole = tt::waitForTask(ApiClient::send(request), 20000);
    // The same request goes out twice and differs in this flag alone, so a difference between the
    // replies comes from the way of reading.
    request.readJsonAsItArrives = true;
    const auto inParts = tt::waitForTask(ApiClient::send(request), 20000);
    // Reset before the checks, because a failing QVERIFY returns at once and would leave the small
    // limit to later cases.
    ApiClient::setMaxReplyBytesForTesting(0);
    QVERIFY(whole && inParts);
    QCOMPARE(inParts->status, whole->status);
    QCOMPARE(inParts->error, whole->error);
    QCOMPARE(inParts->jsonError, whole->jsonError);
    // Both readings are also held against the row's own expectation, so two readings that are
    // wrong in the same way do not pass.
    QCOMPARE(inParts->hasJson(), json);
    QCOMPARE(whole->hasJson(), json);
    if (json) QVERIFY(inParts->json == whole->json);
    if (json) QCOMPARE(dumped(inParts->json), dumped(whole->json));
    QVERIFY(inParts->body.isEmpty());
  }

  void totalWaitEndsInATimeout() {
    // The fault is set on the route's pattern, not on the path requested below. Its delay of 2000
    // ms is ten times the request's limit of 200 ms, and the 5000 ms wait leaves the client time
    // to report the timeout itself.
    _server->server().setFault("/api/test/echo/:item", {.delayMs = 2000});
    ApiRequest request;
    request.path = "/api/test/echo/slow";
    request.timeoutMs = 200;
    const auto reply = tt::waitForTask(ApiClient::send(request), 5000);
    QVERIFY(reply);
    QVERIFY(reply->timedOut);
    QVERIFY(!reply->answered());
    QCOMPARE(reply->error, "Request timeout");
  }

  void refusedConnectionIsAValue() {
    ApiConfig::setBaseUrlForTesting(closedPort());
    ApiRequest request;
    request.path = "/api/health";
    const auto reply = tt::waitForTask(ApiClient::send(request));
    QVERIFY(reply);
    QVERIFY(!reply->answered());
    // A refusal and a timeout both leave the reply unanswered; this flag tells them apart.
    QVERIFY(!reply->timedOut);
    QVERIFY(!reply->error.isEmpty());
  }

  void expiredSessionIsRenewedOnce() {
    const QString oldToken = signIn("demo.seller", "1001", "seller@tellumo.example");
    QVERIFY(!oldToken.isEmpty());
    // The fault is used up by the first request, so the repeat after the renewal reaches the real
    // route and gets 200.
    _server->server().setFault("/api/user-settings", {.status = 401, .times = 1});
    // The server counts over the whole run, so the case compares differences: two calls to the
    // settings, one renewal between them.
    const int settingsBefore = _server->server().requestCount("/api/user-settings");
    const int renewalsBefore = _server->server().requestCount("/api/auth/refresh-token");
    ApiRequest request;
    request.path = "/api/user-settings";
    const auto reply = tt::waitForTask(ApiClient::sendRenewing(request));
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QCOMPARE(_server->server().requestCount("/api/user-settings") - settingsBefore, 2);
    QCOMPARE(_server->server().requestCount("/api/auth/refresh-token") - renewalsBefore, 1);
    const std::optional<QString> stored = AppSettings::instance().authToken();
    QVERIFY(stored && *stored != oldToken);
    // The new token must be in the keyring as well as in memory, or the next start would sign in
    // with the void one.
    QCOMPARE(_host->secureStorage()["auth_token"], *stored);
    // The old token is void after the renewal.
    QVERIFY(!_server->sessions().lookup(oldToken.toStdString()));
  }

  void renewalThatFailsKeepsTheFirstAnswer() {
    (void)signIn("demo.seller", "1001", "seller@tellumo.example");
    // This fault has no count, so a repeated call would get 403 too; the request count below is
    // what shows that none was made.
    _server->server().setFault("/api/user-settings", {.status = 403});
    _server->server().setFault("/api/auth/refresh-token", {.status = 500});
    const int settingsBefore = _server->server().requestCount("/api/user-settings");
    ApiRequest request;
    request.path = "/api/user-settings";
    const auto reply = tt::waitForTask(ApiClient::sendRenewing(request));
    QVERIFY(reply);
    QCOMPARE(reply->status, 403);
    // With a token a 403 counts as an expired session, unlike the 401 of the signed-out case. The
    // caller gets this first answer, not the 500 of the failed renewal.
    QVERIFY(reply->sessionExpired());
    QCOMPARE(_server->server().requestCount("/api/user-settings") - settingsBefore, 1);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
