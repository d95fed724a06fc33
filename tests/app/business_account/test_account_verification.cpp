// The verification rules over a business profile record: the complete profile, the payment
// set-up, the score and full verification, with the key fallbacks each one allows.
#include <QTest>
#include "support/test_main.h"
// Complete, so that QCOMPARE's qfloat16 overload rules Json out instead of failing to build.
#include <QtCore/qfloat16.h>

#include "modules/business/pages/business_account/business_account_page.h"

using namespace tellumo;
using namespace tellumo::app;


namespace {

// This record holds the four camelCase profile keys and no payment key, so it passes
// hasCompleteBusinessProfile yet scores only 50 until a case adds a payment key.
Json verificationCompleteProfile() {
  return Json{{"businessName", "Green Acres"},
              {"businessEmail", "shop@farm.example"},
              {"businessPhone", "+49 30 123"},
              {"businessAddress", "Feldweg 3, 10115 Berlin"}};
}

// The record comes in by value, so the caller's shared base stays unchanged for the next row. The
// key is inserted or overwritten, and calls can be nested to change several keys at once.
Json verificationWith(Json record, const char* key, Json value) {
  record[key] = std::move(value);
  return record;
}

// Erasing drops the key altogether, which is a different case from setting it to null or to empty
// text. It must be an object; on another kind of value the JSON library throws.
Json verificationWithout(Json record, const char* key) {
  record.erase(key);
  return record;
}

}  // namespace

// Each _data slot fills the table for the slot of the same name, which Qt Test then runs once per
// row. Q_OBJECT inside a .cpp file needs the .moc include at the bottom, or the class does not
// link.
class TestAccountVerification : public QObject {
  Q_OBJECT

 private slots:
  void completeProfile_data() {
    QTest::addColumn<Json>("profile");
    QTest::addColumn<bool>("complete");
    const Json full = verificationCompleteProfile();
    QTest::newRow("no profile") << Json() << false;
    // A profile of the wrong JSON kind has to answer false rather than throw on key access.
    QTest::newRow("not a map") << Json::array({1}) << false;
    QTest::newRow("empty map") << Json::object() << false;
    QTest::newRow("all four") << full << true;
    // Three spaces are not an empty string, so this row holds only if the text is trimmed before
    // it is judged.
    QTest::newRow("blank address") << verificationWith(full, "businessAddress", "   ") << false;
    // Neither filler key stands in for the missing address: "address" is not accepted as a
    // fallback for businessAddress.
    QTest::newRow("no address, other keys filled")
        << verificationWith(verificationWith(verificationWithout(full, "businessAddress"),
                                             "address", "Feldweg 3"),
                            "companyName", "Acres")
        << false;
    // A fallback is decided by presence, not by content: the empty businessName is there, so
    // companyName is not consulted.
    QTest::newRow("empty name beats companyName")
        << verificationWith(verificationWith(full, "businessName", ""), "companyName", "Acres")
        << false;
    // A JSON null counts as absent, unlike the empty text above, so companyName takes over.
    QTest::newRow("null name falls back to companyName")
        << verificationWith(verificationWith(full, "businessName", nullptr), "companyName", "Acres")
        << true;
    QTest::newRow("absent e-mail falls back to email")
        << verificationWith(verificationWithout(full, "businessEmail"), "email", "a@b.example")
        << true;
    QTest::newRow("absent e-mail, no email") << verificationWithout(full, "businessEmail") << false;
    QTest::newRow("absent phone falls back to phone")
        << verificationWith(verificationWithout(full, "businessPhone"), "phone", "0301") << true;
    QTest::newRow("blank phone beats phone")
        << verificationWith(verificationWith(full, "businessPhone", " "), "phone", "0301") << false;
    // The number 30123 is not a JSON string, but it still fills the phone field.
    QTest::newRow("numeric phone counts as text")
        << verificationWith(full, "businessPhone", 30123) << true;
  }
  void completeProfile() {
    QFETCH(Json, profile);
    QFETCH(bool, complete);
    QCOMPARE(BusinessAccountPage::hasCompleteBusinessProfile(profile), complete);
  }

  void paymentSetup_data() {
    QTest::addColumn<Json>("profile");
    QTest::addColumn<bool>("connected");
    QTest::newRow("no profile") << Json() << false;
    QTest::newRow("empty map") << Json::object() << false;
    QTest::newRow("blank iban") << Json{{"iban", "   "}} << false;
    QTest::newRow("iban") << Json{{"iban", "DE89370400440532013000"}} << true;
    // An account number is enough without a routing number, whereas the routing number alone, in
    // the last row, connects nothing.
    QTest::newRow("account number") << Json{{"account_number", "12345678"}} << true;
    QTest::newRow("only stripe_account_id") << Json{{"stripe_account_id", "acct_1"}} << true;
    QTest::newRow("stripeAccountId") << Json{{"stripeAccountId", "acct_1"}} << true;
    QTest::newRow("stripeCustomerId") << Json{{"stripeCustomerId", "cus_1"}} << true;
    QTest::newRow("only stripe_customer_id") << Json{{"stripe_customer_id", "cus_1"}} << true;
    // The camelCase key is read first, and any non-null value there settles the answer, even an
    // empty one. The filled snake_case key beside it does not help.
    QTest::newRow("empty camelCase customer decides")
        << Json{{"stripeCustomerId", ""}, {"stripe_customer_id", "cus_1"}} << false;
    QTest::newRow("blank camelCase account decides")
        << Json{{"stripeAccountId", "  "}, {"stripe_account_id", "acct_1"}} << false;
    QTest::newRow("null camelCase falls back")
        << Json{{"stripeCustomerId", nullptr}, {"stripe_customer_id", "cus_1"}} << true;
    QTest::newRow("routing number alone") << Json{{"routing_number", "021000021"}} << false;
  }
  void paymentSetup() {
    QFETCH(Json, profile);
    QFETCH(bool, connected);
    QCOMPARE(BusinessAccountPage::hasConnectedPaymentSetup(profile), connected);
  }

  void score_data() {
    QTest::addColumn<Json>("profile");
    QTest::addColumn<int>("score");
    QTest::addColumn<bool>("verified");
    const Json full = verificationCompleteProfile();
    QTest::newRow("no profile") << Json() << 0 << false;
    QTest::newRow("empty map") << Json::object() << 0 << false;
    // Each half is worth 50 points: the profile alone gives 50, an IBAN alone gives 50, and only
    // the two together reach 100 and count as verified.
    QTest::newRow("complete only") << full << 50 << false;
    QTest::newRow("payment only") << Json{{"iban", "DE89"}} << 50 << false;
    QTest::newRow("both") << verificationWith(full, "stripeAccountId", "acct_1") << 100 << true;
    // The paymentMethods list adds nothing to the score, so a complete profile with a saved method
    // stays at 50.
    QTest::newRow("saved methods are not on the profile")
        << verificationWith(full, "paymentMethods", Json::array({Json{{"id", "pm_1"}}})) << 50
        << false;
  }
  void score() {
    QFETCH(Json, profile);
    QFETCH(int, score);
    QFETCH(bool, verified);
    QCOMPARE(BusinessAccountPage::calculateVerificationScore(profile), score);
    QCOMPARE(BusinessAccountPage::isFullyVerified(profile), verified);
  }
};

TELLUMO_TEST_APPLESS_MAIN(TestAccountVerification)
#include "test_account_verification.moc"
