// The auction pill's text lines put together from glyphs looked up once: the same pixels and
// widths as shaped text, in every scale a pill is drawn at; and the countdown part inside the
// area the map keeps of it.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_maps_page/auction_pill_painter.h"

using namespace tellumo::app;

namespace {

QFont pillTextFont(int pixelSize, int weight) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// A line drawn as a pill draws it: antialiased, scaled about the pill's centre.
QImage pillTextImage(const QFont& font, const QString& text, double scale, bool composed) {
  QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(80.3, 20.7);
  painter.scale(scale, scale);
  QColor faint(Qt::black);
  faint.setAlphaF(0.54f);
  painter.setPen(faint);
  const QRectF rect(-61.25, -6.4, 122.5, QFontMetricsF(font).height());
  if (composed) {
    drawPillLineText(painter, rect, font, text);
  } else {
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, text);
  }
  return image;
}

}  // namespace

class TestMovexaPillText final : public QObject {
  Q_OBJECT

 private slots:
  void linesDrawAsShapedText_data();
  void linesDrawAsShapedText();
  void countdownStaysInsideItsArea_data();
  void countdownStaysInsideItsArea();
};

void TestMovexaPillText::linesDrawAsShapedText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("weight");
  QTest::addColumn<double>("scale");
  const QStringList texts{"59s · 0x",      "1m 1s · 3x", "25h 59m 59s · 12x", "Expired · 7x",
                          // Letters a font may kern or join, and characters past the table:
                          // shaped as before.
                          "AVATAR Wo To", "office ﬁ", "Läuft ab · 3×", "€ 1.234,50"};
  for (const QString& text : texts) {
    for (const double scale : {1.0, 0.83, 0.61}) {
      QTest::addRow("%s at %.2f", qPrintable(text), scale) << text << 500 << scale;
    }
  }
  QTest::newRow("own bid weight") << QString("$1,234.50") << 600 << 0.9;
}

void TestMovexaPillText::linesDrawAsShapedText() {
  QFETCH(QString, text);
  QFETCH(int, weight);
  QFETCH(double, scale);
  const QFont font = pillTextFont(9, weight);
  QCOMPARE(pillLineAdvance(font, text), QFontMetricsF(font).horizontalAdvance(text));
  const QImage shaped = pillTextImage(font, text, scale, false);
  QVERIFY(shaped != QImage(shaped.size(), shaped.format()));
  // Twice: the second time the glyphs come from the kept table.
  for (int pass = 0; pass < 2; ++pass) {
    const QImage composed = pillTextImage(font, text, scale, true);
    QVERIFY2(composed == shaped, qPrintable(QString("pass %1").arg(pass)));
  }
}

void TestMovexaPillText::countdownStaysInsideItsArea_data() {
  QTest::addColumn<QString>("amount");
  QTest::addColumn<QString>("countdown");
  QTest::addColumn<int>("bids");
  QTest::newRow("short") << "$80.00" << "59s" << 0;
  QTest::newRow("long, scaled down") << "$1,234,567.89" << "25h 59m 59s" << 123;
  QTest::newRow("expired") << "$4,000.00" << "Expired" << 7;
}

void TestMovexaPillText::countdownStaysInsideItsArea() {
  QFETCH(QString, amount);
  QFETCH(QString, countdown);
  QFETCH(int, bids);
  AuctionPill pill;
  pill.amount = amount;
  pill.countdown = countdown;
  pill.bids = bids;
  const QSizeF box(80, 50);
  // The box in the middle of room all around it.
  QImage image(200, 170, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QPointF at(60, 60);
  {
    QPainter painter(&image);
    paintAuctionPillCountdown(painter, QRectF(at, box), pill);
  }
  const QRectF area = auctionPillCountdownArea(box).translated(at);
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      ++drawn;
      QVERIFY2(area.contains(QRectF(x, y, 1, 1)), qPrintable(QString("%1,%2").arg(x).arg(y)));
    }
  }
  QVERIFY(drawn > 20);
}

TELLUMO_TEST_MAIN(TestMovexaPillText)
#include "test_movexa_pill_text.moc"
