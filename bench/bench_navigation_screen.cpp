// The navigation screen at 1400 x 900 during a run of three orders (six stops) on a 400-point
// route, the map's tiles cached: one second of the waiting timer (a pill changes, the map is not
// painted), and a position update with a new bearing (the camera turns, no tile is fetched).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "config/api_config.h"
#include "modules/movexa/navigation_modal/navigation_modal.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_view.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "tellumo/devserver/dev_server.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

constexpr double kScreenMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180;
const LatLng kScreenStart{52.3731, 4.8922};

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct ScreenScene {
  devserver::DevServer server{[] {
    devserver::DevServerOptions options;
    options.log = [](std::string_view) {};
    return options;
  }()};
  QTemporaryDir prefs;
  QTemporaryDir config;
  QWidget window;
  NavigationModal* modal = nullptr;
  PaintCounter mapPaints;
};

void screenSettle(int ms) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

ScreenScene& screenScene() {
  static ScreenScene* s = [] {
    auto* made = new ScreenScene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    const QString base = QString::fromStdString(made->server.baseUrl());
    QFile file(made->config.filePath("config.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"({"tile_url_template":"%1/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}{r}.png",)"
                              R"("routing_url":"%1/no-routing"})")
                   .arg(base)
                   .toUtf8());
    file.close();
    qputenv("TELLUMO_CONFIG", file.fileName().toUtf8());
    PreferenceStore::setDirectoryForTesting(made->prefs.path());
    ApiConfig::setBaseUrlForTesting(base);
    made->window.resize(1400, 900);
    made->window.show();
    // A run of three orders that stands at its first delivery, waiting; no driver signed in,
    // so nothing of it goes to the backend.
    Json members = Json::array();
    for (int i = 0; i < 3; ++i) {
      members.push_back(Json{{"order_id", 9001 + i},
                             {"status", "picked_up"},
                             {"pickup_lat", 52.370 + 0.004 * i},
                             {"pickup_lng", 4.880 + 0.004 * i},
                             {"delivery_lat", 52.376 + 0.003 * i},
                             {"delivery_lng", 4.900 + 0.003 * i},
                             {"security_code", "BENCH1"}});
    }
    made->modal = new NavigationModal(&made->window);
    made->modal->order = std::make_shared<Json>(
        Json{{"order_id", "multi_1765800000123"}, {"batch_orders", members}});
    made->modal->setGeometry(made->window.rect());
    made->modal->build(true);
    NavigationModalState& state = *made->modal->state();
    state._locationTickIntervalMs = 60 * 60 * 1000;
    state._waitingTickIntervalMs = 60 * 60 * 1000;
    made->modal->show();
    screenSettle(1500);
    // A winding 400-point road from the driver on.
    std::vector<LatLng> route;
    LatLng at = kScreenStart;
    for (int i = 0; i < 400; ++i) {
      route.push_back(at);
      const double heading = 0.7 + 0.3 * std::sin(i / 17.0);
      at.latitude += std::cos(heading) * 6 / kScreenMetresPerDegree;
      at.longitude +=
          std::sin(heading) * 6 / (kScreenMetresPerDegree * std::cos(at.latitude * 0.0174533));
    }
    state.setState([&state, &route] {
      state._currentPhase = NavigationPhase::multiOrderDeliveries;
      state._currentPickupIndex = 3;
      state._currentDeliveryIndex = 0;
      state._navigationStarted = true;
      state._currentLocation = kScreenStart;
      state._routePoints = route;
      state._generateTrafficColors();
      state._totalDistance = QStringLiteral("2.4 km");
      state._estimatedArrival = QStringLiteral("7 min");
    });
    state._startWaitingTimer();
    made->modal->refreshNow();
    // Let the tiles of the view come in and be kept.
    TileMapView* map = made->modal->view()->mapView();
    QElapsedTimer waited;
    waited.start();
    while (map && (map->tileStore()->pendingCount() > 0 || waited.elapsed() < 1000) &&
           waited.elapsed() < 30000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The last tiles' fade-in ends before paints are counted.
    screenSettle(1000);
    if (map) map->installEventFilter(&made->mapPaints);
    return made;
  }();
  return *s;
}

// Draws what is due, as the event loop would before the next frame.
void screenFrame() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void BM_WaitingTick(benchmark::State& bench) {
  ScreenScene& s = screenScene();
  NavigationModalState& state = *s.modal->state();
  // Free time beyond the run: the timed seconds bring no banner, whose slide over the map
  // would paint it.
  state._waitingFreeMinutes = 1000000;
  screenFrame();
  const int paintsBefore = s.mapPaints.paints;
  for (auto _ : bench) {
    state._onWaitingTick(false);
    screenFrame();
  }
  bench.counters["map_paints"] = s.mapPaints.paints - paintsBefore;
  bench.counters["banners"] = double(state._freeTimeWarningShown) + state._freeTimeExpiredShown;
}

void BM_PositionWithNewBearing(benchmark::State& bench) {
  ScreenScene& s = screenScene();
  NavigationModalState& state = *s.modal->state();
  TileMapView* map = s.modal->view()->mapView();
  screenFrame();
  const TileStore::Stats before = map->tileStore()->stats();
  int step = 0;
  for (auto _ : bench) {
    const LatLng on = state._routePoints[std::size_t(10 + step % 300)];
    state.setState([&state, on, step] {
      state._currentLocation = on;
      state._currentBearing = double((step * 7) % 360);
    });
    s.modal->refreshNow();
    map->repaint();
    ++step;
  }
  const TileStore::Stats after = map->tileStore()->stats();
  bench.counters["tiles_fetched"] = double(after.networkRequests - before.networkRequests);
  // A tile decoded again is a reload from the disk cache.
  bench.counters["tiles_decoded"] = double(after.decodes - before.decodes);
}

}  // namespace

BENCHMARK(BM_WaitingTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionWithNewBearing)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
