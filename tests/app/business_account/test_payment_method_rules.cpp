// The rules under the bank account and cards: routing-number banks, which methods count as a bank
// account, the bank card's lines, the add sheet's checks and the bodies of the customer creation.
#include <QTest>

#include "modules/business/pages/business_account/payment_method_rules.h"
#include "shared/utils/clock.h"
#include "support/test_main.h"

using namespace tellumo;
using namespace tellumo::app;
namespace rules = tellumo::app::payment_method_rules;

// Qt Test calls init before and cleanup after every row of every test function, so each row starts
// from the same fixed day, even after a row that moved the clock itself.
class TestPaymentMethodRules final : public QObject {
  Q_OBJECT

 private slots:
  // Card expiry months are judged against 17 December 2026 unless a case sets another day.
  void init() { Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(10, 0))); }
  // This also runs after a failed row, so the fixed time does not leak out of a test that returned
  // early.
  void cleanup() { Clock::reset(); }
  void routingNumberBanks_data();
  void routingNumberBanks();
  void bankKinds_data();
  void bankKinds();
  void bankCardLines_data();
  void bankCardLines();
  void paymentChecks_data();
  void paymentChecks();
  void publishedAccountsPass_data();
  void publishedAccountsPass();
  void checkedPaymentData();
  void customerBodies();
  void refusalDetails();
};

void TestPaymentMethodRules::routingNumberBanks_data() {
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("bank");
  // 021000089 shares its first seven digits with 021000055, which belongs to JPMorgan Chase
  // further down. The whole number therefore has to be looked up before any prefix.
  QTest::newRow("full value over its prefix") << "021000089" << "Citibank";
  // The same order matters here: 091000022 and 091000077 both begin with 0910000 but belong to
  // different banks.
  QTest::newRow("U.S. Bank over Wells Fargo's prefix") << "091000022" << "U.S. Bank";
  QTest::newRow("prefix of JPMorgan Chase") << "021000055" << "JPMorgan Chase";
  QTest::newRow("prefix of Wells Fargo") << "091000077" << "Wells Fargo";
  QTest::newRow("last prefix") << "256074911" << "Navy Federal Credit Union";
  QTest::newRow("full value without prefix") << "124003116" << "Ally Bank";
  // An unmatched number gives an empty name, not an error or a placeholder text.
  QTest::newRow("unknown") << "999999999" << "";
  QTest::newRow("three characters") << "021" << "";
  // Both JPMorgan Chase and Citibank numbers above start with 0210, yet four characters are still
  // too few to name a bank while the user types.
  QTest::newRow("four characters, no prefix yet") << "0210" << "";
}

void TestPaymentMethodRules::routingNumberBanks() {
  QFETCH(QString, number);
  QFETCH(QString, bank);
  QCOMPARE(rules::bankFromRoutingNumber(number), bank);
}

// Three separate questions are asked of one type: whether it belongs in the bank section, whether
// the add sheet counts it as a bank, and whether it is SEPA. Upper and lower case give the same
// answers.
void TestPaymentMethodRules::bankKinds_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<bool>("section");
  QTest::addColumn<bool>("addSheet");
  QTest::addColumn<bool>("sepa");
  QTest::newRow("SEPA_DEBIT") << "SEPA_DEBIT" << true << true << true;
  QTest::newRow("sepa") << "sepa" << true << true << true;
  QTest::newRow("ach") << "ach" << true << true << false;
  QTest::newRow("us_bank_account") << "us_bank_account" << true << true << false;
  // A wire account shows as a bank card but is no bank method for the add sheet's question.
  QTest::newRow("WIRE") << "WIRE" << true << false << false;
  QTest::newRow("card") << "card" << false << false << false;
  QTest::newRow("none") << "" << false << false << false;
}

void TestPaymentMethodRules::bankKinds() {
  QFETCH(QString, type);
  QFETCH(bool, section);
  QFETCH(bool, addSheet);
  QFETCH(bool, sepa);
  // The empty type in the "none" row leaves the key out of the record, so that row tests a method
  // without any type rather than one with an empty type.
  const Json method = type.isEmpty() ? Json{{"id", "x"}} : Json{{"id", "x"}, {"type", type.toStdString()}};
  QCOMPARE(rules::isBankForSection(method), section);
  QCOMPARE(rules::isBankForAddSheet(method), addSheet);
  QCOMPARE(rules::isSepa(method), sepa);
}

void TestPaymentMethodRules::bankCardLines_data() {
  QTest::addColumn<Json>("method");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("name");
  // Upper-casing has to work beyond ASCII: the å in the bank name must come out as Å.
  QTest::newRow("last four given")
      << Json{{"type", "sepa_debit"}, {"last4", "7466"}, {"bank_name", "Skåne Sparbank"}}
      << "•••• 7466" << "SKÅNE SPARBANK";
  // The empty last4 hands over to the account number, but three digits are too few for a last
  // four, so stars are shown. The blank bank name likewise gives way to the default US BANK.
  QTest::newRow("short account number")
      << Json{{"type", "us_bank_account"}, {"last4", ""}, {"account_number", "123"}, {"bank_name", " "}}
      << "•••• ****" << "US BANK";
  // With last4 empty, the last four digits of 12345678 are shown, which are 5678.
  QTest::newRow("account number's end")
      << Json{{"type", "ach"}, {"last4", ""}, {"account_number", "12345678"}} << "•••• 5678" << "US BANK";
  // There is no last4 key at all here, and the camelCase spellings accountNumber and bankName
  // serve in place of the snake_case ones.
  QTest::newRow("camelCase account number")
      << Json{{"type", "wire"}, {"accountNumber", "99887766"}, {"bankName", "Mercury"}} << "•••• 7766"
      << "MERCURY";
  // A SEPA method with no digits to show ends after the bullets and the space, without the stars
  // that the US accounts get.
  QTest::newRow("SEPA without IBAN") << Json{{"type", "sepa"}, {"last4", ""}, {"iban", ""}} << "•••• "
                                     << "SEPA BANK";
  // Spaces go before the end is cut off: the IBAN ends in 013000 once joined, giving 3000, while
  // the last four characters as typed would be "0 00".
  QTest::newRow("IBAN with spaces")
      << Json{{"type", "sepa"}, {"last4", ""}, {"iban", "DE89 3704 0044 0532 0130 00"}} << "•••• 3000"
      << "SEPA BANK";
  // An IBAN shorter than four characters is shown whole, where a short US account number is hidden
  // behind stars.
  QTest::newRow("short IBAN") << Json{{"type", "sepa"}, {"iban", "DE8"}} << "•••• DE8" << "SEPA BANK";
}

void TestPaymentMethodRules::bankCardLines() {
  QFETCH(Json, method);
  QFETCH(QString, number);
  QFETCH(QString, name);
  QCOMPARE(rules::bankCardNumberLine(method), number);
  QCOMPARE(rules::bankCardName(method), name);
}

// The checks stop at the first refusal, so each row fills just enough fields to reach the one it
// names. The expected key and text together identify which check refused.
void TestPaymentMethodRules::paymentChecks_data() {
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<bool>("us");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("text");
  // holder, routing, account, IBAN, BIC, bank name, card number, expiry, CVC, cardholder
  const auto row = [](const char* name, QStringList fields, bool us, const char* key, const char* text) {
    QTest::newRow(name) << fields << us << QString::fromLatin1(key) << QString::fromUtf8(text);
  };
  // The holder name is filled in from the profile: alone it leaves the bank path.
  row("holder name alone is no card", {"", "", "", "", "", "", "", "", "", "Mara"}, true, "accountHolderRequired",
      "Account holder name is required");
  // The filled expiry and CVC put the form on the card path, even with an account holder present.
  // Card refusals carry an empty key and only a text, whereas bank refusals carry both.
  row("card number missing", {"Mara", "", "", "", "", "", "", "12/25", "123", "Mara"}, true, "",
      "Card number is required");
  row("expiry missing", {"", "", "", "", "", "", "4242 4242", "", "123", "Mara"}, true, "", "Expiry date is required");
  row("CVC missing", {"", "", "", "", "", "", "4242", "12/25", " ", "Mara"}, true, "", "CVC is required");
  row("cardholder missing", {"", "", "", "", "", "", "4242", "12/25", "123", ""}, true, "",
      "Cardholder name is required");
  // Without a slash the month and year cannot be told apart, so this gets the format message
  // instead of the invalid date one.
  row("expiry without slash", {"", "", "", "", "", "", "4242", "12", "123", "Mara"}, true, "",
      "Invalid expiry date format. Use MM/YY");
  row("month 13", {"", "", "", "", "", "", "4242", "13/25", "123", "Mara"}, true, "", "Invalid expiry date");
  row("month 0", {"", "", "", "", "", "", "4242", "00/25", "123", "Mara"}, true, "", "Invalid expiry date");
  row("expired card", {"", "", "", "", "", "", "4242", "01/20", "123", "Mara"}, true, "", "Invalid expiry date");
  // On the fixed day, 17 December 2026, a card of 11/26 ran out at the end of November. This is
  // the nearest expired month; checkedPaymentData covers the last valid day of a month.
  row("card expired last month", {"", "", "", "", "", "", "4242", "11/26", "123", "Mara"}, true, "",
      "Invalid expiry date");
  row("routing number first", {"Mara", "", "", "", "", "", "", "", "", ""}, true, "routingNumberRequired",
      "Routing number is required");
  // The routing number is good here and the account number is a single space, so blank text counts
  // as missing.
  row("account number", {"Mara", "021000021", " ", "", "", "", "", "", "", ""}, true, "accountNumberRequired",
      "Account number is required");
  // This number is one digit short and gets the length message, which differs from the checksum
  // message that nine wrong digits get.
  row("eight routing digits", {"Mara", "02100002", "1234", "", "", "", "", "", "", ""}, true,
      "routingNumber9Digits", "Routing number must be 9 digits");
  // Nine digits, but one of them mistyped: the checksum gives it away.
  row("routing checksum", {"Mara", "021000012", "12345678", "", "", "", "", "", "", ""}, true,
      "pleaseEnterValidRoutingNumber", "Please enter a valid 9-digit routing number");
  // The dashes are dropped before counting, or the eleven characters would get the length message.
  // The digits 071900001 are weighted 3, 7, 1 in turn: 3*(0+9+0) + 7*(7+0+0) + (1+0+1) = 78, which
  // is not a multiple of 10.
  row("routing checksum, typed with dashes", {"Mara", "071-900-001", "12345678", "", "", "", "", "", "", ""}, true,
      "pleaseEnterValidRoutingNumber", "Please enter a valid 9-digit routing number");
  // With the us flag off, the routing and account fields are not asked for. The order of the SEPA
  // checks is IBAN, BIC, then bank name, and presence comes before format.
  row("IBAN missing", {"Mara", "", "", " ", "BIC", "Bank", "", "", "", ""}, false, "ibanRequired", "IBAN is required");
  row("BIC missing", {"Mara", "", "", "DE89", "", "Bank", "", "", "", ""}, false, "bicRequired",
      "BIC/SWIFT code is required");
  row("bank name missing", {"Mara", "", "", "DE89", "BIC", "", "", "", "", ""}, false, "bankNameRequired",
      "Bank name is required");
  // Without its spaces this has 14 characters, one fewer than the Norwegian IBAN that passes in
  // publishedAccountsPass.
  row("IBAN of 14", {"Mara", "", "", "DE89 3704 0044 05", "BIC", "Bank", "", "", "", ""}, false,
      "invalidIbanFormat", "Invalid IBAN format");
  // Only the last digit differs from the valid example. Raising it by one adds 10^6 to the number
  // being checked, which is 27 modulo 97, so the remainder becomes 28 instead of the required 1.
  row("IBAN check digits", {"Mara", "", "", "DE89 3704 0044 0532 0130 01", "BIC", "Bank", "", "", "", ""}, false,
      "invalidIbanFormat", "Invalid IBAN format");
  // At 34 characters the value is as long as an IBAN may be; the next row goes one past that.
  row("IBAN of 34 without check digits", {"Mara", "", "", "AB12 3456 7890 1234 5678 9012 3456 7890 12", "BIC", "Bank",
      "", "", "", ""}, false, "invalidIbanFormat", "Invalid IBAN format");
  row("IBAN of 35", {"Mara", "", "", QString(35, QLatin1Char('1')), "BIC", "Bank", "", "", "", ""}, false,
      "invalidIbanFormat", "Invalid IBAN format");
}

namespace {
// The list is taken by position, in the order given above the row helper, so it must hold ten
// entries and follow the member order of PaymentFields. An unused field has to be passed as an
// empty string.
rules::PaymentFields fieldsOf(const QStringList& f) {
  return rules::PaymentFields{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
}
}  // namespace

void TestPaymentMethodRules::paymentChecks() {
  QFETCH(QStringList, fields);
  QFETCH(bool, us);
  QFETCH(QString, key);
  QFETCH(QString, text);
  const rules::PaymentCheck check = rules::checkPaymentFields(fieldsOf(fields), us);
  // A refusal must come without any data, so that a caller looking only at data cannot take a
  // refused form for an accepted one.
  QVERIFY(!check.data);
  QCOMPARE(check.key, key);
  QCOMPARE(check.text, text);
}

void TestPaymentMethodRules::publishedAccountsPass_data() {
  QTest::addColumn<bool>("us");
  QTest::addColumn<QString>("number");
  // Routing numbers of the banks the sheet names, and example IBANs of the shortest and longest
  // SEPA countries.
  for (const char* routing : {"021000021", "121000248", "026009593", "314074269", "053101121"}) {
    QTest::newRow(routing) << true << QString::fromLatin1(routing);
  }
  // Beyond length, from 15 characters for Norway to 31 for Malta, these cover letters inside the
  // account part and a country code typed in lower case.
  for (const char* iban : {"NO93 8601 1117 947", "GB82 WEST 1234 5698 7654 32", "FR14 2004 1010 0505 0001 3M02 606",
                           "MT84 MALT 0110 0001 2345 MTLC AST0 01S", "at61 1904 3002 3457 3201"}) {
    QTest::newRow(iban) << false << QString::fromLatin1(iban);
  }
}

void TestPaymentMethodRules::publishedAccountsPass() {
  QFETCH(bool, us);
  QFETCH(QString, number);
  // The us flag decides both which field receives the number and which rule set runs. The other
  // fields of that path hold acceptable filler, so a refusal can only concern the number under
  // test.
  const rules::PaymentCheck check = rules::checkPaymentFields(
      us ? fieldsOf({"Mara", number, "12345678", "", "", "", "", "", "", ""})
         : fieldsOf({"Mara", "", "", number, "BANKXX22", "Bank", "", "", "", ""}),
      us);
  // On failure this prints the refusal text and leaves the function, so the data below is not read
  // when there is none.
  QVERIFY2(check.data, qPrintable(check.text));
  // The expected value is the stored form, without spaces and in upper case: "at61 1904 3002 3457
  // 3201" has to come back as AT611904300234573201.
  const std::string stored = QString(number).remove(QLatin1Char(' ')).toUpper().toStdString();
  // Asking with an empty default turns a missing key into a failed comparison instead of an
  // exception.
  QCOMPARE(check.data->value(us ? "routing_number" : "iban", ""), stored);
}

void TestPaymentMethodRules::checkedPaymentData() {
  // The last day of the expiry month still takes the card.
  Clock::setNow(QDateTime(QDate(2025, 12, 31), QTime(23, 59)));
  // Every typed value here has stray spaces, including those inside the card number. The expiry
  // 12/25 is split into the numbers 12 and 2025, so the two-digit year is placed in the 2000s.
  const rules::PaymentCheck card = rules::checkPaymentFields(
      fieldsOf({"Holder", "", "", "", "", "", " 4242 4242 4242 4242 ", "12/25", " 123 ", " Mara L "}), true);
  QVERIFY(card.card && card.data);
  // Comparing the dumped text checks the order of the keys and the number types as well as the
  // values.
  QCOMPARE(card.data->dump(),
           std::string(R"({"type":"card","card_number":"4242424242424242","exp_month":12,"exp_year":2025,)"
                       R"("cvc":"123","cardholder_name":"Mara L"})"));
  // A filled cardholder name does not make this a card, and the IBAN left in its field is ignored
  // because the us flag is on: neither appears in the data. The dashes of the routing number are
  // gone too.
  const rules::PaymentCheck us = rules::checkPaymentFields(
      fieldsOf({" Mara ", "021-000-021", " 12345678 ", "DE89", "", "", "", "", "", "Mara"}), true);
  QVERIFY(!us.card && us.data);
  QCOMPARE(us.data->dump(), std::string(R"({"payment_system":"USA","account_holder_name":"Mara",)"
                                        R"("routing_number":"021000021","account_number":"12345678"})"));
  // The example IBAN typed with its spaces; the BIC goes upper-case.
  const rules::PaymentCheck sepa = rules::checkPaymentFields(
      fieldsOf({"Mara", "", "", " de89 3704 0044 0532 0130 00 ", " cobadeffxxx ", " Commerzbank ", "", "", "", ""}),
      false);
  QVERIFY(!sepa.card && sepa.data);
  QCOMPARE(sepa.data->dump(), std::string(R"({"payment_system":"SEPA","account_holder_name":"Mara",)"
                                          R"("iban":"DE89370400440532013000","bic":"COBADEFFXXX",)"
                                          R"("bank_name":"Commerzbank"})"));
}

// The body sends each value under a camelCase and a snake_case key, so a change to one spelling
// has to be made to the other.
void TestPaymentMethodRules::customerBodies() {
  const Json card{{"type", "card"}, {"card_number", "4242"}, {"exp_month", 1},
                  {"exp_year", 2030},  {"cvc", "123"},         {"cardholder_name", "M"}};
  const Json body = rules::customerBody(card, QStringLiteral("m@x.example"), QStringLiteral("Orchard"));
  QStringList keys;
  // The keys are collected in the order the object yields them, so the list comparison below fixes
  // their sequence too, not just their presence.
  for (const auto& [key, value] : body.items()) keys << QString::fromStdString(key);
  QCOMPARE(keys, (QStringList{"customerEmail", "businessName", "paymentData", "customer_email", "business_name",
                              "payment_data"}));
  QCOMPARE(body.at("paymentData"), body.at("payment_data"));
  // A card has neither a holder nor a banking system: both go as null.
  QCOMPARE(body.at("payment_data").dump(),
           std::string(R"({"account_holder_name":null,"payment_system":null,"type":"card","card_number":"4242",)"
                       R"("exp_month":1,"exp_year":2030,"cvc":"123","cardholder_name":"M"})"));
  // The input starts with payment_system, but the result starts with account_holder_name: the
  // function builds its own order instead of passing the record through. Keys of the other system
  // are left out, not sent as null.
  const Json us = rules::processorPaymentData(
      Json{{"payment_system", "USA"}, {"account_holder_name", "M"}, {"routing_number", "021000021"},
           {"account_number", "1234"}});
  QCOMPARE(us.dump(), std::string(R"({"account_holder_name":"M","payment_system":"USA",)"
                                  R"("routing_number":"021000021","account_number":"1234"})"));
  const Json sepa = rules::processorPaymentData(
      Json{{"payment_system", "SEPA"}, {"account_holder_name", "M"}, {"iban", "DE89"}, {"bic", "B"},
           {"bank_name", "N"}});
  QCOMPARE(sepa.dump(), std::string(R"({"account_holder_name":"M","payment_system":"SEPA","iban":"DE89",)"
                                    R"("bic":"B","bank_name":"N"})"));
}

void TestPaymentMethodRules::refusalDetails() {
  QCOMPARE(rules::refusalDetail(Json{{"error", "Your card was declined."}, {"message", "m"}}),
           QStringLiteral("Your card was declined."));
  // An empty error text is passed over for the message, whereas in the case above a filled error
  // wins over the message.
  QCOMPARE(rules::refusalDetail(Json{{"error", ""}, {"message", "Only message"}}), QStringLiteral("Only message"));
  // A long reply is cut to 200 characters in total, so there is no room for an added ellipsis.
  QCOMPARE(rules::refusalDetail(Json{{"message", std::string(300, 'x')}}).size(), 200);
  QCOMPARE(rules::refusalDetail(Json{{"status", 500}}), QString());
  // A discarded value is what the JSON library returns when a parse without exceptions fails, so a
  // reply that is not JSON yields an empty detail.
  QCOMPARE(rules::refusalDetail(Json(Json::value_t::discarded)), QString());
}

TELLUMO_TEST_MAIN(TestPaymentMethodRules)
#include "test_payment_method_rules.moc"
