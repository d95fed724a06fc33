// The seller messenger with 1,000 and with 10,000 messages in 400 conversations, served by the
// stand-in over loopback:
// - reply to list: the body of GET /api/messages/all parsed as the request helper parses it,
//   handed to the page, the list laid out and painted (the counters split parsing from the page),
//   and, apart from that time, the cache written after the frame (mostly off the UI thread);
// - a repaint of the shown list alone, which must not cost more with more messages (nothing is
//   grouped again);
// - a whole pull to refresh: cached messages first, the request, the reply, the list.
// And each at two sizes, with the ratio of the larger to the smaller printed at the end:
// - a send in the chat view of one conversation of 100 and of 2,000 messages, until the bubble
//   is laid out and painted;
// - opening the chat view on 1,000 and on 4,000 messages, until the newest are painted;
// - the requests of one visit of the Messages page with 50 and with 2,000 conversations (the
//   first visit of the session, and the ones after);
// - the messenger's cache of 1,000 and of 100,000 messages: the size of the preference file
//   afterwards, and whether the session and the settings are still read from it.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFileInfo>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <map>

#include "bench_ratio.h"
#include "bench_seller.h"
#include "modules/business/pages/messenger_page/chat_view_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "shared/services/api_client.h"
#include "shared/widgets/quillon_text_field.h"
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
    const std::string partner =
        (conversation % 4 == 3 ? "driver." : "buyer.") + std::to_string(1000 + conversation);
    const bool fromSeller = (i / kConversations) % 2 == 1;
    Json message = Json::object();
    message["id"] = 100000 + i;
    message["sender"] = fromSeller ? "demo.seller" : partner;
    message["receiver"] = fromSeller ? partner : "demo.seller";
    message["message"] =
        "Could you send 12 crates of the Honeycrisp apples by Friday? (" + std::to_string(i) + ")";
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

// The messenger's requests to the stand-in so far.
int messengerRequests(devserver::DevServer& server) {
  return server.requestCount("/api/messages/all") +
         server.requestCount("/api/driver/user-data/:name") +
         server.requestCount("/api/business/profile/:name");
}

// Runs the event loop until the messenger has asked for nothing during a third of a second;
// returns its requests by then.
int waitUntilNoRequests(devserver::DevServer& server) {
  int seen = messengerRequests(server);
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < 300) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (messengerRequests(server) != seen) {
      seen = messengerRequests(server);
      quiet.restart();
    }
  }
  return seen;
}

// No cached messages, wherever the cache is kept.
void clearMessengerCache() {
  MessengerPage::_saveMessagesToLocal(Json::array());
  (void)MessengerPage::_loadMessagesFromLocal();
  PreferenceStore::instance().remove(QStringLiteral("cached_messages"));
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
  clearMessengerCache();
  s.page = new MessengerPage();
  s.seller.host(s.page);
  MessengerPage* page = s.page;
  if (!bench::spinUntil([page] { return !page->isLoading() && page->totalMessages() > 0; })) {
    qFatal("the messages did not load");
  }
  if (page->conversationCount() != kConversations) qFatal("not all conversations listed");
  // The partners of the cards shown are looked up once; after these no rebuild sends any.
  waitUntilNoRequests(*s.seller.server);
  if (page->userProfiles().isEmpty()) qFatal("the avatar lookups did not end");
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

// One conversation with a buyer of `count` messages, oldest first, every other one the seller's.
Json chatMessages(int count) {
  const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-qint64(count) * 60);
  Json out = Json::array();
  for (int i = 0; i < count; ++i) {
    const bool fromSeller = i % 2 == 1;
    Json message = Json::object();
    message["id"] = 300000 + i;
    message["sender"] = fromSeller ? "demo.seller" : "regular.buyer";
    message["receiver"] = fromSeller ? "regular.buyer" : "demo.seller";
    message["message"] =
        "Twelve crates of Honeycrisp for Friday, same as last week? (" + std::to_string(i) + ")";
    message["message_type"] = "text";
    message["isRead"] = true;
    message["sentAt"] = start.addSecs(qint64(i) * 60).toString(Qt::ISODateWithMs).toStdString();
    out.push_back(std::move(message));
  }
  return out;
}

QCoro::Task<bool> chatSendTaken(QString) { co_return true; }

ChatViewPage* newChatView(int count) {
  return new ChatViewPage(
      QStringLiteral("regular.buyer"), chatMessages(count),
      [](QString text) { return chatSendTaken(std::move(text)); }, std::nullopt,
      messenger::sellerNames(QStringLiteral("demo.seller"), QStringLiteral("demo.seller")),
      QStringLiteral("demo.seller"), true);
}

// Layouts, deferred deletions and the timers due, then the frame.
void showChat(MessengerScene& s) {
  QCoreApplication::processEvents();
  bench::settleWidgets();
  s.seller.paint();
}

void BM_ChatSend(benchmark::State& state) {
  MessengerScene& s = messengerScene();
  s.shownTotal = -1;
  ChatViewPage* view = newChatView(int(state.range(0)));
  s.seller.host(view);
  showChat(s);
  for (auto _ : state) {
    view->inputField()->setText(QStringLiteral("They leave on Thursday."));
    (void)view->_sendFromView();
    showChat(s);
  }
  if (int(view->messages().size()) != state.range(0) + int(state.iterations())) {
    state.SkipWithError("a sent message is missing");
  }
  s.seller.clear();
}

void BM_ChatOpen(benchmark::State& state) {
  MessengerScene& s = messengerScene();
  s.shownTotal = -1;
  for (auto _ : state) {
    state.PauseTiming();
    s.seller.clear();
    state.ResumeTiming();
    ChatViewPage* view = newChatView(int(state.range(0)));
    s.seller.host(view);
    showChat(s);
    if (int(view->messages().size()) != state.range(0)) state.SkipWithError("messages lost");
  }
  s.seller.clear();
}

// `count` conversations, one message each, under names of their own for each size.
std::vector<Json> visitMessages(int count) {
  std::vector<Json> out;
  for (int i = 0; i < count; ++i) {
    const std::string partner = "visit" + std::to_string(count) + ".buyer" + std::to_string(i);
    out.push_back(Json{{"id", 400000 + i},
                       {"sender", partner},
                       {"receiver", "demo.seller"},
                       {"message", "Do you have pears this week?"},
                       {"message_type", "text"},
                       {"isRead", true},
                       {"sentAt", QDateTime::currentDateTimeUtc()
                                      .addSecs(-qint64(i) * 60)
                                      .toString(Qt::ISODateWithMs)
                                      .toStdString()}});
  }
  return out;
}

// The requests of one visit: the page built as the shell builds it, until nothing more is
// asked for during a third of a second.
void BM_MessagesVisitRequests(benchmark::State& state) {
  MessengerScene& s = messengerScene();
  s.shownTotal = -1;
  s.seller.clear();
  const int count = int(state.range(0));
  s.seller.server->withState(
      [count](devserver::DevState& state) { state.messengerMessages = visitMessages(count); });
  clearMessengerCache();
  devserver::DevServer& server = *s.seller.server;
  std::vector<int> visits;
  for (auto _ : state) {
    const int before = messengerRequests(server);
    auto* page = new MessengerPage();
    s.seller.host(page);
    if (!bench::spinUntil([page] { return !page->isLoading() && page->totalMessages() > 0; })) {
      state.SkipWithError("the messages did not load");
      break;
    }
    visits.push_back(waitUntilNoRequests(server) - before);
    s.seller.paint();
    state.PauseTiming();
    s.seller.clear();
    state.ResumeTiming();
  }
  if (visits.empty()) return;
  double later = 0;
  for (std::size_t i = 1; i < visits.size(); ++i) later += visits[i];
  state.counters["first_visit"] = visits.front();
  state.counters["later_visit"] = visits.size() > 1 ? later / double(visits.size() - 1) : 0;
}

// The cache of `count` messages written as a load writes it; then the preference file read
// again as at the next start.
void BM_CacheBesideThePreferences(benchmark::State& state) {
  MessengerScene& s = messengerScene();
  s.shownTotal = -1;
  s.seller.clear();
  PreferenceStore& prefs = PreferenceStore::instance();
  prefs.setString(QStringLiteral("selected_theme"), QStringLiteral("Dark"));
  prefs.setString(QStringLiteral("selected_language"), QStringLiteral("de"));
  Json messages = Json::array();
  for (Json& message : benchMessages(int(state.range(0)))) messages.push_back(std::move(message));
  bool kept = true;
  for (auto _ : state) {
    MessengerPage::_saveMessagesToLocal(messages);
    // Waits for the write wherever it goes.
    const Json back = MessengerPage::_loadMessagesFromLocal();
    prefs.finishBackgroundSave();
    state.PauseTiming();
    if (back.size() != messages.size()) state.SkipWithError("the cache did not read back");
    prefs.reload();
    kept = kept && prefs.getString(QStringLiteral("selected_theme")) == QStringLiteral("Dark") &&
           prefs.getString(QStringLiteral("selected_language")) == QStringLiteral("de") &&
           prefs.getBool(QStringLiteral("is_logged_in")) == true;
    state.ResumeTiming();
  }
  state.counters["preferences_kB"] = double(QFileInfo(prefs.filePath()).size()) / 1e3;
  state.counters["settings_kept"] = kept ? 1 : 0;
  // What the next test of the scene needs back, whatever this one did to the file.
  prefs.setString(QStringLiteral("username"), QStringLiteral("demo.seller"));
  prefs.setString(QStringLiteral("user_name"), QStringLiteral("demo.seller"));
  prefs.setBool(QStringLiteral("is_logged_in"), true);
  if (!kept) state.SkipWithError("the preference file lost the session or the settings");
}

BENCHMARK(BM_MessengerReplyToList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessengerRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessengerPullToRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatSend)->Arg(100)->Arg(2000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatOpen)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagesVisitRequests)
    ->Arg(50)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheBesideThePreferences)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  messengerScene();
  bench::RatioReporter ratios({
      {"BM_ChatSend", "time", 3.0, "a send in 2,000 messages against one in 100"},
      {"BM_ChatOpen", "time", 4.0, "opening 4,000 messages against 1,000: at most linear"},
      {"BM_MessagesVisitRequests", "first_visit", 1.5,
       "requests of a first visit: 2,000 conversations against 50"},
      {"BM_MessagesVisitRequests", "later_visit", 1.5,
       "requests of a later visit: 2,000 conversations against 50"},
      {"BM_CacheBesideThePreferences", "preferences_kB", 1.5,
       "the preference file with 100,000 cached messages against 1,000"},
  });
  benchmark::RunSpecifiedBenchmarks(&ratios);
  benchmark::Shutdown();
  return 0;
}
