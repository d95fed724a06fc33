/*
 * Plays keystrokes through the numeric edit hooks and compares the text each would leave in the
 * field, then checks the limit on long input and the reading of typed numbers. A hook takes the
 * old and the new field value and returns the value to show, so the tests need no widget. Each
 * test and data row gets new settings in a temporary preference folder. The number format has to
 * be set before the hook runs, since it is kept in the settings and in a process-wide flag.
 */
#include "support/test_main.h"
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "shared/services/app_settings.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/services/preference_store.h"
#include "utils/number_formatters.h"

using namespace tellumo::app;

namespace {

using Hook = std::function<QuillonEditValue(const QuillonEditValue&, const QuillonEditValue&)>;

// Each step is the text the field would hold after one keystroke on what it showed before:
// "+d" appends a digit, "-" deletes the last character, anything else replaces the text.
QStringList playSteps(const Hook& hook, const QStringList& steps) {
  QStringList shown;
  QuillonEditValue current;
  for (const QString& step : steps) {
    QString text;
    if (step.startsWith(u'+')) {
      // Steps build on the formatted text, as in a real field. After "0.01" the step "+2" sends
      // "0.012", whose digits 0012 become "0.12".
      text = current.text + step.mid(1);
    } else if (step == QLatin1String("-")) {
      // On an empty text this asks for -1 characters, for which QString::left returns the whole,
      // still empty string.
      text = current.text.left(current.text.size() - 1);
    } else {
      // Only a lone "-" deletes. A longer step that starts with it, such as "-12.5,0", is taken as
      // a pasted text.
      text = step;
    }
    const QuillonEditValue next = hook(current, {text, static_cast<int>(text.size())});
    // The message replaces the whole list, so the caller's comparison fails and prints where the
    // caret went wrong.
    if (next.cursor != next.text.size()) return {QStringLiteral("caret not at end: ") + next.text};
    shown << next.text;
    current = next;
  }
  return shown;
}

}  // namespace

// The numeric edit hooks in both number formats, the 18-digit limit, and reading numbers back.
class TestNumberFormatters : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void editSequences_data();
  void editSequences();
  void longInputIsRefused_data();
  void longInputIsRefused();
  void parseGermanNumber_data();
  void parseGermanNumber();

 private:
  std::unique_ptr<QTemporaryDir> _dir;
  std::unique_ptr<AppSettings> _settings;
};

// Fresh settings over an empty preference folder; the process-wide format flag starts off.
void TestNumberFormatters::init() {
  // Folder and locale are put in place before AppSettings is built, so the new settings start from
  // them and not from the preferences of the user running the tests.
  _dir = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_dir->path());
  AppSettings::setPlatformLocaleForTesting(Locale(QStringLiteral("en"), QStringLiteral("US")));
  _settings = std::make_unique<AppSettings>();
  setUseGermanNumberFormat(false);
}

void TestNumberFormatters::cleanup() {
  // The settings go first, while the test folder is still the active one. The overrides are
  // dropped after that, since they are process-wide and would reach the next test.
  _settings.reset();
  setUseGermanNumberFormat(false);
  AppSettings::setPlatformLocaleForTesting(std::nullopt);
  PreferenceStore::setDirectoryForTesting({});
}

void TestNumberFormatters::editSequences_data() {
  QTest::addColumn<QString>("formatter");
  QTest::addColumn<QString>("format");  // the user's number format
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("shown");

  const QStringList typed{"+1", "+2", "+3", "+4", "+5", "+6"};
  QTest::newRow("currency fills from the right")
      << "currency"
      << "1,234.56" << typed << QStringList{"0.01", "0.12", "1.23", "12.34", "123.45", "1,234.56"};
  QTest::newRow("currency under the German flag")
      << "currency"
      << "1.234,56" << typed << QStringList{"0,01", "0,12", "1,23", "12,34", "123,45", "1.234,56"};
  // Deleting from "0,05" leaves "0,0", whose digits are all zero, and the hook fills it up to
  // "0,00". A completely empty text is a case of its own and gives "0.00" with a point, even in
  // the German format.
  QTest::newRow("currency deleted to nothing shows 0.00 in both formats")
      << "currency"
      << "1.234,56" << QStringList{"+5", "-", ""} << QStringList{"0,05", "0,00", "0.00"};
  QTest::newRow("currency empty then first digit")
      << "currency"
      << "1.234,56" << QStringList{"", "+7"} << QStringList{"0.00", "0,07"};
  QTest::newRow("currency ignores signs and marks")
      << "currency"
      << "1,234.56" << QStringList{"-12.5,0"} << QStringList{"12.50"};
  // The second "+0" sends "00" and is shown as "0"; "+7" then sends "07" and is shown as "7". An
  // emptied field shows "0", and letters are dropped.
  QTest::newRow("integer keeps leading zeros out")
      << "integer"
      << "1,234.56" << QStringList{"+0", "+0", "+7", "", "12a3"}
      << QStringList{"0", "0", "7", "0", "123"};
  QTest::newRow("integer never groups")
      << "integer"
      << "1.234,56" << QStringList{"1234567"} << QStringList{"1234567"};
  QTest::newRow("german formatter in German format")
      << "german"
      << "1.234,56" << QStringList{"123456", ""} << QStringList{"1.234,56", ""};
  // Deleting the last character of "1,234.56" leaves the digits 12345. They are placed anew as
  // "123.45", so the decimal point moves along with the deletion.
  QTest::newRow("german formatter in US format")
      << "german"
      << "1,234.56" << QStringList{"123456", "-"} << QStringList{"1,234.56", "123.45"};
  // This hook writes a point and no grouping even when the user's format is German, and it lets an
  // emptied field stay empty.
  QTest::newRow("fuel economy") << "fuel"
                                << "1.234,56" << QStringList{"850", "123456", "", "+5"}
                                << QStringList{"8.50", "1234.56", "", "0.05"};
}

void TestNumberFormatters::editSequences() {
  QFETCH(QString, formatter);
  QFETCH(QString, format);
  QFETCH(QStringList, steps);
  QFETCH(QStringList, shown);
  QVERIFY(_settings->setMovexaNumberFormat(format));
  // Saving the setting also has to switch the process-wide flag. The currency hook is built
  // without the settings, so the flag is its way to learn the format.
  QCOMPARE(useGermanNumberFormat(), format == QLatin1String("1.234,56"));

  // A row with a name not handled below leaves the hook empty, and calling an empty std::function
  // throws.
  Hook hook;
  if (formatter == "currency") hook = CurrencyInputFormatter();
  if (formatter == "integer") hook = IntegerInputFormatter();
  if (formatter == "german") hook = GermanNumberFormatter(*_settings);
  if (formatter == "fuel") hook = FuelEconomyFormatter();
  QCOMPARE(playSteps(hook, steps), shown);
}

// Each `before` has exactly 18 digits. Every 18-digit number fits a signed 64-bit integer, whose
// largest value is about 9.2 * 10^18, while a 19-digit one may not.
void TestNumberFormatters::longInputIsRefused_data() {
  QTest::addColumn<QString>("formatter");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("keep");  // what 18 digits show

  QTest::newRow("currency") << "currency"
                            << "123456789012345678"
                            << "1,234,567,890,123,456.78";
  QTest::newRow("integer") << "integer"
                           << "999999999999999999"
                           << "999999999999999999";
  QTest::newRow("fuel") << "fuel"
                        << "123456789012345678"
                        << "1234567890123456.78";
  // Read as a double: 18 digits are no longer exact, but a 19th is still refused.
  QTest::newRow("german") << "german"
                          << "123456789012345678"
                          << "1,234,567,890,123,456.75";
}

void TestNumberFormatters::longInputIsRefused() {
  QFETCH(QString, formatter);
  QFETCH(QString, before);
  QFETCH(QString, keep);
  Hook hook;
  if (formatter == "currency") hook = CurrencyInputFormatter(2);
  if (formatter == "integer") hook = IntegerInputFormatter();
  if (formatter == "fuel") hook = FuelEconomyFormatter();
  if (formatter == "german") hook = GermanNumberFormatter(*_settings);

  // 18 digits are exact, with no overflow and no rounding.
  const QuillonEditValue shown = hook({}, {before, static_cast<int>(before.size())});
  QCOMPARE(shown.text, keep);
  // A 19th digit, typed or pasted, is refused and the field keeps what it had.
  const QuillonEditValue typed =
      hook(shown, {shown.text + "9", static_cast<int>(shown.text.size())});
  QCOMPARE(typed, shown);
  // 40 digits at once are refused as a whole and not cut down to the first 18, so the old value
  // has to come back.
  const QuillonEditValue pasted = hook(shown, {QString(40, u'9'), 40});
  QCOMPARE(pasted, shown);
}

// With both marks present the last one is the decimal mark and the other one groups. A single mark
// counts as decimal even before three digits, so "1.234" is 1.234 and not 1234. Text that cannot
// be read gives 0.0, which a caller cannot tell from a typed zero.
void TestNumberFormatters::parseGermanNumber_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");

  QTest::newRow("german grouped") << "1.234,56" << 1234.56;
  QTest::newRow("us grouped") << "1,234.56" << 1234.56;
  QTest::newRow("german millions") << "1.234.567,89" << 1234567.89;
  QTest::newRow("single comma is decimal") << "1,5" << 1.5;
  QTest::newRow("single point is decimal") << "1.5" << 1.5;
  QTest::newRow("single point with three digits") << "1.234" << 1.234;
  QTest::newRow("plain digits") << "42" << 42.0;
  QTest::newRow("blanks around") << "  7,25 " << 7.25;
  QTest::newRow("several points") << "1.234.567" << 0.0;
  QTest::newRow("several commas") << "1,234,567" << 0.0;
  QTest::newRow("letters") << "abc" << 0.0;
  QTest::newRow("blank inside") << "1 234,5" << 0.0;
  QTest::newRow("empty") << "" << 0.0;
  QTest::newRow("negative") << "-3,5" << -3.5;
}

void TestNumberFormatters::parseGermanNumber() {
  QFETCH(QString, text);
  QFETCH(double, value);
  // QCOMPARE allows doubles a tiny relative difference, so rounding in the conversion does not
  // fail a row, while an expected 0.0 still has to be met exactly.
  QCOMPARE(GermanNumberFormatter::parseGermanNumber(text), value);
}

TELLUMO_TEST_MAIN(TestNumberFormatters)
#include "test_number_formatters.moc"
