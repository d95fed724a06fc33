// The seller's money in the stand-in over real HTTP: the caller comes from the token and
// another seller's name is refused, top-ups need a method, a shipping payment goes through once,
// payouts need a bank account and a balance, documents are PDF files, and saved methods keep no
// card number, CVC or IBAN.
#include <QTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {
// The id behind "demo.seller", used as the key when a case changes that seller's wallet or methods
// directly in the server's state.
constexpr std::int64_t kDemoSeller = 1001;
}

class TestDevServerWallet final : public QObject {
  Q_OBJECT

 private slots:
  // A fresh stand-in per case: the cases move money.
  void init();
  // The probe goes before the server it talks to.
  void cleanup();

  void readsNameOnlyTheCaller_data();
  void readsNameOnlyTheCaller();
  void topUpNeedsAMethod();
  void shippingIsPaidOnce();
  void payoutNeedsBankAndBalance();
  void documentsArePdfFiles();
  void savedMethodsKeepNoSecrets();
  void defaultsAndMemberEarnings();

 private:
  // The caller's identity rests on this header alone; the username has to be an account the server
  // knows, which init() ensures for demo.static.
  Headers as(const std::string& username) {
    return {{"Authorization", _server->bearerHeader(username)}};
  }
  HttpResult get(const QString& path, const std::string& who = "demo.seller") {
    return _http->get(_server->url(path), as(who));
  }
  HttpResult post(const QString& path, const Json& body, const std::string& who = "demo.seller") {
    return _http->postJson(_server->url(path), QByteArray::fromStdString(body.dump()), as(who));
  }
  // Read through the API and not from the state, so it checks the figure a client would see.
  double balance() { return get("/api/wallet").json().at("wallet").at("balance").get<double>(); }

  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<HttpProbe> _http;
};

// Qt Test runs this before every case and every data row, so each starts from the same balances
// and methods.
void TestDevServerWallet::init() {
  _server = std::make_unique<DevServerFixture>();
  QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
  // The cases need a second seller to try another account's data. The early return avoids a
  // duplicate when the state already holds demo.static.
  _server->server().withState([](devserver::DevState& state) {
    if (state.users.byLogin("demo.static")) return;
    devserver::User user;
    user.userType = "Business";
    user.username = "demo.static";
    user.email = "static@tellumo.example";
    state.users.add(user);
  });
  _http = std::make_unique<HttpProbe>();
}

void TestDevServerWallet::cleanup() {
  _http.reset();
  _server.reset();
}

// An empty member marks the refused rows, which have no list to look for.
void TestDevServerWallet::readsNameOnlyTheCaller_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("member");
  QTest::newRow("earnings") << "/api/business/earnings" << 200 << "earnings";
  // The different capitals are deliberate: the caller's own name has to match regardless of case.
  QTest::newRow("earnings, own name") << "/api/business/earnings?username=Demo.Seller" << 200
                                      << "earnings";
  QTest::newRow("earnings, other name") << "/api/business/earnings?username=demo.static" << 403
                                        << "";
  QTest::newRow("history") << "/api/business/earnings-history" << 200 << "transactions";
  QTest::newRow("history, account path") << "/api/business/account/demo.seller/earnings-history"
                                         << 200 << "transactions";
  QTest::newRow("history, other account")
      << "/api/business/account/demo.static/earnings-history" << 403 << "";
  QTest::newRow("history, other name") << "/api/business/earnings-history?username=demo.static"
                                       << 403 << "";
  QTest::newRow("charges") << "/api/business/waiting-charges?username=demo.seller" << 200
                           << "charges";
  QTest::newRow("charges, other account")
      << "/api/business/account/demo.static/waiting-charges" << 403 << "";
  // A name the client encodes as one segment must not reach another route.
  QTest::newRow("charges, encoded slash")
      << "/api/business/account/demo.seller%2Fx/waiting-charges" << 403 << "";
}

// The accepted rows need a member with content, since an empty list would not show that the
// seller's data was found.
void TestDevServerWallet::readsNameOnlyTheCaller() {
  QFETCH(QString, path);
  QFETCH(int, status);
  QFETCH(QString, member);
  const HttpResult reply = get(path);
  QCOMPARE(reply.status, status);
  if (status == 200) {
    QVERIFY(reply.json().value("success", false));
    QVERIFY(!reply.json().at(member.toStdString()).empty());
  } else {
    QVERIFY(!reply.json().contains("earnings") && !reply.json().contains("charges"));
  }
  // The same path without a token gives 401 even on the rows that give 403 with one, so the
  // missing token is noticed before the name is compared.
  QCOMPARE(_http->get(_server->url(path)).status, 401);
}

// Covers the refusals first and a successful top-up last, whose resulting balance also shows that
// none of the refused ones moved money.
void TestDevServerWallet::topUpNeedsAMethod() {
  QCOMPARE(balance(), 250.0);
  // A seller without any saved method.
  _server->server().withState([](devserver::DevState& state) {
    state.businessPaymentMethods[state.users.byLogin("demo.static")->id].clear();
    state.businessPaymentMethods[kDemoSeller].clear();
  });
  // With no saved method the answer is 402 and the balance stays at 250.
  const HttpResult none = post("/api/wallet/topup-checkout", {{"amount", 20}}, "demo.static");
  QCOMPARE(none.status, 402);
  QCOMPARE(none.json().at("error"), Json("no_payment_method"));
  QCOMPARE(get("/api/wallet", "demo.static").json().at("wallet").at("balance"), Json(250.0));

  _server->server().withState([](devserver::DevState& state) {
    state.businessPaymentMethods[kDemoSeller].push_back({{"id", "pm_card_1"}, {"type", "card"}});
  });
  // The seller has a method by now, so this 400 is about the unknown id and differs from the 402
  // for having none.
  QCOMPARE(post("/api/wallet/topup-checkout", {{"amount", 5}, {"payment_method_id", "pm_other"}})
               .status,
           400);
  // A number sent as text, zero and a negative amount are all refused. The saved card is in place,
  // so the amount is the reason.
  for (const Json& bad : {Json("20"), Json(0), Json(-4)}) {
    QCOMPARE(post("/api/wallet/topup-checkout", {{"amount", bad}}).status, 400);
  }
  // 250.00 + 1234.56 = 1484.56. The values are compared exactly, without a tolerance, so the
  // server's sum must come out at the same double.
  const HttpResult done =
      post("/api/wallet/topup-checkout", {{"amount", 1234.56}, {"payment_method_id", "pm_card_1"}});
  QCOMPARE(done.status, 200);
  QCOMPARE(done.json().at("amount"), Json(1234.56));
  QCOMPARE(done.json().at("balance"), Json(1484.56));
  // The newest transaction is listed first, so index 0 is the top-up just made.
  const Json first = get("/api/wallet").json().at("transactions").at(0);
  QCOMPARE(first.at("type"), Json("topup"));
  QCOMPARE(first.at("amount"), Json(1234.56));
  QCOMPARE(first.at("reference_id"), Json("pm_card_1"));
}

// Follows order 1050 from too little money, through another seller's attempt, to one payment and a
// refused repeat.
void TestDevServerWallet::shippingIsPaidOnce() {
  const Json pending = get("/api/wallet/pending-shipping").json().at("pending_payments");
  QCOMPARE(pending.size(), std::size_t(2));
  QCOMPARE(pending.at(0).at("order_id"), Json("1050"));
  QCOMPARE(pending.at(0).at("shipping_cost"), Json(12.5));

  // Sets the wallet below the 12.50 shipping cost, so the next payment has to fail with 402 and
  // leave the 10.00 untouched.
  _server->server().withState(
      [](devserver::DevState& state) { state.businessWallets[kDemoSeller] = 10.0; });
  const HttpResult low = post("/api/wallet/pay-shipping/1050", Json::object());
  QCOMPARE(low.status, 402);
  QCOMPARE(balance(), 10.0);
  // Another seller's order is not found for them.
  QCOMPARE(post("/api/wallet/pay-shipping/1050", Json::object(), "demo.static").status, 404);

  _server->server().withState(
      [](devserver::DevState& state) { state.businessWallets[kDemoSeller] = 100.0; });
  // 100.00 - 12.50 = 87.50. The repeat below answers 409 and the balance stays at 87.50, while the
  // pending list shrinks from two orders to one.
  const HttpResult paid = post("/api/wallet/pay-shipping/1050", Json::object());
  QCOMPARE(paid.status, 200);
  QCOMPARE(paid.json().at("balance"), Json(87.5));
  const HttpResult again = post("/api/wallet/pay-shipping/1050", Json::object());
  QCOMPARE(again.status, 409);
  QCOMPARE(balance(), 87.5);
  const Json after = get("/api/wallet/pending-shipping").json().at("pending_payments");
  QCOMPARE(after.size(), std::size_t(1));
  // Money leaving the wallet is recorded as a negative amount, unlike the positive top-up.
  const Json record = get("/api/wallet").json().at("transactions").at(0);
  QCOMPARE(record.at("reference_type"), Json("shipping_payment"));
  QCOMPARE(record.at("reference_id"), Json("1050"));
  QCOMPARE(record.at("amount"), Json(-12.5));
}

// Checks the missing bank account first, then one payout that empties the balance, and last the
// schedule setting.
void TestDevServerWallet::payoutNeedsBankAndBalance() {
  // A seller with a card only.
  _server->server().withState([](devserver::DevState& state) {
    const std::int64_t id = state.users.byLogin("demo.static")->id;
    state.businessPaymentMethods[id] = {{{"id", "pm_card_1"}, {"type", "card"}}};
  });
  // The card alone does not qualify for a payout; the message has to mention the bank so the
  // seller knows what is lacking.
  const HttpResult noBank = post("/api/business/instant-payout", Json::object(), "demo.static");
  QCOMPARE(noBank.status, 400);
  QVERIFY(noBank.json().at("message").get<std::string>().find("bank") != std::string::npos);

  const HttpResult paid = post("/api/business/instant-payout", Json::object());
  QCOMPARE(paid.status, 200);
  // 642.30 available, 1.5 % fee: 9.63 (rounded to cents), 632.67 net.
  QCOMPARE(paid.json().at("amount"), Json(632.67));
  // The seller receives 632.67, yet the whole 642.30 leaves the available balance: the fee is not
  // left behind in it.
  const Json earnings = get("/api/business/earnings").json();
  QCOMPARE(earnings.at("earnings").at("availableBalance"), Json(0.0));
  QCOMPARE(earnings.at("earnings").at("totalPaidOut"), Json(1792.3));
  QCOMPARE(earnings.at("recentPayouts").at(0).at("amount"), Json(632.67));
  // The balance is now 0, so a second payout is refused and the first cannot be repeated.
  QCOMPARE(post("/api/business/instant-payout", Json::object()).status, 400);

  QCOMPARE(post("/business_groups/update-payout-schedule", {{"schedule", "yearly"}}).status, 400);
  QCOMPARE(post("/business_groups/update-payout-schedule",
                {{"schedule", "weekly"}, {"minimumAmount", 10.0}})
               .status,
           200);
  // Reads the schedule back through the profile, so an answer of 200 without storing the choice
  // would not pass.
  QCOMPARE(get("/api/users/profile").json().at("user").at("payout_schedule"), Json("weekly"));
}

// The texts are searched for in the raw bytes, which works only while the PDF's content is written
// uncompressed.
void TestDevServerWallet::documentsArePdfFiles() {
  const HttpResult receipt = get("/api/wallet/receipt/wtx_1002");
  QCOMPARE(receipt.status, 200);
  QCOMPARE(receipt.contentType, QByteArray("application/pdf"));
  QVERIFY(receipt.body.startsWith("%PDF-1.4"));
  QVERIFY(receipt.body.contains("(Transaction: wtx_1002)"));
  QVERIFY(receipt.body.contains("(Amount: $200.00)"));
  // The cross-reference offset names where the table starts.
  const qsizetype start = receipt.body.lastIndexOf("startxref\n") + 10;
  // The 10 added above is the length of "startxref" and its newline, so this reads the digits up
  // to the next line end. Unreadable digits give 0, where the file begins with "%PDF", and the
  // next check then fails.
  const qsizetype offset = receipt.body.mid(start, receipt.body.indexOf('\n', start) - start).toLongLong();
  // "0 6" announces six entries starting from object 0, so a change in the number of PDF objects
  // has to be made here too.
  QVERIFY(receipt.body.mid(offset).startsWith("xref\n0 6\n"));

  const HttpResult invoice = get("/api/business/payout/po_2026_11/invoice");
  QCOMPARE(invoice.status, 200);
  QVERIFY(invoice.body.contains("(Payout: po_2026_11)"));
  // Another seller gets 404 and not 403, so the answer does not reveal that the document exists.
  QCOMPARE(get("/api/wallet/receipt/wtx_1002", "demo.static").status, 404);
  QCOMPARE(get("/api/business/payout/po_2026_11/invoice", "demo.static").status, 404);
}

// Looks for the secrets in two places, the listed reply and the stored state, because a reply
// could omit a field that is still kept.
void TestDevServerWallet::savedMethodsKeepNoSecrets() {
  const Json card = {{"type", "card"},         {"card_number", "4242424242424242"},
                     {"exp_month", 8},         {"exp_year", 2028},
                     {"cvc", "123"},           {"cardholder_name", "Mara Lindqvist"}};
  const HttpResult saved =
      post("/api/stripe/create-customer-payment-method", {{"payment_data", card}});
  QCOMPARE(saved.status, 200);
  // A copy that differs only in the number, so the 402 is down to the number alone.
  Json declined = card;
  declined["card_number"] = "4000000000000002";
  QCOMPARE(post("/api/stripe/create-customer-payment-method", {{"payment_data", declined}}).status,
           402);
  // Sent under "paymentData", whereas the card went under "payment_data"; the endpoint has to
  // accept both spellings.
  const Json sepa = {{"payment_system", "SEPA"},          {"account_holder_name", "Mara"},
                     {"iban", "DE89370400440532013000"}, {"bic", "COBADEFFXXX"},
                     {"bank_name", "Commerzbank"}};
  QCOMPARE(post("/api/stripe/create-customer-payment-method", {{"paymentData", sepa}}).status, 200);

  // The body is searched as raw bytes, so a full number is found in whichever field it appears.
  const QByteArray listed = get("/api/business/payment-methods").body;
  for (const char* secret : {"4242424242424242", "DE89370400440532013000"}) {
    QVERIFY2(!listed.contains(secret), secret);
  }
  std::string stored;
  _server->server().withState([&](devserver::DevState& state) {
    for (const Json& m : state.businessPaymentMethods[kDemoSeller]) stored += m.dump();
  });
  QVERIFY(stored.find("4242424242424242") == std::string::npos);
  QVERIFY(stored.find("cvc") == std::string::npos);
  QVERIFY(stored.find("DE89370400440532013000") == std::string::npos);
  // The last four digits of the IBAN are what remains of it. The pattern relies on dump() writing
  // JSON without spaces.
  QVERIFY(stored.find("\"last4\":\"3000\"") != std::string::npos);
  QVERIFY(stored.find("COBADEFFXXX") != std::string::npos);
  // One bank account: the earlier SEPA and US accounts were replaced.
  QCOMPARE(stored.find("7301"), std::string::npos);
  QCOMPARE(stored.find("pm_us_6789"), std::string::npos);

  // This is the id of the card saved first, although the path says "bank-account". The other
  // seller's attempt comes before the owner's, while the method still exists, so its 404 is about
  // ownership.
  const QString id = QString::fromStdString(saved.json().at("payment_method_id").get<std::string>());
  QCOMPARE(_http->send("DELETE", _server->url("/api/stripe/bank-account/" + id), {},
                       as("demo.static")).status,
           404);
  QCOMPARE(_http->send("DELETE", _server->url("/api/stripe/bank-account/" + id), {},
                       as("demo.seller")).status,
           200);
  QVERIFY(!get("/api/business/payment-methods").body.contains(id.toUtf8()));

  // A username in the body that is not the caller's is refused, as it is for the reads.
  QCOMPARE(post("/api/business-groups/update-verification",
                {{"username", "demo.static"}, {"verificationType", "card"}})
               .status,
           403);
  const HttpResult score = post("/api/business-groups/update-verification",
                                {{"username", "demo.seller"}, {"verificationType", "bank_account"}});
  // The new SEPA account and the card the seller still holds.
  QCOMPARE(score.json().at("verificationScore"), Json(100));
}

// The stored choice belongs to one seller: after demo.seller switches to "card", demo.static still
// has the initial "wallet".
void TestDevServerWallet::defaultsAndMemberEarnings() {
  QCOMPARE(get("/api/wallet/defaults").json().at("default_payment_shipping"), Json("wallet"));
  const Json cardChoice = {{"default_payment_shipping", "card"}};
  // send() is given its headers in full here, so the content type has to be named beside the
  // token.
  const auto put = [&](const Json& body) {
    return _http->send("PUT", _server->url("/api/wallet/defaults"),
                       QByteArray::fromStdString(body.dump()),
                       {{"Authorization", _server->bearerHeader("demo.seller")},
                        {"Content-Type", "application/json"}});
  };
  // An unknown choice is refused before the valid one is tried.
  QCOMPARE(put({{"default_payment_shipping", "cash"}}).status, 400);
  QCOMPARE(put(cardChoice).status, 200);
  QCOMPARE(get("/api/wallet/defaults").json().at("default_payment_shipping"), Json("card"));
  QCOMPARE(get("/api/wallet/defaults", "demo.static").json().at("default_payment_shipping"),
           Json("wallet"));

  const Json members = get("/api/business/group/7/member-earnings").json().at("memberEarnings");
  QCOMPARE(members.size(), std::size_t(5));
  QCOMPARE(members.at(1).at("username"), Json("demo.static"));
  QCOMPARE(members.at(1).at("deliveries"), Json(15));
  // Demo.static is listed as a member of this group, yet may not read it: membership alone does
  // not open the other members' earnings.
  QCOMPARE(get("/api/business/group/7/member-earnings", "demo.static").status, 403);
}

TELLUMO_TEST_MAIN(TestDevServerWallet)
#include "test_devserver_wallet.moc"
