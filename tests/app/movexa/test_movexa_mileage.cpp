// The Account tab's mileage over the stand-in: the backend's months win over the cache, a
// reply with one bad month changes nothing, months the backend did not take wait and are sent
// again before the next load, and without a driver id everything stays local.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/carbon/mileage_log.h"
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "movexa_test_support.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

constexpr const char* kMileageRoute = "/api/movexa/driver/:driver/mileage";

// Keys come out in the map's own order, so comparing them with a list also checks where a new
// month is placed.
QStringList mileageKeys(const Json& map) {
  QStringList keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

// An unset preference reads as "-", which tells a missing key apart from one that holds an empty
// text or map.
QString mileagePref(const char* key) {
  return app::PreferenceStore::instance().getString(QString::fromLatin1(key)).value_or("-");
}

}  // namespace

class TestMovexaMileage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  std::unique_ptr<app::MovexaAccountPage> openAccount() {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    // On failure QTRY_VERIFY leaves its function with a plain return, which would not compile in a
    // function that returns a page. The lambda takes that return, so after a timeout the failure
    // is recorded and the page is still handed back.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->accountMap(), 20000); }();
    return page;
  }

  // Reads the server's state directly, so a change that is on screen but has not reached the
  // backend can be told apart.
  QStringList storedMonths() {
    return _env->server.server().withState([](ds::DevState& state) {
      QStringList keys;
      for (const Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) != Json(2001)) continue;
        for (const Json& m : driver.value("mileage", Json::array())) {
          keys << QString::fromStdString(m.value("month_key", ""));
        }
      }
      return keys;
    });
  }

 private slots:
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
  }
  // The page is a local of each test and is already destroyed here, so it does not outlive its
  // environment.
  void cleanup() { _env.reset(); }

  void theBackendWinsOverTheCache() {
    (void)app::PreferenceStore::instance().setString(app::MileageLog::kCacheKey,
                                                     R"({"2020-01":{"startKm":1.0,"endKm":2.0}})");
    auto page = openAccount();
    // openAccount() waits for the account but does not look at the months, so these are polled
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(mileageKeys(page->mileageMap()),
                              QStringList({"2026-09", "2026-10", "2026-11"}), 20000);
    QCOMPARE(page->mileageMap()["2026-11"]["startKm"], Json(125000.0));
    QCOMPARE(mileagePref(app::MileageLog::kCacheKey),
             app::mileage::encodeCache(page->mileageMap()));
  }

  void aBadMonthChangesNothing_data() {
    QTest::addColumn<QString>("reply");
    // The first month is valid on purpose: it must not be taken over when the second one fails.
    QTest::addRow("bad reading")
        << R"({"success":true,"entries":[{"month_key":"2026-10","start_km":1,"end_km":2},
              {"month_key":"2026-11","start_km":1,"end_km":"n/a"}]})";
    QTest::addRow("not json") << "<html>busy</html>";
    QTest::addRow("success false") << R"({"success":false,"entries":[]})";
  }
  void aBadMonthChangesNothing() {
    QFETCH(QString, reply);
    const QString cache = R"({"2020-01":{"startKm":1.0,"endKm":2.0}})";
    (void)app::PreferenceStore::instance().setString(app::MileageLog::kCacheKey, cache);
    _env->server.server().setFault(kMileageRoute, ds::Fault{.replaceBody = reply.toStdString()});
    auto page = openAccount();
    QTRY_COMPARE_WITH_TIMEOUT(_env->server.server().requestCount(kMileageRoute), 1, 20000);
    // An ignored reply leaves nothing to poll for, so the page gets a moment to handle it before
    // the unchanged state is checked.
    QTest::qWait(200);
    QCOMPARE(mileageKeys(page->mileageMap()), QStringList({"2020-01"}));
    QCOMPARE(mileagePref(app::MileageLog::kCacheKey), cache);
  }

  void unconfirmedMonthsWaitAndAreSentAgain() {
    auto page = openAccount();
    // The first load has to be over before the faults are set, or it could use up the single 503
    // meant for the save.
    QTRY_COMPARE_WITH_TIMEOUT(page->mileageMap().size(), 3u, 20000);
    auto& server = _env->server.server();
    // The stand-in is away for one save and one delete.
    server.setFault(kMileageRoute, ds::Fault{.status = 503, .times = 1});
    server.setFault("/api/movexa/driver/:driver/mileage/:month",
                    ds::Fault{.status = 503, .times = 1});
    waitForTask(app::MileageLog::_saveMileageEntry(page.get(), "2026-12", 126800, 128000));
    waitForTask(app::MileageLog::_deleteMileageEntry(page.get(), "2026-09"));
    QCOMPARE(mileageKeys(page->mileageMap()), QStringList({"2026-10", "2026-11", "2026-12"}));
    QCOMPARE(storedMonths(), QStringList({"2026-09", "2026-10", "2026-11"}));
    // A waiting save holds its readings and a waiting delete holds null, in the order the changes
    // were made.
    QCOMPARE(mileagePref(app::MileageLog::kPendingKey),
             QString(R"({"2026-12":{"startKm":126800.0,"endKm":128000.0},"2026-09":null})"));

    // A load while the save still fails keeps both changes on screen and waiting.
    server.setFault(kMileageRoute, ds::Fault{.status = 503, .times = 1});
    // The one 503 hits the resent save of 2026-12, while the delete of 2026-09 now gets through
    // and leaves the pending map.
    waitForTask(app::MileageLog::_loadMileageEntries(page.get()));
    QCOMPARE(mileageKeys(page->mileageMap()), QStringList({"2026-10", "2026-11", "2026-12"}));
    QCOMPARE(storedMonths(), QStringList({"2026-10", "2026-11"}));
    QCOMPARE(mileagePref(app::MileageLog::kPendingKey),
             QString(R"({"2026-12":{"startKm":126800.0,"endKm":128000.0}})"));

    // Back again: the waiting month goes first, then the list holds it.
    waitForTask(app::MileageLog::_loadMileageEntries(page.get()));
    QCOMPARE(storedMonths(), QStringList({"2026-10", "2026-11", "2026-12"}));
    // With nothing left to send the preference is removed, not stored as an empty map.
    QCOMPARE(mileagePref(app::MileageLog::kPendingKey), QString("-"));
    QCOMPARE(mileageKeys(page->mileageMap()), QStringList({"2026-10", "2026-11", "2026-12"}));
    QCOMPARE(page->mileageMap()["2026-12"]["endKm"], Json(128000.0));
  }

  void withoutADriverIdEverythingStaysLocal() {
    // Without a profile the account falls back to the placeholder id "temp-user", which does not
    // count as a driver id.
    _env->server.server().setFault("/api/movexa/profile/:username", ds::Fault{.status = 500});
    auto page = openAccount();
    QCOMPARE((*page->accountMap())["userId"], Json("temp-user"));
    waitForTask(app::MileageLog::_saveMileageEntry(page.get(), "2026-12", 1000, 1250.5));
    QCOMPARE(mileageKeys(page->mileageMap()), QStringList({"2026-12"}));
    QCOMPARE(mileagePref(app::MileageLog::kCacheKey),
             QString(R"({"2026-12":{"startKm":1000.0,"endKm":1250.5}})"));
    QCOMPARE(mileagePref(app::MileageLog::kPendingKey), QString("-"));
    QCOMPARE(_env->server.server().requestCount(kMileageRoute), 0);
  }
};

TELLUMO_TEST_MAIN(TestMovexaMileage)
#include "test_movexa_mileage.moc"
