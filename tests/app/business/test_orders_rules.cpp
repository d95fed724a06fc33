// The seller order rules: numbers, amounts, totals, alerts, filters, status tables, dates.
#include <QTest>
#include "support/test_main.h"

#include "modules/business/pages/orders_page/orders_rules.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// The parser throws on malformed text, so the literals in the tests have to be valid JSON. Values
// that are wrong for an order, such as a text amount, belong inside that JSON.
Json ordersRulesJson(const char* text) { return Json::parse(text); }

// Copies the elements of a JSON array into the vector that the list rules take. Their sequence is
// kept, which matters because the results are compared as positions.
std::vector<Json> ordersRulesList(const char* text) {
  std::vector<Json> list;
  for (const Json& order : Json::parse(text)) list.push_back(order);
  return list;
}

// A fixed formatter with two decimals, so that the expected texts do not depend on the app's
// currency settings: 12.5 becomes $12.50.
QString ordersRulesCurrency(double amount) {
  return QStringLiteral("$") + QString::number(amount, 'f', 2);
}

}  // namespace

class TestOrdersRules final : public QObject {
  Q_OBJECT

 private slots:
  void orderNumbers_data();
  void orderNumbers();
  void totals_data();
  void totals();
  void alertsCompareWithThePreviousLoad();
  void filters_data();
  void filters();
  void pinnedOrdersLeadEveryFilter();
  void statusTables_data();
  void statusTables();
  void payStrip_data();
  void payStrip();
  void dates_data();
  void dates();
  void customerAndReadMarks();
};

// The number comes from the parent when that can be read, otherwise from the order's own id, and a
// part above 0 is added after a dot. When neither gives an integer the number is empty.
void TestOrdersRules::orderNumbers_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("number");
  QTest::newRow("plain") << R"({"id": 1042})"
                         << "1042";
  // Id 7 does not appear at all: the parent's text "1042" is read as a number and part 2 gives
  // 1042.2.
  QTest::newRow("part of a split, parent as text")
      << R"({"id": 7, "parent_order_id": "1042", "split_order_part": 2})"
      << "1042.2";
  // A part of 0 adds no suffix, yet the parent still replaces the order's own id 7.
  QTest::newRow("part 0 is no part")
      << R"({"id": 7, "parent_order_id": 1042, "split_order_part": 0})"
      << "1042";
  QTest::newRow("split flag alone") << R"({"id": 1042, "split_order": 1})"
                                    << "1042";
  // A real number is cut, not rounded: 12.7 gives 12. Text is stricter, and "12.0" in the next row
  // gives nothing.
  QTest::newRow("real id truncated") << R"({"id": 12.7})"
                                     << "12";
  QTest::newRow("text 12.0 is no integer") << R"({"id": "12.0"})"
                                           << "";
  QTest::newRow("text id without digits") << R"({"id": "A-17"})"
                                          << "";
  // Here order_id does not stand in for a missing id, while the alerts below do recognise an order
  // by it.
  QTest::newRow("order_id does not number") << R"({"order_id": 55})"
                                            << "";
  // The two fields are judged separately: the parent "x" is passed over for id 9, but the part "3"
  // is still used, which gives 9.3.
  QTest::newRow("unreadable parent falls back to id")
      << R"({"id": 9, "parent_order_id": "x", "split_order_part": "3"})"
      << "9.3";
}

void TestOrdersRules::orderNumbers() {
  QFETCH(QString, order);
  QFETCH(QString, number);
  QCOMPARE(orders::displayOrderNumberFor(Json::parse(order.toStdString())), number);
}

void TestOrdersRules::totals_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<qint64>("count");
  QTest::addColumn<double>("revenue");
  // A fragment without its outer braces, so that a row can put stats beside the orders. It holds
  // four orders, and only the first is delivered, with its status in mixed case and its amount as
  // text.
  const char* three = R"("orders": [{"id": 1, "status": "Delivered", "amount": "10.5"},
                                    {"id": 2, "status": "completed", "amount": 20},
                                    {"id": 3, "status": "pending", "total_amount": 30},
                                    {"id": 4, "seller_amount": 40}])";
  // Without stats the count is the four orders received and the revenue is 10.5; the 20 of the
  // completed order and the amounts of the pending one and the one without a status are left out.
  QTest::newRow("no stats: only delivered counts")
      << QString("{%1}").arg(three) << qint64(4) << 10.5;
  QTest::newRow("stats as text")
      << QString(R"({%1, "stats": {"total_orders": "17", "total_revenue": "99.5"}})").arg(three)
      << qint64(17) << 99.5;
  // The two figures fall back separately: "many" is no number, so the four received orders are
  // counted, while the revenue of 5 is still taken from the stats.
  QTest::newRow("stats unreadable count")
      << QString(R"({%1, "stats": {"total_orders": "many", "revenue": 5}})").arg(three) << qint64(4)
      << 5.0;
  // 3.9 is cut to 3, although four orders came, and gross_revenue with 1 wins over revenue with 2.
  QTest::newRow("gross revenue first, count truncated")
      << QString(R"({%1, "stats": {"total_orders": 3.9, "gross_revenue": 1, "revenue": 2}})")
             .arg(three)
      << qint64(3) << 1.0;
  // The first order has no amount and counts with its seller_subtotal of 8. The second has an
  // amount that cannot be read and adds 0.
  QTest::newRow("delivered falls to seller amounts")
      << R"({"orders": [{"status": "delivered", "seller_subtotal": 8}, {"status": "delivered", "amount": "x"}]})"
      << qint64(2) << 8.0;
}

void TestOrdersRules::totals() {
  QFETCH(QString, reply);
  QFETCH(qint64, count);
  QFETCH(double, revenue);
  const Json body = Json::parse(reply.toStdString());
  // body is const, and reading a missing key of a const JSON object is undefined, so each reply in
  // the data needs an orders array.
  std::vector<Json> received(body["orders"].begin(), body["orders"].end());
  const orders::Totals totals = orders::totalsFor(body, received);
  QCOMPARE(totals.orders, count);
  QCOMPARE(totals.revenue, revenue);
}

void TestOrdersRules::alertsCompareWithThePreviousLoad() {
  // Besides plain changes, the two lists cover an id that turns into text, an order without a
  // status, and one known only by its order_id.
  const std::vector<Json> before = ordersRulesList(
      R"([{"id": 55, "status": "pending"}, {"id": 56, "status": "movexa_accepted"},
          {"id": 57}, {"order_id": 58, "status": "processing"}])");
  const std::vector<Json> after = ordersRulesList(
      R"([{"id": "55", "status": "driver_accepted"}, {"id": 56, "status": "driver_accepted"},
          {"id": 57, "status": "movexa_accepted"}, {"order_id": 58, "status": "MOVEXA_ACCEPTED"},
          {"id": 60, "status": "driver_accepted"}, {"id": 61}])");
  // Ids are compared as text: "55" is the 55 seen before.
  const QSet<QString> known = orders::idTextsOf(before);
  // The results are positions in the later list, not ids: 4 and 5 are the orders 60 and 61.
  QCOMPARE(orders::newOrderIndices(known, after), (std::vector<int>{4, 5}));
  // Accepted: 55 differs by type (no match), 56 changes between the two accepted states, 57 had
  // no status, 58 changes from processing, 60 is new.
  QCOMPARE(orders::acceptedOrderIndices(before, after), (std::vector<int>{1, 3}));
  // Compared with itself the list gives nothing: being accepted is not enough, the status must
  // have changed since the load before.
  QVERIFY(orders::acceptedOrderIndices(after, after).empty());
  // A real id is the integer of the same value; of two earlier orders with one id the first
  // decides.
  const std::vector<Json> earlier = ordersRulesList(
      R"([{"id": 70.0, "status": "pending"}, {"id": 71, "status": "driver_accepted"},
          {"id": 71, "status": "pending"}])");
  const std::vector<Json> later = ordersRulesList(
      R"([{"id": 71, "status": "driver_accepted"}, {"id": 70, "status": "movexa_accepted"}])");
  // Position 1 is order 70, matched with the earlier 70.0. Order 71 is left out because its first
  // earlier entry was already accepted; had the second entry, still pending, decided, position 0
  // would be reported too.
  QCOMPARE(orders::acceptedOrderIndices(earlier, later), (std::vector<int>{1}));
}

// Lists the keys of the filters that let an order pass, in the sequence of orders::filters(),
// because the test collects them that way and compares the lists in order.
void TestOrdersRules::filters_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<QStringList>("passes");
  const QStringList needsAll{"needs_info", "all"};
  QTest::newRow("pending, info missing")
      << R"({"status": "pending"})" << QStringList{"needs_info", "all", "pending"};
  // Upper and lower case do not matter, but the spaces are not trimmed, so the order misses the
  // pending filter. It still needs the seller's information.
  QTest::newRow("padded pending") << R"({"status": " Pending "})" << needsAll;
  // The status preparing belongs to the processing filter, and the JSON value true takes the order
  // out of needs_info.
  QTest::newRow("completed info as true")
      << R"({"status": "preparing", "seller_info_completed": true})"
      << QStringList{"all", "processing"};
  QTest::newRow("info as text 1 is not complete")
      << R"({"status": "processing", "seller_info_completed": "1"})"
      << QStringList{"needs_info", "all", "processing"};
  // An order that has succeeded is not asked for information although its record has no
  // seller_info_completed; the confirmed and closed rows below show the same.
  QTest::newRow("succeeded only in all") << R"({"status": "succeeded"})" << QStringList{"all"};
  QTest::newRow("confirmed is completed")
      << R"({"status": "Confirmed"})" << QStringList{"all", "completed"};
  QTest::newRow("closed is cancelled")
      << R"({"status": "closed"})" << QStringList{"all", "cancelled"};
  QTest::newRow("no status") << R"({"id": 1})" << needsAll;
}

// Runs the order through each filter of the table, so one that wrongly lets it pass is caught as
// well as one that wrongly keeps it out.
void TestOrdersRules::filters() {
  QFETCH(QString, order);
  QFETCH(QStringList, passes);
  const Json record = Json::parse(order.toStdString());
  QStringList passed;
  for (const orders::FilterSpec& filter : orders::filters()) {
    if (orders::passesFilter(record, QString::fromLatin1(filter.key)))
      passed << QString::fromLatin1(filter.key);
  }
  QCOMPARE(passed, passes);
}

void TestOrdersRules::pinnedOrdersLeadEveryFilter() {
  const std::vector<Json> list = ordersRulesList(
      R"([{"id": 1, "status": "pending"}, {"id": 2, "status": "delivered"},
          {"id": 3, "status": "pending"}, {"id": 4, "status": "pending"}])");
  const QSet<QString> pinned{"4", "2"};
  // Pinned orders come first but keep the list's own sequence, whatever the set's: 2 and 4 stand
  // at positions 1 and 3, followed by the unpinned 0 and 2.
  QCOMPARE(orders::applyFilter(list, "all", pinned), (std::vector<int>{1, 3, 0, 2}));
  // A pin does not get an order past the filter: order 2 is pinned but delivered, so only position
  // 3 leads here.
  QCOMPARE(orders::applyFilter(list, "pending", pinned), (std::vector<int>{3, 0, 2}));
  QCOMPARE(orders::applyFilter(list, "needs_info", {}), (std::vector<int>{0, 2, 3}));
  // The count agrees with the needs_info filter above: three pending orders, without the delivered
  // one.
  QCOMPARE(orders::needsInfoCount(list), 3);
}

// The details and the cards have separate tables, so one status can have two texts and two
// colours: delivered reads Delivered in the details and Completed on the card. Colours are written
// as alpha, red, green and blue, with FF for opaque.
void TestOrdersRules::statusTables_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("detailText");
  QTest::addColumn<uint>("strong");
  QTest::addColumn<QString>("cardText");
  QTest::addColumn<uint>("cardColor");
  QTest::newRow("delivered") << "delivered"
                             << "Delivered" << 0xFF4CAF50u << "Completed" << 0xFF4CAF50u;
  QTest::newRow("driver accepted")
      << "DRIVER_ACCEPTED"
      << "Movexa Accepted" << 0xFF1E88E5u << "Movexa Accepted" << 0xFF2196F3u;
  QTest::newRow("ready") << "ready_for_pickup"
                         << "Ready for Pickup" << 0xFF00ACC1u << "Ready for Pickup" << 0xFF009688u;
  QTest::newRow("out for delivery") << "out_for_delivery"
                                    << "Shipping" << 0xFF7B1FA2u << "Shipping" << 0xFF9C27B0u;
  QTest::newRow("canceled") << "canceled"
                            << "Cancelled" << 0xFFD32F2Fu << "Cancelled" << 0xFFF44336u;
  // An unknown status is still shown: the details put it in capitals on their fallback colour, the
  // card leaves it as written, in black.
  QTest::newRow("outside the table") << "on_hold"
                                     << "ON_HOLD" << 0xFF616161u << "on_hold" << 0xFF000000u;
  // The status is looked up with its spaces, so " pending " is not found and both texts keep the
  // spaces.
  QTest::newRow("padded is outside") << " pending "
                                     << " PENDING " << 0xFF616161u << " pending " << 0xFF000000u;
}

void TestOrdersRules::statusTables() {
  QFETCH(QString, status);
  QFETCH(QString, detailText);
  QFETCH(uint, strong);
  QFETCH(QString, cardText);
  QFETCH(uint, cardColor);
  const orders::StatusStyle style = orders::statusStyle(status);
  QCOMPARE(style.english, detailText);
  QCOMPARE(style.strong.rgba(), strong);
  const orders::CardStatus card = orders::cardStatus(Json{{"status", status.toStdString()}});
  QCOMPARE(card.english, cardText);
  QCOMPARE(card.color.rgba(), cardColor);
}

void TestOrdersRules::payStrip_data() {
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("text");
  QTest::newRow("cost as number")
      << R"({"movexa": 1, "shipping_payment_status": "seller_pays", "shipping_cost": 12.5})"
      << "Pay Driver · $12.50";
  QTest::newRow("cost as text")
      << R"({"movexa": 1, "shipping_payment_status": "seller_pays", "shipping_cost": "12.5"})"
      << "Pay Driver · $12.50";
  // A cost that cannot be read removes the amount but not the strip: the seller still has to pay.
  QTest::newRow("unreadable cost")
      << R"({"movexa": 1, "shipping_payment_status": "seller_pays", "shipping_cost": "soon"})"
      << "Pay Driver";
  QTest::newRow("buyer pays") << R"({"movexa": 1, "shipping_payment_status": "buyer_pays"})"
                              << "";
  QTest::newRow("not shipped by the service") << R"({"shipping_payment_status": "seller_pays"})"
                                              << "";
}

void TestOrdersRules::payStrip() {
  QFETCH(QString, order);
  QFETCH(QString, text);
  const auto strip = orders::payStripText(Json::parse(order.toStdString()), &ordersRulesCurrency);
  QCOMPARE(strip.value_or(QString()), text);
  // value_or() makes a missing strip and an empty one look alike, so this also checks that rows
  // with an empty text get no strip at all.
  QCOMPARE(strip.has_value(), !text.isEmpty());
}

void TestOrdersRules::dates_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::newRow("late UTC stays that day") << "2025-03-09T23:30:00Z"
                                           << "2025-03-09";
  // 23:30 at two hours behind UTC is 01:30 UTC on the next day, hence the 10th.
  QTest::newRow("offset read in UTC") << "2025-03-09T23:30:00-02:00"
                                      << "2025-03-10";
  QTest::newRow("no zone as written") << "2025-03-09T23:30:00.123"
                                      << "2025-03-09";
  QTest::newRow("date alone") << "2025-03-09"
                              << "2025-03-09";
  // Text that is not a date is returned as it came, without going through the formatter.
  QTest::newRow("not a date") << "yesterday"
                              << "yesterday";
}

void TestOrdersRules::dates() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  // A zone far from UTC proves the date is not moved to local time.
  qputenv("TZ", "Pacific/Kiritimati");
  const QString result =
      orders::formatOrderDate(text, [](const QDate& date) { return date.toString(Qt::ISODate); });
  // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
  // the zone would stay set for the tests that follow.
  qunsetenv("TZ");
  QCOMPARE(result, shown);
  // Without a date the result is empty and not the formatter's "x".
  QCOMPARE(orders::formatOrderDate(std::nullopt, [](const QDate&) { return QString("x"); }),
           QString());
}

void TestOrdersRules::customerAndReadMarks() {
  // The username comes first and gets an @. When it is null, user_name is shown without one, and
  // the given fallback is used when the order has no name at all.
  QCOMPARE(orders::customerText(ordersRulesJson(R"({"username": "anna", "customer_name": "A"})"),
                                "Customer"),
           QStringLiteral("@anna"));
  QCOMPARE(orders::customerText(ordersRulesJson(R"({"username": null, "user_name": "M. V."})"),
                                "Customer"),
           QStringLiteral("M. V."));
  QCOMPARE(orders::customerText(ordersRulesJson("{}"), "Customer"), QStringLiteral("Customer"));
  // An amount that is present but unreadable counts as 0 and does not pass on to total_amount; the
  // next line shows that a missing amount does.
  QCOMPARE(orders::orderAmount(ordersRulesJson(R"({"amount": "x", "total_amount": 5})")), 0.0);
  QCOMPARE(orders::orderAmount(ordersRulesJson(R"({"total_amount": "5.25"})")), 5.25);

  QVERIFY(!orders::isUnread(ordersRulesJson(R"({"id": 1, "is_read": 1})"), {}));
  // The number 1 marks an order as read, the text "1" does not. The stored ids are a second way to
  // be read, and there the number 1 matches the stored text "1".
  QVERIFY(orders::isUnread(ordersRulesJson(R"({"id": 1, "is_read": "1"})"), {}));
  QVERIFY(!orders::isUnread(ordersRulesJson(R"({"id": 1})"), {"1"}));
  QVERIFY(orders::sellerInfoDotShown(ordersRulesJson(R"({"seller_info_completed": true})")));
  // The dot appears for the JSON value true but not for the number 1.
  QVERIFY(!orders::sellerInfoDotShown(ordersRulesJson(R"({"seller_info_completed": 1})")));
  // Neither a placeholder nor an empty text counts as a real id.
  QVERIFY(!orders::isRealOrderId("N/A"));
  QVERIFY(!orders::isRealOrderId(""));
  QVERIFY(orders::isRealOrderId("1042"));
}

TELLUMO_TEST_APPLESS_MAIN(TestOrdersRules)
#include "test_orders_rules.moc"
