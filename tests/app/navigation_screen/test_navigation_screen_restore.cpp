// Both restores of a saved run: the local copy, then the backend session, each only for the
// screen's own order (ids compared as values or as text, both ways), and the timers counted on
// from their stored starts.
#include <QRegularExpression>
#include <QtTest>
#include "support/test_main.h"

#include "navigation_screen_test_support.h"

using namespace tellumo;
using namespace tellumo::test;
using app::NavigationPhase;

namespace {

// A moment the cases count from; the clock stands there.
const QDateTime kRestoreNow(QDate(2026, 3, 4), QTime(10, 30, 0));

// Counts back from the fixed moment, so restoreIso(120) gives 2026-03-04T10:28:00.000. The text
// carries no zone and stands for local time, like the moment itself.
QString restoreIso(qint64 secondsBefore) {
  return kRestoreNow.addSecs(-secondsBefore).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace

class TestNavigationScreenRestore final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;
  // Declared after _env so that it is destroyed first; its context points at the environment's
  // window.
  std::unique_ptr<app::NavigationModalState> _state;

  // Replaces the state of an earlier call, so a reference from that call must not be used again.
  // The order and the current order start as one shared record, as nothing has been restored yet.
  app::NavigationModalState& screen(const Json& handedOver) {
    _state = std::make_unique<app::NavigationModalState>();
    _state->order = std::make_shared<Json>(handedOver);
    _state->_currentOrder = _state->order;
    _state->context = &_env->window;
    // One hour per tick means no tick falls within a case, so elapsed seconds can be compared
    // exactly. A case that needs ticks lowers the interval before it restores.
    _state->_waitingTickIntervalMs = 60 * 60 * 1000;
    _state->_loadingTickIntervalMs = 60 * 60 * 1000;
    return *_state;
  }
  // Replaces whatever is stored under 2001, so a second call within a case leaves just the newer
  // session for the next restore.
  void saveSession(const Json& session) {
    _env->server.server().withState([&session](devserver::DevState& state) {
      state.movexaNavigationSessions[2001] = {session};
    });
  }
  // Stores the record as JSON text under the key the local restore reads.
  void saveLocal(const Json& copy) {
    app::PreferenceStore::instance().setString(QStringLiteral("quick_navigation_state"),
                                               QString::fromStdString(copy.dump()));
  }
  // True means that the load finished within 15 s, not that a run was found: the cases for another
  // order expect true here as well.
  bool restore() { return waitForTask(_state->_loadNavigationState(), 15000); }

 private slots:
  void init() {
    // A fresh stand-in without saved runs, an empty preference folder, the clock set.
    _env = std::make_unique<ScreenEnvironment>();
    // Sessions are cleared first, so a case without saveSession can restore nothing but its local
    // copy.
    _env->server.server().withState(
        [](devserver::DevState& state) { state.movexaNavigationSessions.clear(); });
    app::Clock::setNow(kRestoreNow);
  }
  void cleanup() {
    // The state goes before the environment, since its context points at a window the environment
    // owns.
    _state.reset();
    _env.reset();
  }

  void localCopyOwnership_data() {
    QTest::addColumn<QString>("screenOrder");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<bool>("restored");
    QTest::addRow("another order") << R"({"order_id":18})"
                                   << R"({"current_order_id":17,"navigation_active":true})"
                                   << false;
    // The local copy compares ids as values, so the number 17 is not the text 17. The backend
    // table below accepts the same pair the other way round.
    QTest::addRow("the number for the text") << R"({"order_id":"17"})"
                                             << R"({"current_order_id":17,"navigation_active":true})"
                                             << false;
    QTest::addRow("the same order") << R"({"order_id":17})"
                                    << R"({"current_order_id":17,"navigation_active":true})"
                                    << true;
  }
  // The restore has to finish for a foreign copy too; whether the run was taken over shows in
  // _navigationStarted. A copy left alone stays stored, so it is still there for the screen it
  // belongs to.
  void localCopyOwnership() {
    QFETCH(QString, screenOrder);
    QFETCH(QString, copy);
    app::NavigationModalState& s = screen(Json::parse(screenOrder.toStdString()));
    saveLocal(Json::parse(copy.toStdString()));
    QVERIFY(restore());
    QTEST(s._navigationStarted, "restored");
    // The copy is never removed here.
    QVERIFY(app::PreferenceStore::instance().getString(QStringLiteral("quick_navigation_state")));
    // This flag marks a run taken from the backend session, and a local copy does not set it.
    QVERIFY(!s._restoredFromDatabase);
  }

  // The copy's phase says completed while the screen stands at the pickups, and the screen's phase
  // must win. Orders, indexes, flags and the waiting timer do come from the copy.
  void localRunCopyTakesOrdersNotPhase() {
    app::NavigationModalState& s =
        screen(Json{{"order_id", "multi_1"}, {"batch_orders", Json::array()}});
    s._currentPhase = NavigationPhase::multiOrderPickups;
    saveLocal(Json{{"navigation_active", true},
                   {"current_order_id", 7302},
                   {"current_phase", "NavigationPhase.completed"},
                   {"show_security_code", true},
                   {"is_multi_order_mode", true},
                   {"current_pickup_index", "1"},
                   {"current_delivery_index", 0},
                   {"all_orders",
                    Json::array({Json{{"order_id", 7301}, {"pickup_lat", 52.379}, {"pickup_lng", 4.87}},
                                 Json{{"order_id", 7302}, {"pickup_lat", 52.383}, {"pickup_lng", 4.876}},
                                 Json{{"order_id", "multi_1"}}})},
                   {"current_order", Json{{"order_id", 7302}}},
                   {"scan_phase", "waiting"},
                   {"waiting_start_time", restoreIso(120).toStdString()},
                   {"waiting_free_minutes", 10}});
    // The copy belongs when its orders list the screen's: here the batch's own id.
    QVERIFY(restore());
    QVERIFY(s._isMultiOrderMode);
    // The list keeps its three entries, but the batch's own entry has no coordinates, so two
    // pickup positions come out of it.
    QCOMPARE(s._allOrders.size(), std::size_t(3));
    QCOMPARE(s._pickupLocations.size(), std::size_t(2));
    // The copy holds this index as the text 1, and the restore reads it as a number.
    QCOMPARE(s._currentPickupIndex, 1);
    QVERIFY(s._showSecurityCode);
    QVERIFY(s._navigationStarted);
    QCOMPARE(s._currentOrder->value("order_id", Json()), Json(7302));
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderPickups);
    // Counted from the stored start at 10:28:00 to the clock at 10:30:00, which gives 120 s.
    QCOMPARE(s._waitingElapsedSeconds, 120);
    QVERIFY(s._waitingTimer);
  }

  void backendOwnership_data() {
    QTest::addColumn<QString>("screenOrder");
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("restored");
    // A session's id is compared as text, so the text 17 belongs to the number 17, unlike in the
    // local copy.
    QTest::addRow("text 17 for the number 17")
        << R"({"order_id":17})"
        << R"({"order_id":"17","current_phase":"NavigationPhase.toDelivery","navigation_started":true})"
        << true;
    QTest::addRow("another order")
        << R"({"order_id":17})"
        << R"({"order_id":"18","current_phase":"NavigationPhase.toDelivery","navigation_started":true})"
        << false;
    // The session's own id names a batch, not the screen's order. It belongs because its order
    // list holds 7301.
    QTest::addRow("a batch listing the order")
        << R"({"order_id":7301})"
        << R"({"order_id":"multi_5_2001","current_phase":"NavigationPhase.multiOrderPickups",)"
           R"("navigation_started":true,"all_orders":[{"order_id":7301},{"order_id":7302}]})"
        << true;
  }
  void backendOwnership() {
    QFETCH(QString, screenOrder);
    QFETCH(QString, session);
    app::NavigationModalState& s = screen(Json::parse(screenOrder.toStdString()));
    saveSession(Json::parse(session.toStdString()));
    QVERIFY(restore());
    QFETCH(bool, restored);
    // Both flags follow ownership. The foreign session also says the run has started, so a false
    // here proves that its fields were not taken.
    QCOMPARE(s._restoredFromDatabase, restored);
    QCOMPARE(s._navigationStarted, restored);
    // The session has no is_multi_order_mode entry; the mode comes on all the same, with both of
    // its orders.
    if (QTest::currentDataTag() == QByteArray("a batch listing the order")) {
      QVERIFY(s._isMultiOrderMode);
      QCOMPARE(s._allOrders.size(), std::size_t(2));
    }
  }

  // Checks that a stored delivery index picks the target: index 1, held as text, leads to the
  // second order's delivery position at 52.357, 4.895.
  void runRecordAtItsSecondDelivery() {
    app::NavigationModalState& s =
        screen(Json{{"order_id", "multi_7"}, {"batch_orders", Json::array()}});
    saveSession(Json{{"order_id", "multi_7"},
                     {"current_phase", "NavigationPhase.multiOrderDeliveries"},
                     {"navigation_started", true},
                     {"is_multi_order_mode", true},
                     {"current_pickup_index", 2},
                     {"current_delivery_index", "1"},
                     {"total_distance", nullptr},
                     {"all_orders",
                      Json::array({Json{{"order_id", 7301}, {"delivery_lat", 52.36}, {"delivery_lng", 4.89}},
                                   Json{{"order_id", 7302}, {"delivery_lat", 52.357}, {"delivery_lng", 4.895}}})}});
    QVERIFY(restore());
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderDeliveries);
    QCOMPARE(s._currentDeliveryIndex, 1);
    QCOMPARE(s._deliveryLocation, (app::LatLng{52.357, 4.895}));
    // An unknown distance stays unknown: the untranslated marker no pill shows. On a busy
    // machine the route to the restored stop may already have answered within the wait; then
    // the distance is that route's, never a figure read from the empty record.
    if (s._totalDistance != QStringLiteral("Loading...")) {
      // The first digit must be 1 to 9, so 1.2 km passes and 0.0 km, the figure a missing distance
      // read as zero might give, does not.
      static const QRegularExpression routeFigure(
          QStringLiteral("^[1-9][0-9,]*\\.[0-9] (km|mi)$"));
      QVERIFY2(routeFigure.match(s._totalDistance).hasMatch(), qPrintable(s._totalDistance));
    }
  }

  void timers_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("loading");
    QTest::addColumn<double>("charges");
    QTest::addColumn<bool>("waitingTimer");
    QTest::addColumn<bool>("loadingTimer");
    // 1200 s of waiting less 15 free minutes, 900 s, leaves 300 s to charge; at 25 an hour that is
    // about 2.08.
    QTest::addRow("waiting 20 minutes") << QString(R"({"scan_phase":"waiting","waiting_start_time":"%1",)"
                                                   R"("waiting_free_minutes":15,"waiting_rate_per_hour":25.0})")
                                                   .arg(restoreIso(1200))
                                        << 1200 << 0 << 300.0 / 3600 * 25 << true << false;
    // Once loading runs, the waiting time is the stored 600 s and is no longer counted from a
    // start. Less 300 free seconds, the other 300 s at 36 an hour cost 3.0, and the 90 s of
    // loading add nothing.
    QTest::addRow("loading 90 s after 600 s of waiting")
        << QString(R"({"scan_phase":"loading","loading_start_time":"%1","waiting_elapsed_seconds":600,)"
                   R"("waiting_free_minutes":5,"waiting_rate_per_hour":36})")
               .arg(restoreIso(90))
        << 600 << 90 << 300.0 / 3600 * 36 << false << true;
    // The record names no rate, and 25 an hour applies: 960 - 900 = 60 s cost about 0.42. The
    // stored 300.7 s of loading lose their fraction.
    QTest::addRow("both done") << R"({"scan_phase":"done","waiting_elapsed_seconds":960,)"
                                  R"("loading_elapsed_seconds":300.7,"waiting_free_minutes":15})"
                               << 960 << 300 << 60.0 / 3600 * 25 << false << false;
    // Without a start the stored 500 s are not used: the count stays at zero and no timer runs.
    QTest::addRow("waiting without a start") << R"({"scan_phase":"waiting","waiting_elapsed_seconds":500})"
                                             << 0 << 0 << 0.0 << false << false;
    QTest::addRow("an unreadable start") << R"({"scan_phase":"waiting","waiting_start_time":"soon"})"
                                         << 0 << 0 << 0.0 << false << false;
  }
  void timers() {
    QFETCH(QString, record);
    app::NavigationModalState& s = screen(Json{{"order_id", 7001}});
    s._restoreTimerState(Json::parse(record.toStdString()));
    QTEST(s._waitingElapsedSeconds, "waiting");
    QTEST(s._loadingElapsedSeconds, "loading");
    QFETCH(double, charges);
    // A fixed tolerance fits the rows that expect exactly zero as well as the charged ones.
    QVERIFY2(std::abs(s._totalWaitingCharges - charges) < 1e-9,
             qPrintable(QString::number(s._totalWaitingCharges)));
    QTEST(bool(s._waitingTimer), "waitingTimer");
    QTEST(bool(s._loadingTimer), "loadingTimer");
  }

  // The free-time notice belongs to the screen object, not to the record. The first restore gives
  // it, and a second restore on the same object stays quiet although its record says it was not
  // shown.
  void resumedWaitingNoticesOncePerScreen() {
    app::NavigationModalState& s = screen(Json{{"order_id", 7001}});
    // Set before the restore, since that is where the waiting timer starts; the count then goes
    // past 1200 within the wait.
    s._waitingTickIntervalMs = 20;
    s._restoreTimerState(Json{{"scan_phase", "waiting"},
                              {"waiting_start_time", restoreIso(1200).toStdString()},
                              {"waiting_free_minutes", 15},
                              {"free_time_warning_shown", false},
                              {"free_time_expired_shown", false}});
    QTRY_VERIFY(s._waitingElapsedSeconds > 1200);
    // 1200 s is past the 900 free seconds, so the expiry notice comes, and the five-minute
    // warning, whose time has passed, is skipped.
    QVERIFY(s._freeTimeExpiredShown);
    QVERIFY(!s._freeTimeWarningShown);
    QCOMPARE(screenBanner(), QStringLiteral("Charging Per Hour Starting Now"));
    // A second restore of the same screen counts on without another notice.
    app::TopNotification::resetForTesting();
    s._restoreTimerState(Json{{"scan_phase", "waiting"},
                              {"waiting_start_time", restoreIso(1300).toStdString()},
                              {"free_time_expired_shown", false}});
    QTRY_VERIFY(s._waitingElapsedSeconds > 1300);
    QCOMPARE(screenBanner(), QString());
  }

  // A stored arrival flag is taken as it stands, even when it is false. The distance to the pickup
  // decides only where the session holds no such flag, as in the second half.
  void storedFlagsWinOverTheDistanceRule() {
    app::NavigationModalState& s =
        screen(Json{{"order_id", "multi_8"}, {"batch_orders", Json::array()}});
    saveSession(Json{{"order_id", "multi_8"},
                     {"current_phase", "NavigationPhase.multiOrderPickups"},
                     {"navigation_started", true},
                     {"is_multi_order_mode", true},
                     {"current_pickup_index", 0},
                     {"current_location", Json{{"lat", "52.3731"}, {"lng", "4.8922"}}},
                     {"show_arrived_button", false},
                     {"all_orders", Json::array({Json{{"order_id", 7301}, {"pickup_lat", 52.379}, {"pickup_lng", 4.87}}})}});
    QVERIFY(restore());
    // The session gives latitude and longitude as text, and both are read as numbers.
    QVERIFY(s._currentLocation);
    QVERIFY(!s._showArrivedButton);
    // Without the stored flag the pickup 1 km away offers the arrival.
    saveSession(Json{{"order_id", "multi_8"},
                     {"current_phase", "NavigationPhase.multiOrderPickups"},
                     {"is_multi_order_mode", true},
                     {"current_pickup_index", 0},
                     {"current_location", Json{{"lat", 52.3731}, {"lng", 4.8922}}},
                     {"all_orders", Json::array({Json{{"order_id", 7301}, {"pickup_lat", 52.379}, {"pickup_lng", 4.87}}})}});
    // The second restore runs on the same state, so the arrival flag has to change from false to
    // true.
    QVERIFY(restore());
    QVERIFY(s._showArrivedButton);
  }

  void backendDownUsesTheLocalCopyAndStillLoadsTheCode() {
    app::NavigationModalState& s = screen(Json{{"order_id", 7001}});
    saveLocal(Json{{"navigation_active", true}, {"current_order_id", 7001}, {"security_code", ""}});
    // Only the request for the active session fails; the other endpoints go on answering, so the
    // security code can still be fetched.
    _env->server.server().setFault("/api/navigation/active/:driver", {.status = 500});
    QVERIFY(restore());
    QVERIFY(s._navigationStarted);
    QVERIFY(!s._restoredFromDatabase);
    QCOMPARE(s._securityCode, QStringLiteral("TMQ4R8"));
  }

  // The restore reads the started flag, then the instruction index, then the phase. The word in
  // place of a number ends the reading at the second step, yet the restore as a whole finishes and
  // the security code is still loaded.
  void unreadableIndexStopsTheRestoreThere() {
    app::NavigationModalState& s = screen(Json{{"order_id", 7001}});
    saveSession(Json{{"order_id", 7001},
                     {"navigation_started", true},
                     {"current_instruction_index", "three"},
                     {"current_phase", "NavigationPhase.toDelivery"}});
    QVERIFY(restore());
    // What came before the bad value stays; the phase after it was not taken.
    QVERIFY(s._navigationStarted);
    // toPickup is the phase of a fresh state; the session's toDelivery was never reached.
    QCOMPARE(s._currentPhase, NavigationPhase::toPickup);
    QCOMPARE(s._securityCode, QStringLiteral("TMQ4R8"));
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenRestore)
#include "test_navigation_screen_restore.moc"
