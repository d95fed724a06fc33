// Payouts and waiting charges on the payment settings sheet against the stand-in: the schedule
// saved on the backend and in the profile, Manual leading to the manual payout sheet, the
// confirmation as the only way to a payout, the banner with the amount sent, the refusals, and
// the invoice of a waiting charge.
#include <QLabel>
#include <QTest>
#include <QtCore/qfloat16.h>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "payment_test_support.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_tap.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Both accountProfiles and walletAccounts on the dev server are indexed by this id, so it has to
// be the id of the seller that the fixture signs in.
constexpr std::int64_t kPayoutSeller = 1001;

// Gives null for a null sheet or when the control is absent. The cases dereference the result
// directly, so they verify the sheet first. Positions used here: 1 is saved as "weekly" and 3 as
// "manual".
QuillonSlider* scheduleControl(QWidget* sheet) {
  return sheet ? sheet->findChild<QuillonSlider*>(QStringLiteral("payout_schedule_control")) : nullptr;
}

// The sheet must not be null. The values come back in the order findChildren yields the lines, and
// the invoice case compares the whole list, so moving a row in the sheet changes the result.
QStringList invoiceValues(QWidget* sheet) {
  QStringList values;
  for (auto* line : sheet->findChildren<QuillonTextLine*>(QStringLiteral("invoice_value"))) {
    values << line->text();
  }
  return values;
}

}  // namespace

// The cases call the handlers of the widgets and then wait on the page's counters,
// scheduleSavesFinished and payoutsFinished, before they read a banner, the page's data or the
// server state. Without those waits they would look before the answer has arrived.
class TestAccountPayouts final : public QObject {
  Q_OBJECT

 private slots:
  // Each case starts with the fixture seller signed in and no sheet or banner left over.
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    // The window goes first because its page sends requests to the server held by the environment.
    _window.reset();
    _env.reset();
  }

  void scheduleIsSavedTwice();
  void manualLeadsToThePayout();
  void closingTheConfirmationSendsNothing();
  void payoutRefusals_data();
  void payoutRefusals();
  void minimumForAManualPayout();
  void payoutNeedsAPaymentSetup();
  void waitingChargeInvoice();

 private:
  // Reads under withState and hands back a value, not a reference into the server's state. A
  // missing profile or key gives a null Json, so a comparison with a string fails cleanly instead
  // of throwing.
  Json profileValue(const char* key) {
    return _env->server.server().withState([&](devserver::DevState& state) {
      const Json& changes = state.accountProfiles[kPayoutSeller];
      return changes.is_object() && changes.contains(key) ? changes.at(key) : Json();
    });
  }
  // Counts the payout requests that reached the dev server, which shows whether a step sent money
  // or merely opened a sheet.
  int requests() { return _env->server.server().requestCount("/api/business/instant-payout"); }
  // Opens the sheet and, Manual standing, its payout button.
  QWidget* openManualPayout(BusinessAccountPage* page);

  // Members are destroyed in reverse order, so the window declared after this one also goes first
  // when cleanup() has not run.
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestAccountPayouts::scheduleIsSavedTwice() {
  BusinessAccountPage* page = openMoneyAccount(_window);
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  // No schedule in the profile: Manual stands, with its description.
  QCOMPARE(scheduleControl(sheet)->options().selectedIndex, 3);
  QVERIFY(lineText(sheet, "payout_schedule_description").startsWith(QStringLiteral("Withdraw manually")));
  scheduleControl(sheet)->options().onChanged(1);
  // The control moves at once, before the backend answers.
  QTRY_COMPARE(scheduleControl(sheet)->options().selectedIndex, 1);
  QCOMPARE(lineText(sheet, "payout_schedule_description"),
           QStringLiteral("Automatic payouts every Monday at 9:00 AM"));
  // The banner and the stored schedule are settled once this counter moves; the control's new
  // position alone says nothing about the save.
  QTRY_COMPARE_WITH_TIMEOUT(page->scheduleSavesFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), QStringLiteral("Weekly payout activated!"));
  QCOMPARE(profileValue("payout_schedule"), Json("weekly"));
  QCOMPARE(page->userData().at("payout_schedule"), Json("weekly"));

  // A refusal keeps the profile's schedule; the control stays on the new choice.
  _env->server.server().setFault("/business_groups/update-payout-schedule",
                                 devserver::Fault{.status = 503});
  // The 503 was set after the weekly save had finished, so it meets just this second change.
  scheduleControl(sheet)->options().onChanged(0);
  // A refused save counts as finished too: one success and one refusal make 2.
  QTRY_COMPARE_WITH_TIMEOUT(page->scheduleSavesFinished(), 2, 20000);
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to update payout schedule"));
  QCOMPARE(scheduleControl(sheet)->options().selectedIndex, 0);
  QCOMPARE(profileValue("payout_schedule"), Json("weekly"));
}

// Returns null if the settings sheet, its button or the payout sheet does not appear, so callers
// verify the result before using it.
QWidget* TestAccountPayouts::openManualPayout(BusinessAccountPage* page) {
  QWidget* sheet = openPaymentSheet(page);
  if (!sheet) return nullptr;
  // Manual already stands: its button opens the payout sheet without saving anything.
  auto* manual = sheet->findChild<QuillonButton*>(QStringLiteral("manual_payout"));
  if (!manual) return nullptr;
  manual->options().onPressed();
  QWidget* payout = nullptr;
  // On failure the QTRY macro executes a plain return, which does not compile in a function
  // returning a pointer. The lambda gives it a void function to leave; payout then stays null and
  // the caller's check ends the case.
  [&] { QTRY_VERIFY_WITH_TIMEOUT((payout = openSheetWith("manual_payout_sheet")), 20000); }();
  return payout;
}

void TestAccountPayouts::manualLeadsToThePayout() {
  BusinessAccountPage* page = openMoneyAccount(_window);
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  // Manual already stands in a fresh profile, so another schedule is saved first and picking
  // Manual afterwards is a real change.
  scheduleControl(sheet)->options().onChanged(2);
  QTRY_COMPARE_WITH_TIMEOUT(page->scheduleSavesFinished(), 1, 20000);
  scheduleControl(sheet)->options().onChanged(3);
  // Manual closes the payment settings sheet and opens the payout sheet; "manual" is saved.
  QWidget* payout = nullptr;
  // The assignment sits inside the retried expression, so the sheet is looked up again on each
  // attempt until it is found. The inner parentheses mark the assignment as intended.
  QTRY_VERIFY_WITH_TIMEOUT((payout = openSheetWith("manual_payout_sheet")), 20000);
  QTRY_VERIFY(!openSheetWith("payment_settings_sheet"));
  QTRY_COMPARE_WITH_TIMEOUT(page->scheduleSavesFinished(), 2, 20000);
  QCOMPARE(profileValue("payout_schedule"), Json("manual"));

  // 642.3 is the fixture's available balance. The button label follows the app's own fee rule,
  // while the banner further down is checked against a fixed 632.67, which leaves a fee of 9.63.
  const payment_rules::PayoutFee fee = payment_rules::payoutFee(642.3);
  auto* withdraw = payout->findChild<QuillonButton*>(QStringLiteral("manual_payout_withdraw"));
  QCOMPARE(withdraw->options().label, QStringLiteral("Withdraw ") + AppSettings::instance().formatCurrency(fee.net));
  withdraw->options().onPressed();
  QWidget* confirm = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("payout_confirmation")), 20000);
  QVERIFY(!openSheetWith("manual_payout_sheet"));
  // Withdraw has opened the confirmation and nothing has been sent yet; the count rises to 1 after
  // the confirm button.
  QCOMPARE(requests(), 0);
  press(confirm, "payout_confirm");
  QTRY_COMPARE_WITH_TIMEOUT(page->payoutsFinished(), 1, 20000);
  QCOMPARE(requests(), 1);
  // The banner names what the backend sent (net of its own rounding to cents).
  QCOMPARE(currentBannerText(), QStringLiteral("✅ Instant payout completed! ") +
                                    AppSettings::instance().formatCurrency(632.67) +
                                    QStringLiteral(" transferred."));
  // The full balance is used up although the seller receives the net amount: 642.3 drops to 0, and
  // the payout at index 0 carries 632.67.
  QCOMPARE(page->earningsData().at("availableBalance"), Json(0.0));
  QCOMPARE(page->recentPayouts().at(0).at("amount"), Json(632.67));
  QTRY_COMPARE(openSheetContents().size(), 0);
}

void TestAccountPayouts::closingTheConfirmationSendsNothing() {
  BusinessAccountPage* page = openMoneyAccount(_window);
  QWidget* payout = openManualPayout(page);
  QVERIFY(payout);
  // Going through the button of an already standing Manual skips the schedule save.
  QCOMPARE(_env->server.server().requestCount("/business_groups/update-payout-schedule"), 0);
  press(payout, "manual_payout_withdraw");
  QWidget* confirm = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("payout_confirmation")), 20000);
  QuillonBottomSheetScope::of(confirm)->closeSheet();
  // A dismissed confirmation also counts as a finished payout run. Waiting for it means the zero
  // requests below are read after the run has ended, not while it is still pending.
  QTRY_COMPARE_WITH_TIMEOUT(page->payoutsFinished(), 1, 20000);
  QCOMPARE(requests(), 0);
  QVERIFY(currentBannerText().isEmpty());
}

// The banner column holds a prefix, since the text for a body that is not JSON goes on after the
// colon. The first row shows that status 200 is not enough: success must not be false.
void TestAccountPayouts::payoutRefusals_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("body");
  QTest::addColumn<QString>("banner");
  QTest::newRow("200, success false") << 200 << R"({"success":false})" << "Failed to process instant payout";
  QTest::newRow("400 with a message") << 400 << R"({"success":false,"message":"Bank refused"})"
                                      << "Bank refused";
  QTest::newRow("502, no JSON") << 502 << "<html>Bad gateway</html>"
                                << "Failed to process instant payout: ";
}

void TestAccountPayouts::payoutRefusals() {
  QFETCH(int, status);
  QFETCH(QString, body);
  QFETCH(QString, banner);
  BusinessAccountPage* page = openMoneyAccount(_window);
  QWidget* payout = openManualPayout(page);
  QVERIFY(payout);
  // The fault replaces both status and body, and is set once the payout sheet is open, so loading
  // the page and sheets is unaffected.
  _env->server.server().setFault("/api/business/instant-payout",
                                 devserver::Fault{.status = status, .replaceBody = body.toStdString()});
  press(payout, "manual_payout_withdraw");
  QWidget* confirm = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((confirm = openSheetWith("payout_confirmation")), 20000);
  press(confirm, "payout_confirm");
  QTRY_COMPARE_WITH_TIMEOUT(page->payoutsFinished(), 1, 20000);
  QVERIFY2(currentBannerText().startsWith(banner), qPrintable(currentBannerText()));
  // The progress sheet is gone and nothing was reloaded or changed.
  QTRY_COMPARE(openSheetContents().size(), 0);
  // The balance the page holds is still the fixture's, where a completed payout would have left 0.
  QCOMPARE(page->earningsData().at("availableBalance"), Json(642.3));
}

void TestAccountPayouts::minimumForAManualPayout() {
  BusinessAccountPage* page = openMoneyAccount(_window);
  // The balance drops after the page opens but before the payment sheet does, so the label depends
  // on a read made after this point. 9.99 is one cent under the minimum of 10.
  _env->server.server().withState([](devserver::DevState& state) {
    state.walletAccounts[kPayoutSeller]["earnings"]["availableBalance"] = 9.99;
  });
  QWidget* payout = openManualPayout(page);
  QVERIFY(payout);
  auto* withdraw = payout->findChild<QuillonButton*>(QStringLiteral("manual_payout_withdraw"));
  QCOMPARE(withdraw->options().label, QStringLiteral("Minimum ") +
                                          AppSettings::instance().formatCurrency(10) +
                                          QStringLiteral(" required"));
  // Below the minimum the button has no handler at all, so a press cannot start a payout.
  QVERIFY(!withdraw->options().onPressed);
}

void TestAccountPayouts::payoutNeedsAPaymentSetup() {
  // A profile without a processor customer, IBAN or account number.
  _env->server.server().withState([](devserver::DevState& state) {
    for (Json& entry : state.businessProfiles) {
      // Without the check, operator[] would add a null user to the entry, and erasing a key from
      // null throws.
      if (entry.contains("user")) entry["user"].erase("stripeCustomerId");
    }
  });
  BusinessAccountPage* page = openMoneyAccount(_window);
  QWidget* payout = openManualPayout(page);
  QVERIFY(payout);
  // The balance is untouched here, so the button is live; the run ends at the missing payment
  // setup, before any confirmation.
  press(payout, "manual_payout_withdraw");
  QTRY_COMPARE_WITH_TIMEOUT(page->payoutsFinished(), 1, 20000);
  QCOMPARE(currentBannerText(), QStringLiteral("Please add a bank account first before requesting a payout"));
  QVERIFY(!openSheetWith("payout_confirmation"));
  QCOMPARE(requests(), 0);
}

void TestAccountPayouts::waitingChargeInvoice() {
  BusinessAccountPage* page = openMoneyAccount(_window);
  QWidget* sheet = openPaymentSheet(page);
  QVERIFY(sheet);
  const QList<QuillonTap*> rows = sheet->findChildren<QuillonTap*>(QStringLiteral("waiting_charge_row"));
  QCOMPARE(rows.size(), 2);
  // The second record has no name, no free minutes and no rate.
  QCOMPARE(lineText(rows[1], "waiting_row_detail"), QStringLiteral("Driver: lea.visser • 29 Min (15 Min)"));
  rows[1]->options().onTap();
  QWidget* invoice = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((invoice = openSheetWith("waiting_invoice_sheet")), 20000);
  // The record has no rate, so 25 per hour is the fallback. It has to show in the rate line and
  // again in the note.
  const QString rate = AppSettings::instance().formatCurrency(25);
  QCOMPARE(invoiceValues(invoice),
           QStringList({QStringLiteral("lea.visser"), QStringLiteral("@lea.visser"),
                        QStringLiteral("10:20"), QStringLiteral("10:49"), QStringLiteral("29 Min"),
                        QStringLiteral("15 Min"), QStringLiteral("14 Min"),
                        rate + QStringLiteral(" / hr"), QStringLiteral("15 Min (free)"),
                        QStringLiteral("14 Min")}));
  // From 10:20 to 10:49 is 29 minutes; less 15 free ones, 14 are charged. 14 / 60 × 25 = 5.833…,
  // and the expected amount is the next full cent up, 5.84, shown as a deduction.
  QCOMPARE(lineText(invoice, "invoice_amount"),
           QStringLiteral("-") + AppSettings::instance().formatCurrency(5.84));
  auto* note = invoice->findChild<QLabel*>(QStringLiteral("invoice_note"));
  QVERIFY(note->text().contains(QStringLiteral("longer than 15 minutes")));
  QVERIFY(note->text().contains(rate));
}

TELLUMO_TEST_MAIN(TestAccountPayouts)
#include "test_account_payouts.moc"
