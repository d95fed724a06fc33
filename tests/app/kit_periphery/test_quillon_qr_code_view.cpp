// The kit's QR code view: what it draws is read back by a real decoder as the text it was given.
#include <QTest>
#include "support/test_main.h"

#include "shared/widgets/qr_scanner/qr_decoder.h"
#include "shared/widgets/quillon_qr_code_view.h"

using namespace tellumo::app;

class TestQuillonQrCodeView final : public QObject {
  Q_OBJECT

 private slots:
  void drawnCodesReadBack_data();
  void drawnCodesReadBack();
  void nothingToDraw();
};

void TestQuillonQrCodeView::drawnCodesReadBack_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("modules");
  // Level L holds a six-digit code, and 17 bytes, in the smallest version.
  QTest::newRow("six digits") << "482913" << 200 << 21;
  QTest::newRow("leading zero kept") << "004217" << 120 << 21;
  QTest::newRow("utf-8 text") << QString("Abholung für Köln") << 200 << 25;
  QTest::newRow("longer text picks a larger version")
      << QString(R"({"order_id":"a81f-22c9","stop":"pickup","security_code":"739104"})") << 260
      << 33;
}

void TestQuillonQrCodeView::drawnCodesReadBack() {
  QFETCH(QString, text);
  QFETCH(int, size);
  QFETCH(int, modules);
  QuillonQrCodeView view(text, size);
  QVERIFY(view.isValid());
  QCOMPARE(view.moduleCount(), modules);
  const QImage grabbed = view.grab().toImage();
  QCOMPARE(grabbed.size(), QSize(size, size));
  // The margin is white.
  QCOMPARE(grabbed.pixelColor(QuillonQrCodeView::kMargin - 2, size / 2), QColor(Qt::white));
  for (const QImage& image : {grabbed, QuillonQrCodeView::render(text, size)}) {
    const std::optional<QrDetection> found = decodeQrCode(image);
    QVERIFY(found.has_value());
    QCOMPARE(found->text, text);
  }
  view.setData(QStringLiteral("739104"));
  const std::optional<QrDetection> changed = decodeQrCode(view.grab().toImage());
  QVERIFY(changed.has_value());
  QCOMPARE(changed->text, QStringLiteral("739104"));
}

void TestQuillonQrCodeView::nothingToDraw() {
  QuillonQrCodeView empty(QString(), 100);
  QVERIFY(!empty.isValid());
  QVERIFY(!decodeQrCode(empty.grab().toImage()).has_value());
  QVERIFY(QuillonQrCodeView::render(QString(), 100).isNull());
  // Beyond what a code can hold.
  QVERIFY(QuillonQrCodeView::render(QString(8000, QLatin1Char('x')), 100).isNull());
}

TELLUMO_TEST_MAIN(TestQuillonQrCodeView)
#include "test_quillon_qr_code_view.moc"
