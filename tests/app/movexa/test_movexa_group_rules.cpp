// The driver groups' rules as tables: chat time labels, join dates, member counts, chat entries
// and their runs, transfer candidates and the join-code draw with scripted availability.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_group_rules.h"
#include "shared/services/app_settings.h"
#include "support/task_wait.h"

using namespace tellumo;
namespace account = tellumo::app::account;

namespace {

// Completes at once with the given flag, so a plain comparison in a lambda can serve as the
// awaitable availability check that settleJoinCode() expects.
QCoro::Task<bool> groupRulesAnswer(bool free) { co_return free; }

}  // namespace

// Each slot with a _data partner runs once per row of that table and fetches its columns by name.
// The rules receive their "now", own id or check callback as arguments, so most cases rest on
// fixed inputs. Only ownTimestampsReadBack() reads the clock and only randomCodesAreEightDigits()
// draws real codes.
class TestMovexaGroupRules final : public QObject {
  Q_OBJECT

 private slots:
  // Ages are measured against 12 November 2025, 12:00 UTC, which messageTimes() passes in. The
  // timestamp column holds JSON source, so a text carries its own quotes while 17 stands bare as a
  // number.
  void messageTimes_data() {
    QTest::addColumn<QString>("timestamp");  // JSON; empty for absent
    QTest::addColumn<QString>("expected");
    QTest::addRow("absent") << ""
                            << "";
    QTest::addRow("not a date") << R"("later")"
                                << "";
    QTest::addRow("a number") << "17"
                              << "";
    QTest::addRow("30 seconds") << R"("2025-11-12T11:59:30Z")"
                                << "now";
    // Five minutes ahead of "now" gives a negative age, which must read as "now" and not as a
    // negative count of minutes.
    QTest::addRow("future") << R"("2025-11-12T12:05:00Z")"
                            << "now";
    QTest::addRow("59 minutes") << R"("2025-11-12T11:01:00Z")"
                                << "59m";
    QTest::addRow("2 hours") << R"("2025-11-12T10:00:00Z")"
                             << "2h";
    // Whole units are cut off, not rounded: 23 hours and 59 minutes stay "23h" and don't become
    // "1d".
    QTest::addRow("23h59") << R"("2025-11-11T12:01:00Z")"
                           << "23h";
    QTest::addRow("6 days") << R"("2025-11-06T12:00:00Z")"
                            << "6d";
    // Past the range of day counts the label turns into day.month without leading zeros, so 4
    // November gives "4.11".
    QTest::addRow("8 days") << R"("2025-11-04T12:00:00Z")"
                            << "4.11";
    QTest::addRow("fifth of March") << R"("2025-03-05T12:00:00Z")"
                                    << "5.3";
  }
  void messageTimes() {
    QFETCH(QString, timestamp);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2025, 11, 12), QTime(12, 0), Qt::UTC);
    // An absent timestamp is handed over as a null pointer. The placeholder value made here for
    // that row isn't passed on.
    const Json value = timestamp.isEmpty() ? Json() : Json::parse(timestamp.toStdString());
    QCOMPARE(account::messageTimeLabel(timestamp.isEmpty() ? nullptr : &value, now), expected);
  }

  void ownTimestampsReadBack() {
    // An own message carries local time with a blank separator; it must read as "now", not as
    // an empty label or a time shifted by the zone.
    const QDateTime now = QDateTime::currentDateTime();
    const Json stamp = account::localMessageTimestamp(now).toStdString();
    // The blank is what tells this form from the ISO texts with a T in messageTimes_data(), so the
    // reader has to accept both.
    QVERIFY(stamp.get<std::string>().find(' ') != std::string::npos);
    QCOMPARE(account::messageTimeLabel(&stamp, now), QString("now"));
    QCOMPARE(account::messageTimeLabel(&stamp, now.addSecs(3 * 3600)), QString("3h"));
    // Six fractional digits must parse too. From 09:30 to 12:00 is two and a half hours, cut to
    // "2h".
    const Json micro = Json("2025-11-12 09:30:00.123456");
    // Built in local time like the stamp, so the difference is the same in every zone the test
    // runs in. Reading the stamp as UTC would shift it by the zone's offset.
    const QDateTime localNow(QDate(2025, 11, 12), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(account::messageTimeLabel(&micro, localNow), QString("2h"));
  }

  // Ages count from 10 March 2025, 12:00 UTC. Whole days decide: 4 hours is "today", 30 hours is
  // one day and so "yesterday", 6 days are still counted, and from the 7-day row on the date
  // itself is shown.
  void joinDates_data() {
    QTest::addColumn<QString>("joinedAt");
    QTest::addColumn<QString>("expected");
    QTest::addRow("hours ago") << "2025-03-10T08:00:00Z"
                               << "today";
    QTest::addRow("30 hours") << "2025-03-09T06:00:00Z"
                              << "yesterday";
    QTest::addRow("6 days") << "2025-03-04T12:00:00Z"
                            << "6 days ago";
    QTest::addRow("7 days") << "2025-03-03T12:00:00Z"
                            << "03.03.2025";
    QTest::addRow("absent") << ""
                            << "recently";
    QTest::addRow("malformed") << "last spring"
                               << "recently";
  }
  void joinDates() {
    QFETCH(QString, joinedAt);
    QFETCH(QString, expected);
    (void)app::AppSettings::instance().setSelectedDateFormat("dd.MM.yyyy");
    // The expected "03.03.2025" depends on the date format just chosen in the shared settings, so
    // that choice has to come before this call.
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
    QCOMPARE(account::joinDateText(joinedAt, now, app::AppSettings::instance()), expected);
  }

  void memberCounts_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("settingsText");
    // The two counts differ on purpose: chatMemberCount() prefers the stated 4, while the settings
    // text is built from the one listed member.
    QTest::addRow("count given") << R"({"memberCount": 4, "members": [{}]})" << qint64(4)
                                 << "1 Member";
    // Without memberCount the length of the list is used, so both counts agree on 3.
    QTest::addRow("from members") << R"({"members": [{}, {}, {}]})" << qint64(3) << "3 Members";
    QTest::addRow("nothing") << R"({})" << qint64(0) << "0 Members";
  }
  void memberCounts() {
    QFETCH(QString, group);
    QFETCH(qint64, count);
    QFETCH(QString, settingsText);
    const Json record = Json::parse(group.toStdString());
    QCOMPARE(account::chatMemberCount(record), count);
    // The settings sheet counts its copy of the member list.
    QCOMPARE(account::memberCountText(qint64(record.value("members", Json::array()).size())),
             settingsText);
  }

  // The own id is the text "17". Ids are compared together with their JSON type, so the number 17
  // is someone else and the text "17" is the user.
  void chatEntriesCompareIdsAsValues() {
    const Json own = "17";
    const Json number = account::chatEntryFromMessage(
        Json{{"message_text", "hi"}, {"sender_id", 17}, {"created_at", "x"}}, own, "User");
    QCOMPARE(number["isMe"], Json(false));
    // The message has no sender_name, so the fallback name passed as the last argument is used.
    QCOMPARE(number["sender"], Json("User"));
    const Json text = account::chatEntryFromMessage(
        Json{{"message_text", "yo"}, {"sender_id", "17"}, {"sender_name", "Eva"}}, own, "User");
    QCOMPARE(text["isMe"], Json(true));
    QCOMPARE(text["sender"], Json("Eva"));
    QCOMPARE(text["text"], Json("yo"));
  }

  // A run ends where either isMe or the sender changes. Entries 0 and 1 form one run, 2 stands
  // alone and is both start and end, and 3 and 4 form the next. Entry 5 has the same name as 4 but
  // another isMe, so it opens a run of its own.
  void chatRuns() {
    const Json entries = Json::parse(R"([
      {"isMe": false, "sender": "Eva"}, {"isMe": false, "sender": "Eva"},
      {"isMe": false, "sender": "Milan"}, {"isMe": true, "sender": "Jonas"},
      {"isMe": true, "sender": "Jonas"}, {"isMe": false, "sender": "Jonas"}])");
    const std::vector<account::ChatRowShape> shapes = account::chatRunShapes(entries);
    // QCOMPARE leaves the test on failure, so the loop below can't index past a shorter result.
    QCOMPARE(shapes.size(), 6u);
    const bool starts[] = {true, false, true, true, false, true};
    const bool ends[] = {false, true, true, false, true, true};
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(shapes[i].runStart, starts[i]);
      QCOMPARE(shapes[i].runEnd, ends[i]);
    }
  }

  // The own user and hosts are left out, and the order of the rest is kept. Member "c" has no
  // isHost and counts as not being a host.
  void transferCandidates() {
    const Json members = Json::parse(R"([
      {"userId": "me", "isHost": true}, {"userId": "a", "isHost": false},
      {"userId": "b", "isHost": true}, {"userId": "c"}])");
    const Json candidates = account::transferCandidates(members, "me");
    QCOMPARE(candidates.size(), 2u);
    QCOMPARE(candidates[0]["userId"], Json("a"));
    QCOMPARE(candidates[1]["userId"], Json("c"));
    // Here "me" has no isHost, so it is dropped by its id alone; "x" is dropped as a host, which
    // leaves an empty list.
    QVERIFY(account::transferCandidates(
                Json::parse(R"([{"userId":"me"},{"userId":"x","isHost":true}])"), "me")
                .empty());
  }

  void randomCodesAreEightDigits() {
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
      const QString code = account::randomJoinCode();
      QCOMPARE(code.size(), 8);
      for (QChar c : code) QVERIFY(c.isDigit());
      seen.insert(code);
    }
    // At least 41 distinct codes out of 50 leaves room for chance repeats but fails a generator
    // that is constant or runs in a short cycle.
    QVERIFY(seen.size() > 40);
  }

  void codeLoop_data() {
    QTest::addColumn<int>("takenCount");  // the first n checks report "taken"
    QTest::addColumn<int>("checks");
    QTest::addColumn<QString>("result");
    QTest::addRow("first free") << 0 << 1 << "c0";
    QTest::addRow("two taken") << 2 << 3 << "c2";
    QTest::addRow("nine taken") << 9 << 10 << "c9";
    // Checks stop at ten: c0 to c9 are taken, then c10 is drawn and returned without an eleventh
    // check.
    QTest::addRow("all taken") << 100 << 10 << "c10";
  }
  void codeLoop() {
    QFETCH(int, takenCount);
    QFETCH(int, checks);
    QFETCH(QString, result);
    // Both counters and the list of checked codes are captured by reference. They stay alive
    // because waitForTask() runs the coroutine inside this function's scope.
    int drawn = 0;
    int sent = 0;
    QStringList checked;
    // The increment comes before use, so the first redraw yields "c1" and follows the "c0" passed
    // in as the first candidate.
    const auto redraw = [&drawn] { return QStringLiteral("c%1").arg(++drawn); };
    const auto isFree = [&sent, &checked, takenCount](QString code) {
      checked << code;
      // The old value of sent is compared: with two taken, calls 0 and 1 answer false and call 2
      // answers true, which makes three checks.
      return groupRulesAnswer(sent++ >= takenCount);
    };
    const std::optional<QString> settled =
        test::waitForTask(account::settleJoinCode(QStringLiteral("c0"), redraw, isFree));
    // The optional has to hold a value before it is dereferenced in the next step.
    QVERIFY(settled);
    QCOMPARE(*settled, result);
    QCOMPARE(sent, checks);
    // The candidate kept after ten checks was never checked.
    QCOMPARE(checked.contains(result), takenCount < 10);
  }
};

TELLUMO_TEST_MAIN(TestMovexaGroupRules)
#include "test_movexa_group_rules.moc"
