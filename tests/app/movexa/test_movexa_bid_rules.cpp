// The auction sheet's straight-line distance, the capacity check's units and fit, and the bid's
// cents entry and request body, as tables.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"
#include "modules/movexa/pages/movexa_maps_page/capacity_rules.h"
#include "modules/movexa/pages/movexa_maps_page/geodesic_rules.h"
#include "shared/services/app_settings_number_format.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo::app;
using namespace tellumo::app::movexamap;
using tellumo::Json;

namespace {

// The fixtures are written as JSON text because the rules tested here read loosely typed payloads.
// The same field may arrive as a number or as a string, and a literal shows which one a case uses.
Json bidRulesJson(const char* text) { return tellumo::parseJsonValue(text); }

// Passed as a callback to formatQuantity, which leaves grouping and decimals to its caller. With
// US formatting fixed here, the expected texts hold whatever number format the app settings
// select.
QString bidRulesNumber(int decimals, double value) { return formatNumberUS(decimals, value); }

}  // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row,
// with QFETCH and QTEST reading the columns by name. A renamed column must therefore change in
// both slots. Slots without a table run once.
class TestMovexaBidRules final : public QObject {
  Q_OBJECT

 private slots:
  void vincenty_data() {
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<double>("metres");
    // Vincenty's own example, and lengths of the ellipsoid itself.
    QTest::addRow("Flinders Peak to Buninyong")
        << -37.95103342 << 144.42486789 << -37.65282114 << 143.92649554 << 54972.271;
    // This length follows from the equatorial radius of WGS 84: 6378137 m × π / 180 = 111319.491
    // m. A different ellipsoid or a sphere of mean radius would miss it by far more than the
    // tolerance.
    QTest::addRow("one degree of the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111319.491;
    QTest::addRow("one degree of meridian at the equator") << 0.0 << 0.0 << 1.0 << 0.0 << 110574.389;
    QTest::addRow("equator to pole") << 0.0 << 0.0 << 90.0 << 0.0 << 10001965.729;
    // Coinciding points make the angular distance zero, and the formula divides by its sine. The
    // result has to be exactly zero metres in practice: a NaN would fail too, as every comparison
    // with NaN is false.
    QTest::addRow("the same point") << 52.37 << 4.89 << 52.37 << 4.89 << 0.0;
  }
  void vincenty() {
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(double, metres);
    // The tolerance is one centimetre. The message prints the computed length with four decimals,
    // so a failure shows how far off it is.
    QVERIFY2(std::abs(vincentyDistanceMetres(lat1, lng1, lat2, lng2) - metres) < 0.01,
             qPrintable(QString::number(vincentyDistanceMetres(lat1, lng1, lat2, lng2), 'f', 4)));
    // Symmetric.
    QVERIFY(std::abs(vincentyDistanceMetres(lat2, lng2, lat1, lng1) - metres) < 0.01);
  }
  // Vincenty's inverse iteration may fail to converge when the points lie almost opposite each
  // other. The window asks for a plausible length instead of an exact one; its upper end sits just
  // above half the equator, about 20037.5 km.
  void vincentyNearlyAntipodalStaysFinite() {
    const double d = vincentyDistanceMetres(0, 0, 0.5, 179.7);
    QVERIFY(std::isfinite(d));
    QVERIFY(d > 19900000 && d < 20040000);
  }

  void units_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<double>("base");
    QTest::addColumn<bool>("volume");
    QTest::addColumn<QString>("shown");
    // Whole values print bare, as 5000, while fractional ones are grouped, as 2,267.96. The base
    // column is in kilograms for weights and in cubic metres for volumes.
    QTest::addRow("tonnes, metric") << "t" << 5.0 << false << 5000.0 << false << "5000 kg";
    // Unit names match regardless of case and surrounding blanks. The text depends on the factor
    // 2.20462: 2000 × 2.20462 = 4409.24, whereas the longer factor 2.2046226 gives 4409.2452 and
    // would round to 4,409.25.
    QTest::addRow("tons are metric tonnes") << " Tons " << 2.0 << true << 2000.0 << false
                                           << "4,409.24 lb";
    // The base must match within 1e-5, which fixes the pound at 0.453592 kg: 5000 × 0.453592 =
    // 2267.96. The exact 0.45359237 would be off by about 0.0018 and fail the row.
    QTest::addRow("pounds, metric") << "lbs" << 5000.0 << false << 2267.96 << false << "2,267.96 kg";
    QTest::addRow("ounces, imperial") << "oz" << 20.0 << true << 0.56699 << false << "1.25 lb";
    QTest::addRow("ounces, metric") << "oz" << 40.0 << false << 1.13398 << false << "1.13 kg";
    // Small volumes go to fluid ounces and larger ones to gallons. 250 ml stays at 8.45 fl oz,
    // while the 2000 ml of the next row becomes 0.53 gal.
    QTest::addRow("millilitres, imperial") << "ml" << 250.0 << true << 0.00025 << true
                                           << "8.45 fl oz";
    QTest::addRow("millilitres to gallons") << "ml" << 2000.0 << true << 0.002 << true << "0.53 gal";
    QTest::addRow("centilitres, imperial") << "cl" << 5.0 << true << 0.00005 << true << "1.69 fl oz";
    QTest::addRow("cubic metres, imperial") << "m³" << 2.0 << true << 2.0 << true << "70.63 ft³";
    QTest::addRow("cubic feet, metric") << "ft3" << 100.0 << false << 2.83168 << true << "2.83 m³";
    QTest::addRow("litres, metric") << "Liter" << 12.5 << false << 0.0125 << true << "12.5 L";
    // A unit can have a base value and still be shown as entered: 2 yd³ counts as 1.52911 m³ in
    // the comparison but keeps its own unit on screen.
    QTest::addRow("cubic yards stay") << "yd³" << 2.0 << false << 1.52911 << true << "2 yd³";
    // An unknown unit passes through with factor 1 and is classed as not a volume, so the amount
    // and its name come back unchanged.
    QTest::addRow("pallets are a weight") << "pallets" << 8.0 << false << 8.0 << false << "8 pallets";
  }
  void units() {
    QFETCH(QString, unit);
    QFETCH(double, amount);
    QFETCH(bool, imperial);
    QFETCH(double, base);
    QFETCH(bool, volume);
    QFETCH(QString, shown);
    QVERIFY(std::abs(normalizeToBase(unit, amount) - base) < 1e-5);
    QCOMPARE(isVolumeUnit(unit), volume);
    const WeightInUnit converted = convertToUserUnit(unit, amount, imperial);
    QCOMPARE(formatQuantity(converted.value, bidRulesNumber) + u' ' + converted.unit, shown);
  }

  // Fill is the load as a percentage of the chosen share, and difference is the absolute gap in
  // the vehicle's unit: the excess when the load does not fit, the room left when it does.
  void capacity_data() {
    QTest::addColumn<QString>("auction");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<int>("section");  // -1: none
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("fill");
    QTest::addColumn<double>("difference");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("share");
    QTest::addColumn<bool>("unitChanged");
    // Half of 10000 lbs is 5000 lbs, or 2267.96 kg. The fill is 5000 / 2267.96 = 220.46 %, and the
    // excess is 5000 / 0.453592 − 5000 = 6023.12 lbs.
    QTest::addRow("5 t in half of 10000 lbs")
        << R"({"total_quantity":5,"quantity_unit":"t"})"
        << R"({"id":1,"payload_capacity":10000,"payload_unit":"lbs",
               "vehicle_sections":[{"name":"Front","percentage":50}]})"
        << 0 << false << 220 << 6023.12 << "Front" << 50 << true;
    // Here the numbers arrive as strings and the section list as JSON text inside a string. Half
    // of 30000 lbs is 15000, and 15000 − 11023.12 leaves 3976.88 lbs.
    QTest::addRow("5 t in half of 30000 lbs")
        << R"({"total_quantity":"5","quantity_unit":"t"})"
        << "{\"id\":1,\"payload_capacity\":\"30000\",\"payload_unit\":\"lbs\","
           "\"vehicle_sections\":\"[{\\\"name\\\":\\\"Rear\\\",\\\"percentage\\\":50}]\"}"
        << 0 << true << 73 << 3976.88 << "Rear" << 50 << true;
    QTest::addRow("same unit by case")
        << R"({"total_quantity":100,"quantity_unit":"LBS"})"
        << R"({"payload_capacity":400,"payload_unit":"lbs"})" << -1 << true << 25 << 300.0
        << "Section" << 100 << false;
    // 33.9 is truncated to 33 before it is applied: 33 % of 10 m³ is 3.3, so the fill is 2 / 3.3 =
    // 60.6 %, rounded to 61, with 1.3 left. The uncut share would give 59 % and 1.39.
    QTest::addRow("share cut to a whole number")
        << R"({"total_quantity":2,"quantity_unit":"m³"})"
        << R"({"cargo_capacity":10,"cargo_unit":"m³",
               "vehicle_sections":[{"name":"A","percentage":33.9}]})"
        << 0 << true << 61 << 1.3 << "A" << 33 << false;
    QTest::addRow("older share key")
        << R"({"total_quantity":4,"quantity_unit":"m3"})"
        << R"({"cargo_capacity":10,"cargo_unit":"m3",
               "vehicle_sections":[{"name":"B","size_percentage":25}]})"
        << 0 << false << 160 << 1.5 << "B" << 25 << false;
    // Without a capacity the fill is 0 instead of a division by zero, and nothing fits. The
    // quantity of 1 carries no unit yet counts as 1000, as a tonne does in kilograms.
    QTest::addRow("no vehicle: nothing fits")
        << R"({"total_quantity":1})" << R"({})" << -1 << false << 0 << 1000.0 << "Section" << 100
        << true;
  }
  void capacity() {
    QFETCH(QString, auction);
    QFETCH(QString, vehicle);
    QFETCH(int, section);
    const Json v = bidRulesJson(vehicle.toUtf8().constData());
    const Json sections = vehicleSections(v);
    std::optional<Json> chosen;
    if (section >= 0) {
      // QVERIFY leaves the test when it fails, so a row naming a section that was not parsed stops
      // here before the index is used.
      QVERIFY(std::size_t(section) < sections.size());
      chosen = sections[std::size_t(section)];
    }
    const CapacityCheck c = checkCapacity(bidRulesJson(auction.toUtf8().constData()), v, chosen);
    QTEST(c.fits, "fits");
    // The table holds whole percentages, so the fill is rounded to the nearest: 220.46 becomes 220
    // and 60.6 becomes 61.
    QTEST(int(std::lround(c.fill)), "fill");
    QFETCH(double, difference);
    QVERIFY2(std::abs(c.difference - difference) < 0.01, qPrintable(QString::number(c.difference)));
    QTEST(c.sectionName, "name");
    QTEST(c.share, "share");
    QTEST(c.unitChanged, "unitChanged");
  }
  void sectionsFromBadData() {
    QString error;
    // Section text that does not parse gives an empty list and fills the error, so a caller can
    // tell bad data from a vehicle without sections.
    QVERIFY(vehicleSections(bidRulesJson("{\"vehicle_sections\":\"[{oops\"}"), &error).empty());
    QVERIFY(!error.isEmpty());
    // Entries that are not objects are dropped: the 1 goes and the named section stays.
    QCOMPARE(vehicleSections(bidRulesJson(R"({"vehicle_sections":[1,{"name":"x"}]})")).size(), 1u);
    // The list reads a non-numeric percentage through the older key; the check counts 100.
    const Json odd = bidRulesJson(R"({"percentage":"lots","size_percentage":40})");
    QCOMPARE(sectionListShare(odd), 40);
    QCOMPARE(sectionShare(odd), 100);
    QCOMPARE(sectionShare(bidRulesJson(R"({"name":"x"})")), 100);
  }

  // Every digit typed shifts the amount left by one place, as on a till: non-digits are stripped
  // and the rest is read as cents. At most nine digits count.
  void centsInput_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addRow("one digit") << "1" << "0.01";
    QTest::addRow("two digits") << "12" << "0.12";
    QTest::addRow("three digits") << "123" << "1.23";
    QTest::addRow("thousands") << "123456" << "1,234.56";
    QTest::addRow("seven digits") << "1234567" << "12,345.67";
    QTest::addRow("tenth digit dropped") << "1234567890" << "1,234,567.89";
    QTest::addRow("leading zeros") << "0005" << "0.05";
    QTest::addRow("letters only") << "abc" << "";
    QTest::addRow("pasted mix") << "12a3" << "1.23";
    // This is what the field holds after one more digit is typed behind 1,234.56. The old
    // separators are discarded, leaving 1234567 cents, or 12,345.67.
    QTest::addRow("reformatted text") << "1,234.567" << "12,345.67";
  }
  void centsInput() {
    QFETCH(QString, typed);
    QTEST(formatCentsInput(typed), "shown");
  }
  void formatCentsTable() {
    // Zero becomes an empty text, not 0.00, and centsFromText turns the empty text back into 0.
    QCOMPARE(formatCents(0), QString());
    QCOMPARE(formatCents(5), QStringLiteral("0.05"));
    QCOMPARE(formatCents(100), QStringLiteral("1.00"));
    QCOMPARE(formatCents(123456), QStringLiteral("1,234.56"));
    QCOMPARE(formatCents(100000000), QStringLiteral("1,000,000.00"));
    QCOMPARE(centsFromText("12,345.67"), 1234567);
    QCOMPARE(centsFromText(""), 0);
    QCOMPARE(addCommas("123"), QStringLiteral("123"));
    QCOMPARE(addCommas("1234567"), QStringLiteral("1,234,567"));
  }
  void displayCentsToDollars() {
    QCOMPARE(centsToUsd(125, 1.0), 1.25);
    // 92 euro cents at 0.92 per dollar are one dollar; the cent is rounded.
    QCOMPARE(centsToUsd(92, 0.92), 1.0);
    // 100 / 0.92 is 108.6957, which is rounded to 108.7. QCOMPARE allows doubles only a tiny
    // relative error, so an unrounded result would fail.
    QCOMPARE(centsToUsd(10000, 0.92), 108.7);
    // A rate of 0 acts like a rate of 1, which avoids dividing by zero.
    QCOMPARE(centsToUsd(100, 0), 1.0);
  }

  void bidBodyKeepsOrderAndReals() {
    BidRequest bid;
    bid.driverId = 2001;
    bid.driverUsername = "demo.driver";
    bid.bidAmount = 1.0;
    bid.priceMode = "per_km";
    bid.vehicleType = "Truck";
    bid.vehicleId = 71;
    bid.sectionIndex = 0;
    bid.sectionName = QStringLiteral("Front");
    // The body is compared as text because a comparison of parsed objects would miss both the
    // order of the keys and the difference between 1.0 and 1. Fields that are not set are sent as
    // null.
    QCOMPARE(QString::fromStdString(bidRequestBody(bid).dump()),
             QStringLiteral(
                 R"({"driver_id":2001,"driver_username":"demo.driver","bid_amount":1.0,)"
                 R"("price_mode":"per_km","estimated_delivery_time":null,"vehicle_type":"Truck",)"
                 R"("message":null,"cleaning_certificate_price":null,"vehicle_id":71,)"
                 R"("section_index":0,"section_name":"Front"})"));
    bid.cleaningCertificatePrice = 25.0;
    bid.vehicleId.reset();
    bid.sectionIndex.reset();
    bid.sectionName.reset();
    const Json body = bidRequestBody(bid);
    QVERIFY(body["cleaning_certificate_price"].is_number_float());
    QCOMPARE(QString::fromStdString(body["cleaning_certificate_price"].dump()), "25.0");
    // Cleared optionals keep their keys with null values; they are not left out of the body.
    QVERIFY(body["vehicle_id"].is_null());
    QVERIFY(body["section_name"].is_null());
  }
  void ids() {
    // Ids are accepted as numbers or as numeric text. Anything else gives no value instead of 0,
    // which could be taken for an id.
    QCOMPARE(auctionIdOf(bidRulesJson(R"({"id":"42"})")), std::optional<qint64>(42));
    QCOMPARE(auctionIdOf(bidRulesJson(R"({"id":8101})")), std::optional<qint64>(8101));
    QVERIFY(!auctionIdOf(bidRulesJson(R"({"id":"x"})")));
    QVERIFY(!auctionIdOf(bidRulesJson(R"({})")));
    QCOMPARE(storedDriverId(QStringLiteral("2001")), std::optional<qint64>(2001));
    QVERIFY(!storedDriverId(QStringLiteral("abc")));
    QVERIFY(!storedDriverId(std::nullopt));
  }

  void sheetTexts() {
    // One named item shows its name, several show their count, a single item without a name falls
    // back to the given text, and an empty cart gives an empty text.
    QCOMPARE(cartItemsText(bidRulesJson(R"([{"name":"Apples"}])"), "Unknown"), "Apples");
    QCOMPARE(cartItemsText(bidRulesJson(R"([{},{},{},{}])"), "Unknown"), "4 items");
    QCOMPARE(cartItemsText(bidRulesJson(R"([{"quantity":2}])"), "Unknown"), "Unknown");
    QCOMPARE(cartItemsText(Json::array(), "Unknown"), QString());
    QCOMPARE(deliveryAddressLine(bidRulesJson(R"({"street":"Coolsingel","house_number":40,
                                                  "zip_code":"3011","city":"Rotterdam"})")),
             QStringLiteral("Coolsingel 40, 3011 Rotterdam"));
    QCOMPARE(deliveryAddressLine(bidRulesJson(R"({"city":"  Rotterdam "})")),
             QStringLiteral(", Rotterdam"));
    // A ready-made address wins over the separate parts, so the city is ignored here.
    QCOMPARE(deliveryAddressLine(bidRulesJson(R"({"address":"Damrak 1","city":"x"})")), "Damrak 1");
    QCOMPARE(geocodingQuery(bidRulesJson(R"({"street":"Damrak","house_number":"1",
                                            "zip_code":"1012","city":"Amsterdam"})"),
                            "Germany"),
             QStringLiteral("Damrak 1, 1012 Amsterdam, Germany"));
    // The number 1 and true both count as required; the string "1" does not.
    QVERIFY(cleaningRequired(bidRulesJson(R"({"requires_cleaning_certificate":1})")));
    QVERIFY(cleaningRequired(bidRulesJson(R"({"requires_cleaning_certificate":true})")));
    QVERIFY(!cleaningRequired(bidRulesJson(R"({"requires_cleaning_certificate":"1"})")));
    QVERIFY(!cleaningRequired(bidRulesJson(R"({})")));
    QCOMPARE(wagonTypeName("liquid_food"), QStringLiteral("Liquid Food"));
    QCOMPARE(wagonTypeName(""), QStringLiteral("Refrigerated"));
    const auto date = [](const QDateTime& d) { return d.date().toString("yyyy-MM-dd"); };
    // The hour loses its leading zero while the minutes keep theirs. A time that cannot be parsed
    // is shown as received.
    QCOMPARE(submissionTimeText("2025-03-01T07:05:00Z", date), QStringLiteral("2025-03-01 7:05"));
    QCOMPARE(submissionTimeText("yesterday", date), QStringLiteral("yesterday"));
    QString error;
    // The Json value here is a string holding JSON text, not an object. Such text is parsed first,
    // and when that fails the result is empty and the error is set.
    QVERIFY(!lenientObject(Json("{broken"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(lenientList(Json(R"([{"name":"a"}])")).size(), 1u);
    QVERIFY(lenientList(Json(5)).empty());
  }
};

TELLUMO_TEST_MAIN(TestMovexaBidRules)
#include "test_movexa_bid_rules.moc"
