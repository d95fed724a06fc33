// The Home tab's rules: flattened statistics, who is asked for, vehicles and sections, periods,
// chart series and change, the fuel and emissions figures, the load warning and its colours,
// shares, and both icon rule sets.
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"
#include "modules/movexa/pages/movexa_home_page/fuel_emissions_rules.h"
#include "modules/movexa/pages/movexa_home_page/home_data_rules.h"
#include "modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"

using namespace tellumo::app;
using tellumo::Json;

namespace {

// Keeps the rows in the order given, so a test can pass months unsorted. Each row counts one
// delivery.
Json homeRulesMonths(std::initializer_list<std::pair<const char*, double>> rows) {
  Json list = Json::array();
  for (const auto& [month, earnings] : rows) {
    list.push_back(Json{{"month", month}, {"earnings", earnings}, {"deliveries", 1}});
  }
  return list;
}

}  // namespace

// Most cases call free functions of the home namespace with JSON literals and compare the result.
// Those that go through preferences or AppSettings rely on init() and cleanup(), which Qt Test
// runs around each case and each table row. The temporary directory belongs to the test object and
// is shared by all cases, so it has to be emptied between them.
class TestMovexaHomeRules final : public QObject {
  Q_OBJECT

  QTemporaryDir _prefs;

 private slots:
  void init();
  void cleanup();
  void countsAndReals_data();
  void countsAndReals();
  void missingPeriodsAndZeros();
  void whoIsAskedFor();
  void primaryVehicle();
  void sectionsOfAVehicle_data();
  void sectionsOfAVehicle();
  void occupation();
  void monthLabels_data();
  void monthLabels();
  void earnings();
  void seriesByPeriod_data();
  void seriesByPeriod();
  void percentChange();
  void welcomeAndChips();
  void fuelExample_data();
  void fuelExample();
  void fuelWithoutData();
  void fleetAverage();
  void loadWarning_data();
  void loadWarning();
  void sectionColours();
  void shares_data();
  void shares();
  void homeIcons_data();
  void homeIcons();
  void vehicleTexts();
};

void TestMovexaHomeRules::init() {
  // Fresh preferences and settings in US formats for every case.
  PreferenceStore::setDirectoryForTesting(_prefs.path());
  // Comes after the directory has been switched, so that the clearing hits the temporary store and
  // not the regular one.
  PreferenceStore::instance().clear();
  AppSettings::setPlatformLocaleForTesting(Locale(QStringLiteral("en"), QStringLiteral("US")));
}

// Both overrides outlive a single test object, so they are taken back here: no forced locale and
// no replaced directory.
void TestMovexaHomeRules::cleanup() {
  AppSettings::setPlatformLocaleForTesting(std::nullopt);
  PreferenceStore::setDirectoryForTesting({});
}

// Counts accept whole values only: 12, "12" and 12.0 give 12, while 3.5 and "12.5" give 0 instead
// of being cut. Reals accept the fractions, also as text. Words and null give 0 in both.
void TestMovexaHomeRules::countsAndReals_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<qint64>("count");
  QTest::addColumn<double>("real");
  QTest::addRow("integer") << "12" << qint64(12) << 12.0;
  QTest::addRow("text of digits") << "\"12\"" << qint64(12) << 12.0;
  QTest::addRow("whole real counts") << "12.0" << qint64(12) << 12.0;
  QTest::addRow("text of a real") << "\"12.5\"" << qint64(0) << 12.5;
  QTest::addRow("real") << "3.5" << qint64(0) << 3.5;
  QTest::addRow("word") << "\"many\"" << qint64(0) << 0.0;
  QTest::addRow("null") << "null" << qint64(0) << 0.0;
}

void TestMovexaHomeRules::countsAndReals() {
  QFETCH(QString, value);
  const Json v = Json::parse(value.toStdString());
  // The same value goes into a count field and a distance field, so one row checks both readings.
  const Json stats = home::flattenStats(Json{{"totalDeliveries", v}, {"totalDistance", v}});
  QTEST(stats["totalDeliveries"].get<qint64>(), "count");
  // get<qint64>() would also convert a stored 12.0, so the stored type is checked separately.
  QVERIFY(stats["totalDeliveries"].is_number_integer());
  QTEST(stats["totalDistance"].get<double>(), "real");
}

// The nested thisWeek object becomes flat keys such as weekDeliveries, and the text "3.5" becomes
// a number. Periods that weren't sent still get their keys, filled with zeros, which keeps the
// size at 15.
void TestMovexaHomeRules::missingPeriodsAndZeros() {
  const Json stats = home::flattenStats(Json::parse(
      R"({"thisWeek":{"deliveries":4,"distance":"3.5","earnings":99.5},"averageRating":4.8})"));
  QCOMPARE(stats.size(), 15u);
  QCOMPARE(stats["todayDeliveries"], Json(0));
  QCOMPARE(stats["todayDistance"], Json(0.0));
  QCOMPARE(stats["weekDeliveries"], Json(4));
  QCOMPARE(stats["weekDistance"], Json(3.5));
  QCOMPARE(stats["averageRating"], Json(4.8));
  const Json zeros = home::zeroStats();
  QCOMPARE(zeros.size(), 15u);
  // Reading as double works for both the integer counts and the reals.
  for (const auto& [key, value] : zeros.items()) QCOMPARE(value.get<double>(), 0.0);
}

// The steps build on one another: each stored value changes which key wins in the next comparison,
// so their order matters.
void TestMovexaHomeRules::whoIsAskedFor() {
  PreferenceStore& prefs = PreferenceStore::instance();
  QCOMPARE(home::statsDriverId(), QString());
  QVERIFY(prefs.setString("username", "demo.driver"));
  QCOMPARE(home::statsDriverId(), QString("demo.driver"));
  QCOMPARE(home::vehiclesDriverId(), QString("demo.driver"));
  QVERIFY(prefs.setString("userId", "2001"));
  QVERIFY(prefs.setString("driverId", ""));
  // An existing empty value counts for the statistics, which ask for driverId first.
  QCOMPARE(home::statsDriverId(), QString());
  // The same empty driverId doesn't stop the vehicles lookup, which goes on to userId. The two
  // lookups therefore give different ids for the same preferences.
  QCOMPARE(home::vehiclesDriverId(), QString("2001"));
  QCOMPARE(home::welcomeUserName().value_or("-"), QString("demo.driver"));
  QVERIFY(prefs.setString("username", ""));
  QVERIFY(prefs.setString("movexa_username", "jonas"));
  // For the welcome name an empty username counts as missing, unlike the empty driverId above, and
  // movexa_username is used next.
  QCOMPARE(home::welcomeUserName().value_or("-"), QString("jonas"));
}

// Without a flagged vehicle the first one is selected. The flag counts as the number 1, the text
// "1" or true, but the text "true" isn't accepted. An empty list gives no index at all, so callers
// have to check before indexing.
void TestMovexaHomeRules::primaryVehicle() {
  QCOMPARE(home::selectedVehicleIndex(Json::parse(R"([{"id":1},{"id":2}])")).value_or(-1), 0);
  QCOMPARE(
      home::selectedVehicleIndex(
          Json::parse(R"([{"id":1,"is_primary_vehicle":0},{"id":2,"is_primary_vehicle":"1"}])"))
          .value_or(-1),
      1);
  QCOMPARE(home::selectedVehicleIndex(
               Json::parse(R"([{"is_primary_vehicle":false},{"is_primary_vehicle":true}])"))
               .value_or(-1),
           1);
  QVERIFY(!home::selectedVehicleIndex(Json::array()));
  QVERIFY(!home::isPrimaryVehicle(Json{{"is_primary_vehicle", "true"}}));
}

// The field may be a list or a text holding JSON. "present" tells a missing field from one without
// usable content, and "ok" turns false when an element isn't an object.
void TestMovexaHomeRules::sectionsOfAVehicle_data() {
  QTest::addColumn<QString>("vehicle");
  QTest::addColumn<bool>("present");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("count");
  QTest::addRow("list") << R"({"vehicle_sections":[{"percentage":50},{"percentage":50}]})" << true
                        << true << 2;
  QTest::addRow("json text") << R"({"vehicle_sections":"[{\"name\":\"A\"},{\"name\":\"B\"},{}]"})"
                             << true << true << 3;
  // Text that can't be parsed counts as present with no sections, and not as a failure.
  QTest::addRow("text that is no json")
      << R"({"vehicle_sections":"front, rear"})" << true << true << 0;
  QTest::addRow("missing") << R"({"id":3})" << false << true << 0;
  // One bad element discards the whole list: the count is 0 although the first element is valid.
  QTest::addRow("an element that is no map")
      << R"({"vehicle_sections":[{"a":1},2]})" << true << false << 0;
}

void TestMovexaHomeRules::sectionsOfAVehicle() {
  QFETCH(QString, vehicle);
  const home::SectionsResult result = home::sectionsOf(Json::parse(vehicle.toStdString()));
  QTEST(result.present, "present");
  QTEST(result.ok, "ok");
  QTEST(int(result.sections.size()), "count");
}

// Sections are keyed by their section_index, not by their place in the answer: index 2 is sent
// first here. Missing details are filled in, with "kg" as unit, 0 as quantity and an empty
// product.
void TestMovexaHomeRules::occupation() {
  const auto occupied = home::occupationOf(Json::parse(
      R"({"success":true,"occupied_sections":[{"section_index":2,"load_quantity":420.5,"load_product":"Apples","order_id":9},
                                              {"section_index":0}]})"));
  QVERIFY(occupied);
  QCOMPARE(occupied->indices, QSet<int>({0, 2}));
  QCOMPARE(occupied->loads[2]["unit"], Json("kg"));
  QCOMPARE(occupied->loads[0]["quantity"], Json(0));
  QCOMPARE(occupied->loads[0]["product"], Json(""));
  QCOMPARE(occupied->loads[2]["order_id"], Json(9));
  // A successful answer without a list means that nothing is occupied, which differs from the
  // empty result for a malformed one.
  QVERIFY(home::occupationOf(Json{{"success", true}})->indices.isEmpty());
  // An index sent as text isn't converted; the whole answer is rejected.
  QVERIFY(!home::occupationOf(Json::parse(R"({"occupied_sections":[{"section_index":"2"}]})")));
  // A section without a load is passed as a null pointer and reads as 0 kg, so callers need no
  // branch of their own.
  const home::SectionLoad none = home::sectionLoadOf(nullptr);
  QCOMPARE(none.quantity, 0.0);
  QCOMPARE(none.unit, QString("kg"));
  const Json load{{"quantity", "12.5"}, {"product", "Oats"}, {"unit", "sacks"}};
  QCOMPARE(home::sectionLoadOf(&load).quantity, 12.5);
}

// A key that isn't a valid year and month is returned unchanged, so month 13 shows as "2025-13"
// and doesn't index past the month names.
void TestMovexaHomeRules::monthLabels_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("label");
  QTest::addRow("march") << "2025-03"
                         << "March 2025";
  QTest::addRow("december") << "2024-12"
                            << "December 2024";
  QTest::addRow("month 13") << "2025-13"
                            << "2025-13";
  QTest::addRow("no hyphen") << "202503"
                             << "202503";
  QTest::addRow("not a number") << "2025-xx"
                                << "2025-xx";
  QTest::addRow("all time") << "all-time"
                            << "All Time";
}

void TestMovexaHomeRules::monthLabels() {
  QFETCH(QString, key);
  QTEST(home::earningsPeriodLabel(key, AppLocalizations::english()), "label");
}

void TestMovexaHomeRules::earnings() {
  const Json stats{{"totalEarnings", 1234.5}};
  const Json monthly = homeRulesMonths({{"2025-01", 100}, {"2025-02", 250.25}});
  // All time takes totalEarnings and doesn't add up the rows, which would give 350.25.
  QCOMPARE(home::earningsAmount("all-time", stats, monthly), 1234.5);
  QCOMPARE(home::earningsAmount("2025-02", stats, monthly), 250.25);
  QCOMPARE(home::earningsAmount("2024-07", stats, monthly), 0.0);
  // Without statistics all time is 0, even though the monthly rows hold earnings.
  QCOMPARE(home::earningsAmount("all-time", std::nullopt, monthly), 0.0);
  QCOMPARE(home::deliveriesCountText(1), QString("1 delivery"));
  QCOMPARE(home::deliveriesCountText(0), QString("0 deliveries"));
}

// The number of bars sets where the series starts: the last n of 14 rows begin at 14 - n + 1, so 3
// bars start at 12, 6 at 9 and 12 at 3.
void TestMovexaHomeRules::seriesByPeriod_data() {
  QTest::addColumn<QString>("period");
  QTest::addColumn<int>("bars");
  QTest::addColumn<double>("first");
  // 14 rows, earnings 1 .. 14 in month order.
  QTest::addRow("24 hours") << "twentyFourHours" << 3 << 12.0;
  QTest::addRow("7 days") << "sevenDays" << 3 << 12.0;
  QTest::addRow("1 month plots 3") << "oneMonth" << 3 << 12.0;
  QTest::addRow("6 months") << "sixMonths" << 6 << 9.0;
  QTest::addRow("1 year") << "oneYear" << 12 << 3.0;
  // The period is matched by its key, not by a displayed text. An unknown value falls back to
  // three bars.
  QTest::addRow("a text of another language") << "7 Tage" << 3 << 12.0;
}

void TestMovexaHomeRules::seriesByPeriod() {
  QFETCH(QString, period);
  Json rows = Json::array();
  // Sent newest first: the series is in month order all the same.
  for (int i = 14; i >= 1; --i) {
    // Rows 1 to 12 are the months of 2024, and 13 and 14 are January and February 2025. Sorting
    // therefore has to respect the year, or the newest months would land at the front.
    const int year = i <= 12 ? 2024 : 2025;
    const int month = i <= 12 ? i : i - 12;
    // The month is padded to two digits so that the keys sort as text, and the earnings are sent
    // as text to check that they are converted.
    rows.push_back(Json{
        {"month", QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QChar('0')).toStdString()},
        {"earnings", std::to_string(i)}});
  }
  const std::vector<double> series = home::chartSeries(rows, "earnings", period);
  QTEST(int(series.size()), "bars");
  QTEST(series.front(), "first");
  QCOMPARE(series.back(), 14.0);
  QVERIFY(home::chartSeries(Json::array(), "earnings", period).empty());
  // Two rows are fewer than any period asks for; both are returned and nothing is padded.
  QCOMPARE(home::chartSeries(homeRulesMonths({{"2025-01", 1}, {"2025-02", 2}}), "earnings", period)
               .size(),
           2u);
  // A key the rows do not carry reads as 0.
  const std::vector<double> missing = home::chartSeries(rows, "distance", period);
  QVERIFY(std::all_of(missing.begin(), missing.end(), [](double v) { return v == 0; }));
}

// Compares the two latest months after sorting. In the first case these are 200 in February and
// 150 in March, so (150 - 200) / 200 gives -25. Taking the rows as sent would compare January with
// February.
void TestMovexaHomeRules::percentChange() {
  QCOMPARE(home::percentChange(
               homeRulesMonths({{"2025-03", 150}, {"2025-01", 10}, {"2025-02", 200}}), "earnings"),
           -25.0);
  // The earlier month is 0 and can't be a divisor, so the change is reported as 0, as it is with a
  // single month.
  QCOMPARE(home::percentChange(homeRulesMonths({{"2025-01", 0}, {"2025-02", 200}}), "earnings"),
           0.0);
  QCOMPARE(home::percentChange(homeRulesMonths({{"2025-01", 100}}), "earnings"), 0.0);
  QCOMPARE(home::percentChange(homeRulesMonths({{"2025-01", 100}, {"2025-02", 150}}), "earnings"),
           50.0);
}

void TestMovexaHomeRules::welcomeAndChips() {
  QCOMPARE(home::welcomeName(QString("demo.driver"), QString("Jonas Berger")),
           QString("@demo.driver"));
  QCOMPARE(home::welcomeName(std::nullopt, QString("Jonas Berger")), QString("Jonas"));
  // An empty user name counts as missing. With no full name either, the general word "Driver"
  // remains.
  QCOMPARE(home::welcomeName(QString(), std::nullopt), QString("Driver"));
  QCOMPARE(home::vehicleChipLabel(Json{{"license_plate", "NL-1"}, {"vehicle_make", "Ford"}}, 0),
           QString("NL-1"));
  QCOMPARE(home::vehicleChipLabel(Json{{"license_plate", ""}, {"vehicle_make", "Ford"}}, 0),
           QString("Ford"));
  // With neither plate nor make the label is the position counted from 1, so index 1 reads "#2".
  QCOMPARE(home::vehicleChipLabel(Json::object(), 1), QString("#2"));
}

// The rows share one input, 1000 km over 10 deliveries at 25 MPG, or 9.4086 L/100km. That uses
// 94.086 litres, shown as 94.09. Three filled runs of 100 km each save 300 km, and 300 km at the
// same rate saves 28.23 litres. The cost in the miles row differs by a few cents, so it isn't the
// litre amount carried over.
void TestMovexaHomeRules::fuelExample_data() {
  QTest::addColumn<QString>("distanceUnit");
  QTest::addColumn<QString>("weightUnit");
  QTest::addColumn<QStringList>("texts");
  QTest::addRow("kilometres, kilograms")
      << "Kilometers"
      << "Kilograms"
      << QStringList{"94.09 L", "$77.15",   "217.34 kg", "9.4 L/100km", "Avg. Consumption",
                     "3",       "300.0 km", "28.23 L",   "65.20 kg",    "≈ 3.1 trees/year"};
  QTest::addRow("miles") << "Miles"
                         << "Kilograms"
                         << QStringList{"24.86 gal",       "$77.06",           "217.34 kg",
                                        "25.0 MPG",        "Avg. Consumption", "3",
                                        "186.4 mi",        "7.46 gal",         "65.20 kg",
                                        "≈ 3.1 trees/year"};
  // The weight unit changes just the two emission figures; distance, fuel and the number of trees
  // stay as in the first row.
  QTest::addRow("pounds") << "Kilometers"
                          << "Pounds"
                          << QStringList{"94.09 L",         "$77.15",           "479.15 lb",
                                         "9.4 L/100km",     "Avg. Consumption", "3",
                                         "300.0 km",        "28.23 L",          "143.74 lb",
                                         "≈ 3.1 trees/year"};
}

void TestMovexaHomeRules::fuelExample() {
  QFETCH(QString, distanceUnit);
  QFETCH(QString, weightUnit);
  QFETCH(QStringList, texts);
  AppSettings settings;
  QVERIFY(settings.setMovexaDistanceUnit(distanceUnit));
  QVERIFY(settings.setMovexaWeightUnit(weightUnit));
  QVERIFY(settings.setMovexaCurrency("Dollar"));
  // The expected texts contain decimal points and a dollar sign, so number format and currency are
  // fixed here along with the two units.
  QVERIFY(settings.setMovexaNumberFormat("1,234.56"));
  const Json stats{{"totalDistance", 1000}, {"totalDeliveries", 10}};
  const Json vehicles =
      Json::parse(R"([{"average_fuel_consumption":25,"fuel_consumption_unit":"MPG"}])");
  const home::FuelEmissionsTexts t =
      home::fuelEmissionsTexts(stats, vehicles, settings, &AppLocalizations::english());
  QCOMPARE(QStringList({t.fuelUsed, t.fuelCost, t.co2Emitted, t.consumption, t.consumptionLabel,
                        t.filledRuns, t.distanceSaved, t.fuelSaved, t.co2Saved, t.trees}),
           texts);
  // The displayed 9.4 would hide small errors, so the unrounded value is compared too: 235.215 /
  // 25 = 9.4086.
  QVERIFY(qAbs(t.litresPer100Km - 9.4086) < 1e-9);
}

// Without any vehicle a default of 8.5 L/100km is used, which in miles reads as 235.215 / 8.5, or
// 27.7 MPG. A null localization pointer still gives the English label.
void TestMovexaHomeRules::fuelWithoutData() {
  AppSettings settings;
  QVERIFY(settings.setMovexaDistanceUnit("Kilometers"));
  QVERIFY(settings.setMovexaWeightUnit("Kilograms"));
  QVERIFY(settings.setMovexaCurrency("Dollar"));
  home::FuelEmissionsTexts t =
      home::fuelEmissionsTexts(std::nullopt, Json::array(), settings, nullptr);
  QCOMPARE(t.consumption, QString("8.5 L/100km"));
  QCOMPARE(t.consumptionLabel, QString("Avg. Consumption"));
  // A distance of zero is shown in the small unit, metres here and feet after the switch to miles.
  QCOMPARE(t.distanceSaved, QString("0 m"));
  QCOMPARE(t.trees, QString("≈ 0.0 trees/year"));
  QVERIFY(settings.setMovexaDistanceUnit("Miles"));
  t = home::fuelEmissionsTexts(std::nullopt, Json::array(), settings, nullptr);
  QCOMPARE(t.consumption, QString("27.7 MPG"));
  QCOMPARE(t.distanceSaved, QString("0 ft"));
  // Deliveries give filled runs, halves away from zero; no deliveries save nothing.
  QVERIFY(settings.setMovexaDistanceUnit("Kilometers"));
  // Three tenths of the deliveries count as filled runs: 5 give 1.5, which rounds up to 2, and 4
  // give 1.2, which rounds down to 1.
  QCOMPARE(home::fuelEmissionsTexts(Json{{"totalDeliveries", 5}, {"totalDistance", 50}},
                                    Json::array(), settings, nullptr)
               .filledRuns,
           QString("2"));
  QCOMPARE(home::fuelEmissionsTexts(Json{{"totalDeliveries", 4}}, Json::array(), settings, nullptr)
               .filledRuns,
           QString("1"));
  // With no deliveries there is no distance per delivery to work with, so the saving is 0. The
  // fuel used doesn't depend on them: 100 km at the default rate is 8.50 litres.
  t = home::fuelEmissionsTexts(Json{{"totalDeliveries", 0}, {"totalDistance", 100}}, Json::array(),
                               settings, nullptr);
  QCOMPARE(t.fuelUsed, QString("8.50 L"));
  QCOMPARE(t.co2Saved, QString("0.00 kg"));
}

// Two vehicles count: 9 without a unit is taken as L/100km, and 20 MPG becomes 235.215 / 20 =
// 11.76075, so the mean is 10.380375. Zero, negative, unreadable and missing figures are left out
// of both the sum and the divisor.
void TestMovexaHomeRules::fleetAverage() {
  AppSettings settings;
  QVERIFY(settings.setMovexaDistanceUnit("Kilometers"));
  const Json vehicles = Json::parse(R"([
      {"average_fuel_consumption":9},
      {"average_fuel_consumption":"20","fuel_consumption_unit":"MPG"},
      {"average_fuel_consumption":0},
      {"average_fuel_consumption":-3},
      {"average_fuel_consumption":"lots"},
      {"fuel_consumption_unit":"MPG"}])");
  const home::FuelEmissionsTexts t =
      home::fuelEmissionsTexts(std::nullopt, vehicles, settings, &AppLocalizations::english());
  QVERIFY(qAbs(t.litresPer100Km - 10.380375) < 1e-9);
  QCOMPARE(t.countedVehicles, 2);
  QCOMPARE(t.consumption, QString("10.4 L/100km"));
  // With two counted vehicles the label speaks of the fleet; fuelExample() has one and keeps the
  // other label.
  QCOMPARE(t.consumptionLabel, QString("Fleet Avg."));
  // Only the exact "MPG" converts.
  const home::FuelEmissionsTexts lower = home::fuelEmissionsTexts(
      std::nullopt,
      Json::parse(R"([{"average_fuel_consumption":20,"fuel_consumption_unit":"mpg"}])"), settings,
      nullptr);
  QCOMPARE(lower.litresPer100Km, 20.0);
}

// The warning needs the last section loaded and the first one empty. What lies in between doesn't
// matter: {1, 2} of three warns, {1} of three doesn't.
void TestMovexaHomeRules::loadWarning_data() {
  QTest::addColumn<int>("sections");
  QTest::addColumn<QList<int>>("occupied");
  QTest::addColumn<bool>("warning");
  QTest::addRow("last only") << 2 << QList<int>{1} << true;
  QTest::addRow("first and last") << 2 << QList<int>{0, 1} << false;
  QTest::addRow("middle only") << 3 << QList<int>{1} << false;
  // With a single section first and last are the same, so it can't be loaded and empty at once.
  QTest::addRow("one section") << 1 << QList<int>{0} << false;
  QTest::addRow("nothing loaded") << 3 << QList<int>{} << false;
  QTest::addRow("no sections") << 0 << QList<int>{} << false;
  QTest::addRow("last of three") << 3 << QList<int>{1, 2} << true;
}

void TestMovexaHomeRules::loadWarning() {
  QFETCH(int, sections);
  QFETCH(QList<int>, occupied);
  // The table holds lists because they are easy to write; the rule takes a set, so the order of
  // the indices can't matter.
  QTEST(home::hasLoadWarning(sections, QSet<int>(occupied.begin(), occupied.end())), "warning");
}

// The second argument switches to red whatever the first one is, the first otherwise chooses
// between black and white, and the third chooses between the full colour and a faint one.
void TestMovexaHomeRules::sectionColours() {
  const QColor red(0xEF, 0x44, 0x44);
  QCOMPARE(home::sectionColor(true, true, true), red);
  // rgb() leaves the alpha out, so this compares the hue alone and the transparency is checked in
  // the next step.
  QCOMPARE(home::sectionColor(true, true, false).rgb(), red.rgb());
  // QColor stores alpha as an integer, so 0.2 doesn't come back exactly and needs a tolerance.
  QVERIFY(qAbs(home::sectionColor(true, true, false).alphaF() - 0.2) < 0.01);
  QCOMPARE(home::sectionTextColor(true, true, true), QColor(Qt::white));
  QCOMPARE(home::sectionTextColor(false, true, false), red);
  QCOMPARE(home::sectionColor(true, false, true), QColor(Qt::black));
  QCOMPARE(home::sectionColor(false, false, true), QColor(Qt::white));
  QCOMPARE(home::sectionTextColor(true, false, true), QColor(Qt::white));
  QVERIFY(qAbs(home::sectionColor(true, false, false).alphaF() - 0.05) < 0.01);
  QVERIFY(qAbs(home::sectionTextColor(false, false, false).alphaF() - 0.3) < 0.01);
  QCOMPARE(home::sectionTextColor(false, false, false).rgb(), QColor(Qt::white).rgb());
}

// The tile figure is cut to a whole number, 33.9 to 33, while the exact one keeps its fraction. A
// missing or unreadable percentage falls back to an equal share, 100 / 3 or 100 / 2.
void TestMovexaHomeRules::shares_data() {
  QTest::addColumn<QString>("section");
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("tile");
  QTest::addColumn<double>("exact");
  QTest::addRow("number") << R"({"percentage":40})" << 3 << 40 << 40.0;
  QTest::addRow("decimal truncates") << R"({"percentage":12.5})" << 3 << 12 << 12.5;
  QTest::addRow("text") << R"({"percentage":"33.9"})" << 3 << 33 << 33.9;
  QTest::addRow("missing: equal share") << R"({})" << 3 << 33 << 100.0 / 3;
  QTest::addRow("unparsable") << R"({"percentage":"half"})" << 2 << 50 << 50.0;
  // A readable negative value is passed on as it is and doesn't trigger the equal share.
  // tileWeights() is where such values are raised to 1.
  QTest::addRow("negative") << R"({"percentage":-5})" << 2 << -5 << -5.0;
}

void TestMovexaHomeRules::shares() {
  QFETCH(QString, section);
  QFETCH(int, count);
  const Json s = Json::parse(section.toStdString());
  QTEST(home::sectionShare(s, count), "tile");
  QTEST(home::sectionShareExact(s, count), "exact");
  // The tile width weight is at least 1.
  QCOMPARE(
      home::tileWeights(Json::parse(R"([{"percentage":0},{"percentage":-4},{"percentage":60}])")),
      QList<int>({1, 1, 60}));
  AppSettings settings;
  QVERIFY(settings.setMovexaNumberFormat("1,234.56"));
  // The capacity is the vehicle's volume times the share: 25 m³ at 50 percent is 12.5 m³. With a
  // volume of 0 the text shows the bare percentage instead.
  QCOMPARE(home::sectionCapacityText(settings, 25, "m³", 50), QString("12.5 m³"));
  QCOMPARE(home::sectionCapacityText(settings, 0, "m³", 33), QString("33%"));
}

void TestMovexaHomeRules::homeIcons_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<int>("glyph");
  QTest::addRow("panel van") << "panel_van" << int(QuillonGlyph::Bus);
  QTest::addRow("mega trailer") << "mega_trailer" << int(QuillonGlyph::Car);
  QTest::addRow("pharma healthcare") << "pharma_healthcare" << int(QuillonGlyph::Car);
  QTest::addRow("box truck") << "box_truck" << int(QuillonGlyph::Box);
  // The name holds both "hopper" and "van". A plain van gives the bus glyph, so the hopper rule
  // has to be tried first.
  QTest::addRow("hopper before van") << "grain_hopper_van" << int(QuillonGlyph::Box);
  // The name also begins with "Car", yet the bus glyph is expected, so the transporter case must
  // win over the car glyph.
  QTest::addRow("transporter") << "Car_Transporter" << int(QuillonGlyph::Bus);
  QTest::addRow("empty") << "" << int(QuillonGlyph::Box);
}

void TestMovexaHomeRules::homeIcons() {
  QFETCH(QString, type);
  QTEST(int(home::vehicleIconFor(type)), "glyph");
}

void TestMovexaHomeRules::vehicleTexts() {
  const AppLocalizations& en = AppLocalizations::english();
  const Json v = Json::parse(R"({"id":71,"vehicle_make":"Mercedes-Benz","vehicle_model":"Sprinter",
      "vehicle_year":2022,"license_plate":"NL-84-TX","vehicle_type":"refrigerated","cargo_capacity":"14.5",
      "sectional_loading_enabled":1,"number_of_sections":3})");
  QCOMPARE(home::activeVehicleTitle(v, en), QString("2022 Mercedes-Benz Sprinter"));
  // Only the beginning is compared, which leaves the rest of the subtitle open. The selector texts
  // below use a different separator and carry the year in the subtitle, not in the title.
  QVERIFY(home::activeVehicleSubtitle(v, en).startsWith("NL-84-TX · "));
  QCOMPARE(home::activeVehicleTitle(Json::object(), en), QString("Vehicle"));
  QCOMPARE(home::selectorTitle(v, en), QString("Mercedes-Benz Sprinter"));
  QVERIFY(home::selectorSubtitle(v, en).startsWith("2022 • NL-84-TX • "));
  AppSettings settings;
  QVERIFY(settings.setMovexaNumberFormat("1,234.56"));
  QCOMPARE(home::capacityChipText(v, settings), QString("📦 14.5 m³"));
  QCOMPARE(home::sectionsChipText(v), QString("🚛 3 sections"));
  // Sectional loading without a number counts as one section, and the word stays plural in that
  // case too.
  QCOMPARE(home::sectionsChipText(Json{{"sectional_loading_enabled", true}}),
           QString("🚛 1 sections"));
  // An unknown capacity gives an empty text, not a chip that reads 0 m³.
  QCOMPARE(home::capacityChipText(Json::object(), settings), QString());
  QVERIFY(home::sameVehicle(v, Json{{"id", 71}}));
  // The id decides on its own, since the match above has no other field, but its JSON type counts:
  // the number 71 and the text "71" are different vehicles.
  QVERIFY(!home::sameVehicle(v, Json{{"id", "71"}}));
}

TELLUMO_TEST_APPLESS_MAIN(TestMovexaHomeRules)
#include "test_movexa_home_rules.moc"
