// The rules of the seller's security sheets: the labels of real user-agent texts, relative and
// written times (also in other time zones), the rows of both sheets, and the order of the form
// checks and of the deletion's statuses.
#include <QTest>
#include "support/test_main.h"

#include "modules/business/pages/business_account/security_rules.h"
#include "shared/services/app_localizations.h"
#include "support/time_zone_scope.h"

using tellumo::Json;
using namespace tellumo::app;
namespace srules = tellumo::app::security_rules;

namespace {

const AppLocalizations& securityEnglish() { return AppLocalizations::english(); }

// This text also contains "Safari", as Chrome's texts do, so the expected label "Chrome" holds
// only if Chrome is preferred to Safari.
constexpr const char* kWindowsChrome =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";
constexpr const char* kIphone =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

// Builds a login history with ids counting down from 100, so seven entries carry 100 to 94. Time
// and agent are the same in each entry, which leaves the position as the only cause of differences
// between rows.
Json securityHistoryOf(int count) {
  Json entries = Json::array();
  for (int i = 0; i < count; ++i) {
    entries.push_back(Json{{"id", 100 - i},
                           {"loginTime", "2025-03-01T10:00:00.000Z"},
                           {"userAgent", kWindowsChrome},
                           {"username", "demo.seller"}});
  }
  return entries;
}

}  // namespace

// The rules take their input, the current moment and the language as arguments, so these tests
// need no window or server. Each slot ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class TestSecurityRules final : public QObject {
  Q_OBJECT

 private slots:
  void agentLabels_data();
  void agentLabels();
  void sessionTimes_data();
  void sessionTimes();
  void writtenTimeIsTheSameInEveryZone();
  void sessionRowsOfSevenEntries();
  void unreadableEntries_data();
  void unreadableEntries();
  void missingAgentsAndTimes();
  void onlyIntegerIdsEndASession();
  void twoFactorCheckOrder_data();
  void twoFactorCheckOrder();
  void passwordCheckOrder_data();
  void passwordCheckOrder();
  void replyOutcomes_data();
  void replyOutcomes();
};

// Several texts name more than one system or browser, so the rows fix which name wins as well as
// which names are known.
void TestSecurityRules::agentLabels_data() {
  QTest::addColumn<QString>("agent");
  QTest::addColumn<QString>("device");
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QString>("os");
  QTest::addColumn<bool>("mobile");
  QTest::newRow("Chrome on Windows") << kWindowsChrome << "Windows PC"
                                     << "Chrome"
                                     << "Windows" << false;
  // The text holds both "X11" and "CrOS". Linux is expected, so the X11 match has to win.
  QTest::newRow("Chrome OS: x11 before cros")
      << "Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/124.0.0.0 Safari/537.36"
      << "Linux System"
      << "Chrome"
      << "Linux" << false;
  // Android texts also contain "Linux", so Android must be tried before it. The word "Mobile"
  // makes this row a mobile one.
  QTest::newRow("Android phone")
      << "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/124.0.0.0 Mobile Safari/537.36"
      << "Android Device"
      << "Chrome"
      << "Android" << true;
  // The text says "like Mac OS X", so testing for a Mac first would turn the phone into a
  // computer.
  QTest::newRow("iPhone: iphone before mac os x") << kIphone << "iPhone"
                                                  << "Safari"
                                                  << "iOS" << true;
  // The model number after "iPhone" is kept in the device label. With no browser name in the text,
  // the browser stays unknown although device and system are recognised.
  QTest::newRow("iPhone model") << "Mozilla/5.0 (iPhone 15; CPU iPhone OS 17_4) Mobile"
                                << "iPhone 15"
                                << "Unknown Browser"
                                << "iOS" << true;
  // A tablet does not count as mobile by its device name: this text lacks the word "Mobile", so
  // false is expected.
  QTest::newRow("iPad Air") << "Mozilla/5.0 (iPad Air; CPU OS 17_4 like Mac OS X) Safari/604.1"
                            << "iPad Air"
                            << "Safari"
                            << "iOS" << false;
  QTest::newRow("Safari on a Mac")
      << "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17.4 Safari/605.1.15"
      << "MacBook/iMac"
      << "Safari"
      << "macOS" << false;
  QTest::newRow("Firefox on Linux")
      << "Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0"
      << "Linux System"
      << "Firefox"
      << "Linux" << false;
  // Chrome, Safari and Edge all appear here and Chrome wins. The next row shows that Edge is
  // reported when it stands alone.
  QTest::newRow("old Edge counts as Chrome")
      << "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/70.0.3538.102 Safari/537.36 Edge/18.19582"
      << "Windows PC"
      << "Chrome"
      << "Windows" << false;
  QTest::newRow("Edge alone") << "Edge/18.19582"
                              << "Edge Browser"
                              << "Edge"
                              << "Unknown OS" << false;
  // A command-line client gets the same label in all three places, not three separate unknown
  // labels.
  QTest::newRow("curl") << "curl/8.5.0"
                        << "API Client"
                        << "API Client"
                        << "API Client" << false;
  // The program's own agent names Linux but no browser, so two labels are found and the third
  // falls back.
  QTest::newRow("this program") << "TellumoBusiness/1.0.0 (Linux; Qt 6.4.2)"
                                << "Linux System"
                                << "Unknown Browser"
                                << "Linux" << false;
  QTest::newRow("empty") << ""
                         << "Unknown Device"
                         << "Unknown Browser"
                         << "Unknown OS" << false;
  // The system name is found in lower case, but "mobile" is not: only the capitalised "Mobile" of
  // real agents sets the flag.
  QTest::newRow("mobile is case-sensitive") << "some mobile android thing"
                                            << "Android Device"
                                            << "Unknown Browser"
                                            << "Android" << false;
}

void TestSecurityRules::agentLabels() {
  QFETCH(QString, agent);
  QFETCH(QString, device);
  QFETCH(QString, browser);
  QFETCH(QString, os);
  QFETCH(bool, mobile);
  // Four separate functions read the same text. Checking them together shows where they disagree,
  // such as a known device with an unknown browser.
  QCOMPARE(srules::deviceOf(agent, securityEnglish()), device);
  QCOMPARE(srules::browserOf(agent, securityEnglish()), browser);
  QCOMPARE(srules::operatingSystemOf(agent, securityEnglish()), os);
  QCOMPARE(srules::isMobile(agent), mobile);
}

// All rows are measured against noon UTC on 1 March 2025, the moment fixed in the test below. They
// sit on both sides of each change of unit.
void TestSecurityRules::sessionTimes_data() {
  QTest::addColumn<Json>("loginTime");
  QTest::addColumn<QString>("shown");
  QTest::newRow("30 s") << Json("2025-03-01T11:59:30Z") << "Just now";
  // Whole units are counted and the rest is dropped: 90 seconds give 1 minute. The wording stays
  // plural even for one.
  QTest::newRow("90 s") << Json("2025-03-01T11:58:30Z") << "1 minutes ago";
  QTest::newRow("59 min") << Json("2025-03-01T11:01:00Z") << "59 minutes ago";
  QTest::newRow("60 min") << Json("2025-03-01T11:00:00Z") << "1 hours ago";
  // One minute short of a day is still 23 hours; the next row, exactly 24 hours, is the first to
  // be counted in days.
  QTest::newRow("23 h 59 min") << Json("2025-02-28T12:01:00Z") << "23 hours ago";
  QTest::newRow("24 h") << Json("2025-02-28T12:00:00Z") << "1 days ago";
  // Noon at +02:00 is 10:00 UTC, two hours before the fixed moment. Ignoring the offset would give
  // "Just now".
  QTest::newRow("offset moment") << Json("2025-03-01T12:00:00+02:00") << "2 hours ago";
  // A login half an hour ahead, as from a clock that runs fast, gives no negative count.
  QTest::newRow("future") << Json("2025-03-01T12:30:00Z") << "Just now";
  QTest::newRow("no date-time") << Json("yesterday") << "Unknown Time";
  QTest::newRow("absent") << Json() << "Unknown Time";
  // A number is not taken as a timestamp; only text can be a login time.
  QTest::newRow("number") << Json(1740830400) << "Unknown Time";
}

void TestSecurityRules::sessionTimes() {
  QFETCH(Json, loginTime);
  QFETCH(QString, shown);
  // The moment is passed in, so the results do not depend on when the test runs.
  const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
  QCOMPARE(srules::formatSessionTime(loginTime, now, securityEnglish()), shown);
}

void TestSecurityRules::writtenTimeIsTheSameInEveryZone() {
  // One zone lies behind UTC and one ahead. 23:30 UTC is 18:30 in New York and 08:30 on the next
  // day in Tokyo, so a conversion to local time would show in the hour and, for Tokyo, in the date
  // too.
  for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
    tellumo::test::TimeZoneScope scope(zone);
    const Json utc("2025-03-01T23:30:00.000Z");
    QCOMPARE(srules::formatLoginTime(utc, securityEnglish()), QStringLiteral("23:30"));
    QCOMPARE(srules::formatLoginDate(utc, "dd.MM.yyyy", securityEnglish()),
             QStringLiteral("01.03.2025"));
    // Without a zone the time is its own clock time, also past midnight in UTC.
    const Json local("2025-03-01T01:05:00");
    // Read as Tokyo time and turned into UTC, 01:05 would become 16:05 on the day before. The
    // written hour and date must come through unchanged instead.
    QCOMPARE(srules::formatLoginTime(local, securityEnglish()), QStringLiteral("01:05"));
    QCOMPARE(srules::formatLoginDate(local, "MM/dd/yyyy", securityEnglish()),
             QStringLiteral("03/01/2025"));
  }
  // Unreadable text and a null value give a label in place of a time or date, with separate
  // wording for each of the two functions.
  QCOMPARE(srules::formatLoginTime(Json("garbage"), securityEnglish()),
           QStringLiteral("Unknown Time"));
  QCOMPARE(srules::formatLoginDate(Json(), "dd.MM.yyyy", securityEnglish()),
           QStringLiteral("Unknown Date"));
}

void TestSecurityRules::sessionRowsOfSevenEntries() {
  const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
  const Json entries = securityHistoryOf(7);
  const auto rows = srules::sessionRows(entries, now, securityEnglish());
  // QVERIFY leaves the function when the result is empty, so the accesses below have rows to work
  // on.
  QVERIFY(rows);
  // The session list stops at five rows, while the history made from the same seven entries
  // further down keeps them all.
  QCOMPARE(rows->size(), std::size_t(5));
  // The first entry becomes the current session. Its device label joins device and browser, and
  // its login at 10:00 is two hours before the fixed noon.
  QCOMPARE(rows->at(0), (Json{{"id", 100},
                              {"device", "Windows PC - Chrome"},
                              {"os", "Windows"},
                              {"lastActive", "2 hours ago"},
                              {"current", true},
                              {"isMobile", false}}));
  for (std::size_t i = 1; i < rows->size(); ++i) QCOMPARE(rows->at(i).at("current"), Json(false));
  const std::vector<Json> history = srules::historyRows(entries, "yyyy-MM-dd", securityEnglish());
  QCOMPARE(history.size(), std::size_t(7));
  // A history row names the device without its browser and takes date and time as written. The
  // entries carry no location, so the unknown label is expected.
  QCOMPARE(history.at(6), (Json{{"date", "2025-03-01"},
                                {"time", "10:00"},
                                {"device", "Windows PC"},
                                {"location", "Unknown Location"}}));
  // An empty list is a readable answer: it gives a result holding no rows, which differs from the
  // missing result expected for unreadable data.
  QCOMPARE(srules::sessionRows(Json::array(), now, securityEnglish()),
           std::optional(std::vector<Json>{}));
}

void TestSecurityRules::unreadableEntries_data() {
  QTest::addColumn<Json>("history");
  // Only the second entry is spoiled here, and only the first in the next case. One bad entry at
  // either place makes the whole list unreadable, so no partial list is shown.
  Json numberAgent = securityHistoryOf(2);
  numberAgent[1]["userAgent"] = 42;
  QTest::newRow("agent not text") << numberAgent;
  // On its own a numeric time is formatted as "Unknown Time", but inside a history it rejects the
  // list.
  Json numberTime = securityHistoryOf(2);
  numberTime[0]["loginTime"] = 1740830400;
  QTest::newRow("time not text") << numberTime;
  QTest::newRow("entry not an object") << Json::array({"x"});
  QTest::newRow("not a list") << Json::object();
  QTest::newRow("absent") << Json();
}

void TestSecurityRules::unreadableEntries() {
  QFETCH(Json, history);
  const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
  // The two functions report the same trouble differently: sessionRows returns no result, while
  // historyRows returns an empty vector, which looks the same as an empty history.
  QVERIFY(!srules::sessionRows(history, now, securityEnglish()));
  QVERIFY(srules::historyRows(history, "dd.MM.yyyy", securityEnglish()).empty());
}

void TestSecurityRules::missingAgentsAndTimes() {
  const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
  // Neither entry has a time; the first lacks an agent and the second has a null one. Unlike a
  // value of the wrong type, a missing or null value keeps the row and gets the unknown labels.
  const Json entries = Json::array({Json{{"id", 1}}, Json{{"id", 2}, {"userAgent", nullptr}}});
  const auto rows = srules::sessionRows(entries, now, securityEnglish());
  QVERIFY(rows);
  for (const Json& row : *rows) {
    QCOMPARE(row.at("device"), Json("Unknown Device - Unknown Browser"));
    QCOMPARE(row.at("os"), Json("Unknown OS"));
    QCOMPARE(row.at("lastActive"), Json("Unknown Time"));
  }
  const std::vector<Json> history = srules::historyRows(entries, "dd.MM.yyyy", securityEnglish());
  QCOMPARE(history.at(0).at("device"), Json("Unknown Device"));
  QCOMPARE(history.at(0).at("date"), Json("Unknown Date"));
  QCOMPARE(history.at(0).at("time"), Json("Unknown Time"));
}

// The id must be a JSON integer. The text "7" is not parsed and 7.5 is not rounded, so neither can
// end up pointing at some other session.
void TestSecurityRules::onlyIntegerIdsEndASession() {
  QCOMPARE(srules::sessionId(Json{{"id", 7}}), std::optional<qint64>(7));
  QCOMPARE(srules::sessionId(Json{{"id", "7"}}), std::nullopt);
  QCOMPARE(srules::sessionId(Json{{"id", 7.5}}), std::nullopt);
  QCOMPARE(srules::sessionId(Json{{"id", nullptr}}), std::nullopt);
  QCOMPARE(srules::sessionId(Json::object()), std::nullopt);
}

// The order is length, then password, then digits. Input with several mistakes shows only the
// first message, and an empty message column means the input is valid.
void TestSecurityRules::twoFactorCheckOrder_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("message");
  QTest::newRow("all empty") << ""
                             << ""
                             << "Please enter a valid 8-digit 2FA code";
  QTest::newRow("seven digits, length before password") << "1234567"
                                                        << ""
                                                        << "Please enter a valid 8-digit 2FA code";
  // The code has eight characters, so it passes the length check. Its letter is not reported yet,
  // because the missing password comes first.
  QTest::newRow("letter and no password: password first") << "1234567a"
                                                          << ""
                                                          << "Please enter your password";
  QTest::newRow("letter") << "1234567a"
                          << "pw"
                          << "2FA code must contain only numbers";
  // The blank counts as one of the eight characters, so this fails as a non-digit. Trimming first
  // would have left seven and given the length message.
  QTest::newRow("leading blank, not trimmed") << " 1234567"
                                              << "pw"
                                              << "2FA code must contain only numbers";
  QTest::newRow("trailing blank makes nine") << "12345678 "
                                             << "pw"
                                             << "Please enter a valid 8-digit 2FA code";
  // These are eight digits in another script. They pass the length check but are refused, so a
  // test that accepts every Unicode digit would not do.
  QTest::newRow("other digits") << QString::fromUtf8("١٢٣٤٥٦٧٨") << "pw"
                                << "2FA code must contain only numbers";
  // A single blank is a password that has been filled in, as only an empty one is refused.
  QTest::newRow("valid, blank password counts") << "12345678"
                                                << " "
                                                << "";
}

void TestSecurityRules::twoFactorCheckOrder() {
  QFETCH(QString, code);
  QFETCH(QString, password);
  QFETCH(QString, message);
  const srules::TwoFactorInput input = srules::checkTwoFactorInput(code, password);
  // The result and its message must agree: the value is valid exactly when the message is empty.
  QCOMPARE(input == srules::TwoFactorInput::valid, message.isEmpty());
  QCOMPARE(srules::twoFactorInputMessage(input, securityEnglish()), message);
}

// Empty fields are reported first, then a mismatch, then the length. As in the two-factor form,
// the first problem hides the later ones.
void TestSecurityRules::passwordCheckOrder_data() {
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("next");
  QTest::addColumn<QString>("confirmation");
  QTest::addColumn<QString>("message");
  QTest::newRow("three empty: not the length") << ""
                                               << ""
                                               << ""
                                               << "Please fill in all fields";
  QTest::newRow("current empty") << ""
                                 << "Abcdefg1!"
                                 << "Abcdefg1!"
                                 << "Please fill in all fields";
  // The new password and its repetition are compared without trimming, so one blank at the end is
  // enough to make them differ.
  QTest::newRow("trailing blank differs") << "old"
                                          << "Abcdefg1!"
                                          << "Abcdefg1! "
                                          << "Passwords do not match";
  QTest::newRow("seven, matching") << "old"
                                   << "Abcdef1"
                                   << "Abcdef1"
                                   << "Password must be at least 8 characters";
  // "short" has five characters and would also fail on length, but the mismatch is reported before
  // that.
  QTest::newRow("mismatch before length") << "old"
                                          << "short"
                                          << "other"
                                          << "Passwords do not match";
  // Length is the only demand on the new password here: no capital, digit or sign is needed, and
  // the next row shows that blanks count too.
  QTest::newRow("eight lower-case letters") << "old"
                                            << "abcdefgh"
                                            << "abcdefgh"
                                            << "";
  QTest::newRow("eight blanks") << "old"
                                << "        "
                                << "        "
                                << "";
}

void TestSecurityRules::passwordCheckOrder() {
  QFETCH(QString, current);
  QFETCH(QString, next);
  QFETCH(QString, confirmation);
  QFETCH(QString, message);
  const srules::PasswordInput input = srules::checkPasswordChange(current, next, confirmation);
  QCOMPARE(input == srules::PasswordInput::valid, message.isEmpty());
  QCOMPARE(srules::passwordInputMessage(input, securityEnglish()), message);
}

// An outcome depends on the form, the HTTP status and the reply body together. An empty error
// column stands for a finished action.
void TestSecurityRules::replyOutcomes_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<int>("status");
  QTest::addColumn<Json>("reply");
  QTest::addColumn<QString>("error");
  const Json success{{"success", true}};
  const Json refused{{"success", false}, {"message", "Account locked by support"}};
  const Json bare{{"success", false}};
  QTest::newRow("delete: done") << "delete" << 200 << success << "";
  // With status 200 the body decides: a refusal shows the server's message when it has one, and a
  // fixed text when it has none, as in the next row.
  QTest::newRow("delete: refused with a message")
      << "delete" << 200 << refused << "Account locked by support";
  QTest::newRow("delete: refused bare") << "delete" << 200 << bare << "Failed to delete account";
  QTest::newRow("delete: 401 is the password")
      << "delete" << 401 << bare << "Incorrect password. Please try again.";
  QTest::newRow("delete: 404") << "delete" << 404 << bare
                               << "User not found. Please contact support.";
  // A 403 gets the general failure text, not one that tells the seller to sign in again.
  QTest::newRow("delete: 403 is no session end")
      << "delete" << 403 << bare << "Failed to delete account. Please try again.";
  QTest::newRow("delete: 500") << "delete" << 500 << Json()
                               << "Failed to delete account. Please try again.";
  // Only status 200 counts as done. Even a body that reports success does not help a 201.
  QTest::newRow("delete: 201 is not done")
      << "delete" << 201 << success << "Failed to delete account. Please try again.";
  QTest::newRow("password: done") << "password" << 200 << success << "";
  QTest::newRow("password: refused") << "password" << 200 << refused << "Account locked by support";
  QTest::newRow("password: refused bare")
      << "password" << 200 << bare << "Failed to change password";
  // The reply carries a message, but with status 400 the fixed text is shown instead of it.
  QTest::newRow("password: 400") << "password" << 400 << refused
                                 << "Failed to change password. Please try again.";
  QTest::newRow("check: confirmed") << "check" << 200 << success << "";
  QTest::newRow("check: wrong") << "check" << 401 << bare
                                << "Incorrect password. Please try again.";
  // Here the server's reason is under "error", not "message", and is appended to a fixed
  // beginning.
  QTest::newRow("check: locked") << "check" << 429
                                 << Json{{"success", false}, {"error", "Too many attempts."}}
                                 << "Failed to enable 2FA settings: Too many attempts.";
  // Status 0 with a null reply stands for a request that got no answer. The reason then comes from
  // the transport text passed in by the test.
  QTest::newRow("check: no answer")
      << "check" << 0 << Json() << "Failed to enable 2FA settings: Connection refused";
}

void TestSecurityRules::replyOutcomes() {
  QFETCH(QString, form);
  QFETCH(int, status);
  QFETCH(Json, reply);
  QFETCH(QString, error);
  srules::FormOutcome outcome;
  if (form == u"delete") {
    outcome = srules::deletionOutcome(status, reply, securityEnglish());
  } else if (form == u"password") {
    outcome = srules::passwordChangeOutcome(status, reply, securityEnglish());
  } else {
    // Rows named "check" end up here. The connection text is passed for each of them, but only the
    // row without an answer expects to see it.
    outcome = srules::passwordCheckOutcome(status, reply, "Connection refused", securityEnglish());
  }
  // Both fields are checked, so an outcome cannot be done and still carry an error, or fail
  // without saying why.
  QCOMPARE(outcome.done, error.isEmpty());
  QCOMPARE(outcome.error, error);
}

TELLUMO_TEST_GUILESS_MAIN(TestSecurityRules)
#include "test_security_rules.moc"
