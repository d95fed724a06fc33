/*
 * Drives the position ping, its foreground timer and its background entry point against local
 * backends, and judges them by request counts, by the position a backend stored and by captured
 * log lines. The ping's own base and the active base point at two different backends, so a ping
 * sent to the wrong one shows in the counts. The backends live for the whole run, while
 * preferences, keyring, timings and log handler are set up anew for each case. A case that wants a
 * ping delivered stores a token and queues a position before it starts the task.
 */
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"
#include "support/log_capture.h"

#include "config/api_config.h"
#include "shared/services/driver_location_service.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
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

using tellumo::test::capturedLogLines;
using tellumo::test::captureLogLine;

const QString kTag = "[DriverLocationService] ";
// The id under which the backend files positions sent with a "demo.driver" token, so it has to
// match the login used in signInDriver().
constexpr qint64 kDriverId = 501;

GeoPosition at(double latitude, double longitude) {
  GeoPosition position;
  position.latitude = latitude;
  position.longitude = longitude;
  return position;
}

// Counts by prefix, for lines whose tail varies. The cast gives QCOMPARE the same type as the int
// literals it is compared with.
int linesStarting(const QString& prefix) {
  return static_cast<int>(std::count_if(capturedLogLines().begin(), capturedLogLines().end(),
                                        [&](const QString& l) { return l.startsWith(prefix); }));
}

// Returns a copy, so nothing refers to the server's state once the callback has ended. Empty means
// that no ping has been stored since the map was last cleared.
std::optional<Json> reported(tt::DevServerFixture& server) {
  return server.server().withState([](ds::DevState& state) -> std::optional<Json> {
    const auto it = state.driverLocations.find(kDriverId);
    if (it == state.driverLocations.end()) return std::nullopt;
    return it->second;
  });
}

// Plays the platform's side of the background service: it records what the service asks for and
// keeps the stop handler, so a case can decide when the platform stops it.
class PhoneService final : public LocationBackgroundService {
 public:
  bool showsNotification() const override { return true; }
  void setNotification(const QString& title, const QString& content) override {
    notifications << title + " | " + content;
  }
  void onStop(std::function<void()> handler) override { stop = std::move(handler); }
  void stopSelf() override { stopped = true; }

  QStringList notifications;
  std::function<void()> stop;
  bool stopped = false;
};

}  // namespace

class TestDriverLocationService final : public QObject {
  Q_OBJECT

  // The backend the ping goes to, and another one that start-up discovered.
  std::unique_ptr<tt::DevServerFixture> _pingServer;
  std::unique_ptr<tt::DevServerFixture> _discovered;
  // Configured nowhere: it must never see the ping.
  std::unique_ptr<tt::DevServerFixture> _other;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::FakePluginHost> _host;
  QtMessageHandler _previous = nullptr;

  // Nothing here resets the server's counter, so most cases compare it with a value taken
  // beforehand.
  int pings() { return _pingServer->server().requestCount("/api/driver/location"); }

  // Writes the token straight into the fake keyring, which init() replaces, so each case that
  // needs a session has to call this itself.
  void signInDriver() {
    _host->secureStorage()["auth_token"] =
        QString::fromStdString(_pingServer->issueToken("demo.driver"));
  }

 private slots:
  void initTestCase() {
    _pingServer = std::make_unique<tt::DevServerFixture>();
    _discovered = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_pingServer->isRunning() && _discovered->isRunning());
    _other = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_other->isRunning());
    // Discovery chose one backend; the ping's own base is another configured one.
    _config = std::make_unique<tt::TestConfig>(
        _discovered->baseUrl(),
        Json{{"driver_location_base_url", _pingServer->baseUrl().toStdString()}});
  }
  void cleanupTestCase() {
    // Kept-open connections are dropped while their servers still exist; the configuration goes
    // next, before the servers whose addresses it was given.
    backendNetwork().clearConnectionCache();
    _config.reset();
    _other.reset();
    _discovered.reset();
    _pingServer.reset();
  }
  // Every case: stopped, empty keyring and preferences but the ping's base
  // URL, permission granted, short timings, no faults.
  void init() {
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    // Must follow the change of directory, or the value would be written to the store used before.
    QVERIFY(
        PreferenceStore::instance().setString("driver_location_base_url", _pingServer->baseUrl()));
    _host = std::make_unique<tt::FakePluginHost>();
    ApiConfig::setBaseUrlForTesting(_discovered->baseUrl());
    // The 500 ms limits on the position and on the reply are well below the 1500 ms delay in
    // failedPings, and the 100 ms tick gives several pings within a short wait.
    setDriverLocationTimingForTesting(100, 500, 500);
    _pingServer->server().clearFaults();
    _pingServer->server().withState([](ds::DevState& state) { state.driverLocations.clear(); });
    // Cleared last, just before the handler goes in, so that messages from the set-up are not
    // counted.
    capturedLogLines().clear();
    _previous = qInstallMessageHandler(captureLogLine);
  }
  void cleanup() {
    // Stopping comes first, while the fake host and the short timings are still in place, so a
    // timer left by a failed case cannot tick into the next one.
    QVERIFY(tt::waitForTask(stopDriverLocationService()));
    qInstallMessageHandler(_previous);
    setDriverLocationTimingForTesting(0, 0, 0);
    ApiConfig::resetForTesting();
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    _prefs.reset();
  }

  void pingReportsThePositionToThePingBackend() {
    signInDriver();
    _host->queueCurrentPosition(at(52.520008, 13.404954));
    QVERIFY(tt::waitForTask(sendDirectDriverLocationPing()));
    const std::optional<Json> location = reported(*_pingServer);
    QVERIFY(location);
    QCOMPARE((*location)["lat"].get<double>(), 52.520008);
    QCOMPARE((*location)["lng"].get<double>(), 13.404954);
    // The log rounds to five decimals, 52.520008 to 52.52001 and 13.404954 to 13.40495, while the
    // backend received the full values checked above.
    QVERIFY(capturedLogLines().contains(kTag + "✓ Ping OK: 52.52001, 13.40495"));
    // Not the backend start-up chose.
    QCOMPARE(_discovered->server().requestCount("/api/driver/location"), 0);
    // The position service was given the 7-second limit (shortened here).
    const auto calls = _host->callsOn("tellumo/geolocation");
    QVERIFY(std::any_of(calls.begin(), calls.end(), [](const auto& call) {
      return call.method == "getCurrentPosition" && call.arguments.value("timeLimitMs", 0) == 500;
    }));
  }

  // The preference may pick the active backend or the configured ping base, on their own
  // scheme, host and port; anything else gets neither the position nor the token.
  void pingGoesOnlyToABackendOrigin_data() {
    QTest::addColumn<QString>("base");  // %1 ping, %2 discovered, %3 other: their ports
    QTest::addColumn<QString>("receiver");
    QTest::newRow("configured ping base") << "http://127.0.0.1:%1"
                                          << "ping";
    // The trailing slash must not keep the address from matching the active base.
    QTest::newRow("active backend") << "http://127.0.0.1:%2/"
                                    << "discovered";
    QTest::newRow("another host") << "http://127.0.0.1:%3"
                                  << "";
    QTest::newRow("another scheme") << "https://127.0.0.1:%1"
                                    << "";
    // The host is compared as written, so a name that leads to the same machine is still refused.
    QTest::newRow("the ping host by another name") << "http://localhost:%1"
                                                   << "";
    QTest::newRow("ping base as user information") << "http://127.0.0.1:%1@127.0.0.1:%3"
                                                   << "";
    QTest::newRow("not a URL") << "127.0.0.1:%1"
                               << "";
  }
  void pingGoesOnlyToABackendOrigin() {
    QFETCH(QString, base);
    QFETCH(QString, receiver);
    QString url = base;
    url.replace("%1", QString::number(_pingServer->server().port()))
        .replace("%2", QString::number(_discovered->server().port()))
        .replace("%3", QString::number(_other->server().port()));
    QVERIFY(PreferenceStore::instance().setString("driver_location_base_url", url));
    // The token comes from the server expected to accept it. Refused rows get a valid one too, so
    // a missing token cannot explain why nothing was sent.
    tt::DevServerFixture& issuer = receiver == "discovered" ? *_discovered : *_pingServer;
    _host->secureStorage()["auth_token"] = QString::fromStdString(issuer.issueToken("demo.driver"));
    // init() clears the stored positions of the ping backend only.
    _discovered->server().withState([](ds::DevState& state) { state.driverLocations.clear(); });
    _host->queueCurrentPosition(at(1, 2));
    const QString path = "/api/driver/location";
    const int before[] = {pings(), _discovered->server().requestCount(path.toStdString()),
                          _other->server().requestCount(path.toStdString())};
    QVERIFY(tt::waitForTask(sendDirectDriverLocationPing()));
    const int after[] = {pings(), _discovered->server().requestCount(path.toStdString()),
                         _other->server().requestCount(path.toStdString())};
    QCOMPARE(after[0] - before[0], receiver == "ping" ? 1 : 0);
    QCOMPARE(after[1] - before[1], receiver == "discovered" ? 1 : 0);
    QCOMPARE(after[2] - before[2], 0);
    if (receiver.isEmpty()) {
      QCOMPARE(linesStarting(kTag + "Ping refused: "), 1);
      QVERIFY(!capturedLogLines().contains(kTag + "✓ Ping OK: 1.00000, 2.00000"));
    } else {
      QVERIFY2(capturedLogLines().contains(kTag + "✓ Ping OK: 1.00000, 2.00000"),
               qPrintable(capturedLogLines().join('\n')));
    }
    const QString token = _host->secureStorage()["auth_token"];
    for (const QString& line : capturedLogLines()) QVERIFY2(!line.contains(token), qPrintable(line));
  }

  void pingsThatSendNothing_data() {
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<bool>("position");
    QTest::addColumn<QString>("line");
    // Each row takes away one condition and leaves the other two met, so the expected line has a
    // single cause.
    QTest::newRow("signed out") << false << true << true << kTag + "No auth token, skipping ping";
    QTest::newRow("no permission")
        << true << false << true << kTag + "No location permission, skipping ping";
    QTest::newRow("no position") << true << true << false << kTag + "Ping error: ";
  }
  void pingsThatSendNothing() {
    QFETCH(bool, token);
    QFETCH(bool, permission);
    QFETCH(bool, position);
    QFETCH(QString, line);
    if (token) signInDriver();
    if (!permission) _host->setLocationPermission(LocationPermission::Denied);
    if (position) _host->queueCurrentPosition(at(1, 2));
    const int before = pings();
    QVERIFY(tt::waitForTask(sendDirectDriverLocationPing()));
    QCOMPARE(pings(), before);
    QCOMPARE(linesStarting(line), 1);
  }

  void failedPings_data() {
    QTest::addColumn<ds::Fault>("fault");
    QTest::addColumn<QString>("line");
    QTest::newRow("refused")
        << ds::Fault{.status = 503}
        << kTag + R"(Ping failed: 503 {"success":false,"error":"Injected fault"})";
    // The delay of 1500 ms outlasts the 500 ms reply limit; the case itself waits up to 5000 ms,
    // so the service's own timeout is what ends the ping.
    QTest::newRow("no answer in time")
        << ds::Fault{.delayMs = 1500} << kTag + "Ping error: Request timeout";
  }
  void failedPings() {
    QFETCH(ds::Fault, fault);
    QFETCH(QString, line);
    signInDriver();
    _host->queueCurrentPosition(at(1, 2));
    _pingServer->server().setFault("/api/driver/location", fault);
    QVERIFY(tt::waitForTask(sendDirectDriverLocationPing(), 5000));
    QVERIFY2(capturedLogLines().contains(line), qPrintable(capturedLogLines().join('\n')));
  }

  void startPingsAtOnceThenOnEveryTick() {
    signInDriver();
    // Queued ahead for the first ping and the ticks after it; with nothing queued a ping ends in
    // an error and sends no request.
    for (int i = 0; i < 20; ++i) _host->queueCurrentPosition(at(10 + i, 20));
    const int before = pings();
    QVERIFY(tt::waitForTask(startDriverLocationService()));
    // The start task covers the first ping, so its request has been counted by the time the wait
    // returns.
    QCOMPARE(pings(), before + 1);
    QVERIFY(driverLocationServiceRunning());
    QVERIFY(capturedLogLines().contains(kTag + "Foreground timer started"));
    // A second opening of the driver frame starts no second timer.
    QVERIFY(tt::waitForTask(startDriverLocationService()));
    QVERIFY(capturedLogLines().contains(kTag + "Foreground timer already running"));
    QCOMPARE(linesStarting(kTag + "Foreground timer started"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(pings() >= before + 3, 3000);
    QVERIFY(tt::waitForTask(stopDriverLocationService()));
    QVERIFY(!driverLocationServiceRunning());
    const int stoppedAt = pings();
    // About three ticks long, so a timer that survived the stop would raise the count.
    QTest::qWait(300);
    QCOMPARE(pings(), stoppedAt);
  }

  void noPermissionAtStartStartsNothing() {
    signInDriver();
    _host->setLocationPermission(LocationPermission::DeniedForever);
    QVERIFY(tt::waitForTask(startDriverLocationService()));
    QVERIFY(!driverLocationServiceRunning());
    QVERIFY(capturedLogLines().contains(kTag + "Location permission not granted – not starting"));
  }

  void stopWithoutStartOnlyLogs() {
    QVERIFY(tt::waitForTask(stopDriverLocationService()));
    // Compares the whole list, so one extra line fails the case; stopping with nothing running
    // must still finish its task.
    QCOMPARE(capturedLogLines(), QStringList{kTag + "Foreground timer stopped"});
  }

  void stopDuringTheFirstPingStartsNoTimer() {
    signInDriver();
    _host->queueCurrentPosition(at(1, 2));
    // Holds back the reply for 200 ms, so the stop at about 50 ms arrives while the start task is
    // still waiting for its first ping.
    _pingServer->server().setFault("/api/driver/location", {.delayMs = 200});
    auto start = startDriverLocationService();
    QTest::qWait(50);
    QVERIFY(tt::waitForTask(stopDriverLocationService()));
    // The start task has to finish before the check, since a timer would be created only after the
    // first ping.
    QVERIFY(tt::waitForTask(std::move(start), 3000));
    QVERIFY(!driverLocationServiceRunning());
  }

  void backgroundServiceUpdatesItsNotification() {
    signInDriver();
    _host->queueCurrentPosition(at(48.137154, 11.576124));
    PhoneService service;
    driverLocationServiceEntryPoint(service);
    // The entry point returns before the ping is done, so the notification is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(service.notifications.size(), 1, 3000);
    QCOMPARE(service.notifications.first(), "Movexa – Active | 48.13715, 11.57612");
    // Calling an empty std::function throws, so the handler's presence is checked first.
    QVERIFY(service.stop);
    service.stop();
    QVERIFY(service.stopped);
    QVERIFY(capturedLogLines().contains(kTag + "Background service stopping"));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestDriverLocationService)
#include "test_driver_location_service.moc"
