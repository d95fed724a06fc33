// The driver's frame and its five tabs loaded against the stand-in's mutation mode: every JSON
// reply comes back in a wrong shape, seed after seed. Nothing may crash, hang the event loop or
// trip the sanitizers, and once the backend answers properly again the frame shows its data.
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "movexa_test_support.h"
#include "screen_soak.h"
#include "shared/utils/clock.h"
#include "support/test_main.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

class TestMutatedDriverScreens final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void everyTabTakesWrongShapes();
  void accountSheetsTakeWrongShapes();
  void aFailedReloadShowsWhatEachTabSays_data();
  void aFailedReloadShowsWhatEachTabSays();

 private:
  std::unique_ptr<DriverEnvironment> _env;
};

void TestMutatedDriverScreens::cleanup() {
  app::Clock::reset();
  _env.reset();
}

void TestMutatedDriverScreens::everyTabTakesWrongShapes() {
  _env = std::make_unique<DriverEnvironment>();
  // Pings at their own pace would keep the stand-in from ever going quiet.
  app::setDriverLocationTimingForTesting(3600000, 300, 2000);
  app::mapsBottomSwipeDirectionNotifier().setValue(0);
  app::bottomSheetOpenNotifier().setValue(false);
  app::activeOrderNotifier().setValue(std::nullopt);
  app::navigationModalOpenNotifier().setValue(false);
  _env->signIn();
  _env->queuePositions();
  devserver::DevServer& server = _env->server.server();

  auto frame = std::make_unique<app::MovexaMainPage>();
  frame->resize(1400, 900);
  frame->show();
  QTRY_VERIFY_WITH_TIMEOUT(frame->userData().has_value(), 20000);

  EventLoopWatch watch;
  for (const std::uint64_t seed : screenSeeds()) {
    server.setMutation(seed);
    const std::uint64_t before = server.mutatedReplyCount();
    // Home and Orders stay once made; the user data is read again as the frame does on refresh.
    (void)waitForTask(frame->_loadUserData());
    for (int tab = 0; tab < kMovexaTabCount; ++tab) {
      frame->_navigateToPage(tab);
      settle(server);
      QVERIFY2(watch.longestStallMs() < kLongestStallMs,
               qPrintable(QStringLiteral("seed %1, tab %2: the event loop stood still for %3 ms")
                              .arg(seed)
                              .arg(tab)
                              .arg(watch.longestStallMs())));
    }
    // The pages did ask the backend, and got wrong shapes back.
    QVERIFY2(server.mutatedReplyCount() > before + 5, qPrintable(QString::number(seed)));
  }

  // A proper backend again: the profile reads back the driver's own record.
  server.setMutation(std::nullopt);
  (void)waitForTask(frame->_loadUserData());
  QTRY_VERIFY_WITH_TIMEOUT(frame->userData().has_value(), 20000);
  QCOMPARE((*frame->userData()).value("username", Json()), Json("demo.driver"));
  frame.reset();
}

void TestMutatedDriverScreens::accountSheetsTakeWrongShapes() {
  _env = std::make_unique<DriverEnvironment>();
  app::setDriverLocationTimingForTesting(3600000, 300, 2000);
  app::MovexaAccountPage::setEntranceDurationForTesting(0);
  app::bottomSheetOpenNotifier().setValue(false);
  app::hideDockNotifier().setValue(false);
  _env->signIn();
  devserver::DevServer& server = _env->server.server();
  auto page = std::make_unique<app::MovexaAccountPage>();
  page->resize(1000, 900);
  page->show();
  settle(server);
  QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->isLoadingReviews(), 20000);
  const std::size_t reviews = page->reviews().size();
  QVERIFY(reviews > 0);

  EventLoopWatch watch;
  for (const std::uint64_t seed : screenSeeds()) {
    server.setMutation(seed);
    // The account read again, then the sheets that load records of their own.
    (void)waitForTask(page->_loadUserData());
    (void)waitForTask(page->_loadReviews());
    (void)waitForTask(page->_loadUserGroups());
    for (int sheet = 0; sheet < 3; ++sheet) {
      QCoro::Task<void> shown = sheet == 0   ? page->_showReviewsModal()
                                : sheet == 1 ? page->_showSettingsModal()
                                             : page->_showProfileEditModal();
      settle(server);
      for (SideSheetRoute* route : SideSheetRoute::openSheets()) route->closeWith(nullptr);
      (void)waitForTask(std::move(shown));
      settle(server);
    }
    QVERIFY2(watch.longestStallMs() < kLongestStallMs,
             qPrintable(QStringLiteral("seed %1: the event loop stood still for %2 ms")
                            .arg(seed)
                            .arg(watch.longestStallMs())));
  }

  // A proper backend again: the reviews read back.
  server.setMutation(std::nullopt);
  (void)waitForTask(page->_loadReviews());
  QCOMPARE(page->reviews().size(), reviews);
  page.reset();
}

namespace {

// The tab's own reload: what pulling it to refresh runs.
QCoro::Task<void> reloadTab(QWidget* tab) {
  if (auto* home = qobject_cast<app::MovexaHomePage*>(tab)) return home->_refreshAllData();
  if (auto* orders = qobject_cast<app::MovexaOrdersPage*>(tab))
    return orders->_loadAcceptedOrders();
  if (auto* messages = qobject_cast<app::MovexaMessagesPage*>(tab)) return messages->_refreshData();
  return qobject_cast<app::MovexaAccountPage*>(tab)->_refreshAllData();
}

QWidget* shownTab(QWidget* frame) {
  for (QWidget* w : frame->findChildren<QWidget*>()) {
    if ((qobject_cast<app::MovexaHomePage*>(w) || qobject_cast<app::MovexaMapsPage*>(w) ||
         qobject_cast<app::MovexaOrdersPage*>(w) || qobject_cast<app::MovexaMessagesPage*>(w) ||
         qobject_cast<app::MovexaAccountPage*>(w)) &&
        w->isVisibleTo(frame)) {
      return w;
    }
  }
  return nullptr;
}

}  // namespace

void TestMutatedDriverScreens::aFailedReloadShowsWhatEachTabSays_data() {
  QTest::addColumn<int>("tab");
  // Texts of the stand-in's records the tab shows after its first load and keeps.
  QTest::addColumn<QStringList>("kept");
  // Texts the failure replaces or empties by the tab's own rules, and what it shows instead.
  QTest::addColumn<QStringList>("gone");
  QTest::addColumn<QStringList>("failure");
  QTest::addColumn<QString>("banner");
  // The statistics read zeros and say so; the vehicle stays.
  QTest::newRow("home") << 0 << QStringList{"2022 Mercedes-Benz Sprinter 316 CDI", "NL-84-TX"}
                        << QStringList{"$21,783.50"} << QStringList{"$0.00"}
                        << "Failed To Load Delivery Statistics";
  // The map draws its records; the lists it holds are read instead (below).
  QTest::newRow("map") << 1 << QStringList{} << QStringList{} << QStringList{} << "";
  QTest::newRow("orders") << 2 << QStringList{} << QStringList{"Order #7001", "Kaas Kamer"}
                          << QStringList{"Error Loading Orders"} << "";
  // The conversations go, the groups and the assistant stay.
  QTest::newRow("messages") << 3 << QStringList{"Night Riders", "NuboAI"}
                            << QStringList{"Hi, will you arrive before noon?"} << QStringList{}
                            << "";
  // The profile stays; the reviews section says there are none, as its failure does.
  QTest::newRow("account") << 4 << QStringList{"Jonas Berger", "Prinsengracht 263"}
                           << QStringList{"3 reviews"} << QStringList{"No reviews yet"} << "";
}

// Each tab loaded once from the proper stand-in, then reloaded while every route fails: it
// keeps what its rules keep and shows its failure. Then reloaded against wrong shapes: it
// settles into a view (no spinner left turning), and shows the records again once the
// backend answers properly.
void TestMutatedDriverScreens::aFailedReloadShowsWhatEachTabSays() {
  QFETCH(int, tab);
  QFETCH(QStringList, kept);
  QFETCH(QStringList, gone);
  QFETCH(QStringList, failure);
  QFETCH(QString, banner);
  _env = std::make_unique<DriverEnvironment>();
  app::setDriverLocationTimingForTesting(3600000, 300, 2000);
  app::MovexaAccountPage::setEntranceDurationForTesting(0);
  // The map's own refresh of its auctions is what fails there.
  app::MovexaMapsPage::setTimingForTesting(1000, 0);
  app::mapsBottomSwipeDirectionNotifier().setValue(0);
  app::bottomSheetOpenNotifier().setValue(false);
  app::hideDockNotifier().setValue(false);
  app::activeOrderNotifier().setValue(std::nullopt);
  app::navigationModalOpenNotifier().setValue(false);
  _env->signIn();
  _env->queuePositions();
  devserver::DevServer& server = _env->server.server();
  auto frame = std::make_unique<app::MovexaMainPage>();
  frame->resize(1400, 900);
  frame->show();
  QTRY_VERIFY_WITH_TIMEOUT(frame->userData().has_value(), 20000);
  frame->_navigateToPage(tab);
  QWidget* page = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((page = shownTab(frame.get())) != nullptr, 5000);
  auto* map = qobject_cast<app::MovexaMapsPage*>(page);
  const QStringList before = settledTexts(page);
  for (const QString& text : kept + gone) QVERIFY2(before.contains(text), qPrintable(text));
  const std::size_t orders = map ? map->filteredOrders().size() : 0;
  if (map) {
    QVERIFY(orders > 0);
    QVERIFY(!map->auctions().empty());
  }

  app::TopNotification::resetForTesting();
  server.setFault(devserver::kEveryRoute, devserver::Fault{.status = 500});
  if (map) {
    QSignalSpy loads(map, &app::MovexaMapsPage::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(loads.contains(QVariantList{QStringLiteral("auctions")}), 10000);
  } else {
    (void)waitForTask(reloadTab(page));
  }
  const QStringList after = settledTexts(page);
  for (const QString& text : kept + failure) QVERIFY2(after.contains(text), qPrintable(text));
  for (const QString& text : gone) QVERIFY2(!after.contains(text), qPrintable(text));
  if (map) {
    // The open orders stay on the map; a failed auctions refresh empties that list.
    QCOMPARE(map->filteredOrders().size(), orders);
    QVERIFY(map->auctions().empty());
  }
  QCOMPARE(app::TopNotification::latestMessageForTesting(), banner);
  server.clearFaults();

  if (!map) {
    EventLoopWatch watch;
    for (const std::uint64_t seed : reloadSeeds()) {
      server.setMutation(seed);
      (void)waitForTask(reloadTab(page));
      (void)settledTexts(page);
      QVERIFY2(!spinnerShown(page), qPrintable(QString::number(seed)));
      QVERIFY2(watch.longestStallMs() < kLongestStallMs, qPrintable(QString::number(seed)));
    }
    server.setMutation(std::nullopt);
    (void)waitForTask(reloadTab(page));
    const QStringList again = settledTexts(page);
    for (const QString& text : kept + gone) QVERIFY2(again.contains(text), qPrintable(text));
  }
  frame.reset();
  app::MovexaMapsPage::setTimingForTesting(0, 200);
}

TELLUMO_TEST_MAIN(TestMutatedDriverScreens)
#include "test_mutated_driver_screens.moc"
