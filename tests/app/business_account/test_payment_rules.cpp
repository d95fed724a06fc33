// The rules under the seller's money screens: earnings replies to figures, history rows, the
// candidate paths, the cents entry and its amount in both number formats, the currency
// conversion, the method tiles and wallet dates whatever the machine's time zone.
#include <QTest>
#include <QtCore/qfloat16.h>
#include <cstdlib>
#include <ctime>
#include "support/test_main.h"

#include "modules/business/pages/business_account/payment_rules.h"

using namespace tellumo;
using namespace tellumo::app;

namespace nlohmann {
// QCOMPARE finds this overload through the namespace of the JSON type and prints both values as
// text on failure. Qt Test releases the result with delete[], so it must come from qstrdup and not
// point into the temporary string.
inline char* toString(const tellumo::Json& value) { return qstrdup(value.dump().c_str()); }
}  // namespace nlohmann

class TestPaymentRules final : public QObject {
  Q_OBJECT

 private slots:
  void earningsSummary_data();
  void earningsSummary();
  void groupAndPayouts();
  void ordersEarnings();
  void historyRow_data();
  void historyRow();
  void candidates();
  void available_data();
  void available();
  void centsEntry_data();
  void centsEntry();
  void enteredAmount_data();
  void enteredAmount();
  void dollarsFromDisplay();
  void tiles_data();
  void tiles();
  void walletDates_data();
  void walletDates();
  void feeTiers_data();
  void feeTiers();
  void scheduleIndex_data();
  void scheduleIndex();
  void waitingMinutes_data();
  void waitingMinutes();
  void waitingStamps();
};

// Records travel through the tables as JSON text and are parsed in the test function, which keeps
// input and expected result readable side by side.
void TestPaymentRules::earningsSummary_data() {
  QTest::addColumn<QString>("earnings");
  QTest::addColumn<QString>("expected");
  // Missing figures become 0.0, but a missing lastUpdated stays null, so the screen can tell no
  // date from a date.
  QTest::newRow("nothing") << "{}"
                           << R"({"totalEarnings":0.0,"availableBalance":0.0,"totalPayouts":0.0,"totalWaitingCharges":0.0,"lastUpdated":null})";
  // The output key totalPayouts is fed by the input's totalPaidOut: the result is 120, and the
  // input's own totalPayouts of 80 is ignored.
  QTest::newRow("paid out is totalPaidOut")
      << R"({"totalPaidOut":120,"totalPayouts":80})"
      << R"({"totalEarnings":0.0,"availableBalance":0.0,"totalPayouts":120.0,"totalWaitingCharges":0.0,"lastUpdated":null})";
  // Amounts may arrive as text: " 3 " is read as 3 despite its blanks, and "abc" becomes 0.0
  // without spoiling the other figures.
  QTest::newRow("numeric texts")
      << R"({"totalEarnings":"12.50","availableBalance":"abc","totalWaitingCharges":" 3 ","lastUpdated":"2026-12-01"})"
      << R"({"totalEarnings":12.5,"availableBalance":0.0,"totalPayouts":0.0,"totalWaitingCharges":3.0,"lastUpdated":"2026-12-01"})";
}

void TestPaymentRules::earningsSummary() {
  QFETCH(QString, earnings);
  QFETCH(QString, expected);
  QCOMPARE(payment_rules::earningsSummary(Json::parse(earnings.toStdString())),
           Json::parse(expected.toStdString()));
  // A missing `earnings` object reads as an empty one.
  QCOMPARE(payment_rules::earningsSummary(Json()), payment_rules::zeroEarnings());
}

void TestPaymentRules::groupAndPayouts() {
  // The total sent as text becomes the number 100, and counts that are missing from the reply are
  // filled with zero, while the id and name pass through unchanged.
  const Json group = payment_rules::groupEarningsRecord(
      Json::parse(R"({"groupId":7,"groupName":"North","totalEarnings":"100"})"));
  QCOMPARE(group, Json::parse(R"({"groupId":7,"groupName":"North","totalEarnings":100.0,"totalMembers":0,"totalDeliveries":0,"averagePerDelivery":0.0})"));
  // The record is rebuilt from a fixed set of keys: the unknown "extra" is dropped, and keys
  // missing from the reply are present as null.
  const Json payouts = payment_rules::recentPayoutRecords(
      Json::parse(R"([{"id":"po_1","amount":"7.5","status":"paid","extra":1}])"));
  QCOMPARE(payouts, Json::parse(R"([{"id":"po_1","amount":7.5,"payout_date":null,"created_at":null,"status":"paid","stripe_transfer_id":null,"notes":null}])"));
}

void TestPaymentRules::ordersEarnings() {
  const Json orders = Json::parse(R"([
    {"status":"Delivered","amount":10},
    {"status":"PAID","amount":"2.5"},
    {"status":"completed","total_amount":30},
    {"status":"succeeded","total_amount":"30"},
    {"status":"cancelled","amount":1000},
    {"status":"pending","amount":1000},
    {"amount":1000},
    {"status":"confirmed"}])");
  // The sum is 10 + 2.5 + 30 + 30 = 72.5. Status is matched without regard to case, total_amount
  // serves where amount is missing, and text amounts count. Cancelled, pending and status-less
  // orders add nothing, nor does the confirmed one without an amount.
  QCOMPARE(payment_rules::ordersEarnings(orders), 72.5);
  QCOMPARE(payment_rules::ordersEarnings(Json::array()), 0.0);
}

void TestPaymentRules::historyRow_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("expected");
  // The description is put together from the order id and the status; without a status, as in the
  // next row, the separator goes as well.
  QTest::newRow("order and status")
      << R"({"order_id":"A17","status":"paid","amount":"5"})"
      << R"({"amount":5.0,"source":"Sale","description":"Order #A17 · paid","created_at":null,"customer":"","order_id":"A17"})";
  QTest::newRow("order only") << R"({"orderId":"A17","date":"2026-01-02"})"
                              << R"({"amount":0.0,"source":"Sale","description":"Order #A17","created_at":"2026-01-02","customer":"","order_id":"A17"})";
  // The entry's own source, Tip, wins over the default handed in by the test. With no id the
  // description keeps its bare "Order #" and order_id is empty text, not null.
  QTest::newRow("no id") << R"({"buyer_username":"deli","source":"Tip"})"
                         << R"({"amount":0.0,"source":"Tip","description":"Order #","created_at":null,"customer":"deli","order_id":""})";
  // A given description replaces the composed one, customer wins over buyerUsername, and the
  // numeric id 42 becomes text. The created_at value is passed on unread, since "x" is no date.
  QTest::newRow("given description, numeric id")
      << R"({"id":42,"description":"Bonus","createdAt":"x","customer":"c","buyerUsername":"b"})"
      << R"({"amount":0.0,"source":"Sale","description":"Bonus","created_at":"x","customer":"c","order_id":"42"})";
}

void TestPaymentRules::historyRow() {
  QFETCH(QString, entry);
  QFETCH(QString, expected);
  // The second argument is the source used when the entry has none, which is why most expected
  // rows say Sale.
  QCOMPARE(payment_rules::earningsHistoryRow(Json::parse(entry.toStdString()), QStringLiteral("Sale")),
           Json::parse(expected.toStdString()));
}

// The candidates form an ordered list of paths, with byName marking those that go by the user
// name. The ones by name come first, and the same account path then appears again without it.
void TestPaymentRules::candidates() {
  const auto named = payment_rules::accountCandidates(QStringLiteral("u"), QStringLiteral("waiting-charges"));
  // Checking the size first protects the indexing below, because a failed QCOMPARE leaves the
  // function.
  QCOMPARE(named.size(), std::size_t(4));
  QCOMPARE(named[0].path, QStringLiteral("/api/business/waiting-charges"));
  QVERIFY(named[0].byName);
  // The %1 is still in the path at this point, so whoever uses a candidate has to fill it in.
  QCOMPARE(named[1].path, QStringLiteral("/api/business/account/%1/waiting-charges"));
  QVERIFY(!named[2].byName);
  QCOMPARE(named[3].path, named[1].path);
  // Without a name the account paths are gone, and what remains is the general path twice, neither
  // marked as by name.
  const auto plain = payment_rules::accountCandidates(QString(), QStringLiteral("earnings-history"));
  QCOMPARE(plain.size(), std::size_t(2));
  for (const auto& candidate : plain) {
    QCOMPARE(candidate.path, QStringLiteral("/api/business/earnings-history"));
    QVERIFY(!candidate.byName);
  }
}

void TestPaymentRules::available_data() {
  QTest::addColumn<QString>("balance");
  QTest::addColumn<QString>("group");
  QTest::addColumn<double>("expected");
  QTest::newRow("negative, no group") << "-20" << "null" << 0.0;
  // The negative balance is raised to zero before the group's earnings are added: the result is
  // 100, not 80.
  QTest::newRow("negative with group") << "-20" << R"({"totalEarnings":100})" << 100.0;
  QTest::newRow("positive with group") << "15.5" << R"({"totalEarnings":100})" << 115.5;
  QTest::newRow("text") << R"("40.25")" << "null" << 40.25;
  QTest::newRow("unreadable") << R"("n/a")" << "null" << 0.0;
}

void TestPaymentRules::available() {
  QFETCH(QString, balance);
  QFETCH(QString, group);
  QFETCH(double, expected);
  // The balance is parsed as JSON, so one table can supply a number, a quoted text or an
  // unreadable text. A "null" group becomes a JSON null, meaning no group.
  const Json earnings{{"availableBalance", Json::parse(balance.toStdString())}};
  QCOMPARE(payment_rules::availableFigure(earnings, Json::parse(group.toStdString())), expected);
}

// The entry works like a till: separators are ignored, the digits left are read as cents, and the
// text is formatted anew after each keystroke.
void TestPaymentRules::centsEntry_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("german");
  QTest::addColumn<QString>("shown");
  QTest::newRow("5") << "5" << false << "0.05";
  // This is the field showing 0.05 after a further 0 is typed. The digits 0050 are 50 cents, shown
  // as 0.50.
  QTest::newRow("50") << "0.050" << false << "0.50";
  QTest::newRow("500") << "0.500" << false << "5.00";
  // Deleting the last character of 5.00 leaves 5.0, whose digits 50 are again cents, so the amount
  // shrinks by one place to 0.50.
  QTest::newRow("deleting the last") << "5.0" << false << "0.50";
  QTest::newRow("six digits") << "123456" << false << "1,234.56";
  QTest::newRow("six digits, German") << "123456" << true << "1.234,56";
  QTest::newRow("after a quick amount") << "500" << false << "5.00";
  // No digits at all gives an empty field rather than 0.00, so letters leave nothing behind and
  // the field can be cleared.
  QTest::newRow("letters only") << "abc" << false << "";
  QTest::newRow("everything deleted") << "" << false << "";
  QTest::newRow("millions, German") << "1234567890" << true << "12.345.678,90";
  // Twenty nines exceed even an unsigned 64-bit integer, whose limit is about 1.8 * 10^19. The
  // failed conversion shows as 0.00, not as a wrapped or cut number.
  QTest::newRow("too long for 64 bits") << "99999999999999999999" << false << "0.00";
}

void TestPaymentRules::centsEntry() {
  QFETCH(QString, typed);
  QFETCH(bool, german);
  QFETCH(QString, shown);
  QCOMPARE(payment_rules::centsEntryText(typed, german), shown);
}

void TestPaymentRules::enteredAmount_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("german");
  QTest::addColumn<double>("amount");
  QTest::addColumn<bool>("valid");
  QTest::newRow("US grouping") << "1,234.56" << false << 1234.56 << true;
  QTest::newRow("German grouping") << "1.234,56" << true << 1234.56 << true;
  // Unlike centsEntryText, this reads a text without separators as whole units: 250 is 250.0, not
  // 2.50.
  QTest::newRow("quick amount") << "250" << false << 250.0 << true;
  // Blanks are removed inside the number as well as around it.
  QTest::newRow("blanks") << " 1 234.50 " << false << 1234.5 << true;
  QTest::newRow("empty") << "" << false << 0.0 << false;
  QTest::newRow("words") << "ten" << false << 0.0 << false;
  // The flag must match the format the text was written in. With the US format the comma is mere
  // grouping, so "12,50" becomes 1250 and is still reported as valid.
  QTest::newRow("German text read as US") << "12,50" << false << 1250.0 << true;
}

void TestPaymentRules::enteredAmount() {
  QFETCH(QString, text);
  QFETCH(bool, german);
  QFETCH(double, amount);
  QFETCH(bool, valid);
  const std::optional<double> read = payment_rules::enteredAmount(text, german);
  // Invalid text is an empty optional, distinct from an amount of zero. The 0.0 in the invalid
  // rows is only filler and is not compared.
  QCOMPARE(read.has_value(), valid);
  if (valid) QCOMPARE(*read, amount);
}

void TestPaymentRules::dollarsFromDisplay() {
  QCOMPARE(payment_rules::dollarsFromDisplay(100.0, 1.0), 100.0);
  // The rate is display currency per dollar, so the conversion divides: 92 / 0.92 = 100.
  QCOMPARE(payment_rules::dollarsFromDisplay(92.0, 0.92), 100.0);
  // To the cent: 10 / 0.92 = 10.8695...
  QCOMPARE(payment_rules::dollarsFromDisplay(10.0, 0.92), 10.87);
  // Rounding to the cent must leave an amount that already has two decimals as it is.
  QCOMPARE(payment_rules::dollarsFromDisplay(1234.56, 1.0), 1234.56);
}

void TestPaymentRules::tiles_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("subtitle");
  QTest::addColumn<QColor>("accent");
  // The type is matched without regard to case, and the brand becomes the title in upper case.
  QTest::newRow("card") << R"({"type":"Card","brand":"visa","last4":"4242"})" << "VISA"
                        << "•••• 4242" << QColor(0x63, 0x66, 0xF1);
  QTest::newRow("card without brand") << R"({"type":"card"})" << "CARD" << "•••• ****"
                                      << QColor(0x63, 0x66, 0xF1);
  QTest::newRow("sepa") << R"({"type":"SEPA_DEBIT","last4":"3000"})" << "SEPA" << "•••• 3000"
                        << QColor(0x3B, 0x82, 0xF6);
  // An empty last four on a SEPA method turns the subtitle into the word SEPA, while cards and
  // banks without digits show stars.
  QTest::newRow("sepa, empty last four") << R"({"type":"sepa","last4":""})" << "SEPA" << "SEPA"
                                         << QColor(0x3B, 0x82, 0xF6);
  // A long bank name keeps its first ten characters and gets an ellipsis, while the twelve
  // characters of the next row fit whole.
  QTest::newRow("bank, 15 characters") << R"({"type":"us_bank_account","bank_name":"First National","last4":"6789"})"
                                       << "First Nati…" << "•••• 6789" << QColor(0x8B, 0x5C, 0xF6);
  QTest::newRow("bank, exactly 12") << R"({"type":"ach","bank_name":"Twelve Chars"})"
                                    << "Twelve Chars" << "•••• ****" << QColor(0x8B, 0x5C, 0xF6);
  // A method without a type falls through to the bank tile, so this is the default for anything
  // that is neither card nor SEPA.
  QTest::newRow("bank without name") << R"({})" << "Bank" << "•••• ****" << QColor(0x8B, 0x5C, 0xF6);
}

void TestPaymentRules::tiles() {
  QFETCH(QString, method);
  QFETCH(QString, title);
  QFETCH(QString, subtitle);
  QFETCH(QColor, accent);
  const payment_rules::MethodTile tile = payment_rules::methodTile(Json::parse(method.toStdString()));
  QCOMPARE(tile.title, title);
  QCOMPARE(tile.subtitle, subtitle);
  QCOMPARE(tile.accent, accent);
}

void TestPaymentRules::walletDates_data() {
  QTest::addColumn<QByteArray>("zone");
  // The two zones lie on opposite sides of UTC, so a conversion to local time would move a date
  // forward in one and back in the other.
  for (const char* zone : {"Pacific/Auckland", "America/Los_Angeles"}) {
    QTest::newRow(zone) << QByteArray(zone);
  }
}

void TestPaymentRules::walletDates() {
  QFETCH(QByteArray, zone);
  const QByteArray previous = qgetenv("TZ");
  qputenv("TZ", zone);
  // Changing the variable is not enough: the C library takes over the new zone when tzset is
  // called.
  tzset();
  // In Auckland this moment is already 6 March, 12:30. The expected 5 March shows that the date is
  // taken as written in the stamp.
  QCOMPARE(payment_rules::walletDateText(QStringLiteral("2025-03-05T23:30:00Z")),
           QStringLiteral("05.03.2025"));
  // In UTC this is 4 March, 19:30, so the stamp must not be converted to UTC either; its own
  // offset decides the day.
  QCOMPARE(payment_rules::walletDateText(QStringLiteral("2025-03-05T00:30:00.000+05:00")),
           QStringLiteral("05.03.2025"));
  QCOMPARE(payment_rules::walletDateText(QStringLiteral("2025-12-31T22:00:00")),
           QStringLiteral("31.12.2025"));
  // Unreadable and empty texts both give an empty string, so the caller has no error to handle.
  QCOMPARE(payment_rules::walletDateText(QStringLiteral("yesterday")), QString());
  QCOMPARE(payment_rules::walletDateText(QString()), QString());
  // qgetenv gives an empty value for an unset variable, so that case is restored by unsetting it.
  // Leaving the test zone in place would affect the rows and tests that follow.
  if (previous.isEmpty()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", previous);
  }
  tzset();
}

void TestPaymentRules::feeTiers_data() {
  QTest::addColumn<double>("balance");
  QTest::addColumn<double>("rate");
  QTest::addColumn<QString>("label");
  // The upper edge belongs to the lower tier: exactly 500000 still pays 1%, and one cent more
  // drops to 0.5%.
  QTest::newRow("500000") << 500000.0 << 0.01 << "1%";
  QTest::newRow("500000.01") << 500000.01 << 0.005 << "0.5% (enterprise)";
  // The other two edges work the opposite way: exactly 150000 already has the cheaper 1%, and
  // exactly 100000 the 1.25%. The rate applies to the whole balance, not to the part above an
  // edge.
  QTest::newRow("150000") << 150000.0 << 0.01 << "1%";
  QTest::newRow("just under 150000") << 149999.99 << 0.0125 << "1.25%";
  QTest::newRow("100000") << 100000.0 << 0.0125 << "1.25%";
  QTest::newRow("just under 100000") << 99999.99 << 0.015 << "1.5%";
  QTest::newRow("10") << 10.0 << 0.015 << "1.5%";
  QTest::newRow("0") << 0.0 << 0.015 << "1.5%";
}

void TestPaymentRules::feeTiers() {
  QFETCH(double, balance);
  QFETCH(double, rate);
  QFETCH(QString, label);
  const payment_rules::PayoutFee fee = payment_rules::payoutFee(balance);
  QCOMPARE(fee.rate, rate);
  QCOMPARE(fee.label, label);
  // The fee is not rounded to cents: for 149999.99 it is 1874.999875, and a rounded 1875.00 would
  // fail this comparison.
  QCOMPARE(fee.fee, balance * rate);
  QCOMPARE(fee.net, balance - balance * rate);
}

void TestPaymentRules::scheduleIndex_data() {
  QTest::addColumn<QString>("schedule");
  QTest::addColumn<int>("index");
  QTest::newRow("daily") << "daily" << 0;
  QTest::newRow("weekly") << "weekly" << 1;
  QTest::newRow("monthly") << "monthly" << 2;
  QTest::newRow("manual") << "manual" << 3;
  // Matching is exact in case, so "Weekly" is not recognised and lands on 3, the index that manual
  // shares with every unknown text in this table.
  QTest::newRow("capital Weekly") << "Weekly" << 3;
  QTest::newRow("none") << "none" << 3;
  QTest::newRow("empty") << "" << 3;
}

void TestPaymentRules::scheduleIndex() {
  QFETCH(QString, schedule);
  QFETCH(int, index);
  QCOMPARE(payment_rules::scheduleIndex(schedule), index);
  // Going back from index to text works only where one text owns the index. Unknown texts also map
  // to 3, so they cannot be recovered and are left out of the round trip.
  if (index < 3 || schedule == QLatin1String("manual")) {
    QCOMPARE(payment_rules::scheduleValue(index), schedule);
  }
}

void TestPaymentRules::waitingMinutes_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<qint64>("row");
  QTest::addColumn<qint64>("invoice");
  QTest::addColumn<double>("chargeable");
  QTest::newRow("absent") << "{}" << qint64(0) << qint64(0) << 0.0;
  // Minutes are rounded up, so one started minute counts in full: 59 and 60 seconds are one
  // minute, 61 are two.
  QTest::newRow("59 s") << R"({"waiting_seconds":59})" << qint64(1) << qint64(1) << 0.0;
  QTest::newRow("60 s") << R"({"waiting_seconds":60})" << qint64(1) << qint64(1) << 0.0;
  QTest::newRow("61 s") << R"({"waiting_seconds":61})" << qint64(2) << qint64(2) << 0.0;
  // 1000 / 60 is 16.67, rounded up to 17. The default 15 free minutes leave 2 to charge.
  QTest::newRow("1000 s, default free") << R"({"waiting_seconds":1000})" << qint64(17) << qint64(17) << 2.0;
  // More free minutes than waited ones give zero, not a negative charge: 15 - 30 is held at 0.
  QTest::newRow("900 s, 30 free") << R"({"waiting_seconds":900,"free_minutes":30})" << qint64(15)
                                  << qint64(15) << 0.0;
  // Rounding up takes -61 seconds to -1 minute in the row, while the invoice figure does not go
  // below zero.
  QTest::newRow("-61 s") << R"({"waiting_seconds":-61})" << qint64(-1) << qint64(0) << 0.0;
  // The fraction of a second is cut before the division: 1200 seconds are exactly 20 minutes,
  // whereas 1200.9 rounded up would be 21.
  QTest::newRow("a real is cut") << R"({"waiting_seconds":1200.9,"free_minutes":0})" << qint64(20)
                                 << qint64(20) << 20.0;
  // The minutes themselves need 64 bits here, 10^12 / 60 rounded up. Only the chargeable figure is
  // capped, at 999999.
  QTest::newRow("clamped") << R"({"waiting_seconds":1e12,"free_minutes":0})" << qint64(16666666667)
                           << qint64(16666666667) << 999999.0;
}

void TestPaymentRules::waitingMinutes() {
  QFETCH(QString, record);
  QFETCH(qint64, row);
  QFETCH(qint64, invoice);
  QFETCH(double, chargeable);
  const Json parsed = Json::parse(record.toStdString());
  const qint64 seconds = payment_rules::waitingSeconds(parsed);
  QCOMPARE(payment_rules::rowMinutes(seconds), row);
  QCOMPARE(payment_rules::invoiceMinutes(seconds), invoice);
  // The charge is worked out from the invoice minutes, not the row minutes, so negative times are
  // already zero before the free minutes come off.
  QCOMPARE(payment_rules::chargeableMinutes(invoice, payment_rules::freeMinutes(parsed)), chargeable);
}

void TestPaymentRules::waitingStamps() {
  const QByteArray previous = qgetenv("TZ");
  // Tokyo is nine hours ahead of UTC, so a conversion to local time would turn 07:05 into 16:05
  // and fail the first comparison.
  qputenv("TZ", "Asia/Tokyo");
  tzset();
  QCOMPARE(payment_rules::waitingTime(Json("2024-05-01T07:05:00Z")), QStringLiteral("07:05"));
  // In UTC this is already 2 May, 01:05. As with the wallet dates, the day written in the stamp is
  // the one shown.
  QCOMPARE(payment_rules::waitingDate(Json("2024-05-01T23:05:00-02:00")), QStringLiteral("01.05.2024"));
  QCOMPARE(payment_rules::waitingTime(Json("2024-05-01T23:05:00")), QStringLiteral("23:05"));
  // Unreadable and null stamps show an en dash here, where walletDateText returns an empty string.
  QCOMPARE(payment_rules::waitingTime(Json("later")), QStringLiteral("–"));
  QCOMPARE(payment_rules::waitingDate(Json()), QStringLiteral("–"));
  // An empty record falls back to 15 free minutes and a rate of 25 per hour, the same 15 that the
  // 1000-second row above relies on.
  QCOMPARE(payment_rules::freeMinutesText(Json::object()), QStringLiteral("15"));
  QCOMPARE(payment_rules::ratePerHour(Json::object()), 25.0);
  // The zone belongs to the whole process, so the earlier value is put back and tzset is called
  // again to make it take effect.
  if (previous.isEmpty()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", previous);
  }
  tzset();
}

TELLUMO_TEST_APPLESS_MAIN(TestPaymentRules)
#include "test_payment_rules.moc"
