// The Map tab over the stand-in on loopback: the five loads, the product positions, the payout
// check and its preference, the timers after it, the shared acceptances, what the map shows,
// and its looks in both themes (PNGs kept under the build folder).
#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "movexa_test_support.h"
#include "shared/widgets/map/tile_map_view.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

QStringList mapsPageIds(const Json& list, const char* key = "id") {
  QStringList ids;
  for (const Json& record : list) ids << app::movexamap::idText(record.value(key, Json()));
  ids.sort();
  return ids;
}

// Waits until the page has reported each of `which` at least once.
bool mapsPageWaitFor(QSignalSpy& spy, const QStringList& which, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    QStringList seen;
    for (const QList<QVariant>& call : spy) seen << call.at(0).toString();
    bool all = true;
    for (const QString& name : which) all = all && seen.contains(name);
    if (all) return true;
    QTest::qWait(10);
  }
  return false;
}

}  // namespace

class TestMovexaMapsPage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

 private slots:
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    app::MovexaMapsPage::setTimingForTesting(60000, 0);
    app::MovexaMapsPage::acceptedOrders() = Json::array();
  }
  void cleanup() {
    app::MovexaMapsPage::setTimingForTesting(0, -1);
    _env.reset();
  }

  void loadsFillThePage() {
    auto page = std::make_unique<app::MovexaMapsPage>();
    QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
    QVERIFY(mapsPageWaitFor(
        spy, {"orders", "acceptances", "auctions", "vehicles", "position", "products", "timers"}));
    // The order without line items never reaches the list.
    QCOMPARE(page->orders().size(), 6u);
    QCOMPARE(page->auctions().size(), 5u);
    // The map's own acceptance and the Orders tab's seven.
    QCOMPARE(app::MovexaMapsPage::acceptedOrders().size(), 8u);
    QVERIFY(!page->driverVehicles().empty());
    QVERIFY(page->currentPosition().has_value());
    QVERIFY(page->timersRunning());
    // The demo profile holds a full SEPA account: the answer is kept.
    QCOMPARE(app::PreferenceStore::instance().getBool("movexa_payout_account_verified"),
             std::optional<bool>(true));
    // Known products have their position; the others are cached without one.
    const auto& products = page->productCoordinates();
    QCOMPARE(products.size(), 6);
    QVERIFY(products.value(401).has_value());
    QVERIFY(!products.value(404).has_value());
    // Shown: the backend's auction's order, two orders with auctions of their own and the
    // accepted emergency; not the order without an auction, nor the delivered one.
    QCOMPARE(mapsPageIds(page->filteredOrders()), (QStringList{"6101", "6102", "6103", "6105"}));
    QCOMPARE(mapsPageIds(page->filteredAuctions()).size(), 7);
  }

  void acceptancesOutliveThePage() {
    {
      auto page = std::make_unique<app::MovexaMapsPage>();
      QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
      QVERIFY(mapsPageWaitFor(spy, {"acceptances"}));
    }
    QCOMPARE(mapsPageIds(app::MovexaMapsPage::acceptedOrders(), "order_id"),
             QStringList({"6105", "7001", "7002", "7003", "7004", "7005", "7006", "7007"}));
    // Without a driver id no request goes out (the page answers at once) and the list stays.
    app::PreferenceStore::instance().remove("user_id");
    auto page = std::make_unique<app::MovexaMapsPage>();
    QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
    QVERIFY(mapsPageWaitFor(spy, {"orders"}));
    QCOMPARE(app::MovexaMapsPage::acceptedOrders().size(), 8u);
    QVERIFY(page->filteredOrders().size() >= 1);
  }

  void radiusSettings_data() {
    QTest::addColumn<bool>("all");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("expected");
    QTest::addRow("stored") << false << 20.0 << 20.0;
    QTest::addRow("all wins") << true << 20.0 << std::numeric_limits<double>::infinity();
  }

  void radiusSettings() {
    QFETCH(bool, all);
    QFETCH(double, radius);
    app::PreferenceStore::instance().setBool("movexa_search_radius_all", all);
    app::PreferenceStore::instance().setDouble("movexa_search_radius", radius);
    app::MovexaMapsPage page;
    QTEST(page.searchRadiusKm(), "expected");
  }

  void looks_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }

  void looks() {
    QFETCH(bool, dark);
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    auto page = std::make_unique<app::MovexaMapsPage>();
    QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
    page->resize(1400, 900);
    page->show();
    QVERIFY(mapsPageWaitFor(spy, {"orders", "auctions", "products", "position"}));
    QTRY_VERIFY(page->mapView() && page->mapView()->isReady());
    QTest::qWait(1000);  // tiles from the stand-in
    const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa";
    QDir().mkpath(folder);
    const QImage shot = page->grab().toImage();
    QVERIFY(shot.save(folder + QStringLiteral("/maps_page_%1.png").arg(dark ? "dark" : "light")));
    QCOMPARE(shot.size(), QSize(1400, 900));
  }
};

TELLUMO_TEST_MAIN(TestMovexaMapsPage)
#include "test_movexa_maps_page.moc"
