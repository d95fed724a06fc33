/*
 * Tests the geolocation plug-in through its channel without a real receiver, covering fixes,
 * errors, time limits and the permission and service states. Positions come from a replay file,
 * from a JSON script, or from a ScriptedPositionSource that the test pushes by hand. A case picks
 * its source by writing a configuration or installing a factory, then calls startEngine(), and
 * after that talks to the plug-in as the application does. The noted access and service states are
 * set through free functions outside the engine, so cleanup() resets them itself. The distance and
 * source choice cases need no engine.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geolocation/geolocation_plugin.h"
#include "geolocation/location_source.h"
#include "scripted_position_source.h"
#include "shared/platform/geolocation_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::Geolocation;
using tellumo::app::GeoPosition;
using tellumo::app::LocationPermission;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::PositionResult;
using tellumo::engine::Engine;
namespace location = tellumo::plugins::location;

namespace {

// Waits for a task and gives an empty optional if it has no result within timeoutMs. An empty
// optional is unequal to any plain value, so QCOMPARE(finish(...), value) also fails when no
// answer came.
template <typename T>
std::optional<T> finish(QCoro::Task<T>&& task, int timeoutMs = 10000) {
  return tellumo::test::waitForTask(std::move(task), timeoutMs);
}

// The last known position; a call that is never answered fails the case.
std::optional<GeoPosition> lastKnown(const Geolocation& geolocation) {
  // There are two layers here: the outer optional says whether the call was answered, the inner
  // one whether a position is known. Returning both as nullopt would let an unanswered call pass a
  // check that no position is known.
  auto answer = finish(geolocation.getLastKnownPosition());
  if (!answer) {
    // qFail() records the failure but does not leave the function, hence the return after it.
    QTest::qFail("getLastKnownPosition was not answered", __FILE__, __LINE__);
    return std::nullopt;
  }
  return *answer;
}

// TELLUMO_SOURCE_DIR has to be set. Without it the path starts at /tests, and the copy in
// useReplayConfig() fails.
QString replayFixture() {
  return qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/tests/data/geolocation_replay.nmea";
}

// The first fix of the replay file: 52°22.3860' N 4°53.5320' E, 12.5 m, 10 knots at 45°.
constexpr double kFirstLatitude = 52.3731;
// NMEA writes degrees and minutes together: 4 + 53.5320 / 60 = 4.8922, and for the latitude 52 +
// 22.3860 / 60 = 52.3731.
constexpr double kFirstLongitude = 4.8922;
// Milliseconds since the epoch in UTC, here 1718452800000, so the machine's time zone has no
// influence.
const qint64 kFirstTimestamp =
    QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// Starts both requests before awaiting either.
QCoro::Task<std::vector<PositionResult>> twoAtOnce(const Geolocation& geolocation) {
  // A QCoro task starts running when it is created, so both requests are under way before the
  // first co_await, and the awaits only collect the results. The geolocation reference must
  // outlive the task.
  auto first = geolocation.getCurrentPosition(5000);
  auto second = geolocation.getCurrentPosition(5000);
  std::vector<PositionResult> results;
  results.push_back(co_await first);
  results.push_back(co_await second);
  co_return results;
}

}  // namespace

class TestGeolocation final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void currentPositionFromReplayFile();
  void streamFollowsReplayUntilStopped();
  void missingReplayFileMeansNoSource();
  void sourceErrorsMapToCodes_data();
  void sourceErrorsMapToCodes();
  void fixClearsAnEarlierAccessError();
  void timeLimitEndsAWaitingRequest();
  void streamReportsSourceErrors();
  void invalidTimeLimitIsRefused();
  void distanceBetween_data();
  void distanceBetween();
  void sourceChosenByConfiguration_data();
  void sourceChosenByConfiguration();
  void scriptedSourcePlaysItsStepsInOrder();
  void scriptedSourceOutOfStepsEndsByTheTimeLimit();
  void unreadableScriptMeansNoSource();

 private:
  // A configuration naming the replay file by a path relative to its own folder.
  void useReplayConfig(const QString& replayFile);
  void useScriptedSource();
  void writeConfig(const Json& json);
  void writeScript(const Json& steps);
  void startEngine();

  std::unique_ptr<QTemporaryDir> _configDir;
  std::unique_ptr<Engine> _engine;
  // The source belongs to the parent it was created with, so this only watches it. It is null
  // until the factory has been called and again once the source is destroyed.
  QPointer<ScriptedPositionSource> _scripted;
};

// Every case gets a fresh plug-in, so the replay starts again from its first line.
void TestGeolocation::init() { _configDir = std::make_unique<QTemporaryDir>(); }

// No configuration, factory or messenger leaks into the next case.
void TestGeolocation::cleanup() {
  // The messenger is dropped before the engine it belongs to. The folder goes last, after the
  // engine that may be reading a file in it.
  PlatformChannels::setMessenger(nullptr);
  _engine.reset();
  location::setPositionSourceFactory({});
  location::noteAccessDenied(false);
  location::noteServiceClosed(false);
  qunsetenv("TELLUMO_CONFIG");
  _configDir.reset();
}

void TestGeolocation::useReplayConfig(const QString& replayFile) {
  const QString folder = _configDir->path();
  QDir(folder).mkpath("replays");
  // An empty name copies nothing, and the configuration then names absent.nmea, a file that does
  // not exist.
  if (!replayFile.isEmpty()) {
    QVERIFY(QFile::copy(replayFixture(), folder + "/replays/" + replayFile));
  }
  QFile config(folder + "/config.json");
  QVERIFY(config.open(QIODevice::WriteOnly));
  Json json = Json::object();
  json["geolocation_nmea_replay_file"] =
      "replays/" + (replayFile.isEmpty() ? std::string("absent.nmea") : replayFile.toStdString());
  config.write(QByteArray::fromStdString(json.dump()));
  // Closing writes out the buffered text, so the file is complete before anyone follows the
  // variable to it.
  config.close();
  qputenv("TELLUMO_CONFIG", config.fileName().toLocal8Bit());
}

void TestGeolocation::useScriptedSource() {
  // Installing the factory creates nothing yet. Cases therefore make a call such as
  // isLocationServiceEnabled() or checkPermission() before they touch _scripted.
  location::setPositionSourceFactory([this](QObject* parent) {
    auto* source = new ScriptedPositionSource(parent);
    _scripted = source;
    return source;
  });
}

void TestGeolocation::startEngine() {
  _engine = Engine::createWithoutApplication();
  // The plug-in is registered before the messenger is published, so the first call from a client
  // finds a handler.
  tellumo::plugins::GeolocationPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kGeolocationPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
}

void TestGeolocation::currentPositionFromReplayFile() {
  useReplayConfig("drive.nmea");
  startEngine();
  Geolocation geolocation;

  QCOMPARE(finish(geolocation.checkPermission()), LocationPermission::WhileInUse);
  QCOMPARE(finish(geolocation.requestPermission()), LocationPermission::WhileInUse);
  QCOMPARE(finish(geolocation.isLocationServiceEnabled()), true);
  // Nothing has been requested yet, so no fix may be known.
  QVERIFY(!lastKnown(geolocation).has_value());

  // The leading no-fix sentences give nothing; both waiting requests get the first real fix.
  const auto results = finish(twoAtOnce(geolocation));
  QVERIFY(results.has_value());
  for (const PositionResult& result : *results) {
    QVERIFY2(result.ok(), qPrintable(result.errorMessage));
    QCOMPARE(result.position->latitude, kFirstLatitude);
    QCOMPARE(result.position->longitude, kFirstLongitude);
    QCOMPARE(result.position->altitude, 12.5);
    QCOMPARE(result.position->heading, 45.0);
    // A knot is 1852 m per hour, so 10 knots are 10 * 1852 / 3600, about 5.144 m/s. The tolerance
    // allows for rounding on the way.
    QVERIFY(std::abs(result.position->speed - 10 * 1852.0 / 3600) < 1e-3);
    // Neither HDOP nor a receiver error is known: no accuracy, reported as 0.
    QCOMPARE(result.position->accuracy, 0.0);
    QCOMPARE(result.position->timestamp, kFirstTimestamp);
  }
  // The fix that answered the requests must also be remembered as the last known one.
  QCOMPARE(lastKnown(geolocation), results->front().position);
}

void TestGeolocation::streamFollowsReplayUntilStopped() {
  useReplayConfig("drive.nmea");
  startEngine();
  Geolocation geolocation;
  std::vector<GeoPosition> received;
  connect(&geolocation, &Geolocation::positionReceived, this,
          [&received](const GeoPosition& position) { received.push_back(position); });

  QCOMPARE(finish(geolocation.startPositionStream(50)), true);
  // Four fixes give at least three neighbouring pairs for the spacing check below.
  QTRY_VERIFY_WITH_TIMEOUT(received.size() >= 4, 5000);
  QCOMPARE(finish(geolocation.stopPositionStream()), true);
  // Counted once the stop has been confirmed, so fixes that arrived during the stop call are
  // included.
  const size_t atStop = received.size();

  QCOMPARE(received.front().latitude, kFirstLatitude);
  QCOMPARE(received.front().timestamp, kFirstTimestamp);
  for (size_t i = 1; i < received.size(); ++i) {
    // The file's fixes are 100 ms and 0.0001° apart, in order.
    QCOMPARE(received[i].timestamp - received[i - 1].timestamp, qint64(100));
    QVERIFY(std::abs(received[i].latitude - received[i - 1].latitude - 0.0001) < 1e-9);
  }
  // The fixes carry times 100 ms apart, so 350 ms leaves room for about three more if the stream
  // were still running.
  QTest::qWait(350);
  QCOMPARE(received.size(), atStop);
}

void TestGeolocation::missingReplayFileMeansNoSource() {
  useReplayConfig(QString());
  startEngine();
  Geolocation geolocation;

  // A replay file that cannot be opened does not fall back to the system's source.
  QTest::ignoreMessage(QtWarningMsg,
                       QRegularExpression("^\\[geolocation\\] the position replay file cannot"));
  // Having no source is not a refusal, so the permission is undetermined and not denied. The
  // warning announced above has to appear, or Qt Test fails the case.
  QCOMPARE(finish(geolocation.checkPermission()), LocationPermission::UnableToDetermine);
  QCOMPARE(finish(geolocation.isLocationServiceEnabled()), false);
  const auto result = finish(geolocation.getCurrentPosition());
  QVERIFY(result.has_value());
  QCOMPARE(result->errorCode, std::string("service-disabled"));
  QVERIFY(result->errorMessage.contains("Location service disabled"));
  // Starting the stream answers false here, whereas the single request above carries an error
  // code.
  QCOMPARE(finish(geolocation.startPositionStream()), false);
  QVERIFY(!lastKnown(geolocation).has_value());
}

void TestGeolocation::sourceErrorsMapToCodes_data() {
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("messagePart");
  // Permission and service are two separate states: a refused access changes only the permission,
  // while a closed or failed source changes only the service.
  QTest::addColumn<int>("permissionAfter");
  QTest::addColumn<bool>("serviceAfter");
  QTest::newRow("access refused") << int(QGeoPositionInfoSource::AccessError) << "permission-denied"
                                  << "User denied permissions" << int(LocationPermission::Denied)
                                  << true;
  QTest::newRow("source closed") << int(QGeoPositionInfoSource::ClosedError) << "service-disabled"
                                 << "Location service disabled"
                                 << int(LocationPermission::WhileInUse) << false;
  QTest::newRow("source failed") << int(QGeoPositionInfoSource::UnknownSourceError)
                                 << "service-disabled"
                                 << "Location service disabled"
                                 << int(LocationPermission::WhileInUse) << false;
}

void TestGeolocation::sourceErrorsMapToCodes() {
  QFETCH(int, error);
  QFETCH(QString, code);
  QFETCH(QString, messagePart);
  QFETCH(int, permissionAfter);
  QFETCH(bool, serviceAfter);
  useScriptedSource();
  startEngine();
  Geolocation geolocation;
  // This call makes the plug-in create its source, so _scripted can be used from here on.
  QCOMPARE(finish(geolocation.isLocationServiceEnabled()), true);
  QVERIFY(_scripted);
  // The source sends this error in reply to the next request, from the event loop and not inside
  // requestUpdate().
  _scripted->errorOnRequest = static_cast<QGeoPositionInfoSource::Error>(error);

  const auto result = finish(geolocation.getCurrentPosition(5000));
  QVERIFY(result.has_value());
  QCOMPARE(result->errorCode, code.toStdString());
  QVERIFY2(result->errorMessage.contains(messagePart), qPrintable(result->errorMessage));
  QCOMPARE(finish(geolocation.checkPermission()), static_cast<LocationPermission>(permissionAfter));
  QCOMPARE(finish(geolocation.isLocationServiceEnabled()), serviceAfter);
  // The permission plug-in reads the same state.
  QCOMPARE(location::accessDenied(), error == QGeoPositionInfoSource::AccessError);
  QCOMPARE(location::serviceClosed(), !serviceAfter);
}

void TestGeolocation::fixClearsAnEarlierAccessError() {
  useScriptedSource();
  startEngine();
  Geolocation geolocation;
  QCOMPARE(finish(geolocation.checkPermission()), LocationPermission::WhileInUse);
  // No request is open at this point; the plug-in must take note of source errors at other times
  // too.
  _scripted->pushError(QGeoPositionInfoSource::AccessError);
  QCOMPARE(finish(geolocation.checkPermission()), LocationPermission::Denied);

  QGeoPositionInfo info(QGeoCoordinate(48.8566, 2.3522), QDateTime::currentDateTimeUtc());
  // A fix proves that access is granted, so it has to undo the refusal noted before.
  _scripted->pushPosition(info);
  QCOMPARE(finish(geolocation.checkPermission()), LocationPermission::WhileInUse);
  const auto last = lastKnown(geolocation);
  QVERIFY(last.has_value());
  QCOMPARE(last->latitude, 48.8566);
  // The coordinate was built without an altitude, for which Qt reports NaN; the client must see 0
  // instead.
  QCOMPARE(last->altitude, 0.0);
}

void TestGeolocation::timeLimitEndsAWaitingRequest() {
  useScriptedSource();
  startEngine();
  Geolocation geolocation;
  // The source keeps timing out on its own; only the caller's limit ends the request.
  (void)finish(geolocation.isLocationServiceEnabled());
  // requestUpdate() now answers with this error each time, so the request stays open only if the
  // plug-in asks again.
  _scripted->errorOnRequest = QGeoPositionInfoSource::UpdateTimeoutError;

  QElapsedTimer clock;
  clock.start();
  // 300 ms is the limit under test. The 5000 ms only keep the test from waiting too long if no
  // reply comes.
  const auto result = finish(geolocation.getCurrentPosition(300), 5000);
  QVERIFY(result.has_value());
  QCOMPARE(result->errorCode, std::string("timeout"));
  // Checked against 290 and not 300, because a timer may fire slightly early.
  QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
  // More than one request shows that the plug-in asked again after the source's own time-out
  // instead of passing that error on.
  QVERIFY(_scripted->requests > 1);
  // A late fix after the time-out answers nobody and breaks nothing.
  _scripted->errorOnRequest.reset();
  _scripted->pushPosition(QGeoPositionInfo(QGeoCoordinate(1, 2), QDateTime::currentDateTimeUtc()));
  // The late fix, at latitude 1 and longitude 2, is still stored as the last known position.
  // value_or() avoids reading an empty optional.
  QCOMPARE(lastKnown(geolocation).value_or(GeoPosition()).longitude, 2.0);
}

void TestGeolocation::streamReportsSourceErrors() {
  useScriptedSource();
  startEngine();
  Geolocation geolocation;
  QStringList errors;
  connect(
      &geolocation, &Geolocation::positionError, this,
      [&errors](const QString& code, const QString& message) { errors << code + "|" + message; });
  QCOMPARE(finish(geolocation.startPositionStream()), true);
  // Starting the stream must reach the source's startUpdates(), which sets this flag; stopping
  // must clear it again.
  QVERIFY(_scripted->updating);
  _scripted->pushError(QGeoPositionInfoSource::ClosedError);
  // The error travels to the client as a message, so the test polls for it.
  QTRY_COMPARE(errors.size(), 1);
  // Code and message were joined with a bar, so one comparison covers the whole code and the start
  // of the message.
  QVERIFY(errors.front().startsWith("service-disabled|Location service disabled"));
  QCOMPARE(finish(geolocation.stopPositionStream()), true);
  QVERIFY(!_scripted->updating);
}

void TestGeolocation::invalidTimeLimitIsRefused() {
  useScriptedSource();
  startEngine();
  // The raw channel lets the limit be any JSON value, including text and a boolean.
  ChannelClient channel(tellumo::plugins::kGeolocationChannel);
  for (const Json& limit : {Json("soon"), Json(-5), Json(true)}) {
    const auto response =
        finish(channel.invoke("getCurrentPosition", Json{{"timeLimitMs", limit}}));
    QVERIFY(response.has_value());
    QCOMPARE(response->code, std::string("invalid-argument"));
  }
  // A refused call may leave the source uncreated, in which case _scripted is null. Either way no
  // request may have reached it.
  QCOMPARE(_scripted ? _scripted->requests : 0, 0);
}

void TestGeolocation::distanceBetween_data() {
  // The expected distances are worked out on a sphere of this radius, in metres.
  constexpr double kRadius = 6378137.0;
  constexpr double kPi = std::numbers::pi;
  QTest::addColumn<double>("lat1");
  QTest::addColumn<double>("lon1");
  QTest::addColumn<double>("lat2");
  QTest::addColumn<double>("lon2");
  QTest::addColumn<double>("metres");
  QTest::newRow("same point") << 52.37 << 4.89 << 52.37 << 4.89 << 0.0;
  // 6378137 * pi / 180 is about 111319.49 m.
  QTest::newRow("one degree on the equator") << 0.0 << 0.0 << 0.0 << 1.0 << kRadius * kPi / 180;
  // A quarter of the circumference, about 10018754.17 m.
  QTest::newRow("equator to pole") << 0.0 << 0.0 << 90.0 << 0.0 << kRadius * kPi / 2;
  // Half the circumference, about 20037508.34 m, the greatest distance two points on the sphere
  // can have.
  QTest::newRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << kRadius * kPi;
  // Across the date line along a parallel: 2R·asin(cos φ · sin(Δλ/2)).
  QTest::newRow("across the date line")
      << 10.0 << 179.5 << 10.0 << -179.5
      << 2 * kRadius * std::asin(std::cos(10 * kPi / 180) * std::sin(0.5 * kPi / 180));
}

void TestGeolocation::distanceBetween() {
  QFETCH(double, lat1);
  QFETCH(double, lon1);
  QFETCH(double, lat2);
  QFETCH(double, lon2);
  QFETCH(double, metres);
  // Both directions must agree with the table to a millimetre. In the date line row the plain
  // difference of longitudes is -359 one way and 359 the other, although the points lie one degree
  // apart.
  QVERIFY(std::abs(Geolocation::distanceBetween(lat1, lon1, lat2, lon2) - metres) < 1e-3);
  QVERIFY(std::abs(Geolocation::distanceBetween(lat2, lon2, lat1, lon1) - metres) < 1e-3);
}

// Relative file names in the configuration count from the folder of config.json, so anything it
// names belongs in _configDir.
void TestGeolocation::writeConfig(const Json& json) {
  QFile config(_configDir->filePath("config.json"));
  QVERIFY(config.open(QIODevice::WriteOnly));
  config.write(QByteArray::fromStdString(json.dump()));
  config.close();
  qputenv("TELLUMO_CONFIG", config.fileName().toLocal8Bit());
}

// Wraps the steps in the object the script format asks for. The text is flushed when the QFile
// goes out of scope at the end.
void TestGeolocation::writeScript(const Json& steps) {
  QFile script(_configDir->filePath("drive.json"));
  QVERIFY(script.open(QIODevice::WriteOnly));
  script.write(QByteArray::fromStdString(Json{{"steps", steps}}.dump()));
}

void TestGeolocation::sourceChosenByConfiguration_data() {
  QTest::addColumn<QString>("config");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("file");
  const auto nmea = int(location::SourceKind::NmeaReplay);
  const auto system = int(location::SourceKind::System);
  const auto scripted = int(location::SourceKind::Scripted);
  QTest::newRow("nothing named") << "{}" << system << "";
  // A file name alone is enough to choose the replay, without geolocation_source.
  QTest::newRow("a replay file alone")
      << R"({"geolocation_nmea_replay_file": "a.nmea"})" << nmea << "a.nmea";
  // An explicit choice of system also clears the file, so the named one must not show up in the
  // result.
  QTest::newRow("system wins over a named file")
      << R"({"geolocation_source": "system", "geolocation_nmea_replay_file": "a.nmea"})" << system
      << "";
  QTest::newRow("nmea")
      << R"({"geolocation_source": "nmea", "geolocation_nmea_replay_file": "logs/b.nmea"})" << nmea
      << "logs/b.nmea";
  QTest::newRow("scripted")
      << R"({"geolocation_source": "scripted", "geolocation_script_file": "s.json"})" << scripted
      << "s.json";
  // The kind stays scripted with an empty file; the choice must not slide back to the system's
  // source.
  QTest::newRow("scripted without a script")
      << R"({"geolocation_source": "scripted"})" << scripted << "";
}

void TestGeolocation::sourceChosenByConfiguration() {
  QFETCH(QString, config);
  QFETCH(int, kind);
  QFETCH(QString, file);
  writeConfig(Json::parse(config.toStdString()));
  // Reads the file that TELLUMO_CONFIG names, so the configuration has to be written first.
  const location::SourceChoice choice = location::configuredSource();
  QCOMPARE(int(choice.kind), kind);
  // Named files are taken from the configuration's folder.
  QCOMPARE(choice.file,
           file.isEmpty() ? QString() : QDir(_configDir->path()).absoluteFilePath(file));
}

void TestGeolocation::scriptedSourcePlaysItsStepsInOrder() {
  writeScript(Json::array({
      {{"afterMs", 0}, {"latitude", 52.52}, {"longitude", 13.40}, {"accuracy", 4}, {"speed", 8.5}},
      {{"afterMs", 30}, {"latitude", 52.53}, {"longitude", 13.41}, {"heading", 90}},
      {{"afterMs", 10}, {"error", "access"}},
      {{"afterMs", 10}, {"latitude", 52.54}, {"longitude", 13.42}, {"altitude", 35}},
  }));
  writeConfig({{"geolocation_source", "scripted"}, {"geolocation_script_file", "drive.json"}});
  startEngine();
  Geolocation geolocation;
  std::vector<GeoPosition> received;
  QStringList errors;
  connect(&geolocation, &Geolocation::positionReceived, this,
          [&received](const GeoPosition& position) { received.push_back(position); });
  connect(&geolocation, &Geolocation::positionError, this,
          [&errors](const QString& code, const QString&) { errors << code; });
  // The handlers are connected before the stream starts, because the first step is due after 0 ms.
  QCOMPARE(finish(geolocation.startPositionStream()), true);
  // Three fixes from four steps: the third step is an error and goes to the other handler.
  QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t(3), 5000);
  // The error step precedes the last fix, so it must have arrived by the time three fixes are in.
  QCOMPARE(errors, QStringList{"permission-denied"});
  QCOMPARE(received[0].latitude, 52.52);
  QCOMPARE(received[0].accuracy, 4.0);
  QCOMPARE(received[0].speed, 8.5);
  QCOMPARE(received[1].longitude, 13.41);
  QCOMPARE(received[1].heading, 90.0);
  QCOMPARE(received[2].latitude, 52.54);
  QCOMPARE(received[2].altitude, 35.0);
  // The script gives no times of its own, so only their order can be checked; equal ones are
  // allowed.
  QVERIFY(received[0].timestamp <= received[1].timestamp);
  QVERIFY(received[1].timestamp <= received[2].timestamp);
  // The last fix cleared the refusal, and the source's last fix is the last known one.
  QCOMPARE(finish(geolocation.checkPermission()), LocationPermission::WhileInUse);
  QCOMPARE(lastKnown(geolocation), received.back());
}

// The script holds a single step: the first request uses it, and the second finds nothing left to
// play.
void TestGeolocation::scriptedSourceOutOfStepsEndsByTheTimeLimit() {
  writeScript(Json::array({{{"afterMs", 0}, {"latitude", 1.5}, {"longitude", 2.5}}}));
  writeConfig({{"geolocation_source", "scripted"}, {"geolocation_script_file", "drive.json"}});
  startEngine();
  Geolocation geolocation;
  // Finishes as soon as the fix arrives; the 2000 ms are only an upper bound.
  const auto first = finish(geolocation.getCurrentPosition(2000));
  QVERIFY(first && first->ok());
  QCOMPARE(first->position->longitude, 2.5);
  QElapsedTimer clock;
  clock.start();
  const auto second = finish(geolocation.getCurrentPosition(150));
  QVERIFY(second.has_value());
  QCOMPARE(second->errorCode, std::string("timeout"));
  // As in the other time limit test, 10 ms of slack for a timer that fires early.
  QVERIFY(clock.elapsed() >= 140);
  // A request that timed out must leave the earlier fix in place as the last known one.
  QCOMPARE(lastKnown(geolocation).value_or(GeoPosition()).latitude, 1.5);
}

void TestGeolocation::unreadableScriptMeansNoSource() {
  QFile script(_configDir->filePath("drive.json"));
  QVERIFY(script.open(QIODevice::WriteOnly));
  // The list is cut off in the middle, so this is not valid JSON.
  script.write("[1, 2");
  // Closed by hand because the file object lives until the end of the test, and the text must be
  // on disk before the plug-in reads it.
  script.close();
  writeConfig({{"geolocation_source", "scripted"}, {"geolocation_script_file", "drive.json"}});
  startEngine();
  Geolocation geolocation;
  // The text has to match the whole warning, and Qt Test fails the case if it does not appear.
  QTest::ignoreMessage(QtWarningMsg,
                       "[geolocation] the position script is not an object with a \"steps\" list");
  QCOMPARE(finish(geolocation.isLocationServiceEnabled()), false);
  const auto result = finish(geolocation.getCurrentPosition(100));
  QVERIFY(result.has_value());
  // Despite the 100 ms limit the code is not timeout: without a source there is nothing to wait
  // for.
  QCOMPARE(result->errorCode, std::string("service-disabled"));
}

TELLUMO_TEST_MAIN(TestGeolocation)
#include "test_geolocation.moc"
