/*
 * Renders icon glyphs into off-screen images and judges them by their pixels: ink stays close to
 * the requested box, the None glyph and a zero-width box leave the image untouched, and a QIcon
 * yields the same pixels as direct painting. Data slots feed glyphs as plain ints, which the test
 * slots cast back to the enum before painting. The drawing helper starts from a transparent image,
 * so non-zero alpha means ink. Images are compared in one premultiplied format, because QImage
 * equality also takes the format into account.
 */
#include "support/test_main.h"
#include <QtTest>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "shared/widgets/quillon_icons.h"

using namespace tellumo::app;

namespace {

// The data loop visits each integer from Check to Paintbrush, so an enumerator whose value lies
// outside that range gets no row.
constexpr int kFirstGlyph = static_cast<int>(QuillonGlyph::Check);
constexpr int kLastGlyph = static_cast<int>(QuillonGlyph::Paintbrush);

QImage blank(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory. Without the fill, untouched pixels could pass for ink
  // and two blanks could differ.
  image.fill(Qt::transparent);
  return image;
}

QImage painted(QuillonGlyph glyph, int side, const QRectF& box, const QColor& color,
               double strokeWidth) {
  QImage image = blank(side);
  QPainter painter(&image);
  paintQuillonGlyph(painter, glyph, box, color, strokeWidth);
  return image;
}

}  // namespace

class TestQuillonIcons : public QObject {
  Q_OBJECT

 private slots:
  void everyGlyphDrawsInsideItsBox_data();
  void everyGlyphDrawsInsideItsBox();
  void noneAndEmptyBoxDrawNothing();
  void iconPixmapMatchesPaintedGlyph_data();
  void iconPixmapMatchesPaintedGlyph();
};

void TestQuillonIcons::everyGlyphDrawsInsideItsBox_data() {
  QTest::addColumn<int>("glyph");
  QTest::addColumn<double>("strokeWidth");
  for (int g = kFirstGlyph; g <= kLastGlyph; ++g) {
    // A stroke reaches half its width to either side of its path, so 3.0 presses hardest on the
    // box edge.
    for (double width : {1.0, kQuillonGlyphStroke, 3.0}) {
      QTest::addRow("glyph %d at %.1f", g, width) << g << width;
    }
  }
}

void TestQuillonIcons::everyGlyphDrawsInsideItsBox() {
  QFETCH(int, glyph);
  QFETCH(double, strokeWidth);
  // An off-centre, non-square box: the glyph must follow the box, not the image.
  const QRectF box(20, 12, 36, 30);
  const QImage image = painted(static_cast<QuillonGlyph>(glyph), 72, box, Qt::red, strokeWidth);
  // Anti-aliasing may tint the pixel row just past the box edge, never further.
  const QRect allowed = box.toAlignedRect().adjusted(-1, -1, 1, 1);
  int inside = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      QVERIFY2(allowed.contains(x, y), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
      ++inside;
    }
  }
  // A glyph is a visible mark, not a speck: well over a few dozen pixels at this size.
  QVERIFY2(inside > 60, qPrintable(QString::number(inside)));
}

void TestQuillonIcons::noneAndEmptyBoxDrawNothing() {
  QCOMPARE(painted(QuillonGlyph::None, 32, QRectF(0, 0, 32, 32), Qt::red, 2), blank(32));
  // Zero width with a height of 20 still counts as empty, even for a glyph that has a shape.
  QCOMPARE(painted(QuillonGlyph::Lock, 32, QRectF(4, 4, 0, 20), Qt::red, 2), blank(32));
  // The opposite case: a real glyph must leave ink. The conversion matters here, since a mere
  // difference in format would make the images unequal and let the check pass on an empty pixmap.
  QVERIFY(quillonIcon(QuillonGlyph::Car, Qt::red)
              .pixmap(24)
              .toImage()
              .convertToFormat(QImage::Format_ARGB32_Premultiplied) != blank(24));
}

void TestQuillonIcons::iconPixmapMatchesPaintedGlyph_data() {
  QTest::addColumn<int>("glyph");
  QTest::addColumn<int>("side");
  QTest::addColumn<double>("strokeWidth");
  // Filled glyphs carry their weight in their shape; only line glyphs must show the weight.
  QTest::addColumn<bool>("weightShows");
  QTest::newRow("car, sign-in weight") << int(QuillonGlyph::Car) << 22 << 1.8 << true;
  QTest::newRow("hand, heavy") << int(QuillonGlyph::Hand) << 20 << 3.0 << true;
  // This row carries the constant itself, so the default-weight branch at the end of the test runs
  // at least once.
  QTest::newRow("lock rotate, icon weight")
      << int(QuillonGlyph::LockRotate) << 22 << kQuillonIconStroke << true;
  QTest::newRow("chevron, small") << int(QuillonGlyph::ChevronRight) << 14 << 2.0 << true;
  QTest::newRow("shield check, large") << int(QuillonGlyph::ShieldCheck) << 48 << 1.8 << true;
  QTest::newRow("google mark") << int(QuillonGlyph::GoogleMark) << 20 << 1.8 << false;
  QTest::newRow("filled check") << int(QuillonGlyph::CheckCircleFilled) << 22 << 1.8 << false;
  QTest::newRow("filled lock") << int(QuillonGlyph::Lock) << 24 << 2.0 << false;
}

void TestQuillonIcons::iconPixmapMatchesPaintedGlyph() {
  QFETCH(int, glyph);
  QFETCH(int, side);
  QFETCH(double, strokeWidth);
  QFETCH(bool, weightShows);
  const auto g = static_cast<QuillonGlyph>(glyph);
  const QColor colour(30, 120, 200);
  const QRectF box(0, 0, side, side);
  const QImage fromIcon = quillonIcon(g, colour, strokeWidth)
                              .pixmap(side)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Checking the size first gives a clearer failure than the whole-image comparison when the
  // pixmap comes back at another scale.
  QCOMPARE(fromIcon.size(), QSize(side, side));
  QCOMPARE(fromIcon, painted(g, side, box, colour, strokeWidth));
  const QImage otherWeight = painted(g, side, box, colour, strokeWidth + 1.0);
  // Works in both directions: a line glyph must change when its stroke is 1.0 wider, and a filled
  // one must stay identical to the last pixel.
  QCOMPARE(fromIcon != otherWeight, weightShows);
  if (strokeWidth == kQuillonIconStroke) {
    // Without a weight the icon takes the outline weight.
    const QImage byDefault = quillonIcon(g, colour).pixmap(side).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(byDefault, fromIcon);
  }
}

TELLUMO_TEST_MAIN(TestQuillonIcons)
#include "test_quillon_icons.moc"
