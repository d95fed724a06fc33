/*
 * Holds the fake plug-in host to the behaviour of the real plug-ins. Tests named AnswersAlike or
 * AnswerAlike send one list of calls to a real plug-in on an engine without an application, then
 * the same list to FakePluginHost, and compare the answers. The switch works through the current
 * messenger in PlatformChannels, which startEngine sets and a FakePluginHost takes over for its
 * lifetime, so the real calls must be finished before the host is made. Other tests script the
 * host and look at it through the client classes. cleanup puts the global overrides back after
 * each case.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

#include "geolocation/geolocation_plugin.h"
#include "geolocation/location_source.h"
#include "local_auth/local_auth_plugin.h"
#include "permission_handler/permission_handler_plugin.h"
#include "secure_storage/secure_storage_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/geolocation_client.h"
#include "shared/platform/local_auth_client.h"
#include "shared/platform/secure_storage_client.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"
#include "url_launcher/url_launcher_plugin.h"
#include "url_launcher/url_launcher_test_hooks.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::Geolocation;
using tellumo::app::GeoPosition;
using tellumo::app::LocationPermission;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::SecureStorage;
using tellumo::engine::Engine;
using tellumo::test::FakePluginHost;
namespace plugins = tellumo::plugins;
namespace location = tellumo::plugins::location;

namespace {


struct Exchange {
  std::string method;
  Json arguments;
};

// The answers of the current messenger's channel, one call after another.
std::vector<MethodResponse> callEach(const std::string& channel,
                                     const std::vector<Exchange>& calls) {
  // The client is given no engine: the messenger current at this time gets the calls, so the same
  // code serves the real and the fake side.
  ChannelClient client(channel);
  std::vector<MethodResponse> responses;
  for (const Exchange& call : calls) {
    auto response = tellumo::test::waitForTask(client.invoke(call.method, call.arguments));
    // An unanswered call still gets an entry, so answers keep the index of their call; the code
    // test marks it for compareAnswers.
    responses.push_back(response.value_or(MethodResponse::error("test", "not answered")));
  }
  return responses;
}

// Same kind, same error code and the very same result, member order and
// number types included.
void compareAnswers(const std::vector<Exchange>& calls, const std::vector<MethodResponse>& real,
                    const std::vector<MethodResponse>& fake) {
  // Equal sizes come first, since the loop indexes both lists. A failed check returns from this
  // helper alone; the calling test then goes on to its next statement.
  QCOMPARE(fake.size(), real.size());
  for (size_t i = 0; i < real.size(); ++i) {
    const QByteArray what =
        QByteArray::fromStdString(calls[i].method + " " + calls[i].arguments.dump());
    // Without this check, two unanswered calls would carry the same code and count as alike.
    QVERIFY2(real[i].code != "test", "the real plug-in did not answer " + what);
    QVERIFY2(fake[i].kind == real[i].kind, "kind differs for " + what);
    // Messages are not compared, so the wording of an error may differ between the two sides.
    QVERIFY2(fake[i].code == real[i].code,
             QByteArray::fromStdString(real[i].code + " / " + fake[i].code) + " for " + what);
    QVERIFY2(fake[i].result.dump() == real[i].result.dump(),
             QByteArray::fromStdString(real[i].result.dump() + " / " + fake[i].result.dump()) +
                 " for " + what);
  }
}

// The process id keeps the entries of this run apart from those of another run on the same
// keyring.
QString fakeHostService() {
  return QStringLiteral("tellumo_business.fake-host-test.%1")
      .arg(QCoreApplication::applicationPid());
}

}  // namespace

class TestFakeHost final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void secureStorageAnswersAlike();
  void failingSecureStorageIsAFailureForTheClient();
  void urlLauncherAnswersAlike();
  void localAuthAnswersAlike();
  void scriptedLocalAuthAnswersInTurn();
  void permissionsAnswerAlike();
  void geolocationAnswersAlike();
  void geolocationWithoutServiceAnswersAlike();
  void pushedEventsReachTheClient();
  void hostRestoresThePreviousMessenger();

 private:
  Engine* startEngine();

  // Held as members so that cleanup can release them even after a failed check has left the test
  // function early.
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<QTemporaryDir> _folder;
};

// Each case starts with a fresh real engine and no overrides of the real plug-ins.
void TestFakeHost::init() {
  _folder = std::make_unique<QTemporaryDir>();
  // The new folder is empty, so the permission plug-in finds no devices in it, whatever the
  // machine has.
  plugins::PermissionHandlerSetDeviceDirectory(_folder->path());
}

void TestFakeHost::cleanup() {
  // The messenger comes from the engine, so the pointer to it is cleared first; in the other order
  // it would dangle for a moment.
  PlatformChannels::setMessenger(nullptr);
  _engine.reset();
  // These settings are global and outlive the engine, so they would otherwise carry over into the
  // next case.
  location::setPositionSourceFactory({});
  location::noteAccessDenied(false);
  location::noteServiceClosed(false);
  plugins::PermissionHandlerSetDeviceDirectory("/dev");
  plugins::UrlLauncherTestHooks::reset();
  qunsetenv("TELLUMO_CONFIG");
  _folder.reset();
}

// The test then registers the plug-in it needs on this engine. The returned pointer is borrowed
// and stays valid until cleanup or a second call.
Engine* TestFakeHost::startEngine() {
  _engine = Engine::createWithoutApplication();
  PlatformChannels::setMessenger(_engine->messenger());
  return _engine.get();
}

void TestFakeHost::secureStorageAnswersAlike() {
  // The calls build on one another, so their order matters: auth_token is read once before its
  // deletion and once after, and two_factor_code is written so that deleteAll has something to
  // remove before the last read.
  const std::vector<Exchange> calls{
      {"write", {{"key", "auth_token"}, {"value", "a.b.c\nline"}}},
      {"read", {{"key", "auth_token"}}},
      {"containsKey", {{"key", "auth_token"}}},
      {"read", {{"key", "absent"}}},
      {"containsKey", {{"key", "absent"}}},
      {"delete", {{"key", "absent"}}},
      {"write", {{"key", "two_factor_code"}, {"value", "12345678"}}},
      {"delete", {{"key", "auth_token"}}},
      {"read", {{"key", "auth_token"}}},
      {"write", {{"key", ""}, {"value", "v"}}},
      {"write", {{"key", "k"}}},
      {"read", {{"key", "__tellumo_secure_storage_keys__"}}},
      {"deleteAll", nullptr},
      {"read", {{"key", "two_factor_code"}}},
      {"list", nullptr},
  };
  Engine* engine = startEngine();
  plugins::SecureStoragePluginRegisterWithService(
      engine->GetRegistrarForPlugin(plugins::kSecureStoragePlugin), fakeHostService());
  const auto real = callEach(plugins::kSecureStorageChannel, calls);
  // Clears the keyring before the check below, which returns early on failure and would leave
  // entries behind.
  QProcess::execute("secret-tool", {"clear", "server", fakeHostService()});
  // The first write must succeed, or the two sides might agree merely on errors.
  QVERIFY2(real.front().ok(), real.front().message.c_str());

  FakePluginHost host;
  const auto fake = callEach(plugins::kSecureStorageChannel, calls);
  compareAnswers(calls, real, fake);
  QVERIFY(host.secureStorage().empty());
}

void TestFakeHost::failingSecureStorageIsAFailureForTheClient() {
  FakePluginHost host;
  host.secureStorage()[QStringLiteral("auth_token")] = QStringLiteral("kept");
  host.setSecureStorageFailing(true);
  SecureStorage storage;
  const auto refused = tellumo::test::waitForTask(storage.read("auth_token"));
  QVERIFY(refused.has_value());
  // There are two layers of optional: the outer one says that the task finished, the inner one is
  // empty because no value could be read.
  QCOMPARE(*refused, std::nullopt);
  QVERIFY(storage.lastError().startsWith("keychain-error: "));
  QCOMPARE(tellumo::test::waitForTask(storage.remove("auth_token")), std::optional<bool>(false));
  // A refused removal must leave the stored value alone; the read after the failure ends finds the
  // same text.
  QCOMPARE(host.secureStorage().at("auth_token"), QStringLiteral("kept"));

  host.setSecureStorageFailing(false);
  const auto read = tellumo::test::waitForTask(storage.read("auth_token"));
  QVERIFY(read.has_value());
  QCOMPARE(*read, std::optional<QString>(QStringLiteral("kept")));
  QCOMPARE(storage.lastError(), QString());
}

void TestFakeHost::urlLauncherAnswersAlike() {
  // The list covers outer spaces, an upper-case scheme, schemes other than http and https, a
  // missing host, paths without a scheme, an inner space and an empty text.
  const QStringList urls{"https://tellumo.example/help",
                         "  http://127.0.0.1:3006/legal?x=1\n",
                         "HTTPS://Tellumo.Example/a",
                         "file:///etc/passwd",
                         "javascript:alert(1)",
                         "data:text/html,hi",
                         "mailto:a@b.example",
                         "https:///no-host",
                         "/bare/path",
                         "//tellumo.example/x",
                         "https://tellumo.example/a b",
                         ""};
  std::vector<Exchange> calls;
  for (const QString& url : urls) {
    calls.push_back({"canLaunch", {{"url", url.toStdString()}}});
    calls.push_back({"launch", {{"url", url.toStdString()}, {"mode", "externalApplication"}}});
  }
  calls.push_back({"launch", {{"url", "https://tellumo.example"}, {"mode", "popup"}}});
  calls.push_back({"canLaunch", {{"url", 5}}});

  QList<QUrl> opened;
  // Records the URL in place of opening it; true reports success, so the plug-in answers as if the
  // launch had worked.
  plugins::UrlLauncherTestHooks::setOpener([&opened](const QUrl& url) {
    opened.append(url);
    return true;
  });
  Engine* engine = startEngine();
  plugins::UrlLauncherPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(plugins::kUrlLauncherPlugin));
  const auto real = callEach(plugins::kUrlLauncherChannel, calls);

  FakePluginHost host;
  const auto fake = callEach(plugins::kUrlLauncherChannel, calls);
  compareAnswers(calls, real, fake);
  QCOMPARE(host.launchedUrls().size(), opened.size());
  // Two empty lists would also be equal in size, so at least three launches must have gone
  // through.
  QVERIFY(opened.size() >= 3);
  for (qsizetype i = 0; i < opened.size(); ++i) {
    QCOMPARE(QUrl(host.launchedUrls()[i], QUrl::StrictMode), opened[i]);
  }
}

void TestFakeHost::localAuthAnswersAlike() {
  const std::vector<Exchange> calls{
      {"isDeviceSupported", nullptr},
      {"canCheckBiometrics", nullptr},
      {"getAvailableBiometrics", nullptr},
      {"authenticate", {{"localizedReason", "Test your biometric"}, {"biometricOnly", true}}},
      {"stopAuthentication", nullptr},
      {"getEnrolledBiometrics", nullptr},
  };
  Engine* engine = startEngine();
  plugins::LocalAuthPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(plugins::kLocalAuthPlugin));
  // ignoreMessage swallows one matching warning and fails the test if it does not come, so each
  // side needs its own call.
  QTest::ignoreMessage(QtWarningMsg, plugins::kLocalAuthRefusalLine);
  const auto real = callEach(plugins::kLocalAuthChannel, calls);

  FakePluginHost host;
  QTest::ignoreMessage(QtWarningMsg, plugins::kLocalAuthRefusalLine);
  const auto fake = callEach(plugins::kLocalAuthChannel, calls);
  compareAnswers(calls, real, fake);
  QCOMPARE(host.callsOn(plugins::kLocalAuthChannel).size(), calls.size());
}

void TestFakeHost::scriptedLocalAuthAnswersInTurn() {
  using Answer = FakePluginHost::LocalAuthAnswer;
  FakePluginHost host;
  host.setLocalAuthSupported(true);
  const tellumo::app::LocalAuth auth;
  QCOMPARE(tellumo::test::waitForTask(auth.isDeviceSupported()), std::optional(true));
  QCOMPARE(tellumo::test::waitForTask(auth.canCheckBiometrics()), std::optional(true));
  QCOMPARE(tellumo::test::waitForTask(auth.getAvailableBiometrics()),
           std::optional(QStringList{"fingerprint"}));
  // Answers leave the queue in the order they went in, one for each prompt: pass gives true,
  // refuse and error both give false, and silence gives nothing yet.
  for (const Answer answer : {Answer::pass, Answer::refuse, Answer::error, Answer::silence}) {
    host.queueLocalAuthAnswer(answer);
  }
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("first")), std::optional(true));
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("second")), std::optional(false));
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("third")), std::optional(false));
  // The silent prompt keeps its caller waiting until it is answered.
  std::optional<bool> late;
  // waitForTask would have to wait for an answer that does not come, so then() notes the result
  // and the test goes on.
  auto waiting = auth.authenticate("fourth").then([&late](bool passed) { late = passed; });
  QTRY_COMPARE(host.silentPrompts(), 1);
  QTest::qWait(50);
  QVERIFY(!late);
  QVERIFY(host.answerSilentPrompt(true));
  QTRY_COMPARE(late, std::optional(true));
  // The prompt was answered once, so there is none left and the call returns false.
  QVERIFY(!host.answerSilentPrompt(true));
  // An empty queue refuses; an unsupported device refuses without a prompt of its own.
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("fifth")), std::optional(false));
  QCOMPARE(host.localAuthReasons(), QStringList({"first", "second", "third", "fourth", "fifth"}));
  host.setLocalAuthSupported(false);
  // A queued pass must not help: the caller still gets false while the device is unsupported.
  host.queueLocalAuthAnswer(Answer::pass);
  QTest::ignoreMessage(QtWarningMsg, plugins::kLocalAuthRefusalLine);
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("sixth")), std::optional(false));
  QCOMPARE(tellumo::test::waitForTask(auth.getAvailableBiometrics()), std::optional(QStringList()));
}

void TestFakeHost::permissionsAnswerAlike() {
  std::vector<Exchange> calls;
  const std::vector<std::string> names{
      "location", "locationWhenInUse", "locationAlways", "camera",
      "photos",   "storage",           "notification",   "microphone"};
  for (const std::string& name : names) {
    calls.push_back({"checkPermissionStatus", {{"permission", name}}});
    calls.push_back({"checkServiceStatus", {{"permission", name}}});
    calls.push_back({"shouldShowRequestPermissionRationale", {{"permission", name}}});
  }
  calls.push_back({"requestPermissions", {{"permissions", names}}});
  calls.push_back({"requestPermissions", {{"permissions", {"camera", "bluetooth"}}}});
  calls.push_back({"requestPermissions", Json::object()});
  calls.push_back({"checkPermissionStatus", {{"permission", "contacts"}}});
  calls.push_back({"checkServiceStatus", nullptr});
  calls.push_back({"openAppSettings", nullptr});
  calls.push_back({"openNotificationSettings", nullptr});

  // The real plug-in on a desktop with a position source and no camera.
  location::setPositionSourceFactory([](QObject* parent) {
    // The source has no device to read, so it exists without giving a position; the parent owns
    // it.
    return new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
  });
  Engine* engine = startEngine();
  plugins::PermissionHandlerPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(plugins::kPermissionHandlerPlugin));
  const auto real = callEach(plugins::kPermissionHandlerChannel, calls);

  FakePluginHost host;
  const auto fake = callEach(plugins::kPermissionHandlerChannel, calls);
  compareAnswers(calls, real, fake);
}

void TestFakeHost::geolocationAnswersAlike() {
  QFile config(_folder->filePath("config.json"));
  QVERIFY(config.open(QIODevice::WriteOnly));
  config.write(QByteArray("{\"geolocation_nmea_replay_file\": \"") + qgetenv("TELLUMO_SOURCE_DIR") +
               "/tests/data/geolocation_replay.nmea\"}");
  config.close();
  // Set before the engine and the plug-in are made, so that the setting is in place when they
  // start; cleanup removes the variable.
  qputenv("TELLUMO_CONFIG", config.fileName().toLocal8Bit());

  // getLastKnownPosition is asked before and after the fix, and the second getCurrentPosition has
  // a text where the first has a number.
  const std::vector<Exchange> calls{
      {"checkPermission", nullptr},
      {"requestPermission", nullptr},
      {"isLocationServiceEnabled", nullptr},
      {"getLastKnownPosition", nullptr},
      {"getCurrentPosition", {{"timeLimitMs", 5000}}},
      {"getLastKnownPosition", nullptr},
      {"getCurrentPosition", {{"timeLimitMs", "soon"}}},
      {"startPositionStream", {{"intervalMs", 50}}},
      {"stopPositionStream", nullptr},
      {"getServiceStatus", nullptr},
  };
  Engine* engine = startEngine();
  plugins::GeolocationPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(plugins::kGeolocationPlugin));
  const auto real = callEach(plugins::kGeolocationChannel, calls);
  QVERIFY2(real[4].ok(), real[4].message.c_str());

  FakePluginHost host;
  const auto fix = GeoPosition::fromJson(real[4].result);
  QVERIFY(fix.has_value());
  // The host is given the fix that the real plug-in read, so coordinates and time can match
  // exactly in the dumps.
  host.queueCurrentPosition(*fix);
  const auto fake = callEach(plugins::kGeolocationChannel, calls);
  compareAnswers(calls, real, fake);
  QVERIFY(!host.positionStreamActive());
}

void TestFakeHost::geolocationWithoutServiceAnswersAlike() {
  // The real plug-in without any position source.
  location::setPositionSourceFactory([](QObject*) { return nullptr; });
  const std::vector<Exchange> calls{
      {"checkPermission", nullptr},      {"isLocationServiceEnabled", nullptr},
      {"getCurrentPosition", nullptr},   {"startPositionStream", nullptr},
      {"getLastKnownPosition", nullptr},
  };
  Engine* engine = startEngine();
  plugins::GeolocationPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(plugins::kGeolocationPlugin));
  const auto real = callEach(plugins::kGeolocationChannel, calls);

  FakePluginHost host;
  // The host has to be told what the real plug-in finds out from the missing source.
  host.setLocationPermission(LocationPermission::UnableToDetermine);
  host.setLocationServiceEnabled(false);
  const auto fake = callEach(plugins::kGeolocationChannel, calls);
  compareAnswers(calls, real, fake);
  for (const auto* answers : {&real, &fake}) {
    // compareAnswers leaves messages out, so the text is checked here; index 2 is
    // getCurrentPosition.
    QVERIFY(QString::fromStdString((*answers)[2].message).startsWith("Location service disabled"));
  }
}

void TestFakeHost::pushedEventsReachTheClient() {
  FakePluginHost host;
  Geolocation geolocation;
  std::vector<GeoPosition> positions;
  QStringList errors;
  connect(&geolocation, &Geolocation::positionReceived, this,
          [&positions](const GeoPosition& position) { positions.push_back(position); });
  connect(&geolocation, &Geolocation::positionError, this,
          [&errors](const QString& code, const QString&) { errors << code; });
  // Comes after both connects, so no event can arrive without a receiver.
  QCOMPARE(tellumo::test::waitForTask(geolocation.startPositionStream()), std::optional<bool>(true));
  QVERIFY(host.positionStreamActive());

  GeoPosition position;
  position.latitude = 52.1;
  position.longitude = 4.3;
  position.speed = 3.5;
  position.timestamp = 1718452800000;
  host.pushPosition(position);
  host.pushPositionError("service-disabled", "Location service disabled");
  // The error was pushed last, so once it has arrived the position must be there too and can be
  // compared without waiting.
  QTRY_COMPARE(errors, QStringList{"service-disabled"});
  QCOMPARE(positions, std::vector<GeoPosition>{position});
  const auto last = tellumo::test::waitForTask(geolocation.getLastKnownPosition());
  QVERIFY(last.has_value());
  QCOMPARE(*last, std::optional<GeoPosition>(position));
}

void TestFakeHost::hostRestoresThePreviousMessenger() {
  Engine* engine = startEngine();
  {
    // The inner block ends the host's life before the last check; its destructor puts the engine's
    // messenger back.
    FakePluginHost host;
    QCOMPARE(PlatformChannels::messenger(), host.messenger());
  }
  QCOMPARE(PlatformChannels::messenger(), engine->messenger());
}

TELLUMO_TEST_MAIN(TestFakeHost)
#include "test_fake_host.moc"
