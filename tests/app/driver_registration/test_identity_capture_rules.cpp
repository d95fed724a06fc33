/*
 * Pins down the small calculations behind the identity capture by feeding them fixed inputs and
 * comparing exact results. Qt Test runs each private slot; where a slot has a partner ending in
 * _data, the partner fills a table first and the slot then runs once per row, fetching its columns
 * by name and type. The pictures are made in memory, and the class holds no fields, so no slot
 * depends on another having run before it.
 */
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/face_oval_painter.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "shared/services/gemini_document_detector.h"

using namespace tellumo::app;

namespace {

// The format has to be passed along because a QBuffer has no file name from which QImage could
// tell it.
QByteArray rulesPicture(int width, int height, const char* format = "png") {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace

// The identity capture's rules: the card crop, the picture for the presence check, the answer
// rule and prompts, the mirrored selfie's name, the confidence text and the camera retries.
class TestIdentityCaptureRules : public QObject {
  Q_OBJECT

 private slots:
  void cropTakesTheCardFrame_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("4000 x 3000") << QSize(4000, 3000) << QRect(500, 555, 3000, 1890);
    // The width is 3/4 of 1920 = 1440, and 1440 x 0.63 = 907.2 gives 907. The top is then (1080 -
    // 907) / 2 = 86.5, which becomes 87; taking the unrounded 907.2 would give 86.4 and so 86.
    QTest::newRow("1920 x 1080, halves away from zero")
        << QSize(1920, 1080) << QRect(240, 87, 1440, 907);
    QTest::newRow("3000 x 4000 upright") << QSize(3000, 4000) << QRect(375, 1291, 2250, 1418);
    // 3/4 of the width is 750, and 750 x 0.63 = 472.5 is more than the 400 pixels available. The
    // null QRect stands for "no crop expected".
    QTest::newRow("lower than the frame") << QSize(1000, 400) << QRect();
    QTest::newRow("too small to keep 10 pixels") << QSize(8, 8) << QRect();
  }
  void cropTakesTheCardFrame() {
    QFETCH(QSize, picture);
    QFETCH(QRect, expected);
    const std::optional<QRect> crop = documentCropRect(picture);
    if (expected.isNull()) {
      QVERIFY(!crop);
      return;
    }
    // QVERIFY leaves the slot when it fails, so the empty optional is never dereferenced below.
    QVERIFY(crop);
    QCOMPARE(*crop, expected);
  }

  void resizeBringsTheShorterSideTo512_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("sent");
    QTest::addColumn<bool>("unchanged");
    // Unchanged means the same bytes, still PNG, not merely the same size.
    QTest::newRow("400 x 300 stays") << QSize(400, 300) << QSize(400, 300) << true;
    // The scale is 512 / 3000, so the longer side becomes 4000 x 512 / 3000 = 682.67, rounded to
    // 683.
    QTest::newRow("4000 x 3000") << QSize(4000, 3000) << QSize(683, 512) << false;
    QTest::newRow("1280 x 720") << QSize(1280, 720) << QSize(910, 512) << false;
    // A short side of 300 is enlarged here but left alone in the 400 x 300 row, so the shorter
    // side alone doesn't decide whether a picture stays as it is.
    QTest::newRow("300 x 1000 grows") << QSize(300, 1000) << QSize(512, 1707) << false;
  }
  void resizeBringsTheShorterSideTo512() {
    QFETCH(QSize, picture);
    QFETCH(QSize, sent);
    QFETCH(bool, unchanged);
    const QByteArray input = rulesPicture(picture.width(), picture.height());
    const QByteArray output = GeminiDocumentDetector::_resizeForApi(input);
    if (unchanged) {
      QCOMPARE(output, input);
      return;
    }
    QBuffer buffer;
    // The data must be set before opening, as QBuffer ignores setData while it is open.
    buffer.setData(output);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), sent);
  }

  void undecodableBytesGoUnchanged() {
    const QByteArray junk("not a picture at all");
    QCOMPARE(GeminiDocumentDetector::_resizeForApi(junk), junk);
  }

  void answerRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("upper case with white space") << " YES\n" << true;
    QTest::newRow("mixed case") << "Yes" << true;
    // White space around the word and its case are ignored, but the rest must be exactly "yes"; a
    // prefix match would wrongly accept this row and the next.
    QTest::newRow("full stop") << "yes." << false;
    QTest::newRow("more words") << "yes it is" << false;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("empty") << "" << false;
  }
  void answerRule() {
    QFETCH(QString, text);
    QFETCH(bool, yes);
    QCOMPARE(GeminiDocumentDetector::answerIsYes(text), yes);
  }

  void documentDescriptions_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("id_front") << "id_front"
                              << "government-issued ID card (front side)";
    QTest::newRow("id_back") << "id_back"
                             << "government-issued ID card (back side)";
    QTest::newRow("license_front") << "license_front"
                                   << "driver's license (front side)";
    QTest::newRow("license_back") << "license_back"
                                  << "driver's license (back side)";
    // The passport has no wording of its own and no side; it gets the general description.
    QTest::newRow("passport") << "passport"
                              << "identification document";
  }
  void documentDescriptions() {
    QFETCH(QString, kind);
    QFETCH(QString, description);
    QCOMPARE(GeminiDocumentDetector::_getDocDescription(kind), description);
    // The comparison is exact, down to the space between the question mark and the line break.
    QCOMPARE(GeminiDocumentDetector::documentPrompt(kind),
             "Look at this camera image. Is there a " + description +
                 " clearly visible and positioned within the center area of the image? \n"
                 "Answer ONLY \"yes\" or \"no\". Nothing else.");
  }

  void facePromptHasItsNineLines() {
    // split keeps empty parts by default, so the blank line at index 6 counts towards the nine.
    const QStringList lines = GeminiDocumentDetector::facePrompt().split('\n');
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.at(6), QString());
    QVERIFY(!GeminiDocumentDetector::facePrompt().endsWith('\n'));
    QCOMPARE(lines.at(8), QString("Answer ONLY \"yes\" or \"no\". Nothing else."));
  }

  void flippedNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("flipped");
    QTest::newRow("plain") << "/tmp/c/CAP_1.jpg"
                           << "/tmp/c/CAP_1_flipped.jpg";
    QTest::newRow("folder named .jpg") << "/tmp/a.jpg/CAP_2.jpg"
                                       << "/tmp/a.jpg/CAP_2_flipped.jpg";
    // Only the last .jpg gives way to the suffix; replacing every match would also alter the first
    // one, or the folder in the row above.
    QTest::newRow("two .jpg in the name") << "/t/x.jpg.jpg"
                                          << "/t/x.jpg_flipped.jpg";
    // Without .jpg the result equals the input, so it doesn't name a second file.
    QTest::newRow("no .jpg") << "/tmp/c/CAP_3.png"
                             << "/tmp/c/CAP_3.png";
  }
  void flippedNames() {
    QFETCH(QString, path);
    QFETCH(QString, flipped);
    QCOMPARE(flippedSelfiePath(path), flipped);
  }

  void confidenceIsCutNotRounded_data() {
    QTest::addColumn<double>("confidence");
    QTest::addColumn<QString>("text");
    // 87.6 is cut to 87, where rounding would show 88; likewise 0.999 must not appear as 100%.
    QTest::newRow("0.876") << 0.876 << "87%";
    QTest::newRow("0.999") << 0.999 << "99%";
    QTest::newRow("1") << 1.0 << "100%";
  }
  void confidenceIsCutNotRounded() {
    QFETCH(double, confidence);
    QFETCH(QString, text);
    QCOMPARE(confidencePercent(confidence), text);
  }

  void cameraRetriesBackOff() {
    QList<int> delays;
    for (int failures = 1; failures <= 7; ++failures) {
      delays << cameraRetryDelayMs(failures, 2000, 30000);
    }
    // The delay doubles from 2000 with each failure, counted from 1. The fifth would be 2000 x 16
    // = 32000, so the limit of 30000 applies from there on.
    QCOMPARE(delays, QList<int>({2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  }

  void rippleRings() {
    QCOMPARE(FaceOvalPainter::rippleStage(0.0, 0), 0.0);
    QCOMPARE(FaceOvalPainter::rippleStage(0.5, 0), 0.75);
    QCOMPARE(FaceOvalPainter::rippleStage(0.5, 1), 0.25);
    // Rings 0 and 1 stand at 0.75 and 0.25, so another step of 0.5 would give -0.25; the stage
    // stops at 0. QCOMPARE's tolerance for doubles is relative, so an expected 0.0 has to be met
    // exactly.
    QCOMPARE(FaceOvalPainter::rippleStage(0.5, 2), 0.0);
    QCOMPARE(FaceOvalPainter::rippleStage(1.0, 0), 1.0);
    QCOMPARE(FaceOvalPainter::rippleAlpha(0.25), 86);  // 0.75 x 0.45 x 255 = 86.06
    QCOMPARE(FaceOvalPainter::rippleAlpha(1.0), 0);
  }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included below, after the
// full definition it needs.
TELLUMO_TEST_MAIN(TestIdentityCaptureRules)
#include "test_identity_capture_rules.moc"
