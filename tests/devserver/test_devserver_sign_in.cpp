// The stand-in's sign-in over real HTTP: a second factor needs the first step's proof and
// locks after a few wrong codes; the authorization page takes only the configured redirect
// and signs an account in only after its own sign-in form.
#include <httplib.h>
#include <QTest>
#include <QUrl>
#include "support/test_main.h"

#include "support/devserver_fixture.h"
#include "tellumo/devserver/code_store.h"

using tellumo::Json;
namespace ds = tellumo::devserver;
using tellumo::test::DevServerFixture;

namespace {

// A plain copy of one reply, so it stays readable after the client and its result are gone. A
// status of 0 means that no reply arrived, which fails every comparison with an HTTP status.
struct SignInStepReply {
  int status = 0;
  Json json;
  std::string body;
  std::string location;
};

// Parsing runs with exceptions switched off, because the authorization page answers with HTML.
// Such a body becomes a discarded value, on which contains() is simply false, while value() would
// throw.
SignInStepReply signInStepReply(const httplib::Result& result) {
  SignInStepReply reply;
  if (!result) return reply;
  reply.status = result->status;
  reply.body = result->body;
  reply.location = result->get_header_value("Location");
  reply.json = Json::parse(result->body, nullptr, false);
  return reply;
}

std::string signInQueryValue(const std::string& value) {
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

// The object check comes first since value() throws on anything else; a body that is not JSON
// gives an empty message.
std::string signInMessageOf(const SignInStepReply& reply) {
  return reply.json.is_object() ? reply.json.value("message", std::string()) : std::string();
}

const std::string kSignInLocked = "Too many wrong codes. Please sign in again";
// Taken from the code store, so the loop below follows the real limit. The resend in the e-mail
// case happens at try 3, so it is exercised only while the limit is at least 3.
constexpr int kSignInTries = ds::CodeStore::kMaxAttempts;

// The four places a second factor is checked.
enum class CodeRoad { SignInStaticCode, VerifiedStaticCode, EmailedCode, StartUpUnlock };

}  // namespace

// Lets a test table carry CodeRoad as a column, which goes through Qt's meta-type system. The
// macro must stand at global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(CodeRoad)

class TestDevServerSignIn final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;

  // A new client for each call, so no connection or cookie is shared between the steps of a
  // sign-in. Whatever links a code to its password step has to be kept by the server.
  [[nodiscard]] httplib::Client client() const {
    httplib::Client http("127.0.0.1", _server->server().port());
    http.set_connection_timeout(5);
    http.set_read_timeout(5);
    return http;
  }

  // An empty token sends no Authorization header at all, which is how the cases ask without a
  // session.
  SignInStepReply postJson(const std::string& path, const Json& body,
                           const std::string& token = {}) {
    httplib::Client http = client();
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return signInStepReply(http.Post(path, headers, body.dump(), "application/json"));
  }

  // Without a code this is the password step, answered with 202 for an account that has a second
  // factor. With a code it is the second step, and the password is sent again.
  SignInStepReply login(const std::string& name, const std::string& password,
                        const std::string& code = {}) {
    Json body = {{"email", name}, {"password", password}, {"isMovexaMode", false}};
    if (!code.empty()) body["twoFACode"] = code;
    return postJson("/api/auth/login", body);
  }

  // Carries no password, so it can succeed only after login() has opened a step for the same
  // account. The user id must match that account: 1002 goes with demo.static, 1003 with
  // demo.email.
  SignInStepReply verify(std::int64_t userId, const std::string& code) {
    return postJson("/api/auth/verify-2fa",
                    {{"userId", userId}, {"twoFACode", code}, {"isMovexaMode", false}});
  }

  SignInStepReply unlock(const std::string& email, const std::string& code,
                         const std::string& token) {
    return postJson("/api/auth/check-2fa",
                    {{"email", email}, {"code", code}, {"isMovexaMode", false}}, token);
  }

  // The state is fixed to "S1", and the sign-in case expects it back in the final redirect. An
  // empty hint leaves the parameter out.
  std::string authorizationPath(const std::string& redirect, const std::string& hint = {}) {
    std::string path =
        "/o/oauth2/v2/auth?client_id=test-client&redirect_uri=" + signInQueryValue(redirect) +
        "&response_type=code&state=S1";
    if (!hint.empty()) path += "&login_hint=" + signInQueryValue(hint);
    return path;
  }

  // Follows the address of the running server, so it can be called only after initTestCase(). The
  // data function may use it, as Qt Test runs initTestCase() before it collects rows.
  std::string ownRedirect() const {
    return _server->server().baseUrl() + "/auth/google-business-callback";
  }

 private slots:
  void initTestCase() {
    _server = std::make_unique<DevServerFixture>(ds::DevServerOptions{.demoData = true});
    QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
  }
  void cleanupTestCase() { _server.reset(); }
  // The cases share the stand-in: the refused tries of one do not hold up the next.
  void init() { _server->server().forgetGuesses(); }

  // The order matters: both refused requests have to come before the plain password login, since
  // that login opens the step which makes the same code acceptable.
  void staticCodeNeedsThePasswordStep() {
    // A code with the password, but no password step that asked for it.
    SignInStepReply direct = login("demo.static", "StaticDemo#2025", "13572468");
    QCOMPARE(direct.status, 401);
    QVERIFY(!direct.json.contains("token"));
    QCOMPARE(login("demo.static", "wrong", "13572468").status, 401);

    QCOMPARE(login("demo.static", "StaticDemo#2025").status, 202);
    const SignInStepReply signedIn = login("demo.static", "StaticDemo#2025", "13572468");
    QCOMPARE(signedIn.status, 200);
    QVERIFY(signedIn.json.value("token", std::string()).size() > 0);
    // The step is used up with the sign-in.
    QCOMPARE(login("demo.static", "StaticDemo#2025", "13572468").status, 401);
  }

  void wrongCodesLockTheAttempt_data() {
    QTest::addColumn<CodeRoad>("road");
    QTest::newRow("static code at sign-in") << CodeRoad::SignInStaticCode;
    QTest::newRow("static code by verify-2fa") << CodeRoad::VerifiedStaticCode;
    QTest::newRow("e-mailed code, sent again midway") << CodeRoad::EmailedCode;
    QTest::newRow("start-up unlock") << CodeRoad::StartUpUnlock;
  }
  // Each road runs the same course: open an attempt, use up the tries, see the right code refused,
  // then begin again and succeed.
  void wrongCodesLockTheAttempt() {
    QFETCH(CodeRoad, road);
    // Shared by the two lambdas: start() fills it for the unlock road and attempt() sends it. A
    // second start() replaces the locked session's token with a new one.
    std::string token;
    // Returns a bool instead of using QVERIFY inside, because that macro leaves with a bare
    // return, which a lambda with a result cannot do.
    const auto start = [&] {
      switch (road) {
        case CodeRoad::SignInStaticCode:
        case CodeRoad::VerifiedStaticCode:
          return login("demo.static", "StaticDemo#2025").status == 202;
        case CodeRoad::EmailedCode:
          return login("demo.email", "EmailDemo#2025").status == 202;
        case CodeRoad::StartUpUnlock:
          token = _server->issueToken("demo.static");
          return !token.empty();
      }
      return false;
    };
    // On the first road the correct password goes along with every code, so the loop also shows
    // that repeating the password does not reset the count.
    const auto attempt = [&](const std::string& code) {
      switch (road) {
        case CodeRoad::SignInStaticCode:
          return login("demo.static", "StaticDemo#2025", code);
        case CodeRoad::VerifiedStaticCode:
          return verify(1002, code);
        case CodeRoad::EmailedCode:
          return verify(1003, code);
        case CodeRoad::StartUpUnlock:
          return unlock("static@tellumo.example", code, token);
      }
      return SignInStepReply{};
    };
    const std::string right = road == CodeRoad::EmailedCode ? "24681357" : "13572468";

    QVERIFY(start());
    // The last permitted try is already the one that locks. With a limit of 5, tries 1 to 4 would
    // answer 401 and try 5 would answer 429.
    for (int i = 1; i <= kSignInTries; ++i) {
      if (road == CodeRoad::EmailedCode && i == 3) {
        // Sending the code again grants no fresh guesses.
        QCOMPARE(postJson("/api/auth/resend-2fa-email", {{"username", 1003}}).status, 200);
      }
      const SignInStepReply wrong = attempt("00000000");
      QCOMPARE(wrong.status, i < kSignInTries ? 401 : 429);
      if (i == kSignInTries) QCOMPARE(signInMessageOf(wrong), kSignInLocked);
    }
    // Either refusal will do here; the rule is that even the right code yields no token once the
    // attempt is locked.
    const SignInStepReply late = attempt(right);
    QVERIFY2(late.status == 401 || late.status == 429, late.body.c_str());
    QVERIFY(!late.json.contains("token"));
    if (road == CodeRoad::StartUpUnlock) {
      // The locked session is over.
      httplib::Client http = client();
      const httplib::Headers bearer = {{"Authorization", "Bearer " + token}};
      // Asks an ordinary endpoint with the same token, so the 401 shows that the session itself
      // has ended and not just the unlock.
      const auto settings = http.Get("/api/user-settings", bearer);
      QVERIFY(settings);
      QCOMPARE(settings->status, 401);
    }

    // A new attempt, once the account's minute of tries is over, starts with its own tries.
    _server->server().forgetGuesses();
    QVERIFY(start());
    const SignInStepReply fresh = attempt(right);
    QCOMPARE(fresh.status, 200);
  }

  // A missing or unknown session gives 401, a valid session of another account gives 403, and only
  // the account's own session unlocks, all with the same correct code.
  void unlockNeedsTheSessionOfThatAccount() {
    const std::string email = "static@tellumo.example";
    QCOMPARE(unlock(email, "13572468", {}).status, 401);
    QCOMPARE(unlock(email, "13572468", "not-a-session").status, 401);
    QCOMPARE(unlock(email, "13572468", _server->issueToken("demo.seller")).status, 403);
    const SignInStepReply own = unlock(email, "13572468", _server->issueToken("demo.static"));
    QCOMPARE(own.status, 200);
    QCOMPARE(own.json.value("codeVerified", false), true);
    // Asking whether an account has a second factor needs no session.
    const SignInStepReply flag =
        postJson("/api/auth/check-2fa", {{"email", email}, {"isMovexaMode", false}});
    QCOMPARE(flag.status, 200);
    QCOMPARE(flag.json.value("requiresTwoFA", false), true);
  }

  void authorizationPageTakesOnlyTheConfiguredRedirect_data() {
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<bool>("accepted");
    const QString own = QString::fromStdString(ownRedirect());
    QTest::newRow("the configured page") << own << true;
    QTest::newRow("same path on another port")
        << "http://127.0.0.1:1/auth/google-business-callback" << false;
    QTest::newRow("same path on another host")
        << "https://attacker.example/auth/google-business-callback" << false;
    QTest::newRow("the page with a query") << own + "?next=x" << false;
    QTest::newRow("the page with a fragment") << own + "#x" << false;
    QTest::newRow("below the page") << own + "/x" << false;
    QTest::newRow("none") << "" << false;
  }
  // A refused redirect gets a 400 without the form, and in no case a Location header, so the
  // browser is never sent to an address that was not configured.
  void authorizationPageTakesOnlyTheConfiguredRedirect() {
    QFETCH(QString, redirect);
    QFETCH(bool, accepted);
    httplib::Client http = client();
    const SignInStepReply page =
        signInStepReply(http.Get(authorizationPath(redirect.toStdString())));
    QCOMPARE(page.status, accepted ? 200 : 400);
    QCOMPARE(page.body.find("<form") != std::string::npos, accepted);
    QVERIFY(page.location.empty());
  }

  // A configured list takes the place of the default instead of adding to it: the server's own
  // callback, accepted elsewhere in these cases, is refused here.
  void configuredRedirectReplacesTheOwnPage() {
    const std::string shop = "https://shop.example/auth/google-business-callback";
    DevServerFixture other(ds::DevServerOptions{.oauthRedirectUris = {shop}});
    QVERIFY(other.isRunning());
    httplib::Client http("127.0.0.1", other.server().port());
    QCOMPARE(http.Get(authorizationPath(shop))->status, 200);
    const std::string own = other.server().baseUrl() + "/auth/google-business-callback";
    QCOMPARE(http.Get(authorizationPath(own))->status, 400);
  }

  void authorizationNeedsItsOwnSignIn() {
    // Opening the page signs nobody in, whoever the hint names; the hint is only text.
    httplib::Client http = client();
    // Written raw, the quote and bracket would close the input's value attribute and start a new
    // element. The page must show them as entities.
    const std::string path = authorizationPath(ownRedirect(), "demo.seller\"><b>x");
    const SignInStepReply page = signInStepReply(http.Get(path));
    QCOMPARE(page.status, 200);
    QVERIFY(page.location.empty());
    QVERIFY(page.body.find("code=") == std::string::npos);
    QVERIFY(page.body.find("value=\"demo.seller&quot;&gt;&lt;b&gt;x\"") != std::string::npos);

    // Posts to the path with the whole query, so redirect, state and hint accompany every form.
    const auto post = [&](const std::string& form) {
      return signInStepReply(http.Post(path, form, "application/x-www-form-urlencoded"));
    };
    for (const std::string& form :
         {std::string("login=demo.seller"), std::string("login=demo.seller&password=wrong"),
          std::string()}) {
      const SignInStepReply refused = post(form);
      QCOMPARE(refused.status, 401);
      QVERIFY(refused.location.empty());
    }

    // Another account than the hint's signs in with its own password.
    const SignInStepReply signedIn = post("login=demo.static&password=StaticDemo%232025");
    QCOMPARE(signedIn.status, 302);
    const std::string prefix = ownRedirect() + "?state=S1&code=";
    QVERIFY2(signedIn.location.rfind(prefix, 0) == 0, signedIn.location.c_str());
    // The code is percent-encoded in the URL but goes into the JSON body as plain text, so it has
    // to be decoded first.
    const QString code = QUrl::fromPercentEncoding(
        QByteArray::fromStdString(signedIn.location.substr(prefix.size())));
    const SignInStepReply exchanged = postJson(
        "/api/auth/google-oauth-desktop",
        {{"code", code.toStdString()}, {"redirectUri", ownRedirect()}, {"isMovexaMode", false}});
    QCOMPARE(exchanged.status, 200);
    // 1002 is the id of demo.static, the account from the form. A missing id falls back to 0 and
    // fails.
    QCOMPARE(exchanged.json.value("user", Json::object()).value("id", 0), 1002);
  }
};

// The include after this line brings in the meta-object code that a Q_OBJECT class defined in a
// .cpp file needs.
TELLUMO_TEST_GUILESS_MAIN(TestDevServerSignIn)
#include "test_devserver_sign_in.moc"
