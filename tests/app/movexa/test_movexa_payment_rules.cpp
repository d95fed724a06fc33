// The payout account's rules as tables: which account the map holds, the bank card's data,
// the routing prefixes, the form's checks in their order, and the stored map and processor copy
// as JSON with their key order.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"

using namespace tellumo;
namespace payment = tellumo::app::payment;

namespace {

// Throws on malformed text, so table rows that are meant to be parsed have to hold valid JSON.
Json paymentJson(const QString& text) { return Json::parse(text.toStdString()); }

}  // namespace

// The tables follow a payout account through its stages: the form is checked, turned into the
// stored map, copied for the processor, and read back for the card and the account tests. The maps
// come in several shapes, with the data at the top level, under paymentInfo or under bankDetails,
// and with differing key names, so many rows pin down which key is found in which shape.
class TestMovexaPaymentRules final : public QObject {
  Q_OBJECT

 private slots:
  // Two questions are asked of the same map. Having payment info is the wider one: a number or an
  // IBAN is enough for the card, while a connected account needs more, such as a holder or a
  // processor id.
  void accountTests_data() {
    QTest::addColumn<QString>("map");  // "none" for no account map
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("connected");
    QTest::addRow("no map") << "none" << false << false;
    QTest::addRow("empty map") << "{}" << false << false;
    QTest::addRow("form account") << R"({"paymentInfo":{"accountHolder":"Jo"}})" << true << true;
    QTest::addRow("number only in paymentInfo") << R"({"paymentInfo":{"accountNumber":"123456"}})"
                                                << true << false;
    QTest::addRow("top-level iban only") << R"({"iban":"NL91"})" << true << false;
    // For this key it is enough to be present and not null; even an empty text counts as a holder.
    QTest::addRow("empty holder counts") << R"({"accountHolderName":""})" << true << true;
    QTest::addRow("null does not") << R"({"stripeBankAccountId":null})" << false << false;
    QTest::addRow("processor id") << R"({"stripe_bank_account_id":"ba_1"})" << true << true;
    // Inside bankDetails a filled IBAN is enough for both answers, even with an empty holder.
    QTest::addRow("profile bank details") << R"({"bankDetails":{"iban":"NL91ABNA0417164300","accountHolder":""}})"
                                          << true << true;
    // In contrast to the top-level holder, empty texts inside bankDetails count as missing, so a
    // record with blank fields is not an account.
    QTest::addRow("empty bank details") << R"({"bankDetails":{"iban":"","accountNumber":"","accountHolder":""}})"
                                        << false << false;
    // A paymentInfo of the wrong type is treated as no account and does not throw.
    QTest::addRow("paymentInfo not a map") << R"({"paymentInfo":"x"})" << false << false;
  }
  void accountTests() {
    QFETCH(QString, map);
    QFETCH(bool, card);
    QFETCH(bool, connected);
    const Json value = map == "none" ? Json() : paymentJson(map);
    // A missing map is passed as a null pointer, which keeps it apart from the empty map of the
    // second row.
    const Json* held = map == "none" ? nullptr : &value;
    QCOMPARE(payment::hasPaymentInfo(held), card);
    QCOMPARE(payment::hasConnectedAccount(held), connected);
  }

  void bankCard_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("routing");
    QTest::addRow("US form account")
        << R"({"paymentInfo":{"accountHolder":"Jo","accountNumber":"000123456789","routingNumber":"021000021","paymentSystem":"USA"}})"
        << "ach" << "6789" << "Jo" << "021000021";
    // The system label may be saved in another language; it still has to lead to the "ach" card.
    QTest::addRow("US saved in Spanish") << R"({"paymentInfo":{"accountNumber":"1234567","paymentSystem":"EE.UU."}})"
                                         << "ach" << "4567" << "" << "";
    // Fewer than four digits give no last four at all, not the three that are there.
    QTest::addRow("short number") << R"({"paymentInfo":{"accountNumber":"123","paymentSystem":"ACH"}})"
                                  << "ach" << "" << "" << "";
    // A stored last four wins over the number itself, which would have given 5678.
    QTest::addRow("stored last four") << R"({"bankType":"ACH","paymentInfo":{"accountNumberLast4":"9999","accountNumber":"12345678"}})"
                                      << "ach" << "9999" << "" << "";
    QTest::addRow("SEPA form account, grouped")
        << R"({"paymentInfo":{"accountHolder":"Jonas","iban":"NL91 ABNA 0417 1643 00","bic":"ABNANL2A","paymentSystem":"SEPA"}})"
        << "sepa" << "4300" << "Jonas" << "ABNANL2A";
    // Blanks go before the last four are cut: the raw text ends in "0 01", the joined number in
    // 3001.
    QTest::addRow("SEPA grouped, last group short")
        << R"({"iban":"DE89 3704 0044 0532 0130 01"})"
        << "sepa" << "3001" << "" << "";
    // The same holds for US numbers: the raw text ends in "6 78", the joined number in 5678.
    QTest::addRow("US number with blanks")
        << R"({"paymentInfo":{"accountNumber":"0001 2345 6 78","paymentSystem":"ACH"}})"
        << "ach" << "5678" << "" << "";
    // Snake-case keys are read as well, and with an IBAN and no system label the card is a SEPA
    // one.
    QTest::addRow("profile record keys")
        << R"({"iban":"DE89370400440532013000","swift_bic":"COBADEFF","account_holder_name":"Ada"})"
        << "sepa" << "3000" << "Ada" << "COBADEFF";
    QTest::addRow("bank details last")
        << R"({"bankDetails":{"iban":"NL91ABNA0417164300","swiftBic":"ABNANL2A","accountHolder":"Jonas Berger","bankType":"SEPA"}})"
        << "sepa" << "4300" << "Jonas Berger" << "ABNANL2A";
    // In bankDetails the bankType field decides the kind, and the routing number takes the place
    // the BIC has on a SEPA card.
    QTest::addRow("ACH bank details")
        << R"({"bankDetails":{"accountNumber":"000123456789","routingNumber":"026009593","accountHolder":"Jo","bankType":"ACH"}})"
        << "ach" << "6789" << "Jo" << "026009593";
  }
  void bankCard() {
    QFETCH(QString, map);
    QFETCH(QString, kind);
    QFETCH(QString, last);
    QFETCH(QString, holder);
    QFETCH(QString, routing);
    const app::BankAccountWidget::Data data = payment::bankCardData(paymentJson(map));
    QCOMPARE(data.kind, kind);
    QCOMPARE(data.lastFour, last);
    QCOMPARE(data.holderName, holder);
    QCOMPARE(data.routingOrBic, routing);
  }

  void usLabels_data() {
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("us");
    // The labels are compared as they are written, so "USA" matches while the small "usa" below
    // does not.
    for (const char* us : {"USA", "ACH", "EE.UU.", "VS", "EUA"}) QTest::addRow("%s", us) << us << true;
    // The quotes keep the row name from being empty for the empty label.
    for (const char* other : {"SEPA", "", "usa"}) QTest::addRow("'%s'", other) << other << false;
  }
  void usLabels() {
    QFETCH(QString, system);
    QFETCH(bool, us);
    QCOMPARE(payment::isUsPaymentSystem(system), us);
  }

  void routingTable_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("bank");
    // Four digits decide the bank: 0719 is Chase while 0711 is Citibank, "0210" is already enough
    // and "021" is too short. The check digit plays no part, so 071900001 finds its bank here
    // although the form rejects that number.
    const std::pair<const char*, const char*> rows[] = {
        {"021000021", "Citibank"},      {"026009593", "TD Bank"}, {"071900001", "Chase"},
        {"322271627", "Wells Fargo"},   {"121000248", "Wells Fargo"},
        {"211370545", "Citizens Bank"}, {"231372691", "Santander"},
        {"255071981", "PNC Bank"},      {"071100001", "Citibank"},
        {"999999999", ""},              {"021", ""},              {"0210", "Citibank"}};
    for (const auto& [number, bank] : rows) QTest::addRow("%s", number) << number << bank;
  }
  void routingTable() {
    QFETCH(QString, number);
    QFETCH(QString, bank);
    QCOMPARE(payment::bankFromRoutingNumber(number), bank);
  }

  // The first failing check gives the message. All required fields are tested for being empty
  // before any of them is tested for its format, and an empty error means the form passes.
  void formChecks_data() {
    QTest::addColumn<bool>("us");
    QTest::addColumn<QStringList>("fields");  // holder, bank, number, routing, iban, bic
    QTest::addColumn<QString>("error");
    QTest::addRow("US all empty") << true << QStringList{"", "", "", "", "", ""}
                                  << "pleaseEnterAccountHolderName";
    // A holder made of blanks counts as empty.
    QTest::addRow("US blank holder") << true << QStringList{"  ", "Chase", "1234567", "021000021", "", ""}
                                     << "pleaseEnterAccountHolderName";
    QTest::addRow("US bank") << true << QStringList{"Jo", "", "", "", "", ""} << "pleaseEnterBankName";
    QTest::addRow("US number") << true << QStringList{"Jo", "Chase", "", "", "", ""}
                               << "pleaseEnterAccountNumber";
    // The number "12" is too short, but the missing routing number is reported first because empty
    // fields come before formats.
    QTest::addRow("US routing") << true << QStringList{"Jo", "Chase", "12", "", "", ""}
                                << "pleaseEnterRoutingNumber";
    // Both numbers are wrong here, and the account number is reported first. Its dash is dropped,
    // which leaves five digits.
    QTest::addRow("US short number before routing")
        << true << QStringList{"Jo", "Chase", "12-345", "12", "", ""} << "pleaseEnterValidAccountNumber";
    QTest::addRow("US 18 digits") << true << QStringList{"Jo", "Chase", "123456789012345678", "021000021", "", ""}
                                  << "pleaseEnterValidAccountNumber";
    QTest::addRow("US routing of 8") << true << QStringList{"Jo", "Chase", "1234567", "02100002", "", ""}
                                     << "pleaseEnterValidRoutingNumber";
    // Six digits remain without the dashes, and that is enough.
    QTest::addRow("US good, dashes ignored")
        << true << QStringList{"Jo", "Chase", "12-34-56", "021000021", "", ""} << "";
    QTest::addRow("SEPA iban") << false << QStringList{"Jo", "", "", "", "", ""} << "pleaseEnterIban";
    // The IBAN is too short as well, but the empty BIC is reported before the IBAN's format is
    // looked at.
    QTest::addRow("SEPA bic") << false << QStringList{"Jo", "", "", "", "NL91 ABNA", ""}
                              << "pleaseEnterBicSwiftCode";
    // Blanks are not counted: 4 + 4 + 4 + 2 = 14 characters, which is too few.
    QTest::addRow("SEPA 14 characters") << false << QStringList{"Jo", "", "", "", "NL91 ABNA 0417 16", "ABNANL2A"}
                                        << "pleaseEnterValidIban";
    // 34 characters without the blanks still pass. The BIC "X" shows that this field only has to
    // be filled, and the empty bank name that SEPA does not ask for one.
    QTest::addRow("SEPA 34 pass, no bank name")
        << false << QStringList{"Jo", "", "", "", "AB87 3456 7890 1234 5678 9012 3456 7890 12", "X"} << "";
    // The right length, but a mistyped digit: the check digits no longer fit.
    QTest::addRow("SEPA 34, check digits wrong")
        << false << QStringList{"Jo", "", "", "", "AB12 3456 7890 1234 5678 9012 3456 7890 12", "X"}
        << "invalidIbanFormat";
    // A valid IBAN leaves a remainder of 1 when divided by 97. Raising the last digit by one adds
    // 1000000, whose remainder is 27, so the result is 28 and the check fails.
    QTest::addRow("SEPA one digit changed")
        << false << QStringList{"Jo", "", "", "", "NL91 ABNA 0417 1643 01", "ABNANL2A"} << "invalidIbanFormat";
    // Small letters are accepted, so the check digits must not depend on the case of the input.
    QTest::addRow("SEPA example, small letters")
        << false << QStringList{"Jo", "", "", "", "nl91 abna 0417 1643 00", "ABNANL2A"} << "";
    // The weights 3, 7, 1 repeat over the nine digits and the sum must be a multiple of 10.
    // 021000021 gives 30; with its last two digits swapped it gives 24 and fails.
    QTest::addRow("US routing checksum")
        << true << QStringList{"Jo", "Chase", "1234567", "021000012", "", ""} << "pleaseEnterValidRoutingNumber";
    // Without the dashes there are nine digits, but their weighted sum is 49 + 1 + 27 + 1 = 78, so
    // the number is rejected.
    QTest::addRow("US routing checksum, dashes")
        << true << QStringList{"Jo", "Chase", "1234567", "071-900-001", "", ""} << "pleaseEnterValidRoutingNumber";
    // Here the weighted sum is 49 + 1 + 7 + 3 = 60, a multiple of 10.
    QTest::addRow("US routing of Chase, dashes ignored")
        << true << QStringList{"Jo", "Chase", "1234567", "071-000-013", "", ""} << "";
  }
  void formChecks() {
    QFETCH(bool, us);
    QFETCH(QStringList, fields);
    QFETCH(QString, error);
    payment::BankForm form;
    form.us = us;
    form.holder = fields[0];
    form.bankName = fields[1];
    form.accountNumber = fields[2];
    form.routingNumber = fields[3];
    form.iban = fields[4];
    form.bic = fields[5];
    QCOMPARE(payment::firstFormError(form), error);
  }

  void storedMapAndProcessorCopy() {
    // The clock is passed in with a fixed offset of one hour, so updatedAt is the same on every
    // machine and ends in +01:00.
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 5, 7, 250), QTimeZone(3600));
    // The us flag is not set here, so this also relies on a new form being a US one.
    payment::BankForm us;
    us.holder = " Jo Doe ";
    us.bankName = "Chase ";
    us.accountNumber = " 000123456789";
    // This number would not pass the form's checksum, yet it is stored as given: payoutAccountMap
    // does no checking, so firstFormError has to come before it.
    us.routingNumber = "071900001";
    us.accountType = "savings";
    const Json usMap = payment::payoutAccountMap(us, now);
    QCOMPARE(QString::fromStdString(usMap.dump()),
             QString(R"({"accountHolder":"Jo Doe","bankName":"Chase","accountNumber":"000123456789",)"
                     R"("routingNumber":"071900001","accountType":"savings","country":"US","currency":"USD",)"
                     R"("paymentSystem":"USA","updatedAt":"2026-12-16T09:05:07.250+01:00"})"));
    // The processor's copy leaves out updatedAt and writes the currency in small letters; the
    // other fields and their order stay the same.
    QCOMPARE(QString::fromStdString(payment::stripeData(usMap).dump()),
             QString(R"({"accountHolder":"Jo Doe","bankName":"Chase","accountNumber":"000123456789",)"
                     R"("routingNumber":"071900001","accountType":"savings","country":"US","currency":"usd",)"
                     R"("paymentSystem":"USA"})"));

    payment::BankForm sepa;
    sepa.us = false;
    sepa.holder = "Jonas";
    // The blanks inside the IBAN are kept in both maps and only those around a value are trimmed,
    // which is why the card and the form checks have to drop them themselves.
    sepa.iban = "NL91 ABNA 0417 1643 00";
    sepa.bic = " ABNANL2A";
    const Json sepaMap = payment::payoutAccountMap(sepa, now);
    QCOMPARE(QString::fromStdString(sepaMap.dump()),
             QString(R"({"accountHolder":"Jonas","bankName":"","iban":"NL91 ABNA 0417 1643 00","bic":"ABNANL2A",)"
                     R"("country":"NL","currency":"EUR","paymentSystem":"SEPA","updatedAt":"2026-12-16T09:05:07.250+01:00"})"));
    // The empty bank name is still sent as a key, and SEPA maps carry no accountType.
    QCOMPARE(QString::fromStdString(payment::stripeData(sepaMap).dump()),
             QString(R"({"accountHolder":"Jonas","bankName":"","iban":"NL91 ABNA 0417 1643 00","bic":"ABNANL2A",)"
                     R"("country":"NL","currency":"eur","paymentSystem":"SEPA"})"));
    // An account saved in another language is still sent as a US one.
    Json spanish = usMap;
    spanish["paymentSystem"] = "EE.UU.";
    QCOMPARE(payment::stripeData(spanish)["currency"], Json("usd"));
  }

  // Two different ids are picked from one map. Storing prefers the username, then the email;
  // removal prefers user_id or userId. Both fall back to id.
  void userIds_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("store");   // JSON of the value, "-" for none
    QTest::addColumn<QString>("removal");
    // One map gives two answers: storing takes "jo", while removal takes 2001 because user_id
    // comes before id.
    QTest::addRow("name and user_id") << R"({"id":5,"user_id":2001,"username":"jo"})" << R"("jo")" << "2001";
    QTest::addRow("email next") << R"({"userId":"u7","email":"a@b"})" << R"("a@b")" << R"("u7")";
    // The id keeps its JSON type, so the number 5 stays a number and does not become a text.
    QTest::addRow("id only") << R"({"id":5})" << "5" << "5";
    // A key that holds null is passed over as if it were missing, and the search goes on to id.
    QTest::addRow("null skipped") << R"({"username":null,"user_id":null,"id":"x"})" << R"("x")" << R"("x")";
    QTest::addRow("none") << R"({"name":"jo"})" << "-" << "-";
  }
  void userIds() {
    QFETCH(QString, map);
    QFETCH(QString, store);
    QFETCH(QString, removal);
    // The results are pointers, so the parsed map is held in a local for as long as they are read.
    const Json value = paymentJson(map);
    const Json* s = payment::storeUserId(value);
    const Json* r = payment::removalUserId(value);
    // A null pointer means that no id was found and shows as "-".
    QCOMPARE(s ? QString::fromStdString(s->dump()) : QString("-"), store);
    QCOMPARE(r ? QString::fromStdString(r->dump()) : QString("-"), removal);
  }
};

TELLUMO_TEST_MAIN(TestMovexaPaymentRules)
#include "test_movexa_payment_rules.moc"
