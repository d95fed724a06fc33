// Arrival at pickups and deliveries over the stand-in: the reports with and without a position,
// the waiting timer with its notices, the driver's waiting terms, a second tap at a stop, and
// closing the screen with the run saved, and a second of waiting that leaves the map unpainted.
#include <QtTest>
#include "support/test_main.h"

#include "navigation_screen_test_support.h"
#include "support/log_capture.h"
#include "modules/movexa/navigation_modal/navigation_screen_widgets.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"

using namespace tellumo;
using namespace tellumo::test;
using app::NavigationPhase;

namespace {

std::vector<Json> arrivalRecords(ScreenEnvironment& env, const std::string& route) {
  return env.server.server().withState([&route](devserver::DevState& state) {
    std::vector<Json> out;
    for (const Json& r : state.navigationStopRecords) {
      if (r.value("route", std::string()) == route) out.push_back(r["body"]);
    }
    return out;
  });
}

// Deletes the sheets outright instead of going through their close button. The state's open flag
// falls only once the event loop has run, so callers wait for it, or for the arrival task, before
// going on.
void arrivalCloseSheets() {
  for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
}

// Counts the paints a widget gets.
class ArrivalPaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  // Sees only events sent to the watched widget itself, not to its children. Returning false
  // passes every event on, so the widget still paints as usual while it is counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Runs the event loop until `counter` has seen no paint for `quietMs` (10 s at most).
bool arrivalPaintsRest(const ArrivalPaintCounter& counter, int quietMs) {
  QElapsedTimer quiet;
  quiet.start();
  int seen = counter.paints;
  return QTest::qWaitFor(
      [&] {
        // Each new paint restarts the quiet period: with `quietMs` at 500, a paint seen at 300 ms
        // moves the earliest success to about 800 ms. A widget that never stops painting makes the
        // wait return false after the 10 seconds.
        if (counter.paints != seen) {
          seen = counter.paints;
          quiet.restart();
        }
        return quiet.elapsed() >= quietMs;
      },
      10000);
}

}  // namespace

class TestNavigationScreenArrival final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;
  // Its context is the environment's window, so it has to be destroyed before `_env`.
  std::unique_ptr<app::NavigationModalState> _state;

  // Makes a state with no screen around it. The screen's start routine is not run, so position,
  // phase and stops stay as constructed until the case sets them. A second call in the same case
  // destroys the earlier state.
  app::NavigationModalState& bare(const Json& handedOver) {
    _state = std::make_unique<app::NavigationModalState>();
    _state->order = std::make_shared<Json>(handedOver);
    _state->_currentOrder = _state->order;
    _state->context = &_env->window;
    return *_state;
  }

 private slots:
  void init() {
    // A fresh stand-in with its demo records and an empty preference folder.
    _env = std::make_unique<ScreenEnvironment>();
  }
  void cleanup() {
    arrivalCloseSheets();
    _state.reset();
    _env.reset();
  }

  void reports_data() {
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("delivery");
    QTest::addColumn<bool>("position");
    QTest::addColumn<QString>("kind");
    QTest::addRow("pickup") << false << false << true << "arrived";
    QTest::addRow("pickup without a position") << false << false << false << "arrived";
    QTest::addRow("delivery") << false << true << true << "arrived-delivery";
    QTest::addRow("run pickup") << true << false << true << "multi-order/arrived-pickup";
    QTest::addRow("run delivery") << true << true << true << "multi-order/arrived-delivery";
    QTest::addRow("run delivery without a position")
        << true << true << false << "multi-order/arrived-delivery";
  }
  void reports() {
    QFETCH(bool, multi);
    QFETCH(bool, delivery);
    QFETCH(bool, position);
    QFETCH(QString, kind);
    app::NavigationModalState& s = multi ? bare(Json{{"order_id", "multi_1765800000123"}})
                                         : bare(*_env->boardOrder(7001));
    if (multi) {
      s._isMultiOrderMode = true;
      s._allOrders = {_env->boardOrder(7301), _env->boardOrder(7302)};
      // Builds the stop lists from `_allOrders`, so the orders must be set first. Index 1 then
      // means the second order, which is why the checks below expect 7302.
      s._extractAllLocations();
      s._currentPickupIndex = 1;
      s._currentDeliveryIndex = 1;
      s._currentPhase = delivery ? NavigationPhase::multiOrderDeliveries
                                 : NavigationPhase::multiOrderPickups;
    } else {
      s._pickupLocation = {52.3802, 4.8711};
      s._deliveryLocation = {52.3606, 4.8709};
      s._currentPhase = delivery ? NavigationPhase::toDelivery : NavigationPhase::toPickup;
    }
    // Otherwise the location stays unset, which is the "without a position" case.
    if (position) s._currentLocation = kScreenHere;
    // Pickups of single orders and of runs share `_saveArrivalStatus`, which has to tell them
    // apart by the state; deliveries have a method for each.
    QCoro::Task<> sending = delivery ? (multi ? s._saveMultiOrderDeliveryArrival()
                                              : s._saveArrivalAtDeliveryStatus())
                                     : s._saveArrivalStatus();
    QVERIFY(waitForTask(std::move(sending)));
    const std::vector<Json> sent = _env->reports(kind.toStdString());
    QCOMPARE(sent.size(), std::size_t(position ? 1 : 0));
    // Nothing was sent, so `sent.front()` below would read an empty vector.
    if (!position) return;
    const Json& body = sent.front();
    QCOMPARE(body["driver_id"], Json(2001));
    QCOMPARE(body["driver_location"]["lat"], Json(kScreenHere.latitude));
    if (!multi) {
      QCOMPARE(body["order_id"], Json(7001));
      QCOMPARE(body[delivery ? "arrived_at_delivery" : "arrived_at_pickup"], Json(true));
      QVERIFY(body["arrived_at"].is_string());
      // The report names the phase being entered, not the one the state was in: `toPickup` set
      // above is reported as `atPickup`.
      QCOMPARE(body["current_phase"], Json(delivery ? "atDelivery" : "atPickup"));
      return;
    }
    QCOMPARE(body["order_id"], Json("multi_1765800000123"));
    QCOMPARE(body[delivery ? "delivery_index" : "pickup_index"], Json(1));
    QCOMPARE(body[delivery ? "current_delivery_order_id" : "current_pickup_order_id"], Json(7302));
    // In a run this field holds the arrival time as text, while a single order sends `true` here
    // and the time separately in `arrived_at`.
    QVERIFY(body[delivery ? "arrived_at_delivery" : "arrived_at_pickup"].is_string());
    QCOMPARE(body[delivery ? "delivery_location" : "pickup_location"]["lat"],
             Json(delivery ? 52.357 : 52.383));
  }

  void pickupArrivalOnTheScreen() {
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    // Shows the button by hand instead of moving the driver to the stop. The refresh that follows
    // is needed because `click` finds visible widgets only.
    s.setState([&s] { s._showArrivedButton = true; });
    _env->modal->refreshNow();
    QVERIFY(_env->click(QStringLiteral("navigation_arrival_button")));
    QTRY_VERIFY(s._isPickupSheetOpen);
    QCOMPARE(s._currentPhase, NavigationPhase::atPickup);
    QVERIFY(s._navigationStarted);
    QVERIFY(!s._showArrivedButton);
    // Compares the pointers, not the contents: the stop must go on working on the very record the
    // board handed over.
    QCOMPARE(s._currentOrder.get(), s.order.get());
    QCOMPARE(s._scanPhase, QStringLiteral("waiting"));
    QVERIFY(s._waitingStartTime);
    QVERIFY(s._waitingTimer);
    QCOMPARE(_env->reports("arrived").size(), std::size_t(1));
    QTRY_COMPARE(arrivalRecords(*_env, "waiting-time").size(), std::size_t(1));
    const Json waiting = arrivalRecords(*_env, "waiting-time").front();
    QCOMPARE(waiting["phase"], Json("seller"));
    QCOMPARE(waiting["in_progress"], Json(true));
    // The run is saved once the stop begins.
    QTRY_VERIFY(app::PreferenceStore::instance().getString(QStringLiteral("quick_navigation_state")));
    // The pill counts the waiting.
    _env->modal->refreshNow();
    QVERIFY(_env->find(QStringLiteral("navigation_waiting_pill")));
    // Closing the sheet and tapping again only reopens it: the waiting goes on untouched.
    const QDateTime start = *s._waitingStartTime;
    arrivalCloseSheets();
    QTRY_VERIFY(!s._isPickupSheetOpen);
    s.setState([&s] { s._showArrivedButton = true; });
    _env->modal->refreshNow();
    QVERIFY(_env->click(QStringLiteral("navigation_arrival_button")));
    QTRY_VERIFY(s._isPickupSheetOpen);
    QCOMPARE(*s._waitingStartTime, start);
    QCOMPARE(_env->reports("arrived").size(), std::size_t(1));
  }

  // The pickup sheet closed while waiting for the check-in comes back: the arrival button reads
  // "Resume Scan" and reopens it, with the waiting untouched.
  void closedPickupSheetComesBack() {
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    s._waitingTickIntervalMs = 60 * 60 * 1000;
    // The task is kept and not awaited here, because the sheet has to be closed while the arrival
    // is still running; it is awaited after the click.
    QCoro::Task<> arriving = s._markAsArrived();
    QTRY_VERIFY(_env->find(QStringLiteral("pickup_close_button")));
    const QDateTime start = *s._waitingStartTime;
    QVERIFY(_env->click(QStringLiteral("pickup_close_button")));
    QVERIFY(waitForTask(std::move(arriving)));
    QTRY_VERIFY(!s._isPickupSheetOpen);
    QTRY_VERIFY(_env->find(QStringLiteral("navigation_arrival_button")));
    _env->modal->refreshNow();
    auto* arrival = _env->find<app::QuillonButton>(QStringLiteral("navigation_arrival_button"));
    QVERIFY(arrival);
    QCOMPARE(arrival->options().label, QStringLiteral("Resume Scan"));
    QVERIFY(!_env->find(QStringLiteral("navigation_navigating")));
    QVERIFY(_env->click(QStringLiteral("navigation_arrival_button")));
    QTRY_VERIFY(_env->find(QStringLiteral("pickup_sheet")));
    QVERIFY(s._isPickupSheetOpen);
    QCOMPARE(*s._waitingStartTime, start);
    QCOMPARE(_env->reports("arrived").size(), std::size_t(1));
  }

  // A close that comes again while the screen is leaving (a double click on its button)
  // reports and saves nothing more and leaves once.
  void closeTwiceClosesOnce() {
    app::NavigationModalState& s = bare(*_env->boardOrder(7001));
    int closed = 0;
    // Only counts the request to leave, so the state outlives the first close and can be asked to
    // close again.
    s.closeScreen = [&closed] { ++closed; };
    s._currentPhase = NavigationPhase::atPickup;
    s._navigationStarted = true;
    s._scanPhase = QStringLiteral("waiting");
    s._waitingStartTime = app::Clock::now().addSecs(-30);
    s._currentLocation = kScreenHere;
    QVERIFY(waitForTask(s._closeNavigation(QPointer<QWidget>(&_env->window))));
    QCOMPARE(closed, 1);
    // Taken after the first close and compared later, so the case does not depend on how many
    // saves one close makes.
    const int saves = _env->requests("/api/navigation/start");
    QVERIFY(waitForTask(s._closeNavigation(QPointer<QWidget>(&_env->window))));
    QTest::qWait(200);
    QCOMPARE(closed, 1);
    QCOMPARE(arrivalRecords(*_env, "waiting-time").size(), std::size_t(1));
    QCOMPARE(_env->requests("/api/navigation/start"), saves);
  }

  // The figures of a run not yet started are fetched once; asking again says so once, not on
  // every position and rebuild.
  void fetchedFiguresAreSaidOnce() {
    app::NavigationModalState& s = bare(*_env->boardOrder(7001));
    s._currentLocation = kScreenHere;
    s._previewMetricsLoaded = true;
    capturedLogLines().clear();
    // The handler applies to the whole process, so it is installed just for the loop; passing
    // `nullptr` afterwards puts Qt's default handler back.
    qInstallMessageHandler(captureLogLine);
    for (int i = 0; i < 20; ++i) s._updateCurrentDistanceAndTime();
    qInstallMessageHandler(nullptr);
    QCOMPARE(capturedLogLines().filter(QStringLiteral("Trip figures already fetched")).size(), 1);
  }

  // With 3 free minutes less than five remain from the start, so the warning is due at once; with
  // 0 the charging notice is due instead.
  void waitingNotices_data() {
    QTest::addColumn<int>("freeMinutes");
    QTest::addColumn<QString>("banner");
    QTest::addRow("five-minute warning at once") << 3 << "Free waiting time ends in 5 minutes";
    QTest::addRow("no free time") << 0 << "Charging Per Hour Starting Now";
  }
  void waitingNotices() {
    QFETCH(int, freeMinutes);
    app::NavigationModalState& s = bare(*_env->boardOrder(7001));
    s._waitingTickIntervalMs = 10;
    s._waitingFreeMinutes = freeMinutes;
    s._waitingRatePerHour = 36;
    s._startWaitingTimer();
    QTRY_VERIFY(s._waitingElapsedSeconds >= 1);
    QTEST(screenBanner(), "banner");
    QVERIFY(s._freeTimeWarningShown || s._freeTimeExpiredShown);
    // Each notice once: later seconds bring none.
    app::TopNotification::resetForTesting();
    // The banner was cleared just above, so a notice repeated in these later seconds would show up
    // as a non-empty message.
    QTRY_VERIFY(s._waitingElapsedSeconds >= 5);
    QCOMPARE(screenBanner(), QString());
    if (freeMinutes == 0) {
      // With no free time every second is charged: 5 seconds at 36 per hour make 5 / 3600 * 36 =
      // 0.05.
      QCOMPARE(s._totalWaitingCharges, s._waitingElapsedSeconds / 3600.0 * 36);
    }
  }

  // A second of waiting redraws the waiting pill and none of the map (which lies under the
  // panel); a new bearing does turn the map, so the count below sees the map's paints.
  void waitingTickLeavesTheMap_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void waitingTickLeavesTheMap() {
    QFETCH(bool, dark);
    _env->setTheme(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    // The start's own route comes first: its lines paint the map when they land.
    QTRY_VERIFY_WITH_TIMEOUT(!s._isLoadingRoute && !s._routePoints.empty(), 15000);
    // Starting at 58, the four ticks below give 59, 60, 61 and 62 and so cross the minute. The
    // timer's own ticks are an hour apart, so only the direct calls count.
    _env->waitAtPickup(58);
    auto* pill = _env->find<app::MetricPill>(QStringLiteral("navigation_waiting_pill"));
    QVERIFY(pill);
    app::TileMapView* map = _env->modal->view()->mapView();
    QVERIFY(map);
    // A tile that lands later would repaint the map and be mistaken for an effect of the tick.
    QVERIFY(QTest::qWaitFor([map] { return map->tileStore()->pendingCount() == 0; }, 10000));
    ArrivalPaintCounter mapPaints;
    ArrivalPaintCounter pillPaints;
    map->installEventFilter(&mapPaints);
    pill->installEventFilter(&pillPaints);
    // Paints left over from opening the screen must run out before the count is set to zero.
    QVERIFY(arrivalPaintsRest(mapPaints, 500));
    mapPaints.paints = 0;
    // Past a minute too, where the pill's text grows.
    for (int tick = 0; tick < 4; ++tick) {
      const QString before = pill->label();
      const int pillBefore = pillPaints.paints;
      s._onWaitingTick(false);
      // The label changes within the call, while the paint comes later through the event loop and
      // has to be waited for.
      QVERIFY(pill->label() != before);
      QTRY_VERIFY(pillPaints.paints > pillBefore);
    }
    QCOMPARE(pill->label(), app::NavigationModalState::_formatWaitingTime(62));
    // Lets a delayed map paint arrive first; checking for zero straight after the last tick could
    // miss it.
    QVERIFY(arrivalPaintsRest(mapPaints, 200));
    QCOMPARE(mapPaints.paints, 0);

    s.setState([&s] { s._currentBearing = 90; });
    QTRY_VERIFY(mapPaints.paints > 0);
    map->removeEventFilter(&mapPaints);
    pill->removeEventFilter(&pillPaints);
  }

  void waitingTerms_data() {
    QTest::addColumn<QString>("terms");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("rate");
    QTest::addRow("the demo driver's") << "" << 10 << 30.0;
    QTest::addRow("none given") << "{}" << 15 << 25.0;
    // Minutes that are not whole discard the rate as well: the valid 40 is dropped and both values
    // fall back, to 15 and 25.
    QTest::addRow("minutes no whole number") << R"({"waiting_free_minutes":7.5,"waiting_rate_per_hour":40})"
                                             << 15 << 25.0;
    // The other way round only the rate falls back: the 20 minutes are kept beside the default of
    // 25.
    QTest::addRow("rate no number") << R"({"waiting_free_minutes":20,"waiting_rate_per_hour":"high"})"
                                    << 20 << 25.0;
  }
  void waitingTerms() {
    QFETCH(QString, terms);
    if (!terms.isEmpty()) {
      const Json value = Json::parse(terms.toStdString());
      _env->server.server().withState([&value](devserver::DevState& state) {
        for (Json& driver : state.movexaDrivers) {
          if (driver.value("user_id", Json()) == Json(2001)) driver["waiting_settings"] = value;
        }
      });
    }
    // The driver is known by the signed-in id alone (no `driver_id` preference).
    QVERIFY(!app::PreferenceStore::instance().getInt(QStringLiteral("driver_id")));
    app::NavigationModalState& s = bare(*_env->boardOrder(7001));
    QVERIFY(waitForTask(s._loadWaitingTimeSettings()));
    QTEST(s._waitingFreeMinutes, "minutes");
    QTEST(s._waitingRatePerHour, "rate");
    QVERIFY(!s._waitingSettingsLoading);
  }

  void closeWhileWaitingSavesTheRun() {
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    s._waitingTickIntervalMs = 60 * 60 * 1000;
    QCoro::Task<> arriving = s._markAsArrived();
    QTRY_VERIFY(s._isPickupSheetOpen);
    arrivalCloseSheets();
    QVERIFY(waitForTask(std::move(arriving)));
    // The record made on arrival must be in before closing, so that the second one counted below
    // can only come from the close.
    QTRY_COMPARE(arrivalRecords(*_env, "waiting-time").size(), std::size_t(1));
    // Turns null when the screen is deleted, which is how the case sees it leave. `s` belongs to
    // that screen and must not be used after that point.
    QPointer<app::NavigationModal> modal = _env->modal;
    // The second close while the first saves is ignored; the screen leaves once.
    QCoro::Task<> closing = s._closeNavigation(QPointer<QWidget>(modal.data()));
    QCoro::Task<> again = s._closeNavigation(QPointer<QWidget>(modal.data()));
    // The second call is awaited first: it has to end by itself, without needing the first to be
    // awaited.
    QVERIFY(waitForTask(std::move(again)));
    QVERIFY(waitForTask(std::move(closing)));
    QTRY_VERIFY(!modal);
    const std::vector<Json> waiting = arrivalRecords(*_env, "waiting-time");
    QCOMPARE(waiting.size(), std::size_t(2));
    QCOMPARE(waiting.back()["in_progress"], Json(true));
    // The backend holds the run of 7001, waiting at its pickup.
    const Json run = _env->server.server().withState([](devserver::DevState& state) {
      return state.movexaNavigationSessions[2001].back();
    });
    // The saved run keeps the order id as text and the phase with its `NavigationPhase.` prefix,
    // unlike the arrival reports, which carry the number 7001 and plain `atPickup`.
    QCOMPARE(run["order_id"], Json("7001"));
    QCOMPARE(run["current_phase"], Json("NavigationPhase.atPickup"));
    QVERIFY(run["waiting_start_time"].is_string());
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenArrival)
#include "test_navigation_screen_arrival.moc"
