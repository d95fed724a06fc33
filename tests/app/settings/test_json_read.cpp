/*
 * Checks the helpers that read loosely typed JSON members: which of several keys is taken, and how
 * a value turns into text, a number, an integer or a flag. Each _data slot lists JSON as text with
 * the expected result, and the matching slot parses that text and calls the helper. A value that
 * does not fit gives an empty optional, or false for flags. Lookup and conversion are separate
 * steps: json::first picks the member and json::flag judges it, while json::firstText covers both
 * for text.
 */
#include "support/test_main.h"
#include <QTest>

#include "shared/utils/json_read.h"

using tellumo::Json;
namespace json = tellumo::app::json;

// QTest columns carry their values through Qt's meta-type system, which has to know these two
// optional types.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestJsonRead final : public QObject {
  Q_OBJECT

 private slots:
  void firstUsableValue_data();
  void firstUsableValue();
  void textForm_data();
  void textForm();
  void numbers_data();
  void numbers();
  void flags_data();
  void flags();
};

void TestJsonRead::firstUsableValue_data() {
  QTest::addColumn<QString>("record");
  // A set of bits naming the values that are passed over in favour of the next key.
  QTest::addColumn<unsigned>("skip");
  QTest::addColumn<std::optional<QString>>("expected");
  const std::optional<QString> none;
  QTest::newRow("snake case first") << R"({"user_id": "7", "userId": "8"})"
                                    << unsigned(json::SkipNull) << std::optional<QString>("7");
  QTest::newRow("camel case when snake absent")
      << R"({"userId": 8})" << unsigned(json::SkipNull) << std::optional<QString>("8");
  QTest::newRow("null passed over") << R"({"user_id": null, "userId": "8"})"
                                    << unsigned(json::SkipNull) << std::optional<QString>("8");
  // With SkipNothing the search ends at user_id because it is present. Its null has no text form,
  // so the result is none and the "8" under userId is not used.
  QTest::newRow("null kept when asked")
      << R"({"user_id": null, "userId": "8"})" << unsigned(json::SkipNothing) << none;
  QTest::newRow("empty text kept by default")
      << R"({"user_id": "", "userId": "8"})" << unsigned(json::SkipNull)
      << std::optional<QString>("");
  // The skip bits are independent, so SkipNull is given again next to the text rule. Without
  // SkipEmptyText the same record gives the empty text, as the row before shows.
  QTest::newRow("empty text skipped")
      << R"({"user_id": "", "userId": "8"})" << unsigned(json::SkipNull | json::SkipEmptyText)
      << std::optional<QString>("8");
  QTest::newRow("blank text skipped")
      << R"({"user_id": "  ", "userId": "8"})" << unsigned(json::SkipNull | json::SkipBlankText)
      << std::optional<QString>("8");
  QTest::newRow("none present") << R"({"other": 1})" << unsigned(json::SkipNull) << none;
  // The array holds the key's name as an element, which must not be mistaken for a member.
  QTest::newRow("not an object") << R"(["user_id"])" << unsigned(json::SkipNull) << none;
}

void TestJsonRead::firstUsableValue() {
  QFETCH(QString, record);
  QFETCH(unsigned, skip);
  QFETCH(std::optional<QString>, expected);
  const Json value = Json::parse(record.toStdString());
  // The order of the keys is their priority: user_id wins when both hold a usable value.
  QCOMPARE(json::firstText(value, {"user_id", "userId"}, skip), expected);
}

void TestJsonRead::textForm_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<std::optional<QString>>("expected");
  QTest::newRow("text") << R"("abc")" << std::optional<QString>("abc");
  QTest::newRow("integer") << "12" << std::optional<QString>("12");
  QTest::newRow("negative integer") << "-3" << std::optional<QString>("-3");
  // This is 2^64 - 1, beyond the range of qint64 and more digits than a double holds, so it has to
  // be written out from an unsigned integer.
  QTest::newRow("large unsigned") << "18446744073709551615"
                                  << std::optional<QString>("18446744073709551615");
  // The text form keeps the JSON type visible: 25.0 must not shrink to the "25" that an integer
  // would give.
  QTest::newRow("whole real keeps .0") << "25.0" << std::optional<QString>("25.0");
  QTest::newRow("real") << "2.5" << std::optional<QString>("2.5");
  QTest::newRow("true") << "true" << std::optional<QString>("true");
  QTest::newRow("false") << "false" << std::optional<QString>("false");
  QTest::newRow("null") << "null" << std::optional<QString>();
}

void TestJsonRead::textForm() {
  QFETCH(QString, value);
  QFETCH(std::optional<QString>, expected);
  QCOMPARE(json::text(Json::parse(value.toStdString())), expected);
}

void TestJsonRead::numbers_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<std::optional<double>>("number");
  QTest::addColumn<std::optional<qint64>>("integer");
  const std::optional<double> noNumber;
  const std::optional<qint64> noInteger;
  QTest::newRow("integer") << "12" << std::optional<double>(12) << std::optional<qint64>(12);
  QTest::newRow("real") << "2.5" << std::optional<double>(2.5) << noInteger;
  // A real without a fractional part still counts as an integer, while 2.5 in the row above does
  // not.
  QTest::newRow("whole real") << "3.0" << std::optional<double>(3) << std::optional<qint64>(3);
  // Blanks around the digits are accepted in numeric text.
  QTest::newRow("numeric text") << R"(" 42 ")" << std::optional<double>(42)
                                << std::optional<qint64>(42);
  QTest::newRow("real text") << R"("19.99")" << std::optional<double>(19.99) << noInteger;
  QTest::newRow("plus sign") << R"("+7")" << std::optional<double>(7) << std::optional<qint64>(7);
  QTest::newRow("negative text") << R"("-7")" << std::optional<double>(-7)
                                 << std::optional<qint64>(-7);
  // In text, an integer has to be written as plain digits with an optional sign. "1e3" is the
  // number 1000 but no integer, although the JSON real 3.0 above is one.
  QTest::newRow("exponent text") << R"("1e3")" << std::optional<double>(1000) << noInteger;
  QTest::newRow("trailing letters") << R"("12abc")" << noNumber << noInteger;
  QTest::newRow("empty text") << R"("")" << noNumber << noInteger;
  // 1e999 is beyond the largest double. The result is none, not infinity, so callers do not
  // receive a value that is not finite.
  QTest::newRow("overflowing text") << R"("1e999")" << noNumber << noInteger;
  QTest::newRow("nan text") << R"("nan")" << noNumber << noInteger;
  QTest::newRow("two signs") << R"("+-5")" << noNumber << noInteger;
  // A JSON true is not read as 1 here; only json::flag relates the two.
  QTest::newRow("bool") << "true" << noNumber << noInteger;
  QTest::newRow("null") << "null" << noNumber << noInteger;
}

void TestJsonRead::numbers() {
  QFETCH(QString, value);
  QFETCH(std::optional<double>, number);
  QFETCH(std::optional<qint64>, integer);
  const Json parsed = Json::parse(value.toStdString());
  // Both readers get the same parsed value, so each row also shows where the two differ.
  QCOMPARE(json::number(parsed), number);
  QCOMPARE(json::integer(parsed), integer);
}

void TestJsonRead::flags_data() {
  QTest::addColumn<QString>("value");
  // A set of bits naming the forms that count as on. Whatever is not named reads as off, not as an
  // error.
  QTest::addColumn<unsigned>("forms");
  QTest::addColumn<bool>("expected");
  const unsigned common = json::kCommonFlagForms;
  const unsigned boolOrOne = json::FlagTrue | json::FlagNumberOne;
  const unsigned oneOnly = json::FlagNumberOne;
  QTest::newRow("true") << "true" << common << true;
  QTest::newRow("false") << "false" << common << false;
  QTest::newRow("one") << "1" << common << true;
  QTest::newRow("one as real") << "1.0" << common << true;
  QTest::newRow("zero") << "0" << common << false;
  // Only exactly 1 is on; other numbers are not taken as true just because they are not zero.
  QTest::newRow("two") << "2" << common << false;
  QTest::newRow("text one") << R"("1")" << common << true;
  QTest::newRow("text true") << R"("true")" << common << true;
  QTest::newRow("text True is not true") << R"("True")" << common << false;
  QTest::newRow("text zero") << R"("0")" << common << false;
  QTest::newRow("null") << "null" << common << false;
  // The number 1 and the text "1" are separate forms, so a rule that names only true and the
  // number one refuses the text.
  QTest::newRow("text one refused by a stricter rule") << R"("1")" << boolOrOne << false;
  QTest::newRow("true refused where only 1 counts") << "true" << oneOnly << false;
  QTest::newRow("one where only 1 counts") << "1" << oneOnly << true;
}

void TestJsonRead::flags() {
  QFETCH(QString, value);
  QFETCH(unsigned, forms);
  QFETCH(bool, expected);
  const Json record = Json{{"flag", Json::parse(value.toStdString())}};
  // SkipNothing lets a null member reach json::flag, so the null row tests the flag rule itself
  // and not the lookup.
  QCOMPARE(json::flag(json::first(record, {"flag"}, json::SkipNothing), forms), expected);
  // An absent member is never on.
  QCOMPARE(json::flag(json::first(record, {"missing"}), forms), false);
}

// The .moc include below supplies the meta-object code for the class above, so it has to stay
// after it.
TELLUMO_TEST_GUILESS_MAIN(TestJsonRead)
#include "test_json_read.moc"
