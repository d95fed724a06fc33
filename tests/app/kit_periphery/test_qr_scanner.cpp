/*
 * Checks QR scanning from pixels to sheet. Codes drawn with libqrencode, some rotated or laid into
 * a noisy 640x480 frame, go straight to decodeQrCode or are played through a FakeFrameSource into
 * a QrScannerController. The controller passes detections to the callback given to the view or
 * sheet, and showing the view is what starts the source. Overlay cases drive value notifiers and
 * animations instead of frames. The cases share a window and a preference folder that init()
 * builds and cleanup() checks and takes down, so a sheet left open fails the case that opened it.
 */
#include "support/test_main.h"
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <qrencode.h>

#include <memory>

#include "../sheets/sheet_test_support.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/qr_scanner/qr_camera_frame_source.h"
#include "shared/widgets/qr_scanner/qr_decoder.h"
#include "shared/widgets/qr_scanner/qr_frame_source.h"
#include "shared/widgets/qr_scanner/qr_scanner_view.h"
#include "shared/widgets/qr_scanner_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "support/fake_camera.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::test::TestWindow;
using tellumo::test::waitForTask;

namespace {

// A real QR code drawn with libqrencode: `scale` pixels per module, a quiet zone of four.
QImage qrImage(const QByteArray& text, int scale = 6) {
  // Version 0 lets the library choose the smallest version that fits. The text is read up to its
  // first zero byte, so it must not contain one. On failure the caller gets a null image, which it
  // has to check for.
  QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
  if (!code) return {};
  const int modules = code->width;
  // Four quiet modules on both sides add eight: a 21-module code at scale 6 gives (21 + 8) * 6 =
  // 174 pixels.
  const int side = (modules + 8) * scale;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Only the lowest bit of a module byte says dark or light; the other bits carry the
      // library's own information about the module and must be masked off.
      if (!(code->data[y * modules + x] & 1)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx)
          image.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
      }
    }
  }
  // The code belongs to the C library and has no destructor, so it is released by hand once its
  // modules are copied.
  QRcode_free(code);
  return image;
}

// A camera-sized grey frame with some noise and the code somewhere in it.
QImage cameraFrame(const QImage& code, QPoint at = {180, 100}) {
  QImage frame(640, 480, QImage::Format_RGB32);
  // The fixed seed gives the same noise on each run, so a decoding failure can be repeated.
  QRandomGenerator noise(7);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      // bounded(40) yields 0 to 39, so the grey stays between 120 and 159, clear of the code's
      // black and white.
      const int v = 120 + static_cast<int>(noise.bounded(40));
      frame.setPixel(x, y, qRgb(v, v, v));
    }
  }
  QPainter p(&frame);
  // A null image draws nothing here. The tests use that to get a frame of plain noise with no code
  // in it.
  p.drawImage(at, code);
  return frame;
}

using tellumo::test::FakeFrameSource;

}  // namespace

// QR codes from real images through the decoder, the scanner controller and view (fake frame
// source; the machine has no camera), and the sheet around them.
class TestQrScanner : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // Qt Test runs init and cleanup around each data row as well, so the rows of a table do not
  // share a window.
  void init();
  void cleanup();

  // Qt Test finds the table by its name: the function with the _data suffix fills the rows before
  // the test of the same name runs.
  void decodesRealCodes_data();
  void decodesRealCodes();
  void noCodeNoDetection();
  void controllerReportsEachCodeOnce();
  void failingSourceShowsUnavailable();
  void cameraCannotBeOpenedHere();
  void layers_data();
  void layers();
  void sheetDrivesOverlaysAndCloses();
  void successAnimationHidesTheRest();
  void userDismissalCompletesTheSheet();

 private:
  // The folder is deleted with this object, so it is kept until the next init() replaces it, which
  // is after the window that may use it has gone.
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<TestWindow> _window;
};

void TestQrScanner::initTestCase() { SideSheetRoute::setAnimationScaleForTesting(0); }

// A fresh window per case, its own preference folder, and no sheet left over.
void TestQrScanner::init() {
  _prefs = std::make_unique<QTemporaryDir>();
  // The folder is set before the window is built, so that anything reading preferences during
  // construction already sees this one.
  PreferenceStore::setDirectoryForTesting(_prefs->path());
  _window = std::make_unique<TestWindow>(true);
  _window->show();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestQrScanner::cleanup() {
  _window.reset();
  // Objects given to deleteLater() go only when this event is delivered. Without the explicit
  // flush, a sheet waiting for deletion could still be listed in the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(SideSheetRoute::openSheets().isEmpty());
  PreferenceStore::setDirectoryForTesting(QString());
}

void TestQrScanner::decodesRealCodes_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("scale");
  QTest::addColumn<int>("rotation");
  QTest::addColumn<bool>("inCameraFrame");

  QTest::newRow("pickup code") << QByteArray("MOVEXA-PICKUP-4711") << 6 << 0 << false;
  // Two pixels per module is the smallest scale in the table; for a 21-module code that is a
  // 58-pixel image.
  QTest::newRow("small modules") << QByteArray("ORDER:88213") << 2 << 0 << false;
  QTest::newRow("turned a quarter") << QByteArray("ORDER:88213") << 5 << 90 << false;
  QTest::newRow("upside down in a camera frame") << QByteArray("DELIVERY-0042") << 4 << 180 << true;
  QTest::newRow("utf-8 text") << QString("Lieferung für Köln").toUtf8() << 5 << 0 << true;
  QTest::newRow("long json payload")
      << QByteArray(R"({"order_id":"a81f-22c9","stop":"pickup","security_code":"739104","seq":3})")
      << 3 << 0 << true;
}

void TestQrScanner::decodesRealCodes() {
  QFETCH(QByteArray, text);
  QFETCH(int, scale);
  QFETCH(int, rotation);
  QFETCH(bool, inCameraFrame);
  QImage image = qrImage(text, scale);
  QVERIFY(!image.isNull());
  // The code is turned before it is laid into the frame, so the frame keeps its 640x480 shape and
  // only the code is rotated.
  if (rotation) image = image.transformed(QTransform().rotate(rotation));
  if (inCameraFrame) image = cameraFrame(image);
  const std::optional<QrDetection> found = decodeQrCode(image);
  // QVERIFY leaves the function on failure, which keeps the lines below from dereferencing an
  // empty optional.
  QVERIFY(found.has_value());
  QCOMPARE(found->text, QString::fromUtf8(text));
  // The raw bytes are compared as well as the string, so a wrong text conversion of the umlauts
  // cannot hide behind a matching length or look.
  QCOMPARE(found->bytes, text);
  QCOMPARE(found->corners.size(), 4);
}

void TestQrScanner::noCodeNoDetection() {
  QVERIFY(!decodeQrCode(QImage()).has_value());
  QImage blank(320, 240, QImage::Format_RGB32);
  blank.fill(Qt::white);
  QVERIFY(!decodeQrCode(blank).has_value());
  QVERIFY(!decodeQrCode(cameraFrame(QImage())).has_value());
  // Half a code is no code.
  const QImage code = qrImage("HALF-A-CODE", 5);
  // The left half keeps the two finder patterns on that side but loses the one at the top right,
  // so it looks like a code without being readable.
  QVERIFY(!decodeQrCode(code.copy(0, 0, code.width() / 2, code.height())).has_value());
}

void TestQrScanner::controllerReportsEachCodeOnce() {
  auto* source = new FakeFrameSource;
  QrScannerController controller(source);
  // The frames below are played back to back without waiting, so the decode interval must not hold
  // any of them back.
  controller.setDecodeIntervalMs(0);
  QStringList seen;
  auto* view = new QrScannerView(
      &controller, [&](const QrDetection& d) { seen << d.text; }, _window->page);
  view->resize(300, 300);
  // Building the view must not touch the camera; the count moves only once the view is shown.
  QCOMPARE(source->starts, 0);
  view->show();
  // Shown: the view starts the scanner.
  QCOMPARE(source->starts, 1);
  QCOMPARE(controller.state(), QrScannerController::State::Starting);

  const QImage first = cameraFrame(qrImage("STOP-1", 4));
  source->play(first);
  // Starting lasts until the first frame arrives; that frame moves the controller to Running.
  QCOMPARE(controller.state(), QrScannerController::State::Running);
  source->play(first);  // the same code still in view
  source->play(cameraFrame(QImage()));
  source->play(cameraFrame(qrImage("STOP-2", 4)));
  // Four frames give two reports: the repeated STOP-1 and the frame without a code add nothing.
  QCOMPARE(seen, (QStringList{"STOP-1", "STOP-2"}));
  QVERIFY(!view->showsUnavailable());

  // After the repeat interval the same code counts again.
  controller.setRepeatIntervalMs(0);
  source->play(cameraFrame(qrImage("STOP-2", 4)));
  QCOMPARE(seen.size(), 3);

  // The view going away stops the camera.
  delete view;
  QVERIFY(!source->active);
  QCOMPARE(controller.state(), QrScannerController::State::Idle);
  // A late frame that still holds a readable code must not be reported once the scanner is idle.
  source->play(first);
  QCOMPARE(seen.size(), 3);
}

void TestQrScanner::failingSourceShowsUnavailable() {
  auto* source = new FakeFrameSource;
  // Set before the view is shown, because showing it is what starts the source.
  source->failWith = QStringLiteral("The camera is used by another program");
  QrScannerController controller(source);
  int detections = 0;
  // Declared after the controller it points to, so it is destroyed first at the end of the scope.
  QrScannerView view(
      &controller, [&](const QrDetection&) { ++detections; }, _window->page);
  view.resize(300, 300);
  view.show();
  QCOMPARE(controller.state(), QrScannerController::State::Unavailable);
  QVERIFY(view.showsUnavailable());
  QCOMPARE(view.unavailableText(), QStringLiteral("Camera Not Available"));
  // The system's own words pass through unchanged.
  QCOMPARE(view.reasonText(), QStringLiteral("The camera is used by another program"));
  // The frame holds a readable code, so a count of zero shows that the controller ignores frames
  // while unavailable.
  source->play(cameraFrame(qrImage("LATE", 4)));
  QCOMPARE(detections, 0);
  // It paints its message rather than an image.
  const QImage shot = view.grab().toImage();
  QVERIFY(!shot.isNull());
}

void TestQrScanner::cameraCannotBeOpenedHere() {
  // With a camera present the expected state might not be reached, so the case is skipped rather
  // than failed.
  if (QrCameraFrameSource::cameraPresent()) QSKIP("this machine has a camera");
  QrScannerController controller;  // the real camera source
  QSignalSpy state(&controller, &QrScannerController::stateChanged);
  QrScannerView view(&controller, [](const QrDetection&) {}, _window->page);
  view.resize(300, 300);
  view.show();
  // The real source may need the event loop before it reports, so the state is polled for up to
  // three seconds.
  QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QrScannerController::State::Unavailable, 3000);
  // The reason is shown in the user's words, not as a key or in fixed English.
  QCOMPARE(view.reasonText(), QStringLiteral("No cameras found on this device"));
}

void TestQrScanner::layers_data() {
  QTest::addColumn<bool>("validating");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("success");
  QTest::addColumn<QrScannerLayers>("layers");

  using L = QrScannerLayers;
  // The frame is shown only when there is nothing else to show; the rows below expect it off.
  QTest::newRow("idle: the frame only") << false << "" << false << L{.frame = true};
  QTest::newRow("validating") << true << "" << false << L{.validating = true};
  QTest::newRow("error message: dark bubble")
      << false << "\u274C Wrong pickup code" << false << L{.bubble = true, .bubbleDark = true};
  QTest::newRow("other message: light bubble")
      << false << "Scan the second code" << false << L{.bubble = true};
  QTest::newRow("validating with a message")
      << true << "Checking..." << false << L{.validating = true, .bubble = true};
  // All three inputs are set at once: success wins, and neither the spinner nor the dark bubble
  // remains.
  QTest::newRow("success over everything") << true << "\u274C x" << true << L{.success = true};
  QTest::newRow("success alone") << false << "" << true << L{.success = true};
}

void TestQrScanner::layers() {
  QFETCH(bool, validating);
  QFETCH(QString, message);
  QFETCH(bool, success);
  QFETCH(QrScannerLayers, layers);
  QCOMPARE(QrScannerLayers::of(validating, message, success), layers);
}

void TestQrScanner::sheetDrivesOverlaysAndCloses() {
  auto* source = new FakeFrameSource;
  QrScannerController controller(source);
  controller.setDecodeIntervalMs(0);
  BoolValueNotifier validating;
  TextValueNotifier status;
  // Handed to the sheet but not started, so the success layer stays out of this case.
  QVariantAnimation success;
  QStringList seen;
  QrScannerSheetOps ops;
  int registered = 0;
  // Starts at -1 so that the expected 0 cannot come from a callback that did not run.
  int openAtRegistration = -1;

  auto task = showQRScannerSheet(
      _window->page, &controller, &validating, [&](const QrDetection& d) { seen << d.text; },
      [&](QrScannerSheetOps o) {
        ++registered;
        openAtRegistration = static_cast<int>(SideSheetRoute::openSheets().size());
        ops = std::move(o);
      },
      &status, &success, nullptr, nullptr);
  // Checked without waiting: the operations are handed over during the call itself, so a caller
  // can keep them before the sheet appears.
  QCOMPARE(registered, 1);
  QCOMPARE(openAtRegistration, 0);  // before the sheet shows
  QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
  auto* content = _window->findChild<QrScannerSheetContent*>();
  QVERIFY(content);
  QTRY_VERIFY(content->isVisible());
  QCOMPARE(content->scannerAreaHeight(), 468);
  // The intended height is known at once, but the widget only takes it after layout, hence the
  // polling.
  QTRY_COMPARE(content->scannerArea()->height(), 468);
  QCOMPARE(content->titleText(), QStringLiteral("Scan QR Code"));
  QCOMPARE(source->starts, 1);

  source->play(cameraFrame(qrImage("PICKUP-OK", 4)));
  QCOMPARE(seen, QStringList{"PICKUP-OK"});

  // A detection alone changes no layer. The overlays follow the notifiers, which the caller sets.
  QCOMPARE(content->layers(), QrScannerLayers{.frame = true});
  validating.setValue(true);
  QVERIFY(content->layers().validating);
  QVERIFY(content->spinner()->isVisible());
  QCOMPARE(content->validatingText(), QStringLiteral("Validating..."));
  validating.setValue(false);
  QVERIFY(!content->spinner()->isVisible());
  // The bubble lies 20 above the area's bottom edge: dark for an error, light otherwise.
  QWidget* area = content->scannerArea();
  // With the area 468 high this is y = 444, four pixels above the bubble's lower edge at 448.
  const QPoint inBubble(30, area->height() - 24);
  status.setValue(QStringLiteral("\u274C Wrong code"));
  QVERIFY(content->layers().bubbleDark);
  // A brightness limit on the 0 to 255 scale, not an exact colour, so small changes of shade do
  // not break the test.
  QVERIFY(QColor(area->grab().toImage().pixel(inBubble)).value() < 60);
  status.setValue(QStringLiteral("Scan the second code"));
  QVERIFY(!content->layers().bubbleDark);
  QVERIFY(QColor(area->grab().toImage().pixel(inBubble)).value() > 200);

  ops.setter();
  ops.close();
  QVERIFY(waitForTask(std::move(task), 3000));
  // A second call after the sheet has gone does nothing.
  ops.close();
  QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
  QVERIFY(!source->active);
}

void TestQrScanner::successAnimationHidesTheRest() {
  QrScannerController controller(new FakeFrameSource);
  BoolValueNotifier validating(true);
  TextValueNotifier status(QStringLiteral("Scan the second code"));
  QParallelAnimationGroup group;
  auto* fade = new QVariantAnimation(&group);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setDuration(60);
  auto* scale = new QVariantAnimation(&group);
  scale->setStartValue(0.5);
  scale->setEndValue(1.0);
  scale->setDuration(60);
  group.addAnimation(fade);
  group.addAnimation(scale);

  QrScannerSheetContent content(&controller, {}, &group, fade, scale, &validating, &status,
                                _window->page);
  content.resize(520, 700);
  content.show();
  // Both inputs are on before the animation runs; otherwise hiding them would prove nothing.
  QVERIFY(content.layers().validating && content.layers().bubble);
  group.start();
  QVERIFY(content.layers() == QrScannerLayers{.success = true});
  QVERIFY(!content.spinner()->isVisible());
  QTRY_COMPARE_WITH_TIMEOUT(group.state(), QAbstractAnimation::Stopped, 2000);
  // Completed forward: it stays.
  QVERIFY(content.successActive());
  QCOMPARE(content.successFade(), 1.0);
  QCOMPARE(content.successScale(), 1.0);
  (void)content.grab();
  // Run backwards, the inputs show through again.
  group.setDirection(QAbstractAnimation::Backward);
  // The group has already stopped and is not started again: its direction alone decides whether a
  // finished animation counts as success.
  QVERIFY(!content.successActive());
  QVERIFY(content.layers().validating);
}

void TestQrScanner::userDismissalCompletesTheSheet() {
  QrScannerController controller(new FakeFrameSource);
  BoolValueNotifier validating;
  TextValueNotifier status;
  QrScannerSheetOps ops;
  auto task = showQRScannerSheet(
      _window->page, &controller, &validating, {}, [&](QrScannerSheetOps o) { ops = std::move(o); },
      &status, nullptr, nullptr, nullptr);
  QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
  // The key goes to whichever widget has the focus, as a real key press would, so this also needs
  // the sheet to have taken the focus.
  QWidget* focused = QApplication::focusWidget();
  QVERIFY(focused);
  QTest::keyClick(focused, Qt::Key_Escape);
  // ops.close() has not been called yet, so the task can only have finished through the Escape
  // key.
  QVERIFY(waitForTask(std::move(task), 3000));
  ops.close();  // harmless once the sheet has gone
}

TELLUMO_TEST_MAIN(TestQrScanner)
#include "test_qr_scanner.moc"
