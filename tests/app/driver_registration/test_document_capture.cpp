/*
 * Drives the document capture pages from the outside: a case scripts the camera and the presence
 * answers, opens a page, and then watches the sheet, the banner, the driver record and the
 * counters of camera and server. The page works asynchronously, so states that need time are
 * polled, while results that must stand as soon as a call returns are compared directly. One
 * fixture with its server serves the whole suite, whereas camera, window and record are new for
 * each case. The expected numbers of checks and the waits depend on the short timings set in the
 * fixture.
 */
#include <QImageReader>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/document_camera_sheet.h"
#include "auth/pages/driver_registration/driver_step2_document_upload.h"
#include "auth/pages/driver_registration/driver_step4_license_front.h"
#include "identity_test_support.h"
#include "support/task_wait.h"
#include "shared/platform/camera/camera_preview.h"

using namespace tellumo::app;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
namespace ti = tellumo::test::identity;
using tellumo::Json;
using tellumo::devserver::DevState;
using tellumo::devserver::Fault;
using Step = tellumo::test::FakeCameraBackend::Step;

// Pages 2 to 5 with the scripted camera against the stand-in: the camera start and its
// failures, the scan loop and countdown, the capture with its crop and upload, Continue.
class TestDocumentCapture : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { _fixture = std::make_unique<ti::IdentityFixture>(); }
  void cleanupTestCase() { _fixture.reset(); }
  // A new camera, window and record for every case; no sheet is left open.
  void init() {
    // The backend has to be in place before a page opens its camera, so this comes ahead of the
    // window and the page.
    _camera = _fixture->freshCamera();
    _window = std::make_unique<td::ScopedWindow>(QSize(1100, 900));
    _record = driver_record::create();
    _nexts = 0;
  }
  void cleanup() {
    // Destroying the window can leave deletions queued with deleteLater. They are carried out here
    // by hand, so that the check for open sheets does not depend on the event loop getting to
    // them.
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    TopNotification::resetForTesting();
  }

  void startFailuresShowTheirTexts_data() {
    // The steps travel as int, since a test column needs a type known to Qt's meta-type system;
    // the test casts them back to Step.
    QTest::addColumn<int>("listing");
    QTest::addColumn<bool>("noCameras");
    QTest::addColumn<int>("initialisation");
    QTest::addColumn<QString>("text");
    const QString access = "Could not access camera. Please check permissions.";
    QTest::newRow("listing fails") << int(Step::fails) << false << int(Step::works) << access;
    QTest::newRow("listing hangs") << int(Step::hangs) << false << int(Step::works) << access;
    // Here the listing itself succeeds but returns an empty list, which has its own text, apart
    // from the one for a failed or hanging listing.
    QTest::newRow("no cameras") << int(Step::works) << true << int(Step::works)
                                << "No cameras found on this device";
    QTest::newRow("start fails") << int(Step::works) << false << int(Step::fails)
                                 << "Camera initialization failed. Please try again.";
    QTest::newRow("start hangs") << int(Step::works) << false << int(Step::hangs)
                                 << "Camera initialization failed. Please try again.";
  }
  void startFailuresShowTheirTexts() {
    QFETCH(int, listing);
    QFETCH(bool, noCameras);
    QFETCH(int, initialisation);
    QFETCH(QString, text);
    _camera->listing = Step(listing);
    _camera->initialisation = Step(initialisation);
    if (noCameras) _camera->cameras.clear();
    auto* page = openPage();
    // Read without polling: pressing the button must have created the sheet by the time openPage
    // returns, even if the camera never starts.
    DocumentCameraSheet* sheet = page->sheet();
    QVERIFY(sheet);
    // In the hanging rows the error appears only once the 150 ms limit for listing or
    // initialisation has run out.
    QTRY_VERIFY(sheet->showsError());
    QCOMPARE(sheet->errorText(), text);
    QVERIFY(!sheet->retryButton()->isHidden());
    // Not again at once: the next start comes after 120 ms, then after twice that, then at the
    // limit. Read from when the starts began, not polled, so a slow machine cannot miss a state.
    QTRY_COMPARE_WITH_TIMEOUT(_camera->listings, 3, 10000);
    const QList<qint64>& began = _camera->listedAtMs;
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(began[1] - began[0] >= 114, qPrintable(QString::number(began[1] - began[0])));
    // The second wait is 2 × 120 = 240 ms, and 95 % of that is 228, just as 114 is 95 % of 120.
    // Only lower bounds are checked, because a busy machine may start later but must not start
    // sooner.
    QVERIFY2(began[2] - began[1] >= 228, qPrintable(QString::number(began[2] - began[1])));
    // After the third failure the wait has doubled from 120 over 240 to 480 ms, which is also the
    // limit, so later failures leave the value where it is.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->showsError() && page->nextRetryMs() == 480, 10000);
    QVERIFY(page->cameraFailures() >= 3);
    QCOMPARE(sheet->errorText(), text);
    // Retry starts at once.
    const int before = _camera->listings;
    td::press(sheet->retryButton());
    // Compared without polling, so the new listing must begin inside the press itself and not
    // after the pending wait.
    QCOMPARE(_camera->listings, before + 1);
    sheet->dismiss();
    QTRY_VERIFY(!page->sheet());
    // Calls that hang are let go only after the sheet has closed, so none of them stays suspended
    // beyond the case.
    _camera->releaseHangs();
  }

  void aDocumentInTheFrameIsTakenCroppedAndUploaded() {
    // Exactly as many answers as one capture uses up; a further check would be answered no.
    _fixture->answers({"yes", "yes", "yes"});
    (*_record)["username"] = "lena_vogel";
    auto* page = openPage();
    DocumentCameraSheet* sheet = page->sheet();
    // Opening the sheet does not wait for the camera, so readiness is polled before the preview
    // and the pill are read.
    QTRY_VERIFY(page->isCameraReady());
    QVERIFY(sheet->preview()->isVisible());
    // The sheet stands whole in the side panel: nothing of the camera area is cut away.
    QCOMPARE(sheet->visibleRegion().boundingRect().size(), sheet->size());
    QVERIFY(sheet->height() >= 420);
    QCOMPARE(sheet->pillText(), QString("Scanning..."));
    QCOMPARE(_camera->settingsSeen.front().preset, ResolutionPreset::medium);
    QVERIFY(!_camera->settingsSeen.front().enableAudio);
    QTRY_VERIFY(page->isCountingDown());
    QVERIFY(sheet->pillText().startsWith("Capturing in "));
    // Three checks: the first yes, then while 4 and while 2 were shown.
    QTRY_VERIFY_WITH_TIMEOUT(page->capturedPhoto().has_value(), 5000);
    QCOMPARE(_fixture->presenceChecks(), 3);
    QTRY_VERIFY(!page->sheet());
    QTRY_VERIFY(page->uploadedImageUrl().has_value());
    QCOMPARE(td::bannerText(), QString("ID document uploaded successfully!"));
    const QString path = *page->capturedPhoto();
    QVERIFY(QFileInfo(path).fileName().startsWith("id_rectangle_"));
    QVERIFY(path.startsWith(capture_files::folder()));
    QVERIFY(ti::ownerOnly(path));
    QImageReader cropped(path);
    // The exact size pins the crop calculation: a change to the frame or to the size of the
    // scripted picture shows up here.
    QCOMPARE(cropped.size(), QSize(960, 605));
    QVERIFY(page->uploadedImageUrl()->startsWith(_fixture->server->baseUrl() +
                                                 "/uploads/registration-documents/id_front-"));
    // The record has the keys, and Continue moves on.
    QCOMPARE((*_record)["documentType"], Json("id"));
    QCOMPARE((*_record)["frontImagePath"], Json(path.toStdString()));
    QCOMPARE((*_record)["frontImageUrl"], Json(page->uploadedImageUrl()->toStdString()));
    QCOMPARE(page->continueButton()->options().label, QString("Continue to Back Side"));
    td::press(page->continueButton());
    // The upload has finished by now, so Continue moves on within the press and needs no polling.
    QCOMPARE(_nexts, 1);
    // The camera went with the sheet.
    QTRY_VERIFY(_camera->liveControllers().isEmpty());
  }

  void aNoWhileCountingStopsIt_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("checks");
    // The first yes starts the countdown. The no is then the second check, made while 4 is shown,
    // or the third, made while 2 is shown.
    QTest::newRow("no while 4 is shown") << QStringList{"yes", "no"} << 2;
    QTest::newRow("no while 2 is shown") << QStringList{"yes", "yes", "no"} << 3;
  }
  void aNoWhileCountingStopsIt() {
    QFETCH(QStringList, answers);
    QFETCH(int, checks);
    // Builds the script by hand because answers() takes an initializer_list, which cannot be made
    // from a QStringList at run time.
    std::vector<Json> steps;
    for (const QString& answer : answers) steps.push_back(Json{{"text", answer.toStdString()}});
    // Afterwards the stand-in answers no (it has no demo data).
    _fixture->server->server().withState(
        [&steps](DevState& state) { state.generativeAi.script = steps; });
    auto* page = openPage();
    QTRY_VERIFY(page->isCountingDown());
    QTRY_COMPARE(_fixture->presenceChecks(), checks);
    QTRY_VERIFY(!page->isCountingDown());
    QCOMPARE(page->sheet()->pillText(), QString("Scanning..."));
    // Scanning goes on, and no photo is taken.
    QTRY_VERIFY(_fixture->presenceChecks() >= checks + 2);
    QVERIFY(!page->capturedPhoto());
    // Each presence check uses one picture. Equal counts therefore mean that no additional picture
    // was taken for a capture.
    QCOMPARE(_camera->picturesTaken, _fixture->presenceChecks());
    page->cancelSheet();
    QTRY_VERIFY(!page->sheet());
    const int after = _camera->picturesTaken;
    // 150 ms is more than three scan intervals of 40 ms, enough for a scan that outlived the sheet
    // to give itself away.
    QTest::qWait(150);
    QCOMPARE(_camera->picturesTaken, after);
  }

  void aPictureTooLowForTheFrameFailsItsCrop() {
    // At 1000 × 400 the picture passes the presence checks, which are scripted, and the countdown
    // runs through; only the crop afterwards fails. The sheet has to stay open so that the driver
    // can try again.
    _camera->picture = tt::fakeCameraPicture({1000, 400});
    _fixture->answers({"yes", "yes", "yes", "yes"});
    auto* page = openPage();
    QTRY_COMPARE_WITH_TIMEOUT(td::bannerText(),
                              QString("Failed to process ID area. Please try again."), 5000);
    QVERIFY(page->sheet());
    QVERIFY(!page->capturedPhoto());
    QVERIFY(!page->isCountingDown());
    // The scan restarts.
    const int checks = _fixture->presenceChecks();
    QTRY_VERIFY(_fixture->presenceChecks() > checks);
    page->cancelSheet();
  }

  void failedUploadsRemoveThePhoto_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    // The body is acceptable here and the status alone makes the upload fail: 201 does not count
    // as success, only 200 does.
    QTest::newRow("201 with a good body")
        << 201 << R"({"success":true,"data":{"url":"http://127.0.0.1/x.jpg"}})";
    QTest::newRow("200 with data null") << 200 << R"({"success":true,"data":null})";
    // The reverse case: status and URL look right, but success is false, and the URL must not be
    // used.
    QTest::newRow("200 with success false")
        << 200 << R"({"success":false,"data":{"url":"http://127.0.0.1/x.jpg"}})";
  }
  void failedUploadsRemoveThePhoto() {
    QFETCH(int, status);
    QFETCH(QString, body);
    _fixture->server->server().withState([&](DevState& state) {
      state.identityScript.uploadStatus = status;
      state.identityScript.uploadBody = Json::parse(body.toStdString());
    });
    // The photo stands until the refused upload answers; on loopback that answer could come
    // before a poll saw the photo at all.
    _fixture->server->server().setFault("/api/documents/upload-document", Fault{.delayMs = 500});
    _fixture->answers({"yes", "yes", "yes"});
    auto* page = new DriverStep4LicenseFront(
        _record, [this] { ++_nexts; }, [] {});
    // This case uses the licence page, and its camera sheet is opened by a direct call instead of
    // the button.
    _window->show(page);
    (void)page->_showCameraBottomSheet();
    QTRY_VERIFY_WITH_TIMEOUT(page->capturedPhoto().has_value(), 5000);
    QTRY_COMPARE(td::bannerText(), QString("Failed to upload license. Please try again."));
    QVERIFY(!page->capturedPhoto());
    QCOMPARE(page->continueButton()->options().label, QString("Upload Required"));
    QVERIFY(!page->continueButton()->isActive());
    // The key must be absent, not merely null; otherwise a later visit could restore a photo that
    // was never accepted.
    QVERIFY(!_record->contains("licenseFrontImagePath"));
  }

  void continueWaitsForTheUpload() {
    // The delay keeps the upload open long enough to press Continue while it runs.
    _fixture->server->server().setFault("/api/documents/upload-document", Fault{.delayMs = 400});
    _fixture->answers({"yes", "yes", "yes"});
    auto* page = openPage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isUploading(), 5000);
    // The task comes back suspended. Until the upload ends the button shows loading and _nexts
    // stays 0; waiting for the task then lets the page move on exactly once.
    QCoro::Task<void> onward = page->pressContinue();
    QVERIFY(page->continueButton()->options().isLoading);
    QCOMPARE(_nexts, 0);
    QVERIFY(tt::waitForTask(std::move(onward)));
    QCOMPARE(_nexts, 1);
    QVERIFY((*_record)["frontImageUrl"].is_string());
  }

  void restoresAnEarlierCaptureFromTheRecord() {
    (*_record)["frontImagePath"] = "/nowhere/id.jpg";
    auto* page = new DriverStep2DocumentUpload(
        _record, [this] { ++_nexts; }, [] {});
    _window->show(page);
    // The path is taken from the record as it stands, without a look at the disk: this file does
    // not exist, and the page still counts it as a captured photo.
    QCOMPARE(page->capturedPhoto(), std::optional<QString>("/nowhere/id.jpg"));
    QVERIFY(!page->uploadedImageUrl());
    td::press(page->continueButton());
    QCOMPARE(_nexts, 1);
    // Without an upload the URL is written as null, and that does not hold Continue back.
    QVERIFY((*_record)["frontImageUrl"].is_null());
    QCOMPARE((*_record)["documentType"], Json("id"));
  }

 private:
  // The usual way in: shows the ID page and presses its photo button. Camera and answers must be
  // scripted before the call, because the press already starts the camera.
  DocumentCapturePage* openPage() {
    auto* page = new DriverStep2DocumentUpload(
        _record, [this] { ++_nexts; }, [] {});
    _window->show(page);
    td::press(page->takePhotoButton());
    return page;
  }

  std::unique_ptr<ti::IdentityFixture> _fixture;
  std::shared_ptr<tt::FakeCameraBackend> _camera;
  std::unique_ptr<td::ScopedWindow> _window;
  DriverRecord _record;
  // Raised by the callback that a page calls to move on, so 0 means that Continue was held back
  // and 1 that it went through once.
  int _nexts = 0;
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it; without that its meta-object code would be missing at link time.
TELLUMO_TEST_MAIN(TestDocumentCapture)
#include "test_document_capture.moc"
