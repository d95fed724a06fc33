// The start of a run over the stand-in: a single order by its status, a batch with the fresh
// order data and the driver's active orders, a session taken over, the five-order limit,
// a start without a driver id, and faults that leave the screen usable.
#include <QtTest>
#include "support/test_main.h"

#include "navigation_screen_test_support.h"
#include "shared/services/api_client.h"

using namespace tellumo;
using namespace tellumo::test;
using app::NavigationPhase;

class TestNavigationScreenStart final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;

 private slots:
  void init() {
    // A fresh stand-in, preference folder and window for every case.
    _env = std::make_unique<ScreenEnvironment>();
  }
  void cleanup() { _env.reset(); }

  void singleOrderByStatus_data() {
    QTest::addColumn<qint64>("order");
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<bool>("started");
    QTest::addRow("accepted") << qint64(7001) << NavigationPhase::toPickup << false;
    QTest::addRow("picked up") << qint64(7003) << NavigationPhase::toDelivery << true;
    QTest::addRow("delivered") << qint64(7005) << NavigationPhase::completed << false;
  }
  void singleOrderByStatus() {
    QFETCH(qint64, order);
    const std::shared_ptr<Json> record = _env->boardOrder(order);
    QVERIFY(record);
    int animations = 0;
    _env->open(record);
    _env->state().hooks.triggerCompletionAnimation = [&animations] { ++animations; };
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    QTEST(s._currentPhase, "phase");
    QTEST(s._navigationStarted, "started");
    QVERIFY(!s._isMultiOrderMode);
    QCOMPARE(s._allOrders.size(), std::size_t(1));
    // The delivery position comes from the record's address text.
    QVERIFY(s._deliveryLocation.latitude != 0);
    if (order == 7001) {
      QCOMPARE(s._pickupLocation, (app::LatLng{52.3802, 4.8711}));
      QCOMPARE(s._deliveryLocation, (app::LatLng{52.3606, 4.8709}));
      // The fresh order data wrote its department into the board's own record.
      QCOMPARE(record->value("department", Json()), Json("Cold store"));
      QTRY_COMPARE(s._securityCode, QStringLiteral("TMQ4R8"));
    }
    if (order == 7003) {
      // No pickup position in the record: the backend's order list has one.
      QCOMPARE(s._pickupLocation, (app::LatLng{52.3746, 4.8998}));
      QCOMPARE(s._deliveryLocation, (app::LatLng{51.9225, 4.4792}));
    }
    if (order == 7005) {
      // Played twice, 100 ms and 600 ms after the status rule.
      QTRY_COMPARE(animations, 2);
      QTest::qWait(700);
      QCOMPARE(animations, 2);
      QCOMPARE(_env->completed, 0);
    }
    // The screen draws what it holds: title and order number.
    _env->modal->refreshNow();
    auto* title = _env->find<QLabel>(QStringLiteral("navigation_title"));
    QVERIFY(title);
    QCOMPARE(title->text(), s._getNavigationPhaseText());
    QCOMPARE(_env->find<QLabel>(QStringLiteral("navigation_order_number"))->text(),
             QStringLiteral("#") + QString::number(order));
  }

  void batchOfThreeJoinsTheActiveOrders() {
    // The demo run (three orders) and the driver's seven active orders: the first five of them
    // join as summaries, the batch's own map last; its run id makes no stop.
    const std::shared_ptr<Json> batch = _env->batch({7301, 7302, 7303});
    _env->open(batch, _env->batchRecords);
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    QTRY_COMPARE(s._allOrders.size(), std::size_t(6));
    QVERIFY(s._isMultiOrderMode);
    QCOMPARE(s._pickupLocations.size(), std::size_t(5));
    QCOMPARE(s._deliveryLocations.size(), std::size_t(5));
    QCOMPARE(s._allOrders[0]->size(), std::size_t(12));
    QCOMPARE(s._allOrders[0]->value("id", Json()), Json(7001));
    QCOMPARE(s._allOrders[4]->value("id", Json()), Json(7301));
    QCOMPARE(s._allOrders[5].get(), batch.get());
    // 7003 is picked up but stands third: the run starts at the first order still to fetch.
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderPickups);
    QCOMPARE(s._currentPickupIndex, 0);
    QCOMPARE(screenBanner(), QStringLiteral("Multi-Order Navigation: 6 orders combined"));
    QTRY_VERIFY(s._multiOrderSessionId.has_value());
    QVERIFY(s._multiOrderSessionId->startsWith(QStringLiteral("multi_")));
    _env->modal->refreshNow();
    QCOMPARE(_env->find<QLabel>(QStringLiteral("navigation_title"))->text(),
             QStringLiteral("📦 Pickup 1 of 5"));
    QVERIFY(_env->find(QStringLiteral("navigation_progress")));
  }

  void batchFreshDataFillsEveryOrder() {
    // Without active orders to join, the batch keeps its own three records, each refreshed
    // from the backend's order list.
    _env->server.server().setFault("/api/movexa/driver/:driver/active-orders", {.status = 500});
    const std::shared_ptr<Json> batch = _env->batch({7301, 7302, 7303});
    _env->open(batch, _env->batchRecords);
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    QTRY_VERIFY(s._isMultiOrderMode);
    QCOMPARE(s._allOrders.size(), std::size_t(3));
    QCOMPARE(s._allOrders[0].get(), _env->batchRecords[0].get());
    QCOMPARE(s._pickupLocations.size(), std::size_t(3));
    for (const std::shared_ptr<Json>& record : _env->batchRecords) {
      QVERIFY(record->contains("delivery_lat"));
      QCOMPARE(record->value("status", Json()), Json("accepted"));
    }
    // The department is cleaned: blanks trimmed, "0" is none.
    QCOMPARE(_env->batchRecords[0]->value("department", Json()), Json("hall b"));
    QVERIFY(_env->batchRecords[2]->value("department", Json()).is_null());
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderPickups);
  }

  void sessionOfTheOrderIsTakenOver() {
    // A run of 7001 saved elsewhere stands at its pickup: its phase wins over the status.
    const Json session = {{"order_id", "7001"},
                          {"driver_id", 2001},
                          {"current_phase", "NavigationPhase.atPickup"},
                          {"navigation_started", true},
                          {"driver_started_driving", true},
                          {"security_code", "TMQ4R8"},
                          {"scan_phase", "waiting"}};
    QCoro::Task<app::ApiResponse> saving =
        app::ApiClient::post(QStringLiteral("/api/navigation/start"), session);
    const auto saved = waitForTask(std::move(saving));
    QVERIFY(saved && (saved->status == 200 || saved->status == 201));
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    QVERIFY(s._restoredFromDatabase);
    QCOMPARE(s._currentPhase, NavigationPhase::atPickup);
    QVERIFY(s._navigationStarted);
    // At the pickup the code panel shows, the arrival button does not.
    QVERIFY(s._showSecurityCode);
    QVERIFY(!s._showArrivedButton);
  }

  void otherSessionIsNotTakenOver() {
    const Json session = {{"order_id", "7002"},
                          {"driver_id", 2001},
                          {"current_phase", "NavigationPhase.toDelivery"},
                          {"navigation_started", true}};
    QCoro::Task<app::ApiResponse> saving =
        app::ApiClient::post(QStringLiteral("/api/navigation/start"), session);
    QVERIFY(waitForTask(std::move(saving)));
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    QVERIFY(!_env->state()._restoredFromDatabase);
    QCOMPARE(_env->state()._currentPhase, NavigationPhase::toPickup);
  }

  void withoutDriverIdNoDriverIsNamed() {
    _env.reset();
    _env = std::make_unique<ScreenEnvironment>(false);
    // A token that names nobody: the stand-in's are random texts.
    _env->plugins.secureStorage()["auth_token"] = QStringLiteral("opaque-session");
    _env->server.server().clearRecordedRequests();
    const int before = _env->requests("/api/navigation/active/:driver");
    _env->open(std::make_shared<Json>(Json{{"order_id", 7001},
                                           {"status", "accepted"},
                                           {"pickup_lat", 52.3802},
                                           {"pickup_lng", 4.8711}}));
    QVERIFY(_env->waitForStart());
    QCOMPARE(_env->requests("/api/navigation/active/:driver"), before);
    QCOMPARE(_env->requests("/api/movexa/driver/:driver/waiting-settings"), 0);
    QCOMPARE(_env->requests("/api/movexa/driver/:driver/active-orders"), 0);
    QCOMPARE(screenBanner(),
             QStringLiteral("No driver account found: this run is not saved or reported."));
    // The screen still works: Go! is offered.
    QVERIFY(_env->find(QStringLiteral("navigation_go")));
  }

  void faultsLeaveTheScreenUsable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("badBody");
    QTest::addColumn<int>("delayMs");
    QTest::addRow("order list 500") << "/api/movexa/orders" << 500 << false << 0;
    QTest::addRow("order list no JSON") << "/api/movexa/orders" << 0 << true << 0;
    QTest::addRow("active session 404") << "/api/navigation/active/:driver" << 404 << false << 0;
    QTest::addRow("active session slow") << "/api/navigation/active/:driver" << 0 << false << 1500;
    QTest::addRow("waiting terms 503") << "/api/movexa/driver/:driver/waiting-settings" << 503
                                       << false << 0;
  }
  void faultsLeaveTheScreenUsable() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, badBody);
    QFETCH(int, delayMs);
    devserver::Fault fault;
    fault.status = status;
    fault.delayMs = delayMs;
    if (badBody) fault.replaceBody = "<html>gateway</html>";
    _env->server.server().setFault(path.toStdString(), fault);
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart(20000));
    app::NavigationModalState& s = _env->state();
    QCOMPARE(s._currentPhase, NavigationPhase::toPickup);
    QCOMPARE(s._pickupLocation, (app::LatLng{52.3802, 4.8711}));
    QCOMPARE(s._waitingFreeMinutes, path.contains(u"waiting-settings") ? 15 : 10);
    QVERIFY(_env->find(QStringLiteral("navigation_go")));
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenStart)
#include "test_navigation_screen_start.moc"
