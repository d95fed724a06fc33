/*
 * Checks how a picked picture is turned into the file that is handed on, and how picks from the
 * gallery, the camera and a test handler end. The preparation tests write a source file into the
 * shared temporary folder, run it through ImagePicker::prepare, then read the result back from
 * disk to check size, format and pixels. The pick tests start an asynchronous task and wait for
 * it, with a fake plugin host answering the file dialog or a fake camera feeding the capture
 * dialog. Fake camera and handler are process-wide hooks, so a test installs them before it picks
 * and cleanup removes them again.
 */
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "support/test_main.h"

#include "shared/services/image_picker.h"
#include "shared/widgets/camera_capture_dialog.h"
#include "shared/widgets/qr_scanner/qr_camera_frame_source.h"
#include "shared/widgets/qr_scanner/qr_frame_source.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"

using namespace tellumo::app;

namespace {

// Plays one picture as soon as it is started, or reports that it cannot open.
class PickerTestCamera final : public QrFrameSource {
 public:
  // A non-empty failure text decides the outcome: the camera then reports it and the frame is not
  // sent, so a null image is enough for that case.
  PickerTestCamera(QImage frame, QString failure, QObject* parent)
      : QrFrameSource(parent), _frame(std::move(frame)), _failure(std::move(failure)) {}
  void start() override {
    _active = true;
    // The zero timer delivers the signal from the event loop, after start() has returned, so a
    // listener connected right after start() still hears it. With this object as the context,
    // deleting the camera first cancels the delivery.
    QTimer::singleShot(0, this, [this] {
      if (!_failure.isEmpty()) {
        emit failed(_failure);
      } else {
        emit frameReady(_frame);
      }
    });
  }
  // Stopping only clears the flag. An answer already queued by start() is still emitted as long as
  // the camera exists.
  void stop() override { _active = false; }
  bool isActive() const override { return _active; }

 private:
  QImage _frame;
  QString _failure;
  bool _active = false;
};

// Builds a picture whose top-left quarter is red and whose rest is blue or fully transparent. The
// quarter scales with the picture, so a test can tell from one pixel whether the content survived
// resizing and which background it got.
QImage pickerTestPicture(int width, int height, bool transparent = false) {
  QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(transparent ? Qt::transparent : QColor(30, 120, 200));
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 40, 40));
  return image;
}

QImage pickerReadBack(const QString& path, QByteArray* format = nullptr) {
  QImageReader reader(path);
  // The format has to be asked for before read(): once the image has been read, QImageReader may
  // report an empty format.
  if (format) *format = reader.format();
  return reader.read();
}

}  // namespace

// One instance, and so one _folder, serves all the test functions. Each function uses its own file
// names there; only rows of the same data-driven test write over each other's source file.
class TestImagePicker : public QObject {
  Q_OBJECT

 private slots:
  // A failure here makes Qt Test skip the test function, so no test goes on with paths in a folder
  // that was not created.
  void init() { QVERIFY(_folder.isValid()); }
  // Runs after each test function and data row, also after a failed one. Without it a fake camera
  // or handler, some of which capture local variables by reference, would still be installed in
  // the next test.
  void cleanup() {
    ImagePicker::setHandlerForTesting(nullptr);
    ImagePicker::setCameraForTesting(nullptr);
  }

  // The expected sizes follow from one scale factor for both sides, the smaller of the two limits.
  // For 1000 x 4000 in a 1920 box it is 1920 / 4000 = 0.48, which gives 480 x 1920. A factor above
  // 1 is not applied, so 200 x 100 stays as it is.
  void prepare_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("reencoded");
    // 0 for a limit means none.
    QTest::newRow("wide picture fits the box")
        << QSize(3000, 1500) << 1024 << 1024 << 85 << QSize(1024, 512) << true;
    QTest::newRow("tall picture fits the box")
        << QSize(1000, 4000) << 1920 << 1920 << 85 << QSize(480, 1920) << true;
    QTest::newRow("small picture is not enlarged")
        << QSize(200, 100) << 1024 << 1024 << 85 << QSize(200, 100) << true;
    // Quality 100 alone does not force a new file, but a limit does: 800 wide against 400 halves
    // both sides, and the missing height limit plays no part.
    QTest::newRow("only a width limit")
        << QSize(800, 600) << 400 << 0 << 100 << QSize(400, 300) << true;
    QTest::newRow("quality alone re-encodes")
        << QSize(300, 200) << 0 << 0 << 90 << QSize(300, 200) << true;
    // With no limit and quality 100 there is nothing to change, so the result has to be the
    // original path itself and not a copy.
    QTest::newRow("nothing asked keeps the file")
        << QSize(300, 200) << 0 << 0 << 100 << QSize(300, 200) << false;
  }
  void prepare() {
    QFETCH(QSize, source);
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(int, quality);
    QFETCH(QSize, expected);
    QFETCH(bool, reencoded);
    const QString original = _folder.filePath("source.png");
    QVERIFY(pickerTestPicture(source.width(), source.height()).save(original));
    ImagePickOptions options;
    // A 0 from the table leaves the option unset. Passing it on would ask for a limit of zero
    // pixels instead of no limit.
    if (maxWidth > 0) options.maxWidth = maxWidth;
    if (maxHeight > 0) options.maxHeight = maxHeight;
    options.quality = quality;

    const ImagePickResult result = ImagePicker::prepare(original, options);
    QVERIFY2(result.picked(), qPrintable(result.error));
    QVERIFY(!result.failed());
    // The paths differ exactly when a copy was written, so this one comparison covers both the
    // re-encoded rows and the row that keeps its file.
    QCOMPARE(result.path != original, reencoded);
    // A copy keeps the file's name and its format (Qt writes PNG).
    QCOMPARE(QFileInfo(result.path).fileName(), QStringLiteral("source.png"));
    QByteArray format;
    const QImage back = pickerReadBack(result.path, &format);
    QCOMPARE(back.size(), expected);
    QCOMPARE(format, QByteArray("png"));
    // The picture itself survives: its top-left quarter is still red.
    const QColor corner = back.pixelColor(2, 2);
    // Loose bounds leave room for scaling and colour rounding, yet still tell the red quarter
    // (220, 40, 40) from the blue rest (30, 120, 200), which misses both of them. The point (2, 2)
    // lies inside the red part even in the smallest result, where that part is 100 x 50.
    QVERIFY2(corner.red() > 180 && corner.blue() < 80, qPrintable(corner.name()));
  }

  void qualityChangesTheFile() {
    // A JPEG stays a JPEG, whose size follows the quality.
    const QString original = _folder.filePath("noise.jpg");
    // Neighbouring pixels differ strongly, which compresses badly, so the quality setting has a
    // large effect on the file size. A flat picture could come out almost equally small at both
    // settings.
    QImage noise(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
      for (int x = 0; x < noise.width(); ++x)
        noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    }
    QVERIFY(noise.save(original, "JPEG", 100));
    const ImagePickResult low = ImagePicker::prepare(original, {std::nullopt, std::nullopt, 30});
    const ImagePickResult high = ImagePicker::prepare(original, {std::nullopt, std::nullopt, 95});
    QVERIFY(low.picked() && high.picked());
    // Asking for at least a quarter less, and not just for any difference, shows that the quality
    // value really reached the encoder.
    QVERIFY2(QFileInfo(low.path).size() < QFileInfo(high.path).size() * 3 / 4,
             qPrintable(QStringLiteral("%1 vs %2")
                            .arg(QFileInfo(low.path).size())
                            .arg(QFileInfo(high.path).size())));
  }

  void transparencyStaysInPngAndBecomesWhiteInJpeg() {
    const QString original = _folder.filePath("clear.png");
    QVERIFY(pickerTestPicture(200, 200, true).save(original));
    const ImagePickResult png = ImagePicker::prepare(original, {1024, 1024, 85});
    QVERIFY(png.picked());
    // The point (150, 150) is outside the red quarter, which ends at 100, so it shows the
    // transparent background.
    QCOMPARE(pickerReadBack(png.path).pixelColor(150, 150).alpha(), 0);

    // Qt reads SVG but does not write it: the copy is a JPEG, and JPEG has no transparency.
    const QString vector = _folder.filePath("clear.svg");
    QFile file(vector);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
        "<rect width=\"100\" height=\"100\" fill=\"#dc2828\"/></svg>");
    // Closing flushes the buffered bytes to disk. prepare() opens the file by its path and could
    // otherwise find it empty or cut short.
    file.close();
    const ImagePickResult jpeg = ImagePicker::prepare(vector, {1024, 1024, 85});
    QVERIFY2(jpeg.picked(), qPrintable(jpeg.error));
    QByteArray format;
    const QColor seeThrough = pickerReadBack(jpeg.path, &format).pixelColor(150, 150);
    QCOMPARE(format, QByteArray("jpeg"));
    // JPEG is lossy, so white is tested as a lightness above 240 and not as an exact value.
    // Transparent pixels flattened onto black would come out near 0.
    QVERIFY2(seeThrough.lightness() > 240, qPrintable(seeThrough.name()));
  }

  void unwritableFormatsBecomeJpeg() {
    // A 1 x 1 GIF: Qt reads GIF but cannot write it. Named ".gif" the JPEG would go out typed as
    // a GIF, so the copy is named ".jpg".
    const QString gif = _folder.filePath("dot.gif");
    QFile file(gif);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QByteArray::fromHex("47494638396101000100800000ff000000000021f90401000000002c0000"
                            "0000010001000002024401003b"));
    file.close();
    const ImagePickResult result = ImagePicker::prepare(gif, {512, 512, 85});
    QVERIFY2(result.picked(), qPrintable(result.error));
    QCOMPARE(QFileInfo(result.path).fileName(), QStringLiteral("dot.jpg"));
    QByteArray format;
    // A null image would mean that the copy cannot be decoded. The format check after it reads the
    // content, so it also notices a file that only got the new name.
    QVERIFY(!pickerReadBack(result.path, &format).isNull());
    QCOMPARE(format, QByteArray("jpeg"));
  }

  // Copies keep the name of their source, so two sources named "same.png" need separate places.
  // Both are prepared before either is read back; if the second had replaced the first, the sizes
  // 300 x 200 and 100 x 400 would give it away.
  void copiesOfSameNamedFilesStayApart() {
    QTemporaryDir other;
    const QString first = _folder.filePath("same.png");
    const QString second = other.filePath("same.png");
    QVERIFY(pickerTestPicture(300, 200).save(first));
    QVERIFY(pickerTestPicture(100, 400).save(second));
    const ImagePickResult a = ImagePicker::prepare(first, {1024, 1024, 85});
    const ImagePickResult b = ImagePicker::prepare(second, {1024, 1024, 85});
    QVERIFY(a.picked() && b.picked());
    QVERIFY(a.path != b.path);
    QCOMPARE(pickerReadBack(a.path).size(), QSize(300, 200));
    QCOMPARE(pickerReadBack(b.path).size(), QSize(100, 400));
  }

  // Quality 100 without limits takes the path that keeps the file, 85 the one that writes a copy.
  // Both have to notice that the content is no picture, although the name ends in ".jpg".
  void notAPictureFails_data() {
    QTest::addColumn<int>("quality");
    QTest::newRow("kept as it is") << 100;
    QTest::newRow("re-encoded") << 85;
  }
  void notAPictureFails() {
    QFETCH(int, quality);
    const QString path = _folder.filePath("notes.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    const ImagePickResult result =
        ImagePicker::prepare(path, {std::nullopt, std::nullopt, quality});
    QVERIFY(!result.picked());
    QVERIFY(result.failed());
  }

  void galleryGoesThroughTheFileDialog() {
    tellumo::test::FakePluginHost host;
    const QString original = _folder.filePath("gallery.png");
    QVERIFY(pickerTestPicture(2000, 1000).save(original));
    // The fake host gives its queued answers in order: the first pick gets the file, the second
    // gets no path, which stands for a cancelled dialog.
    host.queueOpenFile(original);
    host.queueOpenFile(std::nullopt);

    auto picked =
        tellumo::test::waitForTask(ImagePicker::pickImage(ImageSource::gallery, {1024, 1024, 85}));
    QVERIFY(picked);
    QVERIFY2(picked->picked(), qPrintable(picked->error));
    QCOMPARE(pickerReadBack(picked->path).size(), QSize(1024, 512));
    // The calls are read before the second pick starts, so exactly one is expected.
    const auto calls = host.callsOn("tellumo/file_selector");
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].method, std::string("openFile"));
    const tellumo::Json& group = calls[0].arguments["acceptedTypeGroups"][0];
    QVERIFY(group["extensions"].dump().find("png") != std::string::npos);

    // A cancelled dialog is neither a picture nor a failure.
    auto cancelled = tellumo::test::waitForTask(ImagePicker::pickImage(ImageSource::gallery));
    QVERIFY(cancelled);
    QVERIFY(!cancelled->picked());
    QVERIFY(!cancelled->failed());
  }

  void cameraTakesTheShownFrame() {
    // The fake camera also makes cameraAvailable() answer true, so this test does not depend on
    // the machine having a camera.
    ImagePicker::setCameraForTesting([](QObject* parent) {
      return new PickerTestCamera(pickerTestPicture(1280, 720), {}, parent);
    });
    QVERIFY(ImagePicker::cameraAvailable());
    // The dialog is worked from a timer while the wait runs the event loop.
    actOnDialog([](CameraCaptureDialog* dialog) {
      // The dialog can be visible before the first frame has arrived. Answering false keeps the
      // timer polling until there is a frame to take.
      if (!dialog->hasFrame()) return false;
      dialog->takePhoto();
      return true;
    });
    auto task = ImagePicker::pickImage(ImageSource::camera, {640, 640, 85});
    auto picked = tellumo::test::waitForTask(std::move(task));
    QVERIFY(picked);
    QVERIFY2(picked->picked(), qPrintable(picked->error));
    // 1280 x 720 in a 640 box is halved to 640 x 360, so a camera picture goes through the same
    // size limits as a file.
    QCOMPARE(pickerReadBack(picked->path).size(), QSize(640, 360));
  }

  void cameraCancelAndFailure() {
    ImagePicker::setCameraForTesting([](QObject* parent) {
      return new PickerTestCamera(pickerTestPicture(64, 64), {}, parent);
    });
    actOnDialog([](CameraCaptureDialog* dialog) {
      QTest::keyClick(dialog, Qt::Key_Escape);
      return true;
    });
    auto task = ImagePicker::pickImage(ImageSource::camera);
    auto cancelled = tellumo::test::waitForTask(std::move(task));
    QVERIFY(cancelled);
    QVERIFY(!cancelled->picked() && !cancelled->failed());
    // The closed dialog may vanish only after the task has finished. Waiting for that keeps it
    // apart from the dialog of the next pick.
    QTRY_VERIFY(findDialog() == nullptr);

    ImagePicker::setCameraForTesting([](QObject* parent) {
      return new PickerTestCamera({}, QStringLiteral("Camera is busy"), parent);
    });
    // Nothing works the dialog this time: the failure signal alone has to end the pick, and its
    // text has to arrive unchanged in the result.
    auto failed = tellumo::test::waitForTask(ImagePicker::pickImage(ImageSource::camera));
    QVERIFY(failed);
    QCOMPARE(failed->error, QStringLiteral("Camera is busy"));
  }

  void noCameraIsAFailure() {
    // No fake camera is installed here, so the outcome depends on the hardware and the test only
    // makes sense without a camera.
    if (QrCameraFrameSource::cameraPresent()) QSKIP("this machine has a camera");
    QVERIFY(!ImagePicker::cameraAvailable());
    auto result = tellumo::test::waitForTask(ImagePicker::pickImage(ImageSource::camera));
    QVERIFY(result);
    QVERIFY(result->failed());
    QVERIFY(findDialog() == nullptr);
  }

  void handlerAnswersEveryPick() {
    // Starts as the other source, so the comparison at the end can only hold if the handler was
    // called with the source of the pick.
    ImageSource seen = ImageSource::gallery;
    ImagePicker::setHandlerForTesting([&](ImageSource source, ImagePickOptions options) {
      seen = source;
      return ImagePickResult{QStringLiteral("/tmp/x-%1.jpg").arg(options.quality), {}};
    });
    auto result = tellumo::test::waitForTask(
        ImagePicker::pickImage(ImageSource::camera, {std::nullopt, std::nullopt, 70}));
    QVERIFY(result);
    QCOMPARE(result->path, QStringLiteral("/tmp/x-70.jpg"));
    QCOMPARE(seen, ImageSource::camera);
  }

 private:
  // Calls `act` on the shown camera dialog every few milliseconds until it answers true.
  void actOnDialog(std::function<bool(CameraCaptureDialog*)> act) {
    // Must be set up before the pick is awaited, because the test function gets no control back
    // while it waits. The timer belongs to the test object and goes on polling until `act` answers
    // true, even into later tests.
    auto* timer = new QTimer(this);
    timer->setInterval(5);
    // The timer owns the lambda that is running, so it is removed with deleteLater() and not
    // deleted on the spot.
    connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
      CameraCaptureDialog* dialog = findDialog();
      if (dialog != nullptr && act(dialog)) timer->deleteLater();
    });
    timer->start();
  }

  static CameraCaptureDialog* findDialog() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
      // Hidden dialogs are passed over, as a closed one can stay among the top-level widgets until
      // it is destroyed.
      if (auto* dialog = qobject_cast<CameraCaptureDialog*>(window);
          dialog && dialog->isVisible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  QTemporaryDir _folder;
};

TELLUMO_TEST_MAIN(TestImagePicker)
#include "test_image_picker.moc"
