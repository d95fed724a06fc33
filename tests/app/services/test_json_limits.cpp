// What a hostile backend or a planted file cannot do to the program through JSON: crash it
// with nesting, exhaust it with size, or freeze it with an object of very many members.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <mutex>
#include "support/test_main.h"

#include "config/api_config.h"
#include "shared/services/api_client.h"
#include "shared/services/api_service.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// Depth 2 gives [[]]. The text is put together directly, so the test never holds a nested value of
// its own.
QByteArray jsonLimitsNestedArrays(int depth) {
  return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Depth 2 gives {"a":{"a":1}}; the innermost member needs some value, hence the 1.
QByteArray jsonLimitsNestedObjects(int depth) {
  QByteArray text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + QByteArray(depth, '}');
}

// Members "k200000" down to "k1": a sorted store would turn them round.
Json jsonLimitsManyKeys(int count) {
  Json object = Json::object();
  // With a count of 3 this yields k3=0, k2=1, k1=2, so "k1" comes last and holds count - 1, which
  // the reading checks rely on.
  for (int i = 0; i < count; ++i) object["k" + std::to_string(count - i)] = i;
  return object;
}

// A second for reading 200,000 members; the address sanitizer makes this code several
// times slower, and a linear scan per member would still take minutes.
double jsonLimitsBudgetMs() {
#if defined(__SANITIZE_ADDRESS__)
  return 6000;
#else
  return 1000;
#endif
}

// Wall time for the calls (the stand-in works on its own thread), CPU time of this thread for
// the preference file, which is read right here.
double jsonLimitsWallMs() {
  // The monotonic clock is not moved by changes to the system time. Its start is arbitrary, so
  // only the difference of two readings means anything: 2 s and 500,000,000 ns become 2500 ms.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double jsonLimitsThreadCpuMs() {
  timespec now{};
  // Counts only the time the calling thread spends running, so waiting for the disk or for other
  // threads does not use up the budget.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The reply body the scripted route sends, set by each case.
std::mutex gJsonLimitsMutex;
// Written by the test and read by the route on the server's thread, so both sides hold
// gJsonLimitsMutex while they touch it.
std::string gJsonLimitsReply;

// Sends the text exactly as set, without parsing it, which is how broken or very deep bodies reach
// the client.
ds::Reply jsonLimitsScripted(const ds::Request&, ds::DevState&) {
  std::lock_guard lock(gJsonLimitsMutex);
  return ds::rawReply(200, "application/json", gJsonLimitsReply);
}

void setJsonLimitsReply(std::string body) {
  std::lock_guard lock(gJsonLimitsMutex);
  gJsonLimitsReply = std::move(body);
}

// Answers with the member count and the two end keys instead of the whole body, enough to show
// that nothing was lost or reordered. The body needs at least one member, because begin() and
// --end() are both read.
ds::Reply jsonLimitsCount(const ds::Request& request, ds::DevState&) {
  Json body = Json::object();
  body["members"] = request.body.size();
  body["first"] = request.body.begin().key();
  body["last"] = (--request.body.end()).key();
  return ds::ok(std::move(body));
}

}  // namespace

class TestJsonLimits final : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;

 private slots:
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    ds::Router& router = _server->server().router();
    // Both routes are public, so the cases need no session, and they are registered once because
    // the server is shared by all cases.
    router.get("/api/test/limits/reply", {.access = ds::Access::Public}, &jsonLimitsScripted);
    router.post("/api/test/limits/count",
                {.access = ds::Access::Public, .body = ds::BodyRule::Required}, &jsonLimitsCount);
  }
  void cleanupTestCase() {
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: empty preferences, no faults, the stand-in as the backend, the usual
  // reply limit.
  void init() {
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _host = std::make_unique<tt::FakePluginHost>();
    _server->server().clearFaults();
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
  }
  void cleanup() {
    // Zero brings back the usual limit, so a row with a small limit does not affect the next case.
    ApiClient::setMaxReplyBytesForTesting(0);
    ApiConfig::resetForTesting();
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    _prefs.reset();
  }

  // A limit of 0 means the usual one, and an empty error means the body must parse.
  void repliesPastTheLimitsFailCleanly_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");
    const QString tooDeep = QStringLiteral("The reply is nested deeper than 256 levels");
    QTest::newRow("100,000 nested arrays")
        << jsonLimitsNestedArrays(100000) << qint64(0) << tooDeep;
    QTest::newRow("100,000 nested objects")
        << jsonLimitsNestedObjects(100000) << qint64(0) << tooDeep;
    // The outer object is a level too: 1 + 256 = 257, one more than allowed.
    QTest::newRow("one level past the limit")
        << "{\"a\":" + jsonLimitsNestedArrays(256) + "}" << qint64(0) << tooDeep;
    // 1 + 255 = 256 levels, the deepest reply that is still accepted.
    QTest::newRow("at the limit") << "{\"a\":" + jsonLimitsNestedArrays(255) + "}" << qint64(0)
                                  << QString();
    // The body is 4096 + 8 = 4104 bytes and shallow, so only the size limit of 1024 can reject it.
    QTest::newRow("larger than the limit")
        << "{\"a\":\"" + QByteArray(4096, 'x') + "\"}" << qint64(1024)
        << QStringLiteral("The reply is larger than 1024 bytes");
    QTest::newRow("not JSON") << QByteArray("<html>") << qint64(0)
                              << QStringLiteral("The reply is not JSON");
  }
  void repliesPastTheLimitsFailCleanly() {
    QFETCH(QByteArray, body);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    setJsonLimitsReply(body.toStdString());
    ApiClient::setMaxReplyBytesForTesting(limit);
    const auto reply = tt::waitForTask(ApiClient::get("/api/test/limits/reply"));
    QVERIFY(reply);
    // The HTTP exchange itself succeeded; the failure is reported through jsonError, and success()
    // must be false in spite of the 200.
    QCOMPARE(reply->status, 200);
    QCOMPARE(reply->jsonError, error);
    QCOMPARE(reply->hasJson(), error.isEmpty());
    if (!error.isEmpty()) {
      QVERIFY(!reply->success());
      QCOMPARE(reply->message(QStringLiteral("fallback")), QStringLiteral("fallback"));
    }
  }

  // A reply of megabytes arrives in many chunks, read as they come: every byte in its place.
  void largeReplyArrivesWhole() {
    std::string text(6 * 1024 * 1024, 'x');
    // Puts a letter every 4099 bytes, 'a' at 0 and 'r' at 4099 (4099 % 26 = 17), so a lost or
    // swapped chunk changes the text even where the filler is uniform.
    for (std::size_t i = 0; i < text.size(); i += 4099) text[i] = char('a' + i % 26);
    setJsonLimitsReply(Json{{"a", text}, {"b", 1}}.dump());
    const auto reply = tt::waitForTask(ApiClient::get("/api/test/limits/reply"));
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QCOMPARE(reply->jsonError, QString());
    // Compares by reference, without copying the 6 MB, and with QVERIFY, so that a mismatch does
    // not print both texts.
    QVERIFY(reply->json["a"].get_ref<const std::string&>() == text);
    QCOMPARE(reply->json["b"], Json(1));
    // The 14 extra bytes are {"a":" (6), the closing quote (1) and ,"b":1} (7); the letters need
    // no escaping.
    QCOMPARE(reply->body.size(), qsizetype(text.size() + 14));
  }

  // The sign-in screens show why: the call fails with its connection error text.
  void signInWithANestedReplyFailsWithItsErrorText() {
    ds::Fault fault;
    // Swaps only the reply body of the real login route, so the nesting error passes through the
    // same code as a normal sign-in.
    fault.replaceBody = jsonLimitsNestedArrays(100000).toStdString();
    _server->server().setFault("/api/auth/login", fault);
    const auto result =
        tt::waitForTask(ApiService::login("demo.seller", false, "SellerDemo#2025", std::nullopt));
    QVERIFY(result);
    // The failure comes back as a result with success false and a message, not as an unfinished
    // task.
    QVERIFY((*result)["success"] == Json(false));
    QCOMPARE(QString::fromStdString((*result)["message"].get<std::string>()),
             QStringLiteral(
                 "Connection error: FormatException: The reply is nested deeper than 256 levels"));
  }

  void manyKeysReadInLinearTime_data() {
    QTest::addColumn<QString>("channel");
    QTest::newRow("reply") << "reply";
    QTest::newRow("request body") << "body";
    QTest::newRow("preferences file") << "preferences";
  }
  void manyKeysReadInLinearTime() {
    QFETCH(QString, channel);
    constexpr int kKeys = 200000;
    const Json many = jsonLimitsManyKeys(kKeys);
    // Repeated keys would collapse into one, so the size proves that all 200,000 are distinct.
    QCOMPARE(many.size(), std::size_t(kKeys));
    const std::string text = many.dump();

    Json read;
    double spentMs = 0;
    if (channel == "reply") {
      setJsonLimitsReply(text);
      // Uncompressed, so the time is the client's reading, not the stand-in's brotli at its
      // highest quality.
      ApiRequest request;
      request.path = QStringLiteral("/api/test/limits/reply");
      request.headers.append(std::pair<QByteArray, QByteArray>("Accept-Encoding", "identity"));
      const double started = jsonLimitsWallMs();
      // The wait is far longer than the time budget, so slow reading normally fails at the budget
      // check with its measured time instead of as a timeout.
      const auto reply = tt::waitForTask(ApiClient::send(std::move(request)), 60000);
      spentMs = jsonLimitsWallMs() - started;
      QVERIFY(reply);
      read = reply->json;
    } else if (channel == "body") {
      const double started = jsonLimitsWallMs();
      // This span covers writing the body, sending it, the server's reading and the short answer.
      const auto reply = tt::waitForTask(ApiClient::post("/api/test/limits/count", many), 60000);
      spentMs = jsonLimitsWallMs() - started;
      QVERIFY(reply);
      QCOMPARE(reply->status, 200);
      QVERIFY(reply->member("members") == Json(kKeys));
      QVERIFY(reply->member("first") == Json("k200000"));
      QVERIFY(reply->member("last") == Json("k1"));
      read = many;
    } else {
      QFile file(QDir(_prefs->path()).filePath(PreferenceStore::kFileName));
      QVERIFY(file.open(QIODevice::WriteOnly));
      QCOMPARE(file.write(text.data(), qint64(text.size())), qint64(text.size()));
      // Closing flushes the buffered bytes, so the store opened next sees the whole file.
      file.close();
      const double started = jsonLimitsThreadCpuMs();
      // A separate store on the same directory; its constructor reads the file, so the time is
      // taken around this line alone.
      PreferenceStore store(_prefs->path());
      spentMs = jsonLimitsThreadCpuMs() - started;
      QCOMPARE(store.lastError(), QString());
      const QStringList keys = store.keys();
      QCOMPARE(keys.size(), kKeys);
      QCOMPARE(keys.first(), QStringLiteral("k200000"));
      QCOMPARE(keys.last(), QStringLiteral("k1"));
      QCOMPARE(store.getInt(QStringLiteral("k1")), std::optional<qint64>(kKeys - 1));
      // Order and values were already checked through the store, so the shared checks below simply
      // receive the object that was written.
      read = many;
    }
    qInfo("%s with %d keys: %.0f ms", qPrintable(channel), kKeys, spentMs);
    QVERIFY2(spentMs < jsonLimitsBudgetMs(), qPrintable(QString::number(spentMs)));
    QCOMPARE(read.size(), std::size_t(kKeys));
    QCOMPARE(read.begin().key(), std::string("k200000"));
    QCOMPARE((--read.end()).key(), std::string("k1"));
    QVERIFY(read["k1"] == Json(kKeys - 1));
  }
};

TELLUMO_TEST_MAIN(TestJsonLimits)
#include "test_json_limits.moc"
