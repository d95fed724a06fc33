// Frames of the tile map view at zoom 14 in a 1400 x 900 view, with the tiles
// already in memory: tiles alone, tiles with 5,000 markers and a 50,000-point
// polyline, a frame of a small pan and of a long drag over the same scene,
// frames of a zoom gesture and of zoom animations over two levels. The counters
// show that a timed frame sent no tile request and decoded no tile, and the
// slowest frame of each run. At the end each frame in motion is set against the
// frame at rest with the same layers, measured in the same run (three runs of
// each, taken in turns): a ratio holds from machine to machine where times do not. On a loaded machine the frames'
// own CPU time is the figure to read; their wall time also counts the waits for
// the CPU.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "shared/widgets/map/web_mercator.h"
#include "tellumo/devserver/dev_server.h"

using namespace tellumo::app;

namespace {

constexpr LatLng kCentre{52.520008, 13.404954};
constexpr double kZoom = 14;
const QSize kViewSize(1400, 900);

tellumo::devserver::DevServerOptions quietServer() {
  tellumo::devserver::DevServerOptions options;
  options.log = [](std::string_view) {};
  return options;
}

struct Scene {
  tellumo::devserver::DevServer server{quietServer()};
  QTemporaryDir cache;
  std::unique_ptr<TileMapView> view;
  QImage frame{kViewSize, QImage::Format_RGB32};
  std::vector<MapMarker> markers;
  MapPolyline route;
};

Scene& scene() {
  static Scene* s = [] {
    auto* made = new Scene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    MapViewOptions options;
    options.initialCentre = kCentre;
    options.initialZoom = kZoom;
    options.maxZoom = 19;
    made->view = std::make_unique<TileMapView>(options);
    made->view->resize(kViewSize);
    TileLayerOptions tiles;
    tiles.urlTemplate = QString::fromStdString(made->server.baseUrl()) +
                        "/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}{r}.png";
    tiles.cacheFolder = made->cache.path();
    tiles.fadeInMs = 0;
    // Zooming about a point off the centre shifts the kept rows and columns
    // from zoom to zoom; a wider keep buffer holds every tile the animations
    // pass, so their frames draw and never decode.
    tiles.keepBuffer = 6;
    made->view->setTileLayer(tiles);
    // Room for the tiles of the three zooms the animations pass, so that no
    // timed frame waits for a decode.
    made->view->tileStore()->setMemoryLimit(512LL * 1024 * 1024);
    made->view->show();

    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-0.5, 0.5);
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    {
      QPainter painter(&dot);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(QColor(0x00, 0x7A, 0xFF));
      painter.setPen(QPen(Qt::white, 2));
      painter.drawEllipse(QRectF(1, 1, 14, 14));
    }
    // Markers spread over the visible area (0.12 x 0.05 degrees at zoom 14).
    for (int i = 0; i < 5000; ++i) {
      MapMarker marker;
      marker.key = QString::number(i);
      marker.position = {kCentre.latitude + spread(random) * 0.05,
                         kCentre.longitude + spread(random) * 0.12};
      marker.size = {16, 16};
      marker.picture = dot;
      made->markers.push_back(std::move(marker));
    }
    // A winding route of 50,000 points through and beyond the view.
    LatLng at{kCentre.latitude - 0.1, kCentre.longitude - 0.2};
    double heading = 0.6;
    for (int i = 0; i < 50000; ++i) {
      heading += spread(random) * 0.3;
      at.latitude += std::sin(heading) * 0.00001 + 0.000004;
      at.longitude += std::cos(heading) * 0.000015 + 0.000008;
      made->route.points.push_back(at);
    }
    made->route.width = 6;
    made->route.borderWidth = 2;
    return made;
  }();
  return *s;
}

void setCounters(benchmark::State& state, const TileStore::Stats& before,
                 const TileStore::Stats& after) {
  state.counters["requests"] = after.networkRequests - before.networkRequests;
  state.counters["decodes"] = after.decodes - before.decodes;
  state.counters["tiles_in_memory"] = scene().view->tileStore()->pendingCount() == 0 ? 1 : 0;
}

// A small circle around the centre, so a pan stays on the tiles loaded ahead.
LatLng panCentre(int step) {
  const double angle = (step % 64) * 2 * 3.14159265358979 / 64;
  const QPointF offset(std::cos(angle) * 40, std::sin(angle) * 40);
  return mercator::fromWorld(mercator::toWorld(kCentre, kZoom) + offset, kZoom);
}

// A brisk drag, 24 px a frame, sweeping 288 px either side of the centre: the
// cached picture of the overlays runs out after 256 px and is drawn again. A
// wider sweep would take tiles loaded ahead beyond the keep buffer, and their
// decoding would be timed too.
constexpr int kSweepSteps = 48;
LatLng sweepCentre(int step) {
  const int phase = step % kSweepSteps;
  const double x = phase < kSweepSteps / 2 ? -288 + phase * 24 : 288 - (phase - 24) * 24;
  return mercator::fromWorld(mercator::toWorld(kCentre, kZoom) + QPointF(x, 0), kZoom);
}

void waitForTiles(TileMapView& view) {
  QElapsedTimer waited;
  waited.start();
  while (view.tileStore()->pendingCount() > 0 && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Until the view has drawn itself at rest after the zoom of an earlier run.
void waitForRest(TileMapView& view) {
  QElapsedTimer waited;
  waited.start();
  while (!view.lastFrameAtRest() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Zoom animations of 15 frames a level (250 ms at 60 Hz, as a double click or
// a key zooms), about a point off the centre as a wheel or a pinch does: in
// from 14 to 15, out to 13, back to 14, and so on.
constexpr int kAnimationSteps = 60;
const QPointF kZoomAnchor(980, 310);
MapCamera animationCamera(const MapCamera& start, int step) {
  const int phase = step % kAnimationSteps;
  const double level = phase < 15   ? phase / 15.0
                       : phase < 45 ? 1 - (phase - 15) / 15.0
                                    : -1 + (phase - 45) / 15.0;
  return start.zoomedAround(kZoomAnchor, kZoom + level);
}

enum class Motion { None, Pan, Zoom, Sweep, Animation };

struct FrameBenchmark {
  const char* name;
  bool markers;
  bool polyline;
  Motion motion;
  // For a frame in motion, the frame at rest with the same layers it is set against.
  const char* rest = nullptr;
};

// During a zoom no frame is drawn at the zoom of the one before.
constexpr FrameBenchmark kBenchmarks[] = {
    {"BM_TilesOnly", false, false, Motion::None},
    {"BM_TilesAnd5000Markers", true, false, Motion::None},
    {"BM_TilesAndPolyline50k", false, true, Motion::None},
    {"BM_TilesMarkersPolyline", true, true, Motion::None},
    {"BM_PanFrame", true, true, Motion::Pan, "BM_TilesMarkersPolyline"},
    {"BM_DragSweepFrame", true, true, Motion::Sweep, "BM_TilesMarkersPolyline"},
    {"BM_ZoomTiles", false, false, Motion::Zoom, "BM_TilesOnly"},
    {"BM_ZoomMarkers", true, false, Motion::Zoom, "BM_TilesAnd5000Markers"},
    {"BM_ZoomPolyline", false, true, Motion::Zoom, "BM_TilesAndPolyline50k"},
    {"BM_ZoomFrame", true, true, Motion::Zoom, "BM_TilesMarkersPolyline"},
    {"BM_ZoomAnimation", true, true, Motion::Animation, "BM_TilesMarkersPolyline"},
};

// The frames of each benchmark's longest run (its repetitions together): the
// shorter runs before it only find how many frames to time.
struct FrameTimes {
  std::int64_t iterations = 0;
  std::int64_t frames = 0;
  double wallMs = 0;
  double cpuMs = 0;
  double slowestWallMs = 0;
  double slowestCpuMs = 0;
};
std::map<std::string, FrameTimes>& frameTimes() {
  static std::map<std::string, FrameTimes> times;
  return times;
}

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void frames(benchmark::State& state, const FrameBenchmark& bench) {
  Scene& s = scene();
  const Motion motion = bench.motion;
  s.view->setMarkers(bench.markers ? s.markers : std::vector<MapMarker>{});
  s.view->setPolylines(bench.polyline ? std::vector<MapPolyline>{s.route}
                                      : std::vector<MapPolyline>{});
  // Every camera of the pan once, so its tiles (and those loaded ahead) are in memory.
  for (int step = 0; step < 64; ++step) (void)s.view->move(panCentre(step), kZoom);
  waitForTiles(*s.view);
  if (motion == Motion::Sweep) {
    for (int step = 0; step < kSweepSteps; ++step) {
      (void)s.view->move(sweepCentre(step), kZoom);
      waitForTiles(*s.view);
    }
  }
  if (!s.view->move(kCentre, kZoom)) state.SkipWithError("the map is not shown");
  const MapCamera start = s.view->camera();
  if (motion == Motion::Animation) {
    // The tiles of every zoom the animation passes, and the route simplified for them.
    for (int step = 0; step < kAnimationSteps; ++step) {
      const MapCamera at = animationCamera(start, step);
      (void)s.view->move(at.centre, at.zoom);
      waitForTiles(*s.view);
      s.view->render(&s.frame);
    }
    (void)s.view->move(kCentre, kZoom);
  }
  waitForRest(*s.view);
  s.view->render(&s.frame);  // simplifies the route for this zoom once
  const TileStore::Stats before = s.view->tileStore()->stats();
  int step = 0;
  FrameTimes run;
  QElapsedTimer frameClock;
  for (auto _ : state) {
    frameClock.start();
    const double cpuStart = threadCpuMs();
    if (motion == Motion::Sweep && !s.view->move(sweepCentre(step++), kZoom))
      state.SkipWithError("no camera");
    if (motion == Motion::Pan && !s.view->move(panCentre(step++), kZoom))
      state.SkipWithError("no camera");
    // A zoom gesture: every frame at another fractional zoom.
    if (motion == Motion::Zoom && !s.view->move(kCentre, kZoom + 0.02 * (step++ % 2)))
      state.SkipWithError("no camera");
    if (motion == Motion::Animation) {
      const MapCamera at = animationCamera(start, step++);
      if (!s.view->move(at.centre, at.zoom)) state.SkipWithError("no camera");
    }
    s.view->render(&s.frame);
    benchmark::DoNotOptimize(s.frame.constBits());
    const double cpuMs = threadCpuMs() - cpuStart;
    const double wallMs = frameClock.nsecsElapsed() / 1e6;
    run.slowestWallMs = std::max(run.slowestWallMs, wallMs);
    run.slowestCpuMs = std::max(run.slowestCpuMs, cpuMs);
    run.wallMs += wallMs;
    run.cpuMs += cpuMs;
  }
  setCounters(state, before, s.view->tileStore()->stats());
  state.counters["slowest_ms"] = run.slowestWallMs;
  state.counters["slowest_cpu_ms"] = run.slowestCpuMs;

  FrameTimes& kept = frameTimes()[bench.name];
  if (state.max_iterations < kept.iterations) return;
  if (state.max_iterations > kept.iterations) kept = FrameTimes{state.max_iterations};
  kept.frames += state.iterations();
  kept.wallMs += run.wallMs;
  kept.cpuMs += run.cpuMs;
  kept.slowestWallMs = std::max(kept.slowestWallMs, run.slowestWallMs);
  kept.slowestCpuMs = std::max(kept.slowestCpuMs, run.slowestCpuMs);
}

void printRatios() {
  const auto& times = frameTimes();
  const auto found = [&times](const char* name) -> const FrameTimes* {
    const auto at = times.find(name);
    return at == times.end() || at->second.frames == 0 ? nullptr : &at->second;
  };
  std::printf(
      "\nMean frame in motion against the frame at rest with the same layers (ms of CPU time, "
      "wall time in brackets):\n");
  std::printf("  %-18s %-16s %-24s %-16s %-14s %s\n", "in motion", "mean", "at rest", "mean",
              "ratio", "slowest");
  double worst = 0;
  const char* worstName = nullptr;
  for (const FrameBenchmark& bench : kBenchmarks) {
    const FrameTimes* moving = bench.rest ? found(bench.name) : nullptr;
    const FrameTimes* resting = bench.rest ? found(bench.rest) : nullptr;
    if (!moving || !resting) continue;
    const auto mean = [](const FrameTimes& t, double total) { return total / double(t.frames); };
    const double ratio = mean(*moving, moving->cpuMs) / mean(*resting, resting->cpuMs);
    const double wallRatio = mean(*moving, moving->wallMs) / mean(*resting, resting->wallMs);
    std::printf("  %-18s %6.2f (%6.2f)  %-24s %6.2f (%6.2f)  %5.2f (%5.2f)  %6.2f (%6.2f)\n",
                bench.name, mean(*moving, moving->cpuMs), mean(*moving, moving->wallMs), bench.rest,
                mean(*resting, resting->cpuMs), mean(*resting, resting->wallMs), ratio, wallRatio,
                moving->slowestCpuMs, moving->slowestWallMs);
    if (ratio > worst) worst = ratio, worstName = bench.name;
  }
  if (worstName) std::printf("worst ratio: %.2f (%s)\n", worst, worstName);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (const FrameBenchmark& bench : kBenchmarks) {
    auto* registered = benchmark::RegisterBenchmark(
        bench.name, [&bench](benchmark::State& state) { frames(state, bench); });
    registered->Unit(benchmark::kMillisecond);
    // Whole cycles, so the mean weighs zooming in and out as the animation does.
    if (bench.motion == Motion::Animation) registered->Iterations(10 * kAnimationSteps);
  }
  // Runs of the benchmarks taken in turns, in a shuffled order: what other work
  // on the machine costs falls on frames in motion and at rest alike.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  if (std::none_of(args.begin(), args.end(), [](const char* arg) {
        return std::string_view(arg).starts_with("--benchmark_repetitions");
      })) {
    args.push_back(repetitions.data());
    args.push_back(interleaving.data());
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  scene();
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  benchmark::Shutdown();
  return 0;
}
