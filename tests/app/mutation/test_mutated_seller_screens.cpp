// The seller's shell and its five pages loaded against the stand-in's mutation mode: every JSON
// reply comes back in a wrong shape, seed after seed. Nothing may crash, hang the event loop or
// trip the sanitizers, and once the backend answers properly again the pages show its data.
#include <QLabel>
#include <QTest>

#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_home_page/business_home_page.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/main_navigation/sidebar_widgets.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/products_page/products_page.h"
#include "screen_soak.h"
#include "shared/widgets/quillon_text_line.h"
#include "support/test_main.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// The Home page on screen shows the revenue of the stand-in's figures.
bool showsFixtureRevenue(QWidget* root) {
  const QString expected = AppSettings::instance().formatCurrency(880.75);
  for (auto* line : root->findChildren<QuillonTextLine*>(QStringLiteral("revenue_amount"))) {
    if (line->isVisibleTo(root) && line->text() == expected) return true;
  }
  return false;
}

}  // namespace

class TestMutatedSellerScreens final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void everyPageTakesWrongShapes();
  void ordersAndTheirDetailsTakeWrongShapes();
  void aFailedReloadShowsWhatEachPageSays_data();
  void aFailedReloadShowsWhatEachPageSays();

 private:
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestMutatedSellerScreens::cleanup() {
  // The window first: its panel hands back every open sheet.
  _window.reset();
  _env.reset();
}

void TestMutatedSellerScreens::everyPageTakesWrongShapes() {
  _env = std::make_unique<SellerEnvironment>();
  devserver::DevServer& server = _env->server.server();
  _window = std::make_unique<BusinessWindow>();
  auto* shell = _window->host(new MainNavigationPage());
  QTRY_VERIFY_WITH_TIMEOUT(!shell->isUserDataLoading(), 20000);
  // The Home page's revenue from the stand-in's figures.
  QTRY_VERIFY_WITH_TIMEOUT(showsFixtureRevenue(shell), 20000);
  QCOMPARE(shell->sidebarView()->profile()->business(), QStringLiteral("Lindqvist Orchard Goods"));

  EventLoopWatch watch;
  for (const std::uint64_t seed : screenSeeds()) {
    server.setMutation(seed);
    const std::uint64_t before = server.mutatedReplyCount();
    for (int page = 0; page < 5; ++page) {
      shell->_onBottomNavTapped(page);
      settle(server);
      QVERIFY2(watch.longestStallMs() < kLongestStallMs,
               qPrintable(QStringLiteral("seed %1, page %2: the event loop stood still for %3 ms")
                              .arg(seed)
                              .arg(page)
                              .arg(watch.longestStallMs())));
    }
    // The pages did ask the backend, and got wrong shapes back.
    QVERIFY2(server.mutatedReplyCount() > before + 5, qPrintable(QString::number(seed)));
  }

  // A proper backend again: a page built afresh shows the seller's figures.
  server.setMutation(std::nullopt);
  shell->_onBottomNavTapped(1);
  shell->_onBottomNavTapped(0);
  QTRY_VERIFY_WITH_TIMEOUT(showsFixtureRevenue(shell), 20000);
}

void TestMutatedSellerScreens::ordersAndTheirDetailsTakeWrongShapes() {
  _env = std::make_unique<SellerEnvironment>();
  devserver::DevServer& server = _env->server.server();
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new OrdersPage());
  QTRY_COMPARE_WITH_TIMEOUT(page->loadsFinished(), 1, 20000);
  const std::size_t loaded = page->orders().size();
  QVERIFY(loaded > 3);

  EventLoopWatch watch;
  for (const std::uint64_t seed : screenSeeds()) {
    server.setMutation(seed);
    // The list loaded again, then the first orders it holds opened one after the other: each
    // sheet asks for the driver's acceptance and position of its order.
    (void)waitForTask(page->_loadOrders());
    for (int i = 0; i < std::min<int>(3, int(page->orders().size())); ++i) {
      page->openOrder(i);
      settle(server);
      for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) sheet->closeWith(nullptr);
      settle(server);
    }
    QVERIFY2(watch.longestStallMs() < kLongestStallMs,
             qPrintable(QStringLiteral("seed %1: the event loop stood still for %2 ms")
                            .arg(seed)
                            .arg(watch.longestStallMs())));
  }

  // A proper backend again: the list holds the stand-in's orders.
  server.setMutation(std::nullopt);
  (void)waitForTask(page->_loadOrders());
  QCOMPARE(page->orders().size(), loaded);
}

namespace {

// The page's own reload: what pulling it to refresh (or choosing a period) runs.
QCoro::Task<void> reloadPage(QWidget* page) {
  if (auto* home = qobject_cast<BusinessHomePage*>(page)) return home->_loadDashboardData();
  if (auto* products = qobject_cast<ProductsPage*>(page)) return products->_loadProducts();
  if (auto* orders = qobject_cast<OrdersPage*>(page)) return orders->_loadOrders();
  if (auto* messenger = qobject_cast<MessengerPage*>(page)) return messenger->_loadMessages();
  return qobject_cast<BusinessAccountPage*>(page)->_refreshData();
}

QWidget* shownPage(QWidget* shell) {
  for (QWidget* w : shell->findChildren<QWidget*>()) {
    if ((qobject_cast<BusinessHomePage*>(w) || qobject_cast<ProductsPage*>(w) ||
         qobject_cast<OrdersPage*>(w) || qobject_cast<MessengerPage*>(w) ||
         qobject_cast<BusinessAccountPage*>(w)) &&
        w->isVisibleTo(shell)) {
      return w;
    }
  }
  return nullptr;
}

}  // namespace

void TestMutatedSellerScreens::aFailedReloadShowsWhatEachPageSays_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<int>("status");
  // Texts of the stand-in's records the page shows after its first load and keeps.
  QTest::addColumn<QStringList>("kept");
  // The banner the failed reload shows; empty for a page that fails silently.
  QTest::addColumn<QString>("banner");
  QTest::newRow("home, server error") << 0 << 500 << QStringList{"$880.75", "Williams Pears"} << "";
  QTest::newRow("home, session refused") << 0 << 401 << QStringList{"$880.75", "Williams Pears"}
                                         << "Session Expired Please Sign In Again";
  QTest::newRow("products") << 1 << 500 << QStringList{"Apple Juice", "Stock: 48"}
                            << "Failed to load";
  QTest::newRow("orders") << 2 << 500 << QStringList{"#1052", "@greengrocer.anna"} << "";
  QTest::newRow("messenger") << 3 << 500
                             << QStringList{"The pears arrived, thank you!", "cafe.solsidan"} << "";
  QTest::newRow("account") << 4 << 500
                           << QStringList{"Skåne Harvest Collective",
                                          "Fruktvägen 12, 268 31 Svalöv, Sweden"}
                           << "Earnings could not be loaded. Please refresh.";
}

// Each page loaded once from the proper stand-in, then reloaded while every route fails: it
// keeps what it showed and says what its failure says. Then reloaded against wrong shapes:
// it settles into a view (no spinner left turning), and shows the records again once the
// backend answers properly.
void TestMutatedSellerScreens::aFailedReloadShowsWhatEachPageSays() {
  QFETCH(int, page);
  QFETCH(int, status);
  QFETCH(QStringList, kept);
  QFETCH(QString, banner);
  _env = std::make_unique<SellerEnvironment>();
  devserver::DevServer& server = _env->server.server();
  _window = std::make_unique<BusinessWindow>();
  auto* shell = _window->host(new MainNavigationPage());
  QTRY_VERIFY_WITH_TIMEOUT(!shell->isUserDataLoading(), 20000);
  shell->_onBottomNavTapped(page);
  QWidget* target = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((target = shownPage(shell)) != nullptr, 5000);
  const QStringList before = settledTexts(target);
  for (const QString& text : kept) QVERIFY2(before.contains(text), qPrintable(text));

  TopNotification::resetForTesting();
  server.setFault(devserver::kEveryRoute, devserver::Fault{.status = status});
  (void)waitForTask(reloadPage(target));
  const QStringList after = settledTexts(target);
  for (const QString& text : kept) QVERIFY2(after.contains(text), qPrintable(text));
  QCOMPARE(TopNotification::latestMessageForTesting(), banner);
  server.clearFaults();

  if (status == 401) return;
  EventLoopWatch watch;
  for (const std::uint64_t seed : reloadSeeds()) {
    server.setMutation(seed);
    (void)waitForTask(reloadPage(target));
    (void)settledTexts(target);
    QVERIFY2(!spinnerShown(target), qPrintable(QString::number(seed)));
    QVERIFY2(watch.longestStallMs() < kLongestStallMs, qPrintable(QString::number(seed)));
  }
  server.setMutation(std::nullopt);
  (void)waitForTask(reloadPage(target));
  const QStringList again = settledTexts(target);
  for (const QString& text : kept) QVERIFY2(again.contains(text), qPrintable(text));
}

TELLUMO_TEST_MAIN(TestMutatedSellerScreens)
#include "test_mutated_seller_screens.moc"
