// The seller's bank account and cards against the stand-in: the sheet's Bank Account and Cards
// sections, deleting behind the confirmation (the sheet opens again), the add sheet's layouts and
// auto-fill, card and SEPA saves with their reloads, refusals shown without raw bodies, and no
// card number, CVC or IBAN in the console or the preferences.
#include <QDirIterator>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "payment_test_support.h"
#include "shared/widgets/credit_card_widget.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "support/test_main.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Works the page's payment sheets through their own widgets while a local server answers, then
// compares what the seller sees with the requests that arrived and the methods the server holds. A
// typical case opens the account and the payment sheet, swipes or types, presses a button and
// waits for one of the page's finished counters before it checks the outcome. Page and environment
// are new for each case or row, so a counter of 1 means the action under test. Faults and server
// data have to be in place before the request they concern.
constexpr std::int64_t kMethodsSeller = 1001;
// The pattern with ":id", not a finished path, is the key for both the faults and the request
// counts, so one entry stands for deletions of different ids.
constexpr const char* kMethodDeleteRoute = "/api/stripe/bank-account/:id";
constexpr const char* kMethodCreateRoute = "/api/stripe/create-customer-payment-method";

// A null sheet or an unknown name gives null. typeInto checks for that, but the tests below use
// the result directly, so they verify the sheet first and the names must match the page's.
QuillonTextField* methodField(QWidget* sheet, const char* name) {
  return sheet ? sheet->findChild<QuillonTextField*>(QString::fromLatin1(name)) : nullptr;
}

// Types as the seller does, through the field's formatter.
void typeInto(QWidget* sheet, const char* name, const QString& text) {
  QuillonTextField* input = methodField(sheet, name);
  QVERIFY2(input && input->lineEdit(), name);
  // Clearing first makes the text replace what is there: a detected "JPMorgan Chase" becomes "My
  // Bank" and not both joined. Real key events are needed because setting the text directly would
  // pass by what the field does with typed keys.
  input->lineEdit()->selectAll();
  QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(input->lineEdit(), text);
}

// Calls the tap's handler directly instead of sending a mouse event, so the target need not be
// scrolled into view. A missing root, name or handler fails with the name as its message.
void tapNamed(QWidget* root, const char* name) {
  auto* target = root ? root->findChild<QuillonTap*>(QString::fromLatin1(name)) : nullptr;
  QVERIFY2(target && target->options().onTap, name);
  target->options().onTap();
}

}  // namespace

class TestAccountMethods final : public QObject {
  Q_OBJECT

 private slots:
  // Each case starts with the fixture seller signed in and no sheet or banner left over.
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  // The window is closed before the environment ends, since the page in it still talks to that
  // server.
  void cleanup() {
    _window.reset();
    _env.reset();
  }

  void sectionsShowTheSavedMethods();
  void deletingACard_data();
  void deletingACard();
  void deletingTheBankAccount();
  void refusedDeletionShowsTheBackendsWords();
  void layoutSwitchKeepsTheInput();
  void cardSaveKeepsNoCardData();
  void sepaSaveReplacesTheBankAccount();
  void refusedSaves_data();
  void refusedSaves();
  void unpayableDetailsStayInTheSheet_data();
  void unpayableDetailsStayInTheSheet();
  void historySwitchKeepsThePosition();
  void topUpTilesNameTheMethods();

 private:
  // Also fills _window, where listedIds() looks for the page, so a case calls this before it asks
  // for the ids.
  BusinessAccountPage* openAccount() { return openMoneyAccount(_window); }
  // Counts grow with every load of the page. Where a case cares about the increase, it takes a
  // reading first and compares with that.
  int requests(const std::string& path) { return _env->server.server().requestCount(path); }
  QStringList listedIds();
  QWidget* openAddSheet(BusinessAccountPage* page);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

// Lets the page load its methods again, so the ids are what the server holds now and not what a
// sheet still draws. They keep the order of the answer. An empty list also stands for no window,
// no page or no answer in time.
QStringList TestAccountMethods::listedIds() {
  QStringList ids;
  BusinessAccountPage* page = _window ? _window->findChild<BusinessAccountPage*>() : nullptr;
  if (!page) return ids;
  const std::optional<std::vector<Json>> methods = waitForTask(page->_loadSavedPaymentMethods(), 20000);
  if (!methods) return ids;
  for (const Json& method : *methods) ids << QString::fromStdString(method.at("id").get<std::string>());
  return ids;
}

// Goes the seller's way: payment sheet, chip, add sheet. It returns once the payment sheet is
// gone, so later searches meet a single sheet. The waits sit in lambdas because the QTRY macros
// contain a plain return, which a function with a result does not allow. If the add sheet does not
// come the result is null, so callers verify it.
QWidget* TestAccountMethods::openAddSheet(BusinessAccountPage* page) {
  QWidget* sheet = openPaymentSheet(page);
  if (!sheet) return nullptr;
  [&] { QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QuillonTap*>(QStringLiteral("add_card_chip")), 20000); }();
  tapNamed(sheet, "add_card_chip");
  QWidget* add = nullptr;
  [&] { QTRY_VERIFY_WITH_TIMEOUT((add = openSheetWith("add_payment_method_sheet")), 20000); }();
  [&] { QTRY_VERIFY(!openSheetWith("payment_settings_sheet")); }();
  return add;
}

void TestAccountMethods::sectionsShowTheSavedMethods() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  // The sheet stands before its sections are filled, so the bank card and later the card row are
  // waited for separately.
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>(QStringLiteral("bank_card")), 20000);
  QWidget* card = sheet->findChild<QWidget*>(QStringLiteral("bank_card"));
  QCOMPARE(card->height(), 180);
  QCOMPARE(lineText(card, "bank_card_kind"), QStringLiteral("SEPA"));
  QCOMPARE(lineText(card, "bank_card_number"), QStringLiteral("•••• 7466"));
  QCOMPARE(lineText(card, "bank_card_name"), QStringLiteral("SKÅNE SPARBANK"));
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QuillonSwipeAction*>(QStringLiteral("card_row_pm_card_4242")), 20000);
  auto* face = sheet->findChild<CreditCardWidget*>(QStringLiteral("card_pm_card_4242"));
  QVERIFY(face);
  QCOMPARE(face->data().lastFour, QStringLiteral("4242"));
  QCOMPARE(face->data().brand, QStringLiteral("visa"));
  // Bank accounts are no cards.
  QCOMPARE(sheet->findChildren<CreditCardWidget*>().size(), 1);
  // With a card listed, the tile that offers to add one is absent.
  QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("add_a_card_tile")));
}

void TestAccountMethods::deletingACard_data() {
  QTest::addColumn<bool>("confirmed");
  QTest::newRow("confirmed") << true;
  QTest::newRow("declined") << false;
}

// Both answers end the same way, with the deletion finished and the sheet open again. They differ
// in the request sent, the methods left and the banner.
void TestAccountMethods::deletingACard() {
  QFETCH(bool, confirmed);
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QuillonSwipeAction*>(QStringLiteral("card_row_pm_card_4242")), 20000);
  // Read before the swipe, because opening the sheet has loaded the earnings already. The reopened
  // sheet must push the count beyond this.
  const int earningsLoads = requests("/api/business/earnings");
  swipeAction(sheet, QStringLiteral("card_row_pm_card_4242"));
  QWidget* confirm = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("delete_method_confirmation")), 20000);
  // The confirmation takes the place of the payment sheet and does not lie on top of it.
  QVERIFY(!openSheetWith("payment_settings_sheet"));
  // A card speaks of a payment method, not of a bank account.
  QCOMPARE(lineText(confirm, "delete_method_title"), QStringLiteral("Remove Payment Method"));
  press(confirm, confirmed ? "delete_method_confirm" : "delete_method_cancel");
  // The counter rises after a refusal by the seller too, so it can be awaited in both rows.
  QTRY_COMPARE_WITH_TIMEOUT(page->paymentMethodDeletesFinished(), 1, 20000);
  // Opened again from the start, loading sheet and reloads included.
  QTRY_VERIFY_WITH_TIMEOUT(openSheetWith("payment_settings_sheet"), 20000);
  QVERIFY(requests("/api/business/earnings") > earningsLoads);
  // Waits until the loading sheet has closed as well and the payment sheet is alone.
  QTRY_COMPARE(openSheetContents().size(), 1);
  // Declining sends nothing: no request arrives and pm_card_4242 is still listed. Confirming gives
  // one request and the id is gone.
  QCOMPARE(requests(kMethodDeleteRoute), confirmed ? 1 : 0);
  QCOMPARE(listedIds().contains(QStringLiteral("pm_card_4242")), !confirmed);
  if (confirmed) QCOMPARE(currentBannerText(), QStringLiteral("Deleted"));
}

void TestAccountMethods::deletingTheBankAccount() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QuillonSwipeAction*>(QStringLiteral("bank_card_row")), 20000);
  // The bank row has a fixed name, whereas a card's row carries the id of its card.
  swipeAction(sheet, QStringLiteral("bank_card_row"));
  QWidget* confirm = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("delete_method_confirmation")), 20000);
  QCOMPARE(lineText(confirm, "delete_method_title"), QStringLiteral("Delete Bank Account"));
  press(confirm, "delete_method_confirm");
  QTRY_COMPARE_WITH_TIMEOUT(page->paymentMethodDeletesFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), QStringLiteral("Bank account deleted successfully!"));
  // The reopened sheet shows the next bank account the seller holds.
  QWidget* again = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((again = openSheetWith("payment_settings_sheet")), 20000);
  // The account ending in 7466 is gone. Next in the list comes the card 4242, which is no bank
  // account, so the one ending in 3000 moves up. The text is polled because the reopened sheet
  // fills in later.
  QTRY_COMPARE_WITH_TIMEOUT(lineText(again, "bank_card_number"), QStringLiteral("•••• 3000"), 20000);
  QVERIFY(!listedIds().contains(QStringLiteral("pm_demo_sepa_1")));
}

void TestAccountMethods::refusedDeletionShowsTheBackendsWords() {
  BusinessAccountPage* page = openAccount();
  // An id with a slash stays one path segment: the stand-in finds no such method.
  auto* task = new QCoro::Task<void>(page->_deletePaymentMethod(QStringLiteral("pm/../7301"), true));
  QWidget* confirm = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("delete_method_confirmation")), 20000);
  // The deletion is suspended until the confirmation is answered, so the press comes before the
  // wait. The other way round, the wait would run into its time limit.
  press(confirm, "delete_method_confirm");
  QVERIFY(waitForTask(std::move(*task), 20000));
  // The task itself was moved into waitForTask. What is deleted here is the emptied object left on
  // the heap.
  delete task;
  QCOMPARE(currentBannerText(),
           QStringLiteral("Error deleting bank account: Failed to delete from Stripe: Payment method not found"));
  // The refused id was "pm/../7301". Had its slash and dots been read as a path, they would have
  // led to the real method 7301, so that one must still be there.
  QVERIFY(listedIds().contains(QStringLiteral("7301")));
  // A body that is no JSON is not shown: the status stands for it.
  _env->server.server().setFault(kMethodDeleteRoute, devserver::Fault{.status = 502, .replaceBody = "<html>gateway</html>"});
  // The extra flag is what changes the wording: the banner speaks of removing a payment method
  // where the first call spoke of deleting a bank account.
  task = new QCoro::Task<void>(page->_deletePaymentMethod(QStringLiteral("7301"), true, true));
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("delete_method_confirmation")), 20000);
  press(confirm, "delete_method_confirm");
  QVERIFY(waitForTask(std::move(*task), 20000));
  delete task;
  QCOMPARE(currentBannerText(), QStringLiteral("Error removing payment method: Failed to delete from Stripe: 502"));
}

void TestAccountMethods::layoutSwitchKeepsTheInput() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openAddSheet(page);
  QVERIFY(sheet);
  // No banking system on the profile: the US layout.
  QVERIFY(methodField(sheet, "field_routing_number")->isVisibleTo(sheet));
  // isVisibleTo asks whether the field would show if the sheet did, so the answer depends on the
  // chosen layout and not on the state of the window.
  QVERIFY(!methodField(sheet, "field_iban")->isVisibleTo(sheet));
  typeInto(sheet, "field_routing_number", QStringLiteral("021000021"));
  typeInto(sheet, "field_account_holder", QStringLiteral("Mara Lindqvist"));
  // The detected bank goes into the SEPA layout's bank name, unseen until the switch.
  QTRY_COMPARE_WITH_TIMEOUT(methodField(sheet, "field_bank_name")->text(), QStringLiteral("JPMorgan Chase"), 20000);
  auto* choice = sheet->findChild<QuillonSlider*>(QStringLiteral("banking_system_choice"));
  QVERIFY(choice);
  // Choice 1 is the SEPA layout, 0 the US one. The handler is called directly, as a finished slide
  // would do.
  choice->options().onChanged(1);
  QVERIFY(methodField(sheet, "field_iban")->isVisibleTo(sheet));
  QVERIFY(!methodField(sheet, "field_routing_number")->isVisibleTo(sheet));
  // A bank name the seller typed is not overwritten by a later detection.
  typeInto(sheet, "field_bank_name", QStringLiteral("My Bank"));
  typeInto(sheet, "field_iban", QStringLiteral("DE89370400440532013000"));
  // The formatter groups by four: 22 characters give five full groups and the last two.
  QCOMPARE(methodField(sheet, "field_iban")->text(), QStringLiteral("DE89 3704 0044 0532 0130 00"));
  // There is no signal for something that must not happen, so a fixed wait gives the detection
  // time. This IBAN belongs to Commerzbank, which would show here had the typed name been
  // overwritten.
  QTest::qWait(200);
  QCOMPARE(methodField(sheet, "field_bank_name")->text(), QStringLiteral("My Bank"));
  // Switching back must bring the number and the holder typed before, so a layout hides its fields
  // and does not empty them.
  choice->options().onChanged(0);
  QCOMPARE(methodField(sheet, "field_routing_number")->text(), QStringLiteral("021000021"));
  QCOMPARE(methodField(sheet, "field_account_holder")->text(), QStringLiteral("Mara Lindqvist"));
  // With a bank account saved there is no choice: the layout follows the profile.
  page->_showAddPaymentMethodModal(page, true, true);
  // The second add sheet lies over the first, which was not closed. That makes two, and the last
  // in the list is the new one.
  QTRY_COMPARE(openSheetContents().size(), 2);
  QWidget* second = openSheetContents().last();
  QVERIFY(!second->findChild<QuillonSlider*>(QStringLiteral("banking_system_choice")));
}

void TestAccountMethods::cardSaveKeepsNoCardData() {
  // Created before the page, so that the output of the whole case is captured, from the first load
  // to the save.
  BusinessConsoleCapture console;
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openAddSheet(page);
  QVERIFY(sheet);
  typeInto(sheet, "field_card_number", QStringLiteral("5555555555554444"));
  QCOMPARE(methodField(sheet, "field_card_number")->text(), QStringLiteral("5555 5555 5555 4444"));
  // Typed without the slash, which the formatter puts after the month: "1230" becomes "12/30".
  typeInto(sheet, "field_expiry", QStringLiteral("1230"));
  QCOMPARE(methodField(sheet, "field_expiry")->text(), QStringLiteral("12/30"));
  typeInto(sheet, "field_cvc", QStringLiteral("737"));
  typeInto(sheet, "field_cardholder_name", QStringLiteral("Mara Lindqvist"));
  press(sheet, "save_payment_settings");
  QTRY_COMPARE_WITH_TIMEOUT(page->paymentMethodSavesFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), QStringLiteral("Payment settings saved to Stripe successfully!"));
  QVERIFY(!openSheetWith("add_payment_method_sheet"));
  // A successful save reports the verification once. The refused saves below expect no such
  // request.
  QCOMPARE(requests("/api/business-groups/update-verification"), 1);
  Json added;
  // The method is copied out, since the server's state is to be read inside the callback. It is
  // found by the last four digits, 4444, which the fixture's card, ending in 4242, does not share.
  _env->server.server().withState([&](devserver::DevState& state) {
    for (const Json& method : state.businessPaymentMethods[kMethodsSeller]) {
      if (method.value("last4", "") == "4444") added = method;
    }
  });
  QCOMPARE(added.value("type", ""), std::string("card"));
  // The seller typed no brand; it follows from the card number.
  QCOMPARE(added.value("brand", ""), std::string("mastercard"));
  QCOMPARE(added.value("account_holder_name", ""), std::string("Mara Lindqvist"));
  // Neither the console nor the preferences saw the number or the CVC.
  for (const QString& secret : {QStringLiteral("5555555555554444"), QStringLiteral("5555 5555"),
                                QStringLiteral("737")}) {
    QVERIFY2(!BusinessConsoleCapture::contains(secret), qPrintable(secret));
    // Walks through the folders below as well and compares raw bytes, so the file format does not
    // matter. The number is searched unspaced and, through "5555 5555", in the grouped form of the
    // field.
    QDirIterator files(_env->prefs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      QVERIFY(file.open(QIODevice::ReadOnly));
      QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
  }
}

void TestAccountMethods::sepaSaveReplacesTheBankAccount() {
  BusinessConsoleCapture console;
  // Set before the page loads the profile, so the add sheet opens in the SEPA layout without a
  // turn of the choice.
  _env->server.server().withState(
      [](devserver::DevState& state) { state.accountProfiles[kMethodsSeller]["payment_system"] = "SEPA"; });
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openAddSheet(page);
  QVERIFY(sheet);
  QVERIFY(methodField(sheet, "field_iban")->isVisibleTo(sheet));
  typeInto(sheet, "field_account_holder", QStringLiteral("Lindqvist Orchard Goods"));
  typeInto(sheet, "field_iban", QStringLiteral("de89 3704 0044 0532 0130 00"));
  // The bank comes from the IBAN while the field is still empty.
  QTRY_COMPARE_WITH_TIMEOUT(methodField(sheet, "field_bank_name")->text(), QStringLiteral("Commerzbank"), 20000);
  // Typed in small letters on purpose: the saved method must hold the BIC in capitals.
  typeInto(sheet, "field_bic", QStringLiteral("cobadeffxxx"));
  press(sheet, "save_payment_settings");
  QTRY_COMPARE_WITH_TIMEOUT(page->paymentMethodSavesFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), QStringLiteral("Payment settings saved to Stripe successfully!"));
  Json added;
  _env->server.server().withState([&](devserver::DevState& state) {
    for (const Json& method : state.businessPaymentMethods[kMethodsSeller]) {
      if (method.value("type", "") == "sepa_debit") added = method;
    }
  });
  // The last four digits would not tell the new account from the fixture's, as both end in 3000.
  // The BIC and the bank name do.
  QCOMPARE(added.value("bic", ""), std::string("COBADEFFXXX"));
  QCOMPARE(added.value("bank_name", ""), std::string("Commerzbank"));
  QCOMPARE(added.value("last4", ""), std::string("3000"));
  // One bank account: the fixture's and the earlier ones are gone, the card stays.
  const QStringList ids = listedIds();
  // The whole list is compared, order included: two SEPA accounts and the Chase one have made way
  // for the new account, and the card stays in front.
  QCOMPARE(ids, (QStringList{QStringLiteral("pm_card_4242"), QString::fromStdString(added.at("id"))}));
  QVERIFY(page->hasPaymentSetup());
  // Searched in both forms, the full IBAN without blanks and the beginning of the grouped one.
  QVERIFY(!BusinessConsoleCapture::contains(QStringLiteral("DE89370400440532013000")));
  QVERIFY(!BusinessConsoleCapture::contains(QStringLiteral("DE89 3704")));
}

void TestAccountMethods::refusedSaves_data() {
  QTest::addColumn<bool>("card");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("body");
  QTest::addColumn<QString>("banner");
  // The card path names no detail; the bank path adds the backend's words or the fallback.
  QTest::newRow("declined card") << true << 0 << "" << "Stripe integration failed";
  QTest::newRow("bank, message only") << false << 500 << R"({"message":"Processor offline"})"
                                      << "Stripe integration failed: Processor offline";
  QTest::newRow("bank, empty body") << false << 500 << "" << "Stripe integration failed: Stripe API request failed";
  QTest::newRow("bank, error page") << false << 502 << "<html>down</html>"
                                    << "Stripe integration failed: Stripe API request failed";
}

void TestAccountMethods::refusedSaves() {
  QFETCH(bool, card);
  QFETCH(int, status);
  QFETCH(QString, body);
  QFETCH(QString, banner);
  if (status > 0) {
    // Placed before the page opens and bound to the route for creating a method, so the loads that
    // lead to the add sheet still succeed.
    _env->server.server().setFault(kMethodCreateRoute,
                                   devserver::Fault{.status = status, .replaceBody = body.toStdString()});
  }
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openAddSheet(page);
  QVERIFY(sheet);
  if (card) {
    typeInto(sheet, "field_card_number", QStringLiteral("4000000000000002"));
    typeInto(sheet, "field_expiry", QStringLiteral("0829"));
    typeInto(sheet, "field_cvc", QStringLiteral("123"));
    typeInto(sheet, "field_cardholder_name", QStringLiteral("Mara"));
  } else {
    typeInto(sheet, "field_account_holder", QStringLiteral("Mara"));
    typeInto(sheet, "field_routing_number", QStringLiteral("021000021"));
    typeInto(sheet, "field_account_number", QStringLiteral("12345678"));
  }
  // The profile was loaded on opening, so the count is read right before the save. If it is
  // unchanged afterwards, the refusal started no reload.
  const int profileLoads = page->profileLoadsFinished();
  press(sheet, "save_payment_settings");
  QTRY_COMPARE_WITH_TIMEOUT(page->paymentMethodSavesFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), banner);
  // One request means that a refused save is not tried again, and the missing verification request
  // that it does not count as a connected method.
  QCOMPARE(requests(kMethodCreateRoute), 1);
  QCOMPARE(requests("/api/business-groups/update-verification"), 0);
  QCOMPARE(page->profileLoadsFinished(), profileLoads);
}

// The order inside each list matters: the faulty detail is the second pair, at positions 2 and 3,
// and the test reads it back from there. The other pairs are filled in so that the banner speaks
// of this one detail.
void TestAccountMethods::unpayableDetailsStayInTheSheet_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QStringList>("typed");  // field name, text, field name, text, ...
  QTest::addColumn<QString>("banner");
  // One digit off a published IBAN and routing number, and a card that expired in January 2020.
  QTest::newRow("IBAN check digits")
      << "sepa"
      << QStringList{"field_account_holder", "Mara", "field_iban", "DE89370400440532013001", "field_bic",
                     "COBADEFFXXX", "field_bank_name", "Commerzbank"}
      << "Invalid IBAN format";
  // Nine digits are not enough. With the weights 3, 7, 1 the digits of 021000012 add up to 14 + 1
  // + 7 + 2 = 24, which is no multiple of 10; the valid 021000021 gives 14 + 1 + 14 + 1 = 30.
  QTest::newRow("routing checksum")
      << "us" << QStringList{"field_account_holder", "Mara", "field_routing_number", "021000012",
                             "field_account_number", "12345678"}
      << "Please enter a valid 9-digit routing number";
  QTest::newRow("expired card") << "us"
                                << QStringList{"field_card_number", "4242424242424242", "field_expiry", "0120",
                                               "field_cvc", "123", "field_cardholder_name", "Mara"}
                                << "Invalid expiry date";
}

// Details no payout or charge can reach are refused in the sheet: nothing is sent, nothing shows
// as connected, and the input stays for the correction.
void TestAccountMethods::unpayableDetailsStayInTheSheet() {
  QFETCH(QString, layout);
  QFETCH(QStringList, typed);
  QFETCH(QString, banner);
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openAddSheet(page);
  QVERIFY(sheet);
  // Just the SEPA row needs the switch, as the fixture's profile opens in the US layout.
  if (layout == QLatin1String("sepa")) {
    auto* choice = sheet->findChild<QuillonSlider*>(QStringLiteral("banking_system_choice"));
    QVERIFY(choice);
    choice->options().onChanged(1);
  }
  // Takes name and text in pairs. The bound i + 1 keeps a name without a text from reading past
  // the end.
  for (qsizetype i = 0; i + 1 < typed.size(); i += 2) typeInto(sheet, qPrintable(typed[i]), typed[i + 1]);
  // The fixture's seller has methods already, so the check below is that the refusal leaves this
  // value alone, whichever it is.
  const bool setupBefore = page->hasPaymentSetup();
  press(sheet, "save_payment_settings");
  QTRY_COMPARE_WITH_TIMEOUT(page->paymentMethodSavesFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), banner);
  // Compares the widget itself, so a sheet that was closed and opened anew would not pass.
  QCOMPARE(openSheetWith("add_payment_method_sheet"), sheet);
  QCOMPARE(requests(kMethodCreateRoute), 0);
  QCOMPARE(requests("/api/business-groups/update-verification"), 0);
  QCOMPARE(page->hasPaymentSetup(), setupBefore);
  // Takes the formatter's blanks and slash out before comparing: "01/20" becomes "0120" again, as
  // it was typed.
  QCOMPARE(methodField(sheet, qPrintable(typed[2]))->text().remove(QLatin1Char(' ')).remove(QLatin1Char('/')),
           typed[3]);
}

void TestAccountMethods::historySwitchKeepsThePosition() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("payment_settings_scroll"));
  QVERIFY(scroll);
  // More than 300 pixels of range put the position used below, 100 short of the end, over 200 away
  // from the top. A list that jumped to the top could then not pass by chance.
  QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 300, 20000);
  // The bank card adds to the height of the content, so it must stand before the maximum is read
  // for the position.
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>(QStringLiteral("bank_card")), 20000);
  const int position = scroll->verticalScrollBar()->maximum() - 100;
  scroll->verticalScrollBar()->setValue(position);
  auto* history = sheet->findChild<QWidget*>(QStringLiteral("history_section"));
  QVERIFY(history);
  // Searched inside the history section, so that a slider elsewhere in the sheet is not taken by
  // mistake.
  auto* slider = history->findChild<QuillonSlider*>();
  QVERIFY(slider);
  slider->options().onChanged(1);
  // Once the new content stands (its sections loaded again), the list is where it was.
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>(QStringLiteral("bank_card")) &&
                               sheet->findChild<QWidget*>(QStringLiteral("bank_card"))->isVisible(),
                           20000);
  // Polled, because the position can be restored only when the new content is high enough to
  // scroll that far.
  QTRY_COMPARE_WITH_TIMEOUT(scroll->verticalScrollBar()->value(), position, 20000);
}

// Opens no sheet: the methods the page loads go straight through payment_rules::methodTile. The
// comparison also fixes the order of the tiles, which is that of the loaded list.
void TestAccountMethods::topUpTilesNameTheMethods() {
  BusinessAccountPage* page = openAccount();
  const std::optional<std::vector<Json>> methods = waitForTask(page->_loadSavedPaymentMethods(), 20000);
  QVERIFY(methods);
  QStringList shown;
  for (const Json& method : *methods) {
    // The title depends on the kind: a card shows its brand in capitals, "visa" as "VISA", a SEPA
    // account shows "SEPA", and the US account shows its bank, "Chase".
    const payment_rules::MethodTile tile = payment_rules::methodTile(method);
    shown << tile.title + QStringLiteral(" / ") + tile.subtitle;
  }
  // Every tile names its method: brand or bank, and the last four digits.
  QCOMPARE(shown, (QStringList{QStringLiteral("SEPA / •••• 7466"), QStringLiteral("VISA / •••• 4242"),
                               QStringLiteral("SEPA / •••• 3000"), QStringLiteral("Chase / •••• 6789")}));
}

TELLUMO_TEST_MAIN(TestAccountMethods)
#include "test_account_methods.moc"
