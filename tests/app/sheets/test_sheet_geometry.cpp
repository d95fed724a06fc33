/*
 * Checks the side sheet's panel rectangle as plain arithmetic, with no widget or window created.
 * Each data function fills a table of rows, and Qt Test runs the test function of the same name
 * once per row, in fresh input each time. One table varies the window, the mode and the content
 * height; the other holds the window at 1400 x 900 and varies the caller's height limit.
 */
#include "support/test_main.h"
#include <QTest>

#include "shared/widgets/quillon_bottom_sheet_geometry.h"

using namespace tellumo::app;

// The side sheet's panel rectangle for a window size, normal and maximised.
class TestSheetGeometry : public QObject {
  Q_OBJECT

 private slots:
  void panelRect_data();
  void panelRect();
  void heightLimit_data();
  void heightLimit();
};

void TestSheetGeometry::panelRect_data() {
  // The values streamed into a row must match these column types exactly, so a double column needs
  // 300.0, not 300.
  QTest::addColumn<QSizeF>("window");
  QTest::addColumn<bool>("maximized");
  QTest::addColumn<double>("natural");
  QTest::addColumn<double>("width");
  QTest::addColumn<double>("height");

  // 0.32 x 1400 = 448 and 0.48 x 1400 = 672: both upper bounds hold at the minimum window.
  QTest::newRow("minimum window, short content")
      << QSizeF(1400, 900) << false << 300.0 << 420.0 << 300.0;
  QTest::newRow("minimum window, tall content capped at 85%")
      << QSizeF(1400, 900) << false << 2000.0 << 420.0 << 765.0;
  // Maximised height comes from the window alone: 900 less 12 above and 12 below is 876.
  QTest::newRow("minimum window, maximised ignores content")
      << QSizeF(1400, 900) << true << 100.0 << 640.0 << 876.0;
  // Between the bounds the share of the width applies.
  QTest::newRow("1000 wide") << QSizeF(1000, 700) << false << 200.0 << 320.0 << 200.0;
  QTest::newRow("1000 wide, maximised") << QSizeF(1000, 700) << true << 200.0 << 480.0 << 676.0;
  // Lower bounds: below 937.5 (normal) and 750 (maximised) wide.
  QTest::newRow("900 wide, normal lower bound")
      << QSizeF(900, 600) << false << 100.0 << 300.0 << 100.0;
  QTest::newRow("760 wide, maximised share") << QSizeF(760, 600) << true << 100.0 << 364.8 << 576.0;
  // 0.48 x 700 = 336, raised to 360.
  QTest::newRow("700 wide, maximised lower bound")
      << QSizeF(700, 600) << true << 100.0 << 360.0 << 576.0;
  // 0.48 x 2560 = 1228.8, cut to 640.
  QTest::newRow("2560 wide, maximised upper bound")
      << QSizeF(2560, 1440) << true << 100.0 << 640.0 << 1416.0;
}

void TestSheetGeometry::panelRect() {
  QFETCH(QSizeF, window);
  QFETCH(bool, maximized);
  QFETCH(double, natural);
  QFETCH(double, width);
  QFETCH(double, height);

  sheet_geometry::PanelInput input;
  input.window = window;
  input.maximized = maximized;
  input.naturalHeight = natural;
  const QRectF r = sheet_geometry::panelRect(input);
  QCOMPARE(r.width(), width);
  QCOMPARE(r.height(), height);
  // 12 from the right edge, centred between the outer insets of 8 above and below.
  QCOMPARE(r.right(), window.width() - 12);
  // With the 876 high panel in a 900 high window, top is 12 and bottom 888, so both sides give 4.
  QCOMPARE(r.top() - 8, window.height() - 8 - r.bottom());
}

void TestSheetGeometry::heightLimit_data() {
  // A QVariant column lets a row say "no limit" with an invalid value, which a double could not
  // express.
  QTest::addColumn<QVariant>("maxHeight");
  QTest::addColumn<bool>("maximized");
  QTest::addColumn<double>("height");

  QTest::newRow("no maxHeight: 85% of 900") << QVariant() << false << 765.0;
  QTest::newRow("larger maxHeight is cut to 85%") << QVariant(1200.0) << false << 765.0;
  QTest::newRow("smaller maxHeight applies") << QVariant(400.0) << false << 400.0;
  QTest::newRow("maximised ignores maxHeight") << QVariant(400.0) << true << 876.0;
}

void TestSheetGeometry::heightLimit() {
  QFETCH(QVariant, maxHeight);
  QFETCH(bool, maximized);
  QFETCH(double, height);

  sheet_geometry::PanelInput input;
  input.window = QSizeF(1400, 900);
  input.maximized = maximized;
  input.naturalHeight = 5000;  // content that wants more than any limit
  // For the row without a limit the field is left untouched, so the default of PanelInput is
  // tested too.
  if (maxHeight.isValid()) input.maxHeight = maxHeight.toDouble();
  QCOMPARE(sheet_geometry::panelRect(input).height(), height);
}

TELLUMO_TEST_GUILESS_MAIN(TestSheetGeometry)
#include "test_sheet_geometry.moc"
