// The stand-in's driver registration over real HTTP: what complete-registration refuses, the
// clashes it reports as the client reads them, the e-mailed code (single use, void after five
// wrong tries, renewed by a resend), the tax session with its form page, and the new driver's
// first sign-in on the driver side.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_record.h"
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

// Builds a registration the server accepts as it stands, so a test that changes one member knows
// what caused a refusal. Germany goes with taxFormType "local" and a null stripeAccountId; the
// "w9" cases replace these. Username and email are parameters because both must be unique on one
// server.
Json driverBody(const std::string& username, const std::string& email) {
  Json body{{"firstName", "Lena"},
            {"lastName", "Vogel"},
            {"birthdate", "1991-04-12"},
            {"email", email},
            {"username", username},
            {"password", "secret1"},
            {"phone", "+49 0151"},
            {"country", "Germany"},
            {"street", "Lindenallee"},
            {"streetNumber", "12"},
            {"zipCode", "50968"},
            {"city", "Koeln"},
            {"stripeAccountId", nullptr},
            {"taxFormType", "local"},
            {"agreeTerms", true},
            {"isSingleDriver", true},
            {"legalStructure", "Individual"},
            {"companyCountry", "Germany"},
            {"signatureName", "LENA VOGEL"},
            {"agreeTermsConditions", true},
            {"agreePrivacyPolicy", true}};
  return body;
}

// Sends without a session and blocks until the reply is in. If the wait yields nothing, a default
// ApiResponse comes back, so callers compare members instead of handling an optional.
ApiResponse endpointPost(const char* path, Json body) {
  ApiRequest request{.method = "POST", .path = path, .body = std::move(body), .signedIn = false};
  return tt::waitForTask(ApiClient::send(std::move(request))).value_or(ApiResponse{});
}

// Same contract as endpointPost, with a single query pair and the method left at the request's
// default.
ApiResponse endpointGet(const char* path, const char* key, const QString& value) {
  QUrlQuery query;
  query.addQueryItem(key, value);
  ApiRequest request{.path = path, .query = query, .signedIn = false};
  return tt::waitForTask(ApiClient::send(std::move(request))).value_or(ApiResponse{});
}

// Checks the type before get, so a missing or non-string message becomes a null QString and fails
// the comparison instead of throwing.
QString messageOf(const ApiResponse& reply) {
  const Json message = reply.member("message");
  return message.is_string() ? QString::fromStdString(message.get<std::string>()) : QString();
}

}  // namespace

// One server lives through the whole suite, so accounts pile up from test to test. Each test that
// registers a driver therefore needs its own username and address; "taken_name" is kept as the
// partner for the clash rows.
class TestDriverRegistrationEndpoints final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  // Built from the server's address, so it is created after the server and released before it.
  std::unique_ptr<tt::TestConfig> _config;

  // Reads the pending code straight from the server's state, where it is stored under the user id
  // as text plus a purpose. Peeking does not use the code up: the tests still verify with it
  // afterwards. An unknown address or an absent code gives an empty string.
  std::string codeOf(const std::string& email) {
    return _server->server().withState([&](ds::DevState& state) {
      const ds::User* user = state.users.byLogin(email);
      return user ? state.codes.peek(std::to_string(user->id), "driver_email_verification")
                        .value_or("")
                  : std::string();
    });
  }

 private slots:
  // The server has to run first, because its base URL feeds both the configuration and ApiConfig.
  // The account registered at the end is the one that the two clash rows run into.
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    QVERIFY(endpointPost("/api/driver-registration/complete-registration",
                         driverBody("taken_name", "taken@x.example"))
                .success());
  }
  // Runs in reverse: the connections and the base URL that point at the server are dropped before
  // the server itself goes.
  void cleanupTestCase() {
    backendNetwork().clearConnectionCache();
    ApiConfig::resetForTesting();
    _config.reset();
    _server.reset();
  }

  // Each row starts from a valid body and spoils it in one respect. The expected status shows the
  // kind of refusal: 413 for size limits, 400 for content, 409 for clashes with an existing
  // account.
  void registrationRefuses_data() {
    QTest::addColumn<Json>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    Json noCity = driverBody("no_city", "nc@x.example");
    // An empty string counts as a missing field, just like an agreement that is false.
    noCity["city"] = "";
    Json noAgreement = driverBody("no_agree", "na@x.example");
    noAgreement["agreePrivacyPolicy"] = false;
    Json dotted = driverBody("lena.v", "lv@x.example");
    Json shortPassword = driverBody("short_pw", "sp@x.example");
    // Five characters, one below the minimum of six.
    shortPassword["password"] = "12345";
    Json usDate = driverBody("us_date", "ud@x.example");
    // The same day as 1991-04-12, so the format alone is refused, not the date.
    usDate["birthdate"] = "04/12/1991";
    Json unfinishedTax = driverBody("tax_open", "to@x.example");
    // The country stays Germany here: the demand for a completed form follows from the "w9" type,
    // and no tax session ever returned this account id.
    unfinishedTax["taxFormType"] = "w9";
    unfinishedTax["stripeAccountId"] = "acct_unknown";
    Json longStreet = driverBody("long_street", "ls@x.example");
    // One byte over the limit of 256; each 'a' is one byte in UTF-8.
    longStreet["street"] = std::string(257, 'a');
    Json manyMembers = driverBody("many_members", "mm@x.example");
    // The valid body has 21 members, so 100 more make 121, above the limit of 96.
    for (int i = 0; i < 100; ++i) manyMembers["extra" + std::to_string(i)] = "x";
    QTest::newRow("street beyond its limit")
        << longStreet << 413 << "street is longer than 256 bytes";
    QTest::newRow("too many members")
        << manyMembers << 413 << "The registration has more than 96 members";
    QTest::newRow("empty city") << noCity << 400 << "Missing required fields: city";
    QTest::newRow("privacy not agreed")
        << noAgreement << 400 << "Missing required fields: agreePrivacyPolicy";
    QTest::newRow("dot in the name")
        << dotted << 400 << "Username may only contain a-z, 0-9 and _ (at least 3)";
    QTest::newRow("short password")
        << shortPassword << 400 << "Password must be at least 6 characters";
    QTest::newRow("birth date not ISO") << usDate << 400 << "birthdate must be yyyy-MM-dd";
    QTest::newRow("US form not completed")
        << unfinishedTax << 400 << "The tax form is not completed";
    // The address is new, so only the name can clash.
    QTest::newRow("clashing name") << driverBody("taken_name", "fresh@x.example") << 409
                                   << "Duplicate entry 'taken_name' for key 'username'";
    // Differs from the registered address only in case. The clash is still found, and the message
    // repeats the address as it was sent.
    QTest::newRow("clashing address") << driverBody("fresh_name", "TAKEN@x.example") << 409
                                      << "Duplicate entry 'TAKEN@x.example' for key 'email'";
  }
  // success() is checked besides the status because the two are independent: verify-code answers a
  // wrong code with status 200 and no success.
  void registrationRefuses() {
    QFETCH(Json, body);
    QFETCH(int, status);
    QFETCH(QString, message);
    const ApiResponse reply = endpointPost("/api/driver-registration/complete-registration", body);
    QCOMPARE(reply.status, status);
    QCOMPARE(messageOf(reply), message);
    QVERIFY(!reply.success());
  }

  // Walks one account through its states in order: registered, sign-in refused, wrong code, right
  // code, code spent, signed in. Each step relies on the state the previous one left.
  void codeConfirmsTheDriverWhoThenSignsInAsDriver() {
    const ApiResponse created = endpointPost("/api/driver-registration/complete-registration",
                                             driverBody("lena_v", "lena@x.example"));
    QCOMPARE(created.status, 200);
    QVERIFY(created.success());
    const std::string code = codeOf("lena@x.example");
    QCOMPARE(int(code.size()), 8);
    // The code may travel by e-mail only; a reply that carried it would let the client confirm an
    // address nobody has read.
    QVERIFY(!created.body.contains(QByteArray::fromStdString(code)));

    // The username goes in the "email" member, so this also covers signing in by name.
    const Json login{{"email", "lena_v"}, {"password", "secret1"}, {"isMovexaMode", true}};
    // Not before the address is confirmed.
    QCOMPARE(endpointPost("/api/auth/login", login).status, 403);
    // One wrong try leaves the code usable, as the right one still succeeds below.
    const ApiResponse wrong = endpointPost("/api/driver-registration/verify-code",
                                           {{"email", "lena@x.example"}, {"code", "00000001"}});
    QCOMPARE(wrong.status, 200);
    QVERIFY(!wrong.success());
    QCOMPARE(messageOf(wrong), QString("Invalid verification code"));
    // Upper case on purpose: the address is matched without regard to case here too.
    const ApiResponse right = endpointPost("/api/driver-registration/verify-code",
                                           {{"email", "LENA@x.example"}, {"code", code}});
    QVERIFY(right.success());
    // Single use: the same code, and a resend, are refused once confirmed.
    QVERIFY(!endpointPost("/api/driver-registration/verify-code",
                          {{"email", "lena@x.example"}, {"code", code}})
                 .success());
    QVERIFY(
        !endpointPost("/api/driver-registration/resend-verification", {{"email", "lena@x.example"}})
             .success());

    // The very body that got 403 above; only the confirmation lies between the two.
    const ApiResponse signedIn = endpointPost("/api/auth/login", login);
    QCOMPARE(signedIn.status, 200);
    QVERIFY(signedIn.member("token").is_string());
    // The client needs the id from this object, while the password must not come back in any form
    // under its own key.
    const Json user = signedIn.member("user");
    QVERIFY(user["user_type"] == Json("Driver"));
    QVERIFY(user.contains("id"));
    QVERIFY(!user.contains("password"));
  }

  void fiveWrongTriesVoidTheCodeUntilResent() {
    QVERIFY(endpointPost("/api/driver-registration/complete-registration",
                         driverBody("many_tries", "many@x.example"))
                .success());
    // Read before the wrong tries, because the test must show that even the correct code is
    // refused afterwards.
    const std::string code = codeOf("many@x.example");
    // Makes sure the wrong code cannot equal the real one: if the code happens to be "00000000",
    // "11111111" is sent instead.
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    // Bound to the server's own constant, so the test follows when the limit changes.
    for (int i = 0; i < ds::CodeStore::kMaxAttempts; ++i) {
      QVERIFY(!endpointPost("/api/driver-registration/verify-code",
                            {{"email", "many@x.example"}, {"code", wrong}})
                   .success());
    }
    QVERIFY(!endpointPost("/api/driver-registration/verify-code",
                          {{"email", "many@x.example"}, {"code", code}})
                 .success());
    // A resend lifts the block: the account can be confirmed again with the code now in the state,
    // which is why codeOf is called a second time.
    const ApiResponse resent =
        endpointPost("/api/driver-registration/resend-verification", {{"email", "many@x.example"}});
    QVERIFY(resent.success());
    const std::string fresh = codeOf("many@x.example");
    QVERIFY(!resent.body.contains(QByteArray::fromStdString(fresh)));
    QVERIFY(endpointPost("/api/driver-registration/verify-code",
                         {{"email", "many@x.example"}, {"code", fresh}})
                .success());
  }

  // With demoData the code is a fixed one, so it can be typed without looking into the state. That
  // needs a second server, as the suite's own runs without the option.
  void demoDataMailsTheKnownCode() {
    ds::DevServerOptions options;
    options.demoData = true;
    tt::DevServerFixture demo(options);
    QVERIFY(demo.isRunning());
    // Redirects every later request to the second server, so it has to be undone before this test
    // ends.
    ApiConfig::setBaseUrlForTesting(demo.baseUrl());
    QVERIFY(endpointPost("/api/driver-registration/complete-registration",
                         driverBody("demo_lena", "demo.lena@x.example"))
                .success());
    QVERIFY(endpointPost("/api/driver-registration/verify-code",
                         {{"email", "demo.lena@x.example"}, {"code", "20252025"}})
                .success());
    // Done while the second server is still alive, since it is destroyed at the end of this scope;
    // later tests then reach the suite's server again.
    backendNetwork().clearConnectionCache();
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
  }

  // Follows one tax account from an open session to a finished form, then registers a driver with
  // it. The form is handled outside the API, so the app learns of its completion only by asking.
  void taxSessionAndItsFormPage() {
    const ApiResponse session = endpointPost(
        "/api/stripe/create-tax-session",
        {{"email", "tax@x.example"}, {"firstName", "A"}, {"lastName", "B"}, {"country", "USA"}});
    QVERIFY(session.success());
    const QString url = QString::fromStdString(session.member("data")["url"].get<std::string>());
    const QString account =
        QString::fromStdString(session.member("data")["accountId"].get<std::string>());
    QVERIFY(url.startsWith(_server->baseUrl() + "/stand-in/tax-form/"));
    // The link and the account id are separate identifiers: the page address must not give the
    // account away.
    QVERIFY(!url.contains(account));
    // Asks the server anew on each call, so the same lambda shows false before the form is
    // accepted and true after.
    const auto completed = [&] {
      return endpointGet("/api/stripe/verify-tax-completion", "accountId", account)
          .member("data")["isCompleted"];
    };
    QVERIFY(completed() == Json(false));

    QNetworkAccessManager browser;
    // A null form fetches the page, otherwise the form is posted. If no reply arrives within five
    // seconds there is no status attribute, toInt gives 0 and the caller's comparison fails.
    const auto send = [&](const QByteArray* form) {
      // The braces matter: with parentheses this line would declare a function that takes a QUrl
      // named url.
      QNetworkRequest request{QUrl(url)};
      QNetworkReply* reply = nullptr;
      if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = browser.post(request, *form);
      } else {
        reply = browser.get(request);
      }
      (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      reply->deleteLater();
      return status;
    };
    QCOMPARE(send(nullptr), 200);
    // Everything but the certification. The refusal must also leave the account open, which the
    // next check confirms.
    const QByteArray uncertified = "name=A+B&tin=123456789";
    QCOMPARE(send(&uncertified), 400);
    QVERIFY(completed() == Json(false));
    const QByteArray filled = "name=A+B&tin=123456789&certify=yes";
    QCOMPARE(send(&filled), 200);
    QVERIFY(completed() == Json(true));
    // Unknown accounts and form links are refused.
    QCOMPARE(endpointGet("/api/stripe/verify-tax-completion", "accountId", "acct_nope").status,
             404);
    QNetworkRequest bogus(QUrl(_server->baseUrl() + "/stand-in/tax-form/nope"));
    QNetworkReply* missing = browser.get(bogus);
    QTRY_VERIFY(missing->isFinished());
    QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    missing->deleteLater();

    // A US registration goes through once its form is complete.
    Json body = driverBody("us_driver", "us@x.example");
    // The same "w9" type that the refusal table rejects, now with a completed account. The session
    // was opened for a different address, so it is the account id that links form and
    // registration.
    body["country"] = "United States";
    body["taxFormType"] = "w9";
    body["stripeAccountId"] = account.toStdString();
    QVERIFY(endpointPost("/api/driver-registration/complete-registration", body).success());
  }

  // Shows that the name rule depends on the scope: a dot passes for a seller but not when no scope
  // is sent.
  void usernameCheckKeepsTheSellersScope() {
    // Only a JSON true counts as available, so a failed request or a missing member reads as not
    // available.
    const auto available = [](const QString& name, const char* scope) {
      QUrlQuery query;
      query.addQueryItem("username", name);
      // A null scope leaves the parameter out altogether instead of sending an empty one.
      if (scope) query.addQueryItem("scope", scope);
      ApiRequest request{.path = "/api/auth/check-username", .query = query, .signedIn = false};
      const ApiResponse reply =
          tt::waitForTask(ApiClient::send(std::move(request))).value_or(ApiResponse{});
      return reply.member("available") == Json(true);
    };
    QVERIFY(available("new.seller", "seller"));
    QVERIFY(!available("new.seller", nullptr));
    QVERIFY(available("new_driver", nullptr));
    // The dot cannot be the reason for this refusal, since "new.seller" passed in the same scope.
    QVERIFY(!available("demo.driver", "seller"));
  }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp needs it in the same
// translation unit.
TELLUMO_TEST_GUILESS_MAIN(TestDriverRegistrationEndpoints)
#include "test_driver_registration_endpoints.moc"
