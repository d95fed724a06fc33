// Google sign-in end to end on loopback: the web-view channel is answered by a stand-in window
// that really loads the authorization address from the stand-in backend, signs in on its form
// and follows its redirects to the callback scheme, so the state check and the code exchange
// are real.
#include "support/test_main.h"
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

#include "auth/pages/google_sign_in_service.h"
#include "signin_test_support.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// What the sign-in window does with the page: follow it, or hand back something else.
enum class WindowBehaviour { Follow, ForeignState, ProviderError, TimeOut };

// Answers both window channels from the native side in the page's place. The handlers capture
// `this`, so a case has to create the window before it presses the button and keep it alive until
// the attempt has settled.
class FakeSignInWindow final {
 public:
  // `form` is what the user types into the provider's sign-in form.
  FakeSignInWindow(engine::Messenger* messenger, WindowBehaviour behaviour,
                   QByteArray form = QByteArrayLiteral("login=demo.seller&password=SellerDemo%232025"))
      : _behaviour(behaviour), _form(std::move(form)) {
    engine::MethodChannel(messenger, engine::Side::Native, plugins::kWebviewWindowChannel)
        .setMethodCallHandler([this](const engine::MethodCall& call,
                                     std::unique_ptr<engine::MethodResult> result) {
          // Recorded before the behaviour is chosen, so a case can check the arguments of an
          // attempt that ends in an error too.
          opened << call.arguments;
          // The answer may come several network replies later. Shared ownership lets each reply's
          // callback hold its own copy of the result until one of them answers.
          open(QString::fromStdString(call.arguments.value("url", std::string())),
               QString::fromStdString(call.arguments.value("callbackScheme", std::string())),
               std::shared_ptr<engine::MethodResult>(std::move(result)));
        });
    engine::MethodChannel(messenger, engine::Side::Native, plugins::kWindowToFrontChannel)
        .setMethodCallHandler(
            [this](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
              ++broughtToFront;
              result->success(true);
            });
  }

  // The arguments of each request to open a window, oldest first; one press of the button should
  // add exactly one entry.
  QList<Json> opened;
  int broughtToFront = 0;

 private:
  void open(const QString& url, const QString& scheme,
            std::shared_ptr<engine::MethodResult> result) {
    // Answers at once and loads no page. The limit is not waited out here; a case can only check
    // that it arrived as `timeoutMs`.
    if (_behaviour == WindowBehaviour::TimeOut) {
      result->error("TIMEOUT", "The sign-in window timed out");
      return;
    }
    follow(QUrl(url), scheme, std::move(result), 0);
  }

  void follow(const QUrl& url, const QString& scheme, std::shared_ptr<engine::MethodResult> result,
              int hops, bool signIn = false) {
    if (url.scheme() == scheme) {
      QUrl callback = url;
      QUrlQuery query(callback);
      if (_behaviour == WindowBehaviour::ForeignState) {
        // The old item goes first, since addQueryItem() would only append a second `state` beside
        // it. The code stays in the address, so the state alone is what makes this answer
        // unacceptable.
        query.removeAllQueryItems("state");
        query.addQueryItem("state", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
      } else if (_behaviour == WindowBehaviour::ProviderError) {
        // Added to what the redirect already carries, its state included, so the case shows that
        // an error wins over an answer that otherwise belongs to the attempt.
        query.addQueryItem("error", "access_denied");
      }
      callback.setQuery(query);
      result->success(callback.toString().toStdString());
      return;
    }
    // Only the stand-in: a test never leaves loopback.
    if (hops > 5 || url.host() != QLatin1String("127.0.0.1")) {
      result->error("invalid-url", "not a loopback page");
      return;
    }
    QNetworkRequest request(url);
    // Each redirect has to be seen here: the last one leads to the callback scheme, which the
    // network manager cannot load, and the loopback check has to run before every hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (signIn) {
      // The user fills in the provider's sign-in form, which posts back to its own address.
      request.setHeader(QNetworkRequest::ContentTypeHeader,
                        QByteArrayLiteral("application/x-www-form-urlencoded"));
      reply = _network.post(request, _form);
    } else {
      reply = _network.get(request);
    }
    // The reply is also the context of the connection, so the callback goes away with the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, scheme, result, hops] {
      // Deferred because the reply is still emitting its signal; the lines below go on reading
      // from it.
      reply->deleteLater();
      // Without an HTTP answer the attribute is empty and becomes 0, which is neither 200 nor 302
      // and so ends as a page error.
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // A 200 counts only if the page holds a form. Any other 200 page falls through to the check
      // for 302 and is reported as an error.
      if (status == 200 && reply->readAll().contains("<form")) {
        follow(reply->url(), scheme, result, hops + 1, true);
        return;
      }
      // Location may be relative, so it is resolved against the address that sent it; an absolute
      // one, like the callback, comes through as it is.
      const QUrl next = reply->url().resolved(
          QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
      if (status != 302) {
        result->error("page-error", "the page did not redirect");
        return;
      }
      // `signIn` falls back to false, so the step after the posted form is a plain GET again.
      follow(next, scheme, result, hops + 1);
    });
  }

  WindowBehaviour _behaviour;
  QByteArray _form;
  QNetworkAccessManager _network;
};

}  // namespace

// Each case runs between init() and cleanup(). The cases that sign in share one path: a
// FakeSignInWindow on the environment's messenger, the login page, a press of its Google button,
// then a wait for the route or the banner.
class TestGoogleSignIn : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void stateIsThirtyTwoSecureCharacters();
  void authorizationUrlKeepsItsOrder();
  void callbackIsRead_data();
  void callbackIsRead();
  void signsInThroughTheStandIn_data();
  void signsInThroughTheStandIn();
  void failedAttemptsSendNothingAndStoreNothing_data();
  void failedAttemptsSendNothingAndStoreNothing();

 private:
  std::unique_ptr<SignInEnvironment> _env;
  std::unique_ptr<ConsoleCapture> _console;
};

void TestGoogleSignIn::init() {
  // A fresh stand-in and stores for every case; the window limit back at its default.
  _console = std::make_unique<ConsoleCapture>();
  // Built after the console capture, so what the environment prints while starting is captured as
  // well.
  _env = std::make_unique<SignInEnvironment>();
  // AppSettings is one instance for the whole run. Loading from the fresh stores replaces what the
  // case before left in memory.
  QVERIFY(waitForTask(app::AppSettings::instance().loadUserData()));
  // The limit is static: without this, the 40 ms of the "window limit" row would carry over into
  // later cases, and the check for 300000 would fail.
  app::GoogleSignInService::setWindowLimitForTesting(std::chrono::milliseconds::zero());
}

void TestGoogleSignIn::cleanup() {
  // The session token never reaches the console.
  if (const auto& token = app::AppSettings::instance().authToken(); token && !token->isEmpty()) {
    // Needs the capture and the loaded settings, so it comes before both resets. An empty token is
    // skipped above because an empty text is found in every line.
    QVERIFY(ConsoleCapture::linesWith(*token).isEmpty());
  }
  _env.reset();
  _console.reset();
}

// Draws 50 strings and checks their form, that none repeats and that the characters are spread
// over the alphabet. A repeat among 62^32 possible strings would point to a broken generator, not
// to chance.
void TestGoogleSignIn::stateIsThirtyTwoSecureCharacters() {
  const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9]{32}$"));
  QSet<QString> seen;
  QSet<QChar> characters;
  for (int i = 0; i < 50; ++i) {
    const QString state = app::GoogleSignInService::generateRandomString();
    QVERIFY2(allowed.match(state).hasMatch(), qPrintable(state));
    seen.insert(state);
    for (QChar c : state) characters.insert(c);
  }
  // A set drops duplicates, so a size of 50 means that no two strings were equal.
  QCOMPARE(seen.size(), 50);
  // 1600 draws from 62 characters reach all three classes.
  QVERIFY(std::any_of(characters.begin(), characters.end(), [](QChar c) { return c.isDigit(); }));
  QVERIFY(std::any_of(characters.begin(), characters.end(), [](QChar c) { return c.isUpper(); }));
  QVERIFY(std::any_of(characters.begin(), characters.end(), [](QChar c) { return c.isLower(); }));
}

// Compares the whole encoded address, which fixes both the order of the parameters and their
// escaping. The plus sign in the client id is there on purpose: it must leave as %2B, since a form
// decoder reads a bare plus as a space.
void TestGoogleSignIn::authorizationUrlKeepsItsOrder() {
  const QUrl url = app::GoogleSignInService::authorizationUrl(
      QStringLiteral("https://accounts.example/o/oauth2/v2/auth"), QStringLiteral("id+1.apps"),
      QStringLiteral("https://shop.example/auth/google-business-callback"),
      QStringLiteral("Ab3"));
  QCOMPARE(url.toString(QUrl::FullyEncoded),
           QStringLiteral("https://accounts.example/o/oauth2/v2/auth?client_id=id%2B1.apps"
                          "&redirect_uri=https%3A%2F%2Fshop.example%2Fauth%2Fgoogle-business-"
                          "callback&response_type=code&scope=openid%20email%20profile&state=Ab3"
                          "&access_type=offline&prompt=select_account"));
}

// The rows are read with "S" as the expected state. "error first" has a good code and state, so
// only the error can refuse it; "no code" has the right state, so it gets as far as the check for
// the code. A missing state is refused with the same words as a wrong one.
void TestGoogleSignIn::callbackIsRead_data() {
  QTest::addColumn<QString>("callback");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("failure");
  QTest::newRow("code") << "tellumo-business://auth?code=c%2F1&state=S" << "c/1" << "";
  QTest::newRow("error first") << "tellumo-business://auth?code=c&state=S&error=access_denied"
                               << "" << "User cancelled or error: access_denied";
  QTest::newRow("other state") << "tellumo-business://auth?code=c&state=T" << ""
                               << "The sign-in answer does not belong to this attempt";
  QTest::newRow("no state") << "tellumo-business://auth?code=c" << ""
                            << "The sign-in answer does not belong to this attempt";
  QTest::newRow("no code") << "tellumo-business://auth?state=S" << ""
                           << "No authorization code received";
}

void TestGoogleSignIn::callbackIsRead() {
  QFETCH(QString, callback);
  QFETCH(QString, code);
  QFETCH(QString, failure);
  const auto read = app::GoogleSignInService::readCallback(callback, QStringLiteral("S"));
  // A missing code compares as an empty string, which is what the failing rows expect.
  QCOMPARE(read.code.value_or(QString()), code);
  QCOMPARE(read.failure, failure);
}

// The forms are posted as they stand, so they are already form-encoded: %23 is the number sign in
// the password.
void TestGoogleSignIn::signsInThroughTheStandIn_data() {
  QTest::addColumn<QByteArray>("form");
  QTest::addColumn<QString>("userId");
  QTest::addColumn<QString>("email");
  QTest::addColumn<QString>("userType");
  QTest::newRow("seller") << QByteArray("login=demo.seller&password=SellerDemo%232025") << "1001"
                          << "seller@tellumo.example"
                          << "Business";
  // The seller's page signs a driver in as the driver the backend names.
  QTest::newRow("driver") << QByteArray("login=demo.driver&password=DriverDemo%232025") << "2001"
                          << "driver@tellumo.example"
                          << "Driver";
}

// Runs the whole flow and then checks three places: what the window was asked for, what the
// settings hold, and what the backend received.
void TestGoogleSignIn::signsInThroughTheStandIn() {
  QFETCH(QByteArray, form);
  QFETCH(QString, userId);
  QFETCH(QString, email);
  QFETCH(QString, userType);
  FakeSignInWindow window(_env->plugins.messenger(), WindowBehaviour::Follow, form);
  _env->window->start(QStringLiteral("/login"));
  auto* page = _env->window->page<app::LoginPage>();
  press(page->googleButton());
  // The route is the last thing to change that the case waits for. The limit is generous because
  // several real HTTP requests come before it.
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);

  QCOMPARE(window.opened.size(), 1);
  QCOMPARE(window.opened[0].value("callbackScheme", std::string()), std::string("tellumo-business"));
  // Five minutes in milliseconds, the default limit that init() restored.
  QCOMPARE(window.opened[0].value("timeoutMs", 0), 300000);
  QCOMPARE(window.broughtToFront, 1);
  app::AppSettings& settings = app::AppSettings::instance();
  QVERIFY(settings.isLoggedIn());
  QCOMPARE(settings.authMethod().value_or(QString()), QStringLiteral("google"));
  QCOMPARE(settings.userId().value_or(QString()), userId);
  QCOMPARE(settings.userEmail().value_or(QString()), email);
  QCOMPARE(settings.userType(), userType);
  QCOMPARE(app::PreferenceStore::instance().getString("user_type").value_or(QString()), userType);
  // This path sends no health request, while a password sign-in sends one.
  QCOMPARE(_env->server.server().requestCount("/api/health"), 0);
}

// `behaviour` holds a WindowBehaviour as an int, and a `limitMs` of 0 keeps the default limit. The
// last banner shows how a channel error is worded: the code "TIMEOUT", a colon, then the message
// the window gave.
void TestGoogleSignIn::failedAttemptsSendNothingAndStoreNothing_data() {
  QTest::addColumn<int>("behaviour");
  QTest::addColumn<int>("limitMs");
  QTest::addColumn<QString>("banner");
  QTest::newRow("foreign state")
      << int(WindowBehaviour::ForeignState) << 0
      << "Google Sign-In failed: Exception: The sign-in answer does not belong to this attempt";
  QTest::newRow("provider error") << int(WindowBehaviour::ProviderError) << 0
                                  << "Google Sign-In failed: Exception: User cancelled or error: "
                                     "access_denied";
  QTest::newRow("window limit") << int(WindowBehaviour::TimeOut) << 40
                                << "Google Sign-In failed: Exception: TIMEOUT: The sign-in window "
                                   "timed out";
}

void TestGoogleSignIn::failedAttemptsSendNothingAndStoreNothing() {
  QFETCH(int, behaviour);
  QFETCH(int, limitMs);
  QFETCH(QString, banner);
  // Set before the button is pressed, because the limit is handed over when the window is asked to
  // open.
  if (limitMs > 0) app::GoogleSignInService::setWindowLimitForTesting(std::chrono::milliseconds(limitMs));
  FakeSignInWindow window(_env->plugins.messenger(), WindowBehaviour(behaviour));
  _env->window->start(QStringLiteral("/login"));
  auto* page = _env->window->page<app::LoginPage>();
  press(page->googleButton());
  QTRY_COMPARE_WITH_TIMEOUT(bannerText(), banner, 10000);
  // The banner may show before the page has left its loading state, so this is waited for as well.
  QTRY_VERIFY(!page->isLoading());
  if (limitMs > 0) QCOMPARE(window.opened[0].value("timeoutMs", 0), limitMs);
  // In the first two rows the provider did sign the user in and redirect back, so this count shows
  // that the page dropped the answer before the exchange.
  QCOMPARE(_env->server.server().requestCount("/api/auth/google-oauth-desktop"), 0);
  QCOMPARE(_env->window->routes(), QStringList{"/login"});
  QVERIFY(!app::AppSettings::instance().isLoggedIn());
  QVERIFY(!app::AppSettings::instance().authToken().has_value());
}

TELLUMO_TEST_MAIN(TestGoogleSignIn)
#include "test_google_sign_in.moc"
