/*
 * Runs the selfie step and its analysis page in a real window against the identity fixture's
 * server. Most cases go through openAnalysis(), which writes a selfie file, shows the page and
 * returns once its verification task has ended, so they can read the result at once. The last case
 * takes the longer way: it presses the selfie button, lets the page capture and push the analysis
 * page by itself, and follows the result back into the driver record. The fixture is shared by all
 * cases; camera and window are made anew for each.
 */
#include <QImage>
#include <QImageReader>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_selfie_analysis_page.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "auth/pages/driver_registration/selfie_camera_sheet.h"
#include "identity_test_support.h"
#include "support/task_wait.h"
#include "shared/platform/camera/camera_preview.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_button.h"

using namespace tellumo::app;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
namespace ti = tellumo::test::identity;
using tellumo::Json;
using tellumo::devserver::DevState;

// The selfie page's capture with the scripted camera, and the verification page against the
// stand-in: its two requests, the result and what the button gives back.
class TestSelfieVerification : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { _fixture = std::make_unique<ti::IdentityFixture>(); }
  void cleanupTestCase() { _fixture.reset(); }
  // A new camera, window and record per case.
  void init() {
    _camera = _fixture->freshCamera();
    _window = std::make_unique<td::ScopedWindow>(QSize(1100, 900));
  }
  // The window goes first, then the pending deleteLater() calls run. Sheets and routes must be
  // gone before the next case, since a route left open would at once satisfy the wait for a pushed
  // page and be taken for the new one.
  void cleanup() {
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QTRY_VERIFY(PushedPageRoute::openRoutes().isEmpty());
  }

  void bothChecksPassWithTheirPercentage() {
    const QString front = uploadFront();
    _fixture->server->server().withState([](DevState& state) {
      state.identityScript.faceReply = Json{{"match", true}, {"confidence", 0.876}};
    });
    DriverSelfieAnalysisPage* page = openAnalysis(front);
    // 0.876 is 87.6 percent and shows as 87%: the fraction is cut off, not rounded.
    QCOMPARE(page->percentText(), QString("87%"));
    QVERIFY(page->passed());
    QCOMPARE(page->resultTitle(), QString("Verification Passed"));
    QCOMPARE(page->button()->options().label, QString("Continue"));
    const Json requests = identityRequests();
    QCOMPARE(requests.size(), 2u);
    // The expected text is parsed and dumped again, so its spacing does not matter. The missing
    // back image has to be sent as an explicit null, not left out.
    QCOMPARE(requests[0]["body"].dump(),
             Json::parse(R"({"frontImageUrl":")" + front.toStdString() +
                         R"(","backImageUrl":null,"expectedFirstName":"Lena",)"
                         R"("expectedLastName":"Vogel","expectedDateOfBirth":"03/14/1990"})")
                 .dump());
    QCOMPARE(requests[1]["idImageUrl"], Json(front.toStdString()));
  }

  // Only the JSON boolean true counts as verified. The text yields false rather than an empty
  // result, the face check still passes on its own, and one failed check is enough to turn the
  // button into Retry.
  void aTextTrueIsNotVerified() {
    const QString front = uploadFront();
    // A backend that answers "true" as a text.
    _fixture->server->server().withState(
        [](DevState& state) { state.identityScript.documentStatus = 200; });
    _fixture->server->server().setFault(
        "/api/verification/verify-document",
        tellumo::devserver::Fault{.replaceBody = std::string(R"({"verified":"true"})")});
    DriverSelfieAnalysisPage* page = openAnalysis(front);
    QCOMPARE(page->documentVerified(), std::optional<bool>(false));
    QCOMPARE(page->faceMatch(), std::optional<bool>(true));
    QVERIFY(!page->passed());
    QCOMPARE(page->button()->options().label, QString("Retry"));
  }

  // The two requests treat a missing image differently: the document request sends null, while the
  // face request leaves the field out and carries the selfie alone.
  void noFrontImageSendsNullAndNoIdImageField() {
    DriverSelfieAnalysisPage* page = openAnalysis(std::nullopt);
    QVERIFY(!page->passed());
    const Json requests = identityRequests();
    QCOMPARE(requests.size(), 2u);
    QVERIFY(requests[0]["body"]["frontImageUrl"].is_null());
    QCOMPARE(requests[1]["fields"], Json::array({"selfie"}));
  }

  // The picture is white with a black bar at x 0 to 99 on the left. Mirrored in a width of 640,
  // the bar lies at x 540 to 639, so a pixel at 620 must be dark and one at 20 light.
  void theSelfieIsMirroredAndVerifiedIntoTheRecord() {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 100; ++x) picture.setPixel(x, y, qRgb(0, 0, 0));
    }
    _camera->picture = picture;
    // Added behind the camera the backend already has, so the page must choose by lens direction
    // and not take the first in the list.
    _camera->cameras.push_back({"fake:front", "Fake front camera", CameraLensDirection::front});
    _fixture->answers({"yes", "yes"});
    // The record is a shared handle: the page writes into the same object that the test reads at
    // the end.
    DriverRecord record = driver_record::create();
    (*record)["frontImageUrl"] = uploadFront().toStdString();
    int nexts = 0;
    auto* page = new DriverStep6FaceVerification(
        record, [&nexts] { ++nexts; }, [] {});
    _window->show(page);
    td::press(page->takeSelfieButton());
    QTRY_VERIFY(page->sheet());
    QTRY_VERIFY(page->isCameraInitialized());
    // The front camera, mirrored.
    QCOMPARE(_camera->opened.last().lensDirection, CameraLensDirection::front);
    QVERIFY(page->sheet()->preview()->isMirrored());
    // The sheet stands whole in the side panel: nothing of the camera area is cut away.
    QCOMPARE(page->sheet()->visibleRegion().boundingRect().size(), page->sheet()->size());
    QVERIFY(page->sheet()->height() >= 420);
    // Nothing is pressed in the sheet: the capture runs by itself and ends by pushing the analysis
    // page, which needs the longer time limit.
    QTRY_VERIFY_WITH_TIMEOUT(!PushedPageRoute::openRoutes().isEmpty(), 5000);
    QVERIFY(page->selfieImage());
    const QString selfie = *page->selfieImage();
    QVERIFY(selfie.endsWith("_flipped.jpg"));
    QVERIFY(ti::ownerOnly(selfie));
    const QImage mirrored = QImageReader(selfie).read();
    // Limits of 60 and 200 instead of exact black and white leave room for JPEG loss.
    QVERIFY(qGray(mirrored.pixel(620, 240)) < 60);
    QVERIFY(qGray(mirrored.pixel(20, 240)) > 200);
    auto* analysis =
        qobject_cast<DriverSelfieAnalysisPage*>(PushedPageRoute::openRoutes().last()->page());
    QVERIFY(analysis);
    // The button acts on the result, so it is pressed only after the verification has ended.
    QVERIFY(tt::waitForTask(analysis->verification()));
    td::press(analysis->button());
    QTRY_COMPARE(nexts, 1);
    QCOMPARE((*record)["selfieImagePath"], Json(selfie.toStdString()));
    QCOMPARE((*record)["faceVerified"], Json(true));
  }

 private:
  // Registers the image under a URL on the server's own origin and returns that URL, which callers
  // pass on as the front image and expect again in the requests.
  QString uploadFront() {
    // An identity card upload the stand-in knows, as page 2 makes it.
    return _fixture->server->server().withState([](DevState& state) {
      const std::string url = state.origin + "/uploads/registration-documents/id_front-test.jpg";
      state.identityDocuments[url] = "\xFF\xD8jpeg";
      return QString::fromStdString(url);
    });
  }
  // Copies the list, so the checks run on a snapshot outside withState.
  Json identityRequests() {
    return _fixture->server->server().withState(
        [](DevState& state) { return Json(state.identityRequests); });
  }
  // The selfie must exist on disk before the page gets its path. The page is shown without a back
  // image, and its names and birth date are the ones the document request must repeat. A failure
  // ends the run with qFatal, as QVERIFY cannot return from a function with a result.
  DriverSelfieAnalysisPage* openAnalysis(std::optional<QString> front) {
    const QString selfie = capture_files::newPath("selfie_", {}, "_flipped.jpg");
    QImage face(320, 320, QImage::Format_RGB32);
    face.fill(QColor(200, 160, 140));
    if (!capture_files::writeJpeg(face, selfie, 92)) qFatal("no selfie file");
    auto* page = new DriverSelfieAnalysisPage(selfie, front, std::nullopt, QString("Lena"),
                                              QString("Vogel"), QString("03/14/1990"));
    _window->show(page);
    if (!tt::waitForTask(page->verification())) qFatal("the verification did not end");
    return page;
  }

  std::unique_ptr<ti::IdentityFixture> _fixture;
  std::shared_ptr<tt::FakeCameraBackend> _camera;
  std::unique_ptr<td::ScopedWindow> _window;
};

TELLUMO_TEST_MAIN(TestSelfieVerification)
#include "test_selfie_verification.moc"
