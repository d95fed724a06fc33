// The order board's rules as tables: record readers, status texts, filters and tabs, item lines,
// money text and the right-to-left entry, the request rows and goods summary, message times
// and the join matching.
#include <QtTest>

#include "modules/movexa/pages/movexa_orders_page/order_board_rules.h"
#include "shared/l10n/locale.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "support/test_main.h"

using namespace tellumo;
namespace ob = tellumo::app::orderboard;

namespace {

// Rows write a quote inside a JSON text as ^ (the meta-object compiler misreads escaped quotes
// in raw strings); it becomes \" before parsing.
std::string boardRulesUnquote(QString text) { return text.replace('^', "\\\"").toStdString(); }
// Because ^ becomes \", a value such as "{^street^: ^A^}" parses here to a JSON string whose
// content is JSON again. The reader under test has to do the second parse itself. A real caret
// can't appear in a record.
Json boardRulesJson(const char* text) {
  return Json::parse(boardRulesUnquote(QString::fromUtf8(text)));
}

// Keeps the list's order, so the filter checks also pin the order of the results. Ids become text
// here, so 18 and "18" look alike; the difference in type is checked in idsKeepTheirType.
QStringList boardRulesIds(const Json& list) {
  QStringList ids;
  for (const Json& record : list) ids << ob::idText(ob::orderId(record));
  return ids;
}

// The expected texts are written out in English, so the rules get the English table whatever
// language the app is set to.
const app::AppLocalizations& boardRulesEnglish() { return app::AppLocalizations::english(); }

}  // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner named with _data, that one
// runs first and the test then repeats for its rows. QFETCH and QTEST find columns by name and
// type, so a renamed or retyped column must change in both slots.
class TestOrderBoardRules final : public QObject {
  Q_OBJECT

 private slots:
  void idsKeepTheirType() {
    QVERIFY(!ob::sameId(Json(18), Json("18")));
    QVERIFY(ob::sameId(Json(18), Json(18)));
    QVERIFY(ob::sameId(Json("a"), Json("a")));
    // The number 18 and the text "18" are separate members, so the size is 2 after both inserts.
    // Code that turns an id into text before a lookup would miss the stored number.
    ob::IdSet set;
    set.insert(Json(18));
    QVERIFY(set.contains(Json(18)));
    QVERIFY(!set.contains(Json("18")));
    set.insert(Json("18"));
    QCOMPARE(set.size(), 2);
    set.remove(Json(18));
    QVERIFY(!set.contains(Json(18)));
    // A record with only `id` is found by it.
    QCOMPARE(ob::orderId(boardRulesJson(R"({"id": 5})")), Json(5));
    // A null order_id counts as absent, so the reader moves on to id and gives 5.
    QCOMPARE(ob::orderId(boardRulesJson(R"({"order_id": null, "id": 5})")), Json(5));
  }

  void filtersAndTabs() {
    // The records mix plain, upper-case and prefixed statuses, one without a status and one
    // awaiting_split. The same ten go through the filters, the tabs and the count, so a new record
    // can change several expected lists.
    const Json orders = boardRulesJson(R"([
      {"id": 1, "status": "ready_for_pickup"}, {"id": 2, "status": "READY_FOR_PICKUP"},
      {"id": 3, "status": "movexa_ready_for_pickup"}, {"id": 4, "status": "picked_up"},
      {"id": 5, "status": "delivered"}, {"id": 6, "status": "pending"},
      {"id": 7, "status": "cancelled"}, {"id": 8}, {"id": 9, "status": "Accepted"},
      {"id": 10, "status": "awaiting_split"}])");
    const Json requests = boardRulesJson(R"([{"order_id": 99}])");
    // Open matches without regard to case and accepts the movexa_ prefix, so 2, 3 and 9 are in.
    // Pending, cancelled, awaiting_split and the record without a status stay out.
    QCOMPARE(boardRulesIds(ob::filterOrders(orders, "open", requests)),
             QStringList({"1", "2", "3", "4", "9"}));
    QCOMPARE(boardRulesIds(ob::filterOrders(orders, "delivered", requests)), QStringList({"5"}));
    // This filter drops 7, which is cancelled, and 8, which has no status, but keeps pending 6 and
    // awaiting_split 10.
    QCOMPARE(boardRulesIds(ob::filterOrders(orders, "all", requests)),
             QStringList({"1", "2", "3", "4", "5", "6", "9", "10"}));
    // For requests the result comes from the third argument; none of the ten orders appear.
    QCOMPARE(boardRulesIds(ob::filterOrders(orders, "requests", requests)), QStringList({"99"}));
    // An unknown filter name gives the same list as open instead of an empty one.
    QCOMPARE(boardRulesIds(ob::filterOrders(orders, "unknown", requests)),
             QStringList({"1", "2", "3", "4", "9"}));
    // The "All" tab is narrower: pending and awaiting orders are on no tab.
    QCOMPARE(boardRulesIds(ob::filterOrdersByType(orders, "all", requests)),
             QStringList({"1", "2", "3", "4", "5", "9"}));
    // The count follows a narrower rule than the open filter: these ten records give 3 here but
    // five ids above. One can't stand in for the other.
    QCOMPARE(ob::openOrdersCount(orders), 3);
    QCOMPARE(ob::filterForIndex(3), QStringLiteral("requests"));
    // An index outside the tabs falls back to open, in line with the unknown filter name above.
    QCOMPARE(ob::filterForIndex(7), QStringLiteral("open"));
  }

  void statusTexts_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain accepted") << "accepted"
                                    << "Accepted - Ready for pickup";
    QTest::newRow("prefixed ready") << "movexa_ready_for_pickup"
                                    << "Ready for Pickup";
    // Both the prefix and the status are matched without regard to case.
    QTest::newRow("capital prefixed picked") << "MOVEXA_PICKED_UP"
                                             << "Picked up - In transit";
    QTest::newRow("prefixed delivered") << "movexa_delivered"
                                        << "Delivered - Completed";
    QTest::newRow("cancel part") << "cancelled_by_buyer"
                                 << "Cancelled";
    // The text holds both "accepted" and "ready", so the order of the checks decides. Testing for
    // ready first would give "Ready for Pickup".
    QTest::newRow("accepted part wins") << "accepted_ready"
                                        << "Accepted - Ready for pickup";
    QTest::newRow("await") << "awaiting"
                           << "Unknown Status";
    QTest::newRow("empty") << ""
                           << "Unknown Status";
  }
  void statusTexts() {
    QFETCH(QString, status);
    QFETCH(QString, text);
    QCOMPARE(ob::statusDisplayText(status, boardRulesEnglish()), text);
  }

  void readers_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("business");
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<QString>("delivery");
    // "Unknown Seller" counts as no name here, both in business_name and in the cart item's
    // seller, so the search goes on to sellerName inside the cart text. With no address fields,
    // pickup and delivery show their default texts.
    QTest::newRow("cart text names the seller")
        << R"({"business_name": "Unknown Seller", "cart": "[{^seller^: ^Unknown Seller^, ^sellerName^: ^Kaas Kamer^}]"})"
        << "Kaas Kamer"
        << "Store Location - Contact Seller"
        << "Delivery Address";
    // Here product_seller is returned even though it holds "Unknown Seller". The trimmed street
    // already contains the city, ignoring case, so only the country is added: "Zeedijk 1
    // Amsterdam" plus ", NL". A delivery street without a city gets "Unknown City".
    QTest::newRow("street holds the city")
        << R"({"product_seller": "Unknown Seller", "pickup_street": " Zeedijk 1 Amsterdam ", "pickup_city": "amsterdam", "pickup_country": "NL", "deliveryAddress": "{^street^: ^Overtoom 1^}"})"
        << "Unknown Seller"
        << "Zeedijk 1 Amsterdam, NL"
        << "Overtoom 1, Unknown City";
    QTest::newRow("postcode before the trimmed city")
        << R"({"seller_firstname": "Eva", "seller_lastname": "de Vries", "pickup_street": "Weg 2", "pickup_city": " Utrecht ", "pickup_zip": "3511 AB", "deliveryAddress": "{^street^: ^A^, ^city^: ^B^}"})"
        << "Eva de Vries"
        << "Weg 2, 3511 AB Utrecht"
        << "A, B";
    // Without a pickup street the trimmed businessAddress is used. An address key inside a
    // deliveryAddress object is passed over and the default text shown, while the next row does
    // take it from a JSON text.
    QTest::newRow("address object and business address")
        << R"({"seller_business_name": "Molen", "businessAddress": " Papaverweg 5 ", "deliveryAddress": {"address": "X"}})"
        << "Molen"
        << "Papaverweg 5"
        << "Delivery Address";
    // A whole address wins over the street beside it. With "Unknown Seller" skipped and no other
    // name left, the seller falls back to "Business".
    QTest::newRow("whole address text")
        << R"({"sellerName": "Unknown Seller", "deliveryAddress": "{^address^: ^Damrak 1, Amsterdam^, ^street^: ^Damrak^}"})"
        << "Business"
        << "Store Location - Contact Seller"
        << "Damrak 1, Amsterdam";
  }
  void readers() {
    QFETCH(QString, record);
    const Json json = Json::parse(boardRulesUnquote(record));
    QTEST(ob::businessName(json, boardRulesEnglish()), "business");
    QTEST(ob::pickupAddress(json, boardRulesEnglish()), "pickup");
    QTEST(ob::deliveryAddressText(json, boardRulesEnglish()), "delivery");
  }

  void earningsAndFlags() {
    // The bid wins over the shipping cost and the two are not added: the result is 12.5, not 15.5.
    // A number written as text is accepted.
    QCOMPARE(ob::earnings(boardRulesJson(R"({"bid_amount": "12.5", "shipping_cost": 3})")), 12.5);
    // A text that is no number gives 0 and stops the search.
    QCOMPARE(ob::earnings(boardRulesJson(R"({"bid_amount": "abc", "shipping_cost": 3})")), 0.0);
    QCOMPARE(ob::earnings(boardRulesJson(R"({"delivery_fee": -4})")), -4.0);
    // The two flag readers differ: this one takes the text "1" but not "true", while hasIssue
    // takes the number 1 and refuses the text "1".
    QVERIFY(ob::requiresCleaningCertificate(
        boardRulesJson(R"({"requires_cleaning_certificate": "1"})")));
    QVERIFY(!ob::requiresCleaningCertificate(
        boardRulesJson(R"({"requires_cleaning_certificate": "true"})")));
    QVERIFY(ob::hasIssue(boardRulesJson(R"({"has_issue": 1})")));
    QVERIFY(!ob::hasIssue(boardRulesJson(R"({"has_issue": "1"})")));
    // The text "null" counts as no code, so the search goes on to qrCode. An image data URI,
    // checked next, is no code either and gives nullopt.
    QCOMPARE(ob::storedSecurityCode(boardRulesJson(R"({"securityCode": "null", "qrCode": "Q1"})")),
             std::optional<QString>("Q1"));
    QCOMPARE(
        ob::storedSecurityCode(boardRulesJson(R"({"securityCode": "data:image/png;base64,AA"})")),
        std::nullopt);
  }

  void itemLines_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("pounds");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("suffix");
    // The chip and the amount follow the pounds setting (1.5 kg × 2.20462 = 3.31 lb), but the
    // total stays in the item's own unit: 1.5 × 4 = 6. Multiplying the price by the converted
    // weight would overcharge.
    QTest::newRow("kg in pounds") << R"({"unit": "kg", "weight": 1.5, "price": 4})" << true
                                  << "3.31 lb"
                                  << "3.31 lb" << 6.0 << "/lb";
    QTest::newRow("three without unit") << R"({"quantity": 3, "price": 2})" << false << "3x"
                                        << "3x" << 6.0 << "/ea";
    // A single piece without a unit shows a bare "1" on the chip, "1x" as the amount and no
    // suffix; from the row above, three pieces show "3x" and "/ea".
    QTest::newRow("one without unit") << R"({"quantity": 1, "price": 2})" << false << "1"
                                      << "1x" << 2.0 << "";
    // The chip keeps grams while the amount moves up to kilograms. The price is still per gram:
    // 2500 × 0.01 = 25.
    QTest::newRow("grams to kilograms")
        << R"({"unit": "g", "weight": 2500, "price": 0.01})" << false << "2500.0 g"
        << "2.50 kg" << 25.0 << "/g";
    // With pounds off, 10 lb shows as 4.54 kg on the chip, yet the amount and suffix read as for
    // one piece without a unit. The total still uses the weight: 10 × 1 = 10.
    QTest::newRow("pounds shown in kg")
        << R"({"unit": "lbs", "weight": 10, "price": 1})" << false << "4.54 kg"
        << "1x" << 10.0 << "";
    // There is no price per litre here; the total is read from totalPrice, which may be text.
    QTest::newRow("litres") << R"({"unit": "l", "quantity": 2.5, "totalPrice": "7"})" << false
                            << "2.5 l"
                            << "2.50 L" << 7.0 << "/L";
    // 1.5 t is about 3306.9 lb and shows as a whole number, unlike 3.31 lb above. The amount stays
    // in tonnes even with pounds on, and the total is 1.5 × 380 = 570.
    QTest::newRow("tonnes") << R"({"unit": "t", "weight": 1.5, "price": 380})" << true << "3307 lb"
                            << "1.50 t" << 570.0 << "/t";
  }
  void itemLines() {
    QFETCH(QString, item);
    QFETCH(bool, pounds);
    const ob::ItemLine line =
        ob::itemLine(Json::parse(item.toStdString()), pounds, boardRulesEnglish());
    QTEST(line.quantityLabel, "chip");
    QTEST(line.amountText, "amount");
    QTEST(line.lineTotalUsd, "total");
    QTEST(line.unitSuffix, "suffix");
  }

  void moneyText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << 1234.5 << "1,234.50";
    QTest::newRow("small") << 1.2 << "1.20";
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("million") << 1000000.0 << "1,000,000.00";
    QTest::newRow("miles") << 1.2 * 1.609344 << "1.93";
    // The whole part of -0.5 is zero and carries no sign, so the minus has to be taken from the
    // value itself.
    QTest::newRow("negative below one keeps its sign") << -0.5 << "-0.50";
    QTest::newRow("negative") << -5.0 << "-5.00";
  }
  void moneyText() {
    QFETCH(double, value);
    QTEST(ob::formatMoneyRtl(value), "text");
  }

  void rtlTyping_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    // The field fills from the right: the digits of the new text are read as hundredths. "0.001"
    // leaves 1, shown as 0.01, and "12.345" in the next row leaves 12345, shown as 123.45.
    QTest::newRow("first digit") << "0.00"
                                 << "0.001"
                                 << "0.01";
    QTest::newRow("fifth digit") << "12.34"
                                 << "12.345"
                                 << "123.45";
    // Deleting works by the same rule: "123.4" leaves 1234 hundredths, so the point moves left and
    // 12.34 is shown.
    QTest::newRow("delete") << "123.45"
                            << "123.4"
                            << "12.34";
    QTest::newRow("emptied") << "1.00"
                             << ""
                             << "0.00";
    // The minus is dropped with the other non-digits: "-5.001" leaves 5001, which is 50.01.
    QTest::newRow("minus gone") << "-5.00"
                                << "-5.001"
                                << "50.01";
    QTest::newRow("grouping") << "12,345.67"
                              << "12,345.678"
                              << "123,456.78";
    QTest::newRow("eighteen digits") << "0.00"
                                     << "123456789012345678"
                                     << "1,234,567,890,123,456.78";
    // Eighteen digits is the limit. One more returns the text from before the edit, which is why
    // the formatter needs both texts.
    QTest::newRow("a nineteenth digit is refused") << "1,234,567,890,123,456.78"
                                                   << "1,234,567,890,123,456.789"
                                                   << "1,234,567,890,123,456.78";
  }
  void rtlTyping() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QTEST(ob::currencyRtlFormat(before, after), "shown");
    // Parsing takes the grouping commas out first. Text that is no number gives nullopt, so a
    // caller can tell it from a real 0.
    QCOMPARE(ob::parseMoneyRtl("1,234.50"), std::optional<double>(1234.5));
    QCOMPARE(ob::parseMoneyRtl("x"), std::nullopt);
  }

  void requestRows() {
    // Two levels of text hold the list; a fourth level stays text and gives nothing.
    const Json inner = Json::array(
        {Json::object({{"order_id", "57"}, {"amount", "12.5"}, {"status", 3}, {"pickup_lat", "x"}}),
         Json(4), Json::object({{"id", "A-1"}})});
    // Each dump wrapped in Json adds one level of text, so the list arrives as a string inside a
    // string. Of its three entries the bare 4 is dropped, which leaves two rows.
    const Json rows = ob::parseDriverRequestsList(Json(Json(inner.dump()).dump()));
    QCOMPARE(rows.size(), 2u);
    // Fields are brought to one type: "57" and "12.5" become numbers, while the status 3 becomes
    // the text "3". A latitude that can't be read as a number stays as it was, and so does the id
    // "A-1".
    QCOMPARE(rows[0]["order_id"], Json(57));
    QCOMPARE(rows[0]["amount"], Json(12.5));
    QCOMPARE(rows[0]["status"], Json("3"));
    QCOMPARE(rows[0]["pickup_lat"], Json("x"));
    QCOMPARE(rows[1]["id"], Json("A-1"));
    // This starts with one level of text and the loop adds three, which makes four.
    Json four = Json(inner.dump());
    for (int i = 0; i < 3; ++i) four = Json(four.dump());
    QVERIFY(ob::parseDriverRequestsList(four).empty());
    // "[1]" is valid JSON but not an object, so the loose decoder gives no value.
    QVERIFY(!ob::decodeJsonObjectLoose("[1]").has_value());
    QVERIFY(ob::decodeJsonObjectLoose(R"({"success": true})").has_value());
  }

  void goodsSummary_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("summary");
    // The first item is named and the rest are counted, empty objects included: three items give
    // "+ 2 more". The cart may be JSON text, as here, or an array, as in the next row.
    QTest::newRow("three items")
        << R"({"cart": "[{^product_name^: ^Tomatoes^, ^quantity^: 20, ^quantity_unit^: ^kg^}, {}, {}]"})"
        << "Tomatoes (20 kg) + 2 more";
    QTest::newRow("one real quantity") << R"({"cart": [{"name": "Milk", "quantity": 2.5}]})"
                                       << "Milk (2.5)";
    // A missing name becomes "Product" and a missing quantity becomes 1 when a unit is present.
    QTest::newRow("no name") << R"({"cart": [{"unit": "t"}]})"
                             << "Product (1 t)";
    QTest::newRow("not an object") << R"({"cart": [5]})"
                                   << "Product";
    // Cart text that can't be parsed ends in the plain "Product" and must not fail the row.
    QTest::newRow("bad text") << R"({"cart": "not json"})"
                              << "Product";
  }
  void goodsSummary() {
    QFETCH(QString, row);
    QTEST(ob::requestProductSummary(Json::parse(boardRulesUnquote(row)), boardRulesEnglish()),
          "summary");
  }

  void deliveryPositions() {
    // The position sits two steps deep, in coordinates inside a JSON text, and the longitude is
    // found under lon as well as under lng.
    const Json nested =
        boardRulesJson(R"({"deliveryAddress": "{^coordinates^: {^latitude^: 52.1, ^lon^: 4.2}}"})");
    QCOMPARE(ob::extractDeliveryLat(nested), std::optional<double>(52.1));
    QCOMPARE(ob::extractDeliveryLng(nested), std::optional<double>(4.2));
    // A top-level latitude that is no number hides the nested one.
    const Json broken = boardRulesJson(
        R"({"deliveryAddress": {"lat": "x", "lng": 4, "coordinates": {"lat": 1, "lng": 2}}})");
    QCOMPARE(ob::extractDeliveryLat(broken), std::nullopt);
    // A number and a number written as text may be mixed in one pair. The optional is tested
    // before it is read in the check below.
    const auto pickup =
        ob::pickupPosition(boardRulesJson(R"({"pickup_lat": "52", "pickup_lng": 4})"));
    QVERIFY(pickup && pickup->first == 52.0 && pickup->second == 4.0);
    // Sellers: the card skips a blank business name, the announcement does not.
    const Json blank = boardRulesJson(R"({"seller_business_name": " ", "sellerName": "Kaas"})");
    QCOMPARE(ob::requestSeller(blank, boardRulesEnglish()), QStringLiteral("Kaas"));
    QCOMPARE(ob::notificationSeller(blank, boardRulesEnglish()), QStringLiteral(" "));
  }

  // Ages are cut down to whole units, never rounded up, so 23:59 is still "23h ago". The rows sit
  // on both sides of the limits at one hour and seven days.
  void messageTimes_data() {
    QTest::addColumn<qint64>("agoSeconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("future") << qint64(-5) << "Just now";
    QTest::newRow("seconds") << qint64(59) << "Just now";
    QTest::newRow("59 minutes") << qint64(59 * 60) << "59m ago";
    QTest::newRow("an hour") << qint64(3600) << "1h ago";
    QTest::newRow("23:59") << qint64(23 * 3600 + 59 * 60) << "23h ago";
    QTest::newRow("6 days 23 hours") << qint64(6 * 86400 + 23 * 3600) << "6d ago";
    // "date" is a marker, not the expected text: the test swaps it for the settings' own date
    // format, which can differ between setups.
    QTest::newRow("7 days") << qint64(7 * 86400) << "date";
  }
  void messageTimes() {
    QFETCH(qint64, agoSeconds);
    // The current time is passed in and fixed, so the result doesn't depend on the clock. The
    // future row's -5 puts the message five seconds after it.
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime);
    QFETCH(QString, text);
    const QDateTime then = now.addSecs(-agoSeconds);
    const QString expected = text == "date" ? app::AppSettings::instance().formatDate(then) : text;
    QCOMPARE(ob::formatMessageTime(then, now, app::AppSettings::instance(), boardRulesEnglish()),
             expected);
    QCOMPARE(
        ob::formatMessageTime(std::nullopt, now, app::AppSettings::instance(), boardRulesEnglish()),
        QString());
  }

  void joinMatching_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("banner");
    const app::AppLocalizations& en = boardRulesEnglish();
    // The error is matched by a part of its text, ignoring case, since it arrives with "Exception:
    // " in front. The expected banners come from the same table, so rewording a translation
    // doesn't break these rows.
    QTest::newRow("invalid") << "Exception: INVALID SECURITY CODE" << en.tr("invalidSecurityCode");
    QTest::newRow("not found") << "Exception: order not found" << en.tr("orderNotFound");
    QTest::newRow("already") << "Exception: You already have this order"
                             << en.tr("youAlreadyHaveThisOrder");
    QTest::newRow("other") << "Exception: Failed to join order" << en.tr("failedToJoinOrder");
    // An error that matches none of the known parts gets the general failure banner.
    QTest::newRow("network") << "Connection refused" << en.tr("failedToJoinOrder");
  }
  void joinMatching() {
    QFETCH(QString, error);
    QTEST(ob::joinFailureText(error, boardRulesEnglish()), "banner");
  }

  void batchAndPlaceholder() {
    // The number is joined to "multi_" to form a text id. Comparing the dumped text also pins the
    // key order, with order_id before batch_orders.
    const Json batch = ob::batchMap(1765800000123, Json::array({Json::object({{"id", 1}})}));
    QCOMPARE(QString::fromStdString(batch.dump()),
             QStringLiteral(R"({"order_id":"multi_1765800000123","batch_orders":[{"id":1}]})"));
    const Json placeholder = ob::placeholderOrder(Json("multi_9"), boardRulesEnglish());
    // Collecting the keys checks that there are exactly five and that they keep this order; sorted
    // by name, amount would come first.
    QStringList keys;
    for (auto it = placeholder.begin(); it != placeholder.end(); ++it) {
      keys << QString::fromStdString(it.key());
    }
    QCOMPARE(keys, QStringList({"order_id", "id", "username", "amount", "deliveryAddress"}));
    QCOMPARE(placeholder["id"], Json("multi_9"));
    QCOMPARE(placeholder["username"], Json("Customer"));
    QCOMPARE(placeholder["amount"], Json("0.00"));
    // The address is JSON held as text, the same form the address rows in readers_data use, and
    // not a nested object.
    QCOMPARE(placeholder["deliveryAddress"],
             Json(R"({"street":"Delivery Address","city":"Unknown","name":"Delivery Location"})"));
    // Just the first "Exception: " is removed; the one further inside the message stays.
    QCOMPARE(ob::errorViewText("Exception: HTTP 500: Exception: x"),
             QStringLiteral("HTTP 500: Exception: x"));
  }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after the class, for the test to link.
TELLUMO_TEST_GUILESS_MAIN(TestOrderBoardRules)
#include "test_order_board_rules.moc"
