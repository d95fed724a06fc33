// The seller's money on the Account tab against the stand-in: the loaders' candidates, token
// renewal and the orders stand-by, another seller's name refused, the payment settings sheet
// in both presentations (no loading sheet left behind), the wallet card and the top-up.
#include <sys/stat.h>

#include <QDir>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTest>
#include <QtCore/qfloat16.h>
#include "support/test_main.h"

#include "auth/pages/auto_login_page.h"
#include "business_test_support.h"
#include "payment_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {
// The key of the fixture seller in the server's profiles, orders and wallets. It has to match the
// seller whom SellerEnvironment signs in, or the changes made here would touch somebody else's
// records.
constexpr std::int64_t kSeller = 1001;
}  // namespace

// Each case sets up the server's records and faults, opens the Account tab and, where needed, its
// payment settings sheet, and then compares the page's figures, the sheet's lines and the
// requests. The request counts matter as much as the figures: they show which candidate answered a
// loader, whether a token was renewed and whether a refused action was sent at all.
class TestAccountPayments final : public QObject {
  Q_OBJECT

 private slots:
  // Each case starts with the fixture seller signed in and no sheet or banner left over.
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    // The window goes first, so the page is taken down while the server and the plugins still
    // exist.
    _window.reset();
    _env.reset();
  }

  void startLoadsTheFigures();
  void renewedTokenServesTheRest();
  void standByFillsTheTotalOnly_data();
  void standByFillsTheTotalOnly();
  void otherSellersNameIsRefused();
  void sheetOpensInBothPresentations_data();
  void sheetOpensInBothPresentations();
  void topUpSendsTheChosenMethod_data();
  void topUpSendsTheChosenMethod();
  void topUpRefusals();
  void historyLists();
  void payoutInvoiceIsWrittenPrivately();
  void invoiceRefusals();
  void shippingReceipt();

 private:
  BusinessAccountPage* openAccount(bool withPanel = false);
  // Counts all requests that arrive, including those a fault answers, while requestsTo() lists the
  // ones that reached a handler. Routes with a variable part are counted under their pattern, such
  // as ":username" or ":id".
  int requests(const std::string& path) { return _env->server.server().requestCount(path); }
  // Changes the server's record only. A page that is already open sees the new value after its
  // next load, so a value meant for the first load must be set before openAccount(). Capturing by
  // reference is fine, as the lambda runs within the call.
  void setProfile(const char* key, const Json& value) {
    _env->server.server().withState(
        [&](devserver::DevState& state) { state.accountProfiles[kSeller][key] = value; });
  }

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

BusinessAccountPage* TestAccountPayments::openAccount(bool withPanel) {
  return openMoneyAccount(_window, withPanel);
}

void TestAccountPayments::startLoadsTheFigures() {
  BusinessAccountPage* page = openAccount();
  // Compared without a wait: openAccount() must not return before the money loaders are done.
  QCOMPARE(page->earningsData().at("availableBalance"), Json(642.3));
  QCOMPARE(page->earningsData().at("totalPayouts"), Json(1150.0));
  QCOMPARE(page->recentPayouts().size(), std::size_t(2));
  QCOMPARE(page->recentPayouts().at(0).at("id"), Json("po_2026_11"));
  QCOMPARE(page->earningsHistory().size(), std::size_t(3));
  QCOMPARE(page->earningsHistory().at(0).at("description"), Json("Order #1059 · completed"));
  QCOMPARE(page->waitingCharges().size(), std::size_t(2));
  // The first candidate answered each loader.
  QCOMPARE(requests("/api/business/earnings"), 1);
  const auto history = _env->requestsTo("/api/business/earnings-history");
  QCOMPARE(history.size(), std::size_t(1));
  // The recorded request tells whether it carried an authorization, so this shows that the loader
  // sent the token along.
  QVERIFY(history[0].authorization);
  // The wallet is the sheet's: the tab alone does not load it.
  QCOMPARE(requests("/api/wallet"), 0);
  QVERIFY(!page->walletLoaded());
}

void TestAccountPayments::renewedTokenServesTheRest() {
  // The start reads no name yet (the profile is still on its way); a later load has it and so a
  // second candidate. The refused token is revoked by the renewal: only the new one can load it.
  BusinessAccountPage* page = openAccount();
  // The start has already asked once, and clearRecordedRequests() empties the list of requests but
  // not this counter, so the later check is relative.
  const int before = requests("/api/business/earnings");
  _env->server.server().clearRecordedRequests();
  // With times = 1 only the next request gets the 401; the one after it reaches the handler.
  _env->server.server().setFault("/api/business/earnings", devserver::Fault{.status = 401, .times = 1});
  QVERIFY(waitForTask(page->_loadEarningsData(), 20000));
  QCOMPARE(requests("/api/auth/refresh-token"), 1);
  // Plus two: the refused request and the one sent with the renewed token.
  QCOMPARE(requests("/api/business/earnings"), before + 2);
  // The refused one never reached the handler; the second candidate is the named one.
  const auto earnings = _env->requestsTo("/api/business/earnings");
  QCOMPARE(earnings.size(), std::size_t(1));
  // The query shows which candidate got through: the one that carries the user name, not a repeat
  // of the first.
  QVERIFY2(earnings[0].query.find("username=demo.seller") != std::string::npos,
           earnings[0].query.c_str());
  QVERIFY(earnings[0].authorization);
  QCOMPARE(page->earningsData().at("availableBalance"), Json(642.3));
  // A refusal that the renewal repairs is no error for the seller, so no banner may appear.
  QVERIFY(currentBannerText().isEmpty());
}

void TestAccountPayments::standByFillsTheTotalOnly_data() {
  QTest::addColumn<bool>("named");
  // With the name known, both candidates fail after the figures were loaded once.
  QTest::newRow("both candidates fail") << true;
  // Without a user name there is one candidate; its 401 renews the token for the orders.
  QTest::newRow("401 on the only candidate") << false;
}

void TestAccountPayments::standByFillsTheTotalOnly() {
  QFETCH(bool, named);
  _env->server.server().withState([](devserver::DevState& state) {
    // Gives a total of 70: 40 from "Delivered" and 30 from "completed". The capital letter must
    // not matter, the amount may stand under either key, and the text "30" counts as a number. The
    // cancelled order stays out; with it the total would be 570.
    state.businessOrders = {
        {{"id", 1}, {"seller_id", kSeller}, {"status", "Delivered"}, {"amount", 40}},
        {{"id", 2}, {"seller_id", kSeller}, {"status", "completed"}, {"total_amount", "30"}},
        {{"id", 3}, {"seller_id", kSeller}, {"status", "cancelled"}, {"amount", 500}}};
  });
  BusinessAccountPage* page = nullptr;
  if (named) {
    page = openAccount();
    // No banner from the start, so the one checked at the end comes from the failed reload.
    QVERIFY(currentBannerText().isEmpty());
    const int before = requests("/api/business/earnings");
    // Set without a times value, so it answers both candidates and not only the first.
    _env->server.server().setFault("/api/business/earnings", devserver::Fault{.status = 500});
    QVERIFY(waitForTask(page->_loadEarningsData(), 20000));
    QCOMPARE(requests("/api/business/earnings"), before + 2);
  } else {
    // Both the empty name and the fault must be in place before the page opens, since here the
    // first load is the one that fails.
    setProfile("username", "");
    _env->server.server().setFault("/api/business/earnings",
                                   devserver::Fault{.status = 401, .times = 1});
    page = openAccount();
    // One request only: without a name there is no second candidate to try with the renewed token,
    // so that token serves the orders instead.
    QCOMPARE(requests("/api/business/earnings"), 1);
  }
  // The orders are asked for once, as the stand-by. The good first load of the named row did not
  // need them.
  QCOMPARE(requests("/api/business/orders"), 1);
  QCOMPARE(requests("/api/auth/refresh-token"), named ? 0 : 1);
  QCOMPARE(page->earningsData().at("totalEarnings"), Json(70.0));
  // Gross sales are no balance: available and paid out keep the endpoint's last values.
  QCOMPARE(page->earningsData().at("availableBalance"), Json(named ? 642.3 : 0.0));
  // Same split as for the balance: the named row had a good load before and keeps 1150.0, the
  // other never got figures and stays at 0.0.
  QCOMPARE(page->earningsData().at("totalPayouts"), Json(named ? 1150.0 : 0.0));
  QCOMPARE(currentBannerText(), QStringLiteral("Earnings could not be loaded. Please refresh."));
}

void TestAccountPayments::otherSellersNameIsRefused() {
  // A name the backend must refuse for this token, with a slash that must stay in one segment.
  setProfile("username", "  demo.static/x  ");
  // The profile is on the server before this point, but the start's loaders run without the name,
  // so only the refresh below tries the named candidates.
  BusinessAccountPage* page = openAccount();
  // The start runs before the profile is there; pull-to-refresh has the name.
  const int accountPaths = requests("/api/business/account/:username/earnings-history");
  // Empties the recorded list, so the indexes below count from the refresh. The counter taken
  // above is not reset.
  _env->server.server().clearRecordedRequests();
  QVERIFY(waitForTask(page->_refreshData(), 20000));
  // Two refusals on the way must not cost the data: the last candidate still fills the list.
  QCOMPARE(page->earningsHistory().size(), std::size_t(3));
  QCOMPARE(page->waitingCharges().size(), std::size_t(2));
  // By name (403), the account path (403), then the plain path.
  QCOMPARE(requests("/api/business/account/:username/earnings-history"), accountPaths + 1);
  // The request by account path is recorded under its own route, so this list has two entries:
  // first the named one, then the plain one.
  const auto named = _env->requestsTo("/api/business/earnings-history");
  QCOMPARE(named.size(), std::size_t(2));
  // "  demo.static/x  " arrives as "demo.static%2Fx": the blanks at both ends are trimmed and the
  // slash is encoded.
  QVERIFY2(named[0].query.find("username=demo.static%2Fx") != std::string::npos,
           named[0].query.c_str());
  // The last candidate sends no name at all, so the server goes by the token alone.
  QVERIFY(named[1].query.empty());
  const auto charges = _env->requestsTo("/api/business/waiting-charges");
  QCOMPARE(charges.size(), std::size_t(2));
}

void TestAccountPayments::sheetOpensInBothPresentations_data() {
  QTest::addColumn<bool>("tabs");
  QTest::newRow("side sheet") << false;
  QTest::newRow("panel tab") << true;
}

void TestAccountPayments::sheetOpensInBothPresentations() {
  QFETCH(bool, tabs);
  // The row's flag decides whether the window has a panel, and with it how the page presents its
  // sheets.
  BusinessAccountPage* page = openAccount(tabs);
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  QVERIFY(page->_isPaymentSettingsOpen);
  // Only the payment settings sheet is left: the loading sheet closed itself.
  QTRY_COMPARE(openSheetContents().size(), 1);
  QVERIFY(!openSheetWith("payment_settings_loading"));
  if (tabs) {
    // With a panel the sheet is an entry of the shared stack and opens no side sheet route. One
    // entry also means that the loading sheet has left the stack.
    QCOMPARE(SideSheetRoute::openSheets().size(), 0);
    QCOMPARE(TellumoDesktopSheetStackController::instance().entries().size(), 1);
  }
  // The counterpart to startLoadsTheFigures(): the tab leaves the wallet alone, and opening the
  // sheet loads it.
  QVERIFY(page->walletLoaded());
  // The expected text goes through the same formatting as the sheet's, so the check does not
  // depend on the currency or format in the settings.
  QCOMPARE(lineText(sheet, "available_figure"), AppSettings::instance().formatCurrency(642.3));
  QCOMPARE(lineText(sheet, "waiting_total"),
           QStringLiteral("-") + AppSettings::instance().formatCurrency(14.17));
  QCOMPARE(lineText(sheet, "wallet_balance"), AppSettings::instance().formatCurrency(250.0));
  // Four of the three fixture transactions' kind: the payment shows no minus sign.
  const QList<QuillonTextLine*> amounts =
      sheet->findChildren<QuillonTextLine*>(QStringLiteral("wallet_tx_amount"));
  QCOMPARE(amounts.size(), 3);
  QCOMPARE(amounts[0]->text(), AppSettings::instance().formatCurrency(9.8));
  QCOMPARE(amounts[1]->text(), QStringLiteral("+") + AppSettings::instance().formatCurrency(200));
  QCOMPARE(lineText(sheet, "wallet_tx_date"), QStringLiteral("12.12.2026"));
  // The group's admin sees every member's earnings.
  QTRY_COMPARE_WITH_TIMEOUT(
      sheet->findChildren<QWidget*>(QStringLiteral("member_earnings_row")).size(), 5, 20000);
  QCOMPARE(requests("/api/business/group/:id/member-earnings"), 1);
  // The fixture seller's only saved card is none: the add tile stands in.
  QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>(QStringLiteral("add_a_card_tile")) ||
                               sheet->findChild<QWidget*>(QStringLiteral("card_pm_card_4242")),
                           20000);

  // Closes through the scope found from the sheet's content, which works for the side sheet and
  // the panel tab alike.
  QuillonBottomSheetScope::of(sheet)->closeSheet();
  QTRY_COMPARE(page->paymentSheetsClosed(), 1);
  // Needs no wait: the flag is down by the time the closed counter has risen.
  QVERIFY(!page->_isPaymentSettingsOpen);
  QTRY_COMPARE(openSheetContents().size(), 0);
}

void TestAccountPayments::topUpSendsTheChosenMethod_data() {
  QTest::addColumn<int>("tile");
  QTest::addColumn<QString>("method");
  // -1 stands for no tap at all, so the sheet's own preselection, the first tile, must be what is
  // sent.
  QTest::newRow("first tile, untouched") << -1 << "pm_demo_sepa_1";
  QTest::newRow("second tile") << 1 << "pm_card_4242";
}

void TestAccountPayments::topUpSendsTheChosenMethod() {
  QFETCH(int, tile);
  QFETCH(QString, method);
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  press(sheet, "wallet_top_up");
  QWidget* topUp = nullptr;
  // The assignment inside the condition is repeated on each poll, so topUp points to the sheet as
  // soon as it is there.
  QTRY_VERIFY_WITH_TIMEOUT((topUp = openSheetWith("wallet_topup_sheet")), 20000);
  // The methods arrive after the sheet has opened, so the tiles need a wait of their own.
  QTRY_VERIFY_WITH_TIMEOUT(topUp->findChild<QuillonTap*>(QStringLiteral("topup_method_0")), 20000);
  if (tile >= 0) {
    auto* tap = topUp->findChild<QuillonTap*>(QStringLiteral("topup_method_%1").arg(tile));
    QVERIFY(tap);
    // Calls the tile's callback directly, so neither the layout nor the pointer position can
    // affect the choice.
    tap->options().onTap();
  }
  auto* field = topUp->findChild<QuillonTextField*>(QStringLiteral("topup_amount"));
  QVERIFY(field && field->lineEdit());
  field->lineEdit()->setFocus();
  // The digits fill the amount from the cents upwards: "123456" becomes 1,234.56, with the
  // separators set by the field.
  QTest::keyClicks(field->lineEdit(), QStringLiteral("123456"));
  QCOMPARE(field->text(), QStringLiteral("1,234.56"));
  press(topUp, "topup_pay");
  QTRY_VERIFY_WITH_TIMEOUT(!openSheetWith("wallet_topup_sheet"), 20000);
  QCOMPARE(requests("/api/wallet/topup-checkout"), 1);
  // The server keeps the newest transaction first, so entry 0 is the top-up just paid.
  const Json sent = _env->server.server().withState([](devserver::DevState& state) {
    return state.walletAccounts[kSeller]["transactions"][0];
  });
  QCOMPARE(sent.at("amount"), Json(1234.56));
  // The stored reference is the chosen method's id, which proves the choice on the server's side
  // and not just in the sheet.
  QCOMPARE(sent.at("reference_id"), Json(method.toStdString()));
  // 250.00 from the fixture wallet plus 1234.56 gives 1484.56.
  QCOMPARE(page->walletBalance(), 1484.56);
  QCOMPARE(currentBannerText(), QStringLiteral("+") + AppSettings::instance().formatCurrency(1234.56) +
                                    QStringLiteral(" aufgeladen · Neuer Saldo: ") +
                                    AppSettings::instance().formatCurrency(1484.56));
  // The open payment settings sheet shows the new balance and the new transaction first.
  QWidget* payment = openSheetWith("payment_settings_sheet");
  QVERIFY(payment);
  QTRY_COMPARE(lineText(payment, "wallet_balance"), AppSettings::instance().formatCurrency(1484.56));
  // The history had other rows before, so the first title being the top-up shows that the new row
  // went to the top.
  QCOMPARE(lineText(payment, "wallet_tx_title"), QStringLiteral("Wallet top-up"));
}

void TestAccountPayments::topUpRefusals() {
  // A seller without any saved method: the backend answers 402 no_payment_method.
  _env->server.server().withState([](devserver::DevState& state) {
    devserver::User user;
    user.userType = "Business";
    user.username = "solo.seller";
    user.email = "solo@tellumo.example";
    state.users.add(user);
    // The id is read from the stored user and not from the local one. The empty entry states
    // outright that this seller has no saved method.
    state.businessPaymentMethods[state.users.byLogin("solo.seller")->id] = {};
  });
  // Replaces the fixture seller's token before the page opens, so the whole load runs as the new
  // seller.
  _env->plugins.secureStorage()[QStringLiteral("auth_token")] =
      QString::fromStdString(_env->server.issueToken("solo.seller"));
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  press(sheet, "wallet_top_up");
  QWidget* topUp = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((topUp = openSheetWith("wallet_topup_sheet")), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(topUp->findChild<QWidget*>(QStringLiteral("topup_no_methods")), 20000);

  // Nothing typed: nothing is sent.
  press(topUp, "topup_pay");
  QCOMPARE(currentBannerText(), AppLocalizations::english().tr(QStringLiteral("walletEnterValidAmount")));
  // A request sent by mistake would need a moment to arrive; without the pause the zero below
  // would prove little.
  QTest::qWait(100);
  QCOMPARE(requests("/api/wallet/topup-checkout"), 0);

  press(topUp, "topup_quick_250");
  auto* field = topUp->findChild<QuillonTextField*>(QStringLiteral("topup_amount"));
  // A quick amount is written as plain "250", without the decimals that typing produces.
  QCOMPARE(field->text(), QStringLiteral("250"));
  press(topUp, "topup_pay");
  // Busy: a second press sends nothing more.
  auto* pay = topUp->findChild<QuillonButton*>(QStringLiteral("topup_pay"));
  // Checked right after the press, before the server can have answered: the button must be busy at
  // once.
  QVERIFY(pay->options().isLoading);
  // While the button is busy its callback is empty, so a second press has nothing to call.
  QVERIFY(!pay->options().onPressed);
  QTRY_COMPARE_WITH_TIMEOUT(currentBannerText(),
                            QStringLiteral("Please add a card first (Payment Settings → Cards → Add Card)"),
                            20000);
  QCOMPARE(requests("/api/wallet/topup-checkout"), 1);
  // A refusal leaves the sheet open with the amount still in it, and the button is free again, so
  // the seller can add a card and retry.
  QVERIFY(openSheetWith("wallet_topup_sheet"));
  QVERIFY(!pay->options().isLoading);
  QCOMPARE(field->text(), QStringLiteral("250"));
  // The balance is raised only by a top-up that went through; after the 402 it stands where it
  // was.
  QCOMPARE(page->walletBalance(), 250.0);
}

void TestAccountPayments::historyLists() {
  BusinessAccountPage* page = openAccount();
  // Seven payouts: the list shows five; one without dates, one with a date that does not parse.
  Json payouts = Json::array();
  // Gives po_0 to po_6 with the amounts 10 to 16. The ids return in the names of the rows, which
  // is how the checks below tell which rows are shown.
  for (int i = 0; i < 7; ++i) payouts.push_back({{"id", "po_" + std::to_string(i)}, {"amount", 10 + i}});
  payouts[0]["payout_date"] = "2026-12-01T08:00:00Z";
  payouts[1]["created_at"] = "sometime";
  // Changed after the start has loaded the old payouts, so these rows can appear only if opening
  // the sheet loads them again.
  _env->server.server().withState([&](devserver::DevState& state) {
    state.walletAccounts[kSeller]["payouts"] = payouts;
  });
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  // Rows are named "history_" plus their id. Earnings rows have no id, so all three carry the bare
  // prefix.
  QCOMPARE(sheet->findChildren<QWidget*>(QStringLiteral("history_")).size(), 3);
  QCOMPARE(sheet->findChild<QuillonTextLine*>(QStringLiteral("history_title"))->text(),
           QStringLiteral("Order #1059 · completed"));
  auto* slider = sheet->findChild<QuillonSlider*>(QStringLiteral("history_switch"));
  QVERIFY(slider);
  // Calls the switch's callback with the second position, the payouts. The list is built anew for
  // it, hence the wait below.
  slider->options().onChanged(1);
  QTRY_VERIFY(sheet->findChild<QWidget*>(QStringLiteral("history_payouts")));
  QWidget* list = sheet->findChild<QWidget*>(QStringLiteral("history_payouts"));
  // Five of the seven: po_0 to po_4 are in, and po_5 is the first one left out.
  QCOMPARE(list->findChildren<QuillonSwipeAction*>().size(), 5);
  QVERIFY(list->findChild<QuillonSwipeAction*>(QStringLiteral("history_po_4")));
  QVERIFY(!list->findChild<QuillonSwipeAction*>(QStringLiteral("history_po_5")));
  const QList<QuillonTextLine*> dates = list->findChildren<QuillonTextLine*>(QStringLiteral("history_date"));
  // Of the five rows shown, only the first two have a date. The others get no date line at all,
  // not an empty one.
  QCOMPARE(dates.size(), 2);
  QCOMPARE(dates[0]->text(), AppSettings::instance().formatDate(QDate(2026, 12, 1)));
  // A text that does not parse as a date is shown as it came.
  QCOMPARE(dates[1]->text(), QStringLiteral("sometime"));
  // The first row's amount, 10 + 0, with the minus sign of money paid out.
  QCOMPARE(list->findChild<QuillonTextLine*>(QStringLiteral("history_amount"))->text(),
           QStringLiteral("-") + AppSettings::instance().formatCurrency(10));
}

void TestAccountPayments::payoutInvoiceIsWrittenPrivately() {
  const QString folder = AutoLoginPage::temporaryFolder();
  // The folder is removed first, so the modes checked below belong to a folder this run created.
  QDir(folder).removeRecursively();
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  sheet->findChild<QuillonSlider*>(QStringLiteral("history_switch"))->options().onChanged(1);
  QTRY_VERIFY(sheet->findChild<QWidget*>(QStringLiteral("history_payouts")));
  // Twice: two files, told apart by the millisecond stamp.
  Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC));
  swipeAction(sheet, QStringLiteral("history_po_2026_11"));
  QTRY_COMPARE_WITH_TIMEOUT(page->documentsFinished(), 1, 20000);
  // One millisecond is enough for a new name. With the clock standing still, both files would get
  // the same stamp.
  Clock::advance(1);
  swipeAction(sheet, QStringLiteral("history_po_2026_11"));
  QTRY_COMPARE_WITH_TIMEOUT(page->documentsFinished(), 2, 20000);

  // The clock now stands at the second download's stamp, so the first file carries ms - 1.
  const qint64 ms = Clock::now().toMSecsSinceEpoch();
  const QString first = QDir(folder).filePath(QStringLiteral("payout_invoice_po_2026_11_%1.pdf").arg(ms - 1));
  const QString second = QDir(folder).filePath(QStringLiteral("payout_invoice_po_2026_11_%1.pdf").arg(ms));
  QCOMPARE(_env->plugins.openedPdfs(), QStringList({first, second}));
  // 0700 on the folder and 0600 on the file: only the owner can enter the one or read the other.
  QCOMPARE(modeOf(folder), mode_t(0700));
  QCOMPARE(modeOf(second), mode_t(0600));
  // Reads the text back out of the saved file, so the check covers the document itself and not
  // just its name.
  const QString text = pdfText(second);
  QVERIFY2(text.contains(QStringLiteral("Payout: po_2026_11")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("Amount: $700.00")));
  // The loading sheet left with the answer; no banner.
  QTRY_COMPARE(openSheetContents().size(), 1);
  QVERIFY(currentBannerText().isEmpty());
}

void TestAccountPayments::invoiceRefusals() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  // An earnings row has no id: nothing is asked.
  swipeAction(sheet, QStringLiteral("history_"));
  // The banner is there straight after the swipe, and the zero count below shows that the refusal
  // came before any request.
  QCOMPARE(currentBannerText(), QStringLiteral("Payout ID not found"));
  QCOMPARE(requests("/api/business/payout/:id/invoice"), 0);

  _env->server.server().setFault("/api/business/payout/:id/invoice", devserver::Fault{.status = 404});
  sheet->findChild<QuillonSlider*>(QStringLiteral("history_switch"))->options().onChanged(1);
  QTRY_VERIFY(sheet->findChild<QWidget*>(QStringLiteral("history_payouts")));
  swipeAction(sheet, QStringLiteral("history_po_2026_10"));
  QTRY_COMPARE_WITH_TIMEOUT(page->documentsFinished(), 1, 20000);
  // The server's status goes into the banner, and the loading sheet has to close on a failure just
  // as on a success.
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to download invoice: 404"));
  QTRY_COMPARE(openSheetContents().size(), 1);
  QVERIFY(_env->plugins.openedPdfs().isEmpty());

  // An "invoice" whose bytes are a script is neither saved as a PDF nor handed to the desktop.
  _env->server.server().setFault("/api/business/payout/:id/invoice",
                                 devserver::Fault{.replaceBody = "#!/bin/sh\necho owned\n"});
  const QDir temporary(AutoLoginPage::temporaryFolder());
  // A list of the files taken before the attempt. The comparison at the end of this step shows
  // that not even a partial file was left behind.
  const QStringList before = temporary.entryList(QDir::Files);
  swipeAction(sheet, QStringLiteral("history_po_2026_10"));
  QTRY_COMPARE_WITH_TIMEOUT(page->documentsFinished(), 2, 20000);
  // The bytes decide, not the status: the answer came through as a success but does not start like
  // a PDF.
  QCOMPARE(currentBannerText(),
           QStringLiteral("Error downloading invoice: The document is not a PDF"));
  QVERIFY(_env->plugins.openedPdfs().isEmpty());
  QCOMPARE(temporary.entryList(QDir::Files), before);

  // A file that no application takes is saved all the same: the seller is told where.
  _env->server.server().clearFault("/api/business/payout/:id/invoice");
  _env->plugins.setNoPdfApplication(true);
  swipeAction(sheet, QStringLiteral("history_po_2026_10"));
  QTRY_COMPARE_WITH_TIMEOUT(page->documentsFinished(), 3, 20000);
  // The first and only path in the list: neither the 404 nor the script got as far as being
  // opened.
  QCOMPARE(_env->plugins.openedPdfs().size(), 1);
  const QString saved = _env->plugins.openedPdfs().front();
  // Failing to open the document must not remove it, since the banner sends the seller to this
  // very path.
  QVERIFY(QFileInfo::exists(saved));
  QCOMPARE(currentBannerText(), QStringLiteral("Saved to: ") + saved);
}

void TestAccountPayments::shippingReceipt() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  const QList<QWidget*> rows = sheet->findChildren<QWidget*>(QStringLiteral("shipping_invoice_row"));
  QCOMPARE(rows.size(), 1);
  QCOMPARE(lineText(rows[0], "shipping_invoice_amount"), AppSettings::instance().formatCurrency(9.8));
  QCOMPARE(lineText(rows[0], "shipping_invoice_date"), QStringLiteral("12.12.2026"));
  // Pressed within the row and not within the sheet, so the button belongs to the invoice checked
  // above.
  press(rows[0], "shipping_invoice_download");
  QTRY_COMPARE_WITH_TIMEOUT(page->documentsFinished(), 1, 20000);
  QCOMPARE(_env->plugins.openedPdfs().size(), 1);
  const QString path = _env->plugins.openedPdfs().front();
  // The receipt goes to the same private folder as the payout invoices.
  QCOMPARE(QFileInfo(path).absolutePath(), AutoLoginPage::temporaryFolder());
  // The name holds the transaction's id and then a stamp. The clock is not pinned in this case, so
  // only the part before the stamp is compared.
  QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("wallet_document_wtx_1003_")));
  QVERIFY(pdfText(path).contains(QStringLiteral("Tellumo payment confirmation")));
  // The wallet card's rows carry the same download.
  auto* document = sheet->findChild<QuillonTap*>(QStringLiteral("wallet_tx_document"));
  QVERIFY(document);
  QCOMPARE(document->toolTip(), QStringLiteral("Download Confirmation"));
}

// As the class is declared in a .cpp file, moc's output for it must be included here, below the
// class.
TELLUMO_TEST_MAIN(TestAccountPayments)
#include "test_account_payments.moc"
