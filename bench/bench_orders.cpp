// The seller's Orders tab with 200, 1,000 and 5,000 orders, fed by the stand-in over loopback
// as the page loads them: a reply that changes every order, one that changes a single order and
// one that changes nothing, each applied and painted; a switch between two filter chips; beside
// the yardstick of as many plain text rows built and painted. And the revenue chart of 10,000
// orders over all time. The counters give the slowest step of each run. And the 30-s poll at 500
// and at 5,000 orders of which a quarter a driver has accepted, with the ratio of the larger to
// the smaller printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "bench_ratio.h"
#include "bench_run.h"
#include "config/api_config.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/revenue_chart_sheet.h"
#include "shared/platform/channel_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/top_notification.h"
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

constexpr std::int64_t kSellerId = 1001;
const QSize kWindowSize(1400, 900);

devserver::DevServerOptions quietServer() {
  devserver::DevServerOptions options;
  options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
  options.log = [](std::string_view) {};
  return options;
}

// An order of the seller; `revision` moves its amount, nothing else.
Json benchOrder(int i, int revision) {
  static const char* statuses[] = {"pending",   "processing", "ready_for_pickup", "shipped",
                                   "delivered", "completed",  "confirmed",        "cancelled"};
  const QDate day = QDate(2026, 12, 1).addDays(-(i % 1500));
  return Json{{"id", 500000 + i},
              {"seller_id", kSellerId},
              {"status", statuses[i % 8]},
              {"username", "buyer." + std::to_string(i % 211)},
              {"amount", 12.5 + (i * 37) % 400 + revision * 0.25},
              {"created_at", day.toString(Qt::ISODate).toStdString() + "T09:30:00Z"},
              {"is_read", i % 3 == 0 ? 1 : 0},
              {"seller_info_completed", i % 2},
              {"movexa", i % 4 == 0 ? 1 : 0},
              {"shipping_payment_status", i % 16 == 5 ? "seller_pays" : "buyer_pays"}};
}

std::vector<Json> benchOrders(int count, int revision) {
  std::vector<Json> list;
  list.reserve(size_t(count));
  for (int i = 0; i < count; ++i) list.push_back(benchOrder(i, revision));
  return list;
}

struct OrdersScene {
  devserver::DevServer server{quietServer()};
  QTemporaryDir prefs;
  engine::Messenger messenger;
  std::string token;
  std::unique_ptr<QWidget> window;
  OrdersPage* page = nullptr;
};

OrdersScene& ordersScene() {
  static OrdersScene* s = [] {
    auto* made = new OrdersScene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    made->token = made->server.sessions().issue(
        devserver::Identity{kSellerId, "Business", "demo.seller", std::nullopt});
    // The keyring, answering with the seller's token.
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
    prefs.setString("user_name", "demo.seller");
    prefs.setString("user_id", "1001");
    prefs.setBool("is_logged_in", true);
    ApiConfig::setBaseUrlForTesting(QString::fromStdString(made->server.baseUrl()));
    TopNotification::setTimeScaleForTesting(0.01);
    auto load = AppSettings::instance().loadUserData();
    (void)load;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    made->window = std::make_unique<QWidget>();
    made->window->resize(kWindowSize);
    auto* layout = new QVBoxLayout(made->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    return made;
  }();
  return *s;
}

void setServedOrders(const std::vector<Json>& list) {
  ordersScene().server.withState([&list](devserver::DevState& state) {
    std::erase_if(state.businessOrders, [](const Json& order) {
      return order.value("seller_id", Json()) == Json(kSellerId);
    });
    state.businessOrders.insert(state.businessOrders.end(), list.begin(), list.end());
  });
}

// Layouts, repaints and the deletions the last step asked for, as the event loop runs them.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  QApplication::processEvents();
}

// One load of the page from the stand-in, applied and painted.
void loadOnce(OrdersPage* page) {
  const int before = page->loadsFinished();
  (void)page->_loadOrders();
  // Sleeping in the event loop as the program does: the stand-in's thread gets the CPU.
  while (page->loadsFinished() == before)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  settle();
}

// A new page showing `count` orders, its entrance over.
OrdersPage* freshPage(int count) {
  OrdersScene& s = ordersScene();
  delete s.page;
  s.page = nullptr;
  setServedOrders(benchOrders(count, 0));
  s.page = new OrdersPage();
  s.window->layout()->addWidget(s.page);
  s.window->show();
  QElapsedTimer wait;
  wait.start();
  while (s.page->loadsFinished() < 1 && wait.elapsed() < 30000) {
    QApplication::processEvents(QEventLoop::AllEvents);
  }
  if (int(s.page->orders().size()) != count) qFatal("the page did not load its orders");
  s.page->setSelectedFilter(QStringLiteral("all"));
  s.page->finishEntranceForTesting();
  settle();
  return s.page;
}

enum class Change { Every, One, None };

void replies(benchmark::State& state, Change change) {
  const int count = int(state.range(0));
  OrdersPage* page = freshPage(count);
  std::vector<Json> list = benchOrders(count, 0);
  int revision = 0;
  double slowestMs = 0;
  QElapsedTimer step;
  for (auto _ : state) {
    state.PauseTiming();
    ++revision;
    if (change == Change::Every) {
      list = benchOrders(count, revision);
    } else if (change == Change::One) {
      list[size_t(revision % 5)] = benchOrder(revision % 5, revision);
    }
    setServedOrders(list);
    state.ResumeTiming();
    step.start();
    loadOnce(page);
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
  }
  if (int(page->orders().size()) != count) state.SkipWithError("the list lost orders");
  state.counters["slowest_ms"] = slowestMs;
}

// A poll of the timer: every fourth order accepted by a driver, and at each poll five more
// accepted than at the one before, so the check for newly accepted orders looks up each of
// them among the previous ones.
void BM_OrdersPoll(benchmark::State& state) {
  const int count = int(state.range(0));
  OrdersPage* page = freshPage(count);
  std::vector<Json> list = benchOrders(count, 0);
  for (int i = 0; i < count; i += 4) list[size_t(i)]["status"] = "driver_accepted";
  setServedOrders(list);
  loadOnce(page);
  int poll = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++poll;
    for (int k = 0; k < 5; ++k) {
      list[size_t((poll * 20 + k * 4 + 1) % count)]["status"] = "movexa_accepted";
    }
    setServedOrders(list);
    state.ResumeTiming();
    loadOnce(page);
  }
  if (int(page->orders().size()) != count) state.SkipWithError("the list lost orders");
}

void BM_ReplyChangingEveryOrder(benchmark::State& state) { replies(state, Change::Every); }
void BM_ReplyChangingOneOrder(benchmark::State& state) { replies(state, Change::One); }
void BM_UnchangedReply(benchmark::State& state) { replies(state, Change::None); }

// From "All" to "Needs Info" and back, each switch applied and painted.
void BM_ChipSwitch(benchmark::State& state) {
  OrdersPage* page = freshPage(int(state.range(0)));
  double slowestMs = 0;
  bool all = true;
  QElapsedTimer step;
  for (auto _ : state) {
    step.start();
    all = !all;
    page->setSelectedFilter(all ? QStringLiteral("all") : QStringLiteral("needs_info"));
    settle();
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
  }
  state.counters["slowest_ms"] = slowestMs;
}

// The request alone, as the page sends it, without the page: what every reply costs before the
// page sees it.
void BM_OrdersRequestOnly(benchmark::State& state) {
  OrdersScene& s = ordersScene();
  setServedOrders(benchOrders(int(state.range(0)), 0));
  double slowestMs = 0;
  QElapsedTimer step;
  for (auto _ : state) {
    step.start();
    ApiRequest request;
    request.path = QStringLiteral("/api/business/orders");
    request.token = QString::fromStdString(s.token);
    bool done = false;
    size_t received = 0;
    auto call = [&]() -> QCoro::Task<void> {
      const ApiResponse reply = co_await ApiClient::send(std::move(request));
      received = reply.member("orders").size();
      done = true;
    };
    auto running = call();
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (int(received) != state.range(0)) state.SkipWithError("short reply");
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
  }
  state.counters["slowest_ms"] = slowestMs;
}

// The yardstick: a scrolled column of as many plain labels, built anew and painted.
void BM_PlainTextRows(benchmark::State& state) {
  const int count = int(state.range(0));
  OrdersScene& s = ordersScene();
  delete s.page;
  s.page = nullptr;
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  s.window->layout()->addWidget(scroll);
  s.window->show();
  settle();
  int revision = 0;
  double slowestMs = 0;
  QElapsedTimer step;
  for (auto _ : state) {
    step.start();
    ++revision;
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    for (int i = 0; i < count; ++i) {
      layout->addWidget(new QLabel(QStringLiteral("@buyer.%1  #%2  Pending  %3")
                                       .arg(i % 211)
                                       .arg(500000 + i)
                                       .arg(12.5 + revision * 0.25)));
    }
    delete scroll->takeWidget();
    scroll->setWidget(column);
    settle();
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
  }
  delete scroll;
  state.counters["slowest_ms"] = slowestMs;
}

// The chart sheet over all time: buckets computed from 10,000 orders, built and painted.
void BM_RevenueChartAll(benchmark::State& state) {
  const std::vector<Json> list = benchOrders(int(state.range(0)), 0);
  RevenueChartSheet sheet(list, true,
                          [](double amount) { return QString::number(amount, 'f', 2); });
  sheet.resize(800, 700);
  QImage canvas(sheet.size(), QImage::Format_ARGB32_Premultiplied);
  double slowestMs = 0;
  QElapsedTimer step;
  for (auto _ : state) {
    step.start();
    sheet.setRange(QStringLiteral("ALL"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    sheet.render(&canvas);
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
  }
  if (sheet.series().empty()) state.SkipWithError("no revenue drawn");
  state.counters["buckets"] = double(sheet.series().size());
  state.counters["slowest_ms"] = slowestMs;
}

// The chart sheet opened on 10,000 orders, as the summary's tap does, built and painted with
// its first range.
void BM_RevenueChartOpen(benchmark::State& state) {
  const std::vector<Json> list = benchOrders(int(state.range(0)), 0);
  double slowestMs = 0;
  QElapsedTimer step;
  for (auto _ : state) {
    step.start();
    RevenueChartSheet sheet(list, true,
                            [](double amount) { return QString::number(amount, 'f', 2); });
    sheet.resize(800, 700);
    QImage canvas(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    sheet.render(&canvas);
    slowestMs = std::max(slowestMs, step.nsecsElapsed() / 1e6);
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["slowest_ms"] = slowestMs;
}

void counts(benchmark::internal::Benchmark* b) { b->Arg(200)->Arg(1000)->Arg(5000); }

BENCHMARK(BM_OrdersPoll)->Arg(500)->Arg(5000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyChangingEveryOrder)->Apply(counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyChangingOneOrder)->Apply(counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedReply)->Apply(counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdersRequestOnly)->Apply(counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChipSwitch)->Apply(counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextRows)->Apply(counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevenueChartAll)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevenueChartOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tellumo::bench::runBenchmarksWithRatios(
      argc, argv, [] { ordersScene(); },
      {{"BM_OrdersPoll", "time", 12.0, "a poll of 5,000 orders against one of 500"}});
}
