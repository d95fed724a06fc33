// The earnings section's rules as tables: the next payout day, the group banner, the
// compensation row, dates read from the backend, the receipt's durations and rows, and the
// payout row's status, date, deliveries and invoice file name.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"

using namespace tellumo;
namespace earnings = tellumo::app::earnings;

namespace {

// Malformed text makes parse() throw, so a typo in a table ends in an error and not in a null
// value. Callers pass the data of a temporary QByteArray, which lives until the parse is done.
Json earningsJson(const char* text) { return Json::parse(text); }

// Expected texts are written in English, so the rules get these texts explicitly instead of the
// current language.
const app::AppLocalizations& en() { return app::AppLocalizations::english(); }

}  // namespace

// Each _data function fills a table, and the function of the same name runs once per row. Records
// are kept as JSON text and parsed in the test, so a row can tell true from "true", a number from
// a text and a missing field from an empty one. The rules are called directly, without a page or a
// server.
class TestMovexaEarningsRules final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Dollars with "1,234.56", whatever the machine's locale.
    app::AppSettings::setPlatformLocaleForTesting(app::Locale(QStringLiteral("en"), QStringLiteral("US")));
  }
  // nullopt takes the override away again, as the setting is static and outlives this object.
  void cleanupTestCase() { app::AppSettings::setPlatformLocaleForTesting(std::nullopt); }

  // The payout day is the 1st of a month: today if today is the 1st, otherwise the 1st of the next
  // month.
  void nextPayoutDate_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    QTest::addRow("the 1st is today") << QDate(2026, 3, 1) << QDate(2026, 3, 1);
    QTest::addRow("the 2nd") << QDate(2026, 3, 2) << QDate(2026, 4, 1);
    QTest::addRow("end of January") << QDate(2026, 1, 31) << QDate(2026, 2, 1);
    // The month after December is January of the next year, so the year has to move along with it.
    QTest::addRow("31 December") << QDate(2026, 12, 31) << QDate(2027, 1, 1);
    QTest::addRow("1 January") << QDate(2027, 1, 1) << QDate(2027, 1, 1);
  }
  void nextPayoutDate() {
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QCOMPARE(earnings::nextPayoutDate(today), expected);
  }

  void groupBanner_data() {
    QTest::addColumn<QString>("aggregation");
    // One column carries both the text and the role: the test strips "H:" before comparing the
    // text and expects the host flag to match its presence.
    QTest::addColumn<QString>("expected");  // "-" for no banner; "H:" marks a host
    QTest::addRow("host of 4") << R"({"isInGroup":true,"isHost":true,"memberCount":4})"
                               << "H:You receive all earnings from your group (3 members).";
    // The count may arrive as text: "6" is read as 6, and without the host that leaves 5 members.
    QTest::addRow("host, count as text") << R"({"isInGroup":true,"isHost":true,"memberCount":"6"})"
                                         << "H:You receive all earnings from your group (5 members).";
    // With no usable count the banner says 0 members; taking the host off must not lead to -1.
    QTest::addRow("host without count") << R"({"isInGroup":true,"isHost":true})"
                                        << "H:You receive all earnings from your group (0 members).";
    QTest::addRow("host, unparsable") << R"({"isInGroup":true,"isHost":true,"memberCount":"many"})"
                                      << "H:You receive all earnings from your group (0 members).";
    QTest::addRow("member by name")
        << R"({"isInGroup":true,"isHost":false,"hostName":"Ada","hostUserId":7})"
        << "Your earnings go to group host: Ada.";
    // An empty name counts as none, so the host's user id takes its place. A missing isHost means
    // an ordinary member.
    QTest::addRow("member, empty name") << R"({"isInGroup":true,"hostName":"","hostUserId":7})"
                                        << "Your earnings go to group host: 7.";
    QTest::addRow("member, nothing") << R"({"isInGroup":true})"
                                     << "Your earnings go to group host: .";
    // isInGroup decides first: outside a group, isHost has no effect.
    QTest::addRow("not in a group") << R"({"isInGroup":false,"isHost":true})"
                                    << "-";
    QTest::addRow("not a map") << R"([1,2])"
                               << "-";
    // Flags must be real booleans, so the text "true" gives no banner, while the member count
    // above is also accepted as text.
    QTest::addRow("flag as text") << R"({"isInGroup":"true","isHost":true})"
                                  << "-";
  }
  void groupBanner() {
    QFETCH(QString, aggregation);
    QFETCH(QString, expected);
    const auto banner = earnings::groupBanner(earningsJson(aggregation.toUtf8().constData()));
    if (expected == "-") {
      // There is no banner to read in these rows, so the test must stop before the dereferences
      // below.
      QVERIFY(!banner);
      return;
    }
    QVERIFY(banner);
    QCOMPARE(banner->host, expected.startsWith("H:"));
    QCOMPARE(banner->text, expected.startsWith("H:") ? expected.mid(2) : expected);
  }

  void compensationRow_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("date");  // "-" for no date line
    // Minutes are rounded up: 61 seconds are one full minute and one second, shown as 2 Min.
    QTest::addRow("61 s of seller waiting")
        << R"({"seller_name":"Hof","seller_waiting_seconds":61,"order_date":"2025-03-05"})"
        << "Seller: Hof • 2 Min"
        << "05.03.2025";
    // The username stands in when there is no seller name; with neither, the line says Unknown.
    // Missing waiting fields count as 0.
    QTest::addRow("no waiting fields") << R"({"seller_username":"hof.u"})"
                                       << "Seller: hof.u • 0 Min"
                                       << "-";
    // Each side loses its fraction before the sum: 59 + 60 = 119 seconds, rounded up to 2 minutes.
    // The untruncated 120.6 would round up to 3.
    QTest::addRow("both, truncated") << R"({"seller_waiting_seconds":59.9,"buyer_waiting_seconds":60.7})"
                                     << "Seller: Unknown • 2 Min"
                                     << "-";
    QTest::addRow("unparsable date") << R"({"seller_name":"A","order_date":"soon"})"
                                     << "Seller: A • 0 Min"
                                     << "-";
    // The day is taken in UTC. In a zone ahead of UTC, 23:30 would already be the 6th in local
    // time.
    QTest::addRow("date-time in UTC")
        << R"({"seller_name":"A","buyer_waiting_seconds":120,"order_date":"2025-03-05T23:30:00Z"})"
        << "Seller: A • 2 Min"
        << "05.03.2025";
  }
  void compensationRow() {
    QFETCH(QString, record);
    QFETCH(QString, line);
    QFETCH(QString, date);
    const Json value = earningsJson(record.toUtf8().constData());
    QCOMPARE(earnings::compensationLine(value, en()), line);
    // A missing order_date becomes a null Json, for which isoDate() gives no day, the same as for
    // an unreadable text.
    const auto day = earnings::isoDate(value.value("order_date", Json()));
    QCOMPARE(day ? earnings::dottedDate(*day) : QString("-"), date);
  }

  void isoDate_data() {
    QTest::addColumn<QString>("value");  // a JSON value
    QTest::addColumn<QDate>("expected");  // invalid for none
    QTest::addRow("date") << R"("2025-03-05")" << QDate(2025, 3, 5);
    QTest::addRow("Z, late") << R"("2025-03-05T23:30:00Z")" << QDate(2025, 3, 5);
    QTest::addRow("milliseconds") << R"("2025-03-05T10:00:00.123Z")" << QDate(2025, 3, 5);
    // 00:30 at +02:00 is 22:30 UTC on the day before, hence the 4th.
    QTest::addRow("offset goes to UTC") << R"("2025-03-05T00:30:00+02:00")" << QDate(2025, 3, 4);
    // Without a zone the date is kept as written; a shift from local time would make the result
    // depend on the machine.
    QTest::addRow("no zone, as written") << R"("2025-03-05T23:59:00")" << QDate(2025, 3, 5);
    QTest::addRow("blank separator") << R"("2025-03-05 08:00:00")" << QDate(2025, 3, 5);
    // A day that does not exist is rejected, not rolled over into March.
    QTest::addRow("no such day") << R"("2025-02-30")" << QDate();
    QTest::addRow("empty") << R"("")" << QDate();
    // Without quotes this parses as a JSON number, and only texts are read as dates.
    QTest::addRow("number") << "20250305" << QDate();
  }
  void isoDate() {
    QFETCH(QString, value);
    QFETCH(QDate, expected);
    const auto day = earnings::isoDate(earningsJson(value.toUtf8().constData()));
    // No day becomes an invalid QDate, which equals the invalid one in the table.
    QCOMPARE(day.value_or(QDate()), expected);
  }

  void fmtSec_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    // 3725 s is 1 h, 2 min and 5 s; from one hour up the seconds are dropped. Zero parts stay, as
    // in "1h 0m" and "20m 0s".
    QTest::addRow("hours and minutes") << qint64(3725) << "1h 2m";
    QTest::addRow("one hour") << qint64(3600) << "1h 0m";
    QTest::addRow("minutes and seconds") << qint64(125) << "2m 5s";
    QTest::addRow("twenty minutes") << qint64(1200) << "20m 0s";
    QTest::addRow("seconds") << qint64(59) << "59s";
    QTest::addRow("zero") << qint64(0) << "0s";
  }
  void fmtSec() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(earnings::fmtSec(seconds), expected);
  }

  void receiptRows_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("rows");  // "label=value"
    // Worked through: 600 + 600 = 1200 s waited, less the default 15 free minutes (900 s), leaves
    // 300 s, shown as 5m 0s.
    QTest::addRow("both sides, default free time")
        << R"({"seller_name":"Hof","seller_waiting_seconds":600,"buyer_waiting_seconds":600,
               "order_date":"2025-03-05T08:00:00Z","waiting_rate_per_hour":25})"
        << QStringList{"Date=05.03.2025",        "Seller=Hof",
                       "Free Waiting=15 min",    "Total Waited=20m 0s",
                       "Pickup Waiting=10m 0s",  "Delivery Waiting=10m 0s",
                       "Chargeable Time=5m 0s",  "Rate/hr=$25.00"};
    // 300 s lies within the 900 free seconds, so the chargeable time stops at 0 instead of going
    // negative. The side without waiting and the zero rate get no row, while the missing date
    // keeps its row with a dash.
    QTest::addRow("within the free time, no rate, no date")
        << R"({"seller_username":"u","seller_waiting_seconds":300,"waiting_free_minutes":15,
               "waiting_rate_per_hour":0})"
        << QStringList{"Date=—",       "Seller=u",  "Free Waiting=15 min", "Total Waited=5m 0s",
                       "Pickup Waiting=5m 0s", "Chargeable Time=0s"};
    // 10.9 free minutes are cut to 10, which is 600 s; 3725 - 600 = 3125 s, shown as 52m 5s. The
    // total itself is over an hour, so it appears without its 5 seconds.
    QTest::addRow("delivery only, free time truncated")
        << R"({"buyer_waiting_seconds":3725,"waiting_free_minutes":10.9,"order_date":"x"})"
        << QStringList{"Date=—",        "Seller=Unknown",   "Free Waiting=10 min",
                       "Total Waited=1h 2m", "Delivery Waiting=1h 2m", "Chargeable Time=52m 5s"};
    // A negative wait counts as 0 and does not get a pickup row.
    QTest::addRow("negative waiting")
        << R"({"seller_waiting_seconds":-100})"
        << QStringList{"Date=—", "Seller=Unknown", "Free Waiting=15 min", "Total Waited=0s",
                       "Chargeable Time=0s"};
  }
  void receiptRows() {
    QFETCH(QString, record);
    QFETCH(QStringList, rows);
    QStringList shown;
    for (const auto& [label, value] : earnings::receiptRows(
             earningsJson(record.toUtf8().constData()), app::AppSettings::instance(), en())) {
      shown << label + u'=' + value;
    }
    // The lists are compared whole, so the order of the rows matters as well as which ones are
    // left out.
    QCOMPARE(shown, rows);
  }

  void isPaid_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("paid");
    QTest::addRow("true") << "true" << true;
    QTest::addRow("1") << "1" << true;
    QTest::addRow("false") << "false" << false;
    QTest::addRow("0") << "0" << false;
    // A text is not accepted as a flag, even when it reads "true"; the number 1 is.
    QTest::addRow("text true") << R"("true")" << false;
    QTest::addRow("null") << "null" << false;
  }
  void isPaid() {
    QFETCH(QString, value);
    QFETCH(bool, paid);
    Json record = Json::object();
    record["waiting_charges_paid"] = earningsJson(value.toUtf8().constData());
    QCOMPARE(earnings::isPaid(record), paid);
    // A record without the field counts as unpaid. This does not depend on the row and is simply
    // checked again with each one.
    QVERIFY(!earnings::isPaid(Json::object()));
  }

  void payoutRow_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");  // #AARRGGBB of the dark theme
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("deliveries");
    QTest::addColumn<QString>("id");  // "-" for none
    QTest::addRow("completed")
        << R"({"id":9104,"status":"completed","total_deliveries":42,"created_at":"2025-03-05T23:30:00Z"})"
        << "Completed"
        << "#ff34c759"
        << "5 MAR"
        << "42 deliveries"
        << "9104";
    // Three fallbacks in one record: no status reads as Pending, payout_id serves when id is
    // missing, and a count of 1 takes the singular.
    QTest::addRow("absent status is pending")
        << R"({"payout_id":77,"total_deliveries":1,"created_at":"2025-12-01"})"
        << "Pending"
        << "#ffff9500"
        << "1 DEC"
        << "1 delivery"
        << "77";
    QTest::addRow("failed, no date") << R"({"id":"po_1","status":"failed"})"
                                     << "Failed"
                                     << "#ffff3b30"
                                     << "N/A"
                                     << "0 deliveries"
                                     << "po_1";
    // Statuses are matched by exact case. "Completed" is not the known "completed", so it is shown
    // as it came, in the neutral colour instead of green.
    QTest::addRow("capital C is another status")
        << R"({"status":"Completed","created_at":"garbage"})"
        << "Completed"
        << "#4dffffff"
        << "N/A"
        << "0 deliveries"
        << "-";
    // A status outside the known ones is likewise shown unchanged. The date is a number here, so
    // it is not read as 2025-03-05 and gives N/A.
    QTest::addRow("date not a text") << R"({"status":"in_transit","created_at":20250305,"id":""})"
                                     << "in_transit"
                                     << "#4dffffff"
                                     << "N/A"
                                     << "0 deliveries"
                                     << "";
  }
  void payoutRow() {
    QFETCH(QString, record);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    QFETCH(QString, date);
    QFETCH(QString, deliveries);
    QFETCH(QString, id);
    const Json value = earningsJson(record.toUtf8().constData());
    // The colour column is written for the dark theme, which the false selects here.
    const earnings::PayoutStatus shown = earnings::payoutStatus(value, false, en());
    QCOMPARE(shown.label, status);
    // HexArgb keeps the alpha in the name. The neutral colour is a translucent white, and the
    // plain form would drop its leading 4d.
    QCOMPARE(shown.color.name(QColor::HexArgb), colour);
    QCOMPARE(earnings::payoutDateLabel(value, en()), date);
    QCOMPARE(earnings::deliveriesLine(value), deliveries);
    QCOMPARE(earnings::payoutId(value).value_or("-"), id);
  }

  void invoiceFileName_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addRow("number") << "77" << "Payout_77.pdf";
    QTest::addRow("text id") << "po_9087" << "Payout_po_9087.pdf";
    // Slashes become underscores while dots stay, so the id cannot lead into another folder and
    // remains part of a single file name.
    QTest::addRow("separators") << "../../etc/x" << "Payout_.._.._etc_x.pdf";
    QTest::addRow("backslash and colon") << "a\\b:c" << "Payout_a_b_c.pdf";
    // Each replaced character gives one underscore: the newline after a and the accented letter
    // after b, which puts the last one right before ".pdf".
    QTest::addRow("control and non-ASCII") << QString("a\nb\u00e9") << "Payout_a_b_.pdf";
  }
  void invoiceFileName() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(earnings::invoiceFileName(id), name);
  }
};

TELLUMO_TEST_MAIN(TestMovexaEarningsRules)
#include "test_movexa_earnings_rules.moc"
