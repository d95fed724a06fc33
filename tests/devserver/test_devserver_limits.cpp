// What a hostile client cannot do to the stand-in: crash it with nesting, make it parse in
// quadratic time, make it keep megabytes, or keep a session past a password reset.
#include <httplib.h>
#include <QTest>
#include <ctime>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo;
using namespace tellumo::devserver;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {

// Starts one server in initTestCase and sends it input at and just past its limits on nesting,
// body size, field size, request records and sessions. Small builders make the bodies, _http posts
// them and errorOf picks the message out of the reply, while some cases look straight into the
// server's state and stores. The server lives until cleanupTestCase, so users, sessions and a
// changed password carry over from case to case. Qt Test runs the slots in the order of their
// declaration, and the password reset stands last: after it kLimitsSellerPassword no longer signs
// in.
constexpr std::int64_t kLimitsSellerId = 1001;
// A user name, though signIn sends it as the login's "email" member; the reset case reaches the
// same account by its e-mail address.
const QByteArray kLimitsSellerLogin = "demo.seller";
const QByteArray kLimitsSellerPassword = "SellerDemo#2025";

// Depth 3 gives [[[]]]: the innermost array is empty, so the text is valid JSON and only its depth
// can be refused.
QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// Depth 2 gives {"a":{"a":1}}. Each level costs six bytes, so 100,000 levels make 600,001 bytes,
// far below the body size limit; a refusal is then about depth alone.
QByteArray nestedObjects(int depth) {
  QByteArray text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += QByteArray(depth, '}');
  return text;
}

// Yields an empty string when the reply is no object or has no textual "error", so a comparison
// fails with a readable difference instead of throwing from get().
QString errorOf(const HttpResult& result) {
  const Json body = result.json();
  return body.is_object() && body.contains("error") && body["error"].is_string()
             ? QString::fromStdString(body["error"].get<std::string>())
             : QString();
}

// The e-mail is built from the user name, so rows with different names do not collide on either,
// and an overlong name makes an overlong e-mail too. Going through Json escapes whatever the
// arguments hold.
QByteArray registrationBody(const QByteArray& username, const QByteArray& description) {
  Json body = Json::object();
  body["username"] = username.toStdString();
  body["email"] = (username + "@shop.example").toStdString();
  body["password"] = "Secret#2025";
  body["firstname"] = "Ada";
  body["lastname"] = "Moss";
  body["birthdate"] = "1990-01-01";
  body["businessCountry"] = "DE";
  body["businessAddress"] = "Main Street 1";
  body["businessDescription"] = description.toStdString();
  return QByteArray::fromStdString(body.dump());
}

// CPU time of this thread: the bound holds on a busy machine too.
double limitsThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2500.
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

}  // namespace

class TestDevServerLimits final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void nestedBodiesAreRefusedCleanly_data();
  void nestedBodiesAreRefusedCleanly();
  void oversizedBodyAnswers413();
  void bodiesWithManyKeysParseInLinearTime();
  void storedFieldsHaveSizeLimits_data();
  void storedFieldsHaveSizeLimits();

  void requestRecordIsABoundedRing();
  void sessionsAndCodesAreBounded();
  void passwordResetEndsEarlierSessions();

 private:
  [[nodiscard]] QUrl url(const QString& path) const { return _fixture->url(path); }
  [[nodiscard]] QByteArray signIn(const QByteArray& password);

  std::unique_ptr<DevServerFixture> _fixture;
  // Declared after _fixture and therefore destroyed before it, the same order that cleanupTestCase
  // keeps.
  std::unique_ptr<HttpProbe> _http;
};

void TestDevServerLimits::initTestCase() {
  _fixture = std::make_unique<DevServerFixture>();
  QVERIFY2(_fixture->isRunning(), qPrintable(_fixture->error()));
  _http = std::make_unique<HttpProbe>();
  // A route for this test only. It reports how many members the server parsed and which came first
  // and last, so the caller can check their order without getting the whole body back. Stepping
  // back from end() needs at least one member in the body.
  _fixture->server().router().post("/test/limits/count",
                                   {.access = Access::Public, .body = BodyRule::Required},
                                   [](const Request& request, DevState&) {
                                     Json body = Json::object();
                                     body["members"] = request.body.size();
                                     body["first"] = request.body.begin().key();
                                     body["last"] = (--request.body.end()).key();
                                     return ok(std::move(body));
                                   });
}

void TestDevServerLimits::cleanupTestCase() {
  _http.reset();
  _fixture.reset();
}

// Returns the session token, or an empty array when the login is refused or the reply has no
// token. Callers use the empty result as the sign of a refused password.
QByteArray TestDevServerLimits::signIn(const QByteArray& password) {
  Json body = Json::object();
  body["email"] = kLimitsSellerLogin.toStdString();
  body["password"] = password.toStdString();
  const HttpResult result =
      _http->postJson(url("/api/auth/login"), QByteArray::fromStdString(body.dump()));
  const Json reply = result.json();
  if (result.status != 200 || !reply.contains("token")) return {};
  return QByteArray::fromStdString(reply["token"].get<std::string>());
}

void TestDevServerLimits::nestedBodiesAreRefusedCleanly_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("error");
  const QString tooDeep = QStringLiteral("JSON body nested deeper than 256 levels");
  // The nesting sits inside a member that the login handler reads, so the depth check has to come
  // before the handler looks at it.
  QTest::newRow("100,000 arrays in the sign-in e-mail")
      << "{\"email\":" + nestedArrays(100000) + ",\"password\":\"x\"}" << tooDeep;
  QTest::newRow("100,000 objects") << nestedObjects(100000) << tooDeep;
  // The body object counts as level 1, so 256 arrays inside it reach level 257, one more than
  // allowed.
  QTest::newRow("one level past the limit")
      << "{\"email\":" + nestedArrays(256) + ",\"password\":\"x\"}" << tooDeep;
  // The body object is the first level: 255 more reach the handler, which reads no e-mail.
  QTest::newRow("at the limit") << "{\"email\":" + nestedArrays(255) + ",\"password\":\"x\"}"
                                << QStringLiteral("Email and password are required");
  // The text also holds an escaped quote followed by two braces. A depth counter that took that
  // quote for the end of the text would go on to count the braces. The body passes the parser and
  // fails only as a login.
  QTest::newRow("brackets inside texts do not count")
      << "{\"email\":\"" + QByteArray(100000, '[') + "\\\"{{\",\"password\":\"x\"}"
      << QStringLiteral("Invalid email or password");
}

void TestDevServerLimits::nestedBodiesAreRefusedCleanly() {
  QFETCH(QByteArray, body);
  QFETCH(QString, error);
  const HttpResult result = _http->postJson(url("/api/auth/login"), body);
  // A dropped connection would leave the request unfinished; this tells a server that went down
  // from one that answered with an error.
  QVERIFY(result.finished);
  QCOMPARE(errorOf(result), error);
  // Refused nesting and missing fields are bad requests, while the row with brackets in a text
  // gets as far as the credentials, so both statuses are allowed here. The message compared above
  // tells the rows apart.
  QVERIFY(result.status == 400 || result.status == 401);
  // Still serving.
  QCOMPARE(_http->get(url("/api/health")).status, 200);
}

void TestDevServerLimits::oversizedBodyAnswers413() {
  // The text alone is 16,777,216 bytes, and the 12 bytes of JSON around it push the body just over
  // the limit.
  const QByteArray body = "{\"email\":\"" + QByteArray(16 * 1024 * 1024, 'a') + "\"}";
  const HttpResult result = _http->postJson(url("/api/auth/login"), body);
  QCOMPARE(result.status, 413);
  QCOMPARE(errorOf(result), QStringLiteral("JSON body larger than 16777216 bytes"));
}

void TestDevServerLimits::bodiesWithManyKeysParseInLinearTime() {
  constexpr int kKeys = 200000;
  std::string body = "{";
  for (int i = 0; i < kKeys; ++i) {
    if (i > 0) body += ',';
    // Keys run downwards from k200000 to k1 while the values run upwards from 0. A container
    // sorted by key would put k1 first, so this order shows whether insertion order survives.
    body += "\"k" + std::to_string(kKeys - i) + "\":" + std::to_string(i);
  }
  body += '}';
  // The server's parse alone, on this thread: a linear scan per key would take minutes.
  const double started = limitsThreadCpuMs();
  // Only the parse lies between the two clock readings; building the body and sending it are left
  // out of the budget.
  const ParsedJson parsed = parseJson(body);
  const double parseMs = limitsThreadCpuMs() - started;
  QVERIFY(parsed.ok());
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer makes this code several times slower; a linear scan per member
  // would still take minutes.
  constexpr double kBudgetMs = 6000;
#else
  constexpr double kBudgetMs = 1000;
#endif
  qInfo("parsing %d members: %.0f ms of CPU", kKeys, parseMs);
  QVERIFY2(parseMs < kBudgetMs, qPrintable(QString::number(parseMs)));
  QCOMPARE(parsed.value.size(), std::size_t(kKeys));
  // k1 is written in the last round, where i is 199,999, so finding that value shows that the end
  // of the body was parsed and is reachable by key.
  QCOMPARE(parsed.value["k1"].get<int>(), kKeys - 1);

  // And over HTTP, with the order of the members kept.
  const HttpResult result =
      _http->postJson(url("/test/limits/count"), QByteArray::fromStdString(body));
  QCOMPARE(result.status, 200);
  const Json reply = result.json();
  QCOMPARE(reply["members"].get<int>(), kKeys);
  QCOMPARE(reply["first"].get<std::string>(), "k200000");
  QCOMPARE(reply["last"].get<std::string>(), "k1");
}

void TestDevServerLimits::storedFieldsHaveSizeLimits_data() {
  QTest::addColumn<QByteArray>("username");
  QTest::addColumn<QByteArray>("description");
  QTest::addColumn<int>("status");
  // Five million bytes stay below the 16 MiB body limit, so this 413 has to come from the limit on
  // the single field.
  QTest::newRow("a 5 MB description")
      << QByteArray("big.shop") << QByteArray(5'000'000, 'x') << 413;
  // 8 * 1024 + 1 is 8193 bytes; the next row, with exactly 8192, is accepted. Together they pin
  // the limit to the byte.
  QTest::newRow("one byte past the limit")
      << QByteArray("edge.shop") << QByteArray(8 * 1024 + 1, 'x') << 413;
  QTest::newRow("at the limit") << QByteArray("fits.shop") << QByteArray(8 * 1024, 'x') << 201;
  QTest::newRow("a long user name") << QByteArray(300, 'u') << QByteArray("Apples") << 413;
}

void TestDevServerLimits::storedFieldsHaveSizeLimits() {
  QFETCH(QByteArray, username);
  QFETCH(QByteArray, description);
  QFETCH(int, status);
  // Counted anew for each row, because the server is shared and the accepted row leaves its user
  // behind.
  const std::size_t before =
      _fixture->server().withState([](DevState& state) { return state.users.all().size(); });
  const HttpResult result =
      _http->postJson(url("/api/auth/register"), registrationBody(username, description));
  QCOMPARE(result.status, status);
  const std::size_t after =
      _fixture->server().withState([](DevState& state) { return state.users.all().size(); });
  // A refusal must not leave a half-made user. The subtraction is unsigned, so a shrinking list
  // would wrap to a huge number and fail as well.
  QCOMPARE(after - before, std::size_t(status == 201 ? 1 : 0));
  // The body limit answers 413 too, but with "larger than"; the wording shows that the field limit
  // was the one that spoke.
  if (status == 413)
    QVERIFY2(errorOf(result).contains("is longer than"), qPrintable(errorOf(result)));
}

void TestDevServerLimits::requestRecordIsABoundedRing() {
  // Requests of the earlier cases are in the same record and would shift the expected positions.
  _fixture->server().clearRecordedRequests();
  httplib::Client client("127.0.0.1", _fixture->server().port());
  // One connection carries the requests one after another, so they are recorded in the order of
  // the loop.
  client.set_keep_alive(true);
  const std::string agent(8000, 'A');
  // Twenty more than fit: numbers 0 to 19 must drop out, which leaves number 20 at the front and
  // total - 1 at the back.
  const int total = int(kMaxRecordedRequests) + 20;
  for (int i = 0; i < total; ++i) {
    const auto result =
        client.Get("/tiles/load/" + std::to_string(i) + "/0/0.png", {{"User-Agent", agent}});
    // True as soon as a response arrived, whatever its status; the case is about the record and
    // not about the tiles.
    QVERIFY(result);
  }
  client.stop();
  const std::vector<RecordedRequest> recorded = _fixture->server().recordedRequests();
  QCOMPARE(recorded.size(), kMaxRecordedRequests);
  QCOMPARE(recorded.back().path, "/tiles/load/" + std::to_string(total - 1) + "/0/0.png");
  QCOMPARE(recorded.front().path, "/tiles/load/20/0/0.png");
  QCOMPARE(recorded.back().userAgent.size(), kMaxRecordedText);
}

void TestDevServerLimits::sessionsAndCodesAreBounded() {
  SessionStore& sessions = _fixture->sessions();
  Identity who;
  who.userId = 777;
  who.userType = "Business";
  who.username = "bounded";
  const std::string oldest = sessions.issue(who);
  std::string newest;
  // With the session issued before the loop this makes one more than a user may hold, so the
  // oldest has to give way.
  for (std::size_t i = 0; i < SessionStore::kMaxSessionsPerUser; ++i) newest = sessions.issue(who);
  QVERIFY(!sessions.lookup(oldest));
  QVERIFY(sessions.lookup(newest));
  // The count returned confirms that the user held exactly the maximum, and it removes these
  // sessions from the shared server.
  QCOMPARE(sessions.revokeUser(777), int(SessionStore::kMaxSessionsPerUser));

  // A store of its own, so filling it does not push out codes of the running server.
  CodeStore codes;
  codes.set("first", "test", "1");
  // "first" plus kMaxCodes subjects is one entry too many. Only "first" may go; subject0, the next
  // oldest, must still be there.
  for (std::size_t i = 0; i < CodeStore::kMaxCodes; ++i) {
    codes.set("subject" + std::to_string(i), "test", "2");
  }
  QVERIFY(!codes.peek("first", "test"));
  QCOMPARE(codes.peek("subject0", "test").value_or(""), "2");
  // Setting a pending code again is no new entry and voids nothing.
  codes.set("subject0", "test", "3");
  QCOMPARE(codes.peek("subject1", "test").value_or(""), "2");
}

void TestDevServerLimits::passwordResetEndsEarlierSessions() {
  // Two sessions, of which only the first is used before the reset; both must end, used or not.
  const QByteArray first = signIn(kLimitsSellerPassword);
  const QByteArray second = signIn(kLimitsSellerPassword);
  QVERIFY(!first.isEmpty() && !second.isEmpty());
  const Headers headers = {{"Authorization", "Bearer " + first}};
  QCOMPARE(_http->get(url("/api/user-settings"), headers).status, 200);

  // A bare member without braces, so that it can be joined with the code and the new password
  // below.
  const QByteArray email = R"("email":"seller@tellumo.example")";
  QCOMPARE(_http->postJson(url("/api/auth/forgot-password"), "{" + email + "}").status, 200);
  // The code is filed under the user's id as text, not under the e-mail that the request named,
  // and is read here directly from the server's store.
  const auto code =
      _fixture->server().codes().peek(std::to_string(kLimitsSellerId), "password_reset");
  QVERIFY(code);
  const QByteArray codeMember = ",\"code\":\"" + QByteArray::fromStdString(*code) + "\"";
  // Verifying must not use the code up: the same code is sent again with the new password and has
  // to be accepted there.
  QCOMPARE(
      _http->postJson(url("/api/auth/verify-reset-code"), "{" + email + codeMember + "}").status,
      200);
  QCOMPARE(_http
               ->postJson(url("/api/auth/reset-password"),
                          "{" + email + codeMember + R"(,"newPassword":"Orchard#2026"})")
               .status,
           200);

  for (const QByteArray& token : {first, second}) {
    const HttpResult result =
        _http->get(url("/api/user-settings"), {{"Authorization", "Bearer " + token}});
    QCOMPARE(result.status, 401);
  }
  // Ending the sessions is not enough; the old password must stop working and the new one must
  // open a session that is accepted.
  QVERIFY(signIn(kLimitsSellerPassword).isEmpty());
  const QByteArray fresh = signIn("Orchard#2026");
  QVERIFY(!fresh.isEmpty());
  QCOMPARE(_http->get(url("/api/user-settings"), {{"Authorization", "Bearer " + fresh}}).status,
           200);
}

TELLUMO_TEST_GUILESS_MAIN(TestDevServerLimits)
#include "test_devserver_limits.moc"
