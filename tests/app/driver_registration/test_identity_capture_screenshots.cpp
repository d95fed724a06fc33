// Pictures of the identity capture in both themes, kept in the build folder for a person to look
// at: the document camera sheet scanning, counting down, with its "Photo Captured" view and with
// a start error; the selfie sheet; the verification page. Each sheet is checked for its ground
// in the theme and for ink in the theme's foreground, so a blank or a cut-off sheet fails.
#include <QDir>
#include <QImage>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/document_camera_sheet.h"
#include "auth/pages/driver_registration/driver_selfie_analysis_page.h"
#include "auth/pages/driver_registration/driver_step2_document_upload.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "auth/pages/driver_registration/selfie_camera_sheet.h"
#include "identity_test_support.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/widgets/pushed_page_route.h"
#include "support/image_checks.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
namespace ti = tellumo::test::identity;
using Step = tellumo::test::FakeCameraBackend::Step;

namespace {

QString identityShotPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/identity_capture");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

}  // namespace

class TestIdentityCaptureScreenshots final : public QObject {
  Q_OBJECT

  // Saves the window; `area` (a sheet or the page) shows its theme's ground at its top right
  // corner and holds ink of the other brightness.
  void shoot(QWidget* area, const QString& name, bool dark, double minimumInk = 0.02) {
    QTest::qWait(150);
    const QImage shot = _window->widget()->grab().toImage();
    QVERIFY(shot.save(identityShotPath(name + (dark ? "_dark" : "_light"))));
    const QRect rect(area->mapTo(_window->widget(), QPoint(0, 0)), area->size());
    QVERIFY(rect.width() > 250 && rect.height() > 400);
    const QColor ground = shot.pixelColor(rect.right() - 4, rect.top() + 4);
    QCOMPARE(ground.lightness() < 128, dark);
    const double ink = tt::inkShare(shot, rect, ground);
    QVERIFY2(ink > minimumInk, qPrintable(QString("%1 ink %2").arg(name).arg(ink)));
  }

  DocumentCapturePage* openDocumentPage(bool dark) {
    td::paintTheme(_window->widget(), dark);
    auto* page = new DriverStep2DocumentUpload(driver_record::create(), [] {}, [] {});
    _window->show(page);
    td::press(page->takePhotoButton());
    return page;
  }

 private slots:
  void initTestCase() {
    _fixture = std::make_unique<ti::IdentityFixture>();
    _fast = IdentityCaptureTimings::current();
  }
  void cleanupTestCase() { _fixture.reset(); }
  void init() {
    _camera = _fixture->freshCamera();
    _window = std::make_unique<td::ScopedWindow>(QSize(1100, 900));
  }
  void cleanup() {
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) sheet->closeWith(Json());
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QTRY_VERIFY(PushedPageRoute::openRoutes().isEmpty());
    IdentityCaptureTimings::setForTesting(_fast);
    TopNotification::resetForTesting();
  }

  void documentSheet_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    for (const char* state : {"scanning", "counting", "success", "error"}) {
      QTest::addRow("%s light", state) << QString(state) << false;
      QTest::addRow("%s dark", state) << QString(state) << true;
    }
  }
  void documentSheet() {
    QFETCH(QString, state);
    QFETCH(bool, dark);
    // Each state is held by a long wait after it.
    IdentityCaptureTimings timings = _fast;
    if (state == "scanning") {
      // The first check waits a scan interval.
      timings.scanIntervalMs = 60000;
    } else if (state == "counting") {
      timings.countdownTickMs = 60000;
      _fixture->answers({"yes"});
    } else if (state == "success") {
      timings.successViewMs = 60000;
      _fixture->answers({"yes", "yes", "yes"});
    } else {
      _camera->listing = Step::fails;
      timings.retryFirstMs = timings.retryMaxMs = 60000;
    }
    IdentityCaptureTimings::setForTesting(timings);
    DocumentCapturePage* page = openDocumentPage(dark);
    QPointer<DocumentCameraSheet> sheet = page->sheet();
    QVERIFY(sheet);
    if (state == "scanning") {
      QTRY_VERIFY(page->isCameraReady());
      QCOMPARE(sheet->pillText(), QString("Scanning..."));
    } else if (state == "counting") {
      QTRY_VERIFY(page->isCountingDown());
      QCOMPARE(sheet->pillText(), QString("Capturing in 5..."));
    } else if (state == "success") {
      QTRY_VERIFY_WITH_TIMEOUT(sheet->showsSuccess(), 5000);
      // Its disc and texts scale and fade in.
      QTest::qWait(900);
    } else {
      QTRY_VERIFY(sheet->showsError());
    }
    QVERIFY(sheet);
    // The success view is a disc and two lines on the sheet's ground.
    shoot(sheet, "document_sheet_" + state, dark, state == "success" ? 0.004 : 0.02);
  }

  void theme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void selfieSheet_data() { theme_data(); }
  void selfieSheet() {
    QFETCH(bool, dark);
    IdentityCaptureTimings timings = _fast;
    timings.scanIntervalMs = 60000;
    IdentityCaptureTimings::setForTesting(timings);
    td::paintTheme(_window->widget(), dark);
    auto* page = new DriverStep6FaceVerification(driver_record::create(), [] {}, [] {});
    _window->show(page);
    td::press(page->takeSelfieButton());
    QTRY_VERIFY(page->sheet());
    QTRY_VERIFY(page->isCameraInitialized());
    shoot(page->sheet(), "selfie_sheet", dark);
  }

  void verificationPage_data() { theme_data(); }
  void verificationPage() {
    QFETCH(bool, dark);
    td::paintTheme(_window->widget(), dark);
    const QString front = _fixture->server->server().withState([](tellumo::devserver::DevState& s) {
      const std::string url = s.origin + "/uploads/registration-documents/id_front-shot.jpg";
      s.identityDocuments[url] = "\xFF\xD8jpeg";
      return QString::fromStdString(url);
    });
    const QString selfie = capture_files::newPath("selfie_", {}, "_flipped.jpg");
    QImage face(320, 320, QImage::Format_RGB32);
    face.fill(QColor(200, 160, 140));
    QVERIFY(capture_files::writeJpeg(face, selfie, 92));
    auto* page = new DriverSelfieAnalysisPage(selfie, front, std::nullopt, QString("Lena"),
                                              QString("Vogel"), QString("03/14/1990"));
    _window->show(page);
    QVERIFY(tt::waitForTask(page->verification()));
    QCOMPARE(page->resultTitle(), QString("Verification Passed"));
    shoot(page, "verification_page", dark);
  }

 private:
  std::unique_ptr<ti::IdentityFixture> _fixture;
  IdentityCaptureTimings _fast;
  std::shared_ptr<tt::FakeCameraBackend> _camera;
  std::unique_ptr<td::ScopedWindow> _window;
};

TELLUMO_TEST_MAIN(TestIdentityCaptureScreenshots)
#include "test_identity_capture_screenshots.moc"
