// The seller messenger with 1,000 and with 10,000 messages in 400 conversations, served by the
// stand-in over loopback:
// - reply to list: the body of GET /api/messages/all parsed as the request helper parses it,
//   handed to the page, the list laid out and painted (the counters split parsing from the page),
//   and, apart from that time, the cache written after the frame (mostly off the UI thread);
// - a repaint of the shown list alone, which must not cost more with more messages (nothing is
//   grouped again);
// - a whole pull to refresh: cached messages first, the request, the reply, the list.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <map>

#include "bench_seller.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "shared/services/api_client.h"
#include "tellumo/engine/json_fast_text.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

constexpr int kConversations = 400;

// CPU time of the calling thread.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// `total` messages spread over the conversations in turn; one in five is an order chat, one in
// three messages unread, the seller writing every other message.
std::vector<Json> benchMessages(int total) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::vector<Json> out;
  out.reserve(std::size_t(total));
  for (int i = 0; i < total; ++i) {
    const int conversation = i % kConversations;
    const std::string partner = (conversation % 4 == 3 ? "driver." : "buyer.") +
                                std::to_string(1000 + conversation);
    const bool fromSeller = (i / kConversations) % 2 == 1;
    Json message = Json::object();
    message["id"] = 100000 + i;
    message["sender"] = fromSeller ? "demo.seller" : partner;
    message["receiver"] = fromSeller ? partner : "demo.seller";
    message["message"] = "Could you send 12 crates of the Honeycrisp apples by Friday? (" +
                         std::to_string(i) + ")";
    message["message_type"] = "text";
    message["sender_type"] = fromSeller ? "business" : "customer";
    message["receiver_type"] = fromSeller ? "customer" : "business";
    message["isRead"] = i % 3 != 0;
    if (conversation % 5 == 0) message["order_id"] = 7000 + conversation;
    const QString at = now.addSecs(-qint64(i) * 37 - conversation * 11).toString(Qt::ISODateWithMs);
    message["sentAt"] = at.toStdString();
    message["created_at"] = at.toStdString();
    out.push_back(std::move(message));
  }
  return out;
}

// Runs the event loop until `done`, sleeping while nothing arrives, so that the thread's CPU
// time in between is the work it did.
bool waitBlocked(const std::function<bool()>& done, int timeoutMs = 60000) {
  QTimer tick;
  tick.start(20);
  QElapsedTimer wait;
  wait.start();
  while (!done()) {
    if (wait.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

struct MessengerScene {
  bench::SellerBench seller;
  MessengerPage* page = nullptr;
  int shownTotal = -1;
  // The raw reply of the stand-in for the shown total.
  QByteArray body;
};

MessengerScene& messengerScene() {
  static auto* scene = new MessengerScene;
  return *scene;
}

// The page shown with `total` messages on the stand-in, the avatar lookups done.
MessengerScene& sceneWith(int total) {
  MessengerScene& s = messengerScene();
  if (s.shownTotal == total) return s;
  s.seller.server->withState(
      [total](devserver::DevState& state) { state.messengerMessages = benchMessages(total); });
  PreferenceStore::instance().remove(QStringLiteral("cached_messages"));
  s.page = new MessengerPage();
  s.seller.host(s.page);
  MessengerPage* page = s.page;
  if (!bench::spinUntil([page] { return !page->isLoading() && page->totalMessages() > 0; })) {
    qFatal("the messages did not load");
  }
  if (page->conversationCount() != kConversations) qFatal("not all conversations listed");
  // One lookup per partner while the page lives; after these no rebuild sends any.
  if (!bench::spinUntil([page] { return page->userProfiles().size() >= kConversations; })) {
    qFatal("the avatar lookups did not end");
  }
  const std::optional<ApiResponse> reply =
      bench::runTask(ApiClient::get(QStringLiteral("/api/messages/all")));
  if (!reply || reply->status != 200) qFatal("the messages reply did not come");
  s.body = reply->body;
  bench::settleWidgets();
  s.seller.paint();
  s.shownTotal = total;
  return s;
}

void BM_MessengerReplyToList(benchmark::State& state) {
  MessengerScene& s = sceneWith(int(state.range(0)));
  double parseMs = 0;
  double pageMs = 0;
  double slowestMs = 0;
  double cacheMs = 0;
  double cacheUiMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    ApiResponse reply;
    reply.status = 200;
    reply.body = s.body;
    reply.json =
        readJsonText(std::string_view(s.body.constData(), std::size_t(s.body.size()))).value;
    const qint64 parsed = clock.nsecsElapsed();
    s.page->_applyMessagesReply(std::move(reply));
    bench::settleWidgets();
    s.seller.paint();
    const qint64 all = clock.nsecsElapsed();
    parseMs += parsed / 1e6;
    pageMs += (all - parsed) / 1e6;
    slowestMs = std::max(slowestMs, all / 1e6);
    // The cache is written after the frame, outside the reply-to-list time: serialised by a
    // worker, then handed to the store, whose file is written by another. Measured on its own,
    // with the UI thread's share of it.
    if (!s.page->cacheWritePending()) {
      state.SkipWithError("the cache was written before the list was shown");
      break;
    }
    state.PauseTiming();
    const qint64 cacheStart = clock.nsecsElapsed();
    // What else the frame left queued runs first (it starts the write), so the UI thread's
    // time below is the write's share.
    QCoreApplication::processEvents();
    bench::settleWidgets();
    const double uiStart = threadCpuMs();
    if (!waitBlocked([&s] { return !s.page->cacheWritePending(); })) {
      state.SkipWithError("the cache was not written after the frame");
      break;
    }
    PreferenceStore::instance().finishBackgroundSave();
    cacheMs += (clock.nsecsElapsed() - cacheStart) / 1e6;
    cacheUiMs += threadCpuMs() - uiStart;
    state.ResumeTiming();
  }
  if (s.page->conversationCount() != kConversations) {
    state.SkipWithError("the list lost conversations");
  }
  state.counters["parse_ms"] = benchmark::Counter(parseMs, benchmark::Counter::kAvgIterations);
  state.counters["page_ms"] = benchmark::Counter(pageMs, benchmark::Counter::kAvgIterations);
  state.counters["slowest_ms"] = slowestMs;
  state.counters["cache_write_ms"] =
      benchmark::Counter(cacheMs, benchmark::Counter::kAvgIterations);
  state.counters["cache_ui_cpu_ms"] =
      benchmark::Counter(cacheUiMs, benchmark::Counter::kAvgIterations);
  state.counters["reply_MB"] = s.body.size() / 1e6;
}

// A repaint of the list on screen; with ten times the messages it costs the same.
void BM_MessengerRepaint(benchmark::State& state) {
  MessengerScene& s = sceneWith(int(state.range(0)));
  for (auto _ : state) s.seller.paint();
  state.counters["conversations"] = double(s.page->conversationCount());
}

// What a pull to refresh costs the seller: the cached messages shown first, then the reply.
void BM_MessengerPullToRefresh(benchmark::State& state) {
  MessengerScene& s = sceneWith(int(state.range(0)));
  for (auto _ : state) {
    if (!bench::runTask(s.page->_loadMessages())) {
      state.SkipWithError("the load did not end");
      break;
    }
    bench::settleWidgets();
    s.seller.paint();
  }
}

BENCHMARK(BM_MessengerReplyToList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessengerRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessengerPullToRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  messengerScene();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
