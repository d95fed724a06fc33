// The quick bid rules as tables: the keypad with its nine-digit cap, the amount text, the
// auction lookup's branches, the currency conversion, the sheet's addresses and the bodies.
#include <QtTest>
#include "support/test_main.h"

#include "json_compare.h"

#include "modules/movexa/navigation_modal/quick_bid_rules.h"

using namespace tellumo;
using namespace tellumo::app;
using quickbid::Key;

// Registers the enum with Qt's meta-type system so that it can be a QTest column and be fetched
// back from a row. The macro specialises a Qt template, so it has to stand at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(quickbid::AuctionLookup::Outcome)

namespace {

// The cast relies on Key listing the digits 1 to 9 first and in order: '1' becomes value 0 and '9'
// value 8. '0' has to be caught before the cast, because it would otherwise give -1. Key strings
// in the table may therefore hold just digits, 'd' and '<'.
Key keyOf(QChar c) {
  if (c == QLatin1Char('d')) return Key::DoubleZero;
  if (c == QLatin1Char('0')) return Key::Zero;
  if (c == QLatin1Char('<')) return Key::Backspace;
  return static_cast<Key>(c.digitValue() - 1);
}

}  // namespace

// QTest pairs each slot with the one of the same name ending in _data and runs it once per row, so
// a new case usually needs one more addRow and no new code.
class TestQuickBidRules final : public QObject {
  Q_OBJECT

 private slots:
  void keypad_data() {
    QTest::addColumn<qint64>("start");
    // Digits, "d" for "00", "<" for the delete key.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<qint64>("cents");
    // Digits enter from the right, as on a card terminal: 0, 1, 12, 125, 1250 cents. Delete undoes
    // one such step, so the next row ends at 125.
    QTest::addRow("1 2 5 0") << qint64(0) << "1250" << qint64(1250);
    QTest::addRow("then delete") << qint64(0) << "1250<" << qint64(125);
    QTest::addRow("00 on nothing") << qint64(0) << "d" << qint64(0);
    QTest::addRow("0 on nothing") << qint64(0) << "00" << qint64(0);
    QTest::addRow("00 after a digit") << qint64(0) << "7d" << qint64(700);
    QTest::addRow("delete on nothing") << qint64(0) << "<<" << qint64(0);
    QTest::addRow("nine digits") << qint64(0) << "123456789" << qint64(123456789);
    QTest::addRow("a tenth digit is ignored") << qint64(0) << "1234567891" << qint64(123456789);
    QTest::addRow("a tenth zero is ignored") << qint64(0) << "1234567890" << qint64(123456789);
    // The key is taken whole or not at all: 12345678 with two zeros would have ten digits, so not
    // even one zero is added. In the next row 1234567 becomes 123456700, which just fits.
    QTest::addRow("00 past nine digits") << qint64(12345678) << "d" << qint64(12345678);
    QTest::addRow("00 up to nine digits") << qint64(1234567) << "d" << qint64(123456700);
    // The ignored 9 leaves no trace: delete removes the last digit of 999999999 itself and gives
    // 99999999, rather than taking back the refused key.
    QTest::addRow("delete after the cap") << qint64(999999999) << "9<" << qint64(99999999);
    QTest::addRow("largest amount") << qint64(99999999) << "9" << qint64(999999999);
  }
  void keypad() {
    QFETCH(qint64, start);
    QFETCH(QString, keys);
    qint64 cents = start;
    for (const QChar c : keys) cents = quickbid::applyKey(cents, keyOf(c));
    QTEST(cents, "cents");
  }

  void keyLabelsInKeypadOrder() {
    QStringList labels;
    // Walks kKeypad itself, so the check covers both the labels and the order of the keys, with 00
    // to the left of 0.
    for (const Key key : quickbid::kKeypad) labels << quickbid::keyLabel(key);
    QCOMPARE(labels.join(' '), QStringLiteral("1 2 3 4 5 6 7 8 9 00 0 ⌫"));
  }

  void amountText_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::addRow("nothing") << qint64(0) << "0.00";
    QTest::addRow("a cent") << qint64(1) << "0.01";
    QTest::addRow("12.50") << qint64(1250) << "12.50";
    QTest::addRow("1.25") << qint64(125) << "1.25";
    // The largest amount the keypad can reach, printed without grouping separators.
    QTest::addRow("largest") << qint64(999999999) << "9999999.99";
  }
  void amountText() {
    QFETCH(qint64, cents);
    QTEST(quickbid::amountText(cents), "text");
  }

  void auctionLookup_data() {
    using Outcome = quickbid::AuctionLookup::Outcome;
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<QString>("order");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<qint64>("auction");
    // The ids here are numbers while the wanted order arrives as text, so a match needs both sides
    // brought to one form. Order 42 sits second, which shows that the search goes past a
    // non-matching entry.
    const Json list = Json::array({{{"id", 5}, {"order_id", 41}}, {{"id", 6}, {"order_id", 42}}});
    QTest::addRow("a list, number matches text")
        << 200 << list << "42" << Outcome::Auction << qint64(6);
    QTest::addRow("auctions member, text matches")
        << 200 << Json{{"auctions", Json::array({{{"id", 9}, {"order_id", "42"}}})}} << "42"
        << Outcome::Auction << qint64(9);
    QTest::addRow("id as digits") << 200
                                  << Json{{"auctions",
                                           Json::array({{{"id", "17"}, {"order_id", 42}}})}}
                                  << "42" << Outcome::Auction << qint64(17);
    QTest::addRow("first match wins")
        << 200 << Json::array({{{"id", 1}, {"order_id", 42}}, {{"id", 2}, {"order_id", 42}}})
        << "42" << Outcome::Auction << qint64(1);
    // A readable answer without this order is a result of its own, NoAuction with id 0, and is
    // kept apart from Failed. The empty list, the missing member and the null member below count
    // the same way.
    QTest::addRow("no match: take it") << 200 << list << "43" << Outcome::NoAuction << qint64(0);
    QTest::addRow("empty list") << 200 << Json::array() << "42" << Outcome::NoAuction << qint64(0);
    QTest::addRow("no auctions member")
        << 200 << Json{{"success", true}} << "42" << Outcome::NoAuction << qint64(0);
    QTest::addRow("auctions null")
        << 200 << Json{{"auctions", nullptr}} << "42" << Outcome::NoAuction << qint64(0);
    // The order does match here, so reporting NoAuction would hide an auction that exists. An id
    // that is not a number therefore makes the whole lookup Failed.
    QTest::addRow("a match whose id cannot be read")
        << 200 << Json{{"auctions", Json::array({{{"id", "A-17"}, {"order_id", 42}}})}} << "42"
        << Outcome::Failed << qint64(0);
    // Null passes as "no auctions", but a value of another type means the answer was not
    // understood.
    QTest::addRow("auctions not a list")
        << 200 << Json{{"auctions", "none"}} << "42" << Outcome::Failed << qint64(0);
    QTest::addRow("a text body") << 200 << Json("busy") << "42" << Outcome::Failed << qint64(0);
    // The status outweighs the body: the same list with 200 yields auction 6. Likewise the 404
    // below fails although its empty list would mean NoAuction with 200.
    QTest::addRow("500") << 500 << list << "42" << Outcome::Failed << qint64(0);
    QTest::addRow("404") << 404 << Json::array() << "42" << Outcome::Failed << qint64(0);
  }
  void auctionLookup() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(QString, order);
    const quickbid::AuctionLookup found = quickbid::readAuctionLookup(status, body, order);
    QTEST(found.outcome, "outcome");
    QTEST(found.auctionId, "auction");
  }

  void displayAmountInDollars_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("usd");
    QTest::addRow("dollars") << 12.5 << 1.0 << 12.5;
    // The rate is units of the currency per dollar, so the amount is divided by it and rounded to
    // cents: 100 / 0.92 = 108.695..., which gives 108.7.
    QTest::addRow("euros to the cent") << 100.0 << 0.92 << 108.7;
    QTest::addRow("forints") << 40000.0 << 360.0 << 111.11;
    // A rate of 0 cannot be divided by, so the amount comes back unchanged.
    QTest::addRow("no rate") << 12.34 << 0.0 << 12.34;
  }
  void displayAmountInDollars() {
    QFETCH(double, amount);
    QFETCH(double, rate);
    QTEST(quickbid::displayAmountToUsd(amount, rate), "usd");
  }

  void sheetAddresses_data() {
    QTest::addColumn<Json>("record");
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<QString>("delivery");
    QTest::addRow("with countries")
        << Json{{"pickup_street", "Damrak 1"},
                {"pickup_city", "Amsterdam"},
                {"pickup_country", "NL"},
                {"deliveryAddress", {{"street", "Dam 2"}, {"city", "Haarlem"}, {"country", "NL"}}}}
        << "Damrak 1, Amsterdam, NL"
        << "Dam 2, Haarlem, NL";
    // Without a street, zip and city are joined by a space, while the country follows after a
    // comma. The delivery address is JSON text here and an object in the row above; both forms
    // have to be read.
    QTest::addRow("zip and city, city and country")
        << Json{{"pickup_zip", "1012"},
                {"pickup_city", "Amsterdam"},
                {"deliveryAddress", R"({"city":"Schiphol","country":"NL"})"}}
        << "1012 Amsterdam"
        << "Schiphol, NL";
    // A country needs a street or city beside it to count as an address; alone it yields an empty
    // text for both stops.
    QTest::addRow("country alone shows nothing")
        << Json{{"pickup_country", "NL"}, {"deliveryAddress", {{"country", "NL"}}}} << ""
        << "";
    // Broken JSON text ends as an empty address instead of an exception reaching the caller.
    QTest::addRow("unreadable delivery") << Json{{"deliveryAddress", "{broken"}} << ""
                                         << "";
  }
  void sheetAddresses() {
    QFETCH(Json, record);
    QTEST(quickbid::sheetPickupAddress(record), "pickup");
    QTEST(quickbid::sheetDeliveryAddress(record), "delivery");
  }

  void bodies() {
    const Json bid =
        quickbid::bidBody(2001, "demo.driver", 12.0, "AI suggestion during navigation");
    // Comparing the dumped text rather than the Json values also pins the order of the members and
    // the number format: a whole amount goes out as 12.0, not 12.
    QCOMPARE(QString::fromStdString(bid.dump()),
             QStringLiteral(R"({"driver_id":2001,"driver_username":"demo.driver",)"
                            R"("bid_amount":12.0,"price_mode":"total","vehicle_type":"truck",)"
                            R"("message":"AI suggestion during navigation"})"));
    QCOMPARE(
        QString::fromStdString(quickbid::acceptBody(2001, 8.5).dump()),
        QStringLiteral(R"({"driver_id":2001,"accepted_via":"ai_suggestion","bid_amount":8.5})"));
    QCOMPARE(quickbid::orderIdText(Json{{"order_id", 42}}), QStringLiteral("42"));
    QCOMPARE(quickbid::orderIdText(Json{{"order_id", "A42"}}), QStringLiteral("A42"));
    // A record without an order_id gives an empty text, so callers can test for that instead of
    // catching an error.
    QCOMPARE(quickbid::orderIdText(Json::object()), QString());
  }
};

TELLUMO_TEST_APPLESS_MAIN(TestQuickBidRules)
#include "test_quick_bid_rules.moc"
