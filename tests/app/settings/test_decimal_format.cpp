/*
 * Pins down how numbers become text: with a fixed count of decimals, in the shortest form that
 * reads back unchanged, and with grouped thousands. Each test takes its rows from a table of
 * values and exact expected texts, many of them at rounding ties or at the limits where the
 * notation changes. Only formatNumberUS depends on shared state, the process-wide German format
 * flag, which its test sets per row and cleanup() switches off again.
 */
#include "support/test_main.h"
#include <QTest>
#include <cmath>
#include <limits>

#include "shared/services/app_settings_number_format.h"
#include "shared/utils/decimal_format.h"

using namespace tellumo::app;

class TestDecimalFormat final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void toFixedRoundsExactValue_data();
  void toFixedRoundsExactValue();
  void shortestText_data();
  void shortestText();
  void grouping_data();
  void grouping();
  void formatNumberUS_data();
  void formatNumberUS();
};

// The process-wide number-format flag starts every case off.
void TestDecimalFormat::cleanup() { setUseGermanNumberFormat(false); }

// Rounding looks at the exact binary value, not at the decimal text in the source. 1.25 is stored
// exactly and is a true tie, while 0.95 is stored slightly below 0.95 and so gives 0.9.
void TestDecimalFormat::toFixedRoundsExactValue_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("expected");
  QTest::newRow("exact tie rounds up") << 1.25 << 1 << "1.3";
  QTest::newRow("0.95 lies below the tie") << 0.95 << 1 << "0.9";
  QTest::newRow("2.675 lies below the tie") << 2.675 << 2 << "2.67";
  QTest::newRow("1.005 lies below the tie") << 1.005 << 2 << "1.00";
  QTest::newRow("carry through nines") << 999.5 << 0 << "1000";
  QTest::newRow("9.995 lies below the tie") << 9.995 << 2 << "9.99";
  QTest::newRow("carry into a new digit") << 9.96 << 1 << "10.0";
  QTest::newRow("exact 9.9995 tie is below") << 9.9995 << 3 << "9.999";
  QTest::newRow("negative tie away from zero") << -1.25 << 1 << "-1.3";
  QTest::newRow("half to one") << 0.5 << 0 << "1";
  QTest::newRow("minus half to minus one") << -0.5 << 0 << "-1";
  QTest::newRow("1.5 to 2") << 1.5 << 0 << "2";
  // Ties go away from zero. Rounding half to even would give 2 here.
  QTest::newRow("2.5 to 3, not to even") << 2.5 << 0 << "3";
  QTest::newRow("tiny value") << 1e-7 << 2 << "0.00";
  QTest::newRow("tiny value many places") << 1e-7 << 7 << "0.0000001";
  // The sign comes from the value before rounding, so a result of zero can still carry a minus.
  QTest::newRow("tiny negative keeps sign") << -0.001 << 2 << "-0.00";
  QTest::newRow("zero") << 0.0 << 2 << "0.00";
  QTest::newRow("pads decimals") << 3.0 << 3 << "3.000";
  QTest::newRow("large whole value") << 123456789012.0 << 2 << "123456789012.00";
  // All digits are written out here, while shortestText changes to an exponent at this same value.
  QTest::newRow("no scientific form at 1e21") << 1e21 << 0 << "1000000000000000000000";
  QTest::newRow("negative decimals act as 0") << 7.6 << -2 << "8";
  QTest::newRow("smallest subnormal") << 5e-324 << 20 << "0.00000000000000000000";
  QTest::newRow("not a number") << std::nan("") << 2 << "NaN";
  QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 1 << "-Infinity";
}

void TestDecimalFormat::toFixedRoundsExactValue() {
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(QString, expected);
  QCOMPARE(toFixed(value, decimals), expected);
}

// Decimal notation holds from 1e-6 up to, but not including, 1e21; outside that range an exponent
// is used. Whole values in decimal notation keep ".0", which marks them as reals.
void TestDecimalFormat::shortestText_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("expected");
  QTest::newRow("whole real") << 25.0 << "25.0";
  QTest::newRow("fraction") << 0.1 << "0.1";
  QTest::newRow("negative") << -12.5 << "-12.5";
  QTest::newRow("micro stays decimal") << 0.000001 << "0.000001";
  QTest::newRow("below micro is exponential") << 1e-7 << "1e-7";
  QTest::newRow("exponential with digits") << 1.5e-7 << "1.5e-7";
  QTest::newRow("large whole") << 1e20 << "100000000000000000000.0";
  QTest::newRow("from 1e21 exponential") << 1e21 << "1e+21";
  // Needs all 17 digits, because the shorter 0.3 would read back as a different double.
  QTest::newRow("round trip digits") << 0.30000000000000004 << "0.30000000000000004";
  QTest::newRow("zero") << 0.0 << "0.0";
}

void TestDecimalFormat::shortestText() {
  QFETCH(double, value);
  QFETCH(QString, expected);
  QCOMPARE(tellumo::app::shortestText(value), expected);
}

void TestDecimalFormat::grouping_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("expected");
  QTest::newRow("millions") << 1234567.891 << 2 << "1,234,567.89";
  QTest::newRow("three digits stay") << 999.0 << 0 << "999";
  // Groups are formed after rounding: 999.5 first becomes 1000 and only then gains its comma.
  QTest::newRow("rounding adds a group") << 999.5 << 0 << "1,000";
  // Counting the minus as a digit would make seven places and give "-,123,456".
  QTest::newRow("minus is not a digit") << -123456.0 << 0 << "-123,456";
  QTest::newRow("minus with four digits") << -1234.0 << 0 << "-1,234";
  QTest::newRow("minus with three digits") << -123.45 << 2 << "-123.45";
  QTest::newRow("NaN passes") << std::nan("") << 2 << "NaN";
}

void TestDecimalFormat::grouping() {
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(QString, expected);
  // The separators are arguments here, group first and decimal second, so this test does not touch
  // the flag.
  QCOMPARE(formatGrouped(value, decimals, u',', u'.'), expected);
}

void TestDecimalFormat::formatNumberUS_data() {
  QTest::addColumn<bool>("german");
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("expected");
  QTest::newRow("us grouping") << false << 1234567.891 << 2 << "1,234,567.89";
  QTest::newRow("german grouping") << true << 1234567.891 << 2 << "1.234.567,89";
  QTest::newRow("negative tie") << false << -2.5 << 0 << "-3";
  QTest::newRow("negative rounding to zero") << false << -0.004 << 2 << "-0.00";
  QTest::newRow("german negative") << true << -1234.5 << 1 << "-1.234,5";
  QTest::newRow("no decimals") << true << 1000.0 << 0 << "1.000";
}

void TestDecimalFormat::formatNumberUS() {
  QFETCH(bool, german);
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(QString, expected);
  // Must come before the call below, which picks its separators by the flag.
  setUseGermanNumberFormat(german);
  // The decimals come first here, the reverse of toFixed and formatGrouped. Swapped arguments can
  // still compile, since int and double convert into each other.
  QCOMPARE(tellumo::app::formatNumberUS(decimals, value), expected);
}

TELLUMO_TEST_GUILESS_MAIN(TestDecimalFormat)
#include "test_decimal_format.moc"
