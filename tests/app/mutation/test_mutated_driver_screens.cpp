// The driver's frame and its five tabs loaded against the stand-in's mutation mode: every JSON
// reply comes back in a wrong shape, seed after seed. Nothing may crash, hang the event loop or
// trip the sanitizers, and once the backend answers properly again the frame shows its data.
#include <QLabel>
#include <QTest>

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "movexa_test_support.h"
#include "screen_soak.h"
#include "shared/utils/clock.h"
#include "support/test_main.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

class TestMutatedDriverScreens final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void everyTabTakesWrongShapes();
  void accountSheetsTakeWrongShapes();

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

TELLUMO_TEST_MAIN(TestMutatedDriverScreens)
#include "test_mutated_driver_screens.moc"
