/*
 * Checks how the two-factor state is read from the backend's user settings and how the local code
 * is read from the keyring, including what callers get when either source fails. A case stores a
 * real session, asks the service, then compares the answer and the captured log lines. Answers
 * have two layers: the outer optional from waitForTask tells whether the task finished, the inner
 * one is the service's own result. The server is shared by all cases, while preferences and
 * keyring are new each time.
 */
#include "support/test_main.h"
#include "support/json_text.h"
#include "support/log_capture.h"
#include <QTemporaryDir>
#include <QTest>

#include "config/api_config.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/services/two_factor_service.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"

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
}  // namespace

class TestTwoFactorService final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::FakePluginHost> _host;
  QtMessageHandler _previous = nullptr;

  // A real session of `login`, stored as a sign-in stores it.
  void signIn(const std::string& login, const QString& userId) {
    // The token belongs to `login`, but the user id is stored as given, so a case can pair one
    // user's session with another user's id.
    const QString token = QString::fromStdString(_server->issueToken(login));
    QVERIFY(!token.isEmpty());
    const auto stored = tt::waitForTask(
        AppSettings::instance().setUserData("x@tellumo.example", "X", token, userId, "Business"));
    // The first test is for the task having finished, the second for the settings having been
    // saved.
    QVERIFY(stored && *stored);
  }

 private slots:
  void initTestCase() {
    // The demo data supplies the accounts and two-factor settings that the cases below expect.
    _server = std::make_unique<tt::DevServerFixture>(ds::DevServerOptions{.demoData = true});
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
  }
  void cleanupTestCase() {
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: empty preferences and keyring, signed out, no faults.
  void init() {
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _host = std::make_unique<tt::FakePluginHost>();
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    _server->server().clearFaults();
    // AppSettings is a single instance that outlives the cases, so a session left in it has to be
    // ended here. This runs after the new directory and host are in place, so the logout works on
    // them.
    QVERIFY(tt::waitForTask(AppSettings::instance().logout()));
    // Emptied after the logout, so lines logged during the set-up cannot satisfy a case.
    capturedLogLines().clear();
    _previous = qInstallMessageHandler(captureLogLine);
  }
  void cleanup() {
    qInstallMessageHandler(_previous);
    ApiConfig::resetForTesting();
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    _prefs.reset();
  }

  void noIdentifierSendsNothing() {
    const int before = _server->server().requestCount("/api/user-settings");
    const auto status = tt::waitForTask(TwoFactorService::getTwoFactorStatus());
    QVERIFY(status);
    // The task did finish; it is the inner optional that is empty, because neither a user id nor a
    // user name is stored.
    QCOMPARE(*status, std::nullopt);
    QVERIFY(capturedLogLines().contains("No userId found"));
    QCOMPARE(_server->server().requestCount("/api/user-settings"), before);
  }

  void statusFromTheBackend_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("byUsername");
    QTest::addColumn<Json>("expected");
    QTest::newRow("static code on record")
        << "demo.static"
        << "1002" << false << Json{{"twoFactorEnabled", true}, {"twoFactorCode", "13572468"}};
    // When switched off, the code is present as JSON null; the member is not left out.
    QTest::newRow("switched off") << "demo.seller"
                                  << "1001" << false
                                  << Json{{"twoFactorEnabled", false}, {"twoFactorCode", nullptr}};
    QTest::newRow("by user name without an id")
        << "demo.static"
        << "1002" << true << Json{{"twoFactorEnabled", true}, {"twoFactorCode", "13572468"}};
  }
  void statusFromTheBackend() {
    QFETCH(QString, login);
    QFETCH(QString, userId);
    QFETCH(bool, byUsername);
    QFETCH(Json, expected);
    signIn(login.toStdString(), userId);
    if (byUsername) {
      // Done after the sign-in, which stored the id: the token stays, and the user name becomes
      // the only identifier left for the lookup.
      QVERIFY(PreferenceStore::instance().remove("user_id"));
      QVERIFY(PreferenceStore::instance().setString("username", login));
    }
    const auto status = tt::waitForTask(TwoFactorService::getTwoFactorStatus());
    QVERIFY(status && *status);
    // Comparing texts also fixes the order of the members, with twoFactorEnabled first.
    QCOMPARE(dumped(**status), dumped(expected));
    QVERIFY(capturedLogLines().contains("2FA Status Response: 200"));
    // The code is shown by the setup sheet, never written to the console.
    for (const QString& line : capturedLogLines()) QVERIFY2(!line.contains("13572468"), qPrintable(line));
  }

  void anotherUsersSettingsAreRefused() {
    // Id 1002 belongs to demo.static, so the seller's token asks for settings that are not its own
    // and the backend answers 403.
    signIn("demo.seller", "1002");
    const auto status = tt::waitForTask(TwoFactorService::getTwoFactorStatus());
    QVERIFY(status);
    QCOMPARE(*status, std::nullopt);
    QVERIFY(capturedLogLines().contains("Failed to get 2FA status: 403"));
  }

  void failedReplies_data() {
    QTest::addColumn<ds::Fault>("fault");
    QTest::addColumn<QString>("line");
    QTest::newRow("404") << ds::Fault{.status = 404} << "Failed to get 2FA status: 404";
    // The status is 200, so the failure arises while reading the body. Only the start of the line
    // is given, because the error's own text follows it.
    QTest::newRow("not JSON") << ds::Fault{.status = 200, .replaceBody = std::string("<html/>")}
                              << "Error getting 2FA status: ";
  }
  void failedReplies() {
    QFETCH(ds::Fault, fault);
    QFETCH(QString, line);
    signIn("demo.static", "1002");
    _server->server().setFault("/api/user-settings", fault);
    const auto status = tt::waitForTask(TwoFactorService::getTwoFactorStatus());
    QVERIFY(status);
    QCOMPARE(*status, std::nullopt);
    QVERIFY(std::any_of(capturedLogLines().begin(), capturedLogLines().end(),
                        [&line](const QString& l) { return l.startsWith(line); }));
  }

  void replyWithoutDataIsSwitchedOff() {
    signIn("demo.static", "1002");
    // A successful reply without settings counts as switched off, with a null code. It must not
    // come back as the empty result that failed requests give.
    _server->server().setFault("/api/user-settings",
                               {.status = 200, .replaceBody = std::string(R"({"success":true})")});
    const auto status = tt::waitForTask(TwoFactorService::getTwoFactorStatus());
    QVERIFY(status && *status);
    QCOMPARE(dumped(**status), R"({"twoFactorEnabled":false,"twoFactorCode":null})");
  }

  void localCode() {
    // std::in_place builds a filled outer optional around an empty inner one: the task finished
    // and found no code. A bare std::nullopt would mean that the task never finished.
    QCOMPARE(tt::waitForTask(TwoFactorService::getLocalTwoFactorCode()),
             std::optional<std::optional<QString>>(std::in_place, std::nullopt));
    _host->secureStorage()["two_factor_code"] = "87654321";
    QCOMPARE(tt::waitForTask(TwoFactorService::getLocalTwoFactorCode()),
             std::optional<std::optional<QString>>(QString("87654321")));
    // A failing keyring gives the same empty answer as a missing code, even though a code is
    // stored at this point; only the log line tells the two apart.
    _host->setSecureStorageFailing(true);
    QCOMPARE(tt::waitForTask(TwoFactorService::getLocalTwoFactorCode()),
             std::optional<std::optional<QString>>(std::in_place, std::nullopt));
    QVERIFY(std::any_of(capturedLogLines().begin(), capturedLogLines().end(), [](const QString& l) {
      return l.startsWith("Error getting local 2FA code: ");
    }));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestTwoFactorService)
#include "test_two_factor_service.moc"
