// Route guidance: one tick of the position loop (progress, the distance to the next maneuver,
// the guidance text and the route's polylines) on routes of 1,000 to 50,000 points with random
// colours; frames of the navigation map turned to the driver's heading (1400 x 900, zoom 17)
// with the 50,000-point route in its guidance colours, at rest and while it turns (counters: tile
// requests and decodes during the timed frames); and the recalculations per kilometre of a noisy
// drive with two 300-m excursions, with the route service answering and with it refused.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <random>

#include "bench_run.h"
#include "config/api_config.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/map_layers.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "tellumo/devserver/dev_server.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/fault.h"

using namespace tellumo::app;

namespace {

constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180;
const LatLng kStart{52.3731, 4.8922};

tellumo::devserver::DevServerOptions quietServer() {
  tellumo::devserver::DevServerOptions options;
  options.log = [](std::string_view) {};
  return options;
}

struct Scene {
  tellumo::devserver::DevServer server{quietServer()};
  QTemporaryDir prefs;
  QTemporaryDir config;
  QTemporaryDir tiles;
  std::unique_ptr<TileMapView> map;
  QImage frame{QSize(1400, 900), QImage::Format_RGB32};
};

Scene& scene() {
  static Scene* s = [] {
    auto* made = new Scene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    const QString base = QString::fromStdString(made->server.baseUrl());
    QFile file(made->config.filePath("config.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"({"routing_url":"%1/routing","geocoding_url":"%1/geocoding"})")
                   .arg(base)
                   .toUtf8());
    file.close();
    qputenv("TELLUMO_CONFIG", file.fileName().toUtf8());
    PreferenceStore::setDirectoryForTesting(made->prefs.path());
    ApiConfig::setBaseUrlForTesting(base);
    made->map = std::make_unique<TileMapView>(
        MapViewOptions{.initialCentre = kStart, .initialZoom = 17, .minZoom = 8, .maxZoom = 18});
    made->map->resize(1400, 900);
    TileLayerOptions tiles;
    tiles.urlTemplate = base + "/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}{r}.png";
    tiles.cacheFolder = made->tiles.path();
    tiles.fadeInMs = 0;
    made->map->setTileLayer(tiles);
    made->map->show();
    QElapsedTimer waited;
    waited.start();
    while (!made->map->isReady() && waited.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return made;
  }();
  return *s;
}

// A winding road of `count` points about 5 m apart, heading north-east.
std::vector<LatLng> windingRoute(int count) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> turn(-0.2, 0.2);
  std::vector<LatLng> points;
  points.reserve(std::size_t(count));
  LatLng at = kStart;
  double heading = 0.7;
  for (int i = 0; i < count; ++i) {
    points.push_back(at);
    heading += turn(random);
    at.latitude += std::cos(heading) * 5 / kMetresPerDegree;
    at.longitude += std::sin(heading) * 5 / (kMetresPerDegree * std::cos(at.latitude * 0.0174533));
  }
  return points;
}

void BM_NavigationTick(benchmark::State& bench) {
  Scene& s = scene();
  const int count = int(bench.range(0));
  NavigationModalState state;
  state._mapController->attach(s.map.get());
  state._routePoints = windingRoute(count);
  state._generateTrafficColors();
  for (int i = 0; i < 25; ++i) state._routeInstructions << QStringLiteral("Turn Left");
  state._navigationStarted = true;
  state._currentPhase = NavigationPhase::toDelivery;
  state._deliveryLocation = state._routePoints.back();
  std::size_t lines = 0;
  std::size_t step = std::size_t(count) / 3;
  for (auto _ : bench) {
    // The driver a little beside the road, moving on by one point a tick.
    const LatLng on = state._routePoints[step];
    state._currentLocation = LatLng{on.latitude + 3 / kMetresPerDegree, on.longitude};
    state._updateNavigationProgress();
    benchmark::DoNotOptimize(state._calculateDistanceToNextManeuver());
    benchmark::DoNotOptimize(state._getCurrentInstruction());
    lines += state._buildTrafficAwarePolylines().size();
    step = step + 1 < std::size_t(count) ? step + 1 : std::size_t(count) / 3;
    QCoreApplication::processEvents();
  }
  bench.counters["polylines"] = double(lines) / double(bench.iterations());
  bench.counters["recalculations"] = state._routeBuild;
}

void waitForTiles(TileMapView& view) {
  QElapsedTimer waited;
  waited.start();
  while (view.tileStore()->pendingCount() > 0 && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

void waitForRest(TileMapView& view) {
  QElapsedTimer waited;
  waited.start();
  while (!view.lastFrameAtRest() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// The navigation map during guidance: zoom 17 on the driver a third of the way along a
// 50,000-point route in its guidance colours, turned to the heading. At rest every frame is the
// same picture; while turning each frame is 3 degrees further round, swinging 30 degrees either
// side of the heading.
void turnedMapFrames(benchmark::State& bench, bool turning) {
  Scene& s = scene();
  NavigationModalState state;
  state._routePoints = windingRoute(50000);
  state._generateTrafficColors();
  state._navigationStarted = true;
  state._routeProgressIndex = 50000 / 3;
  const std::vector<MapPolyline> lines = state._buildTrafficAwarePolylines();
  s.map->setPolylines(lines);
  const LatLng here = state._routePoints[50000 / 3];
  const double heading = state._calculateBearing(here, state._routePoints[50000 / 3 + 1]);
  const auto bearingAt = [heading](int step) {
    const int phase = step % 40;
    return heading + (phase < 20 ? phase - 10 : 30 - phase) * 3.0;
  };
  if (!s.map->move(here, 17)) bench.SkipWithError("the map is not shown");
  // Every angle of the swing once, so the tiles a turn uncovers are in memory.
  for (int step = 0; step < 40; ++step) {
    (void)s.map->rotate(bearingAt(step));
    waitForTiles(*s.map);
    s.map->render(&s.frame);
  }
  (void)s.map->rotate(heading);
  waitForTiles(*s.map);
  waitForRest(*s.map);
  s.map->render(&s.frame);
  const TileStore::Stats before = s.map->tileStore()->stats();
  int step = 0;
  double slowestMs = 0;
  QElapsedTimer frameClock;
  for (auto _ : bench) {
    frameClock.start();
    if (turning && !s.map->rotate(bearingAt(step++))) bench.SkipWithError("no camera");
    s.map->render(&s.frame);
    benchmark::DoNotOptimize(s.frame.constBits());
    slowestMs = std::max(slowestMs, frameClock.nsecsElapsed() / 1e6);
  }
  const TileStore::Stats after = s.map->tileStore()->stats();
  bench.counters["requests"] = after.networkRequests - before.networkRequests;
  bench.counters["decodes"] = after.decodes - before.decodes;
  bench.counters["polylines"] = double(lines.size());
  bench.counters["slowest_ms"] = slowestMs;
  s.map->setPolylines({});
  (void)s.map->rotate(0);
}

void BM_TurnedMapFrame(benchmark::State& bench) { turnedMapFrames(bench, false); }
void BM_TurningMapFrame(benchmark::State& bench) { turnedMapFrames(bench, true); }

void waitForRoute(NavigationModalState& state) {
  QElapsedTimer waited;
  waited.start();
  while ((state._isLoadingRoute || state._routePoints.empty()) && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// A 12-km drive along the first route with GPS noise of a few metres and two excursions that
// leave the road by 300 m and come back.
void BM_NoisyDrive(benchmark::State& bench) {
  Scene& s = scene();
  const bool refused = bench.range(0) != 0;
  if (refused) {
    tellumo::devserver::Fault fault;
    fault.status = 503;
    s.server.setFault("/routing/route/v1/driving/:coordinates", fault);
  }
  double recalculations = 0;
  double kilometres = 0;
  for (auto _ : bench) {
    NavigationModalState state;
    state._mapController->attach(s.map.get());
    state._currentLocation = kStart;
    state._pickupLocation = {kStart.latitude + 0.08, kStart.longitude + 0.08};
    state._navigationStarted = true;
    (void)state._generateRoute();
    waitForRoute(state);
    const std::vector<LatLng> road = state._routePoints;
    const int firstBuild = state._routeBuild;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 4);
    double driven = 0;
    LatLng last = road.front();
    for (std::size_t i = 0; i + 1 < road.size() && driven < 12000; ++i) {
      const LatLng a = road[i];
      const LatLng b = road[i + 1];
      const double length = navigation::calculateDistance(a, b);
      for (double t = 0; t < length; t += 20) {
        const double f = t / length;
        LatLng p{a.latitude + f * (b.latitude - a.latitude),
                 a.longitude + f * (b.longitude - a.longitude)};
        // Two excursions, at 3 and 8 km: 300 m east and back over 1.2 km.
        for (const double at : {3000.0, 8000.0}) {
          const double into = driven - at;
          if (into > 0 && into < 1200) {
            const double away = into < 600 ? into / 2 : (1200 - into) / 2;
            p.longitude += away / (kMetresPerDegree * std::cos(p.latitude * 0.0174533));
          }
        }
        p.latitude += noise(random) / kMetresPerDegree;
        p.longitude += noise(random) / kMetresPerDegree;
        driven += navigation::calculateDistance(last, p);
        last = p;
        state._currentLocation = p;
        const int before = state._routeBuild;
        state._updateNavigationProgress();
        if (state._routeBuild != before) waitForRoute(state);
      }
    }
    recalculations += state._routeBuild - firstBuild;
    kilometres += driven / 1000;
  }
  s.server.clearFaults();
  bench.counters["recalculations_per_km"] = recalculations / kilometres;
  bench.counters["km"] = kilometres / double(bench.iterations());
}

}  // namespace

BENCHMARK(BM_NavigationTick)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedMapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurningMapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoisyDrive)->ArgName("refused")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return tellumo::bench::runBenchmarks(argc, argv, [] { (void)scene(); });
}
