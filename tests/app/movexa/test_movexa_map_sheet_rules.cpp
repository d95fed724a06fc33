// The Map tab's filter sheet geometry and drag, the route card's address cut, the cluster radius,
// the clustering of orders and the tap rule of a single order's marker, as tables.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_maps_page/map_cluster_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_rules.h"
#include "modules/movexa/pages/movexa_maps_page/order_marker_rules.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo::app;
using namespace tellumo::app::movexamap;
using tellumo::Json;

namespace {

Json sheetRulesJson(const char* text) { return tellumo::parseJsonValue(text); }

// An order at `metres` north of a fixed point, and the reader of its position.
Json sheetRulesOrderAt(int id, double metresNorth) {
  // The divisor is the length in metres of one degree on a sphere of radius 6378137 m. The
  // longitude is the same for each order, so two of them lie apart by the difference of their
  // `metresNorth`: 499 becomes about 0.00448 degrees.
  return Json{{"id", id}, {"lat", 52.0 + metresNorth / 111319.49}, {"lng", 4.9}};
}

// Passed to clusterOrders as the way to get a position. An order without coordinates would land at
// 0, 0.
LatLng sheetRulesPickup(const Json& order) {
  return {order.value("lat", 0.0), order.value("lng", 0.0)};
}

// clusterOrders answers with indexes into `orders`; they are turned into ids here so that the
// tables can name the orders. The order of the clusters and of their members is kept, so a
// comparison fails on a changed order too.
QList<QList<int>> sheetRulesClusters(const Json& orders, double zoom) {
  QList<QList<int>> out;
  for (const auto& cluster : clusterOrders(orders, sheetRulesPickup, zoom)) {
    QList<int> ids;
    for (int index : cluster) ids << orders[index].value("id", 0);
    out << ids;
  }
  return out;
}

}  // namespace

// Qt Test runs each slot once for each row of the `_data` slot of the same name, and QTEST
// compares with that row's column. Slots without a `_data` partner run once. They must stay
// private slots, or the runner does not find them.
class TestMovexaMapSheetRules final : public QObject {
  Q_OBJECT

 private slots:
  void geometry_data() {
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("inset");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("threshold");
    // The open height is 0.52 of the screen (900 gives 468) and the threshold 0.24 of it (216).
    // The closed height is a fixed 130.
    QTest::addRow("900 high") << 900.0 << 0.0 << 130.0 << 468.0 << 216.0;
    // 130 + 34 = 164; the open height and the threshold take nothing from the inset.
    QTest::addRow("inset adds to closed") << 900.0 << 34.0 << 164.0 << 468.0 << 216.0;
    // 0.52 of 300 would be 156, so the lower limit of 200 takes over. The threshold has no such
    // limit and stays at 0.24, which is 72.
    QTest::addRow("low window keeps 200 open") << 300.0 << 0.0 << 130.0 << 200.0 << 72.0;
    QTest::addRow("tall window") << 2000.0 << 0.0 << 130.0 << 1040.0 << 480.0;
  }
  void geometry() {
    QFETCH(double, screen);
    QFETCH(double, inset);
    const SheetGeometry g = sheetGeometry(screen, inset);
    // Doubles are compared with a relative tolerance, so a product such as 0.52 * 900 need not hit
    // 468 to the last bit.
    QTEST(g.min, "min");
    QTEST(g.max, "max");
    QTEST(g.threshold, "threshold");
  }

  void dragRelease_data() {
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<double>("snapped");
    // The comparison is strict: 216 itself still closes, 217 opens. Either way the sheet ends at
    // one of its two resting heights, never where it was let go.
    QTest::addRow("at the threshold closes") << 216.0 << false << 130.0;
    QTest::addRow("just above opens") << 217.0 << true << 468.0;
    QTest::addRow("fully open stays") << 468.0 << true << 468.0;
  }
  void dragRelease() {
    QFETCH(double, height);
    const SheetDrag end = sheetDragEnd(height, sheetGeometry(900, 0));
    QTEST(end.expanded, "expanded");
    QTEST(end.height, "snapped");
  }

  void dragFollowsWithinBounds() {
    const SheetGeometry g = sheetGeometry(900, 0);
    // Upwards past the open height, downwards past the closed one: both held at the ends.
    QCOMPARE(sheetDragUpdate(400, -200, g).height, 468.0);
    QCOMPARE(sheetDragUpdate(200, 300, g).height, 130.0);
    // A downward movement is positive and is subtracted: 200 - (-20) = 220. That is above 216, so
    // the sheet counts as expanded while still being dragged.
    const SheetDrag mid = sheetDragUpdate(200, -20, g);
    QCOMPARE(mid.height, 220.0);
    QVERIFY(mid.expanded);
    QCOMPARE(clampSheetHeight(110, g), 130.0);
    // 0.52 of 700 is 364, so 600 is held there.
    QCOMPARE(clampSheetHeight(600, sheetGeometry(700, 0)), 364.0);
  }

  void mapHeight_data() {
    QTest::addColumn<double>("sheet");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<double>("map");
    // Closed, the sheet lies over a map of full height. Open, the map gets screen - sheet + 40:
    // 900 - 468 + 40 = 472.
    QTest::addRow("closed: whole tab") << 130.0 << false << 900.0;
    QTest::addRow("open: overlap of 40") << 468.0 << true << 472.0;
    // The sheet's height is first raised to the closed 130: 900 - 130 + 40 = 810.
    QTest::addRow("sheet below closed height") << 50.0 << true << 810.0;
    // The upper limit is three quarters of the screen, not the open height: 900 - 675 + 40 = 265.
    QTest::addRow("sheet above three quarters") << 800.0 << true << 265.0;
  }
  void mapHeight() {
    QFETCH(double, sheet);
    QFETCH(bool, expanded);
    QTEST(mapHeightAboveSheet(900, sheet, expanded, 0), "map");
  }

  void priceBandsAreExclusive() {
    const auto bands = priceBands(QStringLiteral("Alle"));
    QCOMPARE(bands.size(), 4u);
    QCOMPARE(bands[0].label, QStringLiteral("Alle"));
    // "All" and "1k+" share the top bound only.
    QCOMPARE(bands[0].max, bands[3].max);
    // With equal upper bounds, only the lower bound tells these two bands apart, so a band must be
    // identified by both.
    QVERIFY(bands[0].min != bands[3].min);
  }

  void addressCut_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::addRow("35 whole") << 35 << 35;
    // The cut keeps 35 characters and adds three dots, so an address of 36 comes out longer than
    // it was, at 38.
    QTest::addRow("36 cut") << 36 << 38;
    QTest::addRow("short") << 3 << 3;
  }
  void addressCut() {
    QFETCH(int, length);
    const QString address(length, QLatin1Char('a'));
    const QString shown = routeCardAddress(address);
    QTEST(int(shown.size()), "shown");
    // For a short address `left(35)` is the whole text, so this check holds for each row.
    QCOMPARE(shown.startsWith(address.left(35)), true);
    if (length > 35) QVERIFY(shown.endsWith(QStringLiteral("...")));
  }

  void clusterRadius_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("metres");
    // The step belongs to the higher zoom: 16 has 50 m, 15.9 already 200 m.
    QTest::addRow("16") << 16.0 << 50.0;
    QTest::addRow("15.9") << 15.9 << 200.0;
    QTest::addRow("14") << 14.0 << 200.0;
    QTest::addRow("13") << 13.0 << 500.0;
    QTest::addRow("12") << 12.0 << 500.0;
    QTest::addRow("10") << 10.0 << 1000.0;
    QTest::addRow("9.5") << 9.5 << 2000.0;
  }
  void clusterRadius() {
    QFETCH(double, zoom);
    QTEST(clusterDistanceMetres(zoom), "metres");
  }

  void clustering_data() {
    QTest::addColumn<QList<double>>("north");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<QList<int>>>("clusters");
    QTest::addRow("500 m apart at 13: one")
        << QList<double>{0, 499} << 13.0 << QList<QList<int>>{{1, 2}};
    QTest::addRow("500 m apart at 14: two")
        << QList<double>{0, 499} << 14.0 << QList<QList<int>>{{1}, {2}};
    // Distances count from the seed, not from the cluster's middle.
    QTest::addRow("a line at 0, 150, 300")
        << QList<double>{0, 150, 300} << 14.0 << QList<QList<int>>{{1, 2}, {3}};
    // Order 1, at 300 m, seeds first and takes order 3, 150 m away. Order 2 is 300 m from that
    // seed, beyond the 200 m of zoom 14, and stays alone although order 3 is also 150 m from it.
    QTest::addRow("seed order kept")
        << QList<double>{300, 0, 150} << 14.0 << QList<QList<int>>{{1, 3}, {2}};
  }
  void clustering() {
    QFETCH(QList<double>, north);
    QFETCH(double, zoom);
    Json orders = Json::array();
    for (int i = 0; i < north.size(); ++i) orders.push_back(sheetRulesOrderAt(i + 1, north[i]));
    QTEST(sheetRulesClusters(orders, zoom), "clusters");
  }

  void onlyThirtyOrdersTakePart() {
    Json orders = Json::array();
    // Neighbours are 5000 m apart and the radius at zoom 13 is 500 m, so nothing merges and each
    // order that takes part gives one cluster. The 31st is missing from the result.
    for (int i = 0; i < 31; ++i) orders.push_back(sheetRulesOrderAt(i + 1, i * 5000.0));
    const auto clusters = sheetRulesClusters(orders, 13);
    QCOMPARE(clusters.size(), 30);
    QCOMPARE(clusters.last(), QList<int>{30});
    QVERIFY(clusterOrders(Json::array(), sheetRulesPickup, 13).empty());
  }

  void auctionLookup() {
    // One `order_id` is a string and the other a number; each is looked up below with the opposite
    // type, so ids must be compared as text.
    const Json merged = sheetRulesJson(R"([{"id":"a1","order_id":"7"},{"id":"a2","order_id":8}])");
    QCOMPARE(auctionForOrder(merged, Json(7))->value("id", ""), std::string("a1"));
    QCOMPARE(auctionForOrder(merged, Json("8"))->value("id", ""), std::string("a2"));
    // A null id matches no record, just like an unknown one.
    QVERIFY(!auctionForOrder(merged, Json()).has_value());
    QVERIFY(!auctionForOrder(merged, Json(9)).has_value());
  }

  void singleOrderTap_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("hasAuction");
    QTest::addColumn<int>("tap");
    const int auction = int(OrderTap::openAuction);
    const int sheet = int(OrderTap::openClusterSheet);
    const int deny = int(OrderTap::deny);
    QTest::addRow("available, no auction")
        << R"({"acceptance_status":"available"})" << false << sheet;
    QTest::addRow("available with auction")
        << R"({"acceptance_status":"available"})" << true << auction;
    QTest::addRow("accepted is denied") << R"({"acceptance_status":"accepted"})" << true << deny;
    QTest::addRow("picked up is denied") << R"({"acceptance_status":"picked_up"})" << false << deny;
    // An issue lifts the denial whether it is written as the number 1 or, in the next row, as
    // true. The auction then decides what opens.
    QTest::addRow("accepted emergency opens")
        << R"({"acceptance_status":"accepted","has_issue":1})" << false << sheet;
    QTest::addRow("issue emergency true")
        << R"({"acceptance_status":"picked_up","issue_emergency":true})" << true << auction;
    // Only has_issue and issue_emergency lift the denial.
    QTest::addRow("emergency flag alone")
        << R"({"acceptance_status":"accepted","emergency":1})" << false << deny;
    // An absent status takes the third argument of the call below.
    QTest::addRow("missing status is available") << R"({})" << false << sheet;
  }
  void singleOrderTap() {
    QFETCH(QString, order);
    QFETCH(bool, hasAuction);
    const Json record = sheetRulesJson(order.toUtf8().constData());
    // The namespace is needed here: inside the class the plain name means this slot, which hides
    // the function under test.
    QTEST(int(movexamap::singleOrderTap(record, hasAuction, QStringLiteral("available"))), "tap");
  }

  // Defined below the class, but declared among the private slots so that the runner sees both.
  void weightLabel_data();
  void weightLabel();

  void auctionLikeRecordCopiesTheOrder() {
    const Json order =
        sheetRulesJson(R"({"id":12,"total":40.5,"cart":[1],"address":"Dam 1","pickup":{"lat":1}})");
    // The pickup has no address, so the text given here fills `pickup_address`.
    const Json record = auctionLikeRecord(order, QStringLiteral("Pickup Location"));
    QCOMPARE(record.value("order_id", 0), 12);
    QCOMPARE(record.value("order_total", 0.0), 40.5);
    QCOMPARE(record.value("delivery_address", ""), std::string("Dam 1"));
    QCOMPARE(record.value("pickup_address", ""), std::string("Pickup Location"));
    QCOMPARE(record["order_cart"], sheetRulesJson("[1]"));
  }
};

void TestMovexaMapSheetRules::weightLabel_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<bool>("imperial");
  QTest::addColumn<QString>("label");
  QTest::addRow("2.5 t") << R"({"total_quantity":2.5,"quantity_unit":"t"})" << false << "2.5t";
  // A quantity may be text. Under one tonne the label changes to kilograms.
  QTest::addRow("0.5 t in kg") << R"({"total_quantity":"0.5","quantity_unit":"t"})" << false
                               << "500kg";
  // Without a unit, `total_quantity` is read as tonnes.
  QTest::addRow("1 t keeps a decimal") << R"({"total_quantity":1})" << false << "1.0t";
  // 1000 kg are about 2204.6 lb, shortened to thousands.
  QTest::addRow("1 t in pounds") << R"({"total_quantity":1,"quantity_unit":"t"})" << true
                                 << "2.2k lb";
  QTest::addRow("300 kg in pounds")
      << R"({"total_quantity":300,"quantity_unit":"kg"})" << true << "661.4lb";
  // The unit is trimmed and its case ignored before it is matched.
  QTest::addRow("grams under a kilo")
      << R"({"total_quantity":250,"quantity_unit":" G "})" << false << "250g";
  QTest::addRow("few grams as ounces")
      << R"({"total_quantity":20,"quantity_unit":"g"})" << true << "0.7oz";
  QTest::addRow("ounces to pounds")
      << R"({"total_quantity":32,"quantity_unit":"oz"})" << true << "2lb";
  QTest::addRow("unknown unit kept")
      << R"({"total_quantity":12,"quantity_unit":"Crates"})" << false << "12Crates";
  // A missing or unreadable quantity counts as 1, and the sum is taken as kilograms.
  QTest::addRow("three bare items") << R"({"items":[{},{},{"quantity":"x"}]})" << false << "3kg";
  QTest::addRow("item unit in pounds")
      << R"({"items":[{"quantity":"10","unit":"kg"}]})" << true << "22lb";
  QTest::addRow("nothing") << R"({})" << false << "0x";
  QTest::addRow("zero items") << R"({"items":[{"quantity":0}]})" << false << "1x";
}

void TestMovexaMapSheetRules::weightLabel() {
  QFETCH(QString, order);
  QFETCH(bool, imperial);
  // The rules get their number formatting from the caller. `QString::number` writes a dot in any
  // locale, which keeps the expected labels stable. The decimals come first; swapped arguments
  // would still compile.
  const auto format = [](int decimals, double value) {
    return QString::number(value, 'f', decimals);
  };
  QTEST(orderMarkerWeightLabel(sheetRulesJson(order.toUtf8().constData()), imperial, format),
        "label");
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it, or the
// link fails.
TELLUMO_TEST_GUILESS_MAIN(TestMovexaMapSheetRules)
#include "test_movexa_map_sheet_rules.moc"
