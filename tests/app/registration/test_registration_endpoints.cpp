/*
 * Drives the sign-up, confirmation and availability endpoints of the development server through
 * the app's own ApiClient and compares statuses and JSON members. The server and configuration are
 * shared by the slots, so an account made in one slot is still there in the next and the slots
 * register under different names. Requests are built by post() or by the query lambda in
 * availabilityAnswers, while codeOf() reads the confirmation code straight from the server's
 * state, because the replies must not contain it. The server has to run before its base URL can be
 * given to the client, and the teardown goes in the opposite order.
 */
#include <QTest>
#include "support/test_main.h"

#include "config/api_config.h"
#include "shared/services/api_client.h"
#include "shared/services/network_access.h"
#include "support/devserver_fixture.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace ds = tellumo::devserver;


namespace {

// A body that registration accepts with 201 as long as both the name and the mail are new. Refusal
// rows change one thing at a time, so the status points at that one cause.
Json seller(const std::string& username, const std::string& email) {
  return Json{{"username", username},
              {"firstname", "Ada"},
              {"lastname", "Lovelace"},
              {"email", email},
              {"password", "Secret#2025"},
              {"birthdate", "1990-05-17"},
              {"companyName", nullptr},
              {"businessDescription", ""},
              {"businessAddress", "Main St 5, 10115 Berlin, Germany"},
              {"businessCountry", "Germany"},
              {"businessSize", "1-10 employees"},
              {"phone", "(+49)"},
              {"website", nullptr},
              {"ein", nullptr}};
}

// Sends without a session, as a visitor who has no account yet would. An empty result from
// waitForTask turns into a default ApiResponse, so callers can compare a status without testing an
// optional first.
ApiResponse post(const char* path, Json body) {
  ApiRequest request{.method = "POST", .path = path, .body = std::move(body), .signedIn = false};
  return tt::waitForTask(ApiClient::send(std::move(request))).value_or(ApiResponse{});
}

}  // namespace

// The stand-in's sign-up calls over real HTTP: what they refuse, and that the code stays on the
// server.
class TestRegistrationEndpoints final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;

  // Empty both for an unknown login and for a user without a pending code. Reading does not use
  // the code up: the value returned here is still accepted by verify-email afterwards.
  std::string codeOf(const std::string& username) {
    return _server->server().withState([&](ds::DevState& state) {
      const ds::User* user = state.users.byLogin(username);
      // Codes are filed under the user's id as decimal text together with a purpose, so the login
      // has to be resolved to a user first.
      return user ? state.codes.peek(std::to_string(user->id), "email_verification").value_or("")
                  : std::string();
    });
  }

 private slots:
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    // A failure here ends initTestCase, and QtTest then runs none of the test slots.
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
  }
  void cleanupTestCase() {
    // Drops connections kept open to this server before it goes away, so the shared network
    // manager holds none to a dead port.
    backendNetwork().clearConnectionCache();
    ApiConfig::resetForTesting();
    _config.reset();
    _server.reset();
  }

  // 409 stands for a name or mail that is already taken, 400 for input that is malformed. Both 409
  // rows count on an account that the server has from its start, since no slot here registers it.
  void registerRefuses_data() {
    QTest::addColumn<Json>("body");
    QTest::addColumn<int>("status");
    Json noCity = seller("no.address", "na@x.example");
    noCity["businessAddress"] = "";
    Json shortPassword = seller("short.pw", "sp@x.example");
    // Seven characters.
    shortPassword["password"] = "1234567";
    Json noName = seller("", "nn@x.example");
    // The mail is new, so the 409 can come from the name alone; the next row turns this round.
    QTest::newRow("taken name, other case") << seller("Demo.Seller", "d2@x.example") << 409;
    QTest::newRow("registered mail, other case")
        << seller("mail.twice", "SELLER@tellumo.example") << 409;
    QTest::newRow("bad characters") << seller("ada lovelace", "al@x.example") << 400;
    QTest::newRow("no at-sign") << seller("no.at", "no-at.example") << 400;
    QTest::newRow("short password") << shortPassword << 400;
    QTest::newRow("empty name") << noName << 400;
    QTest::newRow("empty address") << noCity << 400;
    // Valid JSON whose root has no members to look up; it must end in a 400 too.
    QTest::newRow("not an object") << Json::array({1, 2}) << 400;
  }
  void registerRefuses() {
    QFETCH(Json, body);
    QFETCH(int, status);
    const ApiResponse reply = post("/api/auth/register", body);
    QCOMPARE(reply.status, status);
    // The status alone is not enough: each refusal must bring a text.
    QVERIFY(!reply.message().isEmpty());
  }

  void codeIsCheckedOnTheServerAndUsedOnce() {
    const ApiResponse created = post("/api/auth/register", seller("once.only", "once@x.example"));
    QCOMPARE(created.status, 201);
    QVERIFY(created.success());
    const std::string code = codeOf("once.only");
    QCOMPARE(int(code.size()), 8);
    // Neither the register reply nor a resend reply carries the code.
    QVERIFY(!QString::fromUtf8(created.body).contains(QString::fromStdString(code)));

    // The right code under an unknown name gets the same status as a wrong code under a known one.
    QCOMPARE(post("/api/auth/verify-email", {{"username", "nobody.here"}, {"code", code}}).status,
             400);
    // One wrong try must not void the code, because the next call still succeeds with it.
    QCOMPARE(post("/api/auth/verify-email", {{"username", "once.only"}, {"code", "1"}}).status,
             400);
    const ApiResponse verified =
        post("/api/auth/verify-email", {{"username", "ONCE.ONLY"}, {"code", code}});
    QCOMPARE(verified.status, 200);
    QVERIFY(verified.member("token").is_string());
    // companyName went out as null and has to come back as an empty string; a missing member would
    // give "?" and fail.
    QCOMPARE(QString::fromStdString(verified.member("user").value("companyName", "?")),
             QString(""));
    // Confirmed: the same code, and a resend, are refused.
    QCOMPARE(post("/api/auth/verify-email", {{"username", "once.only"}, {"code", code}}).status,
             400);
    QCOMPARE(post("/api/auth/resend-verification", {{"username", "once.only"}}).status, 400);
  }

  void wrongTriesVoidTheCodeUntilResent() {
    QCOMPARE(post("/api/auth/register", seller("many.tries", "many@x.example")).status, 201);
    const std::string code = codeOf("many.tries");
    // Never equal to the real code: a code of "00000000" is tried with "11111111", all others with
    // "00000000".
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    for (int i = 0; i < ds::CodeStore::kMaxAttempts; ++i) {
      QCOMPARE(post("/api/auth/verify-email", {{"username", "many.tries"}, {"code", wrong}}).status,
               400);
    }
    // Within the minute even the right code is one try too many; after it, the code is void.
    QCOMPARE(post("/api/auth/verify-email", {{"username", "many.tries"}, {"code", code}}).status,
             429);
    // Clears the limit behind the 429, so the 400 that follows shows that the code itself is void.
    _server->server().forgetGuesses();
    QCOMPARE(post("/api/auth/verify-email", {{"username", "many.tries"}, {"code", code}}).status,
             400);
    const ApiResponse resent = post("/api/auth/resend-verification", {{"username", "many.tries"}});
    QCOMPARE(resent.status, 200);
    QVERIFY(resent.success());
    // Read again after the resend, since the earlier value no longer counts. Its 200 shows that
    // the new code starts with tries of its own.
    const std::string fresh = codeOf("many.tries");
    QVERIFY(!QString::fromUtf8(resent.body).contains(QString::fromStdString(fresh)));
    QCOMPARE(post("/api/auth/verify-email", {{"username", "many.tries"}, {"code", fresh}}).status,
             200);
  }

  void availabilityAnswers() {
    // Without a scope argument the parameter is left out of the query altogether, not sent empty.
    const auto get = [](const char* path, const char* key, const char* value,
                        const char* scope = nullptr) {
      QUrlQuery query;
      query.addQueryItem(key, value);
      if (scope) query.addQueryItem("scope", scope);
      ApiRequest request{.path = path, .query = query, .signedIn = false};
      return tt::waitForTask(ApiClient::send(std::move(request))).value_or(ApiResponse{});
    };
    // Comparing the dumped JSON text accepts the boolean false but not the string "false", which
    // would dump with its quotes.
    QCOMPARE(get("/api/auth/check-username", "username", "DEMO.seller", "seller")
                 .member("available")
                 .dump(),
             std::string("false"));
    QCOMPARE(get("/api/auth/check-username", "username", "free.name", "seller")
                 .member("available")
                 .dump(),
             std::string("true"));
    // Without the seller's scope the driver's rule holds: no dots.
    QCOMPARE(get("/api/auth/check-username", "username", "free.name").member("available").dump(),
             std::string("false"));
    QCOMPARE(get("/api/auth/check-username", "username", "free_name").member("available").dump(),
             std::string("true"));
    // This endpoint answers in the opposite sense: true means the mail is taken.
    QCOMPARE(
        get("/api/auth/check-email", "email", "Seller@Tellumo.example").member("exists").dump(),
        std::string("true"));
    QCOMPARE(get("/api/auth/check-email", "email", "a+b@x.example").member("exists").dump(),
             std::string("false"));
    QCOMPARE(get("/api/auth/check-username", "username", "").status, 400);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestRegistrationEndpoints)
#include "test_registration_endpoints.moc"
