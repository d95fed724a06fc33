// The driver's frame and its five tabs loaded against the stand-in's mutation mode: every JSON
// reply comes back in a wrong shape, seed after seed. Nothing may crash, hang the event loop or
// trip the sanitizers, and once the backend answers properly again the frame shows its data.
#include <QLabel>
#include <QTest>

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

TELLUMO_TEST_MAIN(TestMutatedDriverScreens)
#include "test_mutated_driver_screens.moc"
