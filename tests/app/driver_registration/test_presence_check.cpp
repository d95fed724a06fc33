/*
 * Drives GeminiDocumentDetector from a fake camera to a local dev server and checks both ends: the
 * bool the caller gets and the request the server recorded. One server serves all cases, while
 * init() gives each case a new camera and empties what the server was told and what it recorded. A
 * case first sets up its script, fault or camera, then opens a controller, starts a check and
 * waits for its task. The detector is used through static calls, so its model and time limit have
 * to be reset between uses.
 */
#include <QBuffer>
#include <QImageReader>
#include <QTest>
#include <memory>
#include "support/test_main.h"

#include "config/app_config.h"
#include "shared/platform/camera/camera.h"
#include "shared/services/gemini_document_detector.h"
#include "shared/services/network_access.h"
#include "support/devserver_fixture.h"
#include "support/fake_camera.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo::app;
namespace tt = tellumo::test;
using tellumo::Json;
using tellumo::devserver::DevState;
using tellumo::devserver::Fault;

namespace {

// Taken from the dev server's own default state, so the key the app is configured with and the key
// the server expects cannot drift apart.
const std::string kStandInKey = DevState::GenerativeAi{}.key;

// Qt takes a message handler as a plain function pointer that can capture nothing, so the
// collected lines live in a static that handler and test both reach.
QStringList& presenceLines() {
  static QStringList lines;
  return lines;
}

// While installed it takes the place of the previous handler, so messages are collected here and
// not passed on.
void presenceHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
  presenceLines() << message;
}

}  // namespace

// The presence check against the stand-in's generateContent over real HTTP, with a scripted
// camera: the request as the service receives it, the answer rule, failures, the busy flag
// and the time limit.
class TestPresenceCheck : public QObject {
  Q_OBJECT

 private slots:
  // The server has to run first, because the configuration is built from its base URL.
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl(),
                                               Json{{"generative_ai_key", kStandInKey}});
    GeminiDocumentDetector::resetModelForTesting();
  }
  // Lets go of the camera backend and the cached connections while the server still exists, then
  // drops the configuration before the server whose URL it holds.
  void cleanupTestCase() {
    camera::setBackendForTesting(nullptr);
    publicNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
    GeminiDocumentDetector::resetModelForTesting();
  }
  // A fresh camera, an empty script and no fault before every case.
  void init() {
    _camera = std::make_shared<tt::FakeCameraBackend>();
    _camera->picture = tt::fakeCameraPicture({1280, 720});
    camera::setBackendForTesting(_camera);
    _server->server().clearFaults();
    // Without this, lastRequest() could return a request of an earlier case, and the check for no
    // request at all would fail.
    _server->server().withState([](DevState& state) {
      state.generativeAi.script.clear();
      state.generativeAi.requests.clear();
    });
    // Replaces the 150 ms that aLateYesIsANo() sets, so that case cannot shorten the ones after
    // it.
    GeminiDocumentDetector::setTimeoutForTesting(0);
  }

  void theServiceSeesOneTurnOfPromptAndPicture() {
    script({{"text", "yes"}});
    CameraController* controller = openCamera();
    presenceLines().clear();
    QtMessageHandler previous = qInstallMessageHandler(&presenceHandler);
    const std::optional<bool> found =
        tt::waitForTask(GeminiDocumentDetector::detectDocument(controller, "license_back"));
    // Put back before the first QCOMPARE: a failing one returns from the function and would leave
    // the collecting handler installed for later cases.
    qInstallMessageHandler(previous);
    QCOMPARE(found, std::optional<bool>(true));
    const Json seen = lastRequest();
    QCOMPARE(seen["model"], Json("gemini-2.5-flash-lite"));
    QCOMPARE(seen["keyAccepted"], Json(true));
    QCOMPARE(seen["authorization"], Json(false));
    // A prefix test, so a charset parameter after the type is accepted.
    QVERIFY(seen["contentType"].get<std::string>().rfind("application/json", 0) == 0);
    const Json& body = seen["body"];
    QCOMPARE(body["generationConfig"], Json({{"maxOutputTokens", 10}, {"temperature", 0.0}}));
    QCOMPARE(body["contents"].size(), 1u);
    const Json& parts = body["contents"][0]["parts"];
    QCOMPARE(parts.size(), 2u);
    QCOMPARE(QString::fromStdString(parts[0]["text"].get<std::string>()),
             GeminiDocumentDetector::documentPrompt("license_back"));
    QCOMPARE(parts[1]["inlineData"]["mimeType"], Json("image/jpeg"));
    // The picture went out shrunk to 910 x 512, as a JPEG.
    QBuffer buffer;
    buffer.setData(QByteArray::fromBase64(
        QByteArray::fromStdString(parts[1]["inlineData"]["data"].get<std::string>())));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // The fake picture is 1280 x 720. At 512 high its width is 1280 * 512 / 720 = 910.2, hence
    // 910.
    QCOMPARE(reader.size(), QSize(910, 512));
    // The picture file is gone, and the key went to no console line.
    QCOMPARE(_camera->picturesTaken, 1);
    for (const QString& line : presenceLines()) {
      QVERIFY2(!line.contains(QString::fromStdString(kStandInKey)), qPrintable(line));
    }
    // Also proves that the handler caught the check's output; with an empty list the loop above
    // would pass without testing a thing.
    QVERIFY(!presenceLines().filter("license (back side): true").isEmpty());
  }

  // Each step is JSON for the script. In the raw string \n stays two characters, and the JSON
  // parser turns them into the line feed.
  void answers_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("found");
    QTest::newRow("yes") << R"({"text":"yes"})" << true;
    QTest::newRow(" YES and a line feed") << R"({"text":" YES\n"})" << true;
    QTest::newRow("no") << R"({"text":"no"})" << false;
    QTest::newRow("empty") << R"({"text":""})" << false;
    QTest::newRow("blocked prompt") << R"({"blockReason":"SAFETY"})" << false;
    QTest::newRow("stopped for safety") << R"({"finishReason":"SAFETY"})" << false;
    QTest::newRow("server error") << R"({"status":500})" << false;
  }
  void answers() {
    QFETCH(QString, step);
    script(Json::parse(step.toStdString()));
    CameraController* controller = openCamera();
    const std::optional<bool> answer =
        tt::waitForTask(GeminiDocumentDetector::detectFace(controller));
    QFETCH(bool, found);
    // The outer optional is empty when the task did not end in time, so a hang fails the rows that
    // expect false too.
    QCOMPARE(answer, std::optional<bool>(found));
    QVERIFY(!GeminiDocumentDetector::isBusy());
  }

  // The script still says yes, so the no comes from the refused key and not from the answer text.
  void aWrongKeyIsANo() {
    const tt::TestConfig wrong(_server->baseUrl(), Json{{"generative_ai_key", "AIzaWrong"}});
    GeminiDocumentDetector::resetModelForTesting();
    script({{"text", "yes"}});
    CameraController* controller = openCamera();
    const std::optional<bool> found =
        tt::waitForTask(GeminiDocumentDetector::detectDocument(controller, "id_front"));
    // Done before the compares, which return early on failure and would skip it.
    GeminiDocumentDetector::resetModelForTesting();
    QCOMPARE(found, std::optional<bool>(false));
    QCOMPARE(lastRequest()["keyAccepted"], Json(false));
  }

  void aSecondCheckWhileOneRunsAnswersNoAtOnce() {
    script({{"text", "yes"}});
    // The 300 ms hold the first check open well beyond the 50 ms the second one is given below, so
    // the second cannot pass by waiting for the first.
    _server->server().setFault("/generative-ai/v1beta/models/:call", Fault{.delayMs = 300});
    CameraController* controller = openCamera();
    QCoro::Task<bool> first = GeminiDocumentDetector::detectDocument(controller, "id_front");
    // Already true here because a QCoro task starts running when it is called, not when it is
    // awaited.
    QVERIFY(GeminiDocumentDetector::isBusy());
    QCoro::Task<bool> second = GeminiDocumentDetector::detectFace(controller);
    QCOMPARE(tt::waitForTask(std::move(second), 50), std::optional<bool>(false));
    // Only the first one took a picture; its answer is untouched.
    QCOMPARE(_camera->picturesTaken, 1);
    QCOMPARE(tt::waitForTask(std::move(first)), std::optional<bool>(true));
  }

  void aLateYesIsANo() {
    script({{"text", "yes"}});
    // The yes does arrive, but at 1500 ms against a limit of 150 ms, so the false comes from the
    // limit.
    GeminiDocumentDetector::setTimeoutForTesting(150);
    _server->server().setFault("/generative-ai/v1beta/models/:call", Fault{.delayMs = 1500});
    CameraController* controller = openCamera();
    const std::optional<bool> found =
        tt::waitForTask(GeminiDocumentDetector::detectDocument(controller, "id_back"));
    QCOMPARE(found, std::optional<bool>(false));
    QVERIFY(!GeminiDocumentDetector::isBusy());
  }

  void aPictureThatFailsIsANoWithoutARequest() {
    _camera->captureFails = true;
    CameraController* controller = openCamera();
    const std::optional<bool> found =
        tt::waitForTask(GeminiDocumentDetector::detectDocument(controller, "id_front"));
    QCOMPARE(found, std::optional<bool>(false));
    // A failing QVERIFY returns from the lambda only, which is enough as nothing follows it.
    _server->server().withState(
        [](DevState& state) { QVERIFY(state.generativeAi.requests.empty()); });
  }

 private:
  // Replaces the whole script with this one step.
  void script(Json step) {
    _server->server().withState(
        [&step](DevState& state) { state.generativeAi.script = {std::move(step)}; });
  }
  // Returns a copy, so callers can read it outside withState; it is a null Json when no request
  // was recorded.
  Json lastRequest() {
    return _server->server().withState([](DevState& state) {
      return state.generativeAi.requests.empty() ? Json() : state.generativeAi.requests.back();
    });
  }
  // The controller is a child of the test object and outlives the case. An empty optional means
  // initialize() did not end, a non-empty string is its error; qFatal stops the run because
  // QVERIFY cannot return from a function with a result.
  CameraController* openCamera() {
    auto* controller = camera::createController(_camera->cameras.front(), {}, this);
    const std::optional<QString> error = tt::waitForTask(controller->initialize());
    if (!error || !error->isEmpty()) qFatal("the fake camera did not start");
    return controller;
  }

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::shared_ptr<tt::FakeCameraBackend> _camera;
};

TELLUMO_TEST_MAIN(TestPresenceCheck)
#include "test_presence_check.moc"
