/*
 * Drives the permission plug-in through its client and checks what it answers for different states
 * of the machine. Location answers follow the position source and its flags, camera answers follow
 * the device folder, and the remaining permissions have one expected answer each. Those inputs are
 * process-wide, so init and cleanup put them in order around each case, and a test arranges them
 * before it asks. Malformed calls go over the raw channel, because the typed client has no way to
 * express them.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "geolocation/location_source.h"
#include "permission_handler/permission_handler_plugin.h"
#include "shared/platform/permission_handler_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::Permission;
using tellumo::app::PermissionHandler;
using tellumo::app::PermissionStatus;
using tellumo::app::PlatformChannels;
using tellumo::app::ServiceStatus;
using tellumo::engine::Engine;
namespace location = tellumo::plugins::location;

namespace {


}  // namespace

class TestPermissionHandler final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void statuses_data();
  void statuses();
  void locationFollowsConfiguredReplayFile();
  void requestAnswersEveryPermissionAsked();
  void refusals_data();
  void refusals();

 private:
  std::unique_ptr<Engine> _engine;
  // Stands in for /dev. The plug-in is given its path, so the folder has to outlive the calls of a
  // case; init replaces it and passes on the new path at once.
  std::unique_ptr<QTemporaryDir> _devices;
};

// Each case: a fresh plug-in, an empty device folder, no position source override.
void TestPermissionHandler::init() {
  _devices = std::make_unique<QTemporaryDir>();
  tellumo::plugins::PermissionHandlerSetDeviceDirectory(_devices->path());
  _engine = Engine::createWithoutApplication();
  tellumo::plugins::PermissionHandlerPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kPermissionHandlerPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
}

// Leaves the process-wide location state and device folder as a real run has them.
void TestPermissionHandler::cleanup() {
  PlatformChannels::setMessenger(nullptr);
  _engine.reset();
  // An empty function takes away the factory a case installed. The factory, both flags and the
  // environment variable outlive the engine, so a case that left them set would pass a refusal or
  // a replay file on to the next one.
  location::setPositionSourceFactory({});
  location::noteAccessDenied(false);
  location::noteServiceClosed(false);
  tellumo::plugins::PermissionHandlerSetDeviceDirectory("/dev");
  qunsetenv("TELLUMO_CONFIG");
}

void TestPermissionHandler::statuses_data() {
  QTest::addColumn<QString>("permission");
  QTest::addColumn<QString>("source");  // present, absent, denied, closed
  QTest::addColumn<bool>("videoDevice");
  QTest::addColumn<PermissionStatus>("status");
  QTest::addColumn<ServiceStatus>("service");
  using S = PermissionStatus;
  using V = ServiceStatus;
  QTest::newRow("location with a source") << "location"
                                          << "present" << false << S::Granted << V::Enabled;
  QTest::newRow("always with a source") << "locationAlways"
                                        << "present" << false << S::Granted << V::Enabled;
  QTest::newRow("no source") << "locationWhenInUse"
                             << "absent" << false << S::Restricted << V::Disabled;
  // In this row and the next a source still exists. A refusal changes the permission and leaves
  // the service enabled, while a closed service leaves the permission granted.
  QTest::newRow("source refused access") << "location"
                                         << "denied" << false << S::Denied << V::Enabled;
  QTest::newRow("source closed") << "location"
                                 << "closed" << false << S::Granted << V::Disabled;
  // The two camera rows set the position source opposite to the video device, so an answer taken
  // from the location state would fail: absent with a device must give Granted, present without
  // one must give Restricted.
  QTest::newRow("camera with a device") << "camera"
                                        << "absent" << true << S::Granted << V::Enabled;
  QTest::newRow("camera without a device") << "camera"
                                           << "present" << false << S::Restricted << V::Disabled;
  // Denied although both a position source and a video device are there.
  QTest::newRow("notification") << "notification"
                                << "present" << true << S::Denied << V::NotApplicable;
  QTest::newRow("storage") << "storage"
                           << "absent" << false << S::Granted << V::NotApplicable;
  QTest::newRow("photos") << "photos"
                          << "absent" << false << S::Granted << V::NotApplicable;
  QTest::newRow("microphone") << "microphone"
                              << "absent" << false << S::Granted << V::NotApplicable;
}

void TestPermissionHandler::statuses() {
  QFETCH(QString, permission);
  QFETCH(QString, source);
  QFETCH(bool, videoDevice);
  QFETCH(PermissionStatus, status);
  QFETCH(ServiceStatus, service);
  // The factory is kept after this function returns, until cleanup clears it, so it holds its own
  // copy of source.
  location::setPositionSourceFactory([source](QObject* parent) -> QGeoPositionInfoSource* {
    if (source == "absent") return nullptr;
    // The source gets no data to read: its existence is enough for these answers, no position is
    // needed.
    return new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
  });
  location::noteAccessDenied(source == "denied");
  location::noteServiceClosed(source == "closed");
  if (videoDevice) {
    // An empty regular file with this name is enough to count as a camera. It lies in the
    // temporary folder, so it goes when init makes the next one.
    QFile device(_devices->filePath("video0"));
    QVERIFY(device.open(QIODevice::WriteOnly));
  }
  const auto which = PermissionHandler::permissionFromName(permission.toStdString());
  QVERIFY(which.has_value());
  // The name must survive the way there and back, so that locationAlways and locationWhenInUse do
  // not collapse into location.
  QCOMPARE(PermissionHandler::nameOf(*which), permission.toStdString());

  PermissionHandler handler;
  QCOMPARE(tellumo::test::waitForTask(handler.status(*which)), status);
  QCOMPARE(tellumo::test::waitForTask(handler.serviceStatus(*which)), service);
  QCOMPARE(tellumo::test::waitForTask(handler.shouldShowRequestRationale(*which)), std::optional<bool>(false));
}

void TestPermissionHandler::locationFollowsConfiguredReplayFile() {
  QTemporaryDir folder;
  QFile config(folder.filePath("config.json"));
  QVERIFY(config.open(QIODevice::WriteOnly));
  config.write(R"({"geolocation_nmea_replay_file": "missing.nmea"})");
  // Closing flushes the text to disk before the plug-in reads it.
  config.close();
  // No factory is installed in this test, so the configured replay file decides whether there is a
  // source.
  qputenv("TELLUMO_CONFIG", config.fileName().toLocal8Bit());
  PermissionHandler handler;

  // The file is not there yet, which must give a warning as well as the Restricted answer; the
  // test fails if the warning does not come.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[geolocation\\] the position replay"));
  QCOMPARE(tellumo::test::waitForTask(handler.status(Permission::Location)), PermissionStatus::Restricted);

  // The configuration names the file without a folder, and it is found next to config.json.
  // Nothing else changes between the two queries, so the second answer shows that the status is
  // worked out anew and not remembered from the first.
  QVERIFY(QFile::copy(
      qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/tests/data/geolocation_replay.nmea",
      folder.filePath("missing.nmea")));
  QCOMPARE(tellumo::test::waitForTask(handler.status(Permission::Location)), PermissionStatus::Granted);
}

void TestPermissionHandler::requestAnswersEveryPermissionAsked() {
  location::setPositionSourceFactory([](QObject*) { return nullptr; });
  PermissionHandler handler;
  const auto statuses = tellumo::test::waitForTask(handler.request(
      {Permission::Location, Permission::Camera, Permission::Notification, Permission::Storage}));
  QVERIFY(statuses.has_value());
  // Comparing whole maps also catches a permission that is left out or added. Camera is Restricted
  // because init left the device folder empty.
  const std::map<Permission, PermissionStatus> expected{
      {Permission::Location, PermissionStatus::Restricted},
      {Permission::Camera, PermissionStatus::Restricted},
      {Permission::Notification, PermissionStatus::Denied},
      {Permission::Storage, PermissionStatus::Granted}};
  QCOMPARE(*statuses, expected);
  QCOMPARE(tellumo::test::waitForTask(handler.openAppSettings()), std::optional<bool>(false));
}

void TestPermissionHandler::refusals_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("code");
  QTest::newRow("unknown name") << "checkPermissionStatus"
                                << R"({"permission": "contacts"})"
                                << "unknown-permission";
  // One unknown name refuses the whole call, even though camera before it is valid.
  QTest::newRow("unknown name in a list") << "requestPermissions"
                                          << R"({"permissions": ["camera", "bluetooth"]})"
                                          << "unknown-permission";
  QTest::newRow("no permission") << "checkServiceStatus"
                                 << "{}"
                                 << "invalid-argument";
  // A list of the wrong element type is an invalid argument, not an unknown permission: the type
  // is judged before the name.
  QTest::newRow("list of numbers") << "requestPermissions"
                                   << R"({"permissions": [1]})"
                                   << "invalid-argument";
  QTest::newRow("no list") << "requestPermissions"
                           << "null"
                           << "invalid-argument";
}

void TestPermissionHandler::refusals() {
  QFETCH(QString, method);
  QFETCH(QString, arguments);
  QFETCH(QString, code);
  // PermissionHandler takes Permission values, so a name such as contacts or a missing list can be
  // sent only by a plain channel call.
  ChannelClient channel(tellumo::plugins::kPermissionHandlerChannel);
  const auto response =
      tellumo::test::waitForTask(channel.invoke(method.toStdString(), Json::parse(arguments.toStdString())));
  QVERIFY(response.has_value());
  QCOMPARE(response->code, code.toStdString());
}

TELLUMO_TEST_MAIN(TestPermissionHandler)
#include "test_permission_handler.moc"
