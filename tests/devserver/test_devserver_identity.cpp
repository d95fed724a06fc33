// Who is calling: bearer tokens, refusing other users' ids, fixture accounts with hashed
// passwords, one-time codes and the loading of fixture folders.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/crypto.h"

using namespace tellumo;
using namespace tellumo::devserver;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {

// These ids must match what the default fixture's users.json gives demo.seller and demo.driver.
// The data rows below spell the same numbers out in paths and JSON bodies, so changing a constant
// alone leaves those rows behind.
constexpr std::int64_t kSellerId = 1001;
constexpr std::int64_t kDriverId = 2001;
// The demo driver has two ids, user id 2001 and driver id 501. Self routes take either one as the
// driver's own.
constexpr std::int64_t kDriverDriverId = 501;

// Reads one dot-separated part of a token as JSON. Parsing runs with exceptions off, so a
// malformed part comes back as a discarded value and not as a throw; callers check is_object()
// before indexing into it.
Json decodeBase64Url(const std::string& part) {
  const QByteArray bytes =
      QByteArray::fromBase64(QByteArray::fromStdString(part),
                             QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  return Json::parse(bytes.toStdString(), nullptr, false);
}

// Creates the parent folders first, so "demo/users.json" can be written into an empty temporary
// folder. A failed mkpath shows up as a failed open, and a short write also returns false. The
// file closes on return, so its content is on disk before a server reads the folder.
bool writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A valid users file with a single account. Cases that are about some other file put it beside
// that file, so that a missing users.json is not what they end up testing.
const QByteArray kOneUser =
    R"({"users":[{"id":1,"user_type":"Business","username":"base","password":"pw-base"}]})";

}  // namespace

// All cases share one running server, and its sessions pile up from case to case. Each case
// therefore issues the tokens it needs and never counts on one from an earlier case, since some
// cases revoke sessions. Cases that need other fixture folders build a DevServer of their own on a
// temporary folder.
class TestDevServerIdentity final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // Qt Test calls the slot with the _data suffix first, then runs the slot of the same name once
  // per row. The two names must stay in step, or QFETCH finds no data.
  void signedRoutesNeedALiveToken_data();
  void signedRoutesNeedALiveToken();
  void publicRoutesSeeACallerOnlyWithALiveToken();
  void tokensAreRandomAndTheirClaimsGrantNothing();
  void revokingAUserEndsAllItsSessions();
  void selfRoutesRefuseOtherUsersIds_data();
  void selfRoutesRefuseOtherUsersIds();
  void refuseHelperChecksAnyNamedId_data();
  void refuseHelperChecksAnyNamedId();

  void fixtureAccountsSignInByNameOrEmail_data();
  void fixtureAccountsSignInByNameOrEmail();
  void clearPasswordsAreNotKept();
  void codesAreSingleUseAndLimited();

  void demoRecordsAreMergedOnlyWithDemoData();
  void badFixturesStopTheStart_data();
  void badFixturesStopTheStart();

 private:
  [[nodiscard]] QUrl url(const QString& path) const { return _fixture->url(path); }
  [[nodiscard]] HttpResult call(const QByteArray& method, const QString& path,
                                const QByteArray& token, const QByteArray& body = {});

  // Declared before the probe, so the default destruction order also drops the probe first, as
  // cleanupTestCase does.
  std::unique_ptr<DevServerFixture> _fixture;
  std::unique_ptr<HttpProbe> _http;
};

// Starts the shared server and adds small routes under /test that report how a request was judged.
// They exercise the access rules without depending on what a real route's handler does.
void TestDevServerIdentity::initTestCase() {
  _fixture = std::make_unique<DevServerFixture>();
  QVERIFY2(_fixture->isRunning(), qPrintable(_fixture->error()));
  _http = std::make_unique<HttpProbe>();

  Router& router = _fixture->server().router();
  // Answers with the identity the server worked out from the token, not with anything the request
  // says about itself. On the self routes, getting this answer at all means the id check let the
  // request through.
  auto me = [](const Request& request, DevState&) {
    const Identity& who = request.identity();
    Json body = Json::object();
    body["userId"] = who.userId;
    body["userType"] = who.userType;
    return ok(std::move(body));
  };
  router.get("/test/me", me);
  // A public route may have no caller, so the handler tests the optional before reading it, where
  // the signed routes go straight to identity().
  router.get("/test/public", {.access = Access::Public}, [](const Request& request, DevState&) {
    Json body = Json::object();
    body["signedIn"] = request.caller.has_value();
    if (request.caller) body["userId"] = request.caller->userId;
    return ok(std::move(body));
  });
  const RouteOptions self{.access = Access::Self};
  // The same options cover an id in the query or body here, and in the path on the next two
  // routes. The parameter names userId and driverId matter, since the check goes by name.
  router.post("/test/self", self, me);
  router.post("/test/self/:userId", self, me);
  router.get("/test/drivers/:driverId/earnings", self, me);
  // This route is not marked Self, so the handler makes the check itself for a key of its own
  // choosing. A missing sellerId becomes a null Json, which the helper lets pass.
  router.post("/test/helper", [](const Request& request, DevState&) {
    if (auto refusal = refuseOtherUser(request, request.body.value("sellerId", Json()))) {
      return *refusal;
    }
    return ok();
  });
}

void TestDevServerIdentity::cleanupTestCase() {
  _http.reset();
  _fixture.reset();
}

HttpResult TestDevServerIdentity::call(const QByteArray& method, const QString& path,
                                       const QByteArray& token, const QByteArray& body) {
  Headers headers = {{"Content-Type", "application/json"}};
  // An empty token means no Authorization header at all, which is how the rows without a token
  // reach the server unsigned.
  if (!token.isEmpty()) headers.emplaceBack("Authorization", "Bearer " + token);
  return _http->send(method, url(path), body, headers);
}

// The tokens do not exist when the rows are built, so the headers carry placeholders such as
// {seller} that the test fills in. The two error texts differ on purpose: a missing token or
// another scheme asks for authentication, while a token that was sent but is not live is called
// invalid or expired.
void TestDevServerIdentity::signedRoutesNeedALiveToken_data() {
  QTest::addColumn<QByteArray>("header");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("error");
  QTest::newRow("no header") << QByteArray() << 401 << "Authentication required";
  QTest::newRow("scheme without token")
      << QByteArray("Bearer ") << 401 << "Authentication required";
  QTest::newRow("other scheme") << QByteArray("Basic ZGVtbzpkZW1v") << 401
                                << "Authentication required";
  QTest::newRow("unknown token") << QByteArray("Bearer abc.def.ghi") << 401
                                 << "Invalid or expired session";
  // The whole token has to match: one character added to a live one makes it unknown.
  QTest::newRow("one character more")
      << QByteArray("Bearer {seller}x") << 401 << "Invalid or expired session";
  QTest::newRow("revoked") << QByteArray("Bearer {revoked}") << 401 << "Invalid or expired session";
  QTest::newRow("claims rewritten")
      << QByteArray("Bearer {forged}") << 401 << "Invalid or expired session";
  QTest::newRow("live") << QByteArray("Bearer {seller}") << 200 << QString();
  // The scheme name is matched in any case, and spaces around the token are dropped.
  QTest::newRow("scheme in lower case") << QByteArray("bearer {seller}") << 200 << QString();
  QTest::newRow("extra spaces") << QByteArray("Bearer   {seller}  ") << 200 << QString();
}

void TestDevServerIdentity::signedRoutesNeedALiveToken() {
  QFETCH(QByteArray, header);
  QFETCH(int, status);
  QFETCH(QString, error);
  // Two separate sessions of the same user. Only the second is revoked, so the "live" row also
  // shows that revoking one token leaves the user's other ones working.
  const std::string seller = _fixture->issueToken("demo.seller");
  const std::string revoked = _fixture->issueToken("demo.seller");
  QVERIFY(_fixture->sessions().revoke(revoked));
  // The seller's claims on the driver's random part: only the store decides.
  const std::string driver = _fixture->issueToken("demo.driver");
  const auto sellerParts = QByteArray::fromStdString(seller).split('.');
  const auto driverParts = QByteArray::fromStdString(driver).split('.');
  // Were the claims believed, this token would answer as user 1001; were the random part enough,
  // as user 2001. The expected 401 rules out both.
  const QByteArray forged = driverParts[0] + "." + sellerParts[1] + "." + driverParts[2];

  // Replacing a placeholder the row does not contain changes nothing, so all three replacements
  // can run for every row.
  header.replace("{seller}", QByteArray::fromStdString(seller));
  header.replace("{revoked}", QByteArray::fromStdString(revoked));
  header.replace("{forged}", forged);
  Headers headers;
  if (!header.isEmpty()) headers.emplaceBack("Authorization", header);
  const HttpResult result = _http->get(url("/test/me"), headers);
  QCOMPARE(result.status, status);
  Json reply = result.json();
  if (status == 200) {
    QCOMPARE(reply["userId"], Json(kSellerId));
    QCOMPARE(reply["userType"], Json("Business"));
  } else {
    // The whole body is compared, so an extra field in a refusal fails the test as much as a wrong
    // text does.
    QCOMPARE(reply, Json({{"success", false}, {"error", error.toStdString()}}));
  }
}

void TestDevServerIdentity::publicRoutesSeeACallerOnlyWithALiveToken() {
  const QByteArray driver = QByteArray::fromStdString(_fixture->issueToken("demo.driver"));
  Json reply = call("GET", "/test/public", driver).json();
  QCOMPARE(reply["signedIn"], Json(true));
  QCOMPARE(reply["userId"], Json(kDriverId));
  // A bad token on a public route is ignored, not refused.
  const HttpResult stale = call("GET", "/test/public", "abc.def.ghi");
  QCOMPARE(stale.status, 200);
  QCOMPARE(stale.json()["signedIn"], Json(false));
  QCOMPARE(call("GET", "/test/public", {}).json()["signedIn"], Json(false));
}

// The second token is asked for by e-mail in mixed case, so this also covers finding the account
// that way. Two tokens of one user must still differ.
void TestDevServerIdentity::tokensAreRandomAndTheirClaimsGrantNothing() {
  const std::string first = _fixture->issueToken("demo.driver");
  const std::string second = _fixture->issueToken("Driver@Tellumo.example");
  QVERIFY(!first.empty());
  QVERIFY(first != second);

  const QList<QByteArray> parts = QByteArray::fromStdString(first).split('.');
  QCOMPARE(parts.size(), 3);
  // 64 hex digits stand for 32 bytes.
  QCOMPARE(parts[2].size(), 64);
  // fromHex skips characters that are not hex and toHex writes lower case, so the round trip gives
  // the same text only for clean lower-case hex. "AB", for instance, would come back as "ab" and
  // fail.
  QVERIFY(QByteArray::fromHex(parts[2]).toHex() == parts[2]);
  Json claims = decodeBase64Url(parts[1].toStdString());
  QVERIFY(claims.is_object());
  QCOMPARE(claims["user_id"], Json(kDriverId));
  QCOMPARE(claims["id"], Json(kDriverId));
  QCOMPARE(claims["driver_id"], Json(kDriverDriverId));
  QCOMPARE(claims["username"], Json("demo.driver"));
  QCOMPARE(claims["user_type"], Json("Driver"));
  // Anyone holding a token can decode its claims, so no part of the password may appear there. The
  // text searched for is the start of the demo driver's password; the username is spelled
  // differently and does not trip it.
  QVERIFY(!QByteArray::fromStdString(claims.dump()).contains("DriverDemo"));

  const auto identity = _fixture->sessions().lookup(second);
  QVERIFY(identity.has_value());
  QCOMPARE(identity->userId, kDriverId);
  QCOMPARE(identity->driverId, std::optional<std::int64_t>(kDriverDriverId));
}

void TestDevServerIdentity::revokingAUserEndsAllItsSessions() {
  const QByteArray a = QByteArray::fromStdString(_fixture->issueToken("demo.seller"));
  const QByteArray b = QByteArray::fromStdString(_fixture->issueToken("seller@tellumo.example"));
  const QByteArray driver = QByteArray::fromStdString(_fixture->issueToken("demo.driver"));
  // At least two, not exactly two: earlier cases may have left seller sessions alive on the shared
  // server. Revoking goes by user id, so it does not matter that one token was issued by name and
  // the other by e-mail.
  QVERIFY(_fixture->sessions().revokeUser(kSellerId) >= 2);
  QCOMPARE(call("GET", "/test/me", a).status, 401);
  QCOMPARE(call("GET", "/test/me", b).status, 401);
  QCOMPARE(call("GET", "/test/me", driver).status, 200);
}

// Rows place an id in the path, the query or the body, under camel and snake case keys. A request
// passes when every id it names is the caller's own, or when it names none.
void TestDevServerIdentity::selfRoutesRefuseOtherUsersIds_data() {
  QTest::addColumn<QString>("who");
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<int>("status");
  const QByteArray post = "POST";
  QTest::newRow("own id in path") << "seller" << post << "/test/self/1001" << QByteArray() << 200;
  QTest::newRow("other id in path") << "seller" << post << "/test/self/2001" << QByteArray() << 403;
  QTest::newRow("own id in query")
      << "seller" << post << "/test/self?userId=1001" << QByteArray() << 200;
  QTest::newRow("other id in query")
      << "seller" << post << "/test/self?user_id=2001" << QByteArray() << 403;
  // Each value of a repeated key counts. Looking only at the first, 1001, would let the 2001
  // behind it through.
  QTest::newRow("query repeats the key")
      << "seller" << post << "/test/self?userId=1001&userId=2001" << QByteArray() << 403;
  QTest::newRow("own id, number") << "seller" << post << "/test/self"
                                  << QByteArray(R"({"userId":1001})") << 200;
  QTest::newRow("own id, text") << "seller" << post << "/test/self"
                                << QByteArray(R"({"userId":"1001"})") << 200;
  QTest::newRow("own id, real") << "seller" << post << "/test/self"
                                << QByteArray(R"({"userId":1001.0})") << 200;
  // The text must be a number to its last character; reading just the leading digits would give
  // 1001 and accept it.
  QTest::newRow("own id with junk")
      << "seller" << post << "/test/self" << QByteArray(R"({"userId":"1001abc"})") << 403;
  QTest::newRow("other id, snake case")
      << "seller" << post << "/test/self" << QByteArray(R"({"user_id":2001})") << 403;
  // 501 is the demo driver's id, so it is not the seller's own.
  QTest::newRow("seller names a driver")
      << "seller" << post << "/test/self" << QByteArray(R"({"driverId":501})") << 403;
  QTest::newRow("no id at all") << "seller" << post << "/test/self" << QByteArray(R"({"note":"x"})")
                                << 200;
  // An empty string is treated like a missing id, not like a wrong one.
  QTest::newRow("empty id names nobody")
      << "seller" << post << "/test/self" << QByteArray(R"({"userId":""})") << 200;
  QTest::newRow("own driver id") << "driver" << post << "/test/self"
                                 << QByteArray(R"({"driverId":501})") << 200;
  // A driver's user id is accepted under a driver key too, so 2001 passes here just as 501 does in
  // the row above.
  QTest::newRow("driver's user id as driver id")
      << "driver" << post << "/test/self" << QByteArray(R"({"driver_id":2001})") << 200;
  QTest::newRow("other driver in path")
      << "driver" << QByteArray("GET") << "/test/drivers/502/earnings" << QByteArray() << 403;
  QTest::newRow("own driver in path")
      << "driver" << QByteArray("GET") << "/test/drivers/501/earnings" << QByteArray() << 200;
  QTest::newRow("other driver in body")
      << "driver" << post << "/test/self" << QByteArray(R"({"driverId":502})") << 403;
  // The path names a real user, yet the answer is 401 and not 403: the token is asked for before
  // ids are compared.
  QTest::newRow("no token") << "" << post << "/test/self/1001" << QByteArray() << 401;
}

void TestDevServerIdentity::selfRoutesRefuseOtherUsersIds() {
  QFETCH(QString, who);
  QFETCH(QByteArray, method);
  QFETCH(QString, path);
  QFETCH(QByteArray, body);
  QFETCH(int, status);
  QByteArray token;
  // The row without a name matches neither line, so the token stays empty and the request goes out
  // unsigned.
  if (who == "seller") token = QByteArray::fromStdString(_fixture->issueToken("demo.seller"));
  if (who == "driver") token = QByteArray::fromStdString(_fixture->issueToken("demo.driver"));
  const HttpResult result = call(method, path, token, body);
  QCOMPARE(result.status, status);
  if (status == 403) {
    QCOMPARE(result.json(), Json({{"success", false}, {"error", "Access denied"}}));
  }
}

void TestDevServerIdentity::refuseHelperChecksAnyNamedId_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<int>("status");
  QTest::newRow("own") << QByteArray(R"({"sellerId":1001})") << 200;
  QTest::newRow("other") << QByteArray(R"({"sellerId":2001})") << 403;
  QTest::newRow("absent") << QByteArray(R"({"other":2001})") << 200;
  // A value that is present but cannot be read as an id is refused, even with the caller's id
  // inside it. Only an absent one passes.
  QTest::newRow("not an id") << QByteArray(R"({"sellerId":{"id":1001}})") << 403;
}

void TestDevServerIdentity::refuseHelperChecksAnyNamedId() {
  QFETCH(QByteArray, body);
  QFETCH(int, status);
  const QByteArray token = QByteArray::fromStdString(_fixture->issueToken("demo.seller"));
  QCOMPARE(call("POST", "/test/helper", token, body).status, status);
}

// A user id of 0 marks the rows where sign-in must fail; no demo account has that id.
void TestDevServerIdentity::fixtureAccountsSignInByNameOrEmail_data() {
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<qint64>("userId");
  QTest::newRow("seller by name") << "demo.seller"
                                  << "SellerDemo#2025" << qint64(kSellerId);
  QTest::newRow("seller by e-mail, any case") << "Seller@TELLUMO.example"
                                              << "SellerDemo#2025" << qint64(kSellerId);
  QTest::newRow("driver by name") << "demo.driver"
                                  << "DriverDemo#2025" << qint64(kDriverId);
  QTest::newRow("wrong password") << "demo.seller"
                                  << "SellerDemo#2024" << qint64(0);
  QTest::newRow("password in other case") << "demo.seller"
                                          << "sellerdemo#2025" << qint64(0);
  QTest::newRow("password prefix") << "demo.seller"
                                   << "SellerDemo" << qint64(0);
  QTest::newRow("empty password") << "demo.seller"
                                  << "" << qint64(0);
  QTest::newRow("another user's password") << "demo.driver"
                                           << "SellerDemo#2025" << qint64(0);
  QTest::newRow("unknown login") << "nobody"
                                 << "SellerDemo#2025" << qint64(0);
}

void TestDevServerIdentity::fixtureAccountsSignInByNameOrEmail() {
  QFETCH(QString, login);
  QFETCH(QString, password);
  QFETCH(qint64, userId);
  // The id is copied out while the state is held, so no User pointer leaves the callback. The
  // stated return type makes both sides of the QCOMPARE below a qint64.
  const qint64 found = _fixture->server().withState([&](DevState& state) -> qint64 {
    const User* user = state.users.authenticate(login.toStdString(), password.toStdString());
    return user ? user->id : 0;
  });
  QCOMPARE(found, userId);
}

void TestDevServerIdentity::clearPasswordsAreNotKept() {
  // A failing check inside the callback returns from the callback only. Qt Test still records the
  // failure, but code added after this call would go on running.
  _fixture->server().withState([](DevState& state) {
    QCOMPARE(state.users.all().size(), std::size_t(2));
    const User* seller = state.users.byId(kSellerId);
    const User* driver = state.users.byId(kDriverId);
    QVERIFY(seller && driver);
    QCOMPARE(seller->userType, "Business");
    QVERIFY(!seller->companyName.empty());
    QCOMPARE(driver->userType, "Driver");
    QCOMPARE(driver->driverId, std::optional<std::int64_t>(kDriverDriverId));
    for (const User& user : state.users.all()) {
      // Something must remain in this field for sign-in to compare against, while the raw record
      // loses its password key altogether.
      QVERIFY(!user.password.empty());
      QVERIFY(!user.record.contains("password"));
    }
    // The loaded file is kept as well, so it is searched as text for both passwords. The last
    // check, for a username, proves the dump really holds the accounts; an empty one would pass
    // the first two.
    const std::string fixture = state.fixtures.file("users.json").dump();
    QVERIFY(fixture.find("SellerDemo#2025") == std::string::npos);
    QVERIFY(fixture.find("DriverDemo#2025") == std::string::npos);
    QVERIFY(fixture.find("demo.seller") != std::string::npos);
  });
}

void TestDevServerIdentity::codesAreSingleUseAndLimited() {
  CodeStore& codes = _fixture->server().codes();
  const std::string code = codes.issue("1001", "email_verification");
  QCOMPARE(code.size(), std::size_t(6));
  QVERIFY(code.find_first_not_of("0123456789") == std::string::npos);
  // Peeking does not use the code up: the right verify further down still succeeds.
  QCOMPARE(codes.peek("1001", "email_verification"), std::optional<std::string>(code));
  // A code belongs to one subject and one purpose together. The right digits under another purpose
  // or another user fail, and the code stays usable where it was issued.
  QVERIFY(!codes.verify("1001", "two_factor", code));
  QVERIFY(!codes.verify("2001", "email_verification", code));
  QVERIFY(codes.verify("1001", "email_verification", code));
  QVERIFY(!codes.verify("1001", "email_verification", code));

  // Guessing voids the code: after the last wrong try the right one fails too.
  codes.set("1001", "two_factor", "12345678");
  // One wrong try short of the limit still leaves the code working, which pins the limit from
  // below; the second loop pins it from above.
  for (int i = 0; i < CodeStore::kMaxAttempts - 1; ++i) {
    QVERIFY(!codes.verify("1001", "two_factor", "00000000"));
  }
  QVERIFY(codes.verify("1001", "two_factor", "12345678"));
  // The verify just before used the code up, so it has to be set again for the second round.
  codes.set("1001", "two_factor", "12345678");
  for (int i = 0; i < CodeStore::kMaxAttempts; ++i) {
    QVERIFY(!codes.verify("1001", "two_factor", "00000000"));
  }
  QVERIFY(!codes.verify("1001", "two_factor", "12345678"));
  // The code is gone from the store, not merely refused.
  QVERIFY(!codes.peek("1001", "two_factor").has_value());
}

// The folder holds one base account, and its demo subfolder adds a second account and a file the
// base lacks. Loading it with demo data off and then on shows what the flag alone changes.
void TestDevServerIdentity::demoRecordsAreMergedOnlyWithDemoData() {
  QTemporaryDir dir;
  QVERIFY(writeFile(dir.filePath("users.json"), kOneUser));
  QVERIFY(writeFile(
      dir.filePath("demo/users.json"),
      R"({"users":[{"id":2,"user_type":"Driver","username":"extra","password":"pw-extra"}]})"));
  QVERIFY(writeFile(dir.filePath("demo/orders.json"), R"({"orders":[{"id":7}]})"));
  QVERIFY(writeFile(dir.filePath("notes.txt"), "not a fixture"));

  for (const bool demo : {false, true}) {
    // The options are filled by position: folder, demo flag, then a callback that discards its
    // text, so reordering the struct's fields would break this line. The server is never started,
    // because the constructor already loads the fixtures and sets lastError.
    DevServer server(DevServerOptions{dir.path().toStdString(), demo, [](std::string_view) {}});
    QVERIFY2(server.lastError().empty(), server.lastError().c_str());
    server.withState([demo](DevState& state) {
      QCOMPARE(state.demoData, demo);
      // One base user, plus the one from demo/users.json when demo data is on.
      QCOMPARE(state.users.all().size(), std::size_t(demo ? 2 : 1));
      QCOMPARE(state.users.authenticate("extra", "pw-extra") != nullptr, demo);
      QVERIFY(state.users.authenticate("base", "pw-base") != nullptr);
      // Only demo/orders.json exists, yet it is asked for by its plain name. Without demo data the
      // lookup gives null, as it does for the text file, which is passed over without stopping the
      // load.
      QCOMPARE(state.fixtures.file("orders.json").is_null(), !demo);
      QVERIFY(state.fixtures.file("notes.txt").is_null());
    });
  }
}

// Each row breaks one thing, and errorPart is a piece the message must contain, so that it points
// at the cause. The full wording is free to change.
void TestDevServerIdentity::badFixturesStopTheStart_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("errorPart");
  QTest::newRow("not JSON") << "users.json" << QByteArray(R"({"users":[)") << "users.json";
  // Every fixture file has to parse, not just the accounts.
  QTest::newRow("other file not JSON") << "orders.json" << QByteArray("orders") << "orders.json";
  QTest::newRow("no users array") << "users.json" << QByteArray(R"({"people":[]})") << "users.json";
  QTest::newRow("user without name")
      << "users.json" << QByteArray(R"({"users":[{"id":3,"user_type":"Driver"}]})") << "username";
  QTest::newRow("id not a number")
      << "users.json" << QByteArray(R"({"users":[{"id":"x","user_type":"Driver","username":"d"}]})")
      << "id";
  QTest::newRow("id taken twice")
      << "users.json"
      << QByteArray(R"({"users":[{"id":4,"user_type":"Driver","username":"a"},)"
                    R"({"id":4,"user_type":"Driver","username":"b"}]})")
      << "repeats";
  // The demo "users" is an object where the base file has an array, so the two cannot be merged.
  QTest::newRow("demo file of another shape")
      << "demo/users.json" << QByteArray(R"({"users":{"id":9}})") << "demo";
  // An empty file name tells the test to write nothing and use a folder that was never created.
  QTest::newRow("no such folder") << QString() << QByteArray() << "does not exist";
}

void TestDevServerIdentity::badFixturesStopTheStart() {
  QFETCH(QString, file);
  QFETCH(QByteArray, content);
  QFETCH(QString, errorPart);
  QTemporaryDir dir;
  // A path inside a new temporary folder, so it is certain not to exist.
  QString folder = dir.filePath("missing");
  if (!file.isEmpty()) {
    folder = dir.path();
    // Only the rows that write users.json themselves go without the valid base file.
    // "demo/users.json" does not start with "users", so it gets the base it is to be merged into.
    if (!file.startsWith("users")) QVERIFY(writeFile(dir.filePath("users.json"), kOneUser));
    QVERIFY(writeFile(dir.filePath(file), content));
  }
  // Demo data is switched on for every row, since the broken demo file would otherwise not be
  // read.
  DevServer server(DevServerOptions{folder.toStdString(), true, [](std::string_view) {}});
  // Loading has already failed in the constructor. start() must then refuse, leave the server
  // stopped and keep the loading error readable in lastError.
  QVERIFY(!server.start());
  QVERIFY(!server.isRunning());
  const QString error = QString::fromStdString(server.lastError());
  QVERIFY2(error.contains(errorPart), qPrintable(error));
}

TELLUMO_TEST_GUILESS_MAIN(TestDevServerIdentity)
#include "test_devserver_identity.moc"
