#include <QtTest>
#include "support/test_main.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_haptics.h"
#include "stops_test_support.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Compared as a whole list with the keys of a sent run, so a key added, dropped or moved in the
// backend copy fails the test until this list follows.
const QStringList kBackendKeys = {
    "order_id", "driver_id", "current_phase", "navigation_started", "driver_started_driving",
    "started_at", "current_location", "pickup_location", "delivery_location",
    "current_instruction_index", "route_points", "route_instructions", "total_distance",
    "estimated_arrival", "navigation_mode", "security_code", "is_multi_order_mode",
    "current_pickup_index", "current_delivery_index", "all_orders", "multi_order_session_id",
    "show_security_code", "show_arrived_button", "current_order", "completed_deliveries",
    "scan_phase", "waiting_start_time", "waiting_elapsed_seconds", "waiting_free_minutes",
    "waiting_rate_per_hour", "total_waiting_charges", "free_time_warning_shown",
    "free_time_expired_shown", "loading_start_time", "loading_elapsed_seconds",
    "seller_check_in_at", "seller_check_out_at", "buyer_check_in_at", "buyer_check_out_at"};

// The local copy names its order current_order_id, where the backend copy has order_id, and it
// holds no driver id and no route. The security_code key stays in the list although its value is
// blanked.
const QStringList kLocalKeys = {
    "navigation_active", "current_order_id", "current_phase", "show_security_code",
    "show_arrived_button", "is_multi_order_mode", "current_pickup_index",
    "current_delivery_index", "all_orders", "current_order", "security_code", "updated_at",
    "scan_phase", "waiting_start_time", "waiting_elapsed_seconds", "waiting_free_minutes",
    "waiting_rate_per_hour", "total_waiting_charges", "free_time_warning_shown",
    "free_time_expired_shown", "loading_start_time", "loading_elapsed_seconds",
    "seller_check_in_at", "seller_check_out_at", "buyer_check_in_at", "buyer_check_out_at"};

// Null means that nothing was stored. Text that is not valid JSON gives a discarded value instead
// of an exception, and is_null() is false for that, so the null checks below tell "stored or not"
// and nothing about the content.
Json sessionLocalCopy() {
  const std::optional<QString> text =
      PreferenceStore::instance().getString(QStringLiteral("quick_navigation_state"));
  return text ? Json::parse(text->toStdString(), nullptr, false) : Json(nullptr);
}

// Latitude grows by 0.001 per point, so a point tells its own index: index 2 is 52.002. The
// thinning checks rely on this to see which points were kept.
std::vector<LatLng> sessionLine(int n) {
  std::vector<LatLng> points;
  for (int i = 0; i < n; ++i) points.push_back({52.0 + i * 0.001, 4.0});
  return points;
}

// A token whose payload is `payload`, in three dot-separated parts.
QString sessionToken(const QByteArray& payload) {
  // The first and last parts are fixed, as the tests vary the payload alone. The payload is in the
  // URL form of Base64 without padding, the form JSON web tokens use.
  return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
         QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding |
                                               QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".c2ln");
}

}  // namespace

// The session record's two copies and their ids, and the clearing of old sessions at start,
// against the stand-in on loopback.
class TestNavigationSession : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SideSheetRoute::setAnimationScaleForTesting(0); }
  // A signed-in demo driver over a fresh stand-in and preference folder; the real clock.
  void init() {
    // Qt Test calls init before each data row as well as before each plain test, so no row sees
    // the runs, preferences or faults of the row before it.
    _env = std::make_unique<NavigationEnvironment>();
    stopsAddOrders(_env->server, {stopsOrder(7401), stopsOrder(7402, "OTHR22")});
    // The tests count runs, for example none after a skipped save or exactly one after two saves,
    // so the list has to start empty. The state is changed through withState, as the server owns
    // it.
    _env->server.server().withState(
        [](devserver::DevState& state) { state.movexaNavigationSessions.clear(); });
  }
  void cleanup() {
    // The clock is put back here and not at the end of the test that sets it, because a failing
    // check returns from the test at once while cleanup still runs.
    Clock::reset();
    _env.reset();
  }

  // With phase toPickup and no arrived button there is nothing to save. Either one of the two is
  // enough for a save, but the started values follow the phase: the arrived button alone is sent
  // with both of them false.
  void skipRuleAndStartedValue_data() {
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("started");
    QTest::newRow("nothing going on") << NavigationPhase::toPickup << false << false << false;
    QTest::newRow("arrived button only") << NavigationPhase::toPickup << true << true << false;
    QTest::newRow("at the pickup") << NavigationPhase::atPickup << false << true << true;
  }
  void skipRuleAndStartedValue() {
    QFETCH(NavigationPhase, phase);
    QFETCH(bool, arrived);
    StopsScreen screen(stopsOrder(7401));
    screen.state._currentPhase = phase;
    screen.state._showArrivedButton = arrived;
    waitForTask(screen.state._saveNavigationState());
    const std::vector<Json> runs = stopsRuns(_env->server);
    // One column serves both checks, since the skip rule holds for the backend run and the local
    // copy alike: either both are written or neither is.
    QTEST(!runs.empty(), "sent");
    QTEST(!sessionLocalCopy().is_null(), "sent");
    // In the skipped row the list is empty, and back() on an empty vector is undefined.
    if (!runs.empty()) {
      QTEST(runs.back()["navigation_started"].get<bool>(), "started");
      QTEST(runs.back()["driver_started_driving"].get<bool>(), "started");
    }
  }

  void backendCopyKeysTypesAndForms() {
    StopsScreen screen(stopsOrder(7401));
    NavigationModalState& s = screen.state;
    // A fixed clock with milliseconds makes the time texts exact. started_at must come out as
    // 14:05:09.123, and the waiting start, set 60 seconds earlier, as 14:04:09.123.
    Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123)));
    s._currentPhase = NavigationPhase::atPickup;
    s._securityCode = QStringLiteral("STP4Q7");
    s._pickupLocation = {52.38, 4.87};
    s._waitingStartTime = Clock::now().addSecs(-60);
    s._waitingElapsedSeconds = 60;
    // 21 instructions and 51 points are each one above the largest count that is sent whole, so
    // both limits take effect: 20 instructions remain, and the points are thinned.
    for (int i = 0; i < 21; ++i) s._routeInstructions << QStringLiteral("Turn %1").arg(i);
    s._routePoints = sessionLine(51);
    waitForTask(s._saveNavigationState());
    const std::vector<Json> runs = stopsRuns(_env->server);
    QCOMPARE(runs.size(), 1u);
    const Json& r = runs.back();
    QCOMPARE(stopsKeys(r), kBackendKeys);
    QCOMPARE(r["order_id"], Json("7401"));
    // The type is checked before the value because a JSON number compares equal across integer and
    // real forms. The two checks for real numbers further down keep the rate and the charges from
    // turning into integers.
    QVERIFY(r["driver_id"].is_number_integer());
    QCOMPARE(r["driver_id"].get<int>(), 2001);
    QCOMPARE(r["current_phase"], Json("NavigationPhase.atPickup"));
    QCOMPARE(r["started_at"], Json("2026-03-01T14:05:09.123"));
    QCOMPARE(r["waiting_start_time"], Json("2026-03-01T14:04:09.123"));
    QVERIFY(r["loading_start_time"].is_null());
    QVERIFY(r["seller_check_in_at"].is_null());
    QVERIFY(r["waiting_rate_per_hour"].is_number_float());
    QVERIFY(r["total_waiting_charges"].is_number_float());
    QVERIFY(r["waiting_free_minutes"].is_number_integer());
    // No position known: (0, 0), which a restore passes over; not the stop's position.
    QCOMPARE(r["current_location"], Json({{"lat", 0.0}, {"lng", 0.0}}));
    QCOMPARE(r["pickup_location"], Json({{"lat", 52.38}, {"lng", 4.87}}));
    // From 51 points the first, the even indices 2 to 48 and the last are kept: 1 + 24 + 1 = 26.
    // The second point sent is therefore index 2, at latitude 52.002.
    QCOMPARE(r["route_points"].size(), 26u);
    QCOMPARE(r["route_points"][1]["lat"].get<double>(), 52.002);
    QCOMPARE(r["route_instructions"].size(), 20u);
    QCOMPARE(r["navigation_mode"], Json("NavigationMode.online"));
    QCOMPARE(r["security_code"], Json("STP4Q7"));
    QCOMPARE(r["all_orders"], Json::array());
    QVERIFY(r["multi_order_session_id"].is_null());
    QCOMPARE(r["current_order"]["order_id"], Json(7401));
  }

  void localCopyKeepsNoCode() {
    StopsScreen screen(stopsOrder(7401));
    NavigationModalState& s = screen.state;
    s._currentPhase = NavigationPhase::atPickup;
    s._securityCode = QStringLiteral("STP4Q7");
    (*s.order)["order"] = Json{{"security_code", "STP4Q7"}, {"note", "kept"}};
    // The same order now sits in the state twice, as the current order and in the list of all
    // orders, so the code has to be taken out on both paths, and from the nested "order" object
    // too.
    s._allOrders = {s.order};
    waitForTask(s._saveNavigationState());
    const Json copy = sessionLocalCopy();
    QCOMPARE(stopsKeys(copy), kLocalKeys);
    QCOMPARE(copy["current_order_id"], Json(7401));
    // The key remains with an empty text, which keeps the set of keys the same whether or not a
    // code is known.
    QCOMPARE(copy["security_code"], Json(""));
    QCOMPARE(copy["all_orders"].size(), 1u);
    QVERIFY(!copy["all_orders"][0].contains("security_code"));
    QVERIFY(!copy["current_order"].contains("securityCode"));
    QCOMPARE(copy["current_order"]["order"], Json({{"note", "kept"}}));
    // Reads the raw file rather than one preference, so the code would also be found under another
    // key or deeper inside a record.
    QFile file(PreferenceStore::directory() + QStringLiteral("/preferences.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("STP4Q7"));
    // The backend copy keeps the code: a restore on another machine shows it.
    QCOMPARE(stopsRuns(_env->server).back()["security_code"], Json("STP4Q7"));
  }

  // Up to 50 points pass whole. For 400 the kept indices are 0, then 10 to 380 in tens, then 399,
  // which makes 1 + 38 + 1 = 40. Index 390 is left out, and the last point closes the line, so the
  // route still ends where it did.
  void thinning_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("indices");
    QList<int> of51{0};
    for (int i = 2; i <= 48; i += 2) of51 << i;
    of51 << 50;
    QList<int> of400{0};
    for (int i = 10; i < 390; i += 10) of400 << i;
    of400 << 399;
    QList<int> of50;
    for (int i = 0; i < 50; ++i) of50 << i;
    QTest::newRow("none") << 0 << QList<int>{};
    QTest::newRow("one point") << 1 << QList<int>{0};
    QTest::newRow("50 whole") << 50 << of50;
    QTest::newRow("51 to 26") << 51 << of51;
    QTest::newRow("400 to 40") << 400 << of400;
  }
  void thinning() {
    QFETCH(int, n);
    QFETCH(QList<int>, indices);
    const std::vector<LatLng> points = sessionLine(n);
    const std::vector<LatLng> thinned = NavigationModalState::_simplifyRouteForAPI(points);
    QCOMPARE(int(thinned.size()), int(indices.size()));
    for (int i = 0; i < indices.size(); ++i) QCOMPARE(thinned[i], points[indices[i]]);
  }

  // Preferences come first, and among them a positive number wins over a text even when the text's
  // key comes earlier: driver_id "7" loses to userId 9. Texts are tried next and the token last.
  // Zero counts as no id.
  void driverId_data() {
    QTest::addColumn<QString>("prefs");  // JSON object of typed preferences
    QTest::addColumn<QString>("token");
    QTest::addColumn<qlonglong>("expected");  // 0: none
    QTest::newRow("user_id text") << R"({"user_id": "42"})" << "" << 42ll;
    QTest::newRow("numbers before texts")
        << R"({"driver_id": "7", "userId": 9})" << "" << 9ll;
    QTest::newRow("first number in key order")
        << R"({"user_id": 12, "driver_id": 11})" << "" << 11ll;
    QTest::newRow("zero passed over") << R"({"driver_id": 0, "user_id": "5"})" << "" << 5ll;
    // The e-mail address is no number, so the token is asked. Its driverId "77" is taken although
    // it is a text and id holds the number 3.
    QTest::newRow("e-mail: the token decides")
        << R"({"user_id": "driver@tellumo.example"})"
        << sessionToken(R"({"sub":"x","driverId":"77","id":3})") << 77ll;
    QTest::newRow("token without positive id")
        << "{}" << sessionToken(R"({"user_id":0,"id":"abc"})") << 0ll;
    QTest::newRow("token of two parts") << "{}" << QStringLiteral("eyJhIjoxfQ.eyJpZCI6NX0") << 0ll;
  }
  void driverId() {
    QFETCH(QString, prefs);
    QFETCH(QString, token);
    QFETCH(qlonglong, expected);
    PreferenceStore& p = PreferenceStore::instance();
    // Clears the four keys an id can be read from, so that nothing left by the sign-in can answer
    // in place of the row's own values.
    for (const char* key : {"driver_id", "user_id", "driverId", "userId"}) (void)p.remove(key);
    const Json values = Json::parse(prefs.toStdString());
    for (auto it = values.begin(); it != values.end(); ++it) {
      const QString key = QString::fromStdString(it.key());
      // The stored type matters, because numbers and texts are looked up in different passes.
      // Writing all values as texts would make the "numbers before texts" row give 7.
      if (it->is_string()) (void)p.setString(key, QString::fromStdString(it->get<std::string>()));
      else (void)p.setInt(key, it->get<qint64>());
    }
    // Written for each row, even when empty, so the token of the signed-in driver cannot supply an
    // id.
    _env->plugins.secureStorage()["auth_token"] = token;
    StopsScreen screen(stopsOrder(7401));
    // The outer optional belongs to the wait and the inner one to _getDriverId. An unfinished task
    // thus fails the next check instead of passing for "no id".
    const std::optional<std::optional<qint64>> id = waitForTask(screen.state._getDriverId());
    QVERIFY(id.has_value());
    QCOMPARE(id->value_or(0), expected);
    if (expected == 0) {
      // No id: nothing goes out in any driver's name, the local copy is still written.
      screen.state._currentPhase = NavigationPhase::atPickup;
      waitForTask(screen.state._saveNavigationState());
      QVERIFY(stopsRuns(_env->server).empty());
      QVERIFY(!sessionLocalCopy().is_null());
    }
  }

  void multiOrderSessionIdIsReused() {
    const Json batch{{"order_id", "multi_1718000000000"},
                     {"batch_orders", Json::array({stopsOrder(7401), stopsOrder(7402)})}};
    QString first;
    {
      // The screen lives in its own block so that it is gone before the second one is built. The
      // second screen can then get the id only from what was stored.
      StopsScreen screen(batch);
      screen.state._initializeMultiOrderModeSync();
      QVERIFY(screen.state._isMultiOrderMode);
      // The set-up call returns before its save has reached the server, so the run is polled for.
      QTRY_VERIFY(!stopsRuns(_env->server).empty());
      first = QString::fromStdString(stopsRuns(_env->server).back()["order_id"].get<std::string>());
      // The id is "multi_", 13 digits and the driver's id, such as multi_1718000000000_2001. It is
      // stored under its own preference key, where the next screen finds it.
      QVERIFY(QRegularExpression(QStringLiteral("^multi_\\d{13}_2001$")).match(first).hasMatch());
      QCOMPARE(PreferenceStore::instance().getString("multi_order_session_id"), first);
    }
    StopsScreen again(batch);
    again.state._initializeMultiOrderModeSync();
    QCOMPARE(again.state._multiOrderSessionId.value_or(QString()), first);
    QCOMPARE(waitForTask(again.state._getSessionId())->value_or(QString()), first);
    waitForTask(again.state._saveNavigationState());
    // The second save carries the same id and so replaces the first run. A newly made id would
    // leave two runs for one batch.
    QCOMPARE(stopsRuns(_env->server).size(), 1u);
    QCOMPARE(stopsRuns(_env->server).back()["order_id"], Json(first.toStdString()));
    QCOMPARE(stopsRuns(_env->server).back()["all_orders"].size(), 2u);
  }

  void multiOrderSetUpAndStops() {
    Json twice = stopsOrder(7401);
    // This order has no delivery coordinates of its own. They have to come from the address, which
    // is JSON inside a text, with the latitude as a number and the longitude as a text.
    Json textAddress = stopsOrder(7402);
    textAddress.erase("delivery_lat");
    textAddress.erase("delivery_lng");
    textAddress["deliveryAddress"] = R"({"lat": 51.9, "lng": "4.47"})";
    Json nowhere{{"order_id", 7403}};
    StopsScreen screen(Json{{"order_id", "multi_1"},
                            {"batch_orders", Json::array({twice, textAddress, twice, nowhere})}});
    NavigationModalState& s = screen.state;
    s._initializeMultiOrderModeSync();
    QCOMPARE(s._currentPhase, NavigationPhase::multiOrderPickups);
    QCOMPARE(s._allOrders.size(), 4u);
    // Order 7401 is handed over twice: it stays twice in the list of orders but gives one stop, so
    // four orders make three stops. An order without coordinates still gets a stop, at (0, 0),
    // which keeps the later indices in place.
    QCOMPARE(s._pickupLocations.size(), 3u);
    QCOMPARE(s._deliveryLocations[1], (LatLng{51.9, 4.47}));
    QCOMPARE(s._deliveryLocations[2], (LatLng{0, 0}));

    // The other way into multi-order mode: the handed order leads the list and its additional
    // orders follow, 1 + 2 = 3.
    StopsScreen added(Json{{"order_id", 7401},
                           {"additional_orders", Json::array({stopsOrder(7402), nowhere})}});
    added.state._initializeMultiOrderModeSync();
    QCOMPARE(added.state._allOrders.size(), 3u);
    QCOMPARE((*added.state._allOrders[0])["order_id"], Json(7401));

    Json picked = stopsOrder(7401);
    picked["status"] = "picked_up";
    StopsScreen single(picked);
    single.state._initializeMultiOrderModeSync();
    QVERIFY(!single.state._isMultiOrderMode);
    QCOMPARE(single.state._currentPhase, NavigationPhase::toDelivery);
  }

  // Only a handed delivery phase is taken over. With toPickup the phase, the started flag and the
  // restored flag all stay as they were.
  void preLoadedDeliveryPhase_data() {
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("applies");
    QTest::newRow("to delivery") << "NavigationPhase.toDelivery" << true;
    QTest::newRow("to pickup") << "NavigationPhase.toPickup" << false;
  }
  void preLoadedDeliveryPhase() {
    QFETCH(QString, phase);
    QFETCH(bool, applies);
    Json handed = stopsOrder(7401);
    handed["navigation_phase"] = phase.toStdString();
    StopsScreen screen(handed);
    screen.state._checkPreLoadedNavigationState();
    QCOMPARE(screen.state._currentPhase == NavigationPhase::toDelivery, applies);
    QCOMPARE(screen.state._navigationStarted, applies);
    QCOMPARE(screen.state._restoredFromDatabase, applies);
  }

  // A session is cleared when neither a local session nor a record of this same order speaks
  // against it. Doubt keeps it: a check that is late or fails clears nothing. A status of picked
  // up, in whatever case it is written, and added orders also stop the clearing. A checkStatus or
  // delay of 0 means no fault.
  void clearing_data() {
    QTest::addColumn<QString>("localState");
    QTest::addColumn<QString>("backendRun");  // the driver's saved run's order_id, "" for none
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("added");
    QTest::addColumn<int>("checkDelayMs");
    QTest::addColumn<int>("checkStatus");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("'{}' counts as none") << "{}" << "7402" << "accepted" << false << 0 << 0 << true;
    QTest::newRow("a local session is kept") << R"({"a":1})" << "7402" << "accepted" << false << 0
                                             << 0 << false;
    QTest::newRow("record of this order kept") << "" << "7401" << "accepted" << false << 0 << 0
                                               << false;
    QTest::newRow("slow check keeps") << "" << "7402" << "accepted" << false << 1500 << 0 << false;
    QTest::newRow("server fault keeps") << "" << "7402" << "accepted" << false << 0 << 500 << false;
    QTest::newRow("no record: fresh start") << "" << "" << "accepted" << false << 0 << 0 << true;
    QTest::newRow("Picked_Up clears nothing") << "" << "7402" << "Picked_Up" << false << 0 << 0
                                              << false;
    QTest::newRow("added orders clear nothing") << "" << "7402" << "accepted" << true << 0 << 0
                                                << false;
  }
  void clearing() {
    QFETCH(QString, localState);
    QFETCH(QString, backendRun);
    QFETCH(QString, status);
    QFETCH(bool, added);
    QFETCH(int, checkDelayMs);
    QFETCH(int, checkStatus);
    QFETCH(bool, cleared);
    PreferenceStore& p = PreferenceStore::instance();
    // An empty column leaves the key unset. What protects a session here is navigation_state
    // alone: quick_navigation_state is stored in each row below and is still removed in the rows
    // that clear.
    if (!localState.isEmpty()) (void)p.setString("navigation_state", localState);
    (void)p.setString("quick_navigation_state", R"({"current_order_id": 7402})");
    (void)p.setString("multi_order_session_id", "multi_1_2001");
    if (!backendRun.isEmpty()) {
      _env->server.server().withState([&backendRun](devserver::DevState& state) {
        state.movexaNavigationSessions[2001] = {Json{{"order_id", backendRun.toStdString()}}};
      });
    }
    if (checkDelayMs || checkStatus) {
      _env->server.server().setFault("/api/navigation/active/:driver",
                                     {.status = checkStatus, .delayMs = checkDelayMs});
    }
    Json handed = stopsOrder(7401);
    handed["status"] = status.toStdString();
    if (added) handed["additional_orders"] = Json::array({stopsOrder(7402)});
    StopsScreen screen(handed);
    // The row with a slow check answers after 1500 ms, far past these 400 ms, so it ends by
    // timeout without making the test long.
    screen.state._sessionCheckTimeoutMs = 400;
    // The points serve as a marker: a clearing also empties the screen's own route, so their
    // presence later tells whether it took place.
    screen.state._routePoints = sessionLine(5);
    waitForTask(screen.state._checkAndClearSessionsIfNeeded(Json(7401)));
    // The server's records may go after the awaited task has ended, hence the polling. The
    // preferences and the route must be settled by the time the task ends, so those are compared
    // directly.
    if (cleared) QTRY_VERIFY(stopsRuns(_env->server).empty());
    QCOMPARE(p.containsKey("quick_navigation_state"), !cleared);
    QCOMPARE(p.containsKey("multi_order_session_id"), !cleared);
    QCOMPARE(screen.state._routePoints.empty(), cleared);
    if (!cleared) {
      // Gives a wrongly sent clearing time to arrive. After that the server must still hold what
      // the row put there: one run, or none when the row had none.
      QTest::qWait(50);
      QCOMPARE(stopsRuns(_env->server).empty(), backendRun.isEmpty());
    }
  }

  void clearingWaysInOrder() {
    (void)PreferenceStore::instance().setString("quick_navigation_state", "{}");
    // The order is clear-all-sessions, clear-all, clear-navigation, each tried when the one before
    // did not succeed. With clear-all failing as well, all three are sent.
    _env->server.server().setFault("/api/navigation/clear-all/:driver", {.status = 404});
    StopsScreen screen(stopsOrder(7401));
    waitForTask(screen.state._clearAllMultiOrderSessions());
    // Polling the last way is enough. Once its request has been counted the two before it have
    // been sent, so their counts can be compared at once.
    QTRY_COMPARE(_env->server.server().requestCount("/api/movexa/clear-navigation/:driver"), 1);
    QCOMPARE(_env->server.server().requestCount("/api/navigation/clear-all-sessions/:driver"), 1);
    QCOMPARE(_env->server.server().requestCount("/api/navigation/clear-all/:driver"), 1);
    QVERIFY(!PreferenceStore::instance().containsKey("quick_navigation_state"));

    // The second way answers: the third is not sent.
    _env->server.server().clearFaults();
    StopsScreen again(stopsOrder(7401));
    waitForTask(again.state._clearDatabaseSessionsAsync());
    // The counts run on from the first half: clear-all goes from 1 to 2, while clear-navigation
    // stays at 1.
    QCOMPARE(_env->server.server().requestCount("/api/navigation/clear-all/:driver"), 2);
    QCOMPARE(_env->server.server().requestCount("/api/movexa/clear-navigation/:driver"), 1);
  }

  void batchClearingKeepsTheBatchButNotItsMode() {
    const Json batch{{"order_id", "multi_1718000000000"},
                     {"batch_orders", Json::array({stopsOrder(7401), stopsOrder(7402), stopsOrder(7402)})}};
    StopsScreen screen(batch);
    screen.state._initializeMultiOrderModeSync();
    // The id of a batch is a text, unlike the number of a single order. The clearing resets the
    // mode but leaves the handed orders, including the repeated 7402, so the count stays 3.
    waitForTask(screen.state._checkAndClearSessionsIfNeeded(Json("multi_1718000000000")));
    QCOMPARE(screen.state._allOrders.size(), 3u);
    QVERIFY(!screen.state._isMultiOrderMode);
  }

  // A clearing that ends after the start began its restore leaves the restored run alone.
  void clearingAfterRestoreKeepsTheRun() {
    StopsScreen screen(stopsOrder(7401));
    screen.state._routePoints = sessionLine(3);
    screen.state._isMultiOrderMode = true;
    // This flag separates the two outcomes: the stored copy is removed either way, but the route
    // and the mode on the screen are no longer touched once the restore has begun.
    screen.state._startupRestoreBegun = true;
    (void)PreferenceStore::instance().setString("quick_navigation_state", "{}");
    waitForTask(screen.state._checkAndClearSessionsIfNeeded(Json(7401)));
    QVERIFY(!PreferenceStore::instance().containsKey("quick_navigation_state"));
    QCOMPARE(screen.state._routePoints.size(), 3u);
    QVERIFY(screen.state._isMultiOrderMode);
  }

  void scanSheetReopensOnce() {
    StopsScreen screen(stopsOrder(7401));
    NavigationModalState& s = screen.state;
    s._currentPhase = NavigationPhase::atPickup;
    // A scan phase with its start time set is what an unfinished scan looks like after a restore,
    // so the sheet opens without a tap.
    s._scanPhase = QStringLiteral("loading");
    s._loadingStartTime = Clock::now();
    s._restoreActiveScanSheetIfNeeded();
    QTRY_VERIFY(s._isPickupSheetOpen);
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    SideSheetRoute::openSheets().front()->closeWith(Json(nullptr));
    QTRY_VERIFY(!s._isPickupSheetOpen);
    // The state still describes an unfinished scan, so the call would open the sheet again if it
    // did not remember the first time. The wait gives a wrong reopening time to show.
    s._restoreActiveScanSheetIfNeeded();
    QTest::qWait(50);
    QVERIFY(!s._isPickupSheetOpen);
  }

  void completionPlaysOnceHapticsEveryTime() {
    StopsScreen screen(stopsOrder(7401));
    QVariantAnimation* completion = screen.state._completionController;
    // Shortens the run so that its end comes quickly. The animation stays at progress 1.0
    // afterwards, which is how the second call finds it already played.
    completion->setDuration(40);
    QSignalSpy haptics(&QuillonHaptics::instance(), &QuillonHaptics::requested);
    screen.state._triggerCompletionAnimation();
    QTRY_COMPARE(completion->state(), QAbstractAnimation::Stopped);
    QCOMPARE(NavigationModalState::progressOf(completion), 1.0);
    QTRY_COMPARE(haptics.size(), 3);
    screen.state._triggerCompletionAnimation();
    // Checked without polling: a restarted animation would be running at this point.
    QCOMPARE(completion->state(), QAbstractAnimation::Stopped);
    QTRY_COMPARE(haptics.size(), 6);
    // Each call asks for three haptics, so indices 3 to 5 belong to the second call, and its first
    // and last kinds are compared.
    QCOMPARE(haptics.at(3).at(0).value<QuillonHaptics::Kind>(), QuillonHaptics::Kind::HeavyImpact);
    QCOMPARE(haptics.at(5).at(0).value<QuillonHaptics::Kind>(), QuillonHaptics::Kind::LightImpact);
  }

 private:
  // Owns the server and the preferences. The screens are locals of the tests, so they are
  // destroyed before cleanup resets this.
  std::unique_ptr<NavigationEnvironment> _env;
};

TELLUMO_TEST_MAIN(TestNavigationSession)
#include "test_navigation_session.moc"
