// The seller's shell and its five pages loaded against the stand-in's mutation mode: every JSON
// reply comes back in a wrong shape, seed after seed. Nothing may crash, hang the event loop or
// trip the sanitizers, and once the backend answers properly again the pages show its data.
#include <QLabel>
#include <QTest>

#include "business_test_support.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "screen_soak.h"
#include "support/test_main.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

bool showsText(QWidget* root, const QString& text) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && label->text().contains(text)) return true;
  }
  return false;
}

}  // namespace

class TestMutatedSellerScreens final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void everyPageTakesWrongShapes();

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
  QVERIFY(showsText(shell, QStringLiteral("demo.seller")));

  EventLoopWatch watch;
  for (const std::uint64_t seed : screenSeeds()) {
    server.setMutation(seed);
    for (int page = 0; page < 5; ++page) {
      shell->_onBottomNavTapped(page);
      settle(server);
      QVERIFY2(watch.longestStallMs() < kLongestStallMs,
               qPrintable(QStringLiteral("seed %1, page %2: the event loop stood still for %3 ms")
                              .arg(seed)
                              .arg(page)
                              .arg(watch.longestStallMs())));
    }
  }

  // A proper backend again: a page built afresh shows the seller's figures.
  server.setMutation(std::nullopt);
  shell->_onBottomNavTapped(1);
  shell->_onBottomNavTapped(0);
  QTRY_VERIFY_WITH_TIMEOUT(showsText(shell, QStringLiteral("demo.seller")), 20000);
}

TELLUMO_TEST_MAIN(TestMutatedSellerScreens)
#include "test_mutated_seller_screens.moc"
