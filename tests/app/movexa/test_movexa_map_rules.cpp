// The Map tab's rules as tables: the auction merge, the order overlay and filter, prices and
// pickup positions, the auction filter, positions and countdowns, and the wagon match.
#include <QtTest>
#include "support/test_main.h"

#include <limits>

#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_settings_rules.h"
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"
#include "tellumo/engine/json_text.h"
#include "utils/wagon_catalog.h"

using namespace tellumo::app;
using namespace tellumo::app::movexamap;
using tellumo::Json;

namespace {

// Records are written as JSON text so that each row shows the exact type of a value; 10 and "10"
// are different cases in many of the rules.
Json mapRulesJson(const char* text) { return tellumo::parseJsonValue(text); }

// Collects one member of each record as text, in list order. Numbers and texts come out alike, so
// 5 and "5" compare equal, and a missing member is passed on as null.
QStringList mapRulesIds(const Json& list, const char* key = "id") {
  QStringList ids;
  for (const Json& record : list) ids << idText(record.value(key, Json()));
  return ids;
}

// Round values, so that the small offset added for an order without a position can be read
// straight from the decimals.
const LatLng kMapRulesDefaultPickup{52.0, 13.0};

}  // namespace

// Each rule is called directly with its inputs, including the current time, the driver's position
// and the known products, so no server, clock or window takes part. Slots ending in _data fill the
// table for the slot of the same name, which then runs once per row.
class TestMovexaMapRules final : public QObject {
  Q_OBJECT

 private slots:
  void toDoubleReadsNumbersAndTexts_data();
  void toDoubleReadsNumbersAndTexts();
  void mergeKeepsBackendAuctionsFirst();
  void syntheticAuctionHasTheFourteenMembers();
  void filterRules_data();
  void filterRules();
  void acceptanceOverlay();
  void radiusFilter();
  void orderPrice_data();
  void orderPrice();
  void pickupPosition_data();
  void pickupPosition();
  void countdown_data();
  void countdown();
  void remainingTime();
  void auctionFilter_data();
  void auctionFilter();
  void auctionPosition_data();
  void auctionPosition();
  void keywordRows_data();
  void keywordRows();
  void vehicleMatch_data();
  void vehicleMatch();
  void auctionWagonType();
  void payoutAccount_data();
  void payoutAccount();
};

// The fallback passed in is -1, which none of the readable rows yields, so a row expecting -1
// proves that the value was refused and not read as 0.
void TestMovexaMapRules::toDoubleReadsNumbersAndTexts_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<double>("expected");
  QTest::newRow("text") << R"("12.5")" << 12.5;
  QTest::newRow("integer") << "3" << 3.0;
  QTest::newRow("list") << "[1]" << -1.0;
  QTest::newRow("map") << R"({"a":1})" << -1.0;
  QTest::newRow("bool") << "true" << -1.0;
  // A text must be a number as a whole: the leading 12 is not taken.
  QTest::newRow("unreadable") << R"("12,5x")" << -1.0;
  QTest::newRow("null") << "null" << -1.0;
}

void TestMovexaMapRules::toDoubleReadsNumbersAndTexts() {
  QFETCH(QString, json);
  QFETCH(double, expected);
  QCOMPARE(toDouble(mapRulesJson(json.toUtf8().constData()), -1), expected);
}

// Auctions 2 and 3 have no usable order id and drop out. Auction 5 names order "10", the same as
// 10, and takes over the place of auction 1. Order 10 then has an auction, so its 99 is not added;
// order 12 has none and gets one with id 77; order 13 has no active auction and adds nothing. That
// leaves 5, 4, 77.
void TestMovexaMapRules::mergeKeepsBackendAuctionsFirst() {
  const Json auctions = mapRulesJson(R"([
    {"id": 1, "order_id": 10, "status": "active"},
    {"id": 2, "status": "active"},
    {"id": 3, "order_id": "", "status": "active"},
    {"id": 4, "order_id": 11, "status": "active"},
    {"id": 5, "order_id": "10", "status": "closed"}])");
  const Json orders = mapRulesJson(R"([
    {"id": 10, "active_auction_id": 99},
    {"id": 12, "active_auction_id": 77},
    {"id": 13}])");
  const Json merged = mergedAuctions(auctions, orders);
  // Order 10's backend record wins at its first place; the later duplicate's values replace it.
  QCOMPARE(mapRulesIds(merged), (QStringList{"5", "4", "77"}));
  QCOMPARE(merged[0]["status"], Json("closed"));
  QCOMPARE(mapRulesIds(merged, "order_id"), (QStringList{"10", "11", "12"}));
}

// Compares the names in iteration order, so the test fixes the order of the members as well as the
// set, and relies on Json keeping them as inserted.
void TestMovexaMapRules::syntheticAuctionHasTheFourteenMembers() {
  const Json order = mapRulesJson(R"({"id": 7, "active_auction_id": 70, "username": "buyer",
      "auction_end_time": "2030-01-01T10:00:00Z", "pickup_lat": "52.1", "pickup_lng": 13.2,
      "amount": 420, "items": [{"product_wagon_type": " Grain "}], "total_quantity": 5,
      "quantity_unit": "t"})");
  const Json auction = syntheticAuctionFromOrder(order);
  QStringList keys;
  for (auto it = auction.begin(); it != auction.end(); ++it)
    keys << QString::fromStdString(it.key());
  QCOMPARE(keys,
           (QStringList{"id", "order_id", "buyer_username", "auction_duration_minutes", "end_time",
                        "status", "pickup_lat", "pickup_lng", "wagon_type", "order_total",
                        "order_cart", "total_quantity", "quantity_unit", "total_bids"}));
  // The order holds none of these three values; they are constants of the synthetic record.
  QCOMPARE(auction["auction_duration_minutes"], Json(60));
  QCOMPARE(auction["status"], Json("active"));
  QCOMPARE(auction["total_bids"], Json(0));
  QCOMPARE(auction["pickup_lat"], Json("52.1"));  // copied, not converted
  // The order has no wagon type of its own, so it comes from the first item, trimmed and in lower
  // case: " Grain " becomes "grain".
  QCOMPARE(auction["wagon_type"], Json("grain"));
  // A present wagon_type wins even when empty.
  Json withEmpty = order;
  // Presence decides, not content: the empty text stops the search before the item's "Grain" is
  // reached.
  withEmpty["wagon_type"] = "";
  QCOMPARE(syntheticAuctionFromOrder(withEmpty)["wagon_type"], Json(""));
}

// The template already has an active auction, so an order made from it is shown unless the
// inserted member hides it. Each row therefore tests one condition.
void TestMovexaMapRules::filterRules_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("wagonFilter");
  QTest::addColumn<bool>("shown");
  const QString auctioned = R"({"id": 1, "active_auction_id": 5, %1})";
  QTest::newRow("auctioned") << auctioned.arg(R"("status": "pending")") << "" << true;
  // Without an active auction and without an acceptance there is no reason to show the order,
  // whatever its status.
  QTest::newRow("no auction, not accepted") << R"({"id": 1, "status": "pending"})"
                                            << "" << false;
  QTest::newRow("delivered any case") << auctioned.arg(R"("status": "DeLiVeReD")") << "" << false;
  QTest::newRow("cancelled") << auctioned.arg(R"("status": "cancelled")") << "" << false;
  // The upper price bound is inclusive. The test sets no price band, so this pair pins the default
  // of OrderFilter: 50000 passes, 50000.01 does not.
  QTest::newRow("price at upper bound") << auctioned.arg(R"("amount": 50000)") << "" << true;
  QTest::newRow("price above band") << auctioned.arg(R"("amount": 50000.01)") << "" << false;
  QTest::newRow("reefer under refrigerated")
      << auctioned.arg(R"("wagon_type": "reefer_trailer")") << "refrigerated" << true;
  // The order filter is stricter here than the auction filter, which does show food_safe under
  // refrigerated; see the table of auctionFilter.
  QTest::newRow("food_safe not for orders")
      << auctioned.arg(R"("wagon_type": "food_safe_box")") << "refrigerated" << false;
  // An order that names no wagon type is treated as refrigerated, so it is found under that
  // filter.
  QTest::newRow("no wagon counts as refrigerated")
      << auctioned.arg(R"("amount": 1)") << "refrigerated" << true;
  // vehicle_type is read when wagon_type is missing, and hopper belongs to the grain group.
  QTest::newRow("hopper under grain")
      << auctioned.arg(R"("vehicle_type": "hopper")") << "grain" << true;
  // A filter value without a group of its own matches when the order's type contains it.
  QTest::newRow("other filter contains itself")
      << auctioned.arg(R"("wagon_type": "my_flatbed_x")") << "flatbed" << true;
}

// The merge gets no backend auctions, so the synthetic auction made from active_auction_id is the
// one that lets an order through. An empty wagon column leaves the filter unset, which means no
// wagon condition.
void TestMovexaMapRules::filterRules() {
  QFETCH(QString, order);
  QFETCH(QString, wagonFilter);
  QFETCH(bool, shown);
  const Json orders = Json::array({mapRulesJson(order.toUtf8().constData())});
  OrderFilter filter;
  filter.defaultPickup = kMapRulesDefaultPickup;
  if (!wagonFilter.isEmpty()) filter.wagonType = wagonFilter;
  const Json merged = mergedAuctions(Json::array(), orders);
  QCOMPARE(filteredOrders(orders, Json::array(), merged, filter).size(), shown ? 1u : 0u);
}

// Order 1 is shown because it has an acceptance, order 3 because it has an auction. Order 2 has
// neither, since "available" does not count as accepted. Acceptance 50 has no matching order and
// is added as a record of its own; 51 is only available and 52 is delivered, so both stay out. The
// result is 1, 3, 50.
void TestMovexaMapRules::acceptanceOverlay() {
  const Json orders = mapRulesJson(R"([
    {"id": 1, "status": "pending", "security_code": "own", "has_issue": 1},
    {"id": 2, "status": "pending"},
    {"id": 3, "status": "pending", "active_auction_id": 9}])");
  const Json accepted = mapRulesJson(R"([
    {"order_id": 1, "acceptedAt": "2030-01-01", "security_code": "1234"},
    {"order_id": 2, "acceptance_status": "available"},
    {"order_id": 50, "acceptance_status": "picked_up", "status": "in_transit"},
    {"order_id": 51, "acceptance_status": "available"},
    {"order_id": 52, "acceptance_status": "accepted", "status": "Delivered"}])");
  OrderFilter filter;
  filter.acceptedText = "angenommen";
  const Json shown =
      filteredOrders(orders, accepted, mergedAuctions(Json::array(), orders), filter);
  QCOMPARE(mapRulesIds(shown), (QStringList{"1", "3", "50"}));
  // An acceptance that carries no status gets the filter's acceptedText, which is why the test
  // uses a word that the data does not contain.
  QCOMPARE(shown[0]["acceptance_status"], Json("angenommen"));
  // The acceptance spells this member acceptedAt; the overlay stores it as accepted_at.
  QCOMPARE(shown[0]["accepted_at"], Json("2030-01-01"));
  // The acceptance's code replaces the order's "own".
  QCOMPARE(shown[0]["security_code"], Json("1234"));
  QVERIFY(shown[0]["has_issue"].is_null());  // the acceptance's missing value replaces the order's
  // Order 3 has no acceptance at all, so it is marked as available.
  QCOMPARE(shown[1]["acceptance_status"], Json("available"));
  QCOMPARE(shown[2]["acceptance_status"], Json("picked_up"));
}

// The radius of 75 km lies between the two distances, so only the nearer order stays.
void TestMovexaMapRules::radiusFilter() {
  // About 11.1 km and 111 km north of the driver.
  const Json orders = mapRulesJson(R"([
    {"id": 1, "active_auction_id": 1, "pickup_lat": 52.1, "pickup_lng": 13.0},
    {"id": 2, "active_auction_id": 2, "pickup_lat": 53.0, "pickup_lng": 13.0}])");
  const Json merged = mergedAuctions(Json::array(), orders);
  OrderFilter filter;
  filter.position = LatLng{52.0, 13.0};
  filter.searchRadiusKm = 75;
  QCOMPARE(mapRulesIds(filteredOrders(orders, Json::array(), merged, filter)), QStringList{"1"});
  // Infinity stands for no limit, and both orders pass.
  filter.searchRadiusKm = std::numeric_limits<double>::infinity();
  QCOMPARE(filteredOrders(orders, Json::array(), merged, filter).size(), 2u);
  // Both orders are farther away than 5 km, yet both are shown: without a driver position there is
  // nothing to measure from, and the radius is ignored.
  filter.searchRadiusKm = 5;
  filter.position.reset();
  QCOMPARE(filteredOrders(orders, Json::array(), merged, filter).size(), 2u);
}

// The price comes from the first member that is present, with the subtotal ahead of the amount,
// the amount ahead of the total, and the cart used when none of them is there.
void TestMovexaMapRules::orderPrice_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<double>("price");
  QTest::newRow("subtotal first") << R"({"product_subtotal": "12", "amount": 30})" << 12.0;
  QTest::newRow("amount") << R"({"amount": 30, "total": 40})" << 30.0;
  // Present but unreadable still ends the search, so the result is 0 and not the 40 of the total.
  QTest::newRow("unreadable present wins") << R"({"amount": "n/a", "total": 40})" << 0.0;
  // Cart prices count per 100 units: 10 * 200 / 100 = 20.
  QTest::newRow("cart") << R"({"cart": [{"price": 10, "quantity": 200}]})" << 20.0;
  // A missing quantity counts as 1, so 10 * 1 / 100 = 0.1; the price may be a text.
  QTest::newRow("cart without quantity") << R"({"cart": [{"price": "10"}]})" << 0.1;
  QTest::newRow("nothing") << R"({})" << 0.0;
}

void TestMovexaMapRules::orderPrice() {
  QFETCH(QString, order);
  QFETCH(double, price);
  // The namespace is needed: inside the class the plain name means this test slot, which hides the
  // free function.
  QCOMPARE(movexamap::orderPrice(mapRulesJson(order.toUtf8().constData())), price);
}

// The rows go down the sources in order of rank: reported issue position, coordinates in the
// street text, pickup members, the item's product, the cached product positions, and last the
// default pickup with an offset.
void TestMovexaMapRules::pickupPosition_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<double>("lat");
  QTest::addColumn<double>("lng");
  // With an issue reported, its position beats the pickup, because the truck's load is where the
  // issue is. Text and number are both read.
  QTest::newRow("issue position") << R"({"has_issue": true, "issue_latitude": "1.5",
      "issue_longitude": 2.5, "pickup_lat": 9, "pickup_lng": 9})"
                                  << 1.5 << 2.5;
  // A zero in the issue position makes it unusable as a whole, longitude 2 included. The street
  // text comes next and still beats the pickup members.
  QTest::newRow("zero issue, street pattern") << R"({"emergency": 1, "issue_latitude": 0,
      "issue_longitude": 2, "pickup_street": "truck location: -33.9, 18.4", "pickup_lat": 9,
      "pickup_lng": 9})" << -33.9 << 18.4;
  // The dash separates the label from the numbers and is not a minus sign, so the latitude is
  // +1.25.
  QTest::newRow("accident pattern with dash")
      << R"({"has_issue": 1, "pickup_street": "Accident Location - 1.25 , 3"})" << 1.25 << 3.0;
  // The street pattern counts only with an issue or emergency flag. Without one the order falls
  // through to the default, moved by its id.
  QTest::newRow("street ignored without emergency")
      << R"({"id": 2, "pickup_street": "Truck Location: 5, 6"})" << 52.002 << 13.002;
  // Unlike the issue position, a pickup latitude of 0 is a real value here.
  QTest::newRow("pickup texts, zero allowed")
      << R"({"pickup_lat": "0", "pickup_lng": "4.5"})" << 0.0 << 4.5;
  QTest::newRow("pickup coordinates map")
      << R"({"pickup": {"coordinates": {"lat": 7.5, "lng": 8.5}}})" << 7.5 << 8.5;
  QTest::newRow("item product") << R"({"items": [{"product": {"lat": 3.5, "lng": 4.5}}]})" << 3.5
                                << 4.5;
  // The item's id is a text, yet it finds the entry stored under the number 44.
  QTest::newRow("cached product") << R"({"items": [{"id": "44"}]})" << 10.5 << 20.5;
  // A product that was looked up but has no position is passed over like an unknown one.
  QTest::newRow("product known without position")
      << R"({"id": 5, "items": [{"id": 45}]})" << 52.005 << 13.005;
  // The last digit of the id times 0.001 is added to both coordinates, so orders without a
  // position do not all lie on one point. Ids 3 and 13 share the digit 3 and thus the point;
  // without an id the offset is 0.
  QTest::newRow("fallback id 3") << R"({"id": 3})" << 52.003 << 13.003;
  QTest::newRow("fallback id 13") << R"({"id": 13})" << 52.003 << 13.003;
  QTest::newRow("fallback id 4") << R"({"id": 4})" << 52.004 << 13.004;
  QTest::newRow("fallback no id") << R"({})" << 52.0 << 13.0;
}

void TestMovexaMapRules::pickupPosition() {
  QFETCH(QString, order);
  QFETCH(double, lat);
  QFETCH(double, lng);
  ProductPositions products;
  products.insert(44, LatLng{10.5, 20.5});
  // An empty entry means the product is known to have no position, which differs from having no
  // entry.
  products.insert(45, std::nullopt);
  const LatLng p = pickupCoordinatesSync(mapRulesJson(order.toUtf8().constData()), products,
                                         kMapRulesDefaultPickup);
  // A fixed tolerance is used because QCOMPARE scales its tolerance with the values, which leaves
  // practically none where 0 is expected, as in the row with latitude "0".
  QVERIFY2(qAbs(p.latitude - lat) < 1e-9 && qAbs(p.longitude - lng) < 1e-9,
           qPrintable(QStringLiteral("%1, %2").arg(p.latitude).arg(p.longitude)));
}

// Leading units that are zero are left out, but once a unit is shown the smaller ones follow even
// at zero. Hours do not roll over into days: 90061 = 25 * 3600 + 60 + 1 gives 25h 1m 1s.
void TestMovexaMapRules::countdown_data() {
  QTest::addColumn<qint64>("seconds");
  QTest::addColumn<QString>("text");
  QTest::newRow("zero") << qint64(0) << "Expired";
  QTest::newRow("59 s") << qint64(59) << "59s";
  QTest::newRow("61 s") << qint64(61) << "1m 1s";
  QTest::newRow("one hour") << qint64(3600) << "1h 0m 0s";
  QTest::newRow("over a day") << qint64(90061) << "25h 1m 1s";
}

void TestMovexaMapRules::countdown() {
  QFETCH(qint64, seconds);
  QFETCH(QString, text);
  // The function takes milliseconds while the table is in seconds.
  QCOMPARE(formatCountdown(seconds * 1000), text);
}

void TestMovexaMapRules::remainingTime() {
  const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
  // No end time counts as 48 hours left, and an end time that cannot be read as 24 hours.
  QCOMPARE(formatCountdown(auctionRemainingMs(Json::object(), now)), QString("48h 0m 0s"));
  QCOMPARE(formatCountdown(auctionRemainingMs(Json{{"end_time", "soon"}}, now)),
           QString("24h 0m 0s"));
  QCOMPARE(auctionRemainingMs(Json{{"end_time", "2030-01-01T12:01:01Z"}}, now), 61000);
  // A past end gives 0 and never a negative time. It also shows that fractions of a second are
  // understood, since an unreadable text would give 24 hours.
  QCOMPARE(auctionRemainingMs(Json{{"end_time", "2030-01-01T11:00:00.000Z"}}, now), 0);
  // Without a zone the end time is local time.
  const QDateTime localNow(QDate(2030, 1, 1), QTime(12, 0));
  // localNow is in local time as well, so the 30 seconds hold in whatever zone the test runs.
  QCOMPARE(auctionRemainingMs(Json{{"end_time", "2030-01-01T12:00:30"}}, localNow), 30000);
}

void TestMovexaMapRules::auctionFilter_data() {
  QTest::addColumn<QString>("auction");
  QTest::addColumn<QString>("wagon");
  QTest::addColumn<QString>("incoterm");
  QTest::addColumn<double>("maxPrice");
  QTest::addColumn<bool>("shown");
  // Without an end time the auction has its assumed 48 hours left and counts as running.
  QTest::newRow("no end time") << R"({"id": 1})"
                               << ""
                               << "" << 50000.0 << true;
  QTest::newRow("ended") << R"({"end_time": "2020-01-01T00:00:00Z"})"
                         << ""
                         << "" << 50000.0 << false;
  // A bid of 0 is present and therefore used, so 0 is compared with the limit of 100 and not the
  // starting price of 500.
  QTest::newRow("current bid 0 wins") << R"({"current_bid": 0, "starting_price": 500})"
                                      << ""
                                      << "" << 100.0 << true;
  QTest::newRow("starting price over band") << R"({"starting_price": 500})"
                                            << ""
                                            << "" << 100.0 << false;
  QTest::newRow("incoterm exact") << R"({"incoterm": "FOB"})"
                                  << ""
                                  << "FOB" << 50000.0 << true;
  // Incoterms are compared exactly, case included. With a filter set, an auction that names none
  // is hidden, as the next row shows.
  QTest::newRow("incoterm case") << R"({"incoterm": "fob"})"
                                 << ""
                                 << "FOB" << 50000.0 << false;
  QTest::newRow("incoterm missing") << R"({})"
                                    << ""
                                    << "FOB" << 50000.0 << false;
  QTest::newRow("hopper under grain") << R"({"wagon_type": "super_hopper"})"
                                      << "grain"
                                      << "" << 50000.0 << true;
  // Here food_safe does belong to refrigerated, in contrast to the order filter.
  QTest::newRow("food_safe under refrigerated") << R"({"wagon_type": "food_safe_box"})"
                                                << "refrigerated"
                                                << "" << 50000.0 << true;
  QTest::newRow("grain under oil") << R"({"wagon_type": "grain"})"
                                   << "oil"
                                   << "" << 50000.0 << false;
}

void TestMovexaMapRules::auctionFilter() {
  QFETCH(QString, auction);
  QFETCH(QString, wagon);
  QFETCH(QString, incoterm);
  QFETCH(double, maxPrice);
  QFETCH(bool, shown);
  AuctionFilter filter;
  filter.maxPrice = maxPrice;
  if (!wagon.isEmpty()) filter.wagonType = wagon;
  if (!incoterm.isEmpty()) filter.incoterm = incoterm;
  const Json list = Json::array({mapRulesJson(auction.toUtf8().constData())});
  // A fixed time keeps the ended row independent of the day the test runs on: 2020 lies before it.
  const QDateTime now(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
  QCOMPARE(filteredAuctions(list, Json::array(), filter, now).size(), shown ? 1u : 0u);
}

// The pickup members come first, then the delivery address as a map or as JSON text, and last the
// fallback town, whose centre is 53.5, 10.0 here.
void TestMovexaMapRules::auctionPosition_data() {
  QTest::addColumn<QString>("auction");
  QTest::addColumn<double>("lat");
  QTest::addColumn<double>("lng");
  QTest::newRow("pickup texts") << R"({"pickup_lat": "48.1", "pickup_lng": "11.5"})" << 48.1
                                << 11.5;
  // A pickup latitude of 0 counts as missing here, unlike for orders, so the delivery position is
  // used.
  QTest::newRow("zero pickup, delivery map")
      << R"({"pickup_lat": 0, "pickup_lng": 11, "delivery_address": {"lat": 47, "lng": 8}})" << 47.0
      << 8.0;
  // The address may arrive as JSON packed in a text; it is parsed first, and its members may again
  // be texts or numbers.
  QTest::newRow("delivery as JSON text")
      << R"({"delivery_address": "{\"lat\": \"46.5\", \"lng\": 6.6}"})" << 46.5 << 6.6;
  // The city contains the fallback town's name, whatever the case, so the centre itself is
  // returned and id 4 adds no spread.
  QTest::newRow("delivery in fallback town")
      << R"({"id": 4, "delivery_address": {"city": "Greater HAMBURG"}})" << 53.5 << 10.0;
  // With no address at all the id moves the point by 0.015 in both directions; id 13 ends in the
  // same digit and lands on the same spot.
  QTest::newRow("id 3 spread") << R"({"id": 3})" << 53.515 << 10.015;
  QTest::newRow("id 13 same point") << R"({"id": 13})" << 53.515 << 10.015;
  // An id that is not a number gives no spread.
  QTest::newRow("id not a number") << R"({"id": [1]})" << 53.5 << 10.0;
  // A delivery text that holds no object gives the plain centre; although id 3 alone would spread,
  // the address being present prevents it.
  QTest::newRow("delivery text not an object")
      << R"({"id": 3, "delivery_address": "Main St"})" << 53.5 << 10.0;
}

void TestMovexaMapRules::auctionPosition() {
  QFETCH(QString, auction);
  QFETCH(double, lat);
  QFETCH(double, lng);
  const LatLng p = auctionCoordinates(mapRulesJson(auction.toUtf8().constData()),
                                      AuctionFallback{{53.5, 10.0}, "hamburg"});
  QVERIFY2(qAbs(p.latitude - lat) < 1e-9 && qAbs(p.longitude - lng) < 1e-9,
           qPrintable(QStringLiteral("%1, %2").arg(p.latitude).arg(p.longitude)));
}

// The second column names the keyword row that must be chosen. Several types would fit more than
// one row, so these cases pin the order in which the rows are tried.
void TestMovexaMapRules::keywordRows_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("row");
  QTest::newRow("frozen_goods") << "frozen_goods"
                                << "frozen";
  // The row's own name is found before the word cement, which alone leads to grain, as cement_silo
  // shows further down.
  QTest::newRow("dry_bulk_cement") << "dry_bulk_cement"
                                   << "dry_bulk";
  // Blanks around the type and its case are ignored.
  QTest::newRow("dry_goods_box") << " Dry_Goods_Box "
                                 << "dry_goods";
  QTest::newRow("olive_oil") << "olive_oil"
                             << "oil";
  // The letters "oil" inside "coil" must not select the oil row, while olive_oil above does.
  QTest::newRow("coil_carrier") << "coil_carrier"
                                << "specialty";
  QTest::newRow("green_tea") << "green_tea"
                             << "bakery";
  QTest::newRow("livestock") << "livestock"
                             << "specialty";
  // An empty type falls back to refrigerated, the same default as for orders without a wagon type.
  QTest::newRow("empty") << ""
                         << "refrigerated";
  QTest::newRow("milk_tanker") << "milk_tanker"
                               << "liquid_food";
  QTest::newRow("pharma_van") << "pharma_van"
                              << "temperature_controlled";
  QTest::newRow("cement_silo") << "cement_silo"
                               << "grain";
  // Poultry decides here, not box, which alone gives dry_goods in the last row.
  QTest::newRow("poultry_box") << "poultry_box"
                               << "meat";
  QTest::newRow("wine_tank") << "wine_tank"
                             << "beverage";
  QTest::newRow("cold_chain") << "cold_chain"
                              << "refrigerated";
  QTest::newRow("box_truck") << "box_truck"
                             << "dry_goods";
}

void TestMovexaMapRules::keywordRows() {
  QFETCH(QString, type);
  QFETCH(QString, row);
  const WagonKeywordTable table = wagonKeywordTable();
  // Compares the keyword lists and not the row names, so two rows with equal lists could not be
  // told apart.
  QCOMPARE(keywordsForAuctionWagonType(type, table), table.value(row));
}

// A vehicle matches through its type or through words in its make and model; the rows use one way
// at a time where they can.
void TestMovexaMapRules::vehicleMatch_data() {
  QTest::addColumn<QString>("make");
  QTest::addColumn<QString>("model");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("wagon");
  QTest::addColumn<bool>("matches");
  // Case and hyphens do not matter: "Dry-Bulk" is the id dry_bulk.
  QTest::newRow("type id with hyphen") << "Volvo"
                                       << "FH"
                                       << "Dry-Bulk"
                                       << "dry_bulk" << true;
  QTest::newRow("keyword van") << "Ford"
                               << "Transit"
                               << "panel_van"
                               << "dry_goods" << true;
  QTest::newRow("make and model") << "Timpte"
                                  << "Super Hopper"
                                  << ""
                                  << "grain" << true;
  // Keywords are searched as plain parts of the text, so a hit inside a longer word such as
  // "Caravan" counts.
  QTest::newRow("inside words") << "Acme"
                                << "Caravan"
                                << ""
                                << "specialty" << true;
  // The wagon's name also matches when written with a blank where the id has an underscore.
  QTest::newRow("label in text") << ""
                                 << "Liquid Food Hauler"
                                 << ""
                                 << "liquid_food" << true;
  QTest::newRow("no match") << "MAN"
                            << "TGX"
                            << "flatbed"
                            << "frozen" << false;
}

void TestMovexaMapRules::vehicleMatch() {
  QFETCH(QString, make);
  QFETCH(QString, model);
  QFETCH(QString, type);
  QFETCH(QString, wagon);
  QFETCH(bool, matches);
  Json vehicle = Json{{"vehicle_make", make.toStdString()}, {"vehicle_model", model.toStdString()}};
  // An empty type is left out of the record, so these rows test a missing member and not an empty
  // text.
  if (!type.isEmpty()) vehicle["vehicle_type"] = type.toStdString();
  QCOMPARE(vehicleMatchesWagonType(vehicle, wagon), matches);
  // The first vehicle has only a make and matches none of the wagons in the table, so the result
  // depends on the second, and the search has to go on past the first.
  const Json list = Json::array({Json{{"vehicle_make", "MAN"}}, vehicle});
  QCOMPARE(matchingVehicle(list, wagon).has_value(), matches);
}

// The auction's own type comes first, then the type of an item in its order, then refrigerated.
void TestMovexaMapRules::auctionWagonType() {
  const Json orders = mapRulesJson(R"([{"id": 5, "items": [{"vehicle_type": "Hopper"}]}])");
  // Trimmed and put in lower case; the orders are not needed.
  QCOMPARE(resolvedWagonTypeForAuction(Json{{"vehicle_type", " Oil "}}, orders), QString("oil"));
  // The text "5" finds the order with the number 5. The expected value goes through the same
  // normalising function, so the test does not fix what hopper turns into.
  QCOMPARE(resolvedWagonTypeForAuction(Json{{"order_id", "5"}}, orders),
           normalizeWagonTypeId("hopper"));
  // Order 6 is not in the list, and the next case names no order; both end at the default.
  QCOMPARE(resolvedWagonTypeForAuction(Json{{"order_id", 6}}, orders),
           normalizeWagonTypeId("refrigerated"));
  QCOMPARE(resolvedWagonTypeForAuction(Json::object(), orders),
           normalizeWagonTypeId("refrigerated"));
  QVERIFY(!matchingVehicle(Json::array(), "grain"));
}

// Three kinds of account count: IBAN with BIC, routing with account number, and a processor's
// account id. Each row also shows that the holder's name is required or supplied.
void TestMovexaMapRules::payoutAccount_data() {
  QTest::addColumn<QString>("user");
  QTest::addColumn<bool>("configured");
  const QString sepa = R"({"account_holder_name": "%1", "iban": "%2", "swift_bic": "%3"})";
  QTest::newRow("sepa") << sepa.arg("Jonas Berger", "NL91ABNA0417164300XXXX", "ABNANL2A") << true;
  // The bullets are written in an ordinary literal, so the text holds real bullet characters. A
  // number masked like this is only for display and does not count as configured.
  QTest::newRow("sepa masked iban")
      << sepa.arg("Jonas Berger",
                  "NL91\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                  "\u2022\u2022\u20224300",
                  "ABNANL2A")
      << false;
  // This BIC has 7 characters, one fewer than in the accepted row.
  QTest::newRow("sepa short bic") << sepa.arg("Jonas", "NL91ABNA0417164300", "ABNANL2") << false;
  // The word NULL as a text counts as no holder.
  QTest::newRow("holder null") << sepa.arg("NULL", "NL91ABNA0417164300", "ABNANL2A") << false;
  // The account number may be a JSON number, and the holder's member may be spelled in camel case.
  QTest::newRow("us bank") << R"({"accountHolderName": "J", "routing_number": "021000021",
      "account_number": 123456})"
                           << true;
  QTest::newRow("us bank starred") << R"({"accountHolderName": "J", "routing_number": "021000021",
      "account_number": "****3456"})"
                                   << false;
  QTest::newRow("processor with holder")
      << R"({"stripeBankAccountId": "ba_1234", "account_holder_name": "J"})" << true;
  // The id alone is not enough; the row above differs in having a holder.
  QTest::newRow("processor without holder") << R"({"stripe_bank_account_id": "ba_1234"})" << false;
  QTest::newRow("nothing") << R"({})" << false;
}

void TestMovexaMapRules::payoutAccount() {
  QFETCH(QString, user);
  QFETCH(bool, configured);
  QCOMPARE(payoutAccountConfigured(mapRulesJson(user.toUtf8().constData())), configured);
}

// The rules work on JSON, texts and dates alone, so the test runs without a GUI application.
TELLUMO_TEST_GUILESS_MAIN(TestMovexaMapRules)
#include "test_movexa_map_rules.moc"
