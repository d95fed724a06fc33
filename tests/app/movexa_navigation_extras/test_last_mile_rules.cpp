// The last-mile rules as tables: the gates, the points, the ranking over positions, the detour's
// colour and text, and the card's addresses.
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "json_compare.h"

#include <cmath>
#include <limits>

#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "shared/services/preference_store.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// One degree of latitude on the 6,371 km sphere, in metres.
constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;

// Builds a record as the server would send it. A null price leaves total_price out altogether
// instead of storing a null.
Json opportunity(int id, double pickupLat, double pickupLng, double deliveryLat, double deliveryLng,
                 Json price) {
  Json record = {{"order_id", id},
                 {"pickup_lat", pickupLat},
                 {"pickup_lng", pickupLng},
                 {"delivery_lat", deliveryLat},
                 {"delivery_lng", deliveryLng}};
  if (!price.is_null()) record["total_price"] = price;
  return record;
}

// The driver at (52, 5) heading north for a pickup 10 km away.
lastmile::ScoringInput headingNorth() {
  lastmile::ScoringInput input;
  input.currentPosition = LatLng{52.0, 5.0};
  input.targetIsPickup = true;
  // Metres are turned into degrees of latitude: 10000 / 111194.93 is about 0.0899. Everything lies
  // on one meridian, so distances simply add up.
  input.pickupPosition = LatLng{52.0 + 10000 / kMetresPerDegree, 5.0};
  // The delivery lies 3 km the other way and counts only in a test that sets targetIsPickup to
  // false.
  input.deliveryPosition = LatLng{52.0 - 3000 / kMetresPerDegree, 5.0};
  return input;
}

// On the way north: 1 km to the pickup, no detour, a 6 km trip.
Json onTheWay(int id, Json price) {
  // The trip's pickup is 1 km north and its delivery 7 km north. Going through the pickup takes 1
  // + 9 km, the same as the direct 10 km, which is why the detour is zero.
  const double pickup = 52.0 + 1000 / kMetresPerDegree;
  return opportunity(id, pickup, 5.0, pickup + 6000 / kMetresPerDegree, 5.0, std::move(price));
}

}  // namespace

// The tables pin the limits of each rule from both sides. The temporary directory holds the
// preferences for the whole class, so the user id written by the last test stays out of the real
// store.
class TestLastMileRules final : public QObject {
  Q_OBJECT

  QTemporaryDir _prefs;

 private slots:
  void initTestCase() { PreferenceStore::setDirectoryForTesting(_prefs.path()); }
  void cleanupTestCase() { PreferenceStore::setDirectoryForTesting(QString()); }

  void gates_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("position");
    QTest::addColumn<int>("lastCheckMsAgo");  // -1: none yet
    QTest::addColumn<bool>("passes");
    QTest::addRow("first check") << true << true << -1 << true;
    QTest::addRow("switched off") << false << true << -1 << false;
    QTest::addRow("no position") << true << false << -1 << false;
    QTest::addRow("119 s") << true << true << 119000 << false;
    // The elapsed time is cut to whole seconds, not rounded: 119900 ms counts as 119, which is
    // still below 120.
    QTest::addRow("119.9 s is 119 whole seconds") << true << true << 119900 << false;
    QTest::addRow("120 s") << true << true << 120000 << true;
    QTest::addRow("an hour") << true << true << 3600000 << true;
    QTest::addRow("switched off after 120 s") << false << true << 120000 << false;
  }
  void gates() {
    QFETCH(bool, enabled);
    QFETCH(bool, position);
    QFETCH(int, lastCheckMsAgo);
    // A fixed time makes the rows independent of the clock of the machine.
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0));
    std::optional<QDateTime> last;
    // With -1 the optional stays empty, which stands for no earlier check and lets the first one
    // through.
    if (lastCheckMsAgo >= 0) last = now.addMSecs(-lastCheckMsAgo);
    QTEST(lastmile::checkGatesPass(enabled, position, last, now), "passes");
  }

  // The score is a sum of four parts. In these rows the pickup gives 100, 50 or 0, the detour 80,
  // 40 or -50, the trip 0, 30 or 60 and the price 0, 20 or 60. The top row is thus 100 + 80 + 60 +
  // 60 = 300.
  void points_data() {
    QTest::addColumn<double>("pickup");
    QTest::addColumn<double>("detour");
    QTest::addColumn<double>("trip");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("score");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 100 for the pickup, -50 for the detour and nothing for a short, cheap trip. The next row
    // raises only the price to 60, which adds 20.
    QTest::addRow("exactly 50") << 1000.0 << 30.0 << 1500.0 << 40.0 << 50.0;
    QTest::addRow("worth 60: 70") << 1000.0 << 30.0 << 1500.0 << 60.0 << 70.0;
    QTest::addRow("the top") << 1500.0 << 5.0 << 6000.0 << 120.0 << 300.0;
    // The limit itself belongs to the lower step: exactly 2000 m already gives 50 instead of 100,
    // so 50 + 80 = 130. At 5000 m the pickup gives nothing.
    QTest::addRow("pickup 2000 m") << 2000.0 << 5.0 << 0.0 << 0.0 << 130.0;
    QTest::addRow("pickup 4999 m") << 4999.0 << 5.0 << 0.0 << 0.0 << 130.0;
    QTest::addRow("pickup 5000 m") << 5000.0 << 5.0 << 0.0 << 0.0 << 80.0;
    QTest::addRow("detour 10 %") << 1000.0 << 10.0 << 0.0 << 0.0 << 140.0;
    QTest::addRow("detour 19.99 %") << 1000.0 << 19.99 << 0.0 << 0.0 << 140.0;
    QTest::addRow("detour 20 %") << 1000.0 << 20.0 << 0.0 << 0.0 << 50.0;
    // NaN fails every less-than comparison. It must end up with the same penalty as 20 %, so 100 -
    // 50 = 50.
    QTest::addRow("detour undefined") << 1000.0 << nan << 0.0 << 0.0 << 50.0;
    QTest::addRow("detour infinite") << 1000.0 << inf << 0.0 << 0.0 << 50.0;
    // Trip and price work the other way from the pickup: the limit has to be exceeded. Exactly
    // 2000 m adds nothing, 2000.1 m adds 30 and 5000.1 m adds 60.
    QTest::addRow("trip 2000 m") << 1000.0 << 5.0 << 2000.0 << 0.0 << 180.0;
    QTest::addRow("trip 2000.1 m") << 1000.0 << 5.0 << 2000.1 << 0.0 << 210.0;
    QTest::addRow("trip 5000 m") << 1000.0 << 5.0 << 5000.0 << 0.0 << 210.0;
    QTest::addRow("trip 5000.1 m") << 1000.0 << 5.0 << 5000.1 << 0.0 << 240.0;
    // The far pickup gives 0 and the detour -50, so the price is all that changes in these four
    // rows. The sum may go below zero and is not cut off there.
    QTest::addRow("price 50") << 6000.0 << 30.0 << 0.0 << 50.0 << -50.0;
    QTest::addRow("price 50.01") << 6000.0 << 30.0 << 0.0 << 50.01 << -30.0;
    QTest::addRow("price 100") << 6000.0 << 30.0 << 0.0 << 100.0 << -30.0;
    QTest::addRow("price 100.01") << 6000.0 << 30.0 << 0.0 << 100.01 << 10.0;
  }
  void points() {
    QFETCH(double, pickup);
    QFETCH(double, detour);
    QFETCH(double, trip);
    QFETCH(double, price);
    QTEST(lastmile::scorePoints(pickup, detour, trip, price), "score");
  }

  void rankingOverPositions() {
    // The best one, with the four figures added and the server's members kept.
    Json list = Json::array({onTheWay(1, 40), onTheWay(2, 120)});
    list[1]["pickup_street"] = "Damrak 1";
    const std::optional<Json> best = lastmile::findBestLastMileMatch(list, headingNorth());
    QVERIFY(best);
    QCOMPARE((*best)["order_id"], Json(2));
    QCOMPARE((*best)["pickup_street"], Json("Damrak 1"));
    QCOMPARE((*best)["score"].get<double>(), 300.0);
    // The figures pass through degrees and back, so they are compared with a tolerance, whereas
    // the score is a sum of whole steps and can be exact.
    QVERIFY(std::abs((*best)["distanceToPickup"].get<double>() - 1000) < 0.5);
    QVERIFY(std::abs((*best)["pickupToDelivery"].get<double>() - 6000) < 0.5);
    QVERIFY(std::abs((*best)["detourPercentage"].get<double>()) < 0.01);

    // A tie goes to the earlier record.
    const std::optional<Json> tie = lastmile::findBestLastMileMatch(
        Json::array({onTheWay(7, 120), onTheWay(8, 120)}), headingNorth());
    // Both records score 300, so a later one must be strictly better to take the place.
    QCOMPARE((*tie)["order_id"], Json(7));

    // Heading for the delivery 3 km south, the northern pickup is a 67 % detour.
    lastmile::ScoringInput south = headingNorth();
    // The way through the pickup is 1 km north and then 4 km back south, 5 km against 3 km direct:
    // (5 - 3) / 3 is about 67 %.
    south.targetIsPickup = false;
    const std::optional<Json> away =
        lastmile::findBestLastMileMatch(Json::array({onTheWay(3, 120)}), south);
    QVERIFY(away);
    QVERIFY((*away)["detourPercentage"].get<double>() > 20);
    // The parts are pickup 100, detour -50, trip 60 and price 60, together 170.
    QCOMPARE((*away)["score"].get<double>(), 100.0 - 50 + 60 + 60);
  }

  void recordsLeftOut_data() {
    QTest::addColumn<Json>("record");
    // Each bad record is made from one that would score 300, more than the 260 of the usable
    // record 9. If it were not dropped, it would win and the test would fail.
    Json zeroLat = onTheWay(1, 120);
    // A latitude of 0 counts as no position. The longitude stays usable, so the latitude alone has
    // to rule the record out.
    zeroLat["pickup_lat"] = 0;
    zeroLat["pickup_lng"] = 4.9;
    QTest::addRow("pickup latitude 0") << zeroLat;
    Json zeroDelivery = onTheWay(1, 120);
    zeroDelivery["delivery_lat"] = 0.0;
    QTest::addRow("delivery latitude 0") << zeroDelivery;
    Json missing = onTheWay(1, 120);
    missing.erase("pickup_lat");
    QTest::addRow("no pickup latitude") << missing;
    Json text = onTheWay(1, 120);
    // A number written as text is not converted; the record drops out, and a price given as text
    // below has the same effect.
    text["pickup_lat"] = "52.009";
    QTest::addRow("latitude as text") << text;
    Json price = onTheWay(1, Json("120"));
    QTest::addRow("price as text") << price;
  }
  void recordsLeftOut() {
    QFETCH(Json, record);
    // The bad record drops out; the usable one after it still wins.
    const std::optional<Json> best =
        lastmile::findBestLastMileMatch(Json::array({record, onTheWay(9, 60)}), headingNorth());
    QVERIFY(best);
    QCOMPARE((*best)["order_id"], Json(9));
    // On its own the bad record leaves nothing to suggest, so it is not kept as a last resort.
    QVERIFY(!lastmile::findBestLastMileMatch(Json::array({record}), headingNorth()));
  }

  void nothingToSuggest() {
    lastmile::ScoringInput run = headingNorth();
    // 50 points are not enough: far away, off the way, no value.
    const Json poor = opportunity(1, 52.0, 5.1, 52.0, 5.1001, Json());
    QVERIFY(!lastmile::findBestLastMileMatch(Json::array({poor}), run));
    QVERIFY(!lastmile::findBestLastMileMatch(Json::array(), run));
    // An object in place of the list gives no match and no exception.
    QVERIFY(!lastmile::findBestLastMileMatch(Json::object(), run));
    // Without a position no distance can be worked out, so even a record that would otherwise
    // score 300 is not suggested.
    run.currentPosition.reset();
    QVERIFY(!lastmile::findBestLastMileMatch(Json::array({onTheWay(1, 120)}), run));
  }

  void standingOnTheTarget_data() {
    QTest::addColumn<double>("offMetres");
    QTest::addRow("on it") << 0.0;
    // A receiver's position read back from its degrees and minutes lands a hair off.
    QTest::addRow("a millimetre off") << 0.001;
    QTest::addRow("half a metre off") << 0.5;
  }
  void standingOnTheTarget() {
    QFETCH(double, offMetres);
    lastmile::ScoringInput run = headingNorth();
    // The target is copied from the position before the position is shifted. In the other order
    // both would move together and the offset would be lost.
    run.pickupPosition = *run.currentPosition;
    run.currentPosition->latitude += offMetres / kMetresPerDegree;
    const std::optional<Json> best =
        lastmile::findBestLastMileMatch(Json::array({onTheWay(4, 120)}), run);
    // A target this close must not exclude the record. Dividing by half a metre would give a huge
    // but finite percentage, so the last row also shows that near-zero distances are treated as
    // zero.
    QVERIFY(best);
    // No distance to the target: the detour is infinite and takes the penalty.
    QVERIFY(std::isinf((*best)["detourPercentage"].get<double>()));
    QCOMPARE(lastmile::detourText((*best)["detourPercentage"].get<double>()), QStringLiteral("+∞%"));
    QCOMPARE((*best)["score"].get<double>(), 100.0 - 50 + 60 + 60);
  }

  void detour_data() {
    QTest::addColumn<double>("detour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    // The text shows the rounded value, but the colour follows the exact one: 14.6 is below 15 and
    // stays green, although it reads the same as the orange 15.0.
    QTest::addRow("14.6 % reads 15 but is green") << 14.6 << "+15%" << lastmile::kGreen;
    QTest::addRow("15 %") << 15.0 << "+15%" << lastmile::kOrange;
    QTest::addRow("24.9 %") << 24.9 << "+25%" << lastmile::kOrange;
    QTest::addRow("25 %") << 25.0 << "+25%" << lastmile::kRed;
    QTest::addRow("0 %") << 0.0 << "+0%" << lastmile::kGreen;
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity() << "+∞%" << lastmile::kRed;
    // NaN has no figure to show, so the text is a dash without a percent sign, and the colour is
    // the one for the worst case.
    QTest::addRow("undefined") << std::numeric_limits<double>::quiet_NaN() << "—" << lastmile::kRed;
  }
  void detour() {
    QFETCH(double, detour);
    QTEST(lastmile::detourText(detour), "text");
    QTEST(lastmile::detourColor(detour), "color");
  }

  void cardAddresses_data() {
    QTest::addColumn<Json>("record");
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<QString>("delivery");
    QTest::addRow("street and city")
        << Json{{"pickup_street", "Damrak 1"},
                {"pickup_city", "Amsterdam"},
                {"deliveryAddress", {{"street", "Dam 2"}, {"city", "Haarlem"}}}}
        << "Damrak 1, Amsterdam"
        << "Dam 2, Haarlem";
    // Without a street the delivery falls back to the address member, and a missing city leaves no
    // trailing comma.
    QTest::addRow("street only, address key")
        << Json{{"pickup_street", "Damrak 1"}, {"deliveryAddress", {{"address", "Dam 2"}}}}
        << "Damrak 1"
        << "Dam 2";
    // The delivery address may also arrive as a text that holds JSON, which is parsed before its
    // members are read. The zip code appears here because there is no street.
    QTest::addRow("zip and city, JSON text with a city")
        << Json{{"pickup_zip", "1012 TM"},
                {"pickup_city", "Amsterdam"},
                {"deliveryAddress", R"({"city":"Schiphol"})"}}
        << "1012 TM Amsterdam"
        << "Schiphol";
    // A zip code without a city is not enough for a pickup address. Plain text that does not parse
    // as JSON gives an empty delivery address instead of being shown as it is.
    QTest::addRow("nothing, text that is no JSON")
        << Json{{"pickup_zip", "1012 TM"}, {"deliveryAddress", "Dam 2, Haarlem"}} << ""
        << "";
    QTest::addRow("no address at all") << Json::object() << ""
                                       << "";
    QTest::addRow("a list instead of a map")
        << Json{{"deliveryAddress", Json::array({"Dam 2"})}} << ""
        << "";
  }
  void cardAddresses() {
    QFETCH(Json, record);
    QTEST(lastmile::cardPickupAddress(record), "pickup");
    QTEST(lastmile::cardDeliveryAddress(record), "delivery");
  }

  void driverIdAndQuery() {
    PreferenceStore& prefs = PreferenceStore::instance();
    // Removes the key first, so the check for a missing id does not depend on what was stored
    // before.
    prefs.remove(QStringLiteral("user_id"));
    QVERIFY(!lastmile::preferenceDriverId());
    prefs.setString(QStringLiteral("user_id"), QStringLiteral("2001"));
    QCOMPARE(lastmile::preferenceDriverId(), std::optional<qint64>(2001));
    // The same key may hold a number or a text with digits, and both must be read. Text without a
    // number and the id 0 count as no driver.
    prefs.setInt(QStringLiteral("user_id"), 2002);
    QCOMPARE(lastmile::preferenceDriverId(), std::optional<qint64>(2002));
    prefs.setString(QStringLiteral("user_id"), QStringLiteral("demo.driver"));
    QVERIFY(!lastmile::preferenceDriverId());
    prefs.setString(QStringLiteral("user_id"), QStringLiteral("0"));
    QVERIFY(!lastmile::preferenceDriverId());

    QCOMPARE(lastmile::radiusMetres(10), qint64(10000));
    // The kilometres are multiplied before the result becomes a whole number; cutting 0.25 first
    // would give 0 metres.
    QCOMPARE(lastmile::radiusMetres(0.25), qint64(250));
    // The text comparison fixes the order of the parameters as well as the number format: a whole
    // longitude keeps its decimal, as in 4.0.
    QCOMPARE(
        lastmile::opportunitiesQuery(2001, LatLng{52.3731, 4.0}, 7500).toString(QUrl::FullyEncoded),
        QStringLiteral("driver_id=2001&lat=52.3731&lng=4.0&radius=7500"));
  }
};

// The colours in the detour table are plain QColor values, which need no GUI application object.
TELLUMO_TEST_GUILESS_MAIN(TestLastMileRules)
#include "test_last_mile_rules.moc"
