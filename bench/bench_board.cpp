// A refresh of the driver's order board with 500 accepted orders beside one with 20, the
// stand-in answering over loopback: the time from the call to the painted first screenful of
// cards, and the longest turn of the event loop from the call until the page is quiet again
// (the longest the driver's window stays frozen), each also as CPU time of the UI thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <memory>

#include "bench_run.h"
#include "config/api_config.h"
#include "modules/movexa/pages/movexa_orders_page/board_pager.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/platform/channel_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/local_notifications.h"
#include "shared/services/preference_store.h"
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

constexpr std::int64_t kDriverId = 2001;

devserver::DevServerOptions quietServer() {
  devserver::DevServerOptions options;
  options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
  options.log = [](std::string_view) {};
  return options;
}

struct BoardScene {
  devserver::DevServer server{quietServer()};
  QTemporaryDir prefs;
  engine::Messenger messenger;
  std::string token;
  Json pattern;  // a full acceptance record of the fixtures
  std::unique_ptr<MovexaOrdersPage> page;
};

BoardScene& boardScene() {
  static BoardScene* s = [] {
    auto* made = new BoardScene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    made->token =
        made->server.sessions().issue(devserver::Identity{kDriverId, "Driver", "demo.driver", 501});
    engine::MethodChannel(&made->messenger, engine::Side::Native,
                          tellumo::plugins::kSecureStorageChannel)
        .setMethodCallHandler(
            [made](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
              const bool token = call.arguments.value("key", "") == "auth_token";
              result->success(call.method == "read" && token ? Json(made->token) : Json());
            });
    PlatformChannels::setMessenger(&made->messenger);
    PreferenceStore::setDirectoryForTesting(made->prefs.path());
    PreferenceStore& prefs = PreferenceStore::instance();
    prefs.setString("user_id", "2001");
    prefs.setString("username", "demo.driver");
    prefs.setString("user_name", "Jonas Berger");
    prefs.setString("user_type", "Driver");
    prefs.setBool("is_logged_in", true);
    prefs.setString("movexa_currency", "Dollar");
    ApiConfig::setBaseUrlForTesting(QString::fromStdString(made->server.baseUrl()));
    // Only the refreshes the benchmark asks for; no announcements leave the process.
    MovexaOrdersPage::setTimingForTesting(3600000, 500, 300, 500);
    LocalNotifications::setRecorderForTesting([](const LocalNotifications::Announcement&) {});
    made->server.withState([made](devserver::DevState& state) {
      if (state.movexaBoardOrders.empty()) return;
      made->pattern = state.movexaBoardOrders.front();
      state.movexaNavigationSessions.erase(kDriverId);
    });
    if (made->pattern.is_null()) qFatal("no acceptance in the fixtures");
    auto load = AppSettings::instance().loadUserData();
    (void)load;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return made;
  }();
  return *s;
}

QString firstCardName() { return QStringLiteral("order_anim_800000_open"); }

// `count` open orders of the driver, nothing else of the driver's.
void serveAcceptances(int count) {
  BoardScene& s = boardScene();
  static const char* statuses[] = {"accepted", "ready_for_pickup", "picked_up"};
  s.server.withState([&s, count](devserver::DevState& state) {
    for (auto* source :
         {&state.movexaMapAcceptances, &state.movexaAcceptances, &state.movexaBoardOrders}) {
      std::erase_if(*source, [](const Json& record) {
        return record.value("driver_id", Json()) == Json(kDriverId);
      });
    }
    for (int i = 0; i < count; ++i) {
      Json record = s.pattern;
      record["order_id"] = 800000 + i;
      record["status"] = statuses[i % 3];
      record["bid_amount"] = 40.0 + (i * 13) % 90;
      record["username"] = "buyer." + std::to_string(i % 97);
      state.movexaBoardOrders.push_back(std::move(record));
    }
  });
}

// The CPU time of the calling thread: on a busy machine the wall clock also counts the time
// the scheduler gave to others.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Turns {
  double slowestMs = 0;
  double slowestCpuMs = 0;
  // One turn of the event loop, timed; an idle turn leaves the CPU to the stand-in's thread.
  void turn() {
    QElapsedTimer clock;
    clock.start();
    const double cpu = threadCpuMs();
    QApplication::processEvents(QEventLoop::AllEvents);
    const double ms = clock.nsecsElapsed() / 1e6;
    slowestMs = std::max(slowestMs, ms);
    slowestCpuMs = std::max(slowestCpuMs, threadCpuMs() - cpu);
    if (ms < 1) QThread::usleep(200);
  }
};

void refreshes(benchmark::State& state) {
  const int count = int(state.range(0));
  BoardScene& s = boardScene();
  serveAcceptances(count);
  s.page = std::make_unique<MovexaOrdersPage>();
  s.page->resize(900, 1000);
  s.page->show();
  QElapsedTimer wait;
  wait.start();
  while (int(s.page->allOrders().size()) != count && wait.elapsed() < 30000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (int(s.page->allOrders().size()) != count) qFatal("the board did not load");
  wait.restart();
  while (wait.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 20);

  double slowestStallMs = 0;
  double slowestShownMs = 0;
  double slowestStallCpuMs = 0;
  double slowestShownCpuMs = 0;
  for (auto _ : state) {
    bool loaded = false;
    const QMetaObject::Connection watch =
        QObject::connect(s.page.get(), &MovexaOrdersPage::loadFinished,
                         [&loaded](const QString& which) { loaded |= which == "orders"; });
    Turns turns;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    (void)s.page->_loadAcceptedOrders();
    // Until the reply's cards are in the page in view, then the turn that paints them.
    QPointer<QWidget> card;
    while (!(card && card->isVisible()) && clock.elapsed() < 60000) {
      turns.turn();
      card = loaded ? s.page->pager()->page(0)->findChild<QWidget*>(firstCardName()) : nullptr;
    }
    const bool shown = card && card->isVisible();
    turns.turn();
    const double shownMs = clock.nsecsElapsed() / 1e6;
    slowestShownCpuMs = std::max(slowestShownCpuMs, threadCpuMs() - cpuStart);
    state.SetIterationTime(shownMs / 1000);
    if (!shown) {
      const std::string why = "no card shown after " + std::to_string(clock.elapsed()) +
                              " ms (reply " + (loaded ? "applied" : "not applied") + ", card " +
                              (card ? "hidden" : "missing") + ")";
      state.SkipWithError(why.c_str());
      break;
    }
    // What the refresh still does after the first screenful: its check of the running
    // navigation and whatever the page builds afterwards.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 400) turns.turn();
    QObject::disconnect(watch);
    slowestShownMs = std::max(slowestShownMs, shownMs);
    slowestStallMs = std::max(slowestStallMs, turns.slowestMs);
    slowestStallCpuMs = std::max(slowestStallCpuMs, turns.slowestCpuMs);
  }
  state.counters["slowest_shown_ms"] = slowestShownMs;
  state.counters["longest_stall_ms"] = slowestStallMs;
  state.counters["shown_cpu_ms"] = slowestShownCpuMs;
  state.counters["longest_stall_cpu_ms"] = slowestStallCpuMs;
  s.page.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BENCHMARK(refreshes)
    ->Name("BM_BoardRefresh")
    ->Arg(20)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tellumo::bench::runBenchmarks(argc, argv, [] { boardScene(); });
}
