// The driver's Messages tab with 500 conversations and 50 groups beside the demo's handful, and
// a group chat of 2,000 messages, served by the stand-in over loopback in a window of the
// product's size:
// - tab first frame: a new tab until its list is painted (the requests, the replies, the rows in
//   view); counter: rows built;
// - plain tiles: the same 551 rows as plain `QuillonListTile`s in a scroll area, built and
//   painted: the yardstick;
// - tab scroll: one pass from the top of the list to its end at 100 px a frame, each frame the
//   new position, the rows it builds, the layout and the paint; mean and slowest frame;
// - group chat open and scroll: the chat page until its messages are painted, and a pass from
//   the newest message up to the oldest at 100 px a frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "bench_run.h"
#include "bench_seller.h"
#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/api_client.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/quillon_list_tile.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo::app;
namespace devserver = tellumo::devserver;
namespace engine = tellumo::engine;
using tellumo::Json;
using tellumo::bench::settleWidgets;
using tellumo::bench::spinUntil;

namespace {

constexpr const char* kChatGroup = "bench-grp-00";
constexpr int kConversations = 500;
constexpr int kGroups = 50;
constexpr int kPixelsPerFrame = 100;
const QSize kWindowSize(1400, 900);

devserver::DevServerOptions quietServer() {
  devserver::DevServerOptions options;
  options.fixturesDir = TELLUMO_DEVSERVER_FIXTURES_DIR;
  options.log = [](std::string_view) {};
  return options;
}

void spinFor(int ms) {
  spinUntil([] { return false; }, ms);
}

std::string isoAgo(qint64 seconds) {
  return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate).toStdString();
}

std::string partnerName(int i) { return "partner." + std::to_string(1000 + i); }

const char* partnerKind(int i) {
  static const char* kinds[] = {"business", "movexa", "user"};
  return kinds[i % 3];
}

// Two messages a conversation, the partner's newest; every third one about an order, every
// fourth one unread.
std::vector<Json> conversationMessages(int count) {
  std::vector<Json> messages;
  for (int i = 0; i < count; ++i) {
    const std::string partner = partnerName(i);
    const Json order = i % 3 == 0 ? Json(900000 + i) : Json();
    const qint64 ago = qint64(i) * 420 + 60;
    messages.push_back(Json{{"id", 700000 + 2 * i},
                            {"sender", "demo.driver"},
                            {"receiver", partner},
                            {"message_text", "The pallets leave the depot at six."},
                            {"message_type", "text"},
                            {"sender_type", "movexa"},
                            {"receiver_type", partnerKind(i)},
                            {"order_id", order},
                            {"isRead", true},
                            {"created_at", isoAgo(ago + 120)}});
    messages.push_back(Json{{"id", 700001 + 2 * i},
                            {"sender", partner},
                            {"receiver", "demo.driver"},
                            {"message_text", "Fine, the ramp at the back is open until eight, "
                                             "ring twice at the gate."},
                            {"message_type", "text"},
                            {"sender_type", partnerKind(i)},
                            {"receiver_type", "movexa"},
                            {"order_id", order},
                            {"isRead", i % 4 != 0},
                            {"created_at", isoAgo(ago)}});
  }
  return messages;
}

QString oldestText() { return QStringLiteral("Message 0: who takes the cheese run tomorrow?"); }

// `total` messages of the four members, oldest first: runs of one to four messages, a third of
// them the demo driver's, one in five long enough to wrap over three lines.
Json chatMessages(int total) {
  static const char* senders[][2] = {{"2011", "Sanne Visser"},
                                     {"demo.driver", "Jonas Berger"},
                                     {"2012", "Milan Jansen"},
                                     {"2013", "Eva Bakker"}};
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
    messages.push_back(Json{{"id", i + 1},
                            {"sender_id", senders[run][0]},
                            {"sender_name", senders[run][1]},
                            {"sender_type", "movexa"},
                            {"created_at", isoAgo(qint64(total - i) * 90)},
                            {"message_text", text}});
  }
  return messages;
}

Json benchGroup(int i, int messages) {
  Json members = Json::array();
  members.push_back(Json{{"userId", "demo.driver"}, {"userName", "Jonas Berger"}, {"isHost", i % 7 == 0}});
  for (const char* id : {"2011", "2012", "2013"}) {
    members.push_back(Json{{"userId", id}, {"userName", id}, {"isHost", false}});
  }
  char id[24];
  std::snprintf(id, sizeof id, "bench-grp-%02d", i);
  return Json{{"groupId", id},
              {"name", "Route group " + std::to_string(i + 1)},
              {"joinCode", std::to_string(60000000 + i)},
              {"hostUserId", i % 7 == 0 ? "demo.driver" : "2011"},
              {"members", members},
              {"messages", chatMessages(messages)}};
}

// The demo driver signed in against the stand-in, a window of the product's size that hosts one
// page, and the demo's own chats kept for the small case.
struct MessagesScene {
  devserver::DevServer server{quietServer()};
  QTemporaryDir prefs;
  engine::Messenger messenger;
  std::string token;
  QWidget window;
  QImage canvas{kWindowSize, QImage::Format_ARGB32_Premultiplied};
  std::vector<Json> demoMessages;
  std::vector<Json> demoGroups;
  int served = -1;

  // Shows `page` filling the window, in place of the one before.
  void host(QWidget* page) {
    clear();
    window.layout()->addWidget(page);
  }
  void clear() {
    while (QLayoutItem* item = window.layout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    settleWidgets();
  }
  // One frame of the window as the screen would get it.
  void paint() { window.render(&canvas); }
};

MessagesScene& messagesScene() {
  static MessagesScene* s = [] {
    auto* made = new MessagesScene;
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
    if (!tellumo::bench::runTask(AppSettings::instance().loadUserData())) {
      qFatal("the settings did not load");
    }
    if (!AppSettings::instance().authToken()) qFatal("the session token did not load");
    made->window.resize(kWindowSize);
    auto* layout = new QVBoxLayout(&made->window);
    layout->setContentsMargins(0, 0, 0, 0);
    made->window.show();
    made->server.withState([made](devserver::DevState& state) {
      made->demoMessages = state.messengerMessages;
      made->demoGroups = state.movexaGroups;
      // A profile for each partner of the long list, found by the first request.
      Json& profiles = (*state.fixtures.find("driver_messages.json"))["user_profiles"];
      for (int i = 0; i < kConversations; ++i) {
        Json profile{{"username", partnerName(i)},
                     {"email", partnerName(i) + "@bench.example"},
                     {"first_name", "Partner"},
                     {"last_name", std::to_string(1000 + i)},
                     {"isBusiness", i % 3 == 0}};
        if (i % 3 == 0) profile["businessName"] = "Farm " + std::to_string(1000 + i);
        profiles.push_back(std::move(profile));
      }
    });
    return made;
  }();
  return *s;
}

// The stand-in holds `conversations` conversations of the driver (0: the demo's) and
// `groups` groups, the first with a chat of `chat` messages.
MessagesScene& serving(int conversations, int groups = kGroups, int chat = 2000) {
  MessagesScene& s = messagesScene();
  const int key = conversations * 1000000 + groups * 10000 + chat;
  if (s.served == key) return s;
  s.server.withState([&](devserver::DevState& state) {
    if (conversations == 0) {
      state.messengerMessages = s.demoMessages;
      state.movexaGroups = s.demoGroups;
      return;
    }
    state.messengerMessages = conversationMessages(conversations);
    state.movexaGroups.clear();
    for (int i = 0; i < groups; ++i) state.movexaGroups.push_back(benchGroup(i, i == 0 ? chat : 3));
  });
  s.served = key;
  return s;
}

// The stand-in's profile routes, each counted on its own.
constexpr const char* kProfileRoutes[] = {
    "/api/users/profile/:user", "/api/users/profile-by-email/:email",
    "/api/driver/user-data/:name", "/api/driver/user-data-by-email/:email"};

int profileRequestsServed(MessagesScene& s) {
  int total = 0;
  for (const char* route : kProfileRoutes) total += s.server.requestCount(route);
  return total;
}

// Per partner of the long list, the profile requests the stand-in has seen that name them:
// lookups (the first request of the partner's chain) and requests (the chain's fall-backs too).
struct PartnerRequests {
  std::vector<int> lookups;
  std::vector<int> requests;
};

PartnerRequests partnerRequestsServed(MessagesScene& s, int conversations) {
  PartnerRequests seen;
  for (int i = 0; i < conversations; ++i) {
    const std::string name = partnerName(i);
    const int users = s.server.requestCount("/api/users/profile/" + name);
    const int drivers = s.server.requestCount("/api/driver/user-data/" + name);
    seen.lookups.push_back(std::string_view(partnerKind(i)) == "movexa" ? drivers : users);
    seen.requests.push_back(users + drivers);
  }
  return seen;
}

// Waits until no profile request has come in for half a second.
void waitForProfileRequests(MessagesScene& s) {
  int seen = profileRequestsServed(s);
  QElapsedTimer quiet;
  quiet.start();
  spinUntil(
      [&] {
        const int now = profileRequestsServed(s);
        if (now != seen) {
          seen = now;
          quiet.restart();
        }
        return quiet.elapsed() >= 500;
      },
      20000);
}

bool listLoaded(const MovexaMessagesPage& page) {
  return !page.isLoading() && page.groupLoads() > 0;
}

MovexaMessagesPage* newTab(MessagesScene& s) {
  auto* page = new MovexaMessagesPage();
  s.host(page);
  return page;
}

void BM_TabFirstFrame(benchmark::State& state) {
  MessagesScene& s = serving(int(state.range(0)));
  double slowestMs = 0;
  double built = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    MovexaMessagesPage* page = newTab(s);
    if (!spinUntil([page] { return listLoaded(*page); })) {
      state.SkipWithError("the tab did not load");
      break;
    }
    settleWidgets();
    s.paint();
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    slowestMs = std::max(slowestMs, ms);
    const auto* rows = page->findChild<LazyRows*>();
    built += rows ? rows->builtRows() : 0;
    const std::size_t expected = state.range(0) == 0 ? 0 : std::size_t(state.range(0) + kGroups);
    if (expected != 0 && page->items().size() != expected) state.SkipWithError("rows lost");
    s.clear();
  }
  state.counters["slowest_ms"] = slowestMs;
  state.counters["rows_built"] = benchmark::Counter(built, benchmark::Counter::kAvgIterations);
}

// The two list requests alone, one after the other, without the page: what the stand-in and
// the transport add to the first frame.
void BM_ListRequestsOnly(benchmark::State& state) {
  serving(int(state.range(0)));
  double slowestMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    std::size_t received = 0;
    for (const char* path : {"/api/messages/user/demo.driver", "/api/movexa-groups/user/demo.driver"}) {
      ApiRequest request;
      request.path = QString::fromLatin1(path);
      const std::optional<ApiResponse> reply =
          tellumo::bench::runTask(ApiClient::send(std::move(request)));
      if (!reply || reply->status != 200) {
        state.SkipWithError("a list request failed");
        break;
      }
      received += reply->member("messages").size() + reply->member("groups").size();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    slowestMs = std::max(slowestMs, ms);
    if (received != std::size_t(state.range(0) + kGroups)) state.SkipWithError("short replies");
  }
  state.counters["slowest_ms"] = slowestMs;
}

// The yardstick: the tab's 551 rows as plain tiles with a title and a subtitle, all built.
void BM_PlainTileRows(benchmark::State& state) {
  MessagesScene& s = messagesScene();
  const int count = int(state.range(0));
  double slowestMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    auto* column = new QWidget();
    auto* rows = new QVBoxLayout(column);
    rows->setSpacing(10);
    for (int i = 0; i < count; ++i) {
      QuillonListTileOptions tile;
      tile.title = QString::fromStdString(partnerName(i));
      tile.subtitle = QStringLiteral("Fine, the ramp at the back is open until eight.");
      tile.leadingIcon = QuillonIcon{QuillonGlyph::Persons};
      rows->addWidget(new QuillonListTile(tile, column));
    }
    rows->addStretch(1);
    scroll->setWidget(column);
    s.host(scroll);
    settleWidgets();
    s.paint();
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    slowestMs = std::max(slowestMs, ms);
    s.clear();
  }
  state.counters["slowest_ms"] = slowestMs;
}

struct Pass {
  double meanMs = 0;
  double slowestMs = 0;
  int frames = 0;
  // The frame split in two: what reaches the screen (the move, the rows it builds, the layout
  // and the repaint of what changed in the shown window) and a render of the whole window,
  // hidden parts and all, into an image.
  double screenMs = 0;
  double screenSlowestMs = 0;
  double renderMs = 0;
};

// Moves `bar` by `step` a frame until it has stayed at its end for three frames.
Pass scrollPass(MessagesScene& s, QScrollBar* bar, int step) {
  QElapsedTimer all;
  all.start();
  Pass pass;
  int stillAtEnd = 0;
  while (stillAtEnd < 3) {
    QElapsedTimer frame;
    frame.start();
    bar->setValue(std::clamp(bar->value() + step, bar->minimum(), bar->maximum()));
    QApplication::processEvents();
    settleWidgets();
    const double screenMs = frame.nsecsElapsed() / 1e6;
    pass.screenMs += screenMs;
    pass.screenSlowestMs = std::max(pass.screenSlowestMs, screenMs);
    s.paint();
    const double frameMs = frame.nsecsElapsed() / 1e6;
    pass.renderMs += frameMs - screenMs;
    pass.slowestMs = std::max(pass.slowestMs, frameMs);
    ++pass.frames;
    const bool atEnd = bar->value() == (step > 0 ? bar->maximum() : bar->minimum());
    stillAtEnd = atEnd ? stillAtEnd + 1 : 0;
  }
  pass.meanMs = all.nsecsElapsed() / 1e6 / pass.frames;
  pass.screenMs /= pass.frames;
  pass.renderMs /= pass.frames;
  return pass;
}

void BM_TabScroll(benchmark::State& state) {
  MessagesScene& s = serving(int(state.range(0)));
  double meanMs = 0;
  double slowestMs = 0;
  double frames = 0;
  Pass split;
  double built = 0;
  // Profile requests per partner in one tab: every row has been shown once the pass ends.
  const int partners = int(state.range(0));
  int partnersLookedUp = 0;
  int mostLookups = 0;
  int mostRequests = 0;
  double profileRequests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    waitForProfileRequests(s);
    const PartnerRequests before = partnerRequestsServed(s, partners);
    const int servedBefore = profileRequestsServed(s);
    MovexaMessagesPage* page = newTab(s);
    if (!spinUntil([page] { return listLoaded(*page); })) {
      state.SkipWithError("the tab did not load");
      break;
    }
    // The entrance has ended.
    spinFor(900);
    settleWidgets();
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    state.ResumeTiming();
    const Pass pass = scrollPass(s, bar, kPixelsPerFrame);
    state.PauseTiming();
    const auto* rows = page->findChild<LazyRows*>();
    const bool whole = rows && rows->builtRows() == rows->count();
    built += rows ? rows->builtRows() : 0;
    // Back to the top and down again: rows shown a second time ask for nothing new.
    (void)scrollPass(s, bar, -4 * kPixelsPerFrame);
    (void)scrollPass(s, bar, 4 * kPixelsPerFrame);
    waitForProfileRequests(s);
    const PartnerRequests after = partnerRequestsServed(s, partners);
    partnersLookedUp = 0;
    for (int i = 0; i < partners; ++i) {
      const int lookups = after.lookups[std::size_t(i)] - before.lookups[std::size_t(i)];
      const int requests = after.requests[std::size_t(i)] - before.requests[std::size_t(i)];
      if (lookups > 0) ++partnersLookedUp;
      mostLookups = std::max(mostLookups, lookups);
      mostRequests = std::max(mostRequests, requests);
    }
    profileRequests += profileRequestsServed(s) - servedBefore;
    s.clear();
    if (!whole) {
      state.SkipWithError("the pass did not reach the last row");
      break;
    }
    state.ResumeTiming();
    meanMs += pass.meanMs;
    slowestMs = std::max(slowestMs, pass.slowestMs);
    frames += pass.frames;
    split.screenMs += pass.screenMs;
    split.renderMs += pass.renderMs;
    split.screenSlowestMs = std::max(split.screenSlowestMs, pass.screenSlowestMs);
  }
  state.counters["frame_mean_ms"] = benchmark::Counter(meanMs, benchmark::Counter::kAvgIterations);
  state.counters["frame_slowest_ms"] = slowestMs;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["screen_mean_ms"] =
      benchmark::Counter(split.screenMs, benchmark::Counter::kAvgIterations);
  state.counters["screen_slowest_ms"] = split.screenSlowestMs;
  state.counters["render_mean_ms"] =
      benchmark::Counter(split.renderMs, benchmark::Counter::kAvgIterations);
  if (partners > 0) {
    // Of the last tab: partners looked up, and the most lookups and requests of one partner.
    state.counters["partners_looked_up"] = partnersLookedUp;
    state.counters["lookups_per_partner_max"] = mostLookups;
    state.counters["profile_requests_per_partner_max"] = mostRequests;
    state.counters["profile_requests_per_partner"] = benchmark::Counter(
        profileRequests / partners, benchmark::Counter::kAvgIterations);
  }
}

// The tab the chat belongs to, loaded once for the chat benchmarks.
MovexaMessagesPage* chatTab(MessagesScene& s) {
  static QPointer<MovexaMessagesPage> tab;
  if (tab) return tab;
  tab = newTab(s);
  MovexaMessagesPage* page = tab;
  if (!spinUntil([page] { return listLoaded(*page); })) qFatal("the tab did not load");
  return tab;
}

Json chatGroup(const MovexaMessagesPage& tab) {
  for (const Json& group : tab.groups()) {
    if (group.value("groupId", "") == kChatGroup) return group;
  }
  qFatal("the chat's group is not listed");
  return Json();
}

bool chatShown(const GroupChatPage& page) {
  return !page.isLoadingMessages() && page.scrollArea()->isVisible();
}

// The chat page over the tab, as the tab pushes it.
std::unique_ptr<GroupChatPage> openChat(MessagesScene& s, MovexaMessagesPage* tab,
                                        const Json& group, int openCount) {
  auto chat = std::make_unique<GroupChatPage>(tab, group, true, openCount, &s.window);
  chat->setGeometry(s.window.rect());
  chat->show();
  chat->raise();
  return chat;
}

void BM_GroupChatOpen(benchmark::State& state) {
  MessagesScene& s = serving(500, 50, int(state.range(0)));
  MovexaMessagesPage* tab = chatTab(s);
  const Json group = chatGroup(*tab);
  double slowestMs = 0;
  int opened = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<GroupChatPage> chat = openChat(s, tab, group, ++opened);
    GroupChatPage* shown = chat.get();
    if (!spinUntil([shown] { return chatShown(*shown); })) {
      state.SkipWithError("the chat did not show its messages");
      break;
    }
    settleWidgets();
    s.paint();
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    slowestMs = std::max(slowestMs, ms);
    if (int(chat->messages().size()) != state.range(0)) state.SkipWithError("messages lost");
    chat.reset();
    settleWidgets();
  }
  state.counters["slowest_ms"] = slowestMs;
}

void BM_GroupChatScroll(benchmark::State& state) {
  MessagesScene& s = serving(500, 50, int(state.range(0)));
  MovexaMessagesPage* tab = chatTab(s);
  const Json group = chatGroup(*tab);
  double meanMs = 0;
  double slowestMs = 0;
  double frames = 0;
  Pass split;
  int opened = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<GroupChatPage> chat = openChat(s, tab, group, ++opened);
    GroupChatPage* shown = chat.get();
    if (!spinUntil([shown] { return chatShown(*shown); })) {
      state.SkipWithError("the chat did not show its messages");
      break;
    }
    // The entrance and the opening scroll to the newest message have ended.
    spinFor(900);
    settleWidgets();
    QScrollBar* bar = chat->scrollArea()->verticalScrollBar();
    state.ResumeTiming();
    const Pass pass = scrollPass(s, bar, -kPixelsPerFrame);
    state.PauseTiming();
    bool reached = false;
    for (const QLabel* text : chat->findChildren<QLabel*>(QStringLiteral("message_text"))) {
      reached |= text->text() == oldestText() && text->isVisible();
    }
    chat.reset();
    settleWidgets();
    if (!reached) {
      state.SkipWithError("the pass did not reach the oldest message");
      break;
    }
    state.ResumeTiming();
    meanMs += pass.meanMs;
    slowestMs = std::max(slowestMs, pass.slowestMs);
    frames += pass.frames;
    split.screenMs += pass.screenMs;
    split.renderMs += pass.renderMs;
    split.screenSlowestMs = std::max(split.screenSlowestMs, pass.screenSlowestMs);
  }
  state.counters["frame_mean_ms"] = benchmark::Counter(meanMs, benchmark::Counter::kAvgIterations);
  state.counters["frame_slowest_ms"] = slowestMs;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["screen_mean_ms"] =
      benchmark::Counter(split.screenMs, benchmark::Counter::kAvgIterations);
  state.counters["screen_slowest_ms"] = split.screenSlowestMs;
  state.counters["render_mean_ms"] =
      benchmark::Counter(split.renderMs, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TabFirstFrame)->Arg(0)->Arg(500)->UseManualTime()->Iterations(8)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_ListRequestsOnly)->Arg(500)->UseManualTime()->Iterations(8)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_PlainTileRows)->Arg(551)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabScroll)->Arg(500)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupChatOpen)->Arg(2000)->UseManualTime()->Iterations(8)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_GroupChatScroll)->Arg(2000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tellumo::bench::runBenchmarks(argc, argv, [] { messagesScene(); });
}
