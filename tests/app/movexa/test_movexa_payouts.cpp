// The driver's payout account and instant payout over the stand-in: storing and removing the
// account (and putting it back when the store fails), the password step of the bank form, the
// instant payout's checks, sheets and replies, and a console that never shows bank data.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_text_field.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

QStringList gPayoutConsole;
// The handler that was active before init(). It is needed twice: to pass messages on while
// capturing, and to put back in cleanup().
QtMessageHandler gPayoutPrevious = nullptr;

// Records each message and then forwards it, so the normal test log stays complete. The null check
// covers a message that arrives after the handler is installed but before its predecessor has been
// assigned.
void payoutCapture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  gPayoutConsole << text;
  if (gPayoutPrevious) gPayoutPrevious(type, context, text);
}

// A complete US account as the page would receive it from the form. The numbers are strings
// because leading zeros count: 000123456789 as a number would shrink to 123456789, and the console
// searches look for the full digits.
Json usAccount() {
  return Json{{"accountHolder", "Jonas Berger"}, {"bankName", "Chase"},
              {"accountNumber", "000123456789"},  {"routingNumber", "071900001"},
              {"accountType", "checking"},        {"country", "US"},
              {"currency", "USD"},                {"paymentSystem", "USA"},
              {"updatedAt", "2026-12-16T09:00:00.000+01:00"}};
}

// Closes the top sheet with a chosen result, without clicking anything in it. The scope is first
// asked for from the content itself, then searched for beneath it. A failing QVERIFY leaves only
// this helper, so the calling test runs on with the failure recorded.
void payoutCloseTop(Json value) {
  auto* content = topSheet<QWidget>();
  QVERIFY(content);
  auto* scope = app::QuillonBottomSheetScope::of(content);
  if (!scope) scope = content->findChild<app::QuillonBottomSheetScope*>();
  QVERIFY(scope);
  scope->closeSheet(std::move(value));
}

}  // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row, so rows share no environment. A slot ending in _data only fills the table for the
// slot of the same name.
class TestMovexaPayouts final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  // Returns a visible page whose account has arrived. Waiting for loading to end is not enough by
  // itself: the balance of 412.75 shows that the map holds the demo driver's data. On a timeout
  // the failure is recorded but the page is still returned, so the caller goes on.
  std::unique_ptr<app::MovexaAccountPage> openSettled() {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    const bool settled = QTest::qWaitFor(
        [&page] {
          return !page->isLoading() && page->accountMap() &&
                                 (*page->accountMap())["pendingPayout"] == Json(412.75);
        },
        20000);
    if (!settled) QTest::qFail("the account did not load", __FILE__, __LINE__);
    return page;
  }

  // The tests compare this with absolute numbers such as 0 or 1, which works because init() builds
  // a new environment for every test and data row.
  int requests(const std::string& route) { return _env->server.server().requestCount(route); }

 private slots:
  void init() {
    // A signed-in demo driver; the console is captured.
    _env = std::make_unique<DriverEnvironment>();
    // Signing in comes before the handler is installed, so what it prints is not among the
    // captured lines.
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::MovexaAccountPage::setLoadTimeoutForTesting(300);
    app::bottomSheetOpenNotifier().setValue(false);
    // The list outlives a test, so it is emptied here. Otherwise a line from an earlier test could
    // fail the search in a later one.
    gPayoutConsole.clear();
    gPayoutPrevious = qInstallMessageHandler(payoutCapture);
  }
  // Runs after the test's local page is destroyed, so the server is still there while the page
  // goes. The handler is restored first, which keeps messages from the environment's teardown out
  // of the list.
  void cleanup() {
    qInstallMessageHandler(gPayoutPrevious);
    app::MovexaAccountPage::setLoadTimeoutForTesting(0);
    _env.reset();
  }

  // Follows one account through storing, reloading, removing and reloading again. The reloads show
  // that the server agrees with what the page had already put in its own map.
  void storingAndRemoving() {
    auto page = openSettled();
    page->storePaymentInfo(usAccount());
    // Checked without waiting: the page shows the account at once, before the reply can have been
    // handled.
    QCOMPARE((*page->accountMap())["paymentInfo"]["accountHolder"], Json("Jonas Berger"));
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QString("Payment information connected via Stripe!"),
                              20000);
    const Json stored = (*page->accountMap())["paymentInfo"];
    // The id and status were not in usAccount(), so they can only have been merged in from the
    // reply.
    QCOMPARE(stored["stripeAccountId"], Json("ba_2001_1"));
    QCOMPARE(stored["stripeStatus"], Json("verified"));
    QCOMPARE(app::PreferenceStore::instance().getBool("movexa_payout_account_verified"), true);
    // The stand-in keeps the account for the next profile load.
    (void)waitForTask(page->_refreshAllData());
    // After a reload the account comes from the profile under bankDetails, and the local
    // paymentInfo is gone. _hasPaymentInfo() therefore has to recognise either form.
    QCOMPARE((*page->accountMap())["bankDetails"]["accountNumber"], Json("000123456789"));
    QCOMPARE((*page->accountMap())["bankDetails"]["bankType"], Json("ACH"));
    QVERIFY(!page->accountMap()->contains("paymentInfo"));
    QVERIFY(page->_hasPaymentInfo());

    (void)waitForTask(page->_deletePaymentMethod());
    QCOMPARE(bannerText(), QString("Payment method removed successfully!"));
    QCOMPARE((*page->accountMap())["paymentInfo"], Json());
    // The card goes at once, not only after the next profile load.
    QVERIFY(!page->_hasPaymentInfo());
    // Removal must also blank the profile's copy in the map. With only paymentInfo cleared, the
    // number left in bankDetails could still make the account count as present.
    QCOMPARE((*page->accountMap())["bankDetails"]["accountNumber"], Json(""));
    QCOMPARE(app::PreferenceStore::instance().getBool("movexa_payout_account_verified"), false);
    (void)waitForTask(page->_refreshAllData());
    QCOMPARE((*page->accountMap())["bankDetails"]["accountNumber"], Json(""));
    QVERIFY(!page->_hasPaymentInfo());
    // Searched last, so the lines from storing, both reloads and the removal are all covered.
    for (const QString& line : gPayoutConsole) {
      QVERIFY2(!line.contains("000123456789") && !line.contains("071900001"), qPrintable(line));
    }
  }

  // A success reply without id or status still counts as connected. The two keys must then be
  // absent from the map, not present with empty values, and the verified preference is set all the
  // same.
  void aReplyWithoutAccountIdStillConnects() {
    auto page = openSettled();
    _env->server.server().setFault("/api/driver/stripe-payment",
                                   ds::Fault{.replaceBody = std::string(R"({"success":true})")});
    page->storePaymentInfo(usAccount());
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QString("Payment information connected via Stripe!"),
                              20000);
    QVERIFY(!(*page->accountMap())["paymentInfo"].contains("stripeAccountId"));
    QVERIFY(!(*page->accountMap())["paymentInfo"].contains("stripeStatus"));
    QCOMPARE(app::PreferenceStore::instance().getBool("movexa_payout_account_verified"), true);
  }

  void aFailedStorePutsThePreviousAccountBack_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");  // "" for the stand-in's own
    QTest::addColumn<QString>("banner");
    // The page treats 201 as a failure although it is a 2xx status, so it shares its banner with
    // 500.
    QTest::addRow("201") << 201 << "" << "Error connecting payment information";
    QTest::addRow("500") << 500 << "" << "Error connecting payment information";
    // Status 0 sets no error status; only the body is replaced. The failure then comes from
    // parsing the reply, which has a banner of its own.
    QTest::addRow("HTML 200") << 0 << "<html>oops</html>"
                              << "Error connecting to Stripe: The reply is not JSON";
  }
  void aFailedStorePutsThePreviousAccountBack() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    auto page = openSettled();
    Json map = *page->accountMap();
    // The demo profile has no paymentInfo, so one is planted here. Without it, putting the old
    // account back would look the same as simply removing the new one.
    const Json previous{{"accountHolder", "Old Holder"}, {"iban", "NL91 ABNA 0417 1643 00"}};
    map["paymentInfo"] = previous;
    page->setAccountMap(map);
    ds::Fault fault{.status = status};
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault("/api/driver/stripe-payment", fault);
    page->storePaymentInfo(usAccount());
    // The new account is already showing at this point, so the later comparison with the previous
    // one proves a real rollback.
    QCOMPARE((*page->accountMap())["paymentInfo"]["accountHolder"], Json("Jonas Berger"));
    // Waits for just the first 20 characters, "Error connecting pay" or "Error connecting to ". If
    // the rest differs, the next check fails at once and prints the actual banner instead of
    // running into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(bannerText().startsWith(banner.left(20)), 20000);
    QVERIFY2(bannerText().startsWith(banner), qPrintable(bannerText()));
    QCOMPARE((*page->accountMap())["paymentInfo"], previous);
    // "NL91" is searched for instead of the whole IBAN, so the line is caught whether the number
    // is printed with or without its spaces.
    for (const QString& line : gPayoutConsole) {
      QVERIFY2(!line.contains("000123456789") && !line.contains("NL91"), qPrintable(line));
    }
  }

  void theBankCardKeepsItsHeightInTheSetupSheet_data() {
    QTest::addColumn<int>("windowHeight");
    QTest::addRow("tall window") << 900;
    QTest::addRow("short window, the sheet scrolls") << 520;
  }
  void theBankCardKeepsItsHeightInTheSetupSheet() {
    QFETCH(int, windowHeight);
    auto page = openSettled();
    page->resize(1000, windowHeight);
    page->_showPaymentSetupModal(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("payment_setup_sheet"), 20000);
    // The sheet rebuilds its top block with the page, so the card is looked up each time.
    const auto cardFits = [] {
      auto* card = topSheet<QWidget>("payment_bank_card");
      auto* swipe = topSheet<QWidget>("payment_bank_swipe");
      if (!card || !swipe || !card->isVisible() || card->width() < 200) return false;
      const QPoint top = card->mapTo(swipe, QPoint(0, 0));
      return card->height() == card->heightForWidth(card->width()) && top.y() >= 0 &&
             top.y() + card->height() <= swipe->height();
    };
    // The card is drawn at its aspect ratio, however long the sheet's content runs.
    const auto cardSize = [] {
      // Only feeds the failure message with the card's actual size; the text is empty if there is
      // no card.
      auto* card = topSheet<QWidget>("payment_bank_card");
      return card ? QStringLiteral("%1x%2").arg(card->width()).arg(card->height()) : QString();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(cardFits(), qPrintable(cardSize()), 20000);
  }

  // Takes one prompt through an empty, a wrong and the right password. The same field pointer is
  // used throughout, so the prompt has to stay open and keep its field after a refusal.
  void theBankFormAsksForThePassword() {
    auto page = openSettled();
    page->_showAddPaymentMethodModal(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("bank_account_form"), 20000);
    QWidget* form = topSheet<QWidget>("bank_account_form");
    form->findChild<app::QuillonTextField*>("bank_holder")->setText("Jonas Berger");
    form->findChild<app::QuillonTextField*>("bank_name")->setText("Chase");
    form->findChild<app::QuillonTextField*>("bank_routing")->setText("071000013");
    form->findChild<app::QuillonTextField*>("bank_account_number")->setText("000123456789");
    click(form->findChild<QWidget*>("bank_connect"));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("password_prompt"), 20000);
    QWidget* prompt = topSheet<QWidget>("password_prompt");
    auto* password = prompt->findChild<app::QuillonTextField*>("password_field");

    click(prompt->findChild<QWidget*>("password_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QString("Please enter your password"), 20000);
    // An empty password is refused on the page itself, without asking the server.
    const int checks = requests("/api/auth/verify-password");
    QCOMPARE(checks, 0);

    password->setText("wrong-password");
    click(prompt->findChild<QWidget*>("password_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QString("Incorrect password. Please try again."), 20000);
    QVERIFY(topSheet<QWidget>("password_prompt"));
    // A wrong password leaves the prompt open and sends no bank data.
    QCOMPARE(requests("/api/driver/stripe-payment"), 0);

    password->setText("DriverDemo#2025");
    click(prompt->findChild<QWidget*>("password_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QString("Payment information connected via Stripe!"),
                              20000);
    // Success closes both the prompt and the form beneath it.
    QCOMPARE(openSheetCount(), 0);
    const Json stored = (*page->accountMap())["paymentInfo"];
    // The test typed neither the payment system nor the account type; the form supplies both for a
    // US account.
    QCOMPARE(stored["paymentSystem"], Json("USA"));
    QCOMPARE(stored["bankName"], Json("Chase"));
    QCOMPARE(stored["accountType"], Json("checking"));
    for (const QString& line : gPayoutConsole) {
      QVERIFY2(!line.contains("DriverDemo") && !line.contains("wrong-password") &&
                   !line.contains("000123456789"),
               qPrintable(line));
    }
  }

  void unpayableBankDetailsAreRefused_data() {
    QTest::addColumn<bool>("us");
    QTest::addColumn<QString>("number");  // the routing number or the IBAN
    QTest::addColumn<QString>("banner");
    // One digit off a published routing number and IBAN, then the published ones themselves.
    QTest::addRow("routing checksum") << true << "071000014" << "Please enter a valid 9-digit routing number";
    // A valid IBAN leaves 1 when divided by 97. Raising the last account digit by one adds
    // 1,000,000 to the rearranged number, which is 27 modulo 97, so this one leaves 28.
    QTest::addRow("IBAN check digits") << false << "NL91ABNA0417164301" << "Invalid IBAN format";
    QTest::addRow("published routing number") << true << "071000013" << "Payment information connected via Stripe!";
    QTest::addRow("published IBAN") << false << "NL91ABNA0417164300" << "Payment information connected via Stripe!";
  }
  // The form checks the number after the password, as its other checks; a refused one is never
  // stored or shown as connected.
  void unpayableBankDetailsAreRefused() {
    QFETCH(bool, us);
    QFETCH(QString, number);
    QFETCH(QString, banner);
    auto page = openSettled();
    page->_showAddPaymentMethodModal(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("bank_account_form"), 20000);
    QWidget* form = topSheet<QWidget>("bank_account_form");
    auto* modes = form->findChild<app::QuillonSlider*>("bank_mode_switch");
    QVERIFY(modes);
    // Calls the slider's own callback instead of dragging it: 0 selects the US form and 1 the IBAN
    // form. This comes before the fields are filled, as the mode decides which ones apply.
    modes->options().onChanged(us ? 0 : 1);
    form->findChild<app::QuillonTextField*>("bank_holder")->setText("Jonas Berger");
    if (us) {
      form->findChild<app::QuillonTextField*>("bank_name")->setText("Chase");
      form->findChild<app::QuillonTextField*>("bank_routing")->setText(number);
      form->findChild<app::QuillonTextField*>("bank_account_number")->setText("000123456789");
    } else {
      // Typed through the formatter, as the driver does.
      auto* iban = form->findChild<app::QuillonTextField*>("bank_iban");
      QVERIFY(iban && iban->lineEdit());
      QTest::keyClicks(iban->lineEdit(), number);
      form->findChild<app::QuillonTextField*>("bank_bic")->setText("ABNANL2A");
    }
    click(form->findChild<QWidget*>("bank_connect"));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("password_prompt"), 20000);
    QWidget* prompt = topSheet<QWidget>("password_prompt");
    prompt->findChild<app::QuillonTextField*>("password_field")->setText("DriverDemo#2025");
    click(prompt->findChild<QWidget*>("password_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), banner, 20000);
    // The expected outcome is read from the banner: "Payment information connected…" means stored,
    // while "Please enter…" and "Invalid IBAN…" do not.
    const bool stored = banner.startsWith(QLatin1String("Payment"));
    QCOMPARE(requests("/api/driver/stripe-payment"), stored ? 1 : 0);
    // The demo profile starts without paymentInfo, so the key's presence alone tells whether the
    // page took the account over.
    QCOMPARE(page->accountMap()->contains("paymentInfo"), stored);
    // After a refusal the form must still be open, so the driver can correct the number.
    if (!stored) QVERIFY(topSheet<QWidget>("bank_account_form"));
  }

  void instantPayoutChecks_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("banner");
    // Each row breaks one condition and meets those tested before it. Here the balance and account
    // holder are fine and only the username is missing.
    QTest::addRow("no name") << R"({"pendingPayout":5,"paymentInfo":{"accountHolder":"J"}})"
                             << "Authentication required";
    // A bare account number does not count as a bank account for a payout; the rows that get past
    // this check carry a holder's name.
    QTest::addRow("number only") << R"({"username":"demo.driver","pendingPayout":5,"paymentInfo":{"accountNumber":"123456"}})"
                                 << "Please add a bank account first before requesting a payout";
    QTest::addRow("zero") << R"({"username":"demo.driver","pendingPayout":0,"accountHolderName":"J"})"
                          << "No balance available for payout";
    QTest::addRow("negative") << R"({"username":"demo.driver","pendingPayout":-3,"accountHolderName":"J"})"
                              << "No balance available for payout";
    QTest::addRow("absent") << R"({"username":"demo.driver","accountHolderName":"J"})"
                            << "No balance available for payout";
  }
  void instantPayoutChecks() {
    QFETCH(QString, map);
    QFETCH(QString, banner);
    auto page = openSettled();
    // Replaces only the page's map. The server still has its balance, so a refusal here is the
    // page's own decision.
    page->setAccountMap(Json::parse(map.toStdString()));
    (void)waitForTask(page->_processDriverInstantPayout(true));
    QCOMPARE(bannerText(), banner);
    QCOMPARE(openSheetCount(), 0);
    QCOMPARE(requests("/api/movexa/payout/instant"), 0);
  }

  void instantPayoutSucceedsAndRefreshes() {
    auto page = openSettled();
    // Only the demo profile's bank details name the account.
    QVERIFY(!page->accountMap()->contains("paymentInfo"));
    QVERIFY(page->_hasPaymentInfo());
    // The setup sheet is opened first so that the payout runs on top of it, which lets the end of
    // the test check that only the payout's own sheets were closed.
    page->_showPaymentSetupModal(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("payment_setup_sheet"), 20000);
    QCOMPARE(app::bottomSheetOpenNotifier().value(), true);
    QVERIFY(page->isHeaderHidden());
    // The task is kept and not awaited yet, because it cannot finish until the confirmation sheet
    // is answered. Waiting here would block until the timeout.
    auto task = page->_processDriverInstantPayout(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("instant_payout_confirm"), 20000);
    // The driver is shown the full balance, 412.75, as the amount to receive.
    QCOMPARE(topSheet<QWidget>("instant_payout_confirm")
                 ->findChild<QLabel*>("payout_receive")
                 ->text(),
             QString("$412.75"));
    click(topSheet<QWidget>("instant_payout_confirm")->findChild<QWidget*>("payout_confirm_button"));
    QVERIFY(waitForTask(std::move(task), 20000));
    QCOMPARE(bannerText(), QString("✅ Instant payout completed! $412.75 transferred."));
    QCOMPARE((*page->accountMap())["pendingPayout"], Json(0.0));
    QVERIFY(topSheet<QWidget>("payment_setup_sheet"));
    QCOMPARE(openSheetCount(), 1);
  }

  // Covers four kinds of refusal: an error text in the reply, the server's own balance check, a
  // JSON reply without an error text, which gets the general message, and a reply that is not
  // JSON.
  void instantPayoutFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");  // "" for the stand-in's own; "empty" drains the balance
    QTest::addColumn<QString>("banner");
    QTest::addRow("400 with error") << 400 << "" << "Injected fault";
    QTest::addRow("stand-in 400") << 0 << "empty" << "No balance available for payout";
    QTest::addRow("500 without error") << 500 << "{}" << "Payout failed. Please try again.";
    QTest::addRow("HTML 502") << 502 << "<html>Bad Gateway</html>" << "Error: The reply is not JSON";
  }
  void instantPayoutFailures() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    auto page = openSettled();
    if (body == "empty") {
      _env->server.server().withState([](ds::DevState& state) {
        // Drained only after the page has loaded. The page still believes in 412.75 and passes its
        // own checks, so the refusal has to come from the server.
        for (Json& driver : state.movexaDrivers) driver["earnings"]["balance"]["available"] = 0.0;
      });
    } else if (status) {
      ds::Fault fault{.status = status};
      if (!body.isEmpty()) fault.replaceBody = body.toStdString();
      _env->server.server().setFault("/api/movexa/payout/instant", fault);
    }
    page->_showPaymentSetupModal(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("payment_setup_sheet"), 20000);
    auto task = page->_processDriverInstantPayout(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("instant_payout_confirm"), 20000);
    click(topSheet<QWidget>("instant_payout_confirm")->findChild<QWidget*>("payout_confirm_button"));
    QVERIFY(waitForTask(std::move(task), 20000));
    QVERIFY2(bannerText().startsWith(banner), qPrintable(bannerText()));
    // The progress sheet went, the setup sheet beneath it stayed.
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 1, 20000);
    QVERIFY(topSheet<QWidget>("payment_setup_sheet"));
    // A failed payout leaves the shown balance alone, even in the row where the server's balance
    // is already 0.
    QCOMPARE((*page->accountMap())["pendingPayout"], Json(412.75));
  }

  void aDismissedConfirmationSendsNothing() {
    auto page = openSettled();
    auto task = page->_processDriverInstantPayout(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("instant_payout_confirm"), 20000);
    // Closing with null stands for dismissing the sheet. The task must still finish, and with no
    // banner, since backing out is not an error.
    payoutCloseTop(nullptr);
    QVERIFY(waitForTask(std::move(task), 20000));
    QCOMPARE(requests("/api/movexa/payout/instant"), 0);
    QCOMPARE(bannerText(), QString());
  }

  void theProgressSheetClosesWhenThePageHasGone() {
    // The sheets live on the window, which stays when the page goes.
    QWidget window;
    window.resize(1000, 900);
    // A plain pointer, because the test deletes the page itself halfway through. Deleting a child
    // also detaches it from its parent, so the window does not delete it a second time.
    auto* page = new app::MovexaAccountPage(&window);
    page->resize(1000, 900);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->accountMap() &&
                                 (*page->accountMap())["pendingPayout"] == Json(412.75),
                             20000);
    // Holds the reply back for 800 ms, leaving time to see the progress sheet and delete the page
    // while the request is still under way.
    _env->server.server().setFault("/api/movexa/payout/instant", ds::Fault{.delayMs = 800});
    auto task = page->_processDriverInstantPayout(true);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("instant_payout_confirm"), 20000);
    click(topSheet<QWidget>("instant_payout_confirm")->findChild<QWidget*>("payout_confirm_button"));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("instant_payout_progress"), 20000);
    delete page;
    // The task has to run to its end without the page and still close the progress sheet. The
    // final count of 1 shows that the payout was sent once and not repeated.
    QVERIFY(waitForTask(std::move(task), 20000));
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    QCOMPARE(requests("/api/movexa/payout/instant"), 1);
  }
};

TELLUMO_TEST_MAIN(TestMovexaPayouts)
#include "test_movexa_payouts.moc"
