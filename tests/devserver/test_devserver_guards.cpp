// What the stand-in refuses as the backend must: a token of one side on every route of the
// other, secrets tried more than a few times a minute per account or code, and tokens past
// their lifetime.
#include <QTest>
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

// A request path for a route pattern: every parameter and rest segment filled in.
QString pathOf(const std::string& pattern) {
  QStringList parts;
  for (const QString& segment : QString::fromStdString(pattern).split('/', Qt::SkipEmptyParts)) {
    parts << (segment.startsWith(':') || segment.startsWith('*') ? QStringLiteral("1") : segment);
  }
  return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QByteArray methodName(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

// A sign-in body (built, not written out: the passwords' "#" would end the class scan).
QByteArray signInBody(const char* email, const char* password, bool driverSide) {
  return QByteArray::fromStdString(
      Json{{"email", email}, {"password", password}, {"isMovexaMode", driverSide}}.dump());
}

}  // namespace

class TestDevServerGuards final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<HttpProbe> _http;

  HttpResult call(const QByteArray& method, const QString& path, const QByteArray& body,
                  const std::string& token = {}) {
    Headers headers{{"Content-Type", "application/json"}};
    if (!token.empty())
      headers.append({"Authorization", "Bearer " + QByteArray::fromStdString(token)});
    return _http->send(method, _server->url(path), body, headers);
  }

 private slots:
  // Every case: a stand-in of its own, so no count of tries carries over.
  void init() {
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
    _http = std::make_unique<HttpProbe>();
  }
  void cleanup() {
    _http.reset();
    _server.reset();
  }

  // The side of every signed route is checked before anything else of the request.
  void everyRouteRefusesTheOtherSide() {
    const std::string seller = _server->issueToken("demo.seller");
    const std::string driver = _server->issueToken("demo.driver");
    int business = 0;
    int drivers = 0;
    for (const Route& route : _server->server().router().routes()) {
      if (route.options.access == Access::Public) continue;
      QVERIFY2(route.options.role != Role::Inferred, route.pattern.c_str());
      if (route.options.role == Role::Anyone) continue;
      const bool sellers = route.options.role == Role::Business;
      (sellers ? business : drivers) += 1;
      const HttpResult refused =
          call(methodName(route.method), pathOf(route.pattern), "{}", sellers ? driver : seller);
      QVERIFY2(refused.status == 403, qPrintable(QString("%1 %2 answered %3")
                                                     .arg(QString(methodName(route.method)))
                                                     .arg(QString::fromStdString(route.pattern))
                                                     .arg(refused.status)));
    }
    // Both sides' areas are there to be refused.
    QVERIFY(business >= 20);
    QVERIFY(drivers >= 50);
  }

  void aDriverCreatesNoSellerProducts() {
    const std::string driver = _server->issueToken("demo.driver");
    const HttpResult created =
        call("POST", "/api/business/products", R"({"title":"Stolen apples","price":1})", driver);
    QCOMPARE(created.status, 403);
    // The routes both sides use stay open to both.
    QCOMPARE(call("GET", "/api/messages/all", {}, driver).status, 200);
    QCOMPARE(call("GET", "/api/messages/all", {}, _server->issueToken("demo.seller")).status, 200);
  }

  // A few refused tries a minute per account or code, then 429 whatever comes, the right
  // secret included; another account is not held up by it.
  void secretsAreTriedAFewTimesAMinute_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("wrong");
    QTest::addColumn<QByteArray>("right");  // empty: no right try is made
    QTest::addColumn<QByteArray>("other");  // the same try for another account or code
    QTest::addColumn<bool>("withToken");
    QTest::newRow("password")
        << "/api/auth/login"
        << signInBody("demo.seller", "guess", false)
        << signInBody("seller@tellumo.example", "SellerDemo#2025", false)
        << signInBody("demo.driver", "guess", true) << false;
    QTest::newRow("password reset code")
        << "/api/auth/verify-reset-code"
        << QByteArray(
               R"({"email":"seller@tellumo.example","code":"00000000","isMovexaMode":false})")
        << QByteArray()
        << QByteArray(R"({"email":"driver@tellumo.example","code":"00000000","isMovexaMode":true})")
        << false;
    QTest::newRow("an order's code, without a token")
        << "/api/movexa/orders/7101/buyer-scan/WRONG1" << QByteArray() << QByteArray()
        << QByteArray() << false;
    QTest::newRow("joining an order by its code")
        << "/api/movexa/orders/join" << QByteArray(R"({"security_code":"ZZZZ99","driver_id":501})")
        << QByteArray(R"({"security_code":"JOIN42","driver_id":501})") << QByteArray() << true;
  }
  void secretsAreTriedAFewTimesAMinute() {
    QFETCH(QString, path);
    QFETCH(QByteArray, wrong);
    QFETCH(QByteArray, right);
    QFETCH(QByteArray, other);
    QFETCH(bool, withToken);
    const bool get = wrong.isEmpty();
    const std::string token = withToken ? _server->issueToken("demo.driver") : std::string();
    const auto attempt = [&](const QByteArray& body) {
      return get ? call("GET", path, {}, token) : call("POST", path, body, token);
    };
    for (int i = 0; i < 5; ++i) {
      const HttpResult refused = attempt(wrong);
      QVERIFY2(refused.status == 400 || refused.status == 401 || refused.status == 404,
               qPrintable(QString("try %1: %2").arg(i + 1).arg(refused.status)));
    }
    const HttpResult blocked = attempt(wrong);
    QCOMPARE(blocked.status, 429);
    QCOMPARE(blocked.json().value("message", std::string()),
             std::string("Too many attempts. Try again later."));
    if (!right.isEmpty()) QCOMPARE(attempt(right).status, 429);
    if (!other.isEmpty()) QVERIFY(attempt(other).status != 429);
    if (get) {
      // Another order's codes have a count of their own.
      QCOMPARE(call("GET", "/api/movexa/orders/7102/buyer-scan/WRONG1", {}).status, 404);
    }
  }

  // A right secret before the limit starts the count again.
  void aRightSecretStartsTheCountAgain() {
    const QByteArray wrong = signInBody("demo.seller", "guess", false);
    const QByteArray right = signInBody("demo.seller", "SellerDemo#2025", false);
    for (int i = 0; i < 4; ++i) QCOMPARE(call("POST", "/api/auth/login", wrong).status, 401);
    QCOMPARE(call("POST", "/api/auth/login", right).status, 200);
    for (int i = 0; i < 4; ++i) QCOMPARE(call("POST", "/api/auth/login", wrong).status, 401);
  }

  void tokensExpire() {
    SessionStore& sessions = _server->sessions();
    // Long by default.
    QCOMPARE(sessions.lifetimeSeconds(), SessionStore::kDefaultLifetimeSeconds);
    QVERIFY(sessions.lifetimeSeconds() >= 7 * 24 * 3600);
    const std::string token = _server->issueToken("demo.seller");
    QCOMPARE(call("GET", "/api/users/profile", {}, token).status, 200);
    // Just inside its lifetime it still serves; past it the token is unknown.
    sessions.ageForTesting(token, sessions.lifetimeSeconds() - 60);
    QCOMPARE(call("GET", "/api/users/profile", {}, token).status, 200);
    sessions.ageForTesting(token, 60);
    const HttpResult expired = call("GET", "/api/users/profile", {}, token);
    QCOMPARE(expired.status, 401);
    QCOMPARE(expired.json().value("error", std::string()),
             std::string("Invalid or expired session"));
    // The setting: a server whose tokens live a minute.
    DevServerFixture shortLived(DevServerOptions{.sessionLifetimeSeconds = 60});
    QCOMPARE(shortLived.sessions().lifetimeSeconds(), 60);
    const std::string brief = shortLived.issueToken("demo.driver");
    shortLived.sessions().ageForTesting(brief, 61);
    QVERIFY(!shortLived.sessions().lookup(brief).has_value());
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestDevServerGuards)
#include "test_devserver_guards.moc"
