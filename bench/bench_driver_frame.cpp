// A step of dragging the driver frame's sidebar handle: the new width, the layout it causes and
// the paint of the whole window, over the full Home tab (statistics, vehicle loading, fuel and
// time-period sections loaded from the stand-in) and over an empty page. The counters give the
// slowest step of each run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_pager.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "shared/platform/channel_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "tellumo/devserver/dev_server.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
namespace engine = tellumo::engine;

namespace {

tellumo::devserver::DevServerOptions benchServerOptions() {
  tellumo::devserver::DevServerOptions options;
  options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
  options.log = [](std::string_view) {};
  return options;
}

// One scene serves every benchmark and is never deleted, so the channel handler may keep a plain
// pointer to it. The canvas has the size of the frame and is allocated once, which keeps its
// allocation out of the timed steps.
struct FrameScene {
  tellumo::devserver::DevServer server{benchServerOptions()};
  QTemporaryDir prefs;
  engine::Messenger messenger;
  std::string token;
  std::unique_ptr<MovexaMainPage> frame;
  QImage canvas{QSize(1400, 900), QImage::Format_ARGB32_Premultiplied};
};

FrameScene& frameScene() {
  static FrameScene* s = [] {
    auto* made = new FrameScene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    made->token = made->server.sessions().issue(
        tellumo::devserver::Identity{2001, "Driver", "demo.driver", 501});
    // The keyring, answering with the demo driver's token.
    engine::MethodChannel(&made->messenger, engine::Side::Native,
                          tellumo::plugins::kSecureStorageChannel)
        .setMethodCallHandler(
            [made](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
              // Only a read of `auth_token` yields the token; every other call succeeds with a
              // null value.
              const bool token = call.arguments.value("key", "") == "auth_token";
              result->success(call.method == "read" && token ? tellumo::Json(made->token)
                                                             : tellumo::Json());
            });
    PlatformChannels::setMessenger(&made->messenger);
    PreferenceStore::setDirectoryForTesting(made->prefs.path());
    PreferenceStore& prefs = PreferenceStore::instance();
    prefs.setString("username", "demo.driver");
    prefs.setString("user_id", "2001");
    prefs.setString("user_type", "Driver");
    prefs.setString("user_name", "Jonas Berger");
    ApiConfig::setBaseUrlForTesting(QString::fromStdString(made->server.baseUrl()));
    MovexaHomePage::setEntranceDurationForTesting(0);
    MovexaMainPage::setAiTimingForTesting(3600000, 3600000);
    bool loaded = false;
    auto load = AppSettings::instance().loadUserData();
    (void)load;
    QElapsedTimer wait;
    // Nothing here tells when the user data has arrived, so the event loop simply runs for three
    // seconds.
    wait.start();
    while (wait.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    made->frame = std::make_unique<MovexaMainPage>();
    made->frame->resize(1400, 900);
    made->frame->show();
    wait.restart();
    // The page is looked up again on each turn, and a null page counts as not loaded. All the
    // sections must be filled, or the steps would time a lighter page; after 15 s the run is
    // aborted instead.
    while (wait.elapsed() < 15000 && !loaded) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      auto* home = qobject_cast<MovexaHomePage*>(made->frame->pager()->page(kHomeTab));
      loaded = home && !home->isLoading() && !home->isLoadingVehicles() &&
               home->monthlyData().size() == 14 && !home->occupiedSectionIndices().isEmpty();
    }
    if (!loaded) qFatal("the Home tab did not load");
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    return made;
  }();
  return *s;
}

// One drag step: width, layout, paint of the whole window.
void dragSteps(benchmark::State& state, int tab) {
  FrameScene& s = frameScene();
  // The switch of tab and the events it posts are dealt with before the timing starts.
  s.frame->_navigateToPage(tab);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  double slowestMs = 0;
  int direction = 1;
  QElapsedTimer step;
  for (auto _ : state) {
    step.start();
    // The width swings between the two bounds, so the steps do not pile up at one end. At 331 the
    // next step is -3, and it stays -3 until the width is 200 or less.
    if (s.frame->sidebarWidth() >= 330) direction = -1;
    if (s.frame->sidebarWidth() <= 200) direction = 1;
    s.frame->onHandleDrag(3 * direction);
    // Layout requests are posted events and this loop never returns to the event loop, so they are
    // delivered here, inside the timed step.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Paints at once into the image, where an ordinary update would wait for a later paint event.
    s.frame->render(&s.canvas);
    // Kept apart because the benchmark reports a mean, in which a single slow step would vanish.
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
  }
  state.counters["slowest_ms"] = slowestMs;
}

void BM_SidebarDragOverHome(benchmark::State& state) { dragSteps(state, kHomeTab); }
// The same frame and the same steps over another tab, so the difference between the two results is
// what the Home tab adds.
void BM_SidebarDragOverEmptyPage(benchmark::State& state) { dragSteps(state, kMessagesTab); }

BENCHMARK(BM_SidebarDragOverHome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarDragOverEmptyPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plug-in while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Loads the scene up front, so that no benchmark run includes the wait for it.
  frameScene();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
