// Bank and card details a payout cannot reach: IBAN check digits, ABA routing checksums and card
// expiry months, against published examples and every one-digit change of them.
#include <QTest>

#include "shared/utils/bank_checks.h"
#include "support/test_main.h"

namespace checks = tellumo::app::bank_checks;

namespace {

// Example IBANs as the registry and the national banks publish them, one per country.
const QStringList kPublishedIbans{
    "DE89 3704 0044 0532 0130 00",        "GB82 WEST 1234 5698 7654 32",
    "FR14 2004 1010 0505 0001 3M02 606",  "NL91 ABNA 0417 1643 00",
    "ES91 2100 0418 4502 0005 1332",      "IT60 X054 2811 1010 0000 0123 456",
    "BE68 5390 0754 7034",                "CH93 0076 2011 6238 5295 7",
    "AT61 1904 3002 3457 3201",           "GR16 0110 1250 0000 0001 2300 695",
    "NO93 8601 1117 947",                 "MT84 MALT 0110 0001 2345 MTLC AST0 01S",
    "SE45 5000 0000 0583 9825 7466",      "DK50 0040 0440 1162 43",
    "PL61 1090 1014 0000 0712 1981 2874", "LC55 HEMM 0001 0001 0012 0012 0002 3015",
    "FI21 1234 5600 0007 85",             "IE29 AIBK 9311 5212 3456 78",
    "PT50 0002 0123 1234 5678 9015 4",    "LU28 0019 4006 4475 0000",
};

// Routing numbers the Federal Reserve lists for large US banks.
const QStringList kPublishedRoutingNumbers{
    "021000021", "322271627", "026009593", "121000358", "121042882", "091000019", "021000089",
    "091000022", "051405515", "043000096", "031101266", "124085244", "314074269", "256074974",
    "061000104", "071000013", "011000015",
};

// Every text that differs from `text` in exactly one of its digits.
QStringList oneDigitChanges(const QString& text) {
  // Blanks and letters are passed over, and each digit yields nine variants, one for every other
  // value. A nine-digit number therefore gives 81 texts, and a text without digits gives an empty
  // list.
  QStringList changed;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!text[i].isDigit()) continue;
    for (char digit = '0'; digit <= '9'; ++digit) {
      if (text[i] == QLatin1Char(digit)) continue;
      QString copy = text;
      copy[i] = QLatin1Char(digit);
      changed << copy;
    }
  }
  return changed;
}

}  // namespace

class TestBankChecks final : public QObject {
  Q_OBJECT

 private slots:
  void publishedIbans_data();
  void publishedIbans();
  void malformedIbans_data();
  void malformedIbans();
  void publishedRoutingNumbers_data();
  void publishedRoutingNumbers();
  void malformedRoutingNumbers_data();
  void malformedRoutingNumbers();
  void cardExpiry_data();
  void cardExpiry();
};

void TestBankChecks::publishedIbans_data() {
  QTest::addColumn<QString>("iban");
  // Rows are named after the country code, which is distinct because the list has one example per
  // country.
  for (const QString& iban : kPublishedIbans) QTest::newRow(qPrintable(iban.left(2))) << iban;
}

// Each example passes, with or without blanks and in small letters; no single wrong digit does.
void TestBankChecks::publishedIbans() {
  QFETCH(QString, iban);
  QVERIFY(checks::ibanChecksumValid(iban));
  QVERIFY(checks::ibanChecksumValid(QString(iban).remove(QLatin1Char(' '))));
  QVERIFY(checks::ibanChecksumValid(iban.toLower()));
  const QStringList changes = oneDigitChanges(iban);
  // Requires at least ten digits per example, so the loop below cannot pass merely because there
  // was nothing to try.
  QVERIFY(changes.size() >= 9 * 10);
  // One changed digit shifts the number by 1 to 9 times a power of ten. The prime 97 divides none
  // of these, so the remainder always changes.
  for (const QString& changed : changes) QVERIFY2(!checks::ibanChecksumValid(changed), qPrintable(changed));
}

void TestBankChecks::malformedIbans_data() {
  QTest::addColumn<QString>("iban");
  QTest::addColumn<bool>("valid");
  QTest::newRow("empty") << "" << false;
  // Country and check digits with no account behind them.
  QTest::newRow("country only") << "DE89" << false;
  // Two neighbouring characters swapped.
  QTest::newRow("swapped digits") << "DE89 3704 0044 0532 0103 00" << false;
  QTest::newRow("digits for the country") << "1289 3704 0044 0532 0130 00" << false;
  QTest::newRow("letter in the check digits") << "DE8A 3704 0044 0532 0130 00" << false;
  // Blanks may separate the groups, but hyphens may not, unlike in routing numbers, where
  // publishedRoutingNumbers expects them to be accepted.
  QTest::newRow("punctuation") << "DE89-3704-0044-0532-0130-00" << false;
  // "Ä" is a letter in Unicode but lies outside A to Z, the only letters that have a value (10 to
  // 35) in the checksum.
  QTest::newRow("umlaut in the account") << "DE89 3704 0044 0532 0130 0Ä" << false;
  // 98 and 01 (02 and 99) leave the same remainder; only 02 to 98 are ever given out.
  QTest::newRow("check digits 98") << "GB98 BARC 2002 6003 3377 18" << true;
  // 98 - 1 = 97, so the remainder alone cannot tell this from the valid row above; the range of
  // the check digits has to decide.
  QTest::newRow("01 in place of 98") << "GB01 BARC 2002 6003 3377 18" << false;
  QTest::newRow("check digits 02") << "DE02 5001 0517 5407 3240 38" << true;
  QTest::newRow("99 in place of 02") << "DE99 5001 0517 5407 3240 38" << false;
}

void TestBankChecks::malformedIbans() {
  QFETCH(QString, iban);
  QFETCH(bool, valid);
  QCOMPARE(checks::ibanChecksumValid(iban), valid);
}

void TestBankChecks::publishedRoutingNumbers_data() {
  QTest::addColumn<QString>("number");
  for (const QString& number : kPublishedRoutingNumbers) QTest::newRow(qPrintable(number)) << number;
}

void TestBankChecks::publishedRoutingNumbers() {
  QFETCH(QString, number);
  QVERIFY(checks::routingNumberChecksumValid(number));
  // Hyphens between the groups are ignored, as in 021-000-021.
  QVERIFY(checks::routingNumberChecksumValid(number.left(3) + "-" + number.mid(3, 3) + "-" + number.mid(6)));
  const QStringList changes = oneDigitChanges(number);
  // Nine digits with nine other values each; a different count would mean that an entry in the
  // list is not nine digits long.
  QCOMPARE(changes.size(), 81);
  // The digits are weighted 3, 7, 1 in turn and the sum must be a multiple of ten. None of the
  // weights shares a factor with ten, so a change in one digit always spoils the sum.
  for (const QString& changed : changes) QVERIFY2(!checks::routingNumberChecksumValid(changed), qPrintable(changed));
}

void TestBankChecks::malformedRoutingNumbers_data() {
  QTest::addColumn<QString>("number");
  // An empty text would have the sum 0, a multiple of ten, so the length has to be tested as well.
  QTest::newRow("empty") << "";
  QTest::newRow("eight digits") << "02100002";
  QTest::newRow("ten digits") << "0210000210";
  // For 021000021 the sum is 7 * (2 + 2) + 1 + 1 = 30. With the first 2 and 1 swapped it is 7 * (1
  // + 2) + 2 + 1 = 24, which is no multiple of ten.
  QTest::newRow("swapped neighbours") << "012000021";
  // The sum is 3 * 9 + 7 * 7 + 1 + 1 = 78.
  QTest::newRow("Chase prefix, wrong sum") << "071900001";
}

void TestBankChecks::malformedRoutingNumbers() {
  QFETCH(QString, number);
  QVERIFY(!checks::routingNumberChecksumValid(number));
}

void TestBankChecks::cardExpiry_data() {
  QTest::addColumn<int>("month");
  QTest::addColumn<int>("year");
  QTest::addColumn<bool>("passed");
  // Today is 17 December 2026.
  QTest::newRow("01/20") << 1 << 2020 << true;
  QTest::newRow("last month") << 11 << 2026 << true;
  QTest::newRow("this month, to its last day") << 12 << 2026 << false;
  // Year and month count together: month 1 is smaller than 12, yet this card is still good, while
  // 12/2025 in the next row has passed although its month equals the current one.
  QTest::newRow("January next year") << 1 << 2027 << false;
  QTest::newRow("December last year") << 12 << 2025 << true;
  QTest::newRow("far ahead") << 8 << 2035 << false;
}

void TestBankChecks::cardExpiry() {
  QFETCH(int, month);
  QFETCH(int, year);
  QFETCH(bool, passed);
  // The date is handed in, so the result does not depend on the day the test runs.
  QCOMPARE(checks::cardExpiryPassed(month, year, QDate(2026, 12, 17)), passed);
}

TELLUMO_TEST_GUILESS_MAIN(TestBankChecks)
#include "test_bank_checks.moc"
