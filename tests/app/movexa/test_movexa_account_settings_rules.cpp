// The account settings sheet's rules as tables: the settings map, the search radius in miles and
// kilometres, the sign-ins' relative times, device names and icons.
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/security/account_settings_rules.h"
#include "modules/movexa/pages/movexa_account_page/security/login_history_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "support/json_text.h"
#include "support/time_zone_scope.h"

using namespace tellumo;
namespace as = tellumo::app::account_settings;
namespace lh = tellumo::app::login_history;
using tellumo::test::dumped;

// Qt Test calls the private slots as tests: a slot named like another plus `_data` fills the
// table, and the other then runs once per row. `_prefs` is a member, so the temporary folder
// exists from before `initTestCase` until after `cleanupTestCase`.
class TestMovexaAccountSettingsRules final : public QObject {
  Q_OBJECT

  QTemporaryDir _prefs;

 private slots:
  // Runs once before the tests. The store must point at the temporary folder before the date
  // format is set, so the setting is not written to the user's own preferences. The format is the
  // one the "30 days" row of `relativeTime_data` expects.
  void initTestCase() {
    app::PreferenceStore::setDirectoryForTesting(_prefs.path());
    QVERIFY(app::AppSettings::instance().setSelectedDateFormat("dd.MM.yyyy"));
  }
  void cleanupTestCase() { app::PreferenceStore::setDirectoryForTesting(QString()); }

  void settingsMapIsWrittenInUtc() {
    // Local noon in New York is 17:00 in UTC.
    const tellumo::test::TimeZoneScope zone("America/New_York");
    // `Qt::LocalTime` is read in the zone set by the scope above, so the scope has to come first.
    // January matters as well: New York is then five hours behind UTC, while in summer the same
    // noon would be 16:00. The 250 ms check that the fraction reaches the text as `.250Z`.
    const QDateTime noon(QDate(2025, 1, 15), QTime(12, 0, 0, 250), Qt::LocalTime);
    const Json on = as::settingsMap(true, true, QStringLiteral("12345678"), noon);
    // The whole text is compared, so a renamed member, a code written as a number or a missing `Z`
    // fails here.
    QCOMPARE(dumped(on), QString(R"({"biometricEnabled":true,"twoFactorEnabled":true,)"
                                 R"("twoFactorCode":"12345678","updatedAt":"2025-01-15T17:00:00.250Z"})"));
    // Without a code the member is still written, as JSON null, and is not left out.
    const Json off = as::settingsMap(false, false, std::nullopt, noon);
    QVERIFY(off["twoFactorCode"].is_null());
    QCOMPARE(off["biometricEnabled"], Json(false));
  }

  // `storedKm` is what the settings hold, `start` the value in the shown unit, `shown` its label
  // and `thumb` where the slider stands. They are separate columns because a value outside the
  // slider's range keeps its label while the thumb stops at an end.
  void radius_data() {
    QTest::addColumn<bool>("miles");
    QTest::addColumn<double>("storedKm");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("marked");  // the preset marked at the start, 0 for none
    QTest::addColumn<double>("thumb");
    // 10 / 1.60934 is 6.21, and the start in miles is the whole number 6. No preset is 6, so none
    // is marked.
    QTest::addRow("10 km in miles") << true << 10.0 << 6.0 << "6 mi" << 0 << 6.0;
    QTest::addRow("25 mi stored as km, back in miles")
        << true << 25 * 1.60934 << 25.0 << "25 mi" << 25 << 25.0;
    // Kilometres are not rounded at the start: 40.2335 stays as it is and only the label reads 40.
    QTest::addRow("the same in kilometres") << false << 40.2335 << 40.2335 << "40 km" << 0
                                            << 40.2335;
    QTest::addRow("a preset in kilometres") << false << 200.0 << 200.0 << "200 km" << 200
                                            << 200.0;
    // 400 / 1.60934 is 248.55, which rounds to 249. The thumb stops at 150, the highest preset in
    // miles.
    QTest::addRow("above the slider: shown unchanged, thumb at the end")
        << true << 400.0 << 249.0 << "249 mi" << 0 << 150.0;
    // The label rounds 0.4 down to 0, while the thumb cannot go under 1.
    QTest::addRow("below it") << false << 0.4 << 0.4 << "0 km" << 0 << 1.0;
    // Rounding to even would give 24. The preset 25 is marked although the value itself stays
    // 24.5, so the mark follows the rounded value and the thumb the exact one.
    QTest::addRow("half rounds away from zero") << false << 24.5 << 24.5 << "25 km" << 25
                                                << 24.5;
  }
  void radius() {
    QFETCH(bool, miles);
    QFETCH(double, storedKm);
    QFETCH(double, start);
    QFETCH(QString, shown);
    QFETCH(int, marked);
    QFETCH(double, thumb);
    const as::RadiusScale scale{miles};
    // The label, the preset mark and the thumb are checked on this one result, as they would
    // follow from a single stored radius.
    const double value = as::radiusStart(storedKm, scale);
    QCOMPARE(value, start);
    QCOMPARE(as::fmtRadius(value, scale), shown);
    // Starts at 0, the table's mark for no preset. With several matches the last one would be
    // kept.
    int found = 0;
    for (const int preset : scale.presets()) {
      if (as::presetSelected(value, preset)) found = preset;
    }
    QCOMPARE(found, marked);
    QCOMPARE(as::sliderPosition(value, scale), thumb);
  }

  // The way back to storage: 25 mi × 1.60934 is 40.2335 km, and a value already in kilometres
  // passes unchanged. The two preset lists differ in their last entry, 150 against 200.
  void radiusStoredInKilometres() {
    QCOMPARE(as::radiusToKm(25, {true}), 40.2335);
    QCOMPARE(as::radiusToKm(40.2335, {false}), 40.2335);
    QCOMPARE(as::RadiusScale{true}.presets(), QList<int>({10, 25, 50, 100, 150}));
    QCOMPARE(as::RadiusScale{false}.presets(), QList<int>({10, 25, 50, 100, 200}));
  }

  // The rows sit on both sides of the unit borders, since a wrong comparison shows there first.
  // Units are cut, not rounded: 3599 seconds are 59 minutes, and 29 days / 7 are 4 weeks. The
  // wording has no singular, hence "1 minutes ago".
  void relativeTime_data() {
    QTest::addColumn<qint64>("secondsAgo");  // -1: no readable time
    QTest::addColumn<QString>("shown");
    QTest::addRow("in the future") << qint64(-90) << "Just now";
    QTest::addRow("59 seconds") << qint64(59) << "Just now";
    QTest::addRow("1 minute") << qint64(60) << "1 minutes ago";
    QTest::addRow("59 minutes") << qint64(59 * 60 + 59) << "59 minutes ago";
    QTest::addRow("60 minutes") << qint64(3600) << "1 hours ago";
    QTest::addRow("23 hours") << qint64(24 * 3600 - 1) << "23 hours ago";
    QTest::addRow("6 days") << qint64(7 * 86400 - 1) << "6 days ago";
    QTest::addRow("7 days") << qint64(7 * 86400) << "1 weeks ago";
    QTest::addRow("29 days") << qint64(29 * 86400) << "4 weeks ago";
    // From 30 days on the date itself is shown: 15 June less 30 days is 16 May, in the format set
    // by `initTestCase`.
    QTest::addRow("30 days") << qint64(30 * 86400) << "16.05.2025";
  }
  void relativeTime() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, shown);
    // A fixed time passed in as now keeps the rows independent of the real clock. A negative
    // `secondsAgo` puts the sign-in after it.
    const QDateTime now(QDate(2025, 6, 15), QTime(10, 0), Qt::UTC);
    const QDateTime at = now.addSecs(-secondsAgo);
    QCOMPARE(lh::formatTimestamp(at, now, app::AppSettings::instance(),
                                 app::AppLocalizations::english()),
             shown);
  }

  // Four elements go in and three entries come out: the bare string is dropped, while objects with
  // missing, null or unreadable members stay in their order.
  void entriesAreReduced() {
    const Json data = Json::parse(R"([
        {"id":4,"username":"demo.driver","loginTime":"2025-06-15T09:58:00.000Z","userAgent":"curl/8.5.0",
         "ip":"ignored"},
        {"id":5,"loginTime":"yesterday"},
        "not an entry",
        {"id":6,"loginTime":null,"userAgent":null}])");
    const std::vector<lh::LoginEntry> entries = lh::reduceEntries(data, "Unknown Device");
    QCOMPARE(entries.size(), std::size_t(3));
    QCOMPARE(entries[0].id, Json(4));
    QCOMPARE(entries[0].username, Json("demo.driver"));
    // Both sides are in UTC, so the result does not depend on the zone of the machine running the
    // test.
    QCOMPARE(entries[0].loginTime->toUTC(),
             QDateTime(QDate(2025, 6, 15), QTime(9, 58), Qt::UTC));
    QCOMPARE(entries[0].userAgent, QString("curl/8.5.0"));
    // An unreadable or absent time stays in the list, as an unknown time.
    QVERIFY(!entries[1].loginTime);
    QCOMPARE(entries[1].userAgent, QString("Unknown Device"));
    // An unknown time gives the same text whatever the current time is, so the real clock can be
    // used here.
    QCOMPARE(lh::formatTimestamp(entries[1].loginTime, QDateTime::currentDateTimeUtc(),
                                 app::AppSettings::instance(), app::AppLocalizations::english()),
             QString("Unknown Time"));
    QCOMPARE(entries[2].userAgent, QString("Unknown Device"));
    // A null document gives an empty list and no error.
    QVERIFY(lh::reduceEntries(Json(), "Unknown Device").empty());
  }

  void devices_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("automatic");
    const int phone = int(app::QuillonGlyph::Phone);
    // The agent is taken from the API client itself, so the row keeps matching when that text
    // changes.
    QTest::addRow("this program") << QString::fromUtf8(app::ApiClient::userAgent()) << "Tellumo Business"
                                  << phone << false;
    QTest::addRow("this program signing in by itself")
        << QString::fromUtf8(app::ApiClient::userAgent()) + " (auto-login)"
        << "Tellumo Business" << phone << true;
    QTest::addRow("iPhone") << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)"
                            << "iPhone" << phone << false;
    QTest::addRow("iPad") << "Mozilla/5.0 (iPad; CPU OS 17_4 like Mac OS X)"
                          << "iPad" << phone << false;
    QTest::addRow("Android") << "Mozilla/5.0 (Linux; Android 14; Pixel 8)"
                             << "Android Device" << phone << false;
    QTest::addRow("curl") << "curl/8.5.0"
                          << "API Client" << int(app::QuillonGlyph::Desktop) << false;
    // Name and icon are found separately: desktop browsers have no known name, yet still get the
    // laptop icon.
    QTest::addRow("Chrome on Windows") << "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/124.0"
                                       << "Unknown Device" << int(app::QuillonGlyph::Laptop)
                                       << false;
    QTest::addRow("Safari on a Mac") << "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4)"
                                     << "Unknown Device" << int(app::QuillonGlyph::Laptop)
                                     << false;
    // The badge needs the exact spelling "(auto-login)", as in the second row. Capitals do not
    // count as an automatic sign-in.
    QTest::addRow("case matters for the badge") << "curl/8 (Auto-Login)"
                                                << "API Client" << int(app::QuillonGlyph::Desktop)
                                                << false;
  }
  // The icon is compared as an int, the type of its column, so the enum needs no registration with
  // Qt's meta types.
  void devices() {
    QFETCH(QString, agent);
    QFETCH(QString, name);
    QFETCH(int, icon);
    QFETCH(bool, automatic);
    QCOMPARE(lh::deviceName(agent, app::AppLocalizations::english()), name);
    QCOMPARE(int(lh::deviceIcon(agent)), icon);
    QCOMPARE(lh::isAutomatic(agent), automatic);
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountSettingsRules)
#include "test_movexa_account_settings_rules.moc"
