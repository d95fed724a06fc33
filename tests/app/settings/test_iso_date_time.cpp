/*
 * Runs parseIsoDateTime over tables of accepted and refused texts, then under two different time
 * zones. Rows added by a _data slot reach the slot of the same name through QFETCH, one run for
 * each row. The parser returns an optional that is empty for a refused text, so the checks test it
 * before they look inside. Texts with a zone must come out in UTC and texts without one in local
 * time; the last two cases show what that means for the moment in time.
 */
#include <QTest>
#include "support/test_main.h"

#include "shared/utils/iso_date_time.h"
#include "support/time_zone_scope.h"

using tellumo::app::parseIsoDateTime;

class TestIsoDateTime final : public QObject {
  Q_OBJECT

 private slots:
  // QTest pairs a slot ending in _data with the slot of the same name without it, so the two names
  // must change together.
  void readsFields_data();
  void readsFields();
  void refuses_data();
  void refuses();
  void zonedValueIsTheSameMomentInEveryZone();
  void unzonedValueKeepsItsClockInEveryZone();
};

void TestIsoDateTime::readsFields_data() {
  QTest::addColumn<QString>("text");
  // The date and clock time as read (UTC for zoned values), and whether it was zoned.
  QTest::addColumn<QString>("fields");
  QTest::addColumn<bool>("utc");
  QTest::newRow("date only") << "2025-03-01"
                             << "2025-03-01 00:00:00.000" << false;
  QTest::newRow("compact date") << "20250301"
                                << "2025-03-01 00:00:00.000" << false;
  QTest::newRow("minutes only") << "2025-03-01T09:30"
                                << "2025-03-01 09:30:00.000" << false;
  QTest::newRow("hour only, zoned") << "2025-03-01T14Z"
                                    << "2025-03-01 14:00:00.000" << true;
  QTest::newRow("blank for T") << "2025-03-01 09:30:15"
                               << "2025-03-01 09:30:15.000" << false;
  QTest::newRow("compact time") << "20250301T093015"
                                << "2025-03-01 09:30:15.000" << false;
  QTest::newRow("utc with ms") << "2025-03-01T23:30:00.123Z"
                               << "2025-03-01 23:30:00.123" << true;
  QTest::newRow("lower-case z") << "2025-03-01T23:30:00z"
                                << "2025-03-01 23:30:00.000" << true;
  // The fraction is cut to milliseconds, not rounded: .987654 gives .987, where rounding would
  // give .988.
  QTest::newRow("comma fraction, microseconds cut") << "2025-03-01T23:30:00,987654Z"
                                                    << "2025-03-01 23:30:00.987" << true;
  // A single digit counts tenths of a second, so .5 is 500 ms and not 5 ms.
  QTest::newRow("one fraction digit") << "2025-03-01T23:30:00.5"
                                      << "2025-03-01 23:30:00.500" << false;
  // A positive offset is ahead of UTC and is subtracted: 10:00 at +02:00 is 08:00.
  QTest::newRow("positive offset moves back to utc") << "2025-03-01T10:00:00+02:00"
                                                     << "2025-03-01 08:00:00.000" << true;
  // 22:00 plus 5 hours is 27:00, so the date has to move on to 2 March, 03:00.
  QTest::newRow("negative offset crosses midnight") << "2025-03-01T22:00:00-0500"
                                                    << "2025-03-02 03:00:00.000" << true;
  QTest::newRow("offset hours only") << "2025-03-01T10:00+01"
                                     << "2025-03-01 09:00:00.000" << true;
  QTest::newRow("blank before zone") << "2025-03-01 10:00:00 Z"
                                     << "2025-03-01 10:00:00.000" << true;
  QTest::newRow("leap day") << "2024-02-29T12:00:00Z"
                            << "2024-02-29 12:00:00.000" << true;
  QTest::newRow("signed six-digit year") << "+002025-03-01T00:00:00Z"
                                         << "2025-03-01 00:00:00.000" << true;
}

void TestIsoDateTime::readsFields() {
  QFETCH(QString, text);
  QFETCH(QString, fields);
  QFETCH(bool, utc);
  const std::optional<QDateTime> parsed = parseIsoDateTime(text);
  QVERIFY(parsed);
  QCOMPARE(parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), fields);
  // The offset is applied and then dropped: a text with +02:00 must also give Qt::UTC, not a value
  // that carries its own offset.
  QCOMPARE(parsed->timeSpec(), utc ? Qt::UTC : Qt::LocalTime);
}

void TestIsoDateTime::refuses_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << "";
  QTest::newRow("words") << "yesterday";
  QTest::newRow("leading blank") << " 2025-03-01T10:00:00Z";
  QTest::newRow("trailing blank") << "2025-03-01T10:00:00Z ";
  QTest::newRow("month 13") << "2025-13-01";
  // Month and day are each in range here, so only a check against the calendar can refuse it. The
  // leap day row above is the accepted counterpart.
  QTest::newRow("30 February") << "2025-02-30";
  QTest::newRow("hour 25") << "2025-03-01T25:00";
  QTest::newRow("minute 60") << "2025-03-01T10:60";
  QTest::newRow("dangling colon") << "2025-03-01T10:";
  QTest::newRow("empty fraction") << "2025-03-01T10:00:00.Z";
  QTest::newRow("zone without time") << "2025-03-01Z";
  QTest::newRow("offset out of range") << "2025-03-01T10:00+24:00";
  QTest::newRow("slashes") << "01/03/2025";
  QTest::newRow("three-digit year") << "202-03-01";
  QTest::newRow("trailing text") << "2025-03-01T10:00:00Zabc";
}

void TestIsoDateTime::refuses() {
  QFETCH(QString, text);
  QVERIFY(!parseIsoDateTime(text));
}

void TestIsoDateTime::zonedValueIsTheSameMomentInEveryZone() {
  const QString text = QStringLiteral("2025-03-01T23:30:00Z");
  for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
    tellumo::test::TimeZoneScope scope(zone);
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->date(), QDate(2025, 3, 1));
    QCOMPARE(parsed->time(), QTime(23, 30));
    // 1 March 2025 starts at 1740787200 seconds UTC; 23:30 adds 84600, which makes 1740871800
    // seconds, here in milliseconds.
    QCOMPARE(parsed->toMSecsSinceEpoch(), qint64(1740871800000));
  }
}

void TestIsoDateTime::unzonedValueKeepsItsClockInEveryZone() {
  qint64 moments[2] = {};
  const char* zones[2] = {"America/New_York", "Asia/Tokyo"};
  for (int i = 0; i < 2; ++i) {
    tellumo::test::TimeZoneScope scope(zones[i]);
    const std::optional<QDateTime> parsed = parseIsoDateTime(u"2025-03-01T23:30:00");
    QVERIFY(parsed);
    QCOMPARE(parsed->time(), QTime(23, 30));
    // 23:30 in New York (UTC-5) is 04:30 UTC on 2 March, in Tokyo (UTC+9) 14:30 UTC on 1 March.
    // New York's moment is the later one, so the difference below is positive.
    moments[i] = parsed->toMSecsSinceEpoch();
  }
  // 14 hours apart in March: the clock time is local to each machine.
  QCOMPARE(moments[0] - moments[1], qint64(14) * 3600 * 1000);
}

// The class is defined in a .cpp file, so the meta-object code for its Q_OBJECT has to be included
// here, after the class.
TELLUMO_TEST_GUILESS_MAIN(TestIsoDateTime)
#include "test_iso_date_time.moc"
