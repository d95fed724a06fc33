// The Home tab over the stand-in: what it loads and how it reads it, the statistics failure,
// making another vehicle the primary one (and a refusal), and the sheets it opens.
#include <QLabel>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_home_page/home_sheets.h"
#include "movexa_test_support.h"
#include "shared/widgets/quillon_bar_chart.h"
#include "shared/widgets/quillon_period_segmented.h"
#include "shared/widgets/quillon_tap.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

int homePrimaryVehicle(DevServerFixture& server) {
  return server.server().withState([](ds::DevState& state) {
    for (const Json& vehicle : state.movexaDrivers.front()["vehicles"]) {
      if (vehicle["is_primary_vehicle"] == Json(1)) return vehicle["id"].get<int>();
    }
    return 0;
  });
}

}  // namespace

class TestMovexaHomePage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  // The caller owns the page. As a local variable it is destroyed at the end of the test, before
  // cleanup() takes the environment away.
  std::unique_ptr<app::MovexaHomePage> openHome() {
    auto page = std::make_unique<app::MovexaHomePage>();
    page->resize(1100, 900);
    page->show();
    return page;
  }

  // Both loading flags being off isn't taken as enough: the 14 monthly rows and the occupied
  // sections must have arrived as well. This fits the demo data only, so the cases where loading
  // fails wait on isLoading() instead.
  static bool loaded(const app::MovexaHomePage& page) {
    return !page.isLoading() && !page.isLoadingVehicles() && page.monthlyData().size() == 14 &&
           !page.occupiedSectionIndices().isEmpty();
  }

 private slots:
  void init() {
    // A fresh stand-in, keyring and preferences with the demo driver signed in.
    _env = std::make_unique<DriverEnvironment>();
    // Signing in has to precede openHome(), because a page opened without a token loads nothing,
    // as withoutATokenNothingLoads() shows.
    _env->signIn();
  }
  void cleanup() { _env.reset(); }

  void loadsEverythingOfTheDriver() {
    auto page = openHome();
    // Checked before anything runs the event loop, since the loading state is gone once the
    // answers have been handled.
    QVERIFY(page->isLoading());
    QVERIFY(page->findChild<QWidget*>("home_first_load")->isVisible());
    QTRY_VERIFY(loaded(*page));
    // The period isn't part of loaded(), so it gets a wait of its own.
    QTRY_COMPARE(page->selectedChartPeriod(), QString("sevenDays"));
    page->rebuildNow();
    QCOMPARE((*page->stats())["totalDeliveries"], Json(868));
    QCOMPARE(page->stats()->size(), 15u);
    QCOMPARE(page->vehicles().size(), 2u);
    QCOMPARE((*page->selectedVehicle())["id"], Json(71));
    QCOMPARE(page->vehicleSections().size(), 3u);
    // Indices count from 0, so 2 is the last of the three sections. It is loaded while the first
    // is empty, and that raises the warning checked next.
    QCOMPARE(page->occupiedSectionIndices(), QSet<int>({2}));
    QVERIFY(page->hasLoadWarning());
    QCOMPARE(page->userName().value_or(""), QString("demo.driver"));
    QCOMPARE(page->findChild<QLabel*>("home_welcome_name")->text(), QString("@demo.driver"));
    QCOMPARE(page->findChild<QLabel*>("home_earnings_amount")->text(), QString("$21,783.50"));
    QVERIFY(page->findChild<QWidget*>("truck_drawing")->property("loadWarning").toBool());
  }

  void statisticsFailureShowsZeros() {
    // The fault must be in place before the page opens, because its first statistics request is
    // the one meant to fail.
    _env->server.server().setFault("/api/delivery-stats", ds::Fault{.status = 500});
    auto page = openHome();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(bannerText(), QString("Failed To Load Delivery Statistics"));
    QCOMPARE((*page->stats())["totalEarnings"], Json(0.0));
    // A failed load leaves the full set of 15 keys at zero, not an empty object, so code reading a
    // statistic still finds its key.
    QCOMPARE(page->stats()->size(), 15u);
  }

  void anotherVehicleBecomesPrimary() {
    auto page = openHome();
    QTRY_VERIFY(loaded(*page));
    // A copy, because the vehicle list is loaded again while the selection is being made.
    const Json second = page->vehicles()[1];
    QVERIFY(waitForTask(page->selectVehicle(second)));
    QCOMPARE(homePrimaryVehicle(_env->server), 72);
    // Requests are counted by route pattern, not by the concrete path with the vehicle's id, and
    // exactly one must have been sent.
    QCOMPARE(_env->server.server().requestCount("/api/movexa/vehicle/:vehicle/set-primary"), 1);
    // The list came again: its primary vehicle is selected, with its sections from JSON text.
    QCOMPARE((*page->selectedVehicle())["id"], Json(72));
    QCOMPARE((*page->selectedVehicle())["is_primary_vehicle"], Json(1));
    QCOMPARE(page->vehicleSections().size(), 2u);
    // This vehicle has two sections, so index 1 is again the last one, loaded behind an empty
    // first.
    QCOMPARE(page->occupiedSectionIndices(), QSet<int>({1}));
    QVERIFY(page->hasLoadWarning());
  }

  void aRefusedPrimaryKeepsTheSelection() {
    auto page = openHome();
    QTRY_VERIFY(loaded(*page));
    // Set after loading has finished, so the page starts with good data and only the change of
    // primary vehicle is refused.
    _env->server.server().setFault("/api/movexa/vehicle/:vehicle/set-primary",
                                   ds::Fault{.status = 500});
    const Json second = page->vehicles()[1];
    QVERIFY(waitForTask(page->selectVehicle(second)));
    QCOMPARE(bannerText(), QString("Error setting primary vehicle"));
    QCOMPARE(homePrimaryVehicle(_env->server), 71);
    QCOMPARE((*page->selectedVehicle())["id"], Json(72));
    QCOMPARE(page->vehicleSections().size(), 2u);
  }

  void withoutATokenNothingLoads() {
    // The storage is emptied first and the user data loaded again afterwards, both before the page
    // opens, so that it starts without the earlier sign-in.
    _env->plugins.secureStorage().clear();
    (void)waitForTask(app::AppSettings::instance().loadUserData());
    auto page = openHome();
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(bannerText(), QString("Failed To Load Delivery Statistics"));
    QVERIFY(page->vehicles().empty());
  }

  void chartSheetPlotsAndKeepsItsPeriod() {
    auto page = openHome();
    QTRY_VERIFY(loaded(*page));
    QTRY_COMPARE(page->selectedChartPeriod(), QString("sevenDays"));
    page->_showChartModal("Earnings", "earnings");
    QTRY_VERIFY(topSheet<app::ChartSheet>());
    // Seven days plot three bars, because the series is made of monthly rows; one year below takes
    // 12 of the 14.
    QCOMPARE(page->chartData().size(), 3u);
    auto* sheet = topSheet<app::ChartSheet>();
    QVERIFY(sheet->chart());
    QCOMPARE(sheet->findChild<QLabel*>("chart_headline")->text(), QString("$21,783.50"));
    page->chooseChartPeriod("oneYear", "earnings");
    QCOMPARE(page->chartData().size(), 12u);
    QCOMPARE(page->selectedChartPeriod(), QString("oneYear"));
    // The first sheet must be gone before the next one opens, or the topSheet() lookups below
    // could find the earnings sheet and pass or fail on the wrong one.
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    // The rating card's sheet has no monthly series for its statistic.
    page->_showChartModal("Average Rating", "averageRating");
    QTRY_VERIFY(topSheet<app::ChartSheet>());
    QCOMPARE(topSheet<QLabel>("chart_headline")->text(), QString("4.8"));
    // Without a series there is nothing to compare, so the change indicator is absent and the
    // no-data text takes the place of bars.
    QVERIFY(!topSheet<QWidget>("chart_change_indicator"));
    QVERIFY(topSheet<QLabel>("chart_no_data"));
    QVERIFY(page->chartData().empty());
  }

  // The 14 monthly rows and the all-time entry make 15 options. The month key "2025-10" then has
  // to come out as a readable label on the page itself.
  void periodSheetChoosesAMonth() {
    auto page = openHome();
    QTRY_VERIFY(loaded(*page));
    page->_showPeriodSelector();
    QTRY_VERIFY(topSheet<QWidget>("period_sheet"));
    // All time, then the rows in the order received.
    QCOMPARE(topSheet<QWidget>("period_sheet")->findChildren<QWidget*>("period_option").size(), 15);
    page->chooseEarningsPeriod("2025-10");
    QTRY_COMPARE(page->findChild<QLabel*>("home_earnings_period")->text(), QString("October 2025"));
  }

  // Opens the sheet for index 2, the one occupied section of the selected vehicle, so both the
  // section's own data and its load have values to show. The quantity is printed with two
  // decimals.
  void sectionDetails() {
    auto page = openHome();
    QTRY_VERIFY(loaded(*page));
    page->_showSectionDetails(2);
    QTRY_VERIFY(topSheet<QWidget>("section_details_sheet"));
    QCOMPARE(topSheet<QLabel>("section_title")->text(), QString("Rear compartment"));
    QCOMPARE(topSheet<QLabel>("section_quantity")->text(), QString("420.50"));
    QCOMPARE(topSheet<QLabel>("section_share")->text(), QString("25%"));
    QCOMPARE(topSheet<QLabel>("section_product")->text(), QString("Organic apples"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaHomePage)
#include "test_movexa_home_page.moc"
