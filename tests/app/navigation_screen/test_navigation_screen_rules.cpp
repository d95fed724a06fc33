// The navigation screen's rules as tables: titles and colours by phase, the instruction card's
// lines, which buttons show, the run's progress, stops grouped on the map, the waiting timer's
// free-time notices, which saved run belongs to the screen, and where a run of several orders
// starts.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "navigation_screen_metatypes.h"
#include "support/json_text.h"

using namespace tellumo::app;
using namespace tellumo::app::navscreen;
using tellumo::Json;


namespace {

// The text must be valid JSON. Ids in the tables therefore carry their own quotes where they are
// text: bare 17 is a number, while 17 in double quotes is a string.
Json rulesJson(const char* text) { return Json::parse(text); }

// The text must hold an array. Each entry becomes a record of its own, in the array's order, which
// matters because the rules answer with positions in this list.
OrderList rulesOrders(const char* text) {
  OrderList out;
  for (const Json& entry : Json::parse(text)) out.push_back(std::make_shared<Json>(entry));
  return out;
}

}  // namespace

// The rules are plain functions of their arguments, so these cases need no screen, server or
// clock. A data method lists inputs and expected results, and the method of the same name makes
// one call per row. JSON travels through the tables as text and is parsed just before the call.
class TestNavigationScreenRules final : public QObject {
  Q_OBJECT

 private slots:
  void titles_data() {
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("pickups");
    QTest::addColumn<int>("deliveries");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("color");
    QTest::addRow("to pickup") << NavigationPhase::toPickup << false << 0 << 0
                               << "🧭 Navigate to Pickup" << kPickupBlue;
    QTest::addRow("at pickup") << NavigationPhase::atPickup << false << 0 << 0
                               << "📦 At Pickup Location" << kAtPickupAmber;
    QTest::addRow("to delivery") << NavigationPhase::toDelivery << false << 0 << 0
                                 << "🚛 Navigate to Delivery" << kDeliveryGreen;
    QTest::addRow("completed") << NavigationPhase::completed << false << 0 << 0
                               << "✅ Delivery Completed" << kDeliveryGreen;
    // Indexes count from zero and titles from one: index 1 of three reads as 2 of 3.
    QTest::addRow("pickups, one-based") << NavigationPhase::multiOrderPickups << true << 3 << 3
                                        << "📦 Pickup 2 of 3" << kPickupBlue;
    // With no positions the title drops its count, which would otherwise read 2 of 0.
    QTest::addRow("pickups without positions") << NavigationPhase::multiOrderPickups << true << 0
                                               << 0 << "📦 Navigate to Pickup" << kPickupBlue;
    // The phase alone does not bring the count; the screen must also be in a run of several
    // orders.
    QTest::addRow("pickups outside a run") << NavigationPhase::multiOrderPickups << false << 3
                                           << 3 << "📦 Navigate to Pickup" << kPickupBlue;
    // The total comes from the deliveries, here 2, and not from the three pickups of the same row.
    QTest::addRow("deliveries") << NavigationPhase::multiOrderDeliveries << true << 3 << 2
                                << "🚛 Delivery 2 of 2" << kDeliveryGreen;
    QTest::addRow("deliveries without positions")
        << NavigationPhase::multiOrderDeliveries << true << 0 << 0 << "🚛 Navigate to Delivery"
        << kDeliveryGreen;
  }
  void titles() {
    QFETCH(NavigationPhase, phase);
    QFETCH(bool, multi);
    QFETCH(int, pickups);
    QFETCH(int, deliveries);
    QFETCH(QString, title);
    QFETCH(QColor, color);
    // Both indexes are fixed at 1, so the rows vary only the totals. The colour on the next line
    // depends on the phase alone.
    QCOMPARE(phaseTitle({phase, multi, 1, pickups, 1, deliveries}), title);
    QCOMPARE(phaseColor(phase), color);
  }

  void headlines_data() {
    QTest::addColumn<bool>("scanner");
    QTest::addColumn<bool>("navigating");
    QTest::addColumn<QString>("scanPhase");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("subline");
    // An open scanner comes first: this row is also navigating and loading, and would otherwise
    // read like the check-out row.
    QTest::addRow("scanner open") << true << true << "loading" << "Scan business QR now"
                                  << "Confirm current stop in one scan";
    QTest::addRow("check-in due") << false << true << "waiting" << "Scan check-in at stop"
                                  << "Then loading timer starts";
    QTest::addRow("check-out due") << false << true << "loading" << "Scan check-out at stop"
                                   << "Then continue to the next stop";
    QTest::addRow("done") << false << true << "done" << "Follow next instruction"
                          << "Stay on route";
    // The scan phase is waiting here too, but before the start it has no say, so there is no
    // request to check in.
    QTest::addRow("not started") << false << false << "waiting" << "Start navigation"
                                 << "Drive to the next stop";
  }
  // The scan phase is passed as text, the same words that the saved records hold.
  void headlines() {
    QFETCH(bool, scanner);
    QFETCH(bool, navigating);
    QFETCH(QString, scanPhase);
    const Headline line = instructionHeadline(scanner, navigating, scanPhase);
    QTEST(line.headline, "headline");
    QTEST(line.subline, "subline");
  }

  // Which buttons show: the letters stand for arrival (A, R when it resumes, D when it reports
  // a delivery), Resume Scan (S), the delivery sheet (O), Go! (G), Navigating (N), the location
  // (L) and map-app (M) buttons of the top bar.
  void buttons_data() {
    // Each row names the flags that are on and the exact set of buttons that follows, so a button
    // too many fails a row just as a missing one does.
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("scanPhase");
    QTest::addColumn<QString>("shown");
    // Flags: s started, a arrived button, c security code, x scanner, p pickup sheet,
    // d delivery sheet, w waiting started.
    QTest::addRow("before Go!") << NavigationPhase::toPickup << false << "" << "waiting" << "GL";
    QTest::addRow("navigating") << NavigationPhase::toPickup << false << "s" << "waiting"
                                << "NLM";
    // The arrival button takes the place of Navigating, while the two buttons of the top bar stay.
    QTest::addRow("arrived at a pickup")
        << NavigationPhase::toPickup << false << "sa" << "waiting" << "ALM";
    // Waiting has already started at this pickup, so the arrival button resumes it instead of
    // beginning again.
    QTest::addRow("arrival again after waiting")
        << NavigationPhase::atPickup << false << "saw" << "waiting" << "ARLM";
    QTest::addRow("delivery arrival") << NavigationPhase::toDelivery << false << "sa"
                                      << "waiting" << "ADLM";
    QTest::addRow("run delivery arrival")
        << NavigationPhase::multiOrderDeliveries << true << "sa" << "waiting" << "ADLM";
    // The phase is one of deliveries, but outside a run of several orders it does not count as a
    // delivery arrival, so D is missing.
    QTest::addRow("deliveries outside a run report at a pickup")
        << NavigationPhase::multiOrderDeliveries << false << "sa" << "waiting" << "ALM";
    // The scan can be resumed because loading is under way and no sheet covers it. The delivery
    // sheet can be opened because the stop is a delivery where waiting has started.
    QTest::addRow("unloading, every sheet closed")
        << NavigationPhase::toDelivery << false << "sw" << "loading" << "SONLM";
    QTest::addRow("unloading, delivery sheet open")
        << NavigationPhase::toDelivery << false << "swd" << "loading" << "NLM";
    // An open pickup sheet holds back Resume Scan just as an open delivery sheet does. At a pickup
    // there is no delivery sheet to offer.
    QTest::addRow("loading at the pickup, sheet open")
        << NavigationPhase::atPickup << false << "swp" << "loading" << "NLM";
    // The scanner clears the panel's buttons and the location button; the map-app button stays,
    // since the run has started.
    QTest::addRow("scanner open") << NavigationPhase::atPickup << false << "swx" << "loading"
                                  << "M";
    // The code panel hides Navigating although the run has started, but leaves both buttons of the
    // top bar.
    QTest::addRow("security code") << NavigationPhase::atPickup << false << "sc" << "waiting"
                                   << "LM";
    QTest::addRow("completed") << NavigationPhase::completed << false << "" << "waiting" << "L";
    // The scan phase is still waiting, so there is no scan to resume, yet the delivery sheet can
    // already be opened.
    QTest::addRow("waiting at a delivery, sheet closed")
        << NavigationPhase::toDelivery << false << "sw" << "waiting" << "ONLM";
  }
  void buttons() {
    QFETCH(NavigationPhase, phase);
    QFETCH(bool, multi);
    QFETCH(QString, flags);
    QFETCH(QString, scanPhase);
    QFETCH(QString, shown);
    // The values are filled in by position, so their order must match the fields of the input
    // struct. Most of them are bools, and two in the wrong order would still compile.
    const PanelButtons b = panelButtons(
        {phase, multi, flags.contains('s'), flags.contains('a'), flags.contains('c'),
         flags.contains('x'), flags.contains('p'), flags.contains('d'), flags.contains('w'),
         scanPhase});
    // Letters are added in the fixed order A R D S O G N L M, and the expected strings must be
    // written in that order.
    QString got;
    if (b.arrival) got += 'A';
    // The resuming and delivery marks are read only when the arrival button shows, so their values
    // without it are left open.
    if (b.arrival && b.arrivalResumes) got += 'R';
    if (b.arrival && b.arrivalAtDelivery) got += 'D';
    if (b.resumeScan) got += 'S';
    if (b.openDeliverySheet) got += 'O';
    if (b.go) got += 'G';
    if (b.navigating) got += 'N';
    if (b.locationButton) got += 'L';
    if (b.mapAppButton) got += 'M';
    QCOMPARE(got, shown);
  }

  void metrics() {
    // An unset distance or time is treated like the loading marker: no pill is shown for it.
    QVERIFY(!showsMetric(QString()));
    QVERIFY(!showsMetric(QStringLiteral("Loading...")));
    // A translated marker is a figure: the restores keep the untranslated one for "unknown".
    QVERIFY(showsMetric(QStringLiteral("Laden...")));
    QVERIFY(showsMetric(QStringLiteral("12.4 km")));
  }

  void progress_data() {
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<int>("pickups");
    QTest::addColumn<int>("pickupIndex");
    QTest::addColumn<int>("deliveryIndex");
    QTest::addColumn<int>("orders");
    QTest::addColumn<double>("value");
    // Steps are the pickups plus the orders to deliver, here 3 + 3 = 6. At index 1 one pickup is
    // done, which gives 1/6.
    QTest::addRow("second pickup of three") << NavigationPhase::multiOrderPickups << 3 << 1 << 0
                                            << 3 << 1.0 / 6;
    // Three pickups and one delivery are done, so the bar stands at 4/6.
    QTest::addRow("second delivery of three")
        << NavigationPhase::multiOrderDeliveries << 3 << 3 << 1 << 3 << 4.0 / 6;
    QTest::addRow("completed") << NavigationPhase::completed << 3 << 3 << 3 << 3 << 1.0;
    // Outside the phases of a run the bar stays at zero, even though the indexes would count for
    // something.
    QTest::addRow("another phase") << NavigationPhase::toDelivery << 3 << 3 << 2 << 3 << 0.0;
    // With no pickups and no orders there are 0 steps, and the result is 0 instead of a division
    // by zero.
    QTest::addRow("no records") << NavigationPhase::multiOrderPickups << 0 << 2 << 0 << 0 << 0.0;
    // 4 + 4 done steps of 4 + 2 would be more than the whole, so the value is capped at 1.
    QTest::addRow("past the end is full")
        << NavigationPhase::multiOrderDeliveries << 4 << 4 << 4 << 2 << 1.0;
  }
  void progress() {
    QFETCH(NavigationPhase, phase);
    QFETCH(int, pickups);
    QFETCH(int, pickupIndex);
    QFETCH(int, deliveryIndex);
    QFETCH(int, orders);
    QFETCH(double, value);
    QCOMPARE(progressValue(phase, pickups, pickupIndex, deliveryIndex, orders), value);
  }

  void stopMarkers() {
    // Two orders fetched at one place share a 32-point triangle with a count; the stop at the
    // current index is reached (green), the ones ahead amber.
    const LatLng shared{52.380201, 4.871104};
    // Rounded to five decimals both points read 52.38020, 4.87110, and that text is the key that
    // joins them into one marker.
    const LatLng nearby{52.380204, 4.871102};  // the same five decimals
    StopMarkerInput input;
    input.multiOrderMode = true;
    input.pickups = {shared, nearby, {52.3668, 4.9179}};
    // The third delivery, at 0, 0, counts as an unknown position and gets no marker.
    input.deliveries = {{52.36, 4.87}, {52.37, 4.88}, {0, 0}};
    // The current index falls on the second of the two joined pickups, and that is enough to turn
    // their shared marker green.
    input.pickupIndex = 1;
    input.deliveryIndex = 0;
    const std::vector<StopMarkerSpec> specs = stopMarkerSpecs(input);
    // Six stops give four markers: three pickups become two, and three deliveries become two.
    QCOMPARE(specs.size(), std::size_t(4));
    QVERIFY(specs[0].pickup);
    QCOMPARE(specs[0].count, 2);
    QCOMPARE(specs[0].size, 32.0);
    QCOMPARE(specs[0].color, kStopGreen);
    QCOMPARE(specs[0].key, QStringLiteral("pickup:52.38020,4.87110"));
    QCOMPARE(specs[1].size, 26.0);
    QCOMPARE(specs[1].color, kStopAmber);
    QVERIFY(!specs[2].pickup);
    QCOMPARE(specs[2].size, 22.0);
    // Deliveries use two greens: the light one for the stop at the current index, the plain one
    // for the stop still ahead.
    QCOMPARE(specs[2].color, kStopLightGreen);
    QCOMPARE(specs[3].color, kStopGreen);
    // One order: an amber triangle and a green square; unknown positions draw nothing.
    StopMarkerInput single;
    // Only the pickup is set. The delivery keeps its default, an unknown position, so one marker
    // is left.
    single.pickup = {52.38, 4.87};
    const std::vector<StopMarkerSpec> one = stopMarkerSpecs(single);
    QCOMPARE(one.size(), std::size_t(1));
    QCOMPARE(one[0].color, kStopAmber);
    QCOMPARE(one[0].size, 26.0);
  }

  void freeTime_data() {
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("freeMinutes");
    QTest::addColumn<bool>("warningShown");
    QTest::addColumn<bool>("expiredShown");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("expired");
    QTest::addRow("599 s of 15 min") << 599 << 15 << false << false << false << false;
    // Free time is 15 * 60 = 900 s, and the warning falls due 300 s before its end, at exactly 600
    // s.
    QTest::addRow("600 s: five minutes left") << 600 << 15 << false << false << true << false;
    // The shown flag, not the clock, keeps the warning from coming again at each tick between 600
    // and 899 s.
    QTest::addRow("warning given once") << 601 << 15 << true << false << false << false;
    QTest::addRow("899 s") << 899 << 15 << true << false << false << false;
    // The limit belongs to the charged side: the notice comes at 900 s itself, not one second
    // later.
    QTest::addRow("900 s: free time over") << 900 << 15 << true << false << false << true;
    QTest::addRow("notice given once") << 960 << 15 << true << true << false << false;
    // The warning was never given, but after the end only the expiry is reported, so the driver
    // does not get two notices at once.
    QTest::addRow("resumed past the window") << 1200 << 15 << false << false << false << true;
    // With no free time the limit is 0 s, and the first tick has already passed it.
    QTest::addRow("no free time, first tick") << 1 << 0 << false << false << false << true;
    // Three minutes are shorter than the five-minute lead, so the warning is due from the first
    // tick, while the 180 free seconds still run.
    QTest::addRow("three free minutes, first tick")
        << 1 << 3 << false << false << true << false;
  }
  // The function only says what is due; the caller passes in the flags of what was shown before.
  void freeTime() {
    QFETCH(int, elapsed);
    QFETCH(int, freeMinutes);
    QFETCH(bool, warningShown);
    QFETCH(bool, expiredShown);
    const FreeTimeNotices notices =
        freeTimeNotices(elapsed, freeMinutes, warningShown, expiredShown);
    QTEST(notices.warning, "warning");
    QTEST(notices.expired, "expired");
  }

  // Two answers are checked for each session: whether it belongs to the screen, and whether the
  // match was made on the session's side as a run, which is what sessionOrders reports.
  void backendOwnership_data() {
    QTest::addColumn<QString>("navigation");
    QTest::addColumn<QString>("screenId");
    QTest::addColumn<bool>("screenMulti");
    QTest::addColumn<QString>("screenOrders");
    QTest::addColumn<bool>("belongs");
    QTest::addColumn<bool>("sessionOrders");
    QTest::addRow("text 17 for the number 17") << R"({"order_id":"17"})" << "17" << false << "[]"
                                               << true << false;
    QTest::addRow("another order") << R"({"order_id":"18"})" << "17" << false << "[]" << false
                                   << false;
    // An entry of the list may carry its id under order_id or id; 17 is found here under id.
    QTest::addRow("a batch listing the order")
        << R"({"order_id":"multi_1","all_orders":[{"order_id":16},{"id":17}]})" << "17" << false
        << "[]" << true << true;
    // Ids within the list are compared as values, so the text 17 does not match the number,
    // although a session's own id would.
    QTest::addRow("a batch listing the order's text")
        << R"({"order_id":"multi_1","all_orders":[{"order_id":"17"}]})" << "17" << false << "[]"
        << false << false;
    // The list is empty, so the match rests on the run's id being the screen's own.
    QTest::addRow("the run's own id") << R"({"order_id":"multi_1","is_multi_order_mode":true,)"
                                         R"("all_orders":[]})"
                                      << R"("multi_1")" << true << "[]" << true << true;
    // Here the screen holds the run and the session a single order. It belongs because 7002 is
    // among the screen's orders, but it brings no list of its own.
    QTest::addRow("a session of one of the run's orders")
        << R"({"order_id":7002})" << R"("multi_9")" << true
        << R"([{"order_id":7001},{"order_id":7002}])" << true << false;
    // A pickup index alone hints at a run, but without an order list the session is judged like
    // that of a single order, by its id as text.
    QTest::addRow("multi keys without orders fall through to the text")
        << R"({"order_id":"17","current_pickup_index":0,"all_orders":null})" << "17" << false
        << "[]" << true << false;
  }
  void backendOwnership() {
    QFETCH(QString, navigation);
    QFETCH(QString, screenId);
    QFETCH(bool, screenMulti);
    QFETCH(QString, screenOrders);
    // The screen's id is parsed as JSON so that a row can choose between number and text; the run
    // ids need the extra quotes for the same reason.
    const SessionOwnership owned = backendSessionOwnership(
        rulesJson(navigation.toUtf8()), rulesJson(screenId.toUtf8()), screenMulti,
        rulesOrders(screenOrders.toUtf8()));
    QTEST(owned.belongs, "belongs");
    QTEST(owned.sessionOrders, "sessionOrders");
  }

  void localOwnership_data() {
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("screenId");
    QTest::addColumn<bool>("belongs");
    QTest::addRow("the same number") << R"({"current_order_id":17})" << "17" << true;
    QTest::addRow("the number 17 for the text 17") << R"({"current_order_id":17})"
                                                   << R"("17")" << false;
    QTest::addRow("another order") << R"({"current_order_id":17})" << "18" << false;
    // For a run the order list decides: 18 is found there under id, although the copy's current
    // order is 99.
    QTest::addRow("a run listing the order")
        << R"({"is_multi_order_mode":true,"current_order_id":99,"all_orders":[{"id":18}]})"
        << "18" << true;
    // The reverse case: the current order matches, but the list does not hold it, so the copy
    // belongs to another screen.
    QTest::addRow("a run not listing it, whatever its current order")
        << R"({"is_multi_order_mode":true,"current_order_id":18,"all_orders":[{"id":19}]})"
        << "18" << false;
    // A copy that is valid JSON but not an object is refused instead of being read.
    QTest::addRow("no copy of a map") << "[]" << "18" << false;
  }
  void localOwnership() {
    QFETCH(QString, copy);
    QFETCH(QString, screenId);
    QTEST(localCopyBelongs(rulesJson(copy.toUtf8()), rulesJson(screenId.toUtf8())), "belongs");
  }

  // An index is the position of the first stop still to do, which is also the number of finished
  // stops in front of it.
  void firstPendingStop_data() {
    QTest::addColumn<QString>("orders");
    QTest::addColumn<int>("pickupIndex");
    QTest::addColumn<int>("deliveryIndex");
    QTest::addRow("nothing fetched") << R"([{"id":1,"status":"accepted"},{"id":2}])" << 0 << 0;
    // The search stops at the first order still open, so the second one, already picked up, does
    // not move the index past it.
    QTest::addRow("a picked-up order behind an open one")
        << R"([{"id":1,"status":"accepted"},{"id":2,"status":"picked_up"}])" << 0 << 0;
    // The status is compared without regard to case. Being picked up moves the pickup index but
    // not the delivery index.
    QTest::addRow("picked up first") << R"([{"id":1,"status":"Picked_Up"},{"id":2}])" << 1 << 0;
    // A delivered order counts as fetched too, so both pickups are done and one delivery is.
    QTest::addRow("all fetched, the first delivered")
        << R"([{"id":1,"status":"delivered"},{"id":2,"status":"picked_up"}])" << 2 << 1;
    // The run's own entry and the second 1 are dropped before counting. The stops are then 1 and
    // 3, and with 1 delivered both indexes point at position 1.
    QTest::addRow("the run's own map and a repeat are no stops")
        << R"([{"order_id":"multi_5"},{"id":1,"status":"delivered"},{"id":1},{"id":3}])" << 1
        << 1;
    // Nothing is left to do, so both indexes equal the number of orders, one past the last
    // position.
    QTest::addRow("everything delivered")
        << R"([{"id":1,"status":"delivered"},{"id":2,"status":"delivered"}])" << 2 << 2;
  }
  void firstPendingStop() {
    QFETCH(QString, orders);
    const PendingStops pending = firstPendingStops(rulesOrders(orders.toUtf8()));
    QTEST(pending.pickupIndex, "pickupIndex");
    QTEST(pending.deliveryIndex, "deliveryIndex");
  }

  // The run moves on past orders fetched or delivered before, at every later stop too.
  void nextPendingStopFrom_data() {
    // The search starts at from, and that position itself may be the answer. For a pickup, orders
    // picked up or delivered are passed over; for a delivery, only the delivered ones.
    QTest::addColumn<QString>("orders");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("pickup");
    QTest::addColumn<int>("next");
    // Shared by three rows: the order in the middle is delivered, so from position 1 the next stop
    // is 2 for pickups and deliveries alike.
    const char* middleDone = R"([{"id":1},{"id":2,"status":"delivered"},{"id":3}])";
    QTest::addRow("delivery after a delivered one") << middleDone << 1 << false << 2;
    QTest::addRow("pickup after a delivered one") << middleDone << 1 << true << 2;
    QTest::addRow("pickup after a picked-up one")
        << R"([{"id":1},{"id":2,"status":"picked_up"},{"id":3}])" << 1 << true << 2;
    // The same status that ends a pickup leaves the delivery open, so the search stays at position
    // 1.
    QTest::addRow("a picked-up order is still to deliver")
        << R"([{"id":1},{"id":2,"status":"picked_up"}])" << 1 << false << 1;
    // Both remaining orders are delivered, one of them written in capitals, so the answer is 3,
    // the length of the list.
    QTest::addRow("only delivered ones left")
        << R"([{"id":1},{"id":2,"status":"delivered"},{"id":3,"status":"DELIVERED"}])" << 1
        << false << 3;
    // A start beyond the list is brought back to its length: 5 becomes 3, the value that also
    // means no stop is left.
    QTest::addRow("past the end") << middleDone << 5 << false << 3;
  }
  void nextPendingStopFrom() {
    QFETCH(QString, orders);
    QFETCH(int, from);
    QFETCH(bool, pickup);
    QTEST(nextPendingStop(rulesOrders(orders.toUtf8()), from, pickup), "next");
  }

  void recordTimes_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addRow("local with milliseconds") << R"("2026-03-01T14:05:09.123")"
                                             << "2026-03-01T14:05:09.123";
    // Digits beyond the milliseconds do not make the time unreadable; .123456 comes out as .123.
    QTest::addRow("microseconds") << R"("2026-03-01T14:05:09.123456")" << "2026-03-01T14:05:09.123";
    // The Z survives the round trip, so a UTC time stays UTC and is not turned into local time.
    QTest::addRow("utc") << R"("2026-03-01T14:05:09.500Z")" << "2026-03-01T14:05:09.500Z";
    QTest::addRow("no fraction") << R"("2026-03-01T14:05:09")" << "2026-03-01T14:05:09.000";
    QTest::addRow("not a time") << R"("yesterday")" << "";
    // A bare number is refused, not taken as seconds since 1970: times must come as text.
    QTest::addRow("a number") << "1700000000" << "";
  }
  void recordTimes() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const std::optional<QDateTime> time = parseRecordTime(rulesJson(value.toUtf8()));
    // An empty expectation stands for no time at all, so this line checks the failing rows and the
    // next one compares the text of those that were read.
    QCOMPARE(time.has_value(), !expected.isEmpty());
    if (time) QCOMPARE(time->toString(Qt::ISODateWithMs), expected);
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenRules)
#include "test_navigation_screen_rules.moc"
