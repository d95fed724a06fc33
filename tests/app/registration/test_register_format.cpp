/*
 * Checks the text rules behind the registration form: phone grouping by dial code, username and
 * phone filters, address joining, the opening birthdate and the country list. The functions are
 * called directly, without a page or a server. Qt Test fills a table from each slot ending in
 * _data and then runs the slot with the same stem once per row, where QFETCH picks the columns by
 * name and type. The slots share no state, so rows and cases can be added or moved freely.
 */
#include "support/test_main.h"
#include <QTest>

#include "auth/pages/register/register_countries.h"
#include "auth/pages/register/register_format.h"

using namespace tellumo::app;

class TestRegisterFormat final : public QObject {
  Q_OBJECT

 private slots:
  // The expected texts follow from three steps: keep the digits, cut them to the limit of the dial
  // code, then group them. +1 groups 3-3-4, +52 groups 2-4-4, +7 groups 3-3-2-2, and +49 allows
  // twelve digits as 3-3-2-2-2.
  void phoneByDialCode_data() {
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("us full") << "+1"
                             << "2125550123"
                             << "(212) 555 0123";
    // The closing bracket appears even while the first group is incomplete.
    QTest::newRow("us partial first group") << "+1"
                                            << "21"
                                            << "(21)";
    QTest::newRow("us short last group") << "+1"
                                         << "21255501"
                                         << "(212) 555 01";
    QTest::newRow("us extra digits dropped") << "+1"
                                             << "212555012399"
                                             << "(212) 555 0123";
    QTest::newRow("mexico") << "+52"
                            << "5512345678"
                            << "(55) 1234 5678";
    QTest::newRow("mexico cut to ten") << "+52"
                                       << "551234567890"
                                       << "(55) 1234 5678";
    QTest::newRow("russia") << "+7"
                            << "9161234567"
                            << "(916) 123 45 67";
    QTest::newRow("russia cut to ten") << "+7"
                                       << "91612345678"
                                       << "(916) 123 45 67";
    QTest::newRow("germany twelve") << "+49"
                                    << "301234567890"
                                    << "(301) 234 56 78 90";
    // Eleven digits leave a single 9 in the last group, which is shown without padding.
    QTest::newRow("germany eleven") << "+49"
                                    << "30123456789"
                                    << "(301) 234 56 78 9";
    QTest::newRow("germany thirteen cut") << "+49"
                                          << "3012345678901"
                                          << "(301) 234 56 78 90";
    // Formatting its own output must change nothing.
    QTest::newRow("formatted text again") << "+1"
                                          << "(212) 555 0123"
                                          << "(212) 555 0123";
    // Brackets and blanks are rebuilt from the digits, so deleting one of them brings the same
    // text back.
    QTest::newRow("bracket deleted") << "+1"
                                     << "(212 555 0123"
                                     << "(212) 555 0123";
    QTest::newRow("blank deleted") << "+1"
                                   << "(212) 5550123"
                                   << "(212) 555 0123";
    QTest::newRow("no digits") << "+1"
                               << "( ) "
                               << "";
    QTest::newRow("empty") << "+33"
                           << ""
                           << "";
  }
  void phoneByDialCode() {
    QFETCH(QString, dial);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // The text comes before the dial code here, the reverse of the columns; both are strings, so a
    // swap would still compile.
    QCOMPARE(formatPhoneForDialCode(typed, dial), shown);
  }

  void fullPhone_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("full");
    QTest::newRow("with number") << "(212) 555 0123"
                                 << "(+1) (212) 555 0123";
    // Without a number the dial code stands alone, with no trailing blank.
    QTest::newRow("empty") << ""
                           << "(+1)";
    QTest::newRow("blank only") << "   "
                                << "(+1)";
  }
  void fullPhone() {
    QFETCH(QString, phone);
    QFETCH(QString, full);
    QCOMPARE(fullPhoneWithCountry(phone, "+1"), full);
  }

  void usernameFilter_data() {
    QTest::addColumn<QString>("before");
    // The whole text after the edit, not just the inserted part: "abX" follows "ab".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("keptCursor");
    // A and C are dropped, not turned into small letters. Both stood before the cursor, so it
    // moves from 6 to 4.
    QTest::newRow("paste mixed") << ""
                                 << "Ab.C_1" << 6 << "b._1" << 4;
    QTest::newRow("upper-case letter adds nothing") << "ab"
                                                    << "abX" << 3 << "ab" << 2;
    QTest::newRow("blank and at-sign dropped") << ""
                                               << "a b@c" << 5 << "abc" << 3;
    QTest::newRow("umlaut dropped") << ""
                                    << "jürgen" << 6 << "jrgen" << 5;
    // The X is dropped behind the cursor, so the cursor stays at 1.
    QTest::newRow("caret before dropped char") << ""
                                               << "aXbc" << 1 << "abc" << 1;
    QTest::newRow("allowed kept") << ""
                                  << "seller_01.x" << 11 << "seller_01.x" << 11;
  }
  void usernameFilter() {
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(int, cursor);
    QFETCH(QString, kept);
    QFETCH(int, keptCursor);
    QuillonEditValue value{typed, cursor};
    // The character filter has to come first, since lower-casing before it would keep A and C as a
    // and c. Each step gets the result of the one before, and the same old value.
    for (const auto& format : {usernameCharacters(), lowercaseText()}) {
      value = format({before, int(before.size())}, value);
    }
    QCOMPARE(value.text, kept);
    QCOMPARE(value.cursor, keptCursor);
  }

  void phoneFilterKeepsDigitsBlanksBrackets() {
    // The cursor stands at the end of the 17 characters; plus, dash and dot are the ones that go.
    const QuillonEditValue value = phoneCharacters()({}, {"+1 (212)-555.0123", 17});
    QCOMPARE(value.text, QString("1 (212)5550123"));
  }

  void businessAddress_data() {
    QTest::addColumn<QStringList>("parts");  // street, no, zip, city, region, country
    QTest::addColumn<QString>("address");
    QTest::newRow("all") << QStringList{" Main St ", "5", "10115", "Berlin", "BE", "Germany"}
                         << "Main St 5, 10115 Berlin, BE, Germany";
    QTest::newRow("country only") << QStringList{"", "", "", "", "", "Germany"} << "Germany";
    // A house number stays in the street's place even when the street is missing.
    QTest::newRow("number without street")
        << QStringList{"", "5", "", "Berlin", "", ""} << "5, Berlin";
    QTest::newRow("zip without city")
        << QStringList{"Main St", "", "10115", "", "", "Austria"} << "Main St, 10115, Austria";
    QTest::newRow("blanks only") << QStringList{" ", " ", " ", " ", " ", " "} << "";
  }
  void businessAddress() {
    // The six strings are passed by position, so each row needs all of them in the order given at
    // the column.
    QFETCH(QStringList, parts);
    QFETCH(QString, address);
    QCOMPARE(buildBusinessAddress({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]}),
             address);
  }

  void birthdate_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QDate>("initial");
    QTest::newRow("25 years back") << QDate(2025, 6, 14) << "" << QDate(2000, 6, 14);
    // 29 February 1999 does not exist, and the rule moves on to 1 March. QDate::addYears(-25)
    // alone would stop at 28 February and fail this row.
    QTest::newRow("leap day rolls over") << QDate(2024, 2, 29) << "" << QDate(1999, 3, 1);
    QTest::newRow("chosen date wins") << QDate(2025, 6, 14) << " 1980-01-31 " << QDate(1980, 1, 31);
    // A day-first date is not read, so the field counts as if it were empty.
    QTest::newRow("unparsable keeps default")
        << QDate(2025, 6, 14) << "31.01.1980" << QDate(2000, 6, 14);
  }
  void birthdate() {
    QFETCH(QDate, today);
    QFETCH(QString, field);
    QFETCH(QDate, initial);
    QCOMPARE(initialBirthdate(today, field), initial);
  }

  void dateText() {
    // Years below 1000 are padded to four digits.
    QCOMPARE(formatDateYmd(QDate(987, 3, 4)), QString("0987-03-04"));
    QCOMPARE(formatDateYmd(QDate(2001, 12, 31)), QString("2001-12-31"));
  }

  void countries() {
    const auto& list = registerCountries();
    QCOMPARE(list.size(), 31);
    QCOMPARE(list.first().name, QString("United States"));
    QCOMPARE(list.last().dialCode, QString("+7"));
    // Flags are the regional indicators of the ISO code.
    QCOMPARE(registerCountryNamed("Canada", list.first()).flag, QString::fromUtf8("🇨🇦"));
    QCOMPARE(registerCountryNamed("Germany", list.first()).flag, QString::fromUtf8("🇩🇪"));
    // An unknown name gives back the fallback passed in, here entry 3, which is Germany.
    QCOMPARE(registerCountryNamed("Atlantis", list.at(3)).name, QString("Germany"));
  }
};

TELLUMO_TEST_APPLESS_MAIN(TestRegisterFormat)
#include "test_register_format.moc"
