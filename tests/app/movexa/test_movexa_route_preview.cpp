// The route and address-search client over real HTTP against the stand-in, the auction sheet's
// road distance with the services answering, failing and slow, the route preview's two legs,
// its card and lines, and its looks in both themes.
#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_maps_page/auction_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_filter_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_maps_page/route_card.h"
#include "modules/movexa/services/routing_client.h"
#include "movexa_test_support.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// The first string holds a path parameter, so one fault set on it covers route requests for
// whatever coordinates. The second is a plain path, used both to set faults and to compare with
// recorded requests.
constexpr const char* kRoutePattern = "/routing/route/v1/driving/:coordinates";
constexpr const char* kSearchPath = "/geocoding/search";

// Shows a page and polls until five named loads have reported and the presence of a position
// matches the argument. "position" is awaited even for withPosition false, so a missing position
// is then a settled result and not a load still under way. After 30 s it gives a null pointer,
// which callers must check before they dereference it.
std::unique_ptr<app::MovexaMapsPage> routePreviewPage(bool withPosition = true) {
  auto page = std::make_unique<app::MovexaMapsPage>();
  // The spy is connected before show(), so loads that finish as soon as the page appears are
  // counted too.
  QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
  page->resize(1400, 900);
  page->show();
  QElapsedTimer clock;
  clock.start();
  const QStringList wanted{"orders", "acceptances", "auctions", "vehicles", "position"};
  while (clock.elapsed() < 30000) {
    QStringList seen;
    for (const QList<QVariant>& call : spy) seen << call.at(0).toString();
    bool all = true;
    for (const QString& name : wanted) all = all && seen.contains(name);
    if (all && bool(page->currentPosition()) == withPosition) return page;
    QTest::qWait(10);
  }
  return nullptr;
}

// Emits the map's own signal in place of a click at a pixel, so the marker need not be inside the
// visible part of the map. The id gets the prefix "auction_", as in "auction_8101". The result is
// null if no sheet opens in time.
app::AuctionSheet* routePreviewOpen(app::MovexaMapsPage& page, const QString& id) {
  emit page.mapView()->markerTapped(QStringLiteral("auction_") + id);
  // The sheet opens once its distance is known: past the longest service wait a test sets.
  if (!QTest::qWaitFor([] { return topSheet<app::AuctionSheet>() != nullptr; }, 70000))
    return nullptr;
  return topSheet<app::AuctionSheet>();
}

// The service requests the stand-in received, oldest first.
std::vector<devserver::RecordedRequest> routePreviewServiceCalls(DevServerFixture& server) {
  // Keeps just the routing and geocoding requests, so the page's other traffic cannot shift the
  // indexes and counts the cases compare. rfind with position 0 matches at the start of the path
  // and nowhere else.
  std::vector<devserver::RecordedRequest> calls;
  for (const auto& request : server.server().recordedRequests()) {
    if (request.path.rfind("/routing/", 0) == 0 || request.path.rfind("/geocoding/", 0) == 0) {
      calls.push_back(request);
    }
  }
  return calls;
}

// A missing or non-numeric entry gives -1, not 0, because 0 is a real result here: a failed leg is
// stored as 0 km and 0 min. info must be a JSON object.
double routePreviewNumber(const Json& info, const char* key) {
  return info.value(key, Json()).is_number() ? info[key].get<double>() : -1;
}

// An auction with a delivery address that carries no position of its own.
void routePreviewAddAuction(DevServerFixture& server, qint64 id, const Json& address) {
  // Copies the first auction, so the list must not be empty, and the copy keeps that auction's
  // other fields, its pickup included. The order id is moved along with the id, 9901 giving
  // 109901. Call it before the page is created, as the page loads its auctions when it is shown.
  server.server().withState([&](devserver::DevState& state) {
    Json auction = state.movexaMapAuctions.front();
    auction["id"] = id;
    auction["order_id"] = id + 100000;
    auction["delivery_address"] = address;
    auction.erase("my_bid");
    state.movexaMapAuctions.push_back(auction);
  });
}

}  // namespace

// The cases climb from the bare client to the sheet and then to the whole page. They share three
// points: the driver at 52.3731, 4.8922, the pickup at 52.3802, 4.8711 and auction 8101's delivery
// at 51.9225, 4.4792. LatLng takes latitude first, while request paths carry longitude first, so
// the driver appears there as "4.8922,52.3731".
class TestMovexaRoutePreview final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

 private slots:
  // Each case starts signed in with positions queued, no faults, the full 10-s wait and an empty
  // request record.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    app::MovexaMapsPage::setTimingForTesting(60000, 0);
    // This list is reached through a static function and outlives a page, so what one case
    // accepted would otherwise show up in the next.
    app::MovexaMapsPage::acceptedOrders() = Json::array();
    app::RouteCard::setEntranceDurationForTesting(0);
    app::routing::setServiceWaitForTesting(0);
    // The flag is shared by the whole process, and several cases end with the route still on show,
    // which sets it to true.
    app::hideDockNotifier().setValue(false);
  }
  // Qt Test runs this after a failed case as well, so the static overrides are undone even when a
  // QVERIFY has left the case early.
  void cleanup() {
    app::routing::setServiceWaitForTesting(0);
    app::RouteCard::setEntranceDurationForTesting(-1);
    app::MovexaMapsPage::setTimingForTesting(0, -1);
    _env.reset();
  }

  // Forms 4 to 6 as sent and as read: headers, no credentials, the query as built, the chosen
  // density of the geometry.
  void clientAgainstTheStandIn() {
    // Must be set before the request, since the point count checked below follows from it.
    _env->server.server().withState([](devserver::DevState& s) { s.routingPointsPerKm = 40; });
    _env->server.server().clearRecordedRequests();
    const auto leg =
        waitForTask(app::routing::getRouteWithTrafficFromAPI({52.3731, 4.8922}, {52.3802, 4.8711}));
    QVERIFY(leg);
    QVERIFY(!leg->routePoints.empty());
    QCOMPARE(leg->routePoints.front(), (app::LatLng{52.3731, 4.8922}));
    QCOMPARE(leg->routePoints.back(), (app::LatLng{52.3802, 4.8711}));
    QVERIFY2(leg->distance > 1.6 && leg->distance < 2.5,
             qPrintable(QString::number(leg->distance)));
    // 40 points a road kilometre.
    QCOMPARE(int(leg->routePoints.size()), int(std::ceil(leg->distance * 40)));
    // The duration is in minutes at 50 km/h, so 2 km take 2 / 50 * 60 = 2.4 minutes.
    QVERIFY(std::abs(leg->duration - leg->distance / 50 * 60) < 0.01);

    // This call yields a distance and an outcome without any geometry, which is why its query
    // further down is just "overview=false".
    const auto road =
        waitForTask(app::routing::fetchRoadDistance({52.3802, 4.8711}, {51.9225, 4.4792}));
    QVERIFY(road);
    QCOMPARE(road->outcome, app::routing::Outcome::Value);
    QVERIFY2(road->km > 70 && road->km < 80, qPrintable(QString::number(road->km)));

    const auto found = waitForTask(
        app::routing::searchAddress(QStringLiteral("Damrak 1, 1012 LG Amsterdam, Germany")));
    QVERIFY(found);
    QCOMPARE(found->outcome, app::routing::Outcome::Value);
    QVERIFY(std::abs(found->position.latitude - 52.3676) < 0.02);
    // The service answers but knows no such place. That is None, as opposed to Error for a service
    // that gave no answer.
    const auto none =
        waitForTask(app::routing::searchAddress(QStringLiteral("Main St 1, Atlantis, Germany")));
    QVERIFY(none);
    QCOMPARE(none->outcome, app::routing::Outcome::None);

    const auto calls = routePreviewServiceCalls(_env->server);
    // One leg, one road distance and two searches, in the order they were awaited; the indexes
    // below rely on that order.
    QCOMPARE(calls.size(), 4u);
    QCOMPARE(calls[0].path, std::string("/routing/route/v1/driving/4.8922,52.3731;4.8711,52.3802"));
    QCOMPARE(calls[0].query,
             std::string("overview=full&geometries=geojson&annotations=true&steps=true"));
    // The leg request names itself differently from the distance and search requests, so the two
    // user agents are checked separately.
    QCOMPARE(calls[0].userAgent, std::string("Tellumo Delivery App"));
    QCOMPARE(calls[1].query, std::string("overview=false"));
    QCOMPARE(calls[1].userAgent, std::string("TellumoApp/1.0"));
    QCOMPARE(calls[2].path, std::string(kSearchPath));
    QCOMPARE(
        calls[2].query,
        std::string("q=Damrak%201%2C%201012%20LG%20Amsterdam%2C%20Germany&format=json&limit=1"));
    QCOMPARE(calls[2].userAgent, std::string("TellumoApp/1.0"));
    // init() has signed the driver in, so this shows that the session's credentials are not
    // attached to requests for these services.
    for (const auto& call : calls) QVERIFY(!call.authorization);
  }

  // Each row puts one fault on both services. An answer with an error status counts as None, while
  // a dropped or late one counts as Error; the auction sheet relies on that difference to choose
  // between "--" and the straight line. The leg request has no column because its result is the
  // same in all three rows.
  void clientFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<app::routing::Outcome>("road");
    QTest::addColumn<app::routing::Outcome>("search");
    QTest::addRow("status 500") << 500 << 0 << false << app::routing::Outcome::None
                                << app::routing::Outcome::None;
    QTest::addRow("dropped connection")
        << 0 << 0 << true << app::routing::Outcome::Error << app::routing::Outcome::Error;
    QTest::addRow("slower than the wait")
        << 0 << 3000 << false << app::routing::Outcome::Error << app::routing::Outcome::Error;
  }
  void clientFailures() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, drop);
    QFETCH(app::routing::Outcome, road);
    QFETCH(app::routing::Outcome, search);
    // 600 ms lies well below the 3000 ms delay of the slow row, so that row ends by time-out and
    // not by a late answer.
    app::routing::setServiceWaitForTesting(600);
    devserver::Fault fault;
    fault.status = status;
    fault.delayMs = delayMs;
    fault.dropConnection = drop;
    // The route fault has to last for two requests, as the leg and the road distance both match
    // this pattern.
    _env->server.server().setFault(kRoutePattern, fault);
    _env->server.server().setFault(kSearchPath, fault);
    const auto leg =
        waitForTask(app::routing::getRouteWithTrafficFromAPI({52.37, 4.89}, {52.38, 4.87}));
    QVERIFY(leg);
    // The leg call reports failure through its values and not through an outcome: no points, 0 km
    // and 0 min. The page can therefore add up a failed leg like any other.
    QVERIFY(leg->routePoints.empty());
    QCOMPARE(leg->distance, 0.0);
    QCOMPARE(leg->duration, 0.0);
    const auto distance =
        waitForTask(app::routing::fetchRoadDistance({52.37, 4.89}, {51.92, 4.47}));
    QVERIFY(distance);
    QCOMPARE(distance->outcome, road);
    const auto found =
        waitForTask(app::routing::searchAddress(QStringLiteral("Damrak 1, Amsterdam")));
    QVERIFY(found);
    QCOMPARE(found->outcome, search);
  }

  // The sheet's "Dist": the road distance when the service answers, "--" when it refuses, the
  // rounded straight line when it cannot be reached or is too slow; an address without a
  // position is searched first.
  void auctionSheetDistance_data() {
    // Auction 8101 has a delivery position; 9901 and 9902 are added by the case with an address
    // alone. 74.7 km and 58.0 km describe the same pair of points, once by road and once in a
    // straight line, so the text shows which way the sheet took.
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("fault");  // 0 none, 1 status 502, 2 dropped, 3 slow
    QTest::addColumn<QString>("dist");
    QTest::addRow("road distance") << "8101" << 0 << "74.7 km";
    QTest::addRow("refused: no distance") << "8101" << 1 << "--";
    QTest::addRow("unreachable: straight line") << "8101" << 2 << "58.0 km";
    QTest::addRow("too slow: straight line") << "8101" << 3 << "58.0 km";
    QTest::addRow("searched address") << "9901" << 0 << "19.6 km";
    QTest::addRow("address not found") << "9902" << 0 << "--";
  }
  void auctionSheetDistance() {
    QFETCH(QString, id);
    QFETCH(int, fault);
    QFETCH(QString, dist);
    routePreviewAddAuction(_env->server, 9901,
                           Json{{"street", "Damrak"}, {"house_number", "1"}, {"city", "Haarlem"}});
    routePreviewAddAuction(_env->server, 9902, Json{{"street", "Main St"}, {"city", "Atlantis"}});
    // The map's tiles share the public manager's connections, so the wait is never short here;
    // where the answer is awaited, a loaded machine must not turn it into "too slow".
    app::routing::setServiceWaitForTesting(fault == 3 ? 3000 : 60000);
    // Code 1 sets a status, 2 drops the connection and 3 delays by 8000 ms against the 3000 ms
    // wait set above. The fault goes on the route service alone, which is enough because the rows
    // with a fault use 8101 and need no search.
    if (fault > 0) {
      devserver::Fault f;
      f.status = fault == 1 ? 502 : 0;
      f.dropConnection = fault == 2;
      f.delayMs = fault == 3 ? 8000 : 0;
      _env->server.server().setFault(kRoutePattern, f);
    }
    // The fault and the added auctions must be in place by now: the page loads its auctions on
    // show, and the sheet asks for its distance as it opens.
    auto page = routePreviewPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = routePreviewOpen(*page, id);
    QVERIFY(sheet);
    QCOMPARE(sheet->summaryValue("dist"), dist);
    // A request the fault answered never reached the service's record.
    if (fault > 0) return;
    const auto calls = routePreviewServiceCalls(_env->server);
    // For 8101 the first request goes straight to the route service, from pickup to delivery. For
    // the added auctions it must be the search, since there are no delivery coordinates to route
    // to yet.
    const bool searched = id != "8101";
    QCOMPARE(calls.empty() ? std::string() : calls.front().path,
             std::string(searched ? kSearchPath
                                  : "/routing/route/v1/driving/4.8711,52.3802;4.4792,51.9225"));
    // The added address has no country, so "Germany" in the query comes from the app and not from
    // the data.
    if (id == "9901")
      QVERIFY(calls.front().query.find("Haarlem%2C%20Germany") != std::string::npos);
    // An address that was not found ends the work: no route request follows the search.
    if (id == "9902") QCOMPARE(calls.size(), 1u);
  }

  // Show Route: leg 1 from the driver to the pickup, then leg 2 to the delivery; the card, the
  // three lines drawn in over 1.5 s, the camera at the route, the banner; the card's close
  // button takes it all away again.
  void previewOfBothLegs() {
    auto page = routePreviewPage();
    QVERIFY(page);
    // Cleared before the sheet opens, so the sheet's own distance request is entry 0 and the two
    // legs are entries 1 and 2.
    _env->server.server().clearRecordedRequests();
    app::AuctionSheet* sheet = routePreviewOpen(*page, "8101");
    QVERIFY(sheet);
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy previewed(page.get(), &app::MovexaMapsPage::routePreviewRequested);
    click(sheet->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->isRouteVisible(), 20000);
    QCOMPARE(previewed.size(), 1);
    const auto calls = routePreviewServiceCalls(_env->server);
    QCOMPARE(calls.size(), 3u);  // the sheet's distance, then the two legs
    QCOMPARE(calls[1].path, std::string("/routing/route/v1/driving/4.8922,52.3731;4.8711,52.3802"));
    QCOMPARE(calls[2].path, std::string("/routing/route/v1/driving/4.8711,52.3802;4.4792,51.9225"));

    const Json info = *page->routeInfo();
    const double leg1 = routePreviewNumber(info, "currentToPickupDistance");
    const double leg2 = routePreviewNumber(info, "pickupToDeliveryDistance");
    QVERIFY2(leg1 > 1.5 && leg1 < 2.5, qPrintable(QString::number(leg1)));
    QVERIFY2(leg2 > 70 && leg2 < 80, qPrintable(QString::number(leg2)));
    // The totals are plain sums of the legs: 2.0 km and 74.7 km would make 76.7 km.
    QCOMPARE(routePreviewNumber(info, "totalDistance"), leg1 + leg2);
    QCOMPARE(routePreviewNumber(info, "totalDuration"),
             routePreviewNumber(info, "currentToPickupDuration") +
                 routePreviewNumber(info, "pickupToDeliveryDuration"));
    QCOMPARE(info["pickupAddress"], Json("Haarlemmerweg 10, Amsterdam"));
    QCOMPARE(info["deliveryAddress"], Json("Coolsingel 40"));
    // The page keeps the second leg here, not the total, and the banner below quotes that same
    // figure. The driver's way to the pickup is left out of both.
    QCOMPARE(page->pickupToDeliveryKm(), leg2);
    QCOMPARE(info["routePoints"].size(), page->routePoints().size());
    QCOMPARE(bannerText(), QStringLiteral("Route calculated: ") +
                               app::AppSettings::instance().formatDistance(leg2) +
                               QString::fromUtf8(" (Pickup → Delivery)"));
    QVERIFY(app::hideDockNotifier().value());
    QVERIFY(page->selectedAuction());
    QCOMPARE(page->selectedAuction()->value("wagon_type", ""), std::string("refrigerated"));

    app::RouteCard* card = page->routeCard();
    QVERIFY(card && card->isVisible());
    QCOMPARE(card->texts().you, QStringLiteral("You"));
    // The card's line for the first leg is its distance and its duration joined by a bullet, each
    // passed through the app's own formatter.
    QCOMPARE(card->texts().toPickup, app::AppSettings::instance().formatDistance(leg1) +
                                         QString::fromUtf8(" • ") +
                                         app::MovexaMapsPage::_formatRouteDuration(
                                             routePreviewNumber(info, "currentToPickupDuration")));
    QCOMPARE(card->texts().deliveryAddress, QStringLiteral("Coolsingel 40"));
    QVERIFY(page->selectRouteButton()->isVisible());
    QVERIFY(!page->filterSheet()->isVisible());

    // Drawn in: the progress reaches 1 and the map holds the three lines over every point.
    QTRY_COMPARE_WITH_TIMEOUT(page->routeDrawingProgress().value_or(0), 1.0, 20000);
    // Two or more builds show that the lines were rebuilt while they were being drawn in. The
    // count is taken before the two calls below and compared after them, so it also shows that a
    // finished drawing is served from the cache.
    const int builds = page->routeLineCache().builds();
    QVERIFY(builds >= 2);
    QCOMPARE(page->_buildTrafficAwarePolylines().size(), 3u);
    QCOMPARE(page->_buildTrafficAwarePolylines()[2].points.size(), page->routePoints().size());
    QCOMPARE(page->routeLineCache().builds(), builds);
    // The camera glides to the middle of the route at zoom 8 (a span of about 0.7 degrees: 7).
    const auto target = app::movexamap::routeCameraTarget(page->routePoints());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isCameraAnimating(), 20000);
    QCOMPARE(page->mapView()->zoom().value_or(0), target->zoom);
    QVERIFY(std::abs(page->mapView()->centre()->latitude - target->centre.latitude) < 1e-6);

    // The route's three markers as painted, and no location dot.
    app::TileMapView* map = page->mapView();
    QStringList keys;
    for (const app::MapMarker& marker : map->markers()) keys << marker.key;
    QVERIFY2(!keys.contains("current_location"), qPrintable(keys.join(", ")));
    // One grab serves several colour checks. The lambda uses a widget position directly as a pixel
    // index, which fits an image with one pixel per widget unit, and it is valid until the map
    // moves.
    const QImage drawn = map->grab().toImage();
    const auto colourAt = [&](app::LatLng position) {
      return drawn.pixelColor(map->toScreen(position).toPoint());
    };
    const Json pickup = info["pickupLocation"];
    const QColor amber =
        colourAt({pickup["latitude"].get<double>(), pickup["longitude"].get<double>()});
    QCOMPARE(amber.rgb(), QColor(0xFF, 0xC1, 0x07).rgb());
    QCOMPARE(colourAt(page->routePoints().back()).rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
    // The start lies a few pixels from the pickup at this zoom: seen closer.
    QVERIFY(map->move(page->routePoints().front(), 16));
    const QColor start =
        map->grab().toImage().pixelColor(map->toScreen(page->routePoints().front()).toPoint());
    QVERIFY2(start.blue() > 200 && start.red() < 30 && start.green() > 70 && start.green() < 130,
             qPrintable(start.name()));

    // An order is put in place first, so that the check for an empty notifier after closing proves
    // that closing cleared it.
    app::activeOrderNotifier().setValue(Json{{"id", 1}});
    QTest::mouseClick(card, Qt::LeftButton, {}, card->closeButtonRect().center());
    QVERIFY(!page->isRouteVisible());
    QVERIFY(!page->routeInfo());
    QVERIFY(page->routePoints().empty());
    QVERIFY(!app::hideDockNotifier().value());
    QVERIFY(!app::activeOrderNotifier().value());
    QVERIFY(!page->selectRouteButton()->isVisible());
    // Closing removes the route but keeps the chosen auction and its pickup to delivery distance.
    QVERIFY(page->selectedAuction());
    QCOMPARE(page->pickupToDeliveryKm(), leg2);
    // The filter sheet is the one item here that is waited for; the state above must already hold
    // when the click returns.
    QTRY_VERIFY(page->filterSheet()->isVisible());
    QVERIFY(page->_buildTrafficAwarePolylines().empty());
  }

  // A leg that fails counts 0 km and 0 min and the other one still shows; both failing leave
  // the map as it was; a slow leg is a failed leg.
  void previewWithFailingLegs_data() {
    // "times" is the number of route requests the fault catches before the service answers
    // normally again. The legs are asked for in order, so 1 hits the first leg alone and 2 hits
    // both.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("shown");
    QTest::addRow("leg 1 refused") << 500 << 0 << 1 << true;
    QTest::addRow("leg 1 too slow") << 0 << 8000 << 1 << true;
    QTest::addRow("both refused") << 503 << 0 << 2 << false;
  }
  void previewWithFailingLegs() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(int, times);
    QFETCH(bool, shown);
    auto page = routePreviewPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = routePreviewOpen(*page, "8101");
    QVERIFY(sheet);
    // The short wait and the fault are set after the sheet has opened. Earlier, the sheet's own
    // distance request would have used up a fault meant for the first leg. 3000 ms is below the
    // 8000 ms delay, yet leaves the second leg time to answer.
    app::routing::setServiceWaitForTesting(3000);
    devserver::Fault fault;
    fault.status = status;
    fault.delayMs = delayMs;
    fault.times = times;
    _env->server.server().setFault(kRoutePattern, fault);
    QSignalSpy previewed(page.get(), &app::MovexaMapsPage::routePreviewRequested);
    click(sheet->showRouteButton());
    if (!shown) {
      QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Could not calculate route"), 20000);
      QVERIFY(!page->isRouteVisible());
      QVERIFY(!page->routeCard());
      // The request signal belongs to a preview that succeeded, so none may have been sent here.
      QCOMPARE(previewed.size(), 0);
      // The button may not have been created at all if no route was ever shown, so a null pointer
      // is accepted as well as a hidden one.
      QVERIFY(!page->selectRouteButton() || !page->selectRouteButton()->isVisible());
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(page->isRouteVisible(), 20000);
    const Json info = *page->routeInfo();
    // The entries must exist and be 0; a missing one would read as -1 and fail.
    QCOMPARE(routePreviewNumber(info, "currentToPickupDistance"), 0.0);
    QCOMPARE(routePreviewNumber(info, "currentToPickupDuration"), 0.0);
    const double leg2 = routePreviewNumber(info, "pickupToDeliveryDistance");
    QVERIFY(leg2 > 70);
    QCOMPARE(routePreviewNumber(info, "totalDistance"), leg2);
    // The failed first leg adds no points, so the line begins at the pickup and not at the driver.
    QCOMPARE(page->routePoints().front(), (app::LatLng{52.3802, 4.8711}));
    QCOMPARE(page->routeCard()->texts().toPickup,
             app::AppSettings::instance().formatDistance(0) + QString::fromUtf8(" • 0 min"));
    QVERIFY(bannerText().startsWith("Route calculated: " +
                                    app::AppSettings::instance().formatDistance(leg2)));
  }

  // Without a delivery position nothing is made up: only leg 1 is asked for and shown, with a
  // warning in place of "Route calculated".
  void previewWithoutDeliveryPosition() {
    routePreviewAddAuction(_env->server, 9902, Json{{"street", "Main St"}, {"city", "Atlantis"}});
    auto page = routePreviewPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = routePreviewOpen(*page, "9902");
    QVERIFY(sheet);
    // The sheet has already searched for this address while opening. Clearing now shows that the
    // preview makes a search of its own, followed by one leg, which gives the two calls below.
    _env->server.server().clearRecordedRequests();
    click(sheet->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->isRouteVisible(), 20000);
    const auto calls = routePreviewServiceCalls(_env->server);
    QCOMPARE(calls.size(), 2u);
    QCOMPARE(calls[0].path, std::string(kSearchPath));
    QVERIFY(calls[0].query.find("Atlantis%2C%20Germany") != std::string::npos);
    const Json info = *page->routeInfo();
    QVERIFY(routePreviewNumber(info, "currentToPickupDistance") > 1);
    QCOMPARE(routePreviewNumber(info, "pickupToDeliveryDistance"), 0.0);
    QCOMPARE(routePreviewNumber(info, "pickupToDeliveryDuration"), 0.0);
    // The unknown position is stored as null, so it cannot be mistaken for real coordinates, while
    // the leg's distance and duration are still present as 0.
    QVERIFY(info["deliveryLocation"].is_null());
    // The address has no house number; its place stays empty, which leaves the space before the
    // comma.
    QCOMPARE(info["deliveryAddress"], Json("Main St , Atlantis"));
    QCOMPARE(bannerText(), QStringLiteral("Delivery Address Not Available"));
    QCOMPARE(app::TopNotification::currentBanner()->type(), app::NotificationType::warning);
  }

  void previewWithoutPosition() {
    // The old environment is destroyed before the new one is built; a direct assignment would have
    // both alive for a moment. The new one signs in without queuing positions, which is what this
    // case is about.
    _env.reset();
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    auto page = routePreviewPage(false);
    QVERIFY(page);
    app::AuctionSheet* sheet = routePreviewOpen(*page, "8101");
    QVERIFY(sheet);
    // The sheet's distance runs from pickup to delivery and needs no driver position, so its
    // request is cleared away. The empty list at the end then speaks for the preview alone.
    _env->server.server().clearRecordedRequests();
    click(sheet->showRouteButton());
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(),
                              QStringLiteral("Location not available. Please enable GPS."), 20000);
    QVERIFY(!page->isRouteVisible());
    QVERIFY(routePreviewServiceCalls(_env->server).empty());
  }

  void looks_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void looks() {
    QFETCH(bool, dark);
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    // TELLUMO_BUILD_DIR must be set, as an unset variable would make this a path from the root.
    const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa";
    QDir().mkpath(folder);
    auto page = routePreviewPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = routePreviewOpen(*page, "8101");
    QVERIFY(sheet);
    click(sheet->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->isRouteVisible(), 20000);
    // Both the drawing and the camera have to finish first, or the picture would depend on how
    // fast the machine is.
    QTRY_COMPARE_WITH_TIMEOUT(page->routeDrawingProgress().value_or(0), 1.0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isCameraAnimating(), 20000);
    QTest::qWait(300);
    const QImage shot = page->window()->grab().toImage();
    QVERIFY(shot.save(folder + "/route_preview_" + (dark ? "dark" : "light") + ".png"));
    // The card takes the page's look.
    const QRect card = page->routeCard()->geometry();
    // Samples a point near the card's lower left, 40 pixels in and 14 up from the bottom. The
    // card's geometry is relative to its parent, so this relies on the parent starting at the
    // window's corner. Lightness runs from 0 to 255, and a value from 60 to 200 fails in both
    // themes.
    const QColor ground = shot.pixelColor(card.left() + 40, card.bottom() - 14);
    QVERIFY2(dark ? ground.lightness() < 60 : ground.lightness() > 200, qPrintable(ground.name()));
    (void)app::AppSettings::instance().setSelectedTheme("Light");
  }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
TELLUMO_TEST_MAIN(TestMovexaRoutePreview)
#include "test_movexa_route_preview.moc"
