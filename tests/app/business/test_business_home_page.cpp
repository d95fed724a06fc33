// The Home dashboard against the stand-in: the first load with its three picture forms, the
// ranges the period sheet sends, a rejected session, replies that keep the figures, a slow
// older load losing to a newer one, refreshes, and the chart sheet with its spans.
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QUrlQuery>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/business_home_page/business_home_page.h"
#include "modules/business/pages/business_home_page/chart_modal_content.h"
#include "modules/business/pages/business_home_page/period_selection_sheet.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_bar_chart.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_period_segmented.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Works on the raw query the server recorded. FullyDecoded turns percent escapes back into
// characters, so a timestamp whose colons were sent encoded still compares as plain text. A
// missing parameter gives an empty string, the same as an empty one.
QString homeQueryValue(const devserver::RecordedRequest& request, const char* name) {
  return QUrlQuery(QString::fromStdString(request.query))
      .queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// Searches all descendants by object name. A missing line gives an empty text, so a check for real
// text fails with a message instead of crashing on a null pointer.
QString homeTextOf(const QWidget* root, const char* name) {
  auto* line = root->findChild<QuillonTextLine*>(QString::fromLatin1(name));
  return line ? line->text() : QString();
}

template <typename T>
T* homeSheet() {
  // Takes the sheets in the order of the list and returns the first match. With two sheets of the
  // same type open it finds the earlier one, so the chart case reads its second sheet from
  // openSheets().last().
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) {
    if (auto* found = route->findChild<T*>()) return found;
  }
  // Null means "not open yet", which lets QTRY_VERIFY call this again until the sheet appears.
  return nullptr;
}

}  // namespace

// QTest runs init and cleanup around each of the cases, so every case owns its environment and
// window, and the load counters start anew with each page.
class TestBusinessHomePage final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void firstLoadShowsTheSellersFigures();
  void periodSheetSendsTheRange();
  void rejectedSessionRemovesTheTokenOnce();
  void unsuccessfulOrBrokenRepliesKeepTheFigures();
  void slowOlderLoadLosesToANewerOne();
  void refreshKeepsTheContentOnScreen();
  void chartSheetLoadsItsSpans();
  void chartSheetShowsNoDataOnFailures();

 private:
  BusinessHomePage* openHome();

  // Declared before the window, so if the object is destroyed with both still set, the window goes
  // first and its page never outlives the environment.
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestBusinessHomePage::init() {
  // A signed-in seller and a fresh window for every case.
  _env = std::make_unique<SellerEnvironment>();
}

void TestBusinessHomePage::cleanup() {
  // The page has to go while the environment it was opened in still exists.
  _window.reset();
  // The wait is static and belongs to the page class, not to one page, so the 300 that the chart
  // failure case sets would otherwise carry over into later cases.
  BusinessHomePage::setChartTimeoutForTesting(0);
  _env.reset();
}

// Returns once the first load is through. Cases that use it therefore count from 1: the next load
// that finishes makes loadsFinished() 2.
BusinessHomePage* TestBusinessHomePage::openHome() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new BusinessHomePage());
  // QTRY_COMPARE leaves its function with a plain return when it fails, which does not compile in
  // a function that returns a pointer. The lambda gives it a void function; after a failure the
  // page is still returned and the case goes on, marked as failed.
  [&] { QTRY_COMPARE(page->loadsFinished(), 1); }();
  return page;
}

void TestBusinessHomePage::firstLoadShowsTheSellersFigures() {
  // Created before the page, so that the messages of the first load are captured from the start.
  BusinessConsoleCapture console;
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new BusinessHomePage());
  // Only the first load replaces the page by the spinner.
  QVERIFY(page->isLoading());
  // Index 0 of the stack is the spinner and index 1 the content; the refresh and rejection cases
  // rely on the same numbers.
  QCOMPARE(page->findChild<QStackedWidget*>()->currentIndex(), 0);
  QTRY_COMPARE(page->loadsFinished(), 1);
  QVERIFY(!page->isLoading());
  QVERIFY(!page->isFirstLoad());

  QCOMPARE(page->count("total_orders"), 6);
  QCOMPARE(page->count("followers_count"), 3);
  QCOMPARE(page->count("total_views"), 627);
  // The expected text comes from the app's own formatter, so the check holds for whatever currency
  // format the settings use.
  QCOMPARE(homeTextOf(page, "revenue_amount"), AppSettings::instance().formatCurrency(880.75));
  QCOMPARE(homeTextOf(page, "home_handle"), QStringLiteral("@demo.seller"));
  QCOMPARE(homeTextOf(page, "period_label"), QStringLiteral("All Time"));

  // The three requests went together, the stats one without a range, each with the token.
  for (const char* path :
       {"/api/business/stats", "/api/business/followers", "/api/business/products/top"}) {
    const auto requests = _env->requestsTo(path);
    // Checked before requests[0] is read: a failed QCOMPARE leaves the case, so the index below
    // cannot run past an empty list.
    QCOMPARE(requests.size(), std::size_t(1));
    QVERIFY(requests[0].authorization);
    QCOMPARE(QString::fromStdString(requests[0].query), QString());
  }

  // A PNG data URI and a bare JPEG show their pictures; a text that is no Base64 the box.
  const auto rows = page->findChildren<QWidget*>(QStringLiteral("top_product_row"));
  // The count guards rows[2] further down. Titles and states are gathered in the same pass, so
  // each state belongs to the title at the same position.
  QCOMPARE(rows.size(), 3);
  QStringList titles;
  QList<NetworkImageView::State> states;
  for (QWidget* row : rows) {
    titles << homeTextOf(row, "product_title");
    states << row->findChild<NetworkImageView*>()->state();
  }
  QCOMPARE(titles, (QStringList{"Honeycrisp Apples", "Williams Pears", "Orchard Cider Vinegar"}));
  QCOMPARE(states, (QList<NetworkImageView::State>{NetworkImageView::State::Loaded,
                                                   NetworkImageView::State::Loaded,
                                                   NetworkImageView::State::Empty}));
  QVERIFY(rows[2]->findChild<NetworkImageView*>()->fallback()->isVisible());
  QCOMPARE(homeTextOf(rows[0], "product_views"), QStringLiteral("342"));

  QVERIFY(BusinessConsoleCapture::contains("📊 Loading dashboard data for period: all-time..."));
  QVERIFY(BusinessConsoleCapture::contains("📊 Stats response: 200"));
  QVERIFY(BusinessConsoleCapture::contains("👥 Followers count updated: 3"));
  QVERIFY(BusinessConsoleCapture::contains("🏆 Loaded 3 top products"));
  // No captured line may hold the session token. The checks above have already shown that there
  // are lines to look through. A failure prints the first 80 characters of the line.
  for (const QString& line : BusinessConsoleCapture::lines()) {
    QVERIFY2(!line.contains(_env->token), qPrintable(line.left(80)));
  }
}

void TestBusinessHomePage::periodSheetSendsTheRange() {
  // Set before the page opens. In January the last month lies in the previous year, and the odd
  // time of day with 123 ms would show in the range if it were carried over.
  Clock::setNow(QDateTime(QDate(2025, 1, 15), QTime(10, 30, 45, 123)));
  BusinessHomePage* page = openHome();
  // Drops the requests of the first load, so that the single stats request found below is the one
  // with the range.
  _env->server.server().clearRecordedRequests();
  auto* chip = page->findChild<QuillonCard*>(QStringLiteral("period_chip"));
  QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
  PeriodSelectionSheet* sheet = nullptr;
  // The macro evaluates the assignment anew on each poll, so the pointer is set as soon as the
  // sheet exists.
  QTRY_VERIFY((sheet = homeSheet<PeriodSelectionSheet>()));
  // The selected period is marked blue.
  QCOMPARE(sheet->option("all-time")->titleColor(),
           QColor::fromRgba(PeriodSelectionSheet::kSelectedBlue));
  QuillonListTile* lastMonth = sheet->option("last-month");
  QTest::mouseClick(lastMonth, Qt::LeftButton, {}, lastMonth->rect().center());
  // One for the first load, one for the chosen period.
  QTRY_COMPARE(page->loadsFinished(), 2);
  QCOMPARE(page->selectedPeriod(), QStringLiteral("last-month"));
  QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());

  const auto stats = _env->requestsTo("/api/business/stats");
  QCOMPARE(stats.size(), std::size_t(1));
  // From 15 January 2025 both month and year step back: the range is 1 to 31 December 2024. The
  // end stops at second 59 with zero milliseconds.
  QCOMPARE(homeQueryValue(stats[0], "startDate"), QStringLiteral("2024-12-01T00:00:00.000"));
  QCOMPARE(homeQueryValue(stats[0], "endDate"), QStringLiteral("2024-12-31T23:59:59.000"));
  // The other two carry no period.
  QCOMPARE(_env->requestsTo("/api/business/followers")[0].query, std::string());
  // December 2024 holds none of the seller's orders (they are days old).
  QCOMPARE(page->count("total_orders"), 0);
  QCOMPARE(homeTextOf(page, "period_label"), QStringLiteral("Last Month"));
}

void TestBusinessHomePage::rejectedSessionRemovesTheTokenOnce() {
  BusinessHomePage* page = openHome();
  // Taken before the rejected load, to be compared with what the page holds after it.
  const double revenue = page->totalRevenue();
  // Only top products refuse; the stats of the new period would differ, but nothing applies.
  Clock::setNow(QDateTime(QDate(2001, 6, 15), QTime(12, 0)));
  _env->server.server().setFault("/api/business/products/top", devserver::Fault{.status = 403});
  page->selectPeriod(QStringLiteral("this-month"));
  QTRY_COMPARE(page->loadsFinished(), 2);
  QCOMPARE(page->totalRevenue(), revenue);
  // June 2001 holds no orders, so a stats reply that was applied would show 0 here instead of 6.
  QCOMPARE(page->count("total_orders"), 6);
  QCOMPARE(int(page->figures().topProducts.size()), 3);
  QVERIFY(!_env->plugins.secureStorage().count(QStringLiteral("auth_token")));
  QCOMPARE(currentBannerText(), QStringLiteral("Session Expired Please Sign In Again"));
  const auto removals =
      std::count_if(_env->plugins.calls().begin(), _env->plugins.calls().end(),
                    [](const FakePluginHost::Call& call) { return call.method == "delete"; });
  // Three requests went out in this load, yet the stored token is deleted by a single plugin call.
  QCOMPARE(int(removals), 1);
  // The page stays where it is, with its content.
  QVERIFY(page->isVisible());
  QCOMPARE(page->findChild<QStackedWidget*>()->currentIndex(), 1);
}

void TestBusinessHomePage::unsuccessfulOrBrokenRepliesKeepTheFigures() {
  BusinessHomePage* page = openHome();
  Clock::setNow(QDateTime(QDate(2001, 6, 15), QTime(12, 0)));
  page->selectPeriod(QStringLiteral("this-month"));  // a month without orders
  QTRY_COMPARE(page->loadsFinished(), 2);
  // The 0 is the starting point for the next step: a reply for all time that was applied would
  // turn it into 6.
  QCOMPARE(page->count("total_orders"), 0);

  // A 200 whose success is false: the stats stay, the other replies apply.
  _env->server.server().setFault("/api/business/stats",
                                 devserver::Fault{.status = 200, .times = 1});
  page->selectPeriod(QStringLiteral("all-time"));
  QTRY_COMPARE(page->loadsFinished(), 3);
  // Still the 0 of June 2001, although all time was asked for.
  QCOMPARE(page->count("total_orders"), 0);
  QCOMPARE(page->count("followers_count"), 3);

  // Half a body, then no server at all: what is shown stays, zeros never replace it.
  page->selectPeriod(QStringLiteral("all-time"));
  QTRY_COMPARE(page->loadsFinished(), 4);
  // The fault was good for one request, so this load gets real stats. The 6 is now what the two
  // failures below must not turn into 0.
  QCOMPARE(page->count("total_orders"), 6);
  _env->server.server().setFault("/api/business/followers",
                                 devserver::Fault{.truncateBody = true, .times = 1});
  page->selectPeriod(QStringLiteral("this-month"));
  QTRY_COMPARE(page->loadsFinished(), 5);
  // The stats reply for June 2001 says 0 orders and is whole, but the broken followers body keeps
  // the entire load from applying.
  QCOMPARE(page->count("total_orders"), 6);
  ApiConfig::setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:9"));
  page->selectPeriod(QStringLiteral("this-month"));
  QTRY_COMPARE(page->loadsFinished(), 6);
  QCOMPARE(page->count("total_orders"), 6);
  QCOMPARE(page->totalRevenue(), 880.75);
  // Neither failure shows a banner, unlike the rejected session.
  QCOMPARE(currentBannerText(), QString());
}

void TestBusinessHomePage::slowOlderLoadLosesToANewerOne() {
  BusinessHomePage* page = openHome();
  Clock::setNow(QDateTime(QDate(2001, 6, 15), QTime(12, 0)));
  // The older load asks for all time, slowly; the newer one for a month without orders.
  _env->server.server().setFault("/api/business/stats",
                                 devserver::Fault{.delayMs = 600, .times = 1});
  // The older load has to be asked for first: the delay covers one stats request and is meant for
  // this one. Nothing waits between the two calls, so both loads are under way together.
  page->selectPeriod(QStringLiteral("all-time"));
  page->selectPeriod(QStringLiteral("this-month"));
  // The first load and the newer one. The older is still waiting for its stats.
  QTRY_COMPARE(page->loadsFinished(), 2);
  QCOMPARE(page->count("total_orders"), 0);
  // The slow reply arrives and is dropped.
  QTRY_COMPARE_WITH_TIMEOUT(page->loadsDropped(), 1, 3000);
  // A dropped load is counted apart and does not raise the number of finished ones.
  QCOMPARE(page->loadsFinished(), 2);
  // All time would bring 6 orders, so the 0 shows that the late reply changed nothing.
  QCOMPARE(page->count("total_orders"), 0);
  QCOMPARE(page->selectedPeriod(), QStringLiteral("this-month"));
}

void TestBusinessHomePage::refreshKeepsTheContentOnScreen() {
  BusinessHomePage* page = openHome();
  auto* stack = page->findChild<QStackedWidget*>();
  _env->server.server().setFault("/api/business/stats",
                                 devserver::Fault{.delayMs = 200, .times = 1});
  // A QCoro task starts running when it is called, so the load is already under way in the checks
  // that follow. The 200 ms delay keeps it from ending before them.
  QCoro::Task<void> refresh = page->_loadDashboardData();
  // False although a load is running: the flag goes with the spinner of the first load, not with a
  // refresh.
  QVERIFY(!page->isLoading());
  QCOMPARE(stack->currentIndex(), 1);
  QVERIFY(waitForTask(std::move(refresh)));
  QCOMPARE(page->loadsFinished(), 2);
  QCOMPARE(stack->currentIndex(), 1);

  // A pull of 100 px past the top runs the same load.
  QWidget* viewport = page->scrollArea()->viewport();
  // The pull starts at y = 20 and ends at 120, which makes the 100 px. The steps in between give
  // the page a drag to follow rather than one jump.
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
  for (const int y : {50, 80, 120}) {
    // A move changes no button, hence NoButton, but the left one is stated as held; that is what
    // makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, y), viewport->mapToGlobal(QPointF(200, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 120));
  // The first load, the direct call and the pull.
  QTRY_COMPARE(page->loadsFinished(), 3);
  QCOMPARE(stack->currentIndex(), 1);
}

void TestBusinessHomePage::chartSheetLoadsItsSpans() {
  BusinessHomePage* page = openHome();
  QTRY_COMPARE(page->chartPeriodLabel(), QStringLiteral("7 Days"));
  auto* views = page->findChild<QuillonListTile*>(QStringLiteral("stat_row_total_views"));
  QTest::mouseClick(views, Qt::LeftButton, {}, views->rect().center());
  ChartModalContent* sheet = nullptr;
  QTRY_VERIFY((sheet = homeSheet<ChartModalContent>()));
  QVERIFY(sheet->isLoading());
  QVERIFY(!sheet->changeView()->isVisible());
  QTRY_VERIFY(!sheet->isLoading());
  QCOMPARE(homeTextOf(sheet, "chart_title"), QStringLiteral("PRODUCT VIEWS"));
  // The figure is the total from the row that was clicked, not the sum of the points below, which
  // is 361.
  QCOMPARE(homeTextOf(sheet, "chart_value"), QStringLiteral("627"));
  QCOMPARE(homeTextOf(sheet, "chart_span"), QStringLiteral("7 Days"));
  QCOMPARE(sheet->values(), (std::vector<double>{41, 38, 52, 47, 60, 55, 68}));
  // chartArea() is compared as a plain widget, so the chart pointer is cast: QCOMPARE wants the
  // same type on both sides.
  QCOMPARE(sheet->chartArea(), static_cast<QWidget*>(sheet->chart()));
  QVERIFY(sheet->chart()->options().highlightLast);
  QVERIFY(sheet->isRising());
  // From the first point to the last: (68 - 41) / 41 = 0.6585, shown with one decimal.
  QCOMPARE(sheet->changeText(), QStringLiteral("65.9%"));
  const auto chartRequests = _env->requestsTo("/api/business/analytics/chart");
  // The latest request is the one this sheet sent, whatever was asked before it.
  QCOMPARE(homeQueryValue(chartRequests.back(), "metric"), QStringLiteral("views"));
  QCOMPARE(homeQueryValue(chartRequests.back(), "period"), QStringLiteral("7d"));
  QVERIFY(chartRequests.back().authorization);

  // A span: the Home page keeps it for the next sheet, of any metric.
  QuillonPeriodSegmented* spans = sheet->selector();
  QCOMPARE(spans->options().options,
           (QStringList{"24 Hours", "7 Days", "1 Month", "6 Months", "1 Year"}));
  // Cells count from 0, so cell 3 is "6 Months".
  QTest::mouseClick(spans, Qt::LeftButton, {}, spans->cellRect(3).center().toPoint());
  QTRY_COMPARE(sheet->values(), (std::vector<double>{120, 148, 133, 171, 190, 214}));
  QCOMPARE(page->chartPeriodLabel(), QStringLiteral("6 Months"));
  QCOMPARE(homeQueryValue(_env->requestsTo("/api/business/analytics/chart").back(), "period"),
           QStringLiteral("6m"));
  // The same span again fetches again.
  const std::size_t asked = _env->requestsTo("/api/business/analytics/chart").size();
  QTest::mouseClick(spans, Qt::LeftButton, {}, spans->cellRect(3).center().toPoint());
  QTRY_COMPARE(_env->requestsTo("/api/business/analytics/chart").size(), asked + 1);

  auto* orders = page->findChild<QuillonListTile*>(QStringLiteral("stat_row_total_orders"));
  QTest::mouseClick(orders, Qt::LeftButton, {}, orders->rect().center());
  // The first chart sheet stays open and the second joins it.
  QTRY_COMPARE(int(SideSheetRoute::openSheets().size()), 2);
  ChartModalContent* second = SideSheetRoute::openSheets().last()->findChild<ChartModalContent*>();
  QVERIFY(second);
  // The new sheet never had a span chosen in it; it takes the one the page kept from the first
  // sheet.
  QCOMPARE(second->period(), QStringLiteral("6 Months"));
  QTRY_VERIFY(!second->isLoading());
  QCOMPARE(homeQueryValue(_env->requestsTo("/api/business/analytics/chart").back(), "metric"),
           QStringLiteral("orders"));
  // 8 to 17 orders: rising by 112.5 %.
  QCOMPARE(second->changeText(), QStringLiteral("112.5%"));
}

void TestBusinessHomePage::chartSheetShowsNoDataOnFailures() {
  BusinessHomePage* page = openHome();
  // Set after the first load and before the sheet opens. It has to be shorter than the 1500 ms
  // delay used below.
  BusinessHomePage::setChartTimeoutForTesting(300);
  // `data` an object instead of a list.
  _env->server.server().setFault(
      "/api/business/analytics/chart",
      devserver::Fault{.status = 200, .replaceBody = R"({"success":true,"data":{}})", .times = 1});
  page->_showChartModal(QStringLiteral("Orders"), 6, true);
  ChartModalContent* sheet = nullptr;
  QTRY_VERIFY((sheet = homeSheet<ChartModalContent>()));
  QTRY_VERIFY(!sheet->isLoading());
  // An object in place of the list counts as no series at all, so the empty view takes the place
  // of the chart.
  QCOMPARE(sheet->chartArea(), sheet->noDataView());
  QCOMPARE(sheet->changeText(), QStringLiteral("0.0%"));
  // No change counts as rising, so an empty chart shows 0.0% as a rise.
  QVERIFY(sheet->isRising());

  // No answer within the wait: no data too, and the sheet stays open.
  _env->server.server().setFault("/api/business/analytics/chart",
                                 devserver::Fault{.delayMs = 1500, .times = 1});
  sheet->choose(QStringLiteral("1 Year"));
  QVERIFY(sheet->isLoading());
  // The limit of 1200 ms is below the delay of 1500, so loading can only end in time through the
  // 300 ms wait, not through the late answer.
  QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 1200);
  QCOMPARE(sheet->chartArea(), sheet->noDataView());
  QCOMPARE(int(SideSheetRoute::openSheets().size()), 1);

  // A label of no current language asks for 7 days and marks no span.
  sheet->choose(QStringLiteral("6 Monate"));
  QTRY_VERIFY(!sheet->isLoading());
  QCOMPARE(homeQueryValue(_env->requestsTo("/api/business/analytics/chart").back(), "period"),
           QStringLiteral("7d"));
  // The faults were used up, so this is a real answer: seven daily order counts that add up to 6,
  // the number of total orders.
  QCOMPARE(sheet->values(), (std::vector<double>{1, 0, 2, 1, 0, 1, 1}));
}

// The include below is needed because the Q_OBJECT class is defined in a source file: its moc
// output has to be compiled together with it.
TELLUMO_TEST_MAIN(TestBusinessHomePage)
#include "test_business_home_page.moc"
