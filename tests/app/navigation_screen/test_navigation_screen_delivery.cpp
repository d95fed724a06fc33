// The delivery hand-over over the stand-in: the sheet's QR code read back with ZXing, a test
// buyer opening its address (one scan, two, both at once), Close and Resume, a reopened sheet,
// and runs to their end: one order, and a run of two with one delivered record per order and
// the board told once.
#include <QtTest>
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "navigation_screen_test_support.h"
#include "shared/widgets/qr_scanner/qr_decoder.h"
#include "shared/widgets/quillon_qr_code_view.h"

using namespace tellumo;
using namespace tellumo::test;
using app::NavigationPhase;

namespace {


// Copies the bodies of one route's records out inside withState, so callers work on their own
// vector and not on the server's state. A record without a "route" counts as having an empty one
// and is skipped for a named route.
std::vector<Json> deliveryRecords(ScreenEnvironment& env, const std::string& route) {
  return env.server.server().withState([&route](devserver::DevState& state) {
    std::vector<Json> out;
    for (const Json& r : state.navigationStopRecords) {
      if (r.value("route", std::string()) == route) out.push_back(r["body"]);
    }
    return out;
  });
}

// Counts the closing records of the buyer's waiting time. A record still in progress is passed
// over, and one without "in_progress" counts as closed: one record with true followed by one with
// false gives 1.
int deliveryFinalWaits(ScreenEnvironment& env) {
  int n = 0;
  for (const Json& body : deliveryRecords(env, "waiting-time")) {
    if (body.value("phase", std::string()) == "buyer" && !body.value("in_progress", false)) ++n;
  }
  return n;
}

}  // namespace

class TestNavigationScreenDelivery final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;

  // The address the sheet's QR code holds, as a camera reads it.
  QString scannedPayload() {
    // Decodes the drawn pixels, not a stored string, so a code that is drawn unreadably fails too.
    // Without a view or a readable code the result is empty, and the comparisons with an address
    // fail.
    auto* qr = _env->find<app::QuillonQrCodeView>(QStringLiteral("delivery_qr"));
    if (!qr) return {};
    const std::optional<app::QrDetection> found = app::decodeQrCode(qr->grab().toImage());
    return found ? found->text : QString();
  }

  // Opens the screen on a picked-up order and arrives at its delivery.
  bool atDelivery(std::int64_t id) {
    // Runs across all steps, so the time in a warning counts from the opening and not from the
    // failed step.
    QElapsedTimer clock;
    clock.start();
    _env->open(_env->boardOrder(id));
    if (!_env->waitForStart()) return fails("start", clock);
    app::NavigationModalState& s = _env->state();
    // An order that starts in another phase stops here, before the click on the arrival button
    // could begin a different stop.
    if (s._currentPhase != NavigationPhase::toDelivery) return fails("phase", clock);
    if (!QTest::qWaitFor([this] { return _env->find(QStringLiteral("navigation_arrival_button")); },
                         5000)) {
      return fails("arrival button", clock);
    }
    if (!_env->click(QStringLiteral("navigation_arrival_button"))) return fails("click", clock);
    // Waits for the flag and the widget together; the tests go on to read both the state and the
    // sheet's children.
    const bool open = QTest::qWaitFor(
        [&] { return s._isDeliverySheetOpen && _env->find(QStringLiteral("delivery_sheet")); }, 5000);
    return open || fails("sheet", clock);
  }
  // Returns false in every case, so a step can log and leave in one expression. The caller's
  // QVERIFY would otherwise show only that atDelivery was false, not at which step.
  static bool fails(const char* step, const QElapsedTimer& clock) {
    qWarning("atDelivery: %s not reached after %lld ms", step, clock.elapsed());
    return false;
  }

 private slots:
  void init() {
    // A fresh stand-in with its demo records; the buyer's scans recorded from none.
    _env = std::make_unique<ScreenEnvironment>();
  }
  void cleanup() { _env.reset(); }

  void theCodeLeadsToTheBuyerScan() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    QCOMPARE(s._securityCode, QStringLiteral("K7Q2M9"));
    // Compares the whole address, so a wrong server, order number or code each fails here.
    QCOMPARE(scannedPayload(),
             _env->server.baseUrl() + QStringLiteral("/api/movexa/orders/7003/buyer-scan/K7Q2M9"));
    QCOMPARE(_env->find<QLabel>(QStringLiteral("delivery_code"))->text(), QStringLiteral("K7Q2M9"));
    QCOMPARE(_env->find<QLabel>(QStringLiteral("delivery_show_to"))->text(),
             QStringLiteral("Show QR code to dairy.coop"));
    QCOMPARE(_env->reports("arrived-delivery").size(), std::size_t(1));
  }

  // "Loading..." and "Code not found" stand where a code would be, so a check for emptiness alone
  // would turn them into a QR code.
  void noCodeNoQr_data() {
    QTest::addColumn<QString>("code");
    QTest::addRow("loading") << "Loading...";
    QTest::addRow("empty") << "";
    QTest::addRow("not found") << "Code not found";
  }
  void noCodeNoQr() {
    QFETCH(QString, code);
    _env->open(_env->boardOrder(7003));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    // Written after the start, so the sheet opens on this text and not on the code the start left.
    s._securityCode = code;
    // The task is held and not awaited yet, because the sheet has to be inspected while it is
    // open. It is awaited after the click on Close.
    QCoro::Task<> sheet = s._showDeliveryBottomSheet();
    // Has to come before the absence checks: with no sheet built yet they would pass without
    // proving anything.
    QTRY_VERIFY(_env->find(QStringLiteral("delivery_sheet")));
    QVERIFY(!_env->find(QStringLiteral("delivery_qr")));
    QVERIFY(!_env->find(QStringLiteral("delivery_code")));
    QVERIFY(_env->find(QStringLiteral("delivery_code_panel")));
    QVERIFY(_env->click(QStringLiteral("delivery_close")));
    QVERIFY(waitForTask(std::move(sheet)));
  }

  void oneScanStartsTheUnloading() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    // 200 says only that the server took the scan. The screen finds out later, hence the retrying
    // checks that follow.
    QCOMPARE(screenBuyerOpens(scannedPayload()), 200);
    QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
    QVERIFY(s._buyerCheckInAt);
    QVERIFY(s._loadingTimer);
    QVERIFY(!s._waitingTimer);
    QTRY_COMPARE(deliveryFinalWaits(*_env), 1);
    // The check-in is saved with the run.
    QTRY_VERIFY(_env->server.server().withState([](devserver::DevState& state) {
      // An empty list counts as not saved yet: back() must not be called on it, and the check
      // simply runs again.
      const auto& runs = state.movexaNavigationSessions[2001];
      return !runs.empty() && runs.back()["buyer_check_in_at"].is_string() &&
             runs.back()["scan_phase"] == Json("loading");
    }));
    QCOMPARE(_env->completed, 0);
  }

  void twoScansCompleteTheDelivery() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    const QString url = scannedPayload();
    QCOMPARE(screenBuyerOpens(url), 200);
    // Holds the second scan back until the screen has seen the first. Sent at once, both could
    // arrive in one answer, which bothScansInOneAnswer covers.
    QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
    // The same address serves both scans: the first opening checks the buyer in, the second checks
    // the buyer out.
    QCOMPARE(screenBuyerOpens(url), 200);
    QTRY_COMPARE(s._currentPhase, NavigationPhase::completed);
    QCOMPARE(_env->completed, 1);
    QCOMPARE(_env->reports("mark-delivered").size(), std::size_t(1));
    QCOMPARE(_env->reports("mark-delivered").front()["order_id"], Json(7003));
    // The finished run's session is gone; the screen leaves by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!_env->modal, 10000);
    // Asked again once the screen is gone, since leaving must not announce the completion a second
    // time.
    QCOMPARE(_env->completed, 1);
    QCOMPARE(_env->boardOrder(7003)->value("status", Json()), Json("delivered"));
  }

  void bothScansInOneAnswer() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    // With the poll running, the check-in could be picked up before the second scan is recorded.
    // Stopped, the single call below meets both.
    s._stopDeliveryPolling();
    const QString url = scannedPayload();
    QCOMPARE(screenBuyerOpens(url), 200);
    QCOMPARE(screenBuyerOpens(url), 200);
    QVERIFY(waitForTask(s._checkDeliveryBuyerScanStatus()));
    // Waiting stopped, unloading started and stopped, the completion under way: one tick.
    QVERIFY(s._buyerCheckInSeen && s._buyerCheckOutSeen);
    QVERIFY(!s._waitingTimer && !s._loadingTimer);
    QTRY_COMPARE(s._currentPhase, NavigationPhase::completed);
    QCOMPARE(_env->reports("mark-delivered").size(), std::size_t(1));
  }

  void closeAndResumeKeepTheStop() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    QCOMPARE(screenBuyerOpens(scannedPayload()), 200);
    QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
    // Copies of both start times, taken before closing, to show later that resuming did not
    // restart either clock.
    const QDateTime loadingStart = *s._loadingStartTime;
    const QDateTime waitingStart = *s._waitingStartTime;
    QVERIFY(_env->click(QStringLiteral("delivery_close")));
    QTRY_VERIFY(!s._isDeliverySheetOpen);
    QVERIFY(!s._deliveryPollingTimer);
    QVERIFY(s._showArrivedButton);
    _env->modal->refreshNow();
    // The arrival button now resumes the stop's sheet; nothing of the stop starts again.
    auto* arrival = _env->find<app::QuillonButton>(QStringLiteral("navigation_arrival_button"));
    QVERIFY(arrival);
    QCOMPARE(arrival->options().label, QStringLiteral("Resume Scan"));
    QVERIFY(_env->click(QStringLiteral("navigation_arrival_button")));
    QTRY_VERIFY(_env->find(QStringLiteral("delivery_sheet")));
    QCOMPARE(_env->find<QLabel>(QStringLiteral("delivery_instruction"))->text(),
             QStringLiteral("Buyer: scan again for check-out"));
    // Gives a wrongly restarted clock or a repeated report time to show, as the comparisons below
    // do not retry.
    QTest::qWait(300);
    QCOMPARE(*s._loadingStartTime, loadingStart);
    QCOMPARE(*s._waitingStartTime, waitingStart);
    QCOMPARE(s._scanPhase, QStringLiteral("loading"));
    // The reopened sheet's poll sees the old check-in again and reports nothing twice.
    QCOMPARE(deliveryFinalWaits(*_env), 1);
    // Counts as the check-out although the sheet was closed in between: the check-in survives
    // closing.
    QCOMPARE(screenBuyerOpens(scannedPayload()), 200);
    QTRY_COMPARE(s._currentPhase, NavigationPhase::completed);
    QCOMPARE(deliveryFinalWaits(*_env), 1);
  }

  // The run ending while the delivery sheet is open (the backend reports the order delivered):
  // the sheet goes, asking for no further scan over the overlay, the poll stops, and closing it
  // saves nothing more.
  void completionClosesTheOpenSheet() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    QVERIFY(s._deliveryPollingTimer);
    // Lets saves begun by the arrival go out first, so that the count taken next is a steady
    // baseline.
    QTest::qWait(200);
    const int saves = _env->requests("/api/navigation/start");
    s._synchronizeUIWithDatabaseStatus(QStringLiteral("delivered"));
    // Checked without a retry: the phase and the poll must have changed by the time the call
    // returns, while the sheet may take a moment to go.
    QCOMPARE(s._currentPhase, NavigationPhase::completed);
    QVERIFY(!s._deliveryPollingTimer);
    QTRY_VERIFY(!s._isDeliverySheetOpen);
    QVERIFY(!_env->find(QStringLiteral("delivery_sheet")));
    QTest::qWait(300);
    QCOMPARE(_env->requests("/api/navigation/start"), saves);
  }

  void runOfTwoToItsEnd() {
    // Two orders picked up; the active orders stay out of this run.
    _env->server.server().setFault("/api/movexa/driver/:driver/active-orders", {.status = 500});
    const std::shared_ptr<Json> batch = _env->batch({7301, 7302});
    _env->open(batch, _env->batchRecords);
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    // Both stops must be loaded before the state is moved on to the deliveries.
    QTRY_COMPARE(s._deliveryLocations.size(), std::size_t(2));
    // Puts the run past its pickups without driving them: pickup index 2 is one beyond the last of
    // two (0 and 1), and delivery index 0 is the first stop.
    s.setState([&s] {
      s._currentPhase = NavigationPhase::multiOrderDeliveries;
      s._currentPickupIndex = 2;
      s._currentDeliveryIndex = 0;
      s._navigationStarted = true;
    });
    for (int stop = 0; stop < 2; ++stop) {
      QTRY_VERIFY(_env->find(QStringLiteral("navigation_arrival_button")));
      QVERIFY(_env->click(QStringLiteral("navigation_arrival_button")));
      QTRY_VERIFY(_env->find<app::QuillonQrCodeView>(QStringLiteral("delivery_qr")));
      const QString url = scannedPayload();
      // Each stop's sheet must carry its own order's number and code, so a code kept from stop one
      // fails at stop two.
      QVERIFY(url.endsWith(stop == 0 ? u"/7301/buyer-scan/PKP4Q7" : u"/7302/buyer-scan/QR7302XK"));
      QCOMPARE(screenBuyerOpens(url), 200);
      QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
      QCOMPARE(screenBuyerOpens(url), 200);
      if (stop == 0) {
        QTRY_COMPARE(s._currentDeliveryIndex, 1);
        QCOMPARE(s._currentPhase, NavigationPhase::multiOrderDeliveries);
        // Compares pointers: the screen must hold the very record of the batch, not an equal copy.
        QCOMPARE(s._currentOrder.get(), _env->batchRecords[1].get());
        // The scan state starts afresh for the next stop. Left at "loading", the wait for that
        // phase in the second round would pass before anyone had scanned.
        QCOMPARE(s._scanPhase, QStringLiteral("waiting"));
        QVERIFY(!s._waitingStartTime);
        QCOMPARE(screenBanner(),
                 QStringLiteral("✅ Delivery completed! Proceeding to next delivery..."));
        // Removes the first stop's sheet at once, so the next round cannot find and scan the old
        // QR code.
        for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
        QTRY_VERIFY(!s._isDeliverySheetOpen);
      }
    }
    QTRY_COMPARE(s._currentPhase, NavigationPhase::completed);
    QCOMPARE(_env->completed, 1);
    const std::vector<Json> delivered = _env->reports("mark-delivered");
    QCOMPARE(delivered.size(), std::size_t(2));
    QCOMPARE(delivered[0]["order_id"], Json(7301));
    QCOMPARE(delivered[1]["order_id"], Json(7302));
    const std::vector<Json> runReports = _env->reports("multi-order/delivery-completed");
    // Two deliveries give two mark-delivered records but a single run report, for index 0, the
    // stop with another one after it.
    QCOMPARE(runReports.size(), std::size_t(1));
    QCOMPARE(runReports[0]["delivery_index"], Json(0));
    QCOMPARE(runReports[0]["current_delivery_order_id"], Json(7301));
    QCOMPARE(runReports[0]["is_final_delivery"], Json(false));
    QCOMPARE(s._completedDeliveries.size(), std::size_t(2));
    QTRY_VERIFY_WITH_TIMEOUT(!_env->modal, 10000);
    QCOMPARE(_env->completed, 1);
  }

  void completionFailureShowsTheError() {
    QVERIFY(atDelivery(7003));
    app::NavigationModalState& s = _env->state();
    // Set only after the arrival, so the sheet and its code load normally and just the completion
    // meets the errors.
    _env->server.server().setFault("/api/movexa/orders/:order/mark-delivered", {.status = 500});
    _env->server.server().setFault("/api/movexa/orders/7003", {.status = 503});
    const QString url = scannedPayload();
    QCOMPARE(screenBuyerOpens(url), 200);
    QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
    QCOMPARE(screenBuyerOpens(url), 200);
    QTRY_VERIFY(screenBanner().startsWith(QStringLiteral("Error completing delivery")));
    // A failed completion leaves the driver at the stop: the phase stays, nothing is announced as
    // completed and the screen remains open.
    QCOMPARE(s._currentPhase, NavigationPhase::toDelivery);
    QCOMPARE(_env->completed, 0);
    QVERIFY(_env->modal);
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenDelivery)
#include "test_navigation_screen_delivery.moc"
