/*
 * Checks how the bar chart turns values into bars, and how the period selector shortens and
 * reports its options. The chart averages long series into at most 50 bars, and heights, headline
 * and selection then work on those bars. Geometry is read through the chart's own rectangles,
 * which depend on its size, so the widgets are resized before anything is measured or tapped. Taps
 * are synthetic mouse events, and a HapticLog created just before them records the clicks they
 * cause.
 */
#include "support/test_main.h"
#include <QTest>

#include <numeric>

#include "../kit/kit_test_support.h"
#include "shared/widgets/quillon_bar_chart.h"
#include "shared/widgets/quillon_period_segmented.h"

using namespace tellumo::app;
using tellumo::app::test::HapticLog;
using tellumo::app::test::sendMouse;
using tellumo::app::test::tap;

namespace {

using Checks = QList<QPair<int, double>>;

// Each value equals its own index, so a bar's average reveals which indices it covers: 2.5 can
// come from 2 and 3.
std::vector<double> ramp(int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0.0);
  return v;
}


}  // namespace

// The bar chart's bucketing, heights, headline and selection; the period selector's labels.
class TestQuillonBarChart : public QObject {
  Q_OBJECT

 private slots:
  void bucketing_data();
  void bucketing();
  void heightsAgainstTheLargestBar();
  void tapSelectsColumnAndCrossClears();
  void selectionSurvivesOnlySameLength();
  void headlineUsesFormatter();
  void shortLabels_data();
  void shortLabels();
  void periodTapsAlwaysReport();
};

void TestQuillonBarChart::bucketing_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("bars");
  // Index -> expected average of that bar.
  QTest::addColumn<Checks>("checks");

  // Values 0, 1, 2, ...: a bar's average is the middle of the indices it covers.
  QTest::newRow("120 values") << 120 << 50 << Checks{{0, 0.5}, {1, 2.5}, {49, 118.0}};
  QTest::newRow("50 values, no averaging") << 50 << 50 << Checks{{0, 0.0}, {17, 17.0}, {49, 49.0}};
  // Bar 48 starts at floor(48.96) = 48 and holds one value. Bar 49 starts at floor(49.98) = 49 and
  // takes 49 and 50, which gives 49.5.
  QTest::newRow("51 values, only the last averages two")
      << 51 << 50 << Checks{{0, 0.0}, {48, 48.0}, {49, 49.5}};
  QTest::newRow("3 values") << 3 << 3 << Checks{{2, 2.0}};
  // An empty series gives no bars at all, not 50 empty ones.
  QTest::newRow("no values") << 0 << 0 << Checks{};
}

void TestQuillonBarChart::bucketing() {
  QFETCH(int, count);
  QFETCH(int, bars);
  QFETCH(Checks, checks);
  const std::vector<double> out = QuillonBarChart::aggregate(ramp(count), 50);
  // The size is checked first, because the indexing below has no bounds check of its own.
  QCOMPARE(static_cast<int>(out.size()), bars);
  for (const auto& [index, average] : checks)
    QCOMPARE(out[static_cast<std::size_t>(index)], average);
}

void TestQuillonBarChart::heightsAgainstTheLargestBar() {
  // With a largest value of zero there is nothing to divide by, so this case needs a defined
  // result of its own.
  QuillonBarChart chart({.values = {0, 0, 0}});
  chart.resize(300, 200);
  // All zero: every bar at the 4 % minimum, and the headline reads 0.
  for (int i = 0; i < 3; ++i) QCOMPARE(chart.heightFraction(i), 0.04);
  QCOMPARE(chart.headlineText(), QStringLiteral("0"));

  chart.setOptions({.values = {1, 50, 100}});
  // 1 of 100 would be 0.01, which is raised to the minimum; 50 of 100 stays at 0.5.
  QCOMPARE(chart.heightFraction(0), 0.04);
  QCOMPARE(chart.heightFraction(1), 0.5);
  QCOMPARE(chart.heightFraction(2), 1.0);
  // The new heights are reached after the 240 ms animation.
  QTRY_COMPARE_WITH_TIMEOUT(chart.barRect(2).height(), chart.barArea().height(), 1000);
  QCOMPARE(chart.barRect(2).bottom(), chart.barArea().bottom());
  // Equal columns, 1.5 of space on each side of a bar.
  QCOMPARE(chart.columnRect(1).left(), 100.0);
  QCOMPARE(chart.barRect(1).left(), 101.5);
  QCOMPARE(chart.barRect(1).width(), 97.0);
}

void TestQuillonBarChart::tapSelectsColumnAndCrossClears() {
  QuillonBarChart chart({.values = {10, 20, 30, 40}});
  chart.resize(400, 200);
  QCOMPARE(chart.headlineText(), QStringLiteral("40"));  // the last bar when none is selected

  HapticLog haptics;
  // Anywhere in the column counts, also above a short bar.
  const QRectF column = chart.columnRect(1);
  // Bar 1 holds 20 of 40 and fills half the height, so a point two pixels below the column's top
  // lies well above it.
  tap(&chart, QPointF(column.center().x(), column.top() + 2));
  QCOMPARE(chart.selectedIndex(), std::optional<int>(1));
  QCOMPARE(chart.headlineText(), QStringLiteral("20"));
  QCOMPARE(haptics.kinds(), QList{QuillonHaptics::Kind::SelectionClick});
  QVERIFY(chart.isBarHighlighted(1));
  // Without highlightLast, the last bar gives up its highlight once another one is selected.
  QVERIFY(!chart.isBarHighlighted(3));

  tap(&chart, chart.clearButtonRect().center());
  QCOMPARE(chart.selectedIndex(), std::nullopt);
  QCOMPARE(chart.headlineText(), QStringLiteral("40"));
}

void TestQuillonBarChart::selectionSurvivesOnlySameLength() {
  QuillonBarChart chart({.values = ramp(20), .highlightLast = true});
  chart.selectBar(12);
  // The values all change but there are still twenty, so index 12 keeps pointing at the same
  // position.
  chart.setOptions({.values = std::vector<double>(20, 5.0), .highlightLast = true});
  QCOMPARE(chart.selectedIndex(), std::optional<int>(12));
  QVERIFY(chart.isBarHighlighted(19));  // the last bar is highlighted as well
  // One value more shifts what an index stands for, so the selection is dropped rather than moved.
  chart.setOptions({.values = ramp(21)});
  QCOMPARE(chart.selectedIndex(), std::nullopt);
}

void TestQuillonBarChart::headlineUsesFormatter() {
  // More values than bars: the headline shows the bar's average, not a single value.
  QuillonBarChart chart({.values = ramp(100),
                         .valueFormatter = [](double v) { return QStringLiteral("$%1").arg(v); }});
  // 100 values in 50 bars make pairs; the last pair, 98 and 99, averages 98.5.
  QCOMPARE(chart.headlineText(), QStringLiteral("$98.5"));
  QuillonBarChart plain({.values = {2.5}});
  // Rounding half to even, as printf usually does, would give 2 here.
  QCOMPARE(plain.headlineText(), QStringLiteral("3"));  // no decimals, half away from zero
}

void TestQuillonBarChart::shortLabels_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QString>("shown");
  // English and German units are shortened, in singular and plural. The rows from the French one
  // on must come back unchanged.
  QTest::newRow("hours") << "24 Hours"
                         << "24h";
  QTest::newRow("stunden") << "24 Stunden"
                           << "24h";
  QTest::newRow("tage") << "7 Tage"
                        << "7d";
  QTest::newRow("days") << "30 Days"
                        << "30d";
  QTest::newRow("months") << "6 Months"
                          << "6m";
  QTest::newRow("monate") << "3 Monate"
                          << "3m";
  QTest::newRow("monat") << "1 Monat"
                         << "1m";
  QTest::newRow("month") << "1 Month"
                         << "1m";
  QTest::newRow("year") << "1 Year"
                        << "1y";
  QTest::newRow("jahre") << "2 Jahre"
                         << "2y";
  QTest::newRow("several blanks") << "5   Years"
                                  << "5y";
  QTest::newRow("french stays") << "24 heures"
                                << "24 heures";
  // Matching is case-sensitive: "Days" is shortened, "days" is not.
  QTest::newRow("lower case stays") << "7 days"
                                    << "7 days";
  QTest::newRow("only at the end") << "Days 7"
                                   << "Days 7";
  // The capital M stays as it is, although a shortened month gets a small m.
  QTest::newRow("already short") << "3M"
                                 << "3M";
  QTest::newRow("all") << "ALL"
                       << "ALL";
}

void TestQuillonBarChart::shortLabels() {
  QFETCH(QString, option);
  QFETCH(QString, shown);
  QCOMPARE(QuillonPeriodSegmented::shortLabel(option), shown);
}

void TestQuillonBarChart::periodTapsAlwaysReport() {
  QStringList reported;
  QuillonPeriodSegmented row({.light = true,
                              .selected = "7 Days",
                              .options = {"24 Hours", "7 Days", "1 Month"},
                              .onChanged = [&](const QString& o) { reported << o; }});
  row.resize(300, row.sizeHint().height());
  // The fill is complete right after construction; the initial selection does not animate in.
  QCOMPARE(row.fillOf(1), 1.0);
  QCOMPARE(row.fillOf(0), 0.0);
  HapticLog haptics;
  // Cell 1 is already selected. Unlike the option slider, which ignores such a tap, this row still
  // calls onChanged.
  tap(&row, row.cellRect(1).center());
  tap(&row, row.cellRect(0).center());
  // The selected one reports again, and always with the full text.
  QCOMPARE(reported, (QStringList{"7 Days", "24 Hours"}));
  // One haptic event for each tap, including the one on the selected cell.
  QCOMPARE(haptics.spy.size(), 2);
}

TELLUMO_TEST_MAIN(TestQuillonBarChart)
#include "test_quillon_bar_chart.moc"
