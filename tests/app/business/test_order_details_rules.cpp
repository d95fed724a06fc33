// The details sheet's rules: family, address, items, body sections by status and service; the
// seller information dates and save body; the driver's plate and the age texts.
#include <QTest>
#include "support/test_main.h"

#include "modules/business/pages/orders_page/driver_live_rules.h"
#include "modules/business/pages/orders_page/order_details_rules.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/payment_rules.h"
#include "modules/business/pages/orders_page/revenue_chart_rules.h"
#include "modules/business/pages/orders_page/seller_info_rules.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// Copies the parsed array into a vector in the order of the text, so an index such as `all[2]` in
// a test means the third object of its literal.
std::vector<Json> detailsRulesList(const char* text) {
  const Json list = Json::parse(text);
  return std::vector<Json>(list.begin(), list.end());
}

// Reduces a family to its display numbers, so that one comparison checks which orders belong to it
// and in what order they come.
QStringList detailsRulesNumbers(const std::vector<Json>& family) {
  QStringList numbers;
  for (const Json& member : family) numbers << orders::displayOrderNumberFor(member);
  return numbers;
}

// Passed wherever a rule takes a date formatter. The fixed pattern keeps the expected texts free
// of the machine's locale.
QString detailsRulesDotted(const QDate& date) { return date.toString("dd.MM.yyyy"); }

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the `_data` slot that bears its name. The slots share no members; the one thing that could reach
// from one to another is the `TZ` variable, which the revenue tests set and clear.
class TestOrderDetailsRules final : public QObject {
  Q_OBJECT

 private slots:
  void splitFamilies();
  void addresses_data();
  void addresses();
  void items();
  void bodySections_data();
  void bodySections();
  void displayDatesToIso_data();
  void displayDatesToIso();
  void sellerInfoSave();
  void plates_data();
  void plates();
  void ageTexts_data();
  void ageTexts();
  void progressAndCode();
  void formatSeconds_data();
  void formatSeconds();
  void invoiceAndPaymentBodies();
  void revenueBuckets();
  void revenueCounting_data();
  void revenueCounting();
  void revenueFigures();
};

// The list mixes both forms of a parent reference, the text "1042" and the number 1042, and holds
// part 2 before part 1. The family must still come out as parent, part 1, part 2, which shows that
// the ids match across types and that the parts are sorted.
void TestOrderDetailsRules::splitFamilies() {
  const std::vector<Json> all = detailsRulesList(
      R"([{"id": 1042}, {"id": 1050}, {"id": 1044, "parent_order_id": "1042", "split_order_part": 2},
          {"id": 1043, "parent_order_id": 1042, "split_order_part": 1},
          {"id": 7, "parent_order_id": 999, "split_order_part": 1}])");
  const std::vector<Json> family = orders::splitFamily(all[0], all);
  QCOMPARE(detailsRulesNumbers(family), (QStringList{"1042", "1042.1", "1042.2"}));
  QCOMPARE(orders::currentSplitIndex(all[0], family), 0);
  // Starting from a part gives the same family as starting from the parent; just the index
  // differs. Part 2 sits at index 2 because the parent takes index 0.
  const std::vector<Json> fromPart = orders::splitFamily(all[2], all);
  QCOMPARE(detailsRulesNumbers(fromPart), (QStringList{"1042", "1042.1", "1042.2"}));
  QCOMPARE(orders::currentSplitIndex(all[2], fromPart), 2);
  // Neither parent nor part; a part whose parent is not loaded.
  QCOMPARE(orders::splitFamily(all[1], all).size(), size_t(1));
  QCOMPARE(orders::splitFamily(all[4], all).size(), size_t(1));
}

// The address may be an object, a text that itself holds JSON, or plain text. In each row `line`
// is the text to show and `email` the address found beside it, empty where there is none.
void TestOrderDetailsRules::addresses_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("email");
  // The empty postal code keeps its place in front of the city, so the expected line has two
  // blanks after the comma: "Main 4," then a blank, nothing, a blank and "Town".
  QTest::newRow("composed, empty postal code")
      << R"({"address": "{\"street\": \"Main\", \"houseNumber\": \"4\", \"zip\": \"\", \"city\": \"Town\", \"country\": \"NL\"}"})"
      << "Main 4,  Town, NL"
      << "";
  QTest::newRow("whole line wins, e-mail kept")
      << R"({"address": {"address": "Keizersgracht 1", "street": "x", "email": "a@b.example"}})"
      << "Keizersgracht 1"
      << "a@b.example";
  QTest::newRow("snake_case pieces")
      << R"({"address": {"street": "Prinsengracht", "house_number": "7", "zip_code": "1015", "city": "Amsterdam"}})"
      << "Prinsengracht 7, 1015 Amsterdam"
      << "";
  QTest::newRow("plain text") << R"({"address": "Javastraat 4, Amsterdam"})"
                              << "Javastraat 4, Amsterdam"
                              << "";
  // A street given as a number stops the composing: the object is shown whole as compact JSON, and
  // its e-mail is not picked out either, although it is a valid text.
  QTest::newRow("a piece that is no text")
      << R"({"address": {"street": 12, "email": "x@y.example"}})"
      << R"({"street":12,"email":"x@y.example"})"
      << "";
  QTest::newRow("none") << R"({})"
                        << ""
                        << "";
}

void TestOrderDetailsRules::addresses() {
  QFETCH(QString, order);
  QFETCH(QString, line);
  QFETCH(QString, email);
  const orders::CustomerAddress address = orders::customerAddress(Json::parse(order.toStdString()));
  QCOMPARE(address.line, line);
  QCOMPARE(address.email, email);
}

void TestOrderDetailsRules::items() {
  // The cart is a JSON array stored as text, so it has to be parsed a second time. The first item
  // tests the fallbacks: no quantity reads as "1" and the price "x" as 0. The second tests numbers
  // and the pickup fields.
  const Json fromText = Json::parse(
      R"({"cart": "[{\"product_name\": \"Rye\", \"price\": \"x\"}, {\"title\": \"T\", \"quantity\": 3, \"product_price\": 2.5, \"pickup_address\": \"Kaasmarkt 3\", \"pickup_zip\": \"1441\", \"pickup_city\": \"\", \"pickup_country\": \"NL\"}]"})");
  const std::vector<Json> list = orders::itemsOf(fromText);
  QCOMPARE(list.size(), size_t(2));
  QCOMPARE(orders::itemName(list[0]), QStringLiteral("Rye"));
  QCOMPARE(orders::itemQuantity(list[0]), QStringLiteral("1"));
  QCOMPARE(orders::itemPrice(list[0]), 0.0);
  QVERIFY(!orders::hasPickupPlace(list[0]));
  QCOMPARE(orders::itemQuantity(list[1]), QStringLiteral("3"));
  QCOMPARE(orders::itemPrice(list[1]), 2.5);
  // The empty city is left out together with its comma, unlike the empty postal code of a customer
  // address, which leaves its gap.
  QCOMPARE(orders::pickupLine(list[1]), QStringLiteral("Kaasmarkt 3, 1441, NL"));
  // An unreadable cart gives an empty list and fills the optional error text, which lets a caller
  // tell it from an order without items.
  QString error;
  QVERIFY(orders::itemsOf(Json::parse(R"({"cart": "not json"})"), &error).empty());
  QVERIFY(!error.isEmpty());
  QCOMPARE(orders::itemName(Json::object()), QStringLiteral("Item"));
  // `items` comes first.
  QCOMPARE(orders::itemsOf(Json::parse(R"({"items": [{}], "cart": [{}, {}]})")).size(), size_t(1));
}

// `shown` and `opened` are two records of the order passed separately to the rule, and here they
// often carry different fields. `rows` names the expected sections, separated by blanks, in the
// order in which `bodySections` tests the flags; words in another order would fail though the
// flags were right.
void TestOrderDetailsRules::bodySections_data() {
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("opened");
  QTest::addColumn<QString>("rows");
  QTest::newRow("self-shipped pending, info missing") << R"({"status": "pending"})"
                                                      << R"({"status": "pending"})"
                                                      << "info-shown ship-card";
  QTest::newRow("self-shipped, info complete") << R"({"status": "confirmed", "movexa": 0})"
                                               << R"({"seller_info_completed": 1})"
                                               << "waiting-card";
  QTest::newRow("self-shipped delivered") << R"({"status": "delivered", "movexa": 0})"
                                          << R"({"seller_info_completed": 1})"
                                          << "";
  // Capitals do not matter for this status: "ACCEPTED" still brings the seller information and an
  // enabled shipping switch. The next two rows show that the driver status is matched exactly.
  QTest::newRow("accepted in capitals, service") << R"({"status": "ACCEPTED", "movexa": 1})"
                                                 << R"({"movexa": 1, "seller_info_completed": 0})"
                                                 << "info-opened ship-card ship-switch";
  QTest::newRow("driver accepted")
      << R"({"status": "driver_accepted", "movexa": 1, "driver_id": 2001})"
      << R"({"movexa": 1, "seller_info_completed": 1})"
      << "driver live";
  // Same status as the row above but in capitals: both the driver section and the live location
  // vanish, and no other section takes their place.
  QTest::newRow("driver accepted in capitals") << R"({"status": "DRIVER_ACCEPTED", "movexa": 1})"
                                               << R"({"movexa": 1, "seller_info_completed": 1})"
                                               << "";
  // An `assigned_driver_id` of 0 does not keep the shipping card away.
  QTest::newRow("ready for pickup")
      << R"({"status": "ready_for_pickup", "movexa": 1, "assigned_driver_id": 0})"
      << R"({"movexa": 1, "seller_info_completed": 1})"
      << "code ship-card";
  // A missing `movexa` still counts as self-shipped, hence the waiting card, while the live
  // location follows the status and appears beside it.
  QTest::newRow("picked up, movexa missing") << R"({"status": "picked_up"})"
                                             << R"({"seller_info_completed": 1})"
                                             << "waiting-card live";
}

void TestOrderDetailsRules::bodySections() {
  QFETCH(QString, shown);
  QFETCH(QString, opened);
  QFETCH(QString, rows);
  // The first argument is the order shown and the second the one opened. Swapping them would
  // change the result, as the rows put the status in the first and, in most cases, the completed
  // flag in the second.
  const orders::DetailSections s =
      orders::detailSections(Json::parse(shown.toStdString()), Json::parse(opened.toStdString()));
  QStringList got;
  if (s.selfShippedWaitingCard) got << "waiting-card";
  if (s.sellerInfoForShown) got << "info-shown";
  if (s.driverAcceptance) got << "driver";
  if (s.sellerInfoForOpened) got << "info-opened";
  if (s.progressAndCode) got << "code";
  if (s.liveLocation) got << "live";
  if (s.shippingMethodCard) got << "ship-card";
  // The switch is reported just for rows that ask for it by name. A row without the word
  // "ship-switch" therefore says nothing about whether the switch is enabled; add the word to pin
  // it.
  if (s.shippingMethodCard && s.shippingSwitchEnabled && rows.contains("ship-switch"))
    got << "ship-switch";
  QCOMPARE(got.join(' '), rows);
}

// Dots mean day first. Slashes mean month first, unless the first number cannot be a month:
// "25/12/2026" becomes 25 December, but "07/03/2026" becomes 3 July.
void TestOrderDetailsRules::displayDatesToIso_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("iso");
  QTest::newRow("dotted") << "07.03.2026"
                          << "2026-03-07";
  QTest::newRow("month first") << "03/07/2026"
                               << "2026-03-07";
  QTest::newRow("day first past 12") << "25/12/2026"
                                     << "2026-12-25";
  QTest::newRow("ambiguous reads month first") << "07/03/2026"
                                               << "2026-07-03";
  QTest::newRow("year first") << "2026/3/7"
                              << "2026-03-07";
  // The day is taken as written. In UTC this moment is already 04:30 on the 8th, so converting the
  // zone first would give the wrong date.
  QTest::newRow("iso with time in its zone") << "2026-03-07T23:30:00-05:00"
                                             << "2026-03-07";
  // A text that the rule cannot place comes back as it was instead of being given a guessed
  // century; the empty text likewise stays empty.
  QTest::newRow("two-digit year unchanged") << "7.3.26"
                                            << "7.3.26";
  QTest::newRow("empty") << ""
                         << "";
}

void TestOrderDetailsRules::displayDatesToIso() {
  QFETCH(QString, text);
  QFETCH(QString, iso);
  QCOMPARE(orders::displayDateToIso(text), iso);
}

void TestOrderDetailsRules::sellerInfoSave() {
  // A held date is sent as it is, whatever the display format makes of it.
  const orders::DateFieldValue picked{"07.03.2026", QDate(2026, 3, 7)};
  QCOMPARE(picked.isoForBackend(&detailsRulesDotted), QStringLiteral("2026-03-07"));
  const orders::DateFieldValue typed{"2026/3/7", QDate(2026, 3, 7)};
  QCOMPARE(typed.isoForBackend(&detailsRulesDotted), QStringLiteral("2026-03-07"));
  // The case where the held date matters most: read from its text alone, "07/03/2026" would be
  // sent as 3 July, as the table above shows, while the user's date is 7 March.
  const orders::DateFieldValue slashDayFirst{"07/03/2026", QDate(2026, 3, 7)};
  QCOMPARE(slashDayFirst.isoForBackend([](const QDate& d) { return d.toString("dd/MM/yyyy"); }),
           QStringLiteral("2026-03-07"));

  // Comparing the dumped text pins the order of the keys as well as their values, and shows that
  // empty notes are sent as an empty text rather than left out. With `movexa` 1 the order moves on
  // to ready_for_pickup; the empty order below, without the service, goes to confirmed.
  const Json body = orders::sellerInfoBody(Json::parse(R"({"id": 1, "movexa": 1})"), "2026-03-07",
                                           "2026-01-02", "B-17", "");
  QCOMPARE(
      QString::fromStdString(body.dump()),
      QStringLiteral(R"({"best_before_date":"2026-03-07","production_date":"2026-01-02",)"
                     R"("batch_number":"B-17","seller_notes":"","status":"ready_for_pickup"})"));
  QCOMPARE(orders::statusAfterSellerInfo(Json::object()), QStringLiteral("confirmed"));
  // The charge may come as text. `value_or(0)` turns a missing charge into 0, so the comparison
  // fails cleanly instead of reading an empty optional.
  QCOMPARE(orders::blockingWaitingCharge(
               Json::parse(R"({"seller_waiting_charges": "12.5", "waiting_charges_paid": false})"))
               .value_or(0),
           12.5);
  // The paid flag also counts when it is the number 1 instead of `true`; a paid charge no longer
  // blocks.
  QVERIFY(!orders::blockingWaitingCharge(
               Json::parse(R"({"seller_waiting_charges": 12.5, "waiting_charges_paid": 1})"))
               .has_value());
  QCOMPARE(orders::formatDisplayDate(std::nullopt, &detailsRulesDotted), QStringLiteral("N/A"));
  QCOMPARE(orders::formatDisplayDate(QString("2026-03-07"), &detailsRulesDotted),
           QStringLiteral("07.03.2026"));
}

// The brackets hold the country code, or the country's name if the code is blank, and then the
// state. Without a plate the other fields are dropped: a blank plate with a state gives an empty
// text, not "(BY)".
void TestOrderDetailsRules::plates_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("plate");
  QTest::newRow("code and state")
      << R"({"license_plate": "B-XY 123", "license_country_code": "DE", "license_country": "Germany", "license_state": "BY"})"
      << "B-XY 123 (DE / BY)";
  QTest::newRow("country without code")
      << R"({"licensePlate": "B-XY 123", "license_country_code": " ", "license_country": "Germany", "license_state": "BY"})"
      << "B-XY 123 (Germany / BY)";
  QTest::newRow("plate alone") << R"({"license_plate": "B-XY 123"})"
                               << "B-XY 123";
  QTest::newRow("blank plate") << R"({"license_plate": "  ", "license_state": "BY"})"
                               << "";
}

void TestOrderDetailsRules::plates() {
  QFETCH(QString, record);
  QFETCH(QString, plate);
  QCOMPARE(orders::plateText(Json::parse(record.toStdString())), plate);
}

// Each row checks two wordings of one age. The sheet's text goes from seconds to minutes to hours,
// rounding down, so 130 minutes are "2 hours ago"; the map's text stays in minutes at "130m ago".
void TestOrderDetailsRules::ageTexts_data() {
  QTest::addColumn<int>("secondsAgo");
  QTest::addColumn<QString>("age");
  QTest::addColumn<QString>("mapStatus");
  // A position stamped after `now`, as from a clock running ahead, counts as age zero and never
  // shows a negative number.
  QTest::newRow("future") << -20 << "Just now"
                          << "0s ago";
  QTest::newRow("10 s") << 10 << "Just now"
                        << "10s ago";
  QTest::newRow("45 s") << 45 << "45 seconds ago"
                        << "45s ago";
  QTest::newRow("1 min") << 60 << "1 minute ago"
                         << "1m ago";
  QTest::newRow("130 min") << 130 * 60 << "2 hours ago"
                           << "130m ago";
  QTest::newRow("61 min") << 61 * 60 << "1 hour ago"
                          << "61m ago";
}

void TestOrderDetailsRules::ageTexts() {
  QFETCH(int, secondsAgo);
  QFETCH(QString, age);
  QFETCH(QString, mapStatus);
  // Both moments are in UTC and `now` is passed in, so neither the machine's clock nor its zone
  // can shift the ages.
  const QDateTime now(QDate(2026, 3, 7), QTime(14, 5), Qt::UTC);
  const QDateTime fix = now.addSecs(-secondsAgo);
  QCOMPARE(orders::formatLocationTimestamp(fix.toString(Qt::ISODate), now, "Just now"), age);
  QCOMPARE(orders::formatLastUpdate(fix, now), mapStatus);
  // From here on the checks do not depend on the row. An empty time reads "Unknown", a text that
  // is no date is shown unchanged, and a missing time means that the position is still loading.
  QCOMPARE(orders::formatLocationTimestamp("", now, "Just now"), QStringLiteral("Unknown"));
  QCOMPARE(orders::formatLocationTimestamp("soon", now, "Just now"), QStringLiteral("soon"));
  QCOMPARE(orders::formatLastUpdate(std::nullopt, now), QStringLiteral("Loading..."));
  QCOMPARE(orders::formatDateTime("2026-03-07T14:05:00Z", &detailsRulesDotted),
           QStringLiteral("07.03.2026 14:05"));
}

void TestOrderDetailsRules::progressAndCode() {
  QCOMPARE(orders::progressStep("ready_for_pickup"), 1);
  // Steps match the exact lower-case status; another spelling falls back to step 0.
  QCOMPARE(orders::progressStep("Ready_For_Pickup"), 0);
  QCOMPARE(orders::progressStep("completed"), 3);
  // The snake_case key wins when both are present, and a numeric code is turned into text.
  QCOMPARE(orders::securityCodeOf(Json::parse(R"({"security_code": 482913, "securityCode": "x"})"))
               .value_or(QString()),
           QStringLiteral("482913"));
  QVERIFY(!orders::securityCodeOf(Json::object()).has_value());
  // The nested driver and vehicle objects are flattened into one record, in which the numeric
  // rating 4.8 becomes the text "4.8". An empty driver object alone is no acceptance.
  const std::optional<Json> record = orders::acceptanceRecord(Json::parse(
      R"({"acceptedAt": "2026-03-07T14:05:00Z", "driver": {"name": "S", "rating": 4.8},
          "vehicle": {"licensePlate": "VX-1"}})"));
  QVERIFY(record.has_value());
  QCOMPARE((*record)["rating"], Json("4.8"));
  QCOMPARE((*record)["licensePlate"], Json("VX-1"));
  QVERIFY(!orders::acceptanceRecord(Json::parse(R"({"driver": {}})")).has_value());
}

// At most two units are shown, rounded down: 3725 seconds are 1 hour, 2 minutes and 5 seconds, and
// the 5 are dropped. The `qint64` casts are needed because Qt Test requires the value of a row to
// have the exact type of its column.
void TestOrderDetailsRules::formatSeconds_data() {
  QTest::addColumn<qint64>("seconds");
  QTest::addColumn<QString>("text");
  QTest::newRow("0") << qint64(0) << "0s";
  QTest::newRow("59") << qint64(59) << "59s";
  QTest::newRow("60") << qint64(60) << "1m 0s";
  QTest::newRow("3599") << qint64(3599) << "59m 59s";
  QTest::newRow("3600") << qint64(3600) << "1h 0m";
  QTest::newRow("3725") << qint64(3725) << "1h 2m";
}

void TestOrderDetailsRules::formatSeconds() {
  QFETCH(qint64, seconds);
  QFETCH(QString, text);
  QCOMPARE(orders::formatSeconds(seconds), text);
}

void TestOrderDetailsRules::invoiceAndPaymentBodies() {
  const auto money = [](double v) { return QStringLiteral("$") + QString::number(v, 'f', 2); };
  // Free time longer than the wait: nothing chargeable; no rate and no pickup rows.
  const Json order =
      Json::parse(R"({"id": 9, "buyer_waiting_seconds": 300, "waiting_free_minutes": 10})");
  QStringList rows;
  for (const orders::InvoiceRow& row : orders::invoiceRows(order, 300, QDate(2026, 3, 7), money))
    rows << row.key + "=" + row.value;
  QCOMPARE(rows,
           (QStringList{"Date=07.03.2026", "Driver=Driver", "freeWaiting=10 min",
                        "Delivery Waiting=5m 0s", "Total Waited=5m 0s", "Chargeable Time=0s"}));
  const Json noFree = Json::parse(
      R"({"seller_waiting_seconds": 90, "waiting_free_minutes": 0, "waiting_rate_per_hour": 12})");
  const QList<orders::InvoiceRow> all = orders::invoiceRows(noFree, 90, QDate(2026, 3, 7), money);
  // This check goes by position, so a row added further up the invoice would shift it. With no
  // free minutes the whole 90 seconds print as "1m 30s". The last row carries the hourly rate of
  // 12, not the charge for 90 seconds.
  QCOMPARE(all[5].value, QStringLiteral("1m 30s"));
  QCOMPARE(all.back().value, QStringLiteral("$12.00"));
  QCOMPARE(orders::invoiceOrderNumber(Json::parse(R"({"id": 9, "order_id": "A-9"})")),
           QStringLiteral("A-9"));

  // The charges add up across number and text, 4.5 + 2.0 = 6.5, and fractions of a second are cut
  // off, so 61.9 gives 61 and not 62.
  const orders::WaitingCharges charges = orders::waitingChargesOf(Json::parse(
      R"({"seller_waiting_charges": 4.5, "buyer_waiting_charges": "2.0", "seller_waiting_seconds": 61.9, "waiting_charges_paid": 1})"));
  QCOMPARE(charges.total, 6.5);
  QCOMPARE(charges.seconds, qint64(61));
  QVERIFY(charges.paid);

  QCOMPARE(QString::fromStdString(orders::payShippingBody("demo.seller", "wallet").dump()),
           QStringLiteral(R"({"seller_username":"demo.seller","payment_type":"wallet"})"));
  // A choice with the prefix "saved_" means a stored card: the type becomes "card" and the rest,
  // "7301", is sent as the method's id. The wallet sends no id.
  QCOMPARE(
      QString::fromStdString(orders::payShippingBody("demo.seller", "saved_7301").dump()),
      QStringLiteral(
          R"({"seller_username":"demo.seller","payment_type":"card","payment_method_id":"7301"})"));
  // A cost that is no number stays absent rather than becoming 0, which would read as free
  // shipping.
  QVERIFY(!orders::shippingCostOf(Json::parse(R"({"shipping_cost": "soon"})")).has_value());
  QCOMPARE(orders::acceptanceShippingCost(Json::parse(R"({"shippingCost": "9.5"})")).value_or(0),
           9.5);
}

// Orders are counted on local days, so the zone is fixed before any local time is made. Amsterdam
// turns to summer time on 29 March 2026, inside the tested week, so both offsets come into play.
void TestOrderDetailsRules::revenueBuckets() {
  qputenv("TZ", "Europe/Amsterdam");
  const QDateTime now(QDate(2026, 3, 31), QTime(12, 0));
  // Where the target month is shorter, the day is cut to its last one: 31 March goes back to 28
  // February, or the 29th in a leap year.
  QCOMPARE(orders::monthsAgo(QDate(2026, 3, 31), 1), QDate(2026, 2, 28));
  QCOMPARE(orders::monthsAgo(QDate(2028, 3, 31), 1), QDate(2028, 2, 29));
  QCOMPARE(orders::monthsAgo(QDate(2026, 1, 15), 3), QDate(2025, 10, 15));
  // A Sunday belongs to the week that began six days before.
  QCOMPARE(orders::bucketStart(QDate(2026, 3, 29), orders::Granularity::week), QDate(2026, 3, 23));
  QCOMPARE(orders::nextBucket(QDate(2025, 12, 1), orders::Granularity::month), QDate(2026, 1, 1));

  // Pending orders do not count even with a payment date, and a processing order counts by its
  // payment date alone, so the 99 and the 7 must not show up anywhere. The amount "x" adds nothing
  // to its day.
  const std::vector<Json> list = detailsRulesList(
      R"([{"status": "pending", "paid_at": "2026-03-30T10:00:00Z", "amount": 99},
          {"status": "processing", "paid_at": "2026-03-30T10:00:00Z", "amount": "12.50"},
          {"status": "delivered", "created_at": "2026-03-29T23:30:00Z", "amount": 5},
          {"status": "processing", "date": "2026-03-30T10:00:00Z", "amount": 7},
          {"status": "delivered", "date": "2026-03-24", "amount": "x"},
          {"status": "completed", "date": "2020-01-01T00:00:00Z", "amount": 1},
          {"status": "delivered", "created_at": "2026-03-25T00:30:00.250+02:00", "amount": 3},
          {"status": "delivered", "created_at": "2026-03-28T23:30:00Z", "amount": 2},
          {"status": "delivered", "created_at": "2026-03-29T22:30:00Z", "amount": 0.25}])");
  const std::vector<orders::RevenueBucket> week = orders::computeData(list, "1W", now);
  // The week runs from the same weekday a week earlier up to and including today, 24 to 31 March,
  // which makes eight daily buckets; index n is day 24 + n.
  QCOMPARE(week.size(), size_t(8));
  QCOMPARE(week.front().start, QDate(2026, 3, 24));
  // Late UTC on the 29th is the 30th in Amsterdam (summer time from that night on); an offset
  // of the text's own counts before the local one.
  QCOMPARE(week[6].amount, 12.5 + 5 + 0.25);
  // 00:30 on the 25th at +02:00 is 22:30 UTC on the 24th, and 23:30 in Amsterdam, still on winter
  // time. The 3 therefore falls on the 24th.
  QCOMPARE(week[0].amount, 3.0);
  // 23:30 UTC on the 28th is 00:30 on the 29th at the winter offset of one hour.
  QCOMPARE(week[5].amount, 2.0);
  QCOMPARE(orders::computeData(list, "1M", now).front().start, QDate(2026, 2, 28));
  const std::vector<orders::RevenueBucket> all = orders::computeData(list, "ALL", now);
  // The full range starts at the month of the oldest counted order, here January 2020, and has a
  // bucket for each month, empty ones included: six years of twelve, plus January to March 2026,
  // is 75.
  QCOMPARE(all.front().start, QDate(2020, 1, 1));
  QCOMPARE(all.size(), size_t(6 * 12 + 3));
  QCOMPARE(orders::fmtDate(QDate(2025, 3, 1), orders::Granularity::month), QStringLiteral("3/25"));
  QCOMPARE(orders::fmtDate(QDate(2025, 3, 7), orders::Granularity::day), QStringLiteral("7.3"));
  // Nothing in range: no series.
  QVERIFY(
      orders::computeData(detailsRulesList(R"([{"status": "pending", "amount": 4}])"), "1M", now)
          .empty());
  // Fifty years of months stop at 600 buckets.
  QCOMPARE(
      orders::computeData(
          detailsRulesList(R"([{"status": "paid", "date": "1960-01-01T12:00:00", "amount": 1}])"),
          "ALL", now)
          .size(),
      size_t(orders::kMaxBuckets));
  qunsetenv("TZ");
}

// One order per row, run over the full range. `month` is the first day of the month it must land
// in; an invalid `QDate` marks an order that must not count.
void TestOrderDetailsRules::revenueCounting_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<QDate>("month");  // of the one bucket; none when the order does not count
  QTest::addColumn<double>("amount");
  QTest::newRow("upper-case settled status, placing date")
      << R"({"status": "DELIVERED", "date": "2026-03-10T10:00:00Z", "amount": 4})"
      << QDate(2026, 3, 1) << 4.0;
  QTest::newRow("mixed-case skipped status")
      << R"({"status": "Cancelled", "paid_at": "2026-03-10T10:00:00Z", "amount": 4})" << QDate()
      << 0.0;
  // U+212A is the Kelvin sign, whose Unicode lower case is a plain "k". The status therefore
  // matches "picked_up", which lowering ASCII letters alone would miss.
  QTest::newRow("status that lowers to a listed word beyond ASCII")
      << QStringLiteral(R"({"status": "PIC%1ED_UP", "date": "2026-03-10T10:00:00Z", "amount": 2})")
             .arg(QChar(0x212A))
      << QDate(2026, 3, 1) << 2.0;
  // After trimming, 23:30 UTC on 28 February is 00:30 on 1 March in Amsterdam, so the order moves
  // to March. The same clock time without a zone, two rows below, is already local and stays in
  // February.
  QTest::newRow("padded zoned text in local time")
      << R"({"status": "paid", "date": "  2026-02-28T23:30:00Z\n", "amount": 2})"
      << QDate(2026, 3, 1) << 2.0;
  QTest::newRow("no-break space around the text")
      << QStringLiteral(R"({"status": "paid", "date": "%1 2026-02-28T23:30:00Z%1", "amount": 3})")
             .arg(QChar(0xA0))
      << QDate(2026, 3, 1) << 3.0;
  QTest::newRow("local text without zone")
      << R"({"status": "paid", "date": "2026-02-28T23:30:00", "amount": 1})" << QDate(2026, 2, 1)
      << 1.0;
  // An empty payment date is treated as missing. A settled status such as shipped then falls back
  // to the placing date, while processing, in the next row, has nothing to fall back on.
  QTest::newRow("empty payment date, settled: placing date")
      << R"({"status": "shipped", "paid_at": "", "created_at": "2026-01-05T12:00:00Z", "amount": 1})"
      << QDate(2026, 1, 1) << 1.0;
  QTest::newRow("empty payment date, not settled")
      << R"({"status": "processing", "paid_at": "", "created_at": "2026-01-05T12:00:00Z",
             "amount": 1})"
      << QDate() << 0.0;
  // A number is not read as a date, even if its digits look like one.
  QTest::newRow("number as the payment date") << R"({"status": "processing", "paid_at": 20260105,
                                                     "amount": 1})"
                                              << QDate() << 0.0;
  QTest::newRow("no amount") << R"({"status": "paid", "date": "2026-01-05T12:00:00Z"})" << QDate()
                             << 0.0;
}

void TestOrderDetailsRules::revenueCounting() {
  QFETCH(QString, order);
  QFETCH(QDate, month);
  QFETCH(double, amount);
  qputenv("TZ", "Europe/Amsterdam");
  const QDateTime now(QDate(2026, 3, 31), QTime(12, 0));
  const std::vector<Json> list = {Json::parse(order.toStdString())};
  const std::vector<orders::RevenueBucket> all = orders::computeData(list, "ALL", now);
  // Cleared before the checks, because a failing `QCOMPARE` returns from the slot at once and
  // would leave the zone set for the tests that follow.
  qunsetenv("TZ");
  if (!month.isValid()) {
    QVERIFY(all.empty());
    return;
  }
  QVERIFY(!all.empty());
  // The range begins at the oldest counted order, and there is just one, so the first bucket must
  // be its month.
  QCOMPARE(all.front().start, month);
  QCOMPARE(all.front().amount, amount);
}

void TestOrderDetailsRules::revenueFigures() {
  // Builds buckets on consecutive days from the amounts alone; the dates merely fill the field.
  const auto series = [](std::initializer_list<double> amounts) {
    std::vector<orders::RevenueBucket> out;
    QDate day(2026, 1, 1);
    for (double amount : amounts) {
      out.push_back({day, amount});
      day = day.addDays(1);
    }
    return out;
  };
  QCOMPARE(orders::computeTrend(series({5})), 0.0);
  QCOMPARE(orders::computeTrend(series({10, 15})), 50.0);
  // The expected 50 fits a comparison of the sums of two halves, with the middle bucket in the
  // later one: 10 against 5 + 10 = 15. Comparing the first bucket with the last would give 0.
  QCOMPARE(orders::computeTrend(series({10, 5, 10})), 50.0);
  // Growth from nothing has no ratio, so it is set to 100 percent; nothing to nothing is 0.
  QCOMPARE(orders::computeTrend(series({0, 3})), 100.0);
  QCOMPARE(orders::computeTrend(series({0, 0})), 0.0);
  const orders::RevenueFigures figures = orders::figuresOf(series({0, 8, 8, 4}));
  QCOMPARE(figures.total, 20.0);
  QCOMPARE(figures.active, 3);
  QCOMPARE(figures.peak, 8.0);
  // The average is taken over the three buckets with revenue, not over all four, so a day without
  // sales does not lower it.
  QCOMPARE(figures.average, 20.0 / 3);
}

TELLUMO_TEST_APPLESS_MAIN(TestOrderDetailsRules)
#include "test_order_details_rules.moc"
