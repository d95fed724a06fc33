// The backend's order status applied to the screen over the stand-in: "picked_up" at a pickup
// leaves it (its waiting with it), "delivered" ends a run once and moves a run of several
// orders on only for its current stop, and the delivered record's outcomes.
#include <QtTest>
#include "support/test_main.h"

#include "navigation_screen_test_support.h"

using namespace tellumo;
using namespace tellumo::test;
using app::NavigationPhase;


// Checks how a reported order status moves the screen's phase, using a fresh ScreenEnvironment per
// case. Most cases build a NavigationModalState by hand through bare(), set its phase and indices,
// then either apply a status directly or change it on the test server and let
// _checkOrderStatusOnBackend fetch and apply it. Results are read from the state's fields, from
// the requests the server recorded, and from the _completed and _closed counters that the state's
// callbacks raise. One case opens the full screen instead, because it needs the pickup sheet to
// close. The state points into the environment's window, so it has to be destroyed first.
class TestNavigationScreenStatus final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;
  std::unique_ptr<app::NavigationModalState> _state;
  int _completed = 0;
  int _closed = 0;

  // Makes a state without opening the screen and returns a reference that stays valid until the
  // next bare() or cleanup(). The Json is copied, so status changes made on the server later do
  // not reach this record by themselves. order and _currentOrder share that one copy. The close
  // delay of 20 ms lets a case see closeScreen run without a long wait.
  app::NavigationModalState& bare(const Json& handedOver) {
    _state = std::make_unique<app::NavigationModalState>();
    _state->order = std::make_shared<Json>(handedOver);
    _state->_currentOrder = _state->order;
    _state->context = &_env->window;
    _state->_completionCloseDelayMs = 20;
    _state->onNavigationCompleted = [this] { ++_completed; };
    _state->closeScreen = [this] { ++_closed; };
    return *_state;
  }
  // Changes only the server's board. The state under test learns of it when a case calls
  // _checkOrderStatusOnBackend afterwards. The id is compared as a Json number, so an order_id
  // held as text would not match.
  void setStatus(std::int64_t id, const char* status) {
    _env->server.server().withState([id, status](devserver::DevState& state) {
      for (Json& order : state.movexaBoardOrders) {
        if (order.value("order_id", Json()) == Json(id)) order["status"] = status;
      }
    });
  }

 private slots:
  void init() {
    // A fresh stand-in and no calls counted yet.
    _env = std::make_unique<ScreenEnvironment>();
    // Qt Test runs all cases on one object, so counts from an earlier case would otherwise carry
    // over.
    _completed = 0;
    _closed = 0;
  }
  void cleanup() {
    // The state goes first: its context is the address of a window owned by _env.
    _state.reset();
    _env.reset();
  }

  void pickedUpByPhase_data() {
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<NavigationPhase>("after");
    QTest::addRow("to pickup") << NavigationPhase::toPickup << NavigationPhase::toDelivery;
    QTest::addRow("at pickup") << NavigationPhase::atPickup << NavigationPhase::toDelivery;
    // From here on the phase before and after is the same: picked_up moves a single order out of
    // its two pickup phases and leaves these others alone.
    QTest::addRow("to delivery") << NavigationPhase::toDelivery << NavigationPhase::toDelivery;
    QTest::addRow("run pickups") << NavigationPhase::multiOrderPickups
                                 << NavigationPhase::multiOrderPickups;
    QTest::addRow("completed") << NavigationPhase::completed << NavigationPhase::completed;
  }
  void pickedUpByPhase() {
    QFETCH(NavigationPhase, phase);
    app::NavigationModalState& s = bare(*_env->boardOrder(7001));
    s._currentPhase = phase;
    // Applied directly, without a request, so the row tests the status rule alone.
    s._synchronizeUIWithDatabaseStatus(QStringLiteral("picked_up"));
    QTEST(s._currentPhase, "after");
  }

  void pickupLeftByTheBackendEndsItsWaiting() {
    app::NavigationModalState& s = bare(*_env->boardOrder(7001));
    // One tick an hour: the timer cannot fire during the case and alter the seconds set by hand
    // below.
    s._waitingTickIntervalMs = 60 * 60 * 1000;
    s._currentPhase = NavigationPhase::atPickup;
    s._navigationStarted = true;
    s._startWaitingTimer();
    // A value other than zero, so that the check for 0 further down proves a reset and not just an
    // untouched field.
    s._waitingElapsedSeconds = 400;
    setStatus(7001, "picked_up");
    const auto status = waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7001")));
    QVERIFY(status && *status == QStringLiteral("picked_up"));
    QCOMPARE(s._currentPhase, NavigationPhase::toDelivery);
    QVERIFY(!s._waitingStartTime && !s._waitingTimer);
    QCOMPARE(s._waitingElapsedSeconds, 0);
    // So the delivery's arrival is one of its own: waiting starts there afresh.
    s._currentLocation = kScreenHere;
    // The task is kept instead of being waited for here, so the case can look at the open sheet
    // first. It is waited for once the sheet has been deleted.
    QCoro::Task<> arriving = s._markArrivedAtDelivery();
    QTRY_VERIFY(s._isDeliverySheetOpen);
    QVERIFY(s._waitingStartTime);
    QTRY_COMPARE(_env->reports("arrived-delivery").size(), std::size_t(1));
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    QVERIFY(waitForTask(std::move(arriving)));
  }

  void pickupLeftByTheBackendClosesItsSheet() {
    // The full screen is opened here, not a bare state, and the arrival goes through
    // _markAsArrived so that a real sheet is open when the status changes.
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    s._waitingTickIntervalMs = 60 * 60 * 1000;
    QCoro::Task<> arriving = s._markAsArrived();
    QTRY_VERIFY(s._isPickupSheetOpen);
    setStatus(7001, "picked_up");
    QVERIFY(waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7001"))));
    QCOMPARE(s._currentPhase, NavigationPhase::toDelivery);
    // The phase has changed by the time the check returns, but the sheet's closing is polled for.
    // The arrival task must then finish too, with no sheet left behind.
    QTRY_VERIFY(!s._isPickupSheetOpen);
    QVERIFY(waitForTask(std::move(arriving)));
    QVERIFY(app::SideSheetRoute::openSheets().isEmpty());
  }

  void deliveredEndsARunOnce() {
    app::NavigationModalState& s = bare(*_env->boardOrder(7003));
    s._currentPhase = NavigationPhase::toDelivery;
    s._navigationStarted = true;
    s._showArrivedButton = true;
    s._synchronizeUIWithDatabaseStatus(QStringLiteral("delivered"));
    QCOMPARE(s._currentPhase, NavigationPhase::completed);
    QVERIFY(!s._navigationStarted && !s._showArrivedButton);
    // Repeated and late statuses after the end: neither may reopen the run nor call
    // onNavigationCompleted a second time, so _completed stays at 1.
    s._synchronizeUIWithDatabaseStatus(QStringLiteral("delivered"));
    s._synchronizeUIWithDatabaseStatus(QStringLiteral("picked_up"));
    QCOMPARE(s._currentPhase, NavigationPhase::completed);
    QCOMPARE(_completed, 1);
    // Polled, since closing follows completion only after the delay set in bare().
    QTRY_COMPARE(_closed, 1);
  }

  void otherStatusesChangeNothing_data() {
    QTest::addColumn<QString>("status");
    QTest::addRow("accepted") << "accepted";
    QTest::addRow("cancelled") << "cancelled";
    QTest::addRow("without a status") << "";
  }
  void otherStatusesChangeNothing() {
    QFETCH(QString, status);
    app::NavigationModalState& s = bare(*_env->boardOrder(7003));
    s._currentPhase = NavigationPhase::toDelivery;
    _env->server.server().withState([&status](devserver::DevState& state) {
      for (Json& order : state.movexaBoardOrders) {
        if (order.value("order_id", Json()) != Json(7003)) continue;
        if (status.isEmpty()) {
          order.erase("status");
        } else {
          order["status"] = status.toStdString();
        }
      }
    });
    // Two layers: the outer one comes from waitForTask, the inner one says whether a status was
    // found. A record without the field still gives the text "Unknown", while an order missing
    // from the driver's list gives an empty inner value.
    const auto found = waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7003")));
    QVERIFY(found && *found);
    QCOMPARE(**found, status.isEmpty() ? QStringLiteral("Unknown") : status);
    QCOMPARE(s._currentPhase, NavigationPhase::toDelivery);
    // An order the driver does not carry gives no status.
    const auto none = waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7101")));
    QVERIFY(none && !*none);
  }

  void deliveredMovesARunOnlyForItsCurrentStop() {
    app::NavigationModalState& s = bare(Json{{"order_id", 7301}, {"additional_orders", Json::array()}});
    s._isMultiOrderMode = true;
    s._allOrders = {_env->boardOrder(7301), _env->boardOrder(7302), _env->boardOrder(7303)};
    // Reads _allOrders, so it has to follow the line that fills it. The other run cases keep the
    // same order.
    s._extractAllLocations();
    s._currentPhase = NavigationPhase::multiOrderDeliveries;
    // Indices count from 0, so 1 is order 7302 and 7301 counts as a stop already passed.
    s._currentDeliveryIndex = 1;
    s._navigationStarted = true;
    // The screen's order (the first) reported delivered while the second is due: no move.
    setStatus(7301, "delivered");
    QVERIFY(waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7301"))));
    QCOMPARE(s._currentDeliveryIndex, 1);
    QVERIFY(s._completedDeliveries.empty());
    // The current stop's order reported delivered: on to the third, reported for the run.
    s._currentLocation = kScreenHere;
    setStatus(7302, "delivered");
    QVERIFY(waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7302"))));
    QCOMPARE(s._currentDeliveryIndex, 2);
    QCOMPARE(s._currentOrder->value("order_id", Json()), Json(7303));
    QCOMPARE(s._completedDeliveries.size(), std::size_t(1));
    QTRY_COMPARE(_env->reports("multi-order/delivery-completed").size(), std::size_t(1));
    const Json report = _env->reports("multi-order/delivery-completed").front();
    // The report names the stop just finished, index 1 with order 7302, although the state already
    // stands at index 2 with 7303.
    QCOMPARE(report["delivery_index"], Json(1));
    QCOMPARE(report["current_delivery_order_id"], Json(7302));
    QCOMPARE(report["is_final_delivery"], Json(false));
    QCOMPARE(report["next_phase"], Json("multiOrderDeliveries"));
    // The backend knew of the delivery already: no second delivered record.
    QCOMPARE(_env->reports("mark-delivered").size(), std::size_t(0));
    // The last stop completes the run without a report.
    setStatus(7303, "delivered");
    QVERIFY(waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7303"))));
    QCOMPARE(s._currentPhase, NavigationPhase::completed);
    // Leaves time for an unwanted report to arrive; without the pause the unchanged count would
    // prove little.
    QTest::qWait(100);
    QCOMPARE(_env->reports("multi-order/delivery-completed").size(), std::size_t(1));
    QCOMPARE(_completed, 1);
  }

  // Orders of the run delivered before (another run, the backend) are not visited again: the
  // run goes on past them, or ends when only such orders are left.
  void deliveredOrdersAreNotVisitedAgain_data() {
    QTest::addColumn<QString>("deliveredBefore");
    // The expected index after 7301 is delivered at index 0. With 7302 done before, index 1 is
    // passed over and the result is 2; -1 stands for no stop left, so the run must be completed.
    QTest::addColumn<int>("nextIndex");
    QTest::addRow("the middle one") << "7302" << 2;
    QTest::addRow("both later ones") << "7302,7303" << -1;
  }
  void deliveredOrdersAreNotVisitedAgain() {
    QFETCH(QString, deliveredBefore);
    QFETCH(int, nextIndex);
    app::NavigationModalState& s = bare(Json{{"order_id", 7301}, {"additional_orders", Json::array()}});
    s._isMultiOrderMode = true;
    s._allOrders = {_env->boardOrder(7301), _env->boardOrder(7302), _env->boardOrder(7303)};
    for (const std::shared_ptr<Json>& record : s._allOrders) {
      const QString id = QString::number(record->value("order_id", 0));
      // Splitting at the comma compares whole order numbers. The mark goes into the run's own
      // records, before the run moves on.
      if (deliveredBefore.split(u',').contains(id)) (*record)["status"] = "delivered";
    }
    s._extractAllLocations();
    s._currentPhase = NavigationPhase::multiOrderDeliveries;
    s._currentDeliveryIndex = 0;
    s._navigationStarted = true;
    s._currentLocation = kScreenHere;
    setStatus(7301, "delivered");
    QVERIFY(waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7301"))));
    if (nextIndex < 0) {
      QCOMPARE(s._currentPhase, NavigationPhase::completed);
      QCOMPARE(_completed, 1);
      // Nothing is left to deliver in this row, so the checks for a next stop do not apply.
      return;
    }
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderDeliveries);
    QCOMPARE(s._currentDeliveryIndex, nextIndex);
    QCOMPARE(s._currentOrder->value("order_id", Json()), Json(7303));
    QTRY_COMPARE(_env->reports("multi-order/delivery-completed").size(), std::size_t(1));
    // The last order still to deliver completes the run.
    setStatus(7303, "delivered");
    QVERIFY(waitForTask(s._checkOrderStatusOnBackend(QStringLiteral("7303"))));
    QCOMPARE(s._currentPhase, NavigationPhase::completed);
  }

  void fetchedOrdersAreNotPickedUpAgain() {
    // No server status is involved: the statuses are written into the run's records and
    // _proceedToNextPickup is called directly.
    app::NavigationModalState& s = bare(Json{{"order_id", 7301}, {"additional_orders", Json::array()}});
    s._isMultiOrderMode = true;
    s._allOrders = {_env->boardOrder(7301), _env->boardOrder(7302), _env->boardOrder(7303)};
    (*s._allOrders[1])["status"] = "picked_up";
    (*s._allOrders[0])["status"] = "picked_up";
    s._extractAllLocations();
    s._currentPhase = NavigationPhase::multiOrderPickups;
    s._currentPickupIndex = 0;
    s._navigationStarted = true;
    // After the first pickup the second (fetched before) is passed over.
    s._proceedToNextPickup();
    // From index 0, index 1 is already picked up, so the next pickup is index 2.
    QCOMPARE(s._currentPickupIndex, 2);
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderPickups);
    // After the last pickup the deliveries start at the first order not delivered.
    (*s._allOrders[2])["status"] = "picked_up";
    (*s._allOrders[0])["status"] = "delivered";
    s._proceedToNextPickup();
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderDeliveries);
    // The records now read delivered, picked_up, picked_up, so the first delivery still due is at
    // index 1.
    QCOMPARE(s._currentDeliveryIndex, 1);
  }

  void deliveredRecord_data() {
    // 0 means that no fault is set and the server answers normally; other values are the HTTP
    // status it is made to return.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addRow("200") << 0 << "";
    QTest::addRow("500") << 500 << "Failed to mark order as delivered: 500";
    QTest::addRow("404") << 404 << "Failed to mark order as delivered: 404";
  }
  void deliveredRecord() {
    QFETCH(int, status);
    if (status) _env->server.server().setFault("/api/movexa/orders/:order/mark-delivered", {.status = status});
    app::NavigationModalState& s = bare(*_env->boardOrder(7003));
    const auto result = waitForTask(s._markOrderAsDelivered(Json(7003)));
    QVERIFY(result);
    QFETCH(QString, error);
    // A success carries no error text, which value_or turns into the empty string the first row
    // expects.
    QCOMPARE(result->value_or(QString()), error);
    // A request answered by a fault is not counted among the reports, hence 0 for the failing rows
    // and 1 for the good one.
    QCOMPARE(_env->reports("mark-delivered").size(), std::size_t(status ? 0 : 1));
    if (!status) {
      const Json body = _env->reports("mark-delivered").front();
      QCOMPARE(body["driver_id"], Json(2001));
      QCOMPARE(body["delivery_notes"], Json("Order delivered successfully via navigation system"));
      // No _currentLocation was set in this case, and the body is expected to leave the position
      // out altogether.
      QVERIFY(!body.contains("delivery_location"));
    }
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
TELLUMO_TEST_MAIN(TestNavigationScreenStatus)
#include "test_navigation_screen_status.moc"
