// The driver's Map tab fed by the stand-in over loopback: a marker build (filters, merge,
// clusters, markers) for 300 orders with 1,000 auctions and 3,000 with 5,000, in one town and
// spread over some 300 km, at zoom 9.5, 13 and 16; frames of the whole tab (1400 x 900) with
// those markers, at rest and panning; and frames of a route being drawn (1k, 10k and 50k
// points) beside the repaint of a drawn route. Counters: the slowest iteration, tile requests
// and decodes during the timed frames, and the heap the marker layer holds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "config/api_config.h"
#include "config/app_config.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "shared/platform/channel_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "shared/widgets/map/web_mercator.h"
#include "tellumo/devserver/dev_server.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
namespace engine = tellumo::engine;
namespace devserver = tellumo::devserver;
using tellumo::Json;

namespace {

// Times the painting and marker work of a map page and of a bare map view, both drawing tiles from
// one local server. The two scenes are made on first use and shared by all cases: mapScene()
// starts the server and signs the driver in, and routeScene() builds on it. A marker case gets its
// page from pageWith(), which serves a data set and waits for its loads, then moves the camera,
// waits for tiles and only then starts timing. The route cases do the same through route() and
// placeOnRoute(). Cameras, markers and lines left by one case are still there for the next, so
// each sets its own.
constexpr std::int64_t kDriverId = 2001;
constexpr LatLng kTown{52.3676, 4.9041};
const QSize kViewSize(1400, 900);

devserver::DevServerOptions quietServer() {
  devserver::DevServerOptions options;
  options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
  options.log = [](std::string_view) {};
  return options;
}

// One instance serves the whole run. `page` and `loaded` belong together: `loaded` is filled only
// once the page has passed its checks, and an empty `loaded` makes the next pageWith() build a new
// page.
struct MapScene {
  devserver::DevServer server{quietServer()};
  QTemporaryDir prefs;
  QTemporaryDir config;
  QTemporaryDir tileCache;
  engine::Messenger messenger;
  std::string token;
  std::unique_ptr<MovexaMapsPage> page;
  QString loaded;  // "orders/auctions/spread" of the page now shown
  // Reused for every render of the page, so no timed frame pays for allocating an image of this
  // size.
  QImage frame{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

// Every host of the configuration is the stand-in.
void writeConfig(MapScene& s) {
  // The address is known only after the server has started, so start() has to come before this
  // function.
  const std::string base = s.server.baseUrl();
  Json json = Json::object();
  for (const char* key : {"default_backend_url", "second_backend_url", "driver_location_base_url"})
    json[key] = base;
  json["development_backend_urls"] = Json::array({"", "", "", ""});
  json["tile_url_template"] = base + "/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}{r}.png";
  json["tile_url_template_dark"] = base + "/tiles/{s}/dark_all/{z}/{x}/{y}{r}.png";
  json["routing_url"] = base + "/routing";
  json["geocoding_url"] = base + "/geocoding";
  const QString path = s.config.filePath("config.json");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("no configuration file");
  file.write(QByteArray::fromStdString(json.dump()));
  // Closed before the reload below, so that the whole text is on disk when the configuration is
  // read again.
  file.close();
  // The variable must be set before reload().
  qputenv("TELLUMO_CONFIG", path.toLocal8Bit());
  AppConfig::reload();
}

// Built on the first call and not deleted afterwards, so references to it hold until the process
// ends. Code run inside the initialiser must not call mapScene() again, since that would re-enter
// a static still being initialised; this is why writeConfig() takes the scene as a parameter.
MapScene& mapScene() {
  static MapScene* s = [] {
    auto* made = new MapScene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    writeConfig(*made);
    made->token =
        made->server.sessions().issue(devserver::Identity{kDriverId, "Driver", "demo.driver", 501});
    engine::MethodChannel(&made->messenger, engine::Side::Native,
                          tellumo::plugins::kSecureStorageChannel)
        .setMethodCallHandler(
            [made](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
              // Only a read of "auth_token" gets the session token. A read of another key, and any
              // other method such as a write, succeeds with null.
              const bool token = call.arguments.value("key", "") == "auth_token";
              result->success(call.method == "read" && token ? Json(made->token) : Json());
            });
    // The driver stands in the town centre.
    engine::MethodChannel(&made->messenger, engine::Side::Native,
                          tellumo::plugins::kGeolocationChannel)
        .setMethodCallHandler(
            [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
              // Permission and service state are answered as granted and on, so the page can go on
              // to ask for a position; pageWith() waits for that "position" load.
              if (call.method == "checkPermission" || call.method == "requestPermission") {
                result->success("always");
              } else if (call.method == "isLocationServiceEnabled") {
                result->success(true);
              } else if (call.method == "getCurrentPosition") {
                result->success(Json{{"latitude", kTown.latitude},
                                     {"longitude", kTown.longitude},
                                     {"accuracy", 5.0},
                                     {"altitude", 0.0},
                                     {"heading", 0.0},
                                     {"speed", 0.0},
                                     {"timestamp", QDateTime::currentMSecsSinceEpoch()}});
              } else {
                result->success(Json());
              }
            });
    // The handlers are in place before the messenger is handed over, and the preferences and base
    // address before loadUserData() below, which starts with the signed-in driver.
    PlatformChannels::setMessenger(&made->messenger);
    PreferenceStore::setDirectoryForTesting(made->prefs.path());
    PreferenceStore& prefs = PreferenceStore::instance();
    // The same driver as kDriverId and the issued token; change the three together.
    prefs.setString("user_id", "2001");
    prefs.setString("username", "demo.driver");
    prefs.setString("user_name", "Jonas Berger");
    prefs.setString("user_type", "Driver");
    prefs.setBool("is_logged_in", true);
    prefs.setString("movexa_currency", "Dollar");
    prefs.setString("movexa_distance_unit", "Kilometers");
    ApiConfig::setBaseUrlForTesting(QString::fromStdString(made->server.baseUrl()));
    // Only the loads of a new page; no refresh runs while frames are timed.
    MovexaMapsPage::setTimingForTesting(3600000, 0);
    // The result is not awaited. The loop that follows turns the event loop for a full second
    // instead, which gives the load time to finish before the first page is made.
    auto load = AppSettings::instance().loadUserData();
    (void)load;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return made;
  }();
  return *s;
}

// `orders` open orders, each with a running auction among `auctions` (the rest stand alone),
// in one town or spread over some 330 x 340 km; every 40th auction holds the driver's bid and
// every 25th order is the driver's.
void serveMarkers(int orders, int auctions, bool spread) {
  MapScene& s = mapScene();
  // A fixed seed puts every marker in the same place on each run, so timings of two runs compare.
  // The position is drawn before the `continue` below, so an index keeps its place whatever the
  // number of orders.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(-0.5, 0.5);
  // `unit` gives -0.5 to 0.5, so these are full widths in degrees: 3.0 reaches 1.5 degrees north
  // and south of the centre, while 0.1 by 0.16 is a patch of about 11 x 11 km.
  const double latSpan = spread ? 3.0 : 0.1;
  const double lngSpan = spread ? 5.0 : 0.16;
  static const char* wagons[] = {"refrigerated", "dry_bulk", "grain", "frozen", "beverage"};
  static const char* incoterms[] = {"DAP", "FOB", "EXW", "CIF"};
  const QDateTime now = QDateTime::currentDateTimeUtc();
  s.server.withState([&](devserver::DevState& state) {
    // Emptied first, so that a set replaces the previous one rather than adding to it and the
    // marker counts match the arguments.
    state.movexaMapOrders.clear();
    state.movexaMapAuctions.clear();
    state.movexaMapBids.clear();
    state.movexaMapAcceptances.clear();
    state.movexaBoardOrders.clear();
    state.movexaAcceptances.clear();
    for (int i = 0; i < auctions; ++i) {
      const double lat = kTown.latitude + unit(random) * latSpan;
      const double lng = kTown.longitude + unit(random) * lngSpan;
      // Order and auction point at each other through these ids: index 7 gives order 900007 and
      // auction 500007. With the shared coordinates, this is what the page has to merge.
      const std::int64_t orderId = 900000 + i;
      const std::int64_t auctionId = 500000 + i;
      // Runs from 80 to 4079 and then wraps: index 1 gives 117, index 108 gives 4076, index 109
      // gives 113.
      const double total = 80 + (i * 37) % 4000;
      // Ends lie between 600 and 7799 seconds ahead, so no auction is over when it is served.
      // Index 75 wraps: 7275 % 7200 = 75, so it ends in 675 seconds.
      const std::string end =
          now.addSecs(600 + (i * 97) % 7200).toString(Qt::ISODateWithMs).toStdString();
      Json auction = {{"id", auctionId},
                      {"order_id", orderId},
                      {"status", "active"},
                      {"buyer_username", "farm." + std::to_string(i % 53)},
                      {"end_time", end},
                      {"auction_duration_minutes", 120},
                      {"pickup_lat", lat},
                      {"pickup_lng", lng},
                      {"pickup_address", "Street " + std::to_string(i)},
                      {"wagon_type", wagons[i % 5]},
                      {"incoterm", incoterms[i % 4]},
                      {"order_total", total},
                      {"starting_price", total / 5},
                      {"total_bids", i % 7},
                      {"total_quantity", 1.5},
                      {"quantity_unit", "t"}};
      state.movexaMapAuctions.push_back(std::move(auction));
      // 1,000 auctions give 25 bids, 5,000 give 125. A bid is a quarter of the total and so lies
      // above the starting price of a fifth: index 40 has a total of 1560, a start of 312 and a
      // bid of 390.
      if (i % 40 == 0) {
        state.movexaMapBids.push_back({{"auction_id", auctionId},
                                       {"driver_id", kDriverId},
                                       {"bid_amount", total / 4},
                                       {"status", "pending"}});
      }
      // From here on only the first `orders` indexes count; the later auctions have an order_id
      // that no served order carries.
      if (i >= orders) continue;
      Json order = {{"id", orderId},
                    {"status", "pending"},
                    {"username", "farm." + std::to_string(i % 53)},
                    {"amount", total},
                    {"active_auction_id", auctionId},
                    {"auction_end_time", end},
                    {"pickup_lat", lat},
                    {"pickup_lng", lng},
                    {"pickup_street", "Street " + std::to_string(i)},
                    {"wagon_type", wagons[i % 5]},
                    {"total_quantity", 1.5},
                    {"quantity_unit", "t"},
                    {"items", Json::array({{{"id", 401 + i % 6},
                                            {"product_name", "Produce"},
                                            {"price", 320},
                                            {"quantity", 200},
                                            {"product_wagon_type", wagons[i % 5]}}})}};
      state.movexaMapOrders.push_back(std::move(order));
      // 300 orders give 12 acceptances, 3,000 give 120.
      if (i % 25 == 0) {
        state.movexaMapAcceptances.push_back({{"order_id", orderId},
                                              {"driver_id", kDriverId},
                                              {"acceptance_status", "accepted"},
                                              {"acceptedAt", "2025-01-01T08:00:00"}});
      }
    }
  });
}

// Bytes for the whole process, not for one object, so a figure means something only as the
// difference of two calls with nothing else changed in between.
std::size_t heapInUse() { return mallinfo2().uordblks; }

// Keeps handling events for at least `ms`, however early the queue is empty. For work that gives
// no signal when it is done.
void spin(int ms) {
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Tiles arrive through the event loop, so it has to turn here. After 30 seconds the function
// returns even with requests pending; the request and decode counters then show tile work that
// fell into the timed frames.
void waitForTiles(TileMapView& view) {
  QElapsedTimer waited;
  waited.start();
  while (view.tileStore()->pendingCount() > 0 && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// The page with the markers served, its loads done; a new page when the markers change.
MovexaMapsPage* pageWith(benchmark::State& state, int orders, int auctions, bool spread) {
  MapScene& s = mapScene();
  const QString wanted = QStringLiteral("%1/%2/%3").arg(orders).arg(auctions).arg(spread);
  // The library may call a benchmark function several times while it settles on an iteration
  // count, and neighbouring cases often share a set. The key, such as "300/1000/1", spares them
  // the loads.
  if (s.page && s.loaded == wanted) return s.page.get();
  // The old page goes before the served data changes, so it cannot pick up half of the new set.
  s.page.reset();
  s.loaded.clear();
  // This list belongs to the class, not to a page, so orders accepted in an earlier set would
  // carry over into the new one.
  MovexaMapsPage::acceptedOrders() = Json::array();
  serveMarkers(orders, auctions, spread);
  s.page = std::make_unique<MovexaMapsPage>();
  QStringList finished;
  QObject::connect(s.page.get(), &MovexaMapsPage::loadFinished,
                   [&finished](const QString& which) { finished << which; });
  s.page->resize(kViewSize);
  s.page->show();
  QElapsedTimer wait;
  wait.start();
  // All five loads must have reported, in whatever order. On a timeout the code simply goes on,
  // and the checks below decide whether the page can be used.
  const QStringList needed{"orders", "acceptances", "auctions", "products", "position"};
  while (wait.elapsed() < 60000 &&
         !std::all_of(needed.begin(), needed.end(),
                      [&finished](const QString& name) { return finished.contains(name); })) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  spin(300);  // the sheet settles, the last rebuild runs
  // The lambda refers to the local `finished`, so it has to be cut off before any of the returns
  // below.
  QObject::disconnect(s.page.get(), nullptr, nullptr, nullptr);
  if (!s.page->mapView() || !s.page->mapView()->isReady()) {
    state.SkipWithError("the map is not shown");
    return nullptr;
  }
  if (int(s.page->filteredAuctions().size()) < auctions) {
    state.SkipWithError("not every auction reached the map");
    return nullptr;
  }
  s.loaded = wanted;
  return s.page.get();
}

// A map tap rebuilds the markers: filters, merge, clusters and the marker list.
void rebuildByTap(TileMapView& view) { emit view.tapped(view.camera().centre); }

void BM_MarkerBuild(benchmark::State& state) {
  const int orders = int(state.range(0));
  const int auctions = int(state.range(1));
  const bool spread = state.range(2) != 0;
  // Benchmark arguments are integers, so the zoom comes in tenths: 95 is 9.5.
  const double zoom = double(state.range(3)) / 10;
  MovexaMapsPage* page = pageWith(state, orders, auctions, spread);
  if (!page) return;
  TileMapView& view = *page->mapView();
  if (!view.move(kTown, zoom)) state.SkipWithError("no camera");
  // One rebuild outside the timing, so the first timed one does not carry the cost of the new
  // camera position.
  rebuildByTap(view);
  double slowestMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    rebuildByTap(view);
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  state.counters["slowest_ms"] = slowestMs;
  // Has to be read before the markers are emptied below.
  state.counters["markers"] = double(view.markers().size());
  // What the markers hold with their pictures drawn: the heap with them against without.
  view.setMarkers({});
  page->render(&mapScene().frame);
  const std::size_t without = heapInUse();
  // Puts the markers back, which also leaves the page complete for the next case that reuses it.
  rebuildByTap(view);
  page->render(&mapScene().frame);
  // Both figures become double before the subtraction: a heap that shrank gives a negative number,
  // where unsigned values would wrap to a huge one.
  state.counters["marker_layer_MB"] = (double(heapInUse()) - double(without)) / (1024.0 * 1024.0);
}

// A small circle around the town, so a pan stays on the tiles loaded ahead.
LatLng panCentre(int step, double zoom) {
  // 64 steps make one turn: step 0 is offset by (40, 0), step 16 by (0, 40), and step 64 is back
  // at step 0.
  const double angle = (step % 64) * 2 * 3.14159265358979 / 64;
  const QPointF offset(std::cos(angle) * 40, std::sin(angle) * 40);
  return mercator::fromWorld(mercator::toWorld(kTown, zoom) + offset, zoom);
}

void BM_MapTabFrame(benchmark::State& state) {
  const int orders = int(state.range(0));
  const int auctions = int(state.range(1));
  const bool spread = state.range(2) != 0;
  const bool panning = state.range(3) != 0;
  constexpr double kZoom = 13;
  MovexaMapsPage* page = pageWith(state, orders, auctions, spread);
  if (!page) return;
  MapScene& s = mapScene();
  TileMapView& view = *page->mapView();
  // Visits all the centres the timed pan will use. That pan also counts from 0 and repeats after
  // 64 steps, so no number of iterations brings up a new place.
  for (int step = 0; step < 64; ++step) (void)view.move(panCentre(step, kZoom), kZoom);
  waitForTiles(view);
  if (!view.move(kTown, kZoom)) state.SkipWithError("no camera");
  rebuildByTap(view);
  // Waits again, since the move back to the town may have asked for tiles of its own.
  waitForTiles(view);
  page->render(&s.frame);  // the markers' pictures, once
  // The statistics are running totals, so the timed frames' share is the difference of two copies.
  const TileStore::Stats before = view.tileStore()->stats();
  int step = 0;
  double slowestMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    if (panning && !view.move(panCentre(step++, kZoom), kZoom)) state.SkipWithError("no camera");
    page->render(&s.frame);
    benchmark::DoNotOptimize(s.frame.constBits());
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  const TileStore::Stats after = view.tileStore()->stats();
  state.counters["slowest_ms"] = slowestMs;
  state.counters["requests"] = double(after.networkRequests - before.networkRequests);
  state.counters["decodes"] = double(after.decodes - before.decodes);
  // Taken with the camera of the last frame. A comparison that holds adds 1; a marker counts by
  // its anchor point, even if its picture reaches into view from outside.
  int pills = 0;
  for (const MapMarker& marker : view.markers()) {
    const QPointF at = view.toScreen(marker.position);
    pills += marker.key.startsWith(QLatin1String("auction_")) && QRectF(page->rect()).contains(at);
  }
  state.counters["pills_in_view"] = pills;
}

// The first frame after a rebuild, in the same second or a second later, when every pill's
// countdown reads one second less.
void BM_MapTabFrameAfterRebuild(benchmark::State& state) {
  const int orders = int(state.range(0));
  const int auctions = int(state.range(1));
  const bool spread = state.range(2) != 0;
  const bool later = state.range(3) != 0;
  MovexaMapsPage* page = pageWith(state, orders, auctions, spread);
  if (!page) return;
  MapScene& s = mapScene();
  TileMapView& view = *page->mapView();
  if (!view.move(kTown, 13)) state.SkipWithError("no camera");
  waitForTiles(view);
  // Pins the clock at the present, so that rebuilds without an advance all see the same time
  // however long the loop takes.
  Clock::setNow(Clock::now());
  rebuildByTap(view);
  page->render(&s.frame);
  double slowestMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    state.PauseTiming();
    // The seconds add up: after 100 iterations the clock stands 100 seconds past the pinned time.
    if (later) Clock::advance(1000);
    rebuildByTap(view);
    // Timing resumes after the rebuild, so only the painting counts here; BM_MarkerBuild measures
    // the rebuild itself.
    state.ResumeTiming();
    clock.start();
    page->render(&s.frame);
    benchmark::DoNotOptimize(s.frame.constBits());
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  // The clock is shared by the whole process, and a pinned one would carry over into the next
  // case.
  Clock::reset();
  state.counters["slowest_ms"] = slowestMs;
}

// A bare map view at the route's bounds, with tiles from the stand-in.
struct RouteScene {
  std::unique_ptr<TileMapView> view;
  QImage frame{kViewSize, QImage::Format_RGB32};
  // Keyed by point count. The benchmarks keep references to these lists, and a std::map leaves
  // them valid when another count is added.
  std::map<int, std::vector<LatLng>> routes;
};

RouteScene& routeScene() {
  static RouteScene* s = [] {
    MapScene& map = mapScene();
    auto* made = new RouteScene;
    MapViewOptions options;
    options.initialCentre = kTown;
    options.initialZoom = 10;
    options.minZoom = 5;
    options.maxZoom = 19;
    made->view = std::make_unique<TileMapView>(options);
    made->view->resize(kViewSize);
    TileLayerOptions tiles;
    tiles.urlTemplate = QString::fromStdString(map.server.baseUrl()) +
                        "/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}.png";
    tiles.cacheFolder = map.tileCache.path();
    // Without a fade a tile is at full strength at once, so no timed frame has a blend in
    // progress.
    tiles.fadeInMs = 0;
    made->view->setTileLayer(tiles);
    made->view->show();
    return made;
  }();
  return *s;
}

// A winding road of `count` points from the town to some 60 km south-west.
const std::vector<LatLng>& route(int count) {
  RouteScene& s = routeScene();
  auto& points = s.routes[count];
  if (!points.empty()) return points;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(-0.5, 0.5);
  const LatLng end{51.9225, 4.4792};
  double heading = 0;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / (count - 1);
    // The angle drifts by at most 0.2 per point, with a fixed seed, so the bends are irregular but
    // equal on each run.
    heading += unit(random) * 0.4;
    // At most 0.01 degrees, about 1.1 km, off the straight line; t * 40 makes a little over six
    // waves along the way.
    const double wobble = 0.01 * std::sin(t * 40 + heading);
    points.push_back({kTown.latitude + (end.latitude - kTown.latitude) * t + wobble,
                      kTown.longitude + (end.longitude - kTown.longitude) * t +
                          0.01 * std::cos(t * 33 + heading)});
  }
  return points;
}

// The route's three lines: a faint full track, the drawn part with its border.
std::vector<MapPolyline> routeLines(const std::vector<LatLng>& points, std::size_t drawn) {
  MapPolyline track;
  track.points = points;
  track.width = 5;
  track.colour = QColor(0x8E, 0x8E, 0x93);
  track.opacity = 0.4;
  MapPolyline line;
  line.points.assign(points.begin(), points.begin() + std::ptrdiff_t(drawn));
  line.width = 5;
  line.borderWidth = 2;
  line.borderColour = QColor(0x1A, 0x4F, 0xB0);
  return {track, line};
}

// Brings the shared view to a known state: camera on the route, lines of the previous case
// removed, tiles present, one frame painted. The camera comes first because it decides which tiles
// are needed.
void placeOnRoute(benchmark::State& state, const std::vector<LatLng>& points) {
  RouteScene& s = routeScene();
  LatLngBounds bounds;
  for (const LatLng& p : points) bounds.extend(p);
  if (!s.view->fitBounds(bounds, QMarginsF(60, 60, 60, 60))) state.SkipWithError("no camera");
  s.view->setPolylines({});
  waitForTiles(*s.view);
  s.view->render(&s.frame);
}

// Frames of a route drawn in over 1.5 s: every frame the drawn part grows (90 frames).
void BM_RouteDrawingFrame(benchmark::State& state) {
  const std::vector<LatLng>& points = route(int(state.range(0)));
  RouteScene& s = routeScene();
  placeOnRoute(state, points);
  const TileStore::Stats before = s.view->tileStore()->stats();
  constexpr int kSteps = 90;
  int step = 0;
  double slowestMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    // Runs from 1 to 90 and starts over, so iteration 91 draws the short beginning again.
    const int at = step++ % kSteps + 1;
    // Multiplied before it is divided, to keep the fraction: of 1,000 points, step 1 draws 11 and
    // step 90 all 1,000. The minimum of 2 keeps at least one segment and matters only below 180
    // points.
    const auto drawn = std::max<std::size_t>(2, points.size() * std::size_t(at) / kSteps);
    s.view->setPolylines(routeLines(points, drawn));
    s.view->render(&s.frame);
    benchmark::DoNotOptimize(s.frame.constBits());
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  const TileStore::Stats after = s.view->tileStore()->stats();
  state.counters["slowest_ms"] = slowestMs;
  state.counters["decodes"] = double(after.decodes - before.decodes);
}

// The drawn route painted again, nothing changed.
void BM_RouteCachedRepaint(benchmark::State& state) {
  const std::vector<LatLng>& points = route(int(state.range(0)));
  RouteScene& s = routeScene();
  placeOnRoute(state, points);
  // Set and painted once before the timing. The loop does not set the lines again, so the gap to
  // BM_RouteDrawingFrame is the price of handing over and preparing changed lines.
  s.view->setPolylines(routeLines(points, points.size()));
  s.view->render(&s.frame);
  double slowestMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    s.view->update();
    s.view->render(&s.frame);
    benchmark::DoNotOptimize(s.frame.constBits());
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  state.counters["slowest_ms"] = slowestMs;
}

// The names follow the order in which BM_MarkerBuild reads its ranges. Zoom changes fastest, so
// the 12 cases need only four pages when run in this order.
void buildCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"orders", "auctions", "spread", "zoom10"});
  for (const auto& [orders, auctions] : {std::pair{300, 1000}, std::pair{3000, 5000}}) {
    for (int spread : {0, 1}) {
      for (int zoom : {95, 130, 160}) b->Args({orders, auctions, spread, zoom});
    }
  }
}

// Rest and pan stand next to each other for each set, so these 8 cases also share four pages.
void frameCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"orders", "auctions", "spread", "pan"});
  for (const auto& [orders, auctions] : {std::pair{300, 1000}, std::pair{3000, 5000}}) {
    for (int spread : {0, 1}) {
      for (int pan : {0, 1}) b->Args({orders, auctions, spread, pan});
    }
  }
}

// Here the set changes from one case to the next, so in this order each of the four cases gets a
// new page.
void rebuildFrameCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"orders", "auctions", "spread", "later"});
  for (int later : {0, 1}) b->Args({300, 1000, 0, later})->Args({3000, 5000, 0, later});
}

BENCHMARK(BM_MarkerBuild)->Apply(buildCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTabFrame)->Apply(frameCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTabFrameAfterRebuild)->Apply(rebuildFrameCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteDrawingFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteCachedRepaint)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which picks its platform then; offscreen needs
  // no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Builds the scene ahead of the run, so the server start and the second of waiting fall into no
  // benchmark.
  mapScene();
  benchmark::RunSpecifiedBenchmarks();
  // The scene itself is not deleted, so the page is destroyed here, while the application object
  // still exists.
  mapScene().page.reset();
  benchmark::Shutdown();
  return 0;
}
