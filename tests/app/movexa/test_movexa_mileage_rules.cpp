// The mileage and CO2 rules as tables: month keys, the CO2 rule, the cache text, the backend's
// list (one bad element voids it), the driver id, months still waiting for the backend, and
// what the section, the sheet and the certificate make of the months.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/carbon/carbon_rules.h"
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/decimal_format.h"

using namespace tellumo;
namespace mileage = tellumo::app::mileage;
namespace carbon = tellumo::app::carbon;

// Most tests come as a pair: the _data function fills a table and the function of the same name
// runs once for each row. Results that may be missing are turned into a marker, "-" for texts and
// -1 for readings, so that one column can hold both outcomes. Maps are compared as dumped text,
// which also checks the order of the keys and that readings are written as reals.
class TestMovexaMileageRules final : public QObject {
  Q_OBJECT

 private slots:
  void monthKeys_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("key");
    // The day plays no part, and the month is padded to two digits so that keys have one width.
    QTest::addRow("january") << QDate(2026, 1, 31) << "2026-01";
    QTest::addRow("december before it") << QDate(2025, 12, 1) << "2025-12";
    QTest::addRow("october") << QDate(2025, 10, 15) << "2025-10";
  }
  void monthKeys() {
    QFETCH(QDate, date);
    QTEST(mileage::monthKey(date), "key");
  }

  void co2AndDistance() {
    const Json month{{"startKm", 125000.0}, {"endKm", 126800.0}};
    QCOMPARE(mileage::distanceOf(month), 1800.0);
    // 1800 km give 353.4 kg, which is roughly 0.196 kg for each km.
    QCOMPARE(app::toFixed(mileage::co2ForKm(1800), 1), QString("353.4"));
    // An end below the start counts as no distance, not as -100 km.
    QCOMPARE(mileage::distanceOf(Json{{"startKm", 500.0}, {"endKm", 400.0}}), 0.0);
  }

  void cache_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("map");  // "-" when the cache is ignored
    // Whole numbers come back as reals, and October stays ahead of September because the order of
    // the text is kept, not sorted.
    QTest::addRow("two months")
        << R"({"2026-10":{"startKm":1,"endKm":2.5},"2026-09":{"startKm":0,"endKm":1}})"
        << R"({"2026-10":{"startKm":1.0,"endKm":2.5},"2026-09":{"startKm":0.0,"endKm":1.0}})";
    // An empty map is a valid cache and differs from an ignored one.
    QTest::addRow("empty") << "{}"
                           << "{}";
    // Readings in the cache must be numbers; the backend's list, in contrast, may carry them as
    // texts.
    QTest::addRow("text reading") << R"({"2026-10":{"startKm":"1","endKm":2}})"
                                  << "-";
    QTest::addRow("missing end") << R"({"2026-10":{"startKm":1}})"
                                 << "-";
    QTest::addRow("not json") << "{2026"
                              << "-";
    QTest::addRow("a list") << "[]"
                            << "-";
  }
  void cache() {
    QFETCH(QString, text);
    QFETCH(QString, map);
    const std::optional<Json> decoded = mileage::decodeCache(text);
    QCOMPARE(decoded ? QString::fromStdString(decoded->dump()) : QString("-"), map);
  }

  // Whole readings get a ".0" when written, so the stored text looks the same whether a reading
  // came in as an integer or a real.
  void cacheWritesReals() {
    const Json map{{"2026-11", {{"startKm", 125000}, {"endKm", 126800.5}}}};
    QCOMPARE(mileage::encodeCache(map),
             QString(R"({"2026-11":{"startKm":125000.0,"endKm":126800.5}})"));
  }

  void backendList_data() {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("map");  // "-" for a void reply
    // Number and text readings may be mixed even within one entry; both end up as reals.
    QTest::addRow("numbers and texts")
        << R"([{"month_key":"2026-10","start_km":123050,"end_km":"125000"},
              {"month_key":"2026-11","start_km":"125000","end_km":126800.0}])"
        << R"({"2026-10":{"startKm":123050.0,"endKm":125000.0},"2026-11":{"startKm":125000.0,"endKm":126800.0}})";
    // The second entry for 2026-10 replaces the first, so 3 to 4 remains and the two are not added
    // up.
    QTest::addRow("a later month wins") << R"([{"month_key":"2026-10","start_km":1,"end_km":2},
              {"month_key":"2026-10","start_km":3,"end_km":4}])"
                                        << R"({"2026-10":{"startKm":3.0,"endKm":4.0}})";
    QTest::addRow("empty list") << "[]"
                                << "{}";
    // October is fine by itself, but "lots" in November makes the whole result empty rather than a
    // map with one month.
    QTest::addRow("one bad end") << R"([{"month_key":"2026-10","start_km":1,"end_km":2},
              {"month_key":"2026-11","start_km":1,"end_km":"lots"}])"
                                 << "-";
    QTest::addRow("missing key") << R"([{"start_km":1,"end_km":2}])"
                                 << "-";
    // The key has to be a text; the number 202610 is not converted.
    QTest::addRow("numeric key") << R"([{"month_key":202610,"start_km":1,"end_km":2}])"
                                 << "-";
    QTest::addRow("no list") << R"({"month_key":"2026-10"})"
                             << "-";
  }
  void backendList() {
    QFETCH(QString, entries);
    QFETCH(QString, map);
    const std::optional<Json> months =
        mileage::backendMonths(Json::parse(entries.toStdString(), nullptr, false));
    QCOMPARE(months ? QString::fromStdString(months->dump()) : QString("-"), map);
  }

  // The fields are tried in the order userId, id, username. A numeric id is turned into its
  // digits.
  void driverId_data() {
    QTest::addColumn<QString>("account");  // "" for none
    QTest::addColumn<QString>("id");       // "-" for none
    QTest::addRow("userId") << R"({"userId":"demo.driver","id":2001})"
                            << "demo.driver";
    QTest::addRow("id as digits") << R"({"id":2001,"username":"x"})"
                                  << "2001";
    QTest::addRow("username") << R"({"username":"jo"})"
                              << "jo";
    // An empty userId ends the search with no id, although a usable id of 2001 follows it.
    QTest::addRow("empty userId stops") << R"({"userId":"","id":2001})"
                                        << "-";
    QTest::addRow("placeholder") << R"({"userId":"temp-user","id":"temp-user"})"
                                 << "-";
    QTest::addRow("no account") << ""
                                << "-";
  }
  void driverId() {
    QFETCH(QString, account);
    // The row without an account passes a null pointer, not an empty map.
    const Json map = account.isEmpty() ? Json() : Json::parse(account.toStdString());
    QTEST(mileage::driverIdForMileage(account.isEmpty() ? nullptr : &map).value_or("-"), "id");
  }

  // Pending changes are laid over the loaded months: null takes 2026-10 out, readings put 2026-12
  // in at the end, and the untouched 2026-09 stays as it was.
  void pendingOverALoadedMap() {
    const Json loaded = Json::parse(
        R"({"2026-09":{"startKm":1.0,"endKm":2.0},"2026-10":{"startKm":2.0,"endKm":3.0}})");
    const Json pending = Json::parse(R"({"2026-10":null,"2026-12":{"startKm":5.0,"endKm":9.0}})");
    QCOMPARE(
        QString::fromStdString(mileage::applyPending(loaded, pending).dump()),
        QString(
            R"({"2026-09":{"startKm":1.0,"endKm":2.0},"2026-12":{"startKm":5.0,"endKm":9.0}})"));
  }

  // The list starts with the month of the given date and runs backwards, so January 2025 is
  // followed by December 2024 and the twelfth key is 2024-02.
  void twelveMonthsAcrossJanuary() {
    const QStringList keys = carbon::last12MonthKeys(QDate(2025, 1, 20));
    QCOMPARE(keys.size(), 12);
    QCOMPARE(keys.first(), QString("2025-01"));
    QCOMPARE(keys.value(1), QString("2024-12"));
    QCOMPARE(keys.last(), QString("2024-02"));
  }

  void monthLabels_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addRow("march") << "2025-03"
                           << "March 2025";
    QTest::addRow("december") << "2024-12"
                              << "December 2024";
    // A key that is not a year and a month from 1 to 12 is shown as it stands, so an odd key in
    // the map still gets a label.
    QTest::addRow("month 13") << "2025-13"
                              << "2025-13";
    QTest::addRow("no month") << "2025-xx"
                              << "2025-xx";
    QTest::addRow("three parts") << "2025-03-01"
                                 << "2025-03-01";
  }
  void monthLabels() {
    QFETCH(QString, key);
    QTEST(carbon::formatMonth(key, app::AppLocalizations::english()), "label");
  }

  void summaries_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("miles");
    QTest::addColumn<QString>("summary");
    QTest::addRow("km") << 125000.0 << 126800.0 << false
                        << "125000 → 126800 km  ·  1800.0 km  ·  353.4 kg CO₂";
    // Only the distances change to miles; the CO2 stays in kg. The distance is worked out before
    // rounding: 1800 km are 1118.5 mi, while the rounded readings 77671 and 78790 would give 1119.
    QTest::addRow("miles") << 125000.0 << 126800.0 << true
                           << "77671 → 78790 mi  ·  1118.5 mi  ·  353.4 kg CO₂";
    // The readings are shown as entered, in their wrong order, and only the distance and the CO2
    // become 0.
    QTest::addRow("end below start")
        << 126800.0 << 125000.0 << false << "126800 → 125000 km  ·  0.0 km  ·  0.0 kg CO₂";
  }
  void summaries() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(bool, miles);
    QTEST(carbon::monthSummary(Json{{"startKm", start}, {"endKm", end}}, miles), "summary");
  }

  void readings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");  // -1 for none
    QTest::addRow("comma") << "125,5" << 125.5;
    QTest::addRow("point") << "125.5" << 125.5;
    // A single point or comma is read as the decimal sign, so "125.000" means 125 and not 125000.
    QTest::addRow("thousands point") << "125.000" << 125.0;
    QTest::addRow("thousands comma") << "125,000" << 125.0;
    QTest::addRow("blanks") << "  126800 " << 126800.0;
    QTest::addRow("empty") << "" << -1.0;
    QTest::addRow("words") << "lots" << -1.0;
    // With two separators there is no single decimal sign to pick, so the text gives no reading.
    QTest::addRow("two separators") << "1.234,5" << -1.0;
  }
  void readings() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(carbon::parseReading(text).value_or(-1.0), value);
  }

  void sectionTotalCountsEveryMonthAbove0() {
    const Json map = Json::parse(R"({"2026-11":{"startKm":125000.0,"endKm":126800.0},
      "2026-10":{"startKm":5.0,"endKm":1.0},"2020-01":{"startKm":0.0,"endKm":200.0}})");
    // The section adds up months of any age: 1800 + 0 + 200 = 2000 km, which is 392.7 kg. Without
    // the floor at 0, October would take 4 km away.
    QCOMPARE(app::toFixed(carbon::sectionTotal(map), 1), QString("392.7"));
    const QStringList keys = carbon::last12MonthKeys(QDate(2026, 12, 5));
    // Here only the keys from 2026-01 to 2026-12 count, so the 200 km of 2020 drop out and 1800 km
    // remain.
    QCOMPARE(app::toFixed(carbon::twelveMonthTotal(map, keys), 1), QString("353.4"));
  }

  void certificateFigures() {
    const Json map = Json::parse(R"({"2026-11":{"startKm":125000.4,"endKm":126800.6},
      "2026-02":{"startKm":900.0,"endKm":100.0},"2025-11":{"startKm":1.0,"endKm":9.0}})");
    const carbon::CertificateFigures figures =
        carbon::certificateFigures(map, carbon::last12MonthKeys(QDate(2026, 12, 5)));
    // 2026-02 stays in the list even though its end is below its start; it just adds no distance.
    QCOMPARE(figures.months.size(), 2u);
    // Oldest first; a month older than the twelve is left out.
    QCOMPARE(figures.months[0].key, QString("2026-02"));
    QCOMPARE(figures.months[0].distanceKm, 0.0);
    // Tenths are kept through the sum: 126800.6 - 125000.4 = 1800.2.
    QCOMPARE(app::toFixed(figures.totalDistanceKm, 1), QString("1800.2"));
    QCOMPARE(app::toFixed(figures.co2Kg, 2), QString("353.47"));
    // The saving is about 30 percent of the CO2 figure: 353.47 * 0.3 = 106.04.
    QCOMPARE(app::toFixed(figures.co2SavedKg, 1), QString("106.0"));
    QCOMPARE(app::toFixed(figures.treesPerYear, 1), QString("5.0"));
    // The name carries the oldest and the newest month that are in the figures, not the ends of
    // the twelve-month window.
    QCOMPARE(carbon::certificateFileName(figures),
             QString("CO2-Zertifikat_Movexa_2026-02_2026-11.pdf"));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestMovexaMileageRules)
#include "test_movexa_mileage_rules.moc"
