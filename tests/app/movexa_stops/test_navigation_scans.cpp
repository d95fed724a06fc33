#include <QtTest>
#include "support/test_main.h"

#include "shared/services/api_client.h"
#include "shared/widgets/qr_scanner_sheet.h"
#include "stops_test_support.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Given to order 7503 as its qrCode: a picture in the place of a code, which must not be taken for
// the text to compare with a scan.
constexpr const char* kImage = "data:image/png;base64,iVBORw0KGgo=";

}  // namespace

// The security code's sources, the scans with real QR images through the state machine, the
// stop's records at the stand-in, the hand-over and the completion of a delivery.
class TestNavigationScans : public QObject {
  Q_OBJECT

 private slots:
  // Both settings are static and hold for the whole run: sheets open and close without animation,
  // and notification times shrink to a hundredth, so the waits below stay short.
  void initTestCase() {
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::setTimeScaleForTesting(0.01);
  }
  // A signed-in demo driver over a fresh stand-in, with its orders 7501 to 7503; no banner.
  void init() {
    _env = std::make_unique<NavigationEnvironment>();
    // The leading space is deliberate. The other two code fields are emptied so that " AB12" is
    // the one code the server has for 7502.
    Json spaced = stopsOrder(7502);
    spaced["qr_code"] = " AB12";
    spaced["security_code"] = "";
    spaced["securityCode"] = "";
    // An empty code blanks the three fields the helper fills; then qrCode gets the picture and
    // qr_code a usable text, so the result depends on how a reader treats the picture.
    Json image = stopsOrder(7503, "");
    image["qrCode"] = kImage;
    image["qr_code"] = "QR7503";
    stopsAddOrders(_env->server, {stopsOrder(7501, "PKP4Q7"), spaced, image});
    TopNotification::resetForTesting();
  }
  void cleanup() {
    TopNotification::resetForTesting();
    _env.reset();
  }

  void codeFromTheOrderRecord_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("code");
    // An empty text counts as missing, so the search goes on to the next field and finds SC1.
    QTest::newRow("empty first key passed over")
        << R"({"order_id": 7501, "securityCode": "", "security_code": "SC1"})" << "SC1";
    QTest::newRow("image passed over")
        << R"({"order_id": 7501, "qrCode": "data:image/png;base64,AA", "qr_code": "QR9"})" << "QR9";
    // The search also goes into a nested "order" object, and a numeric code comes back as text.
    QTest::newRow("nested order") << R"({"order_id": 7501, "order": {"security_code": 4711}})"
                                  << "4711";
    // With no code in the record the method returns the placeholder at once and starts a load in
    // the background, whose result is awaited in the test body.
    QTest::newRow("none: loads") << R"({"order_id": 7501})" << "Loading...";
  }
  void codeFromTheOrderRecord() {
    QFETCH(QString, record);
    StopsScreen screen(Json::parse(record.toStdString()));
    const QString code = screen.state._extractSecurityCodeFromOrder();
    QTEST(code, "code");
    if (code == QLatin1String("Loading...")) {
      // The backend's code, written back into the shared record.
      QTRY_COMPARE(screen.state._securityCode, QStringLiteral("PKP4Q7"));
      // The loaded code is also stored in the record that state.order and _currentOrder share, so
      // a later look at the record finds it without a request.
      QCOMPARE((*screen.state._currentOrder)["securityCode"], Json("PKP4Q7"));
    }
  }

  void theTwoLoaders_data() {
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("loaded");  // _loadSecurityCodeFromDatabase
    QTest::addColumn<bool>("forCurrent");
    QTest::newRow("plain code") << "7501" << 0 << "PKP4Q7" << true;
    // Unlike the search in a local record, the loaders do not go on past the picture to qr_code:
    // QR7503 is there, yet the result is a miss.
    QTest::newRow("image first: not found") << "7503" << 0 << "Code not found" << false;
    QTest::newRow("server error") << "7501" << 500 << "Code not found" << false;
    QTest::newRow("another driver's order") << "7101" << 0 << "Code not found" << false;
  }
  void theTwoLoaders() {
    QFETCH(QString, orderId);
    QFETCH(int, fault);
    if (fault) _env->server.server().setFault("/api/movexa/orders/:order", {.status = fault});
    StopsScreen screen(Json{{"order_id", orderId.toLongLong()}});
    screen.state._securityCode = QStringLiteral("before");
    waitForTask(screen.state._loadSecurityCodeFromDatabase());
    QTEST(screen.state._securityCode, "loaded");
    // A fresh marker before the second loader, so that a value left by the first cannot pass for
    // its result.
    screen.state._securityCode = QStringLiteral("kept");
    const std::optional<bool> found = waitForTask(
        screen.state._loadSecurityCodeFromDatabaseForCurrentOrder(Json(orderId.toLongLong())));
    QTEST(*found, "forCurrent");
    QFETCH(bool, forCurrent);
    // The second never writes "Code not found": a miss keeps what was there.
    QCOMPARE(screen.state._securityCode, forCurrent ? QStringLiteral("PKP4Q7") : QStringLiteral("kept"));
  }

  // A cut-off body or a lost connection is not an answer about the code, so the text stays
  // "Loading..." for a later try. That differs from the 500 above, which ends in "Code not found".
  void dropsAndMalformedChangeNothing() {
    StopsScreen screen(Json{{"order_id", 7501}});
    screen.state._securityCode = QStringLiteral("Loading...");
    _env->server.server().setFault("/api/movexa/orders/:order", {.truncateBody = true});
    waitForTask(screen.state._loadSecurityCodeFromDatabase());
    QCOMPARE(screen.state._securityCode, QStringLiteral("Loading..."));
    _env->server.server().setFault("/api/movexa/orders/:order", {.dropConnection = true});
    waitForTask(screen.state._loadSecurityCodeFromDatabase());
    QCOMPARE(screen.state._securityCode, QStringLiteral("Loading..."));
    StopsScreen none(Json{{"order_id", 0}});
    waitForTask(none.state._loadSecurityCodeFromDatabase());
    // Order id 0 means no order: the loader returns before sending anything, as the request count
    // shows.
    QCOMPARE(_env->server.server().requestCount("/api/movexa/orders/0"), 0);
  }

  void department_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");  // "-" for none
    // The value is trimmed before it is compared, so " 0 " counts as none. The words null and
    // undefined are matched in either case, and a JSON null ends the same way.
    QTest::newRow("zero") << R"(" 0 ")" << "-";
    QTest::newRow("NULL") << R"("NULL")" << "-";
    QTest::newRow("Undefined") << R"("Undefined")" << "-";
    QTest::newRow("null") << "null" << "-";
    QTest::newRow("trimmed") << R"("  Hall B ")" << "Hall B";
    QTest::newRow("number") << "7" << "7";
  }
  void department() {
    QFETCH(QString, value);
    // The dash stands in for an empty optional, so one text column can hold both outcomes.
    const std::optional<QString> d =
        NavigationModalState::_normalizedDepartmentValue(Json::parse(value.toStdString()));
    QTEST(d.value_or(QStringLiteral("-")), "expected");
  }

  void checkInThenCheckOutWithRealCodes() {
    StopsScreen screen(stopsOrder(7501, "PKP4Q7"));
    NavigationModalState& s = screen.state;
    s._currentPhase = NavigationPhase::atPickup;
    // Start time and elapsed seconds are set to agree at 20 minutes, because no timer has run
    // here. The elapsed value is what should arrive at the server as waiting_seconds 1200.
    s._waitingStartTime = Clock::now().addSecs(-20 * 60);
    s._waitingElapsedSeconds = 20 * 60;
    s._currentLocation = kHere;
    (void)s._showQRCodeScanner();
    // The scanner opens asynchronously. Scanning earlier would fail at once, since scan() returns
    // false while no frame source has been made.
    QTRY_VERIFY(s._showScanner);
    // Returns as soon as the state has taken the code; the check itself follows after the verify
    // delay, so the phase has to be awaited separately.
    QVERIFY(screen.scan("PKP4Q7"));
    QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
    QTRY_VERIFY(!s._showScanner);  // the sheet closes 350 ms (here 10) after the check-in
    QVERIFY(s._loadingTimer);
    QVERIFY(s._sellerCheckInAt);
    QVERIFY(s._showArrivedButton);
    const std::vector<Json> waiting = stopsRecords(_env->server, "waiting-time");
    QCOMPARE(waiting.size(), 1u);
    QCOMPARE(waiting[0]["phase"], Json("seller"));
    QCOMPARE(waiting[0]["waiting_seconds"], Json(1200));
    // The server's charge (whole cents) replaces the local one (5/60 * 25).
    QCOMPARE(s._totalWaitingCharges, 2.08);
    QTRY_COMPARE(stopsRecords(_env->server, "checkin-checkout").size(), 1u);
    // The exact list of keys matters: at check-in the body may carry the seller's check-in time
    // and nothing about a check-out that has not happened.
    QCOMPARE(stopsKeys(stopsRecords(_env->server, "checkin-checkout")[0]),
             QStringList{"seller_check_in_at"});
    QCOMPARE(TopNotification::latestMessageForTesting(),
             QStringLiteral("Check-in successful. Now start check-out in pickup confirmation."));

    // Reopened by hand, the second scan checks out and the run turns to the delivery.
    (void)s._showQRCodeScanner();
    // The same code is scanned again. What makes it a check-out is the phase "loading" left by the
    // first scan.
    QTRY_VERIFY(s._showScanner);
    QVERIFY(screen.scan("PKP4Q7"));
    QTRY_COMPARE(s._currentPhase, NavigationPhase::toDelivery);
    QCOMPARE(s._scanPhase, QStringLiteral("waiting"));
    // Both clocks and the charge are cleared at the hand-over, so the pickup's waiting is not
    // carried into the delivery.
    QVERIFY(!s._waitingStartTime && !s._loadingStartTime);
    QCOMPARE(s._totalWaitingCharges, 0.0);
    QVERIFY(s._navigationStarted);
    // The hand-over posts several records in the background, so each is awaited on its own instead
    // of relying on their order.
    QTRY_COMPARE(stopsRecords(_env->server, "loading-time").size(), 1u);
    QTRY_COMPARE(stopsRecords(_env->server, "status").size(), 1u);
    QCOMPARE(stopsRecords(_env->server, "status")[0]["driver_id"], Json(2001));
    QTRY_COMPARE(stopsRecords(_env->server, "mark-picked-up").size(), 1u);
    QTRY_COMPARE(stopsRecords(_env->server, "delivery-start").size(), 1u);
    QTRY_COMPARE(stopsRecords(_env->server, "checkin-checkout").size(), 2u);
    QTRY_VERIFY(!s._showScanner);
  }

  void failuresRearmAndChangeNothing_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("line");
    // The server's code is " AB12", so a scan of "AB12" must fail: neither side is trimmed before
    // the comparison. The next row does the same for upper and lower case.
    QTest::newRow("no trimming") << 7502 << QByteArray("AB12") << 0
                                 << "❌ QR Code does not match order";
    QTest::newRow("case counts") << 7501 << QByteArray("pkp4q7") << 0
                                 << "❌ QR Code does not match order";
    // The scanned code is the right one, so the failure shows that validation depends on the
    // server's reply.
    QTest::newRow("server error") << 7501 << QByteArray("PKP4Q7") << 500
                                  << "❌ Validation failed: Exception: Server error: 500";
    QTest::newRow("malformed") << 7501 << QByteArray("PKP4Q7") << -1
                               << "❌ Validation failed: Exception: Invalid response format";
  }
  void failuresRearmAndChangeNothing() {
    QFETCH(int, order);
    QFETCH(QByteArray, code);
    QFETCH(int, fault);
    if (fault > 0) _env->server.server().setFault("/api/movexa/orders/:order", {.status = fault});
    // -1 selects a reply with status 200 that claims success but holds no order, which must count
    // as a failed validation.
    if (fault < 0) {
      _env->server.server().setFault("/api/movexa/orders/:order",
                                     {.replaceBody = std::string("{\"success\": true}")});
    }
    StopsScreen screen(stopsOrder(order));
    NavigationModalState& s = screen.state;
    // Lengthened from the helper's 30 ms, so that the failure line is still there when it is
    // compared; re-arming clears it.
    s._scanRearmDelayMs = 600;
    s._currentPhase = NavigationPhase::atPickup;
    s._waitingStartTime = Clock::now();
    (void)s._showQRCodeScanner();
    QTRY_VERIFY(s._showScanner);
    QVERIFY(screen.scan(code));
    QTRY_VERIFY(!s._isProcessingScan);
    QTEST(s._scanStatusMessage, "line");
    // Noted before the re-arm. One more start afterwards shows that the camera was switched on
    // again for the next try.
    const int starts = screen.sources.back()->starts;
    QTRY_VERIFY(s._scanStatusMessage.isEmpty());
    QTRY_COMPARE(screen.sources.back()->starts, starts + 1);
    QCOMPARE(s._scanPhase, QStringLiteral("waiting"));
    // A refused scan must not post a waiting time, or the server would hold a check-in that never
    // took place.
    QVERIFY(stopsRecords(_env->server, "waiting-time").empty());
    QVERIFY(s._closeScannerSheet);
    s._closeScannerSheet();
    QTRY_VERIFY(!s._showScanner);
  }

  // Two codes seen in one picture, then a third in a later call while the first is still being
  // handled: FIRST must stay. Otherwise a neighbouring label could replace the code under
  // validation.
  void onlyTheFirstCodeIsTaken() {
    StopsScreen screen(stopsOrder(7501));
    screen.state._onQRCodeDetected({QrDetection{QStringLiteral("FIRST"), {}, {}},
                                    QrDetection{QStringLiteral("SECOND"), {}, {}}});
    QCOMPARE(screen.state._takenCode, QStringLiteral("FIRST"));
    screen.state._onQRCodeDetected({QrDetection{QStringLiteral("THIRD"), {}, {}}});
    QCOMPARE(screen.state._takenCode, QStringLiteral("FIRST"));
  }

  void waitingCharge_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("charge");
    // The limit itself is still free: 900 seconds cost nothing. Beyond it only the excess counts,
    // at 25 per hour, so 901 seconds cost 25 / 3600 and 1200 seconds cost 300 / 3600 * 25, about
    // 2.083.
    QTest::newRow("15 min free") << 900 << 0.0;
    QTest::newRow("one second more") << 901 << 25.0 / 3600;
    QTest::newRow("20 min") << 1200 << 5.0 / 60 * 25.0;
  }
  void waitingCharge() {
    QFETCH(int, seconds);
    StopsScreen screen(stopsOrder(7501));
    screen.state._waitingElapsedSeconds = seconds;
    screen.state._calculateWaitingCharges();
    QTEST(screen.state._totalWaitingCharges, "charge");
  }

  void cameraErrorSheet() {
    StopsScreen screen(stopsOrder(7501));
    // Replaces the factory set by StopsScreen with one that yields no scanner, as if no camera
    // could be opened. It has to happen before the scanner is shown, because the factory is called
    // then.
    screen.state.hooks.makeScannerController = [](QObject*) { return nullptr; };
    screen.state._waitingStartTime = Clock::now();
    (void)screen.state._showQRCodeScanner();
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    auto* sheet = screen.window.window()->findChild<QWidget*>("camera_error_sheet");
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QLabel*>("camera_error_title")->text(), QStringLiteral("Camera Error"));
    QVERIFY(!screen.state._showScanner);
    // Without a camera the driver still needs a way on, so the arrived button appears although
    // nothing was scanned.
    QVERIFY(screen.state._showArrivedButton);
    // The list of open sheets is static, so the sheet is closed here and its removal awaited,
    // leaving none behind for the next test.
    SideSheetRoute::openSheets().front()->closeWith(Json(nullptr));
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 0);
  }

  void threeOrderHandOver() {
    std::vector<Json> orders{stopsOrder(7501), stopsOrder(7502), stopsOrder(7503)};
    StopsScreen screen(Json{{"order_id", "multi_1718000000000"}, {"batch_orders", orders}});
    NavigationModalState& s = screen.state;
    // Has to come before the loop: it sets up the batch from batch_orders, on which the pickup
    // index and the choice of next phase depend.
    s._initializeMultiOrderModeSync();
    s._currentLocation = kHere;
    for (int i = 0; i < 3; ++i) {
      // Puts the state where a check-in scan would have left it, so that the hand-over can be
      // tested without scanning each order.
      s._scanPhase = QStringLiteral("loading");
      s._loadingStartTime = Clock::now();
      s._startDeliveryPhase();
      // The index moves on after the hand-over has gone through; waiting for it keeps the next
      // round from starting on the same pickup. After the third order it is 3, one past the last.
      QTRY_COMPARE(s._currentPickupIndex, i + 1);
    }
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderDeliveries);
    QCOMPARE(s._currentDeliveryIndex, 0);
    const std::vector<Json> pickups = stopsRecords(_env->server, "multi-order/pickup-completed");
    QCOMPARE(pickups.size(), 3u);
    QCOMPARE(pickups[0]["next_phase"], Json("multiOrderPickups"));
    QCOMPARE(pickups[1]["next_phase"], Json("multiOrderPickups"));
    // The next phase is worked out per pickup: two still have another pickup after them, and the
    // third turns to the deliveries.
    QCOMPARE(pickups[2]["next_phase"], Json("multiOrderDeliveries"));
    QCOMPARE(pickups[2]["current_pickup_order_id"], Json(7503));
    // The batch keeps its own text id in order_id, while the order just picked up is named by its
    // number in a separate field.
    QCOMPARE(pickups[2]["order_id"], Json("multi_1718000000000"));
    QCOMPARE(stopsRecords(_env->server, "mark-picked-up").size(), 3u);
  }

  void singlePickedUpFailureStillHandsOver() {
    _env->server.server().setFault("/api/movexa/orders/:order/mark-picked-up", {.status = 500});
    StopsScreen screen(stopsOrder(7501));
    screen.state._currentPhase = NavigationPhase::atPickup;
    screen.state._currentLocation = kHere;
    screen.state._startDeliveryPhase();
    // Compared without waiting: the phase changes before the server has answered, so a failing
    // mark-picked-up cannot hold the driver at the pickup. The request is awaited afterwards.
    QCOMPARE(screen.state._currentPhase, NavigationPhase::toDelivery);
    QTRY_COMPARE(_env->server.server().requestCount("/api/movexa/orders/7501/mark-picked-up"), 1);
  }

  void completion_data() {
    QTest::addColumn<bool>("recordFails");
    QTest::addColumn<QString>("serverStatus");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("banner");
    // If recording the delivery fails, the server's status decides: "delivered" completes the stop
    // all the same, while "picked_up" leaves it open with an error banner. If recording succeeds,
    // a status that lags behind does not undo it.
    QTest::newRow("record fails, server says delivered") << true << "delivered" << true << "";
    QTest::newRow("record fails, still picked up")
        << true << "picked_up" << false
        << "Error completing delivery: Exception: Failed to mark order as delivered";
    QTest::newRow("record works, server behind") << false << "picked_up" << true << "";
  }
  void completion() {
    QFETCH(bool, recordFails);
    QFETCH(QString, serverStatus);
    QFETCH(bool, completed);
    // Set before the completion starts, since that is when the status is read back.
    _env->server.server().withState([&serverStatus](devserver::DevState& state) {
      for (Json& o : state.movexaBoardOrders) {
        if (o["order_id"] == Json(7501)) o["status"] = serverStatus.toStdString();
      }
    });
    StopsScreen screen(stopsOrder(7501));
    NavigationModalState& s = screen.state;
    s._currentPhase = NavigationPhase::toDelivery;
    s._scanPhase = QStringLiteral("loading");
    QStringList synced;
    // The hook reports failure as a text and success as an empty optional, so no exception is
    // involved on this side.
    s.hooks.markOrderAsDelivered = [recordFails](Json) -> QCoro::Task<std::optional<QString>> {
      if (recordFails) co_return QStringLiteral("Failed to mark order as delivered: 500");
      co_return std::nullopt;
    };
    s.hooks.synchronizeUIWithDatabaseStatus = [&synced](QString status) { synced << status; };
    _env->server.server().withState([](devserver::DevState& state) {
      // One saved run to begin with, so that an empty list at the end proves it was removed. After
      // a failed completion it has to remain.
      state.movexaNavigationSessions[2001] = {Json{{"order_id", "7501"}}};
    });
    waitForTask(s._completeCurrentDeliveryAsync());
    QCOMPARE(synced, completed ? QStringList{"delivered"} : QStringList{});
    QCOMPARE(s._completedDeliveries.size(), completed ? 1u : 0u);
    QCOMPARE(stopsRuns(_env->server).empty(), completed);
    QCOMPARE(s._scanPhase, completed ? QStringLiteral("waiting") : QStringLiteral("loading"));
    // The guard flag is released on both outcomes; if it stayed set after a failure, the driver
    // could not try again.
    QVERIFY(!s._isCompletingDelivery);
    QFETCH(QString, banner);
    if (!banner.isEmpty()) QCOMPARE(TopNotification::latestMessageForTesting(), banner);
  }

  void secondCompletionWhileOneRunsDoesNothing() {
    StopsScreen screen(stopsOrder(7501));
    int records = 0;
    screen.state.hooks.markOrderAsDelivered = [&records](Json) -> QCoro::Task<std::optional<QString>> {
      ++records;
      co_return std::nullopt;
    };
    // A QCoro task runs at once up to its first suspension, so the first completion is already
    // marked as running when the second is called. The second then returns without recording, and
    // the first is awaited last.
    QCoro::Task<> first = screen.state._completeCurrentDeliveryAsync();
    waitForTask(screen.state._completeCurrentDeliveryAsync());
    waitForTask(std::move(first));
    QCOMPARE(records, 1);
  }

  void orderCodesOnlyForItsDriverAndSeller_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("status");
    // Order 7501 names driver 2001 and seller 1001, and both may read it. The 403 rows show that
    // being signed in is not enough: the user has to belong to that order.
    QTest::newRow("its driver") << "demo.driver" << "7501" << 200;
    QTest::newRow("its seller") << "demo.seller" << "7501" << 200;
    QTest::newRow("another driver's order") << "demo.driver" << "7101" << 403;
    QTest::newRow("a seller of another order") << "demo.seller" << "7101" << 403;
  }
  void orderCodesOnlyForItsDriverAndSeller() {
    QFETCH(QString, user);
    QFETCH(QString, order);
    ApiRequest request;
    request.path = QStringLiteral("/api/movexa/orders/") + order;
    // The token is issued for the user of the row, so the request does not depend on the driver
    // signed in by the environment.
    request.token = QString::fromStdString(_env->server.issueToken(user.toStdString()));
    const std::optional<ApiResponse> reply = waitForTask(ApiClient::send(std::move(request)));
    QVERIFY(reply);
    QTEST(reply->status, "status");
    if (reply->status == 200) QCOMPARE(reply->member("order")["security_code"], Json("PKP4Q7"));
  }

  void noCodeOrTokenInTheConsole() {
    // The captured lines are shared, so earlier ones are dropped first. The handler goes in before
    // the screen is built, so its start-up messages are searched too.
    capturedLogLines().clear();
    qInstallMessageHandler(captureLogLine);
    StopsScreen screen(stopsOrder(7501, "PKP4Q7"));
    NavigationModalState& s = screen.state;
    s._currentPhase = NavigationPhase::atPickup;
    s._securityCode = QStringLiteral("PKP4Q7");
    s._waitingStartTime = Clock::now();
    waitForTask(s._saveNavigationState());
    (void)s._showQRCodeScanner();
    QTRY_VERIFY(s._showScanner);
    // A wrong code and then the right one, so that both the refusal and the check-in get the
    // chance to log. Saving the state and loading the code are run as well, because both handle
    // the secret.
    QVERIFY(screen.scan("WRONG1"));
    QTRY_VERIFY(!s._isProcessingScan);
    QVERIFY(screen.scan("PKP4Q7"));
    QTRY_COMPARE(s._scanPhase, QStringLiteral("loading"));
    waitForTask(s._loadSecurityCodeFromDatabase());
    qInstallMessageHandler(nullptr);
    const QString all = capturedLogLines().join(u'\n');
    // Without any captured line the three checks below would pass without proving anything.
    QVERIFY(!all.isEmpty());
    QVERIFY(!all.contains(QStringLiteral("PKP4Q7")));
    QVERIFY(!all.contains(QStringLiteral("WRONG1")));
    QVERIFY(!all.contains(_env->token));
  }

 private:
  // Rebuilt by init for each test and row. Screens are locals of the test functions, so they are
  // disposed of before cleanup takes the server away.
  std::unique_ptr<NavigationEnvironment> _env;
};

TELLUMO_TEST_MAIN(TestNavigationScans)
#include "test_navigation_scans.moc"
