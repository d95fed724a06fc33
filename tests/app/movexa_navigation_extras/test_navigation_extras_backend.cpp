// The navigation extras against the stand-in over real HTTP (demo records, fake plug-in host):
// the gated last-mile check, the quick bid sheet down to the bid or the acceptance, the lookup's
// faults on a failing server, the start position, and the map apps through the URL launcher.
#include <QtTest>
#include "support/test_main.h"

#include <httplib.h>

#include <mutex>
#include <thread>

#include "config/app_config.h"
#include "modules/movexa/navigation_modal/guidance_start.h"
#include "modules/movexa/navigation_modal/last_mile_check.h"
#include "modules/movexa/navigation_modal/map_app_links.h"
#include "modules/movexa/navigation_modal/map_app_sheet.h"
#include "modules/movexa/navigation_modal/quick_bid_sheet.h"
#include "modules/movexa/navigation_modal/quick_bid_submit.h"
#include "navigation_extras_test_support.h"
#include "shared/services/app_settings_rules.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "support/http_test_server.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// The driver's position, about 780 m in a straight line from the auctioned pickup below; the
// distance bounds in startLocation depend on this pair.
constexpr LatLng kDemo{52.3731, 4.8922};
// The pickup of the demo's auctioned last-mile order (5231).
constexpr LatLng kAuctionedPickup{52.3779, 4.9006};

// Builds an input for which the check really goes out: a position is set, the run heads for the
// pickup, and lastSuggestionCheck stays unset so no waiting time applies. Each precondition case
// starts from this and takes one thing away.
LastMileCheckInput demoRun() {
  LastMileCheckInput input;
  input.run.currentPosition = kDemo;
  input.run.targetIsPickup = true;
  input.run.pickupPosition = kAuctionedPickup;
  input.run.deliveryPosition = LatLng{52.31, 4.77};
  return input;
}

// Reads the record inside withState and returns a copy, so the caller holds no reference into the
// server's state. The ids are compared as JSON values, so a record that stored "5231" as text
// would not match the number 5231. An unknown order gives a null Json.
Json opportunityOf(NavigationExtrasEnvironment& env, int orderId) {
  return env.server.server().withState([orderId](devserver::DevState& state) {
    for (const Json& record : state.movexaOpportunities) {
      if (record.value("order_id", Json()) == Json(orderId)) return record;
    }
    return Json();
  });
}

// The server's answers for one fault row, and what reached it.
struct FaultServer {
  // The four answer fields are filled in before the server thread starts and only read afterwards,
  // so they need no lock.
  int lookupStatus = 200;
  std::string lookupBody;
  int postStatus = 200;
  std::string postBody;
  // Guards posts and lastBody, which the handlers write on server threads and the test reads on
  // its own.
  std::mutex mutex;
  std::vector<std::string> posts;
  std::string lastBody;
};

}  // namespace

// Runs the navigation extras against a fresh server for each case and checks both ends: what the
// user sees (banner, sheet, callbacks, haptics) and what the server recorded. The init slot builds
// the environment, signs in and shows the screen the sheets open on; cleanup takes them down
// again. The calls under test are coroutines, so a case either waits for the task at once or keeps
// it, works the open sheet, and waits for it afterwards. Server state is read directly through
// withState.
class TestNavigationExtrasBackend final : public QObject {
  Q_OBJECT

  std::unique_ptr<NavigationExtrasEnvironment> _env;
  std::unique_ptr<QWidget> _screen;
  // The haptics requested since init, in order, so a case can check both kind and number.
  std::vector<QuillonHaptics::Kind> _haptics;

  // Gives the sheets a large shown window as their parent, and waits until it is exposed so that
  // later clicks reach a visible widget.
  void showScreen() {
    _screen = std::make_unique<QWidget>();
    _screen->resize(1400, 900);
    _screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(_screen.get()));
  }

 private slots:
  void init() {
    // A fresh stand-in with demo records, the driver signed in, a shown screen, no haptics yet.
    _env = std::make_unique<NavigationExtrasEnvironment>();
    _env->signIn();
    showScreen();
    _haptics.clear();
    // The haptics object is a singleton that outlives each case, so this connection has to be
    // undone in cleanup.
    connect(&QuillonHaptics::instance(), &QuillonHaptics::requested, this,
            [this](QuillonHaptics::Kind kind) { _haptics.push_back(kind); });
  }
  void cleanup() {
    // Without this, the next init would add a second connection and each haptic would be recorded
    // twice, which breaks the exact counts. The screen then goes before the environment it was
    // opened against.
    disconnect(&QuillonHaptics::instance(), nullptr, this, nullptr);
    _screen.reset();
    _env.reset();
  }

  void lastMileCheckIsGatedAndShowsTheBest() {
    // A fixed clock lets the case step to either side of the waiting time exactly, whatever the
    // real time the requests take.
    Clock::setNow(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    LastMileCheckInput input = demoRun();
    std::optional<QDateTime> checked;
    std::optional<Json> shown;
    // The callbacks write into these two optionals by reference and serve all three checks, so
    // both are emptied after the first check to tell a new call from an old value.
    const LastMileCheckCallbacks callbacks{[&](const QDateTime& at) { checked = at; },
                                           [&](Json s) { shown = std::move(s); }};
    QVERIFY(waitForTask(checkLastMileOpportunities(_screen.get(), input, callbacks)));
    QVERIFY(checked);
    QCOMPARE(*checked, Clock::now());
    QVERIFY(shown);
    // On the way to the pickup, 0.7 km off, 11 km of trip, worth 142.50: every point.
    QCOMPARE((*shown)["order_id"], Json(5231));
    QCOMPARE((*shown)["score"].get<double>(), 300.0);
    // The whole list is compared: one found suggestion gives one medium impact and no other
    // haptic.
    QVERIFY(_haptics == std::vector<QuillonHaptics::Kind>{QuillonHaptics::Kind::MediumImpact});

    // 119 s later: no request, nothing changes.
    input.lastSuggestionCheck = checked;
    // The clock advances in milliseconds, so 119000 is one second short of the two minutes.
    Clock::advance(119000);
    checked.reset();
    shown.reset();
    QVERIFY(waitForTask(checkLastMileOpportunities(_screen.get(), input, callbacks)));
    QVERIFY(!checked);
    QVERIFY(!shown);
    // At 120 s the check goes out again and the same order comes back.
    Clock::advance(1000);
    // The skipped check reported no time, so the input still holds the first check's time: 119 s +
    // 1 s = 120 s, which is enough. The limit itself therefore counts as elapsed.
    QVERIFY(waitForTask(checkLastMileOpportunities(_screen.get(), input, callbacks)));
    QVERIFY(checked);
    QCOMPARE((*shown)["order_id"], Json(5231));
  }

  void lastMileCheckWithoutItsPreconditions_data() {
    QTest::addColumn<QString>("what");
    // Tells two kinds of stop apart. With the feature off or no position, nothing is recorded; in
    // the other rows the check time is reported, so the waiting time starts, although no
    // suggestion follows.
    QTest::addColumn<bool>("checkCounted");
    QTest::addRow("switched off") << "off" << false;
    QTest::addRow("no position") << "position" << false;
    QTest::addRow("no driver id") << "driver" << true;
    QTest::addRow("another driver's id") << "other" << true;
    QTest::addRow("screen gone") << "screen" << true;
  }
  void lastMileCheckWithoutItsPreconditions() {
    QFETCH(QString, what);
    LastMileCheckInput input = demoRun();
    if (what == "off") input.lastMileEnabled = false;
    if (what == "position") input.run.currentPosition.reset();
    if (what == "driver") PreferenceStore::instance().remove("user_id");
    // The stand-in refuses a driver id that is not the caller's: no change, no message.
    if (what == "other") PreferenceStore::instance().setString("user_id", "2002");
    bool checked = false;
    bool shown = false;
    // Made and deleted in every row, but only the "screen gone" row passes it as the screen. The
    // QPointer turns null when it is deleted, which is how the running check can notice the loss.
    auto* gone = new QObject();
    QPointer<QObject> screen = what == "screen" ? gone : static_cast<QObject*>(_screen.get());
    // A QCoro task starts running when it is called, not when it is awaited, so the check is
    // already under way when the next statement deletes the object.
    QCoro::Task<void> check = checkLastMileOpportunities(
        screen, input, {[&](const QDateTime&) { checked = true; }, [&](Json) { shown = true; }});
    // The screen goes while the request is out.
    delete gone;
    QVERIFY(waitForTask(std::move(check)));
    // Compares with the row's checkCounted column; the suggestion and the banner must stay absent
    // in each row.
    QTEST(checked, "checkCounted");
    QVERIFY(!shown);
    QCOMPARE(bannerText(), QString());
  }

  // Place Bid on the demo's auctioned order: the keypad's euros go in as dollars, to the cent.
  void quickBidOnTheAuctionedOrder() {
    // Signing in again with the euro as currency makes the typed amount differ from the dollar
    // amount that is sent.
    _env->signIn(QStringLiteral("Euro"));
    bool hidden = false;
    QCoro::Task<void> sheet =
        showBidBottomSheet(_screen.get(), opportunityOf(*_env, 5231), [&] { hidden = true; });
    // The sheet does not have to be there when the call returns, so its appearance is polled. The
    // task itself stays open until the sheet is done.
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QuickBidSheet>(), 20000);
    auto* bid = topSheet<QuickBidSheet>();
    QVERIFY(!bid->submitButton()->isActive());
    // Digits enter from the right as cents: 1, 10, 100, and then "00" adds two places at once,
    // giving 10000 cents or 100.00 euros. The submit button is inactive before the first key and
    // active after the last.
    for (const char* key : {"1", "0", "0", "00"}) {
      click(bid->findChild<QWidget*>(QStringLiteral("quick_bid_key_") + key));
    }
    QCOMPARE(bid->cents(), qint64(10000));
    QVERIFY(bid->submitButton()->isActive());
    click(bid->submitButton());
    // Waiting for the task before looking at the server ensures that the bid has been answered.
    QVERIFY(waitForTask(std::move(sheet), 20000));
    QVERIFY(hidden);
    const double rate = display_rules::findCurrency("Euro")->rate;
    // The rate is units of the currency per dollar, so the euros are divided by it and rounded to
    // whole cents. With a rate of 0.92, for example, 100 / 0.92 = 108.695… becomes 108.70.
    const double usd = std::round(100.0 / rate * 100.0) / 100.0;
    // Looks the bid up by the auction's id, 8120, not by the order's. If none was placed the
    // result is null and the comparisons below fail.
    const Json placed = _env->server.server().withState([](devserver::DevState& state) {
      for (const Json& bid : state.movexaMapBids) {
        if (bid.value("auction_id", Json()) == Json(8120)) return bid;
      }
      return Json();
    });
    QCOMPARE(placed["bid_amount"].get<double>(), usd);
    QCOMPARE(placed["price_mode"], Json("total"));
    QCOMPARE(placed["message"], Json("AI suggestion during navigation"));
    // The banner formats the dollar amount through the settings, so the driver reads it in the
    // chosen currency.
    QCOMPARE(bannerText(), QStringLiteral("Bid submitted for Order #5231 ") +
                               AppSettings::instance().formatCurrency(usd) + QStringLiteral(" 🎯"));
    // Only heavy impacts are counted, so haptics of other kinds do not matter here.
    QVERIFY(std::count(_haptics.begin(), _haptics.end(), QuillonHaptics::Kind::HeavyImpact) == 1);
  }

  // An order without an auction is taken directly; once taken, a second try fails.
  void quickBidTakesAnOrderWithoutAuction() {
    // The record is a copy taken before the acceptance, so the second try sends the same
    // suggestion while the server already has the order as taken.
    const Json record = opportunityOf(*_env, 5232);
    int hidden = 0;
    QVERIFY(waitForTask(submitAiBid(_screen.get(), record, 38.5, [&] { ++hidden; }), 20000));
    QCOMPARE(hidden, 1);
    QCOMPARE(bannerText(), QStringLiteral("Order accepted #5232 $38.50 🎯"));
    const Json accepted = _env->server.server().withState(
        [](devserver::DevState& state) { return state.movexaAcceptances.back(); });
    QCOMPARE(accepted["accepted_via"], Json("ai_suggestion"));
    QCOMPARE(accepted["bid_amount"], Json(38.5));
    QVERIFY(waitForTask(submitAiBid(_screen.get(), record, 38.5, [&] { ++hidden; }), 20000));
    // Still 1: a failed try must not hide the suggestion, so the callback runs on success only.
    QCOMPARE(hidden, 1);
    QCOMPARE(bannerText(), QStringLiteral("Bid failed. Please try again."));
  }

  void quickBidSheetWithoutSuggestionOrDismissed() {
    // Without a suggestion the task ends by itself and opens no sheet, and the empty callback is
    // accepted.
    QVERIFY(waitForTask(showBidBottomSheet(_screen.get(), std::nullopt, {})));
    QVERIFY(!topSheet<QuickBidSheet>());
    bool hidden = false;
    QCoro::Task<void> sheet =
        showBidBottomSheet(_screen.get(), opportunityOf(*_env, 5231), [&] { hidden = true; });
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QuickBidSheet>(), 20000);
    // One digit is typed first, so the sheet is dismissed with an amount in it. Closing must still
    // send no bid, keep the suggestion and show no message.
    click(topSheet<QuickBidSheet>()->findChild<QWidget*>("quick_bid_key_7"));
    closeTopSheet();
    QVERIFY(waitForTask(std::move(sheet), 20000));
    QVERIFY(!hidden);
    const std::size_t bids = _env->server.server().withState(
        [](devserver::DevState& state) { return state.movexaMapBids.size(); });
    // The count can be compared with zero because each case has its own fresh server.
    QCOMPARE(bids, 0u);
    QCOMPARE(bannerText(), QString());
  }

  void quickBidLookupFaults_data() {
    QTest::addColumn<int>("lookupStatus");
    QTest::addColumn<QString>("lookupBody");
    QTest::addColumn<int>("postStatus");
    QTest::addColumn<QString>("postBody");
    QTest::addColumn<QString>("posted");  // the POST path, or none
    QTest::addColumn<bool>("succeeds");
    // The auction's id is text while its order_id is a number. The id goes into the bid path as it
    // stands, giving /api/auctions/77/bid.
    const QString auction = R"({"auctions":[{"id":"77","order_id":5232}]})";
    // A failed or unreadable lookup must not be taken for "no auction": that would accept the
    // order outright, so these first three rows expect no POST at all.
    QTest::addRow("lookup 500: nothing is taken") << 500 << R"({"error":"down"})" << 200 << "{}"
                                                  << "" << false;
    QTest::addRow("lookup not JSON") << 200 << "<html>" << 200 << "{}"
                                     << "" << false;
    QTest::addRow("auctions not a list") << 200 << R"({"auctions":{"id":1}})" << 200 << "{}"
                                         << "" << false;
    // A bare list is read as well as an object with "auctions". Its only entry is for order 9, not
    // 5232, so the order is accepted directly, and status 200 with an empty object is enough.
    QTest::addRow("no match: taken directly") << 200 << R"([{"id":3,"order_id":9}])" << 200 << "{}"
                                              << "/api/movexa/accept-order/5232" << true;
    // The two POSTs are judged differently: an acceptance with 201 fails even with success true,
    // while a bid with 201 and success true goes through.
    QTest::addRow("acceptance 201 is no success") << 200 << "[]" << 201 << R"({"success":true})"
                                                  << "/api/movexa/accept-order/5232" << false;
    QTest::addRow("bid on the matching auction") << 200 << auction << 201 << R"({"success":true})"
                                                 << "/api/auctions/77/bid" << true;
    // For a bid the status alone does not decide: success false in the body makes it fail.
    QTest::addRow("bid 201 without success")
        << 200 << auction << 201 << R"({"success":false,"error":"Too low"})"
        << "/api/auctions/77/bid" << false;
  }
  void quickBidLookupFaults() {
    QFETCH(int, lookupStatus);
    QFETCH(QString, lookupBody);
    QFETCH(int, postStatus);
    QFETCH(QString, postBody);
    FaultServer fault;
    fault.lookupStatus = lookupStatus;
    fault.lookupBody = lookupBody.toStdString();
    fault.postStatus = postStatus;
    fault.postBody = postBody.toStdString();
    httplib::Server raw;
    // Limits how long an idle kept-alive connection can occupy a server thread, which keeps the
    // shutdown below short.
    raw.set_keep_alive_timeout(1);
    raw.Get("/api/auctions/active", [&](const httplib::Request&, httplib::Response& response) {
      response.status = fault.lookupStatus;
      response.set_content(fault.lookupBody, "application/json");
    });
    // Serves both POST routes, so the recorded path shows whether the code chose to bid or to
    // accept.
    const auto post = [&](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(fault.mutex);
      fault.posts.push_back(request.path);
      fault.lastBody = request.body;
      response.status = fault.postStatus;
      response.set_content(fault.postBody, "application/json");
    };
    raw.Post(R"(/api/auctions/(\d+)/bid)", post);
    raw.Post(R"(/api/movexa/accept-order/(\w+))", post);
    // Binding comes before the thread starts, so the port is known and checked first. A return
    // from QVERIFY here leaves no running thread behind.
    const int port = raw.bind_to_any_port("127.0.0.1");
    QVERIFY(port > 0);
    std::thread serving = serveInBackground(raw);
    ApiConfig::setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:%1").arg(port));
    bool hidden = false;
    const std::optional<bool> result = waitForTask(
        submitAiBid(_screen.get(), opportunityOf(*_env, 5232), 20.0, [&] { hidden = true; }),
        20000);
    // The client's open connections go first, then the server stops, then its thread is joined.
    // The checks wait until after the join because a failing QVERIFY returns at once, and
    // destroying a joinable std::thread ends the program.
    backendNetwork().clearConnectionCache();
    raw.stop();
    serving.join();
    QVERIFY(result);
    QTEST(*result, "succeeds");
    QTEST(hidden, "succeeds");
    QFETCH(QString, posted);
    const std::lock_guard lock(fault.mutex);
    // Exactly one POST or none, so a fallback from a failed bid to an acceptance, or a repeat,
    // would show here.
    QCOMPARE(fault.posts.size(), posted.isEmpty() ? 0u : 1u);
    if (!posted.isEmpty()) QCOMPARE(QString::fromStdString(fault.posts.front()), posted);
    QFETCH(bool, succeeds);
    if (!succeeds) QCOMPARE(bannerText(), QStringLiteral("Bid failed. Please try again."));
  }

  void startLocation() {
    StartLocationInput input;
    // A run with several orders has a text id rather than a number, and it must arrive unchanged.
    input.orderId = Json("multi_1767225600000");
    input.currentPosition = kDemo;
    input.multiOrderMode = true;
    // The single pickup lies at 0,0 and the first list entry some 42 km away, so a distance of 700
    // to 800 m can only come from the entry at index 1.
    input.pickupPosition = LatLng{0, 0};
    input.pickupPositions = {LatLng{52.0, 5.0}, kAuctionedPickup};
    input.currentPickupIndex = 1;
    QVERIFY(waitForTask(saveDriverStartLocation(input), 20000));
    const Json saved = _env->server.server().withState(
        [](devserver::DevState& state) { return state.movexaStartLocations; });
    QCOMPARE(saved.size(), 1u);
    QCOMPARE(saved[0]["order_id"], Json("multi_1767225600000"));
    QCOMPARE(saved[0]["driver_start_latitude"], Json(52.3731));
    // Measured to the pickup at the current index, not to the single pickup position.
    QVERIFY(std::abs(saved[0]["distance_to_pickup"].get<double>() - distanceToPickup(input)) <
            1e-6);
    QVERIFY(distanceToPickup(input) > 700 && distanceToPickup(input) < 800);
    // An index past the list measures to the pickup position; no position sends nothing.
    input.currentPickupIndex = 2;
    input.pickupPosition = kAuctionedPickup;
    QVERIFY(distanceToPickup(input) > 700 && distanceToPickup(input) < 800);
    input.currentPosition.reset();
    QVERIFY(waitForTask(saveDriverStartLocation(input), 20000));
    // The count stays at the one record saved earlier in this case.
    const std::size_t count = _env->server.server().withState(
        [](devserver::DevState& state) { return state.movexaStartLocations.size(); });
    QCOMPARE(count, 1u);
  }

  void goGuard() {
    GuidanceStartGuard guard;
    // The hold keeps the guard busy for as long as it exists. A second try gets an empty optional
    // instead of waiting, and destroying the hold frees the guard.
    std::optional<GuidanceStartGuard::Hold> first = guard.tryStart();
    QVERIFY(first);
    QVERIFY(guard.busy());
    QVERIFY(!guard.tryStart());
    first.reset();
    QVERIFY(!guard.busy());
    std::optional<GuidanceStartGuard::Hold> outlives;
    {
      // The guard ends with this block while its hold lives on outside, as when a screen closes
      // during a start.
      GuidanceStartGuard gone;
      outlives = gone.tryStart();
    }
    outlives.reset();  // the guard went first: releasing must not touch it
  }

  void externalMapApps_data() {
    QTest::addColumn<QString>("chosen");
    // The URL schemes that the fake host reports as installed applications; an empty list means
    // none is there.
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("launched");  // the URL opened, with {base} for the stand-in
    QTest::addColumn<bool>("banner");
    QTest::addRow("google app") << "google" << QStringList{"comgooglemaps"} << false
                                << "comgooglemaps://?daddr=52.3779,4.9006&directionsmode=driving"
                                << false;
    // Only Google has a web page to fall back on. Waze and Apple Maps without their app open
    // nothing and show the banner instead.
    QTest::addRow("google on the web")
        << "google" << QStringList{} << false
        << "{base}/maps/dir/?api=1&destination=52.3779,4.9006&travelmode=driving" << false;
    // Here the launch itself is refused: no URL is recorded, and no banner appears either.
    QTest::addRow("google refused") << "google" << QStringList{} << true << "" << false;
    QTest::addRow("waze") << "waze" << QStringList{"waze"} << false
                          << "waze://?ll=52.3779,4.9006&navigate=yes" << false;
    QTest::addRow("no waze") << "waze" << QStringList{} << false << "" << true;
    QTest::addRow("no apple maps") << "apple" << QStringList{} << false << "" << true;
    QTest::addRow("apple maps") << "apple" << QStringList{"maps"} << false
                                << "maps://?daddr=52.3779,4.9006&dirflg=d" << false;
    QTest::addRow("none") << "none" << QStringList{"waze", "comgooglemaps"} << false << "" << false;
  }
  void externalMapApps() {
    QFETCH(QString, chosen);
    QFETCH(QStringList, schemes);
    QFETCH(bool, refused);
    QFETCH(QString, launched);
    QFETCH(bool, banner);
    _env->plugins.setAppSchemes(schemes);
    _env->plugins.setLaunchRefused(refused);
    QVERIFY(waitForTask(mapapps::launchExternalMapApp(_screen.get(), chosen, kAuctionedPickup)));
    // The server's address is known only once it runs, so the row carries a placeholder that is
    // filled in here.
    launched.replace("{base}", _env->server.baseUrl());
    // Compares the whole list, so a second launch after a successful one would fail the case.
    QCOMPARE(_env->plugins.launchedUrls(),
             launched.isEmpty() ? QStringList() : QStringList{launched});
    QCOMPARE(bannerText(), banner ? QStringLiteral("No navigation app available") : QString());
  }

  // The web fallback leads to a page the stand-in serves.
  void directionsPageOfTheWebLink() {
    const QString link = mapapps::googleWebLink(kAuctionedPickup);
    QVERIFY(link.startsWith(_env->server.baseUrl() + "/maps/dir/?"));
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(link)));
    // The request runs on the event loop, which this polling keeps turning; the status and body
    // are read only once the reply has finished.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(reply->readAll().contains("52.3779,4.9006"));
    reply->deleteLater();
  }

  void mapAppSheet_data() {
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QString>("chosen");
    // The expected rows in display order. "none" comes first even without any app, and a chosen
    // app that is not offered leaves no row marked, hence the empty text in the last case.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("checked");
    QTest::addRow("neither app") << QStringList{} << "none" << QStringList{"none"} << "none";
    QTest::addRow("both apps, waze chosen") << QStringList{"comgooglemaps", "waze"} << "waze"
                                            << QStringList{"none", "google", "waze"} << "waze";
    QTest::addRow("apple chosen, not offered")
        << QStringList{"waze"} << "apple" << QStringList{"none", "waze"} << "";
  }
  void mapAppSheet() {
    QFETCH(QStringList, schemes);
    QFETCH(QString, chosen);
    QFETCH(QStringList, rows);
    QFETCH(QString, checked);
    _env->plugins.setAppSchemes(schemes);
    QString stored;
    // The sheet gets the position and destination as functions, and the choice comes back through
    // the last callback.
    QCoro::Task<void> sheet = showMapAppSheet(
        _screen.get(),
        {chosen, [] { return std::optional<LatLng>(kDemo); }, [] { return kAuctionedPickup; }},
        [&](const QString& value) { stored = value; });
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<MapAppSheet>(), 20000);
    QStringList shown;
    QString marked;
    for (auto* tile : topSheet<MapAppSheet>()->findChildren<QuillonListTile*>()) {
      // The value is the object name without its prefix, so map_app_waze gives waze. The check
      // mark is found as a child widget of its row.
      const QString value = tile->objectName().mid(QStringLiteral("map_app_").size());
      shown << value;
      if (tile->findChild<QWidget*>("map_app_checked")) marked = value;
    }
    QCOMPARE(shown, rows);
    QCOMPARE(marked, checked);
    // The last row is picked: the choice is stored and, for an app, the destination opened.
    click(topSheet<MapAppSheet>()->findChild<QWidget*>("map_app_" + rows.last()));
    QVERIFY(waitForTask(std::move(sheet), 20000));
    QCOMPARE(stored, rows.last());
    // "none" only stores the choice; either app leads to exactly one launch.
    QCOMPARE(_env->plugins.launchedUrls().size(), rows.last() == "none" ? 0 : 1);
  }
};

TELLUMO_TEST_MAIN(TestNavigationExtrasBackend)
#include "test_navigation_extras_backend.moc"
