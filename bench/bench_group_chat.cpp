// The driver's group chat with 5,000 messages beside one with 100, served by the stand-in over
// loopback, in a sheet of the size the driver sees:
// - open: a new chat sheet until its list is painted (the request, the reply and the rows);
// - reply to shown: the body of the messages reply parsed and handed to a sheet that shows the
//   empty chat, the list laid out and painted (the counters split parsing from the sheet);
// - scroll: one pass from the newest message up to the oldest at 100 px a frame, each frame the
//   new position, whatever it builds, the layout and the paint; mean and slowest frame;
// - memory: the heap an open sheet holds once its list is shown, and once the pass has built
//   every row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <malloc.h>
#include <memory>

#include "bench_run.h"
#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/platform/channel_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "tellumo/devserver/dev_server.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/engine/json_text.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
namespace engine = tellumo::engine;
namespace devserver = tellumo::devserver;
using tellumo::Json;

namespace {

constexpr const char* kMessagesPath = "/api/group-messages/:group";
const QSize kSheetSize(520, 828);

devserver::DevServerOptions quietServer() {
  devserver::DevServerOptions options;
  options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
  options.log = [](std::string_view) {};
  return options;
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
  QElapsedTimer wait;
  wait.start();
  while (!done()) {
    if (wait.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void spinFor(int ms) {
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

double heapMB() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void settleWidgets() {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString oldestText() { return QStringLiteral("Message 0: who takes the cheese run tomorrow?"); }

// `total` messages of the four members, oldest first: runs of one to four messages, a third of
// them the demo driver's, one in five long enough to wrap over three lines.
Json chatMessages(int total) {
  static const char* senders[][2] = {{"2011", "Sanne Visser"},
                                     {"demo.driver", "Jonas Berger"},
                                     {"2012", "Milan Jansen"},
                                     {"2013", "Eva Bakker"}};
  const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-qint64(total) * 90);
  Json messages = Json::array();
  int run = 0;
  int left = 0;
  for (int i = 0; i < total; ++i) {
    if (left == 0) {
      run = (run + 1 + i % 3) % 4;
      left = 1 + (i * 7) % 4;
    }
    --left;
    std::string text = i == 0 ? oldestText().toStdString()
                              : "Message " + std::to_string(i) + ": on my way to the depot.";
    if (i % 5 == 3) {
      text += " The pallets of apples are loaded, the cheese waits at the dairy until six and "
              "the ramp at the market is closed for repairs, so take the side entrance.";
    }
    messages.push_back(Json{
        {"id", i + 1},
        {"sender_id", senders[run][0]},
        {"sender_name", senders[run][1]},
        {"created_at", start.addSecs(qint64(i) * 90).toString(Qt::ISODate).toStdString()},
        {"message_text", text}});
  }
  return messages;
}

struct ChatScene {
  devserver::DevServer server{quietServer()};
  QTemporaryDir prefs;
  engine::Messenger messenger;
  std::string token;
  std::unique_ptr<MovexaAccountPage> page;
  Json group;
  int served = -1;
  QByteArray body;  // the stand-in's reply for the served count
  QImage canvas{kSheetSize, QImage::Format_ARGB32_Premultiplied};
};

ChatScene& chatScene() {
  static ChatScene* s = [] {
    auto* made = new ChatScene;
    if (!made->server.start()) qFatal("the stand-in did not start");
    made->token =
        made->server.sessions().issue(devserver::Identity{2001, "Driver", "demo.driver", 501});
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
    ApiConfig::setBaseUrlForTesting(QString::fromStdString(made->server.baseUrl()));
    MovexaAccountPage::setEntranceDurationForTesting(0);
    auto load = AppSettings::instance().loadUserData();
    spinFor(1500);
    if (!AppSettings::instance().authToken()) qFatal("the session token did not load");
    // The page the sheet belongs to: it holds the driver's record and the group.
    made->page = std::make_unique<MovexaAccountPage>();
    made->page->resize(1400, 900);
    MovexaAccountPage* page = made->page.get();
    if (!spinUntil([page] {
          return !page->isLoading() && page->accountMap() && page->groups().size() == 1;
        })) {
      qFatal("the Account tab did not load");
    }
    made->group = page->groups().front();
    return made;
  }();
  return *s;
}

// The stand-in's group holds `total` messages; the reply's body is kept.
ChatScene& serving(int total) {
  ChatScene& s = chatScene();
  if (s.served == total) return s;
  s.server.withState([total](devserver::DevState& state) {
    state.movexaGroups.front()["messages"] = chatMessages(total);
  });
  auto* call = new QCoro::Task<ApiResponse>(ApiClient::get(
      QStringLiteral("/api/group-messages/") +
      ApiClient::segment(QString::fromStdString(s.group["groupId"].get<std::string>()))));
  std::optional<ApiResponse> reply;
  auto* chained = new QCoro::Task<void>(call->then([&reply](ApiResponse r) { reply = r; }));
  if (!spinUntil([&reply] { return reply.has_value(); }) || reply->status != 200) {
    qFatal("the messages reply did not come");
  }
  spinUntil([chained] { return chained->isReady(); }, 1000);
  delete chained;
  delete call;
  s.body = reply->body;
  s.served = total;
  return s;
}

std::unique_ptr<GroupChatSheet> newSheet(ChatScene& s) {
  auto sheet = std::make_unique<GroupChatSheet>(s.page.get(), s.group, true);
  sheet->resize(kSheetSize);
  sheet->show();
  return sheet;
}

bool listShown(const GroupChatSheet& sheet) {
  const auto* list = sheet.findChild<QScrollArea*>(QStringLiteral("chat_list"));
  return !sheet.isLoadingMessages() && list && list->isVisible();
}

void dispose(std::unique_ptr<GroupChatSheet>& sheet) {
  sheet.reset();
  settleWidgets();
}

void BM_GroupChatOpen(benchmark::State& state) {
  ChatScene& s = serving(int(state.range(0)));
  double slowestMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<GroupChatSheet> sheet = newSheet(s);
    GroupChatSheet* shown = sheet.get();
    if (!spinUntil([shown] { return listShown(*shown); })) {
      state.SkipWithError("the chat did not show its list");
      break;
    }
    settleWidgets();
    sheet->render(&s.canvas);
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    slowestMs = std::max(slowestMs, ms);
    if (int(sheet->entries().size()) != state.range(0)) state.SkipWithError("messages lost");
    dispose(sheet);
  }
  state.counters["slowest_ms"] = slowestMs;
}

void BM_GroupChatReplyToShown(benchmark::State& state) {
  ChatScene& s = serving(int(state.range(0)));
  double parseMs = 0;
  double sheetMs = 0;
  double slowestMs = 0;
  for (auto _ : state) {
    // A sheet whose own load failed: it shows the empty chat.
    s.server.setFault(kMessagesPath, devserver::Fault{.status = 500, .times = 1});
    std::unique_ptr<GroupChatSheet> sheet = newSheet(s);
    GroupChatSheet* waiting = sheet.get();
    if (!spinUntil([waiting] { return !waiting->isLoadingMessages(); })) {
      state.SkipWithError("the failed load did not end");
      break;
    }
    settleWidgets();
    sheet->render(&s.canvas);

    QElapsedTimer clock;
    clock.start();
    ApiResponse reply;
    reply.status = 200;
    reply.body = s.body;
    reply.json =
        tellumo::parseJson(std::string_view(s.body.constData(), std::size_t(s.body.size()))).value;
    const qint64 parsed = clock.nsecsElapsed();
    sheet->applyMessagesReply(reply);
    // The list joins a sheet on screen, so it shows on the next turn of the event loop.
    GroupChatSheet* applied = sheet.get();
    if (!spinUntil([applied] { return listShown(*applied); })) {
      state.SkipWithError("the reply was not shown");
      break;
    }
    settleWidgets();
    sheet->render(&s.canvas);
    const qint64 all = clock.nsecsElapsed();
    state.SetIterationTime(double(all) / 1e9);
    parseMs += double(parsed) / 1e6;
    sheetMs += double(all - parsed) / 1e6;
    slowestMs = std::max(slowestMs, double(all) / 1e6);
    if (int(sheet->entries().size()) != state.range(0)) state.SkipWithError("messages lost");
    dispose(sheet);
  }
  state.counters["parse_ms"] = benchmark::Counter(parseMs, benchmark::Counter::kAvgIterations);
  state.counters["sheet_ms"] = benchmark::Counter(sheetMs, benchmark::Counter::kAvgIterations);
  state.counters["slowest_ms"] = slowestMs;
  state.counters["reply_MB"] = double(s.body.size()) / 1e6;
}

void BM_GroupChatScroll(benchmark::State& state) {
  ChatScene& s = serving(int(state.range(0)));
  double meanMs = 0;
  double slowestMs = 0;
  double frames = 0;
  double shownMB = 0;
  double wholeMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    settleWidgets();
    const double heapBefore = heapMB();
    std::unique_ptr<GroupChatSheet> sheet = newSheet(s);
    GroupChatSheet* shown = sheet.get();
    if (!spinUntil([shown] { return listShown(*shown); })) {
      state.SkipWithError("the chat did not show its list");
      break;
    }
    // The opening scroll to the newest message has ended.
    spinFor(600);
    settleWidgets();
    QScrollBar* bar = sheet->findChild<QScrollArea*>(QStringLiteral("chat_list"))->verticalScrollBar();
    if (!spinUntil([bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 20000)) {
      // No timing call may follow a skip.
      state.SkipWithError("the chat did not open at its end");
      break;
    }
    shownMB = std::max(shownMB, heapMB() - heapBefore);
    state.ResumeTiming();
    QElapsedTimer pass;
    pass.start();
    double passSlowest = 0;
    int count = 0;
    int stillAtTop = 0;
    while (stillAtTop < 3) {
      QElapsedTimer frame;
      frame.start();
      bar->setValue(std::max(bar->minimum(), bar->value() - 100));
      QApplication::processEvents();
      settleWidgets();
      sheet->render(&s.canvas);
      passSlowest = std::max(passSlowest, frame.nsecsElapsed() / 1e6);
      ++count;
      stillAtTop = bar->value() == bar->minimum() ? stillAtTop + 1 : 0;
    }
    const double passMs = pass.nsecsElapsed() / 1e6;
    state.PauseTiming();
    wholeMB = std::max(wholeMB, heapMB() - heapBefore);
    // The oldest message is at the top once the pass has ended.
    bool reached = false;
    for (const QLabel* text : sheet->findChildren<QLabel*>(QStringLiteral("chat_text"))) {
      reached |= text->text() == oldestText() && text->isVisible();
    }
    dispose(sheet);
    if (!reached) {
      state.SkipWithError("the pass did not reach the oldest message");
      break;
    }
    state.ResumeTiming();
    meanMs += passMs / count;
    slowestMs = std::max(slowestMs, passSlowest);
    frames += count;
  }
  state.counters["frame_mean_ms"] =
      benchmark::Counter(meanMs, benchmark::Counter::kAvgIterations);
  state.counters["frame_slowest_ms"] = slowestMs;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["shown_MB"] = shownMB;
  state.counters["all_rows_MB"] = wholeMB;
}

BENCHMARK(BM_GroupChatOpen)->Arg(100)->Arg(5000)->UseManualTime()->Iterations(8)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_GroupChatReplyToShown)
    ->Arg(100)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupChatScroll)->Arg(100)->Arg(5000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tellumo::bench::runBenchmarks(argc, argv, [] { chatScene(); });
}
