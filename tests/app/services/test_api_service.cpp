/*
 * Checks sign-in through ApiService against a local development server with demo accounts, and
 * against a bare HTTP server where the exact request matters. The table-driven cases set an
 * optional fault on one route, make the call, then compare the result's member names in order, its
 * fixed values, the signed-in account and the captured console. Accounts with a second factor need
 * the password step first, because the server remembers which code it is waiting for. One server
 * is shared by the cases, so init() clears faults and log lines, and the verify cases use up codes
 * left pending.
 */
#include <httplib.h>
#include <QTest>
#include <mutex>
#include <thread>
#include "support/test_main.h"
#include "support/json_text.h"
#include "support/log_capture.h"

#include "config/api_config.h"
#include "shared/services/api_service.h"
#include "shared/services/network_access.h"
#include "support/devserver_fixture.h"
#include "support/http_test_server.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/code_store.h"

#include <QNetworkAccessManager>

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace ds = tellumo::devserver;


namespace {

// Json converts to anything, which QCOMPARE's overloads cannot take: compare the texts.
using tellumo::test::dumped;

using tellumo::test::capturedLogLines;
using tellumo::test::captureLogLine;

// Names in the order the map yields them. They are compared as lists, so a result with the right
// members in another order fails as well.
QStringList keysOf(const Json& map) {
  QStringList keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

// The members a row fixes; user and token vary and are checked apart.
void compareFixed(const Json& result, const Json& expected) {
  // Looks only at the members the row names; extra ones pass here and are caught by the key list
  // instead.
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    QVERIFY2(result.contains(it.key()), it.key().c_str());
    QCOMPARE(dumped(result[it.key()]), dumped(it.value()));
  }
}

// Takes the account number apart from the token, whose value changes with each sign-in and can
// only be checked for being a non-empty string.
void checkSignedIn(const Json& result, qint64 userId) {
  QVERIFY(result["token"].is_string());
  QVERIFY(!result["token"].get<std::string>().empty());
  QCOMPARE(result["user"]["id"].get<qint64>(), userId);
  // The codes kept for the account never travel with it.
  QVERIFY(!result["user"].contains("two_factor_code"));
  QVERIFY(!result["user"].contains("demo_email_code"));
}

// An error page in place of JSON, used by the rows where the client fails to parse the reply.
const char* kHtml = "<html><body>Internal error</body></html>";

}  // namespace

class TestApiService final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  QtMessageHandler _previous = nullptr;

  // The last four columns of both sign-in tables, so each row must stream its own values first and
  // then these in this order. A signedInAs of 0 means that no session is expected.
  void addReplyColumns() {
    QTest::addColumn<ds::Fault>("fault");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<Json>("expected");
    QTest::addColumn<qint64>("signedInAs");
  }

 private slots:
  void initTestCase() {
    // The demo data supplies the accounts, passwords and codes that the rows below sign in with.
    _server = std::make_unique<tt::DevServerFixture>(ds::DevServerOptions{.demoData = true});
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
  }
  void cleanupTestCase() {
    // Idle client connections are closed first, then the configuration that was built from the
    // server's URL, then the server.
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: the stand-in is the discovered backend, no faults, waits long enough for a slow
  // sanitizer build (cases that test the time-out shorten them), an empty console.
  void init() {
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    ApiService::setTimeoutsForTesting(15000, 15000);
    _server->server().clearFaults();
    capturedLogLines().clear();
    // Installed last, so lines printed by the setup above stay out of the captured log.
    _previous = qInstallMessageHandler(captureLogLine);
  }
  void cleanup() {
    qInstallMessageHandler(_previous);
    ApiService::setTimeoutsForTesting(0, 0);
    ApiConfig::resetForTesting();
  }

  void baseUrlFollowsDiscovery() {
    QCOMPARE(ApiService::baseUrl(), _server->baseUrl() + "/api");
    // With the discovered address dropped, the default one takes over. The /api suffix is added in
    // both situations.
    ApiConfig::resetForTesting();
    QCOMPARE(ApiService::baseUrl(), ApiConfig::defaultBaseUrl() + "/api");
  }

  void login_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("movexa");
    addReplyColumns();
    // The order inside these lists counts, since the result's keys are compared with them as
    // lists.
    const QStringList signedIn{"success", "user", "token", "message"};
    const QStringList failed{"success", "message"};
    const QStringList twoFactor{"success", "requiresTwoFA", "step", "userId", "message"};
    const ds::Fault none;
    // An empty code stands for no code at all: login() turns it into an absent argument, not an
    // empty string.
    QTest::newRow("password") << "demo.seller"
                              << "SellerDemo#2025"
                              << "" << false << none << signedIn
                              << Json{{"success", true}, {"message", "Login successful"}}
                              << qint64(1001);
    QTest::newRow("e-mail as identifier")
        << "driver@tellumo.example"
        << "DriverDemo#2025"
        << "" << true << none << signedIn << Json{{"success", true}} << qint64(2001);
    QTest::newRow("wrong password")
        << "demo.seller"
        << "nope"
        << "" << false << none << failed
        << Json{{"success", false}, {"message", "Invalid email or password"}} << qint64(0);
    // The password is right, but the account belongs to the other side, so the message differs
    // from the one for a wrong password.
    QTest::newRow("seller on the driver side")
        << "demo.seller"
        << "SellerDemo#2025"
        << "" << true << none << failed
        << Json{{"success", false}, {"message", "This account is not a driver account"}}
        << qint64(0);
    // The message text is left out of the expected values; the key list still demands the member,
    // and login() checks that it is not null.
    QTest::newRow("static code asked") << "demo.static"
                                       << "StaticDemo#2025"
                                       << "" << false << none << twoFactor
                                       << Json{{"success", false},
                                               {"requiresTwoFA", true},
                                               {"step", "static_code"},
                                               {"userId", 1002}}
                                       << qint64(0);
    QTest::newRow("static code right")
        << "demo.static"
        << "StaticDemo#2025"
        << "13572468" << false << none << signedIn << Json{{"success", true}} << qint64(1002);
    QTest::newRow("static code wrong")
        << "demo.static"
        << "StaticDemo#2025"
        << "13572460" << false << none << failed
        << Json{{"success", false}, {"message", "Invalid 2FA code"}} << qint64(0);
    QTest::newRow("e-mail code asked") << "demo.email"
                                       << "EmailDemo#2025"
                                       << "" << false << none << twoFactor
                                       << Json{{"success", false},
                                               {"requiresTwoFA", true},
                                               {"step", "email_code"},
                                               {"userId", 1003}}
                                       << qint64(0);
    // A right static code is not enough for this account. The result still says success false, but
    // the step moves on to email_code.
    QTest::newRow("static code then e-mail") << "demo.both"
                                             << "BothDemo#2025"
                                             << "11223344" << false << none << twoFactor
                                             << Json{{"success", false},
                                                     {"requiresTwoFA", true},
                                                     {"step", "email_code"},
                                                     {"userId", 1004}}
                                             << qint64(0);
    // An unverified address has its own set of members, with a flag and the userId in place of the
    // two-factor ones.
    QTest::newRow("e-mail not verified")
        << "demo.unverified"
        << "VerifyDemo#2025"
        << "" << false << none
        << QStringList{"success", "requiresEmailVerification", "userId", "message"}
        << Json{{"success", false},
                {"requiresEmailVerification", true},
                {"userId", 1005},
                {"message", "Please verify your email address first"}}
        << qint64(0);
    // The 202 status alone makes this a two-factor result. What the body lacks is filled in: the
    // flag becomes false, step and userId become null, and the message gets a default text.
    QTest::newRow("202 without flag or message")
        << "demo.seller"
        << "not-the-password"
        << "" << false << ds::Fault{.status = 202} << twoFactor
        << Json{{"success", false},
                {"requiresTwoFA", false},
                {"step", nullptr},
                {"userId", nullptr},
                {"message", "2FA required"}}
        << qint64(0);
    // A 403 only means an unverified address when the body says so. Without the flag it becomes an
    // ordinary failure with a default message.
    QTest::newRow("403 without the flag")
        << "demo.seller"
        << "not-the-password"
        << "" << false << ds::Fault{.status = 403} << failed
        << Json{{"success", false}, {"message", "Login failed"}} << qint64(0);
    // The parse failure is reported ahead of the status: the message speaks of the reply not being
    // JSON and does not mention the 500.
    QTest::newRow("500 with an HTML page")
        << "demo.seller"
        << "not-the-password"
        << "" << false << ds::Fault{.status = 500, .replaceBody = std::string(kHtml)} << failed
        << Json{{"success", false},
                {"message", "Connection error: FormatException: The reply is not JSON"}}
        << qint64(0);
    // Only the failure itself is fixed here, not its wording, although the password is right and
    // the server would have signed the account in.
    QTest::newRow("truncated body") << "demo.seller"
                                    << "SellerDemo#2025"
                                    << "" << false << ds::Fault{.truncateBody = true} << failed
                                    << Json{{"success", false}} << qint64(0);
    // The answer is held back for 1500 ms while login() lowers the limits to 300 ms, so the client
    // gives up long before it comes.
    QTest::newRow("no answer in time")
        << "demo.seller"
        << "SellerDemo#2025"
        << "" << false << ds::Fault{.delayMs = 1500} << failed
        << Json{{"success", false}, {"message", "Connection error: Exception: Request timeout"}}
        << qint64(0);
  }
  void login() {
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(bool, movexa);
    QFETCH(ds::Fault, fault);
    QFETCH(QStringList, keys);
    QFETCH(Json, expected);
    QFETCH(qint64, signedInAs);
    if (!code.isEmpty()) {
      // A code answers the password step that asked for it, as on the sign-in screens.
      QVERIFY(tt::waitForTask(ApiService::login(identifier, movexa, password)));
    }
    // Set after the password step above, so the fault hits only the call under test and not the
    // one preparing it.
    _server->server().setFault("/api/auth/login", fault);
    if (fault.delayMs) ApiService::setTimeoutsForTesting(300, 300);
    const auto result = tt::waitForTask(ApiService::login(
        identifier, movexa, password, code.isEmpty() ? std::nullopt : std::optional(code)));
    QVERIFY(result);
    QCOMPARE(keysOf(*result), keys);
    compareFixed(*result, expected);
    // Rows that expect no session carry 0 and skip this.
    if (signedInAs) checkSignedIn(*result, signedInAs);
    // Without a fault, a failed sign-in must always give the user something to read. This covers
    // the two-factor rows, whose message text is not fixed in the table.
    if (!(*result)["success"].get<bool>() && fault.status == 0 && fault.delayMs == 0 &&
        !fault.truncateBody) {
      QVERIFY(!(*result)["message"].is_null());
    }
    // Applies to whichever rows end in a connection error, such as the HTML page and the time-out.
    // The value() lookup tolerates a result without a message.
    if (result->value("message", Json()).is_string() &&
        QString::fromStdString((*result)["message"].get<std::string>())
            .startsWith("Connection error: ")) {
      QVERIFY(capturedLogLines().contains("💥 API SERVICE LOGIN ERROR"));
      QVERIFY(capturedLogLines().contains("🌐 Was trying: " + _server->baseUrl() + "/api/auth/login"));
    }
    // Neither the password nor a code reaches the console.
    for (const QString& line : capturedLogLines()) {
      QVERIFY2(!line.contains(password), qPrintable(line));
      // The guard is needed because every line contains the empty string, so a row without a code
      // would fail at once.
      if (!code.isEmpty()) QVERIFY2(!line.contains(code), qPrintable(line));
    }
    // The log may say whether a code was given, but not which one.
    QVERIFY(capturedLogLines().contains("🔑 Has 2FA Code: " + QString(code.isEmpty() ? "false" : "true")));
  }

  void timeoutIsLoggedAsSuch() {
    _server->server().setFault("/api/auth/login", {.delayMs = 1500});
    // Far below the 1500 ms delay, so the time-out is certain without a long wait.
    ApiService::setTimeoutsForTesting(300, 300);
    const auto result =
        tt::waitForTask(ApiService::login("demo.seller", false, "not-the-password"));
    QVERIFY(result);
    // The wording is fixed: it says 30 seconds even though this case shortened the limit to 300
    // ms.
    QVERIFY(capturedLogLines().contains("❌ REQUEST TIMEOUT after 30 seconds"));
    QVERIFY(capturedLogLines().contains("💥 Error Type: TimeoutException"));
  }

  // An empty loginAs means that no password step comes first, so verify() makes sure that no code
  // is pending for that userId.
  void verify_data() {
    QTest::addColumn<QString>("loginAs");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("userId");
    addReplyColumns();
    const QStringList failed{"success", "message"};
    const ds::Fault none;
    QTest::newRow("e-mailed code")
        << "demo.email"
        << "EmailDemo#2025"
        << "24681357" << qint64(1003) << none << QStringList{"success", "user", "token", "message"}
        << Json{{"success", true}, {"message", "2FA verified successfully"}} << qint64(1003);
    QTest::newRow("wrong e-mailed code")
        << "demo.email"
        << "EmailDemo#2025"
        << "11111111" << qint64(1003) << none << failed
        << Json{{"success", false}, {"message", "Invalid verification code"}} << qint64(0);
    // The first of two codes: it is accepted, but the result asks for the next one and holds
    // neither a user nor a token.
    QTest::newRow("static code, then an e-mailed one follows")
        << "demo.both"
        << "BothDemo#2025"
        << "11223344" << qint64(1004) << none
        << QStringList{"success", "requiresTwoFA", "step", "userId", "message"}
        << Json{{"success", false},
                {"requiresTwoFA", true},
                {"step", "email_code"},
                {"userId", 1004}}
        << qint64(0);
    // This is the same code that signs the account in under login_data(). It is refused here
    // because no password step came before it.
    QTest::newRow("no sign-in under way")
        << ""
        << ""
        << "13572468" << qint64(1002) << none << failed
        << Json{{"success", false}, {"message", "Invalid or expired code"}} << qint64(0);
    // Unlike in login, a 202 without the flag counts as a plain failure here, not as a request for
    // another code.
    QTest::newRow("202 without the flag")
        << ""
        << ""
        << "1" << qint64(1003) << ds::Fault{.status = 202} << failed
        << Json{{"success", false}, {"message", "2FA verification failed"}} << qint64(0);
    QTest::newRow("500 with an HTML page")
        << ""
        << ""
        << "1" << qint64(1003) << ds::Fault{.status = 500, .replaceBody = std::string(kHtml)}
        << failed
        << Json{{"success", false},
                {"message", "Connection error: FormatException: The reply is not JSON"}}
        << qint64(0);
    QTest::newRow("no answer in time")
        << ""
        << ""
        << "1" << qint64(1003) << ds::Fault{.delayMs = 1500} << failed
        << Json{{"success", false}, {"message", "Connection error: Exception: Request timeout"}}
        << qint64(0);
  }
  void verify() {
    QFETCH(QString, loginAs);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(qint64, userId);
    QFETCH(ds::Fault, fault);
    QFETCH(QStringList, keys);
    QFETCH(Json, expected);
    QFETCH(qint64, signedInAs);
    if (!loginAs.isEmpty()) {
      const auto first = tt::waitForTask(ApiService::login(loginAs, false, password));
      QVERIFY(first);
      // Proves that the server is now waiting for a code. If the password step had failed, a later
      // refusal would say nothing about the code.
      QCOMPARE(dumped((*first)["requiresTwoFA"]), "true");
    } else {
      // A wrong code of an earlier case leaves its sign-in step waiting for a retry.
      ds::CodeStore& codes = _server->server().codes();
      const std::string subject = std::to_string(userId);
      // A code is good only once, so verifying each pending one with its own value, read by
      // peek(), uses it up. Both kinds are cleared because either could be left over. The outcome
      // doesn't matter, hence the ignored result.
      for (const char* purpose : {"two_factor_static_pending", "two_factor_email"}) {
        if (const auto pending = codes.peek(subject, purpose)) {
          (void)codes.verify(subject, purpose, *pending);
        }
      }
    }
    // Comes after the sign-in and the clean-up, so only the verify request meets the fault.
    _server->server().setFault("/api/auth/verify-2fa", fault);
    if (fault.delayMs) ApiService::setTimeoutsForTesting(300, 300);
    const auto result = tt::waitForTask(ApiService::verify2FA(code, false, Json(userId)));
    QVERIFY(result);
    QCOMPARE(keysOf(*result), keys);
    compareFixed(*result, expected);
    if (signedInAs) checkSignedIn(*result, signedInAs);
    // Codes shorter than three characters are exempt: the "1" of the fault rows would match any
    // digit in a line, such as one in the port number.
    for (const QString& line : capturedLogLines())
      QVERIFY2(!line.contains(code) || code.size() < 3, qPrintable(line));
  }

  // What the two calls put on the wire, as a plain server sees it.
  void signInRequestsOnTheWire_data() {
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    // The mixed-case identifier has to arrive as typed, and the code travels in the same body as
    // the password.
    QTest::newRow("login with a code")
        << false << "/api/auth/login"
        << R"({"email":"Demo.Seller","password":"pw","isMovexaMode":true,"twoFACode":"135"})";
    // The userId goes out as a JSON number, without quotes.
    QTest::newRow("verify") << true << "/api/auth/verify-2fa"
                            << R"({"userId":1003,"twoFACode":"246","isMovexaMode":false})";
  }
  void signInRequestsOnTheWire() {
    QFETCH(bool, verify);
    QFETCH(QString, path);
    QFETCH(QString, body);
    struct Seen {
      std::string path, body, contentType, accept;
      bool authorization = false;
    } seen;
    // The handler fills the record on a server thread while the test reads it on its own, so both
    // take this lock.
    std::mutex mutex;
    httplib::Server raw;
    raw.set_keep_alive_timeout(1);
    const auto handler = [&](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex);
      seen = {request.path, request.body, request.get_header_value("Content-Type"),
              request.get_header_value("Accept"), request.has_header("Authorization")};
      // The reply has no success member; the check for true further down shows that the service
      // adds it by itself.
      response.set_content(R"({"user":{"id":1},"token":"t"})", "application/json");
    };
    raw.Post("/api/auth/login", handler);
    raw.Post("/api/auth/verify-2fa", handler);
    // Bound before the thread starts, so the port is known and the client can connect at once.
    const int port = raw.bind_to_any_port("127.0.0.1");
    QVERIFY(port > 0);
    std::thread serving = tellumo::test::serveInBackground(raw);
    // Replaces the address set by init() for this case only; cleanup() drops it again.
    ApiConfig::setBaseUrlForTesting(QString("http://127.0.0.1:%1").arg(port));
    const auto result =
        verify
            ? tt::waitForTask(ApiService::verify2FA("246", false, Json(1003)), 5000)
            : tt::waitForTask(ApiService::login("Demo.Seller", true, "pw", QString("135")), 5000);
    // The server is stopped and its thread joined before the first check on the result. A failing
    // QVERIFY returns at once, and destroying a thread that is still joinable would end the whole
    // program. The cached connection is closed first, so the server need not wait for it to go
    // idle.
    backendNetwork().clearConnectionCache();
    raw.stop();
    serving.join();
    QVERIFY(result);
    QCOMPARE(dumped((*result)["success"]), "true");
    const std::lock_guard lock(mutex);
    QCOMPARE(QString::fromStdString(seen.path), path);
    // Compared as text and not as parsed JSON, so the member order and the spacing count too.
    QCOMPARE(QString::fromStdString(seen.body), body);  // members in this order
    QCOMPARE(QString::fromStdString(seen.contentType), "application/json");
    QCOMPARE(QString::fromStdString(seen.accept), "application/json");
    // Neither sign-in call may carry a bearer header.
    QVERIFY(!seen.authorization);
  }

  // The whole road of an account with both codes.
  void staticThenEmailedCode() {
    const auto first = tt::waitForTask(ApiService::login("demo.both", false, "BothDemo#2025"));
    QVERIFY(first);
    // The dumped text of a JSON string keeps its quotes, hence the raw literal with quotes inside.
    QCOMPARE(dumped((*first)["step"]), R"("static_code")");
    const auto second = tt::waitForTask(
        ApiService::login("demo.both", false, "BothDemo#2025", QString("11223344")));
    QVERIFY(second);
    QCOMPARE(dumped((*second)["step"]), R"("email_code")");
    // The userId is taken from the previous result, the way a client has to carry it from one step
    // to the next.
    const auto third =
        tt::waitForTask(ApiService::verify2FA("55667788", false, (*second)["userId"]));
    QVERIFY(third);
    QCOMPARE(dumped((*third)["success"]), "true");
    checkSignedIn(*third, 1004);
    // The e-mailed code is good once.
    const auto again =
        tt::waitForTask(ApiService::verify2FA("55667788", false, (*second)["userId"]));
    QVERIFY(again);
    QCOMPARE(dumped((*again)["success"]), "false");
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestApiService)
#include "test_api_service.moc"
