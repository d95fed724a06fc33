// The messenger against the stand-in: cache then network, a refused reply keeping the cache, the
// latest load winning, one avatar lookup per name, deleting and blocked users, the chat view's
// sends, reload and failure mark, the assistant's exchanges in both modes, and the motion drawn
// rather than laid out: the list's entrance, the send button across a send, the seller's growing
// reveal and the driver page's rise.
#include <httplib.h>

#include <cmath>

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTransform>
#include <QVariantAnimation>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/messenger_page/chat_view_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/messenger_page/messenger_widgets.h"
#include "modules/business/pages/messenger_page/partner_profiles.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_send_button.h"
#include "shared/services/api_client.h"
#include "shared/services/cache_file.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "support/http_test_server.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

QString readFileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The messenger's cache as the file beside the preferences holds it (waits for a write).
std::optional<QString> messengerCacheText() {
  const std::optional<std::string> text = CacheFile::forKey("cached_messages")->read();
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

void seedMessengerCache(const QString& text) {
  CacheFile::forKey("cached_messages")->write(text.toStdString());
  QVERIFY(CacheFile::forKey("cached_messages")->finishWrite());
}

// Calls `onPaint` as each paint event reaches `target`, before it is painted.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QWidget* target, std::function<void()> onPaint)
      : _target(target), _onPaint(std::move(onPaint)) {
    target->installEventFilter(this);
  }
  ~PaintWatch() override {
    if (_target) _target->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _target && event->type() == QEvent::Paint) _onPaint();
    return false;
  }

 private:
  QPointer<QWidget> _target;
  std::function<void()> _onPaint;
};

// A send the messenger took.
QCoro::Task<bool> chatAccepted() { co_return true; }

QStringList messengerIds(const Json& conversations) {
  QStringList ids;
  for (const Json& c : conversations) ids << QString::fromStdString(c.value("id", ""));
  return ids;
}

std::vector<Json> messengerStored(SellerEnvironment& env) {
  return env.server.server().withState(
      [](devserver::DevState& state) { return state.messengerMessages; });
}

Json messengerConversation(const MessengerPage* page, const std::string& id) {
  for (const Json& c : page->conversations()) {
    if (c.value("id", "") == id) return c;
  }
  return nullptr;
}

// A card that paints its ground itself, as the list's cards do.
class PaintedBox final : public QWidget {
 public:
  explicit PaintedBox(QColor color) : _color(color) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

 private:
  QColor _color;
};

}  // namespace

class TestMessengerPage final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void cacheThenNetwork();
  void unsuccessfulReplyKeepsTheCache();
  void cacheWrittenAfterTheFirstFrame();
  void pendingCacheAcrossDeleteClearAndClose();
  void oneLookupPerName();
  void deleteAndClearAll();
  void blockedUsersLoadAndUnblock();
  void chatViewSendsBothBodies();
  void tappedCardOpensItsMessages();
  void headerSpeaksTheLanguageOfItsTree();
  void failedSendIsMarked();
  void messageSentDuringReloadStays();
  void assistantHistoryAndForms();
  void assistantErrorLines();
  void storedBubblesTakeTheListWidth_data();
  void storedBubblesTakeTheListWidth();
  void assistantClosedMidRequest_data();
  void assistantClosedMidRequest();
  void revealTakesAboutTwoSeconds();
  void assistantSheetOverThePanel();
  void entranceIsDrawnNotResized();
  void sendButtonAcrossASend();
  void businessRevealGrows();
  void driverPageRises();
  void longListBuildsTheCardsInView();
  void longChatBuildsNearTheViewAndAppends();

 private:
  MessengerPage* openMessenger();
  NuboAiChatPage* openAssistant(nubo::Mode mode);
  QCoro::Task<bool> sendOne(MessengerPage* page, QString receiver, Json order, QString text);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestMessengerPage::init() {
  // A signed-in seller (on a stand-in of its own, so a new session) whose account name is
  // stored; no animations to wait for.
  _env = std::make_unique<SellerEnvironment>();
  PreferenceStore::instance().setString(QStringLiteral("username"), QStringLiteral("demo.seller"));
  PushedPageRoute::setAnimationScaleForTesting(0);
}

void TestMessengerPage::cleanup() {
  for (PushedPageRoute* route : PushedPageRoute::openRoutes()) delete route;
  NuboAiChatPage::setTimeoutForTesting(0);
  _window.reset();
  _env->server.server().clearFaults();
  _env.reset();
}

MessengerPage* TestMessengerPage::openMessenger() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = new MessengerPage();
  QSignalSpy loaded(page, &MessengerPage::messagesLoaded);
  _window->host(page);
  if (loaded.isEmpty()) (void)loaded.wait(10000);
  return page;
}

NuboAiChatPage* TestMessengerPage::openAssistant(nubo::Mode mode) {
  _window = std::make_unique<BusinessWindow>();
  return _window->host(new NuboAiChatPage(mode, true));
}

void TestMessengerPage::cacheThenNetwork() {
  Json cached = Json::array({Json{{"id", 1},
                                  {"sender", "cached.buyer"},
                                  {"receiver", "demo.seller"},
                                  {"message", "old"},
                                  {"sentAt", "2026-01-01T10:00:00Z"},
                                  {"isRead", false}}});
  // Kept in the preferences by an earlier version: read from there once, then from its file.
  PreferenceStore::instance().setString("cached_messages", QString::fromStdString(cached.dump()));
  PreferenceStore::instance().reload();
  QVERIFY(!PreferenceStore::instance().containsKey("cached_messages"));
  QVERIFY(!readFileText(PreferenceStore::instance().filePath()).contains("cached.buyer"));
  _window = std::make_unique<BusinessWindow>();
  auto* page = new MessengerPage();
  // The cache is on screen before the network answers.
  QVERIFY(!page->isLoading());
  QCOMPARE(messengerIds(page->conversations()), QStringList{"personal_cached.buyer"});
  QSignalSpy loaded(page, &MessengerPage::messagesLoaded);
  _window->host(page);
  // The answer may come while the window is being shown.
  QVERIFY(!loaded.isEmpty() || loaded.wait(30000));
  const QStringList ids = messengerIds(page->conversations());
  QVERIFY(ids.contains("personal_greenmarket.lund"));
  QVERIFY(ids.contains("order_4471_demo.driver"));
  QVERIFY(ids.contains("personal_malmo.deli"));
  QVERIFY(!ids.contains("personal_cached.buyer"));
  // The delivery service's account and other people's chats are not listed.
  for (const QString& id : ids) QVERIFY2(!id.contains("movexa"), qPrintable(id));
  QCOMPARE(page->unreadCount(), 4);
  QCOMPARE(page->header()->countText(), QString("%1 Conversations").arg(ids.size()));
  QCOMPARE(page->header()->pillText(), QString("4"));
  QTRY_VERIFY_WITH_TIMEOUT(!page->cacheWritePending(), 20000);
  const Json stored = parseJsonValue(messengerCacheText().value_or("").toStdString());
  QCOMPARE(stored.size(), page->messages().size());
  // The preferences never hold the messages.
  QVERIFY(!readFileText(PreferenceStore::instance().filePath()).contains("greenmarket.lund"));
}

void TestMessengerPage::unsuccessfulReplyKeepsTheCache() {
  httplib::Server refusing;
  refusing.Get("/api/messages/all", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"success":false,"messages":[]})", "application/json");
  });
  const int port = refusing.bind_to_any_port("127.0.0.1");
  std::thread serving = serveInBackground(refusing);
  ApiConfig::setBaseUrlForTesting(QStringLiteral("http://127.0.0.1:%1").arg(port));
  const QString cache =
      QStringLiteral(R"([{"sender":"cached.buyer","receiver":"demo.seller","message":"x"}])");
  seedMessengerCache(cache);
  auto* page = openMessenger();
  QCOMPARE(messengerIds(page->conversations()), QStringList{"personal_cached.buyer"});
  QCOMPARE(messengerCacheText().value_or(""), cache);
  refusing.stop();
  serving.join();
}

namespace {

// A reply of GET /api/messages/all with one message from each of `partners`.
ApiResponse messengerReply(const QStringList& partners) {
  Json messages = Json::array();
  int id = 500;
  for (const QString& partner : partners) {
    messages.push_back(Json{{"id", ++id},
                            {"sender", partner.toStdString()},
                            {"receiver", "demo.seller"},
                            {"message", "hello"},
                            {"sentAt", "2026-02-01T09:00:00.000Z"}});
  }
  ApiResponse reply;
  reply.status = 200;
  reply.json = Json{{"success", true}, {"messages", std::move(messages)}};
  return reply;
}

}  // namespace

void TestMessengerPage::cacheWrittenAfterTheFirstFrame() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = new MessengerPage();
  bool writtenBeforeFrame = true;
  connect(page, &MessengerPage::messagesLoaded, this, [&] {
    // The list is built but not yet painted: the cache waits.
    writtenBeforeFrame = !page->cacheWritePending() || messengerCacheText().has_value();
  });
  QSignalSpy loaded(page, &MessengerPage::messagesLoaded);
  _window->host(page);
  QVERIFY(loaded.count() > 0 || loaded.wait(20000));
  QVERIFY(!writtenBeforeFrame);
  QTRY_VERIFY_WITH_TIMEOUT(messengerCacheText().has_value(), 20000);
  QVERIFY(!page->cacheWritePending());
  const QStringList shown = messengerIds(page->conversations());
  _window.reset();

  // A restart reads the file again and shows the conversations before the network answers.
  PreferenceStore::instance().reload();
  _env->server.server().setFault("/api/messages/all", {.status = 500});
  auto* hidden = new MessengerPage();
  std::unique_ptr<MessengerPage> owned(hidden);
  QVERIFY(!hidden->isLoading());
  QCOMPARE(messengerIds(hidden->conversations()), shown);
  QSignalSpy failed(hidden, &MessengerPage::messagesLoaded);
  QVERIFY(failed.wait(20000));
  QCOMPARE(messengerIds(hidden->conversations()), shown);

  // A page that is not shown gets no frame: its reply is cached at once.
  _env->server.server().clearFaults();
  hidden->_applyMessagesReply(messengerReply({"hidden.buyer"}));
  QVERIFY(!hidden->cacheWritePending());
  QVERIFY(messengerCacheText().value_or("").contains("hidden.buyer"));
}

void TestMessengerPage::pendingCacheAcrossDeleteClearAndClose() {
  auto* page = openMessenger();
  QTRY_VERIFY_WITH_TIMEOUT(!page->cacheWritePending(), 20000);

  // A local delete leaves the cache with the reply as it came.
  page->_applyMessagesReply(messengerReply({"first.buyer", "second.buyer"}));
  QVERIFY(page->cacheWritePending());
  page->_deleteChatWithUser("first.buyer");
  QCOMPARE(messengerIds(page->conversations()), QStringList{"personal_second.buyer"});
  QVERIFY(!page->cacheWritePending());
  QVERIFY(messengerCacheText().value_or("").contains("first.buyer"));

  // Clearing while a write waits: nothing brings the messages back.
  page->_applyMessagesReply(messengerReply({"third.buyer"}));
  QVERIFY(page->cacheWritePending());
  page->_clearAllChats();
  page->repaint();
  QTest::qWait(200);
  QVERIFY(!messengerCacheText().has_value());

  // Closed before its first frame: the reply is cached as the page goes.
  page->_applyMessagesReply(messengerReply({"fourth.buyer"}));
  QVERIFY(page->cacheWritePending());
  delete page;
  QVERIFY(messengerCacheText().value_or("").contains("fourth.buyer"));
}

void TestMessengerPage::oneLookupPerName() {
  auto* page = openMessenger();
  QTRY_VERIFY_WITH_TIMEOUT(page->userProfiles().contains("demo.driver"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(page->userProfiles().contains("greenmarket.lund"), 10000);
  // A reload builds the cards again; no name is looked up twice.
  QSignalSpy loaded(page, &MessengerPage::messagesLoaded);
  (void)page->_loadMessages();
  QVERIFY(loaded.wait(10000));
  QTest::qWait(50);
  auto& server = _env->server.server();
  QCOMPARE(server.requestCount("/api/driver/user-data/demo.driver"), 1);
  QCOMPARE(server.requestCount("/api/business/profile/demo.driver"), 0);
  QCOMPARE(server.requestCount("/api/driver/user-data/greenmarket.lund"), 1);
  QCOMPARE(server.requestCount("/api/business/profile/greenmarket.lund"), 1);
  QCOMPARE(page->userProfiles().value("greenmarket.lund").value("isBusiness", false), true);
}

void TestMessengerPage::deleteAndClearAll() {
  auto* page = openMessenger();
  const int before = int(page->conversations().size());
  page->_deleteChatWithUser("Demo.Driver");
  QVERIFY(!messengerIds(page->conversations()).contains("order_4471_demo.driver"));
  QCOMPARE(int(page->conversations().size()), before - 1);
  QCOMPARE(currentBannerText(), QString("Chat deleted - Demo.Driver"));
  // Nothing went to the backend: the next load brings it back.
  QSignalSpy loaded(page, &MessengerPage::messagesLoaded);
  (void)page->_loadMessages();
  QVERIFY(loaded.wait(10000));
  QVERIFY(messengerIds(page->conversations()).contains("order_4471_demo.driver"));

  page->_togglePinChat("personal_malmo.deli");
  QCOMPARE(messengerIds(page->conversations()).first(), QString("personal_malmo.deli"));
  PreferenceStore::instance().setString("nubo_ai_chat_history", "[]");
  page->_clearAllChats();
  QCOMPARE(page->conversations().size(), 0u);
  QCOMPARE(page->unreadCount(), 0);
  QVERIFY(!PreferenceStore::instance().containsKey("cached_messages"));
  QVERIFY(!PreferenceStore::instance().containsKey("nubo_ai_chat_history"));
  QCOMPARE(PreferenceStore::instance().getStringList("pinned_chats").value_or(QStringList()),
           QStringList{"personal_malmo.deli"});
}

void TestMessengerPage::blockedUsersLoadAndUnblock() {
  auto* page = openMessenger();
  const auto blocked = waitForTask(MessengerPage::_loadBlockedUsers());
  QVERIFY(blocked && *blocked);
  QCOMPARE((*blocked)->size(), 2u);
  const auto done = waitForTask(page->_unblockUser("late.buyer"));
  QVERIFY(done && *done);
  QVERIFY(currentBannerText().contains("\"late.buyer\""));
  const auto after = waitForTask(MessengerPage::_loadBlockedUsers());
  QCOMPARE((*after)->size(), 1u);
  const auto again = waitForTask(page->_unblockUser("late.buyer"));
  QVERIFY(again && !*again);
  QVERIFY(currentBannerText().startsWith("Error Unblocking User"));
  // A failed load is not an empty list.
  _env->server.server().setFault("/api/messages/blocked-users", {.status = 500});
  const auto failed = waitForTask(MessengerPage::_loadBlockedUsers());
  QVERIFY(failed && !*failed);
}

QCoro::Task<bool> TestMessengerPage::sendOne(MessengerPage* page, QString receiver, Json order,
                                             QString text) {
  QCoro::Task<bool> send = page->_sendDirectMessage(receiver, order, text);
  const bool delivered = co_await send;
  co_return delivered;
}

void TestMessengerPage::chatViewSendsBothBodies() {
  auto* page = openMessenger();
  const auto direct = waitForTask(sendOne(page, "malmo.deli", Json(0), "  Price list attached "));
  QVERIFY(direct && *direct);
  const auto order = waitForTask(sendOne(page, "demo.driver", Json("4471"), "Thanks!"));
  QVERIFY(order && *order);
  const std::vector<Json> stored = messengerStored(*_env);
  const Json& first = stored[stored.size() - 2];
  QCOMPARE(first["sender"], Json("demo.seller"));
  QCOMPARE(first["receiver"], Json("malmo.deli"));
  QCOMPARE(first["message"], Json("Price list attached"));
  QCOMPARE(first["order_id"], Json(0));
  const Json& second = stored.back();
  QCOMPARE(second["order_id"], Json(4471));
  QCOMPARE(second["message_text"], Json("Thanks!"));
  QCOMPARE(_env->server.server().requestCount("/api/messages/orders/4471/messages"), 1);
  QCOMPARE(_env->server.server().requestCount("/api/messages/send"), 1);
  // Sent from the chat view to a buyer, whose records name the kind "customer": the direct body
  // names the recipient type "driver" all the same.
  const Json conversation = messengerConversation(page, "personal_malmo.deli");
  QCOMPARE(conversation["messages"][0]["sender_type"], Json("customer"));
  (void)page->_openChatView("malmo.deli", conversation["messages"]);
  auto* view = page->openRoute()->findChild<ChatViewPage*>();
  QVERIFY(view);
  view->inputField()->setText("Price list follows");
  QSignalSpy finished(view, &ChatViewPage::sendFinished);
  (void)view->_sendFromView();
  QVERIFY(finished.wait(5000));
  QVERIFY(finished.first().first().toBool());
  const Json viaView = messengerStored(*_env).back();
  QCOMPARE(viaView["message"], Json("Price list follows"));
  QCOMPARE(viaView["receiver_type"], Json("driver"));
  // The stand-in refuses a sender other than the caller.
  PreferenceStore::instance().setString(QStringLiteral("username"), QStringLiteral("someone"));
  const auto refused = waitForTask(sendOne(page, "malmo.deli", Json(0), "hi"));
  QVERIFY(refused && !*refused);
}

void TestMessengerPage::tappedCardOpensItsMessages() {
  auto* page = openMessenger();
  // Pinned, so that it is the first card and its place differs from the reply's order.
  page->_togglePinChat("personal_malmo.deli");
  const Json conversation = messengerConversation(page, "personal_malmo.deli");
  QVERIFY(!conversation.is_null() && !conversation["messages"].empty());
  // The card as built again after the pin (the old ones are hidden until deleted).
  const auto shownRow = [page]() -> QuillonSwipeAction* {
    for (auto* row : page->listBox()->findChildren<QuillonSwipeAction*>("conversation_row")) {
      auto* name = row->findChild<QLabel*>("conversation_name");
      if (row->isVisible() && name && name->text() == "malmo.deli") return row;
    }
    return nullptr;
  };
  QTRY_VERIFY_WITH_TIMEOUT(shownRow() != nullptr, 20000);
  QuillonSwipeAction* row = shownRow();
  QTest::mouseClick(row->tap(), Qt::LeftButton, {}, row->tap()->rect().center());
  QTRY_VERIFY_WITH_TIMEOUT(page->openRoute() != nullptr, 20000);
  auto* view = page->openRoute()->findChild<ChatViewPage*>();
  QVERIFY(view);
  QCOMPARE(view->messages(), conversation["messages"]);
}

// Built before it has a place, the page takes the language of the window it comes to.
void TestMessengerPage::headerSpeaksTheLanguageOfItsTree() {
  _window = std::make_unique<BusinessWindow>();
  _window->scope->setLocalizations(AppLocalizations(Locale("de", "DE")));
  auto* page = _window->host(new MessengerPage());
  auto* title = page->header()->findChild<QLabel*>(QStringLiteral("messenger_title"));
  QVERIFY(title);
  QCOMPARE(title->text(), QStringLiteral("Nachrichten"));
  _window->scope->setLocalizations(AppLocalizations(Locale("en", "US")));
  QCOMPARE(title->text(), QStringLiteral("Messages"));
}

void TestMessengerPage::failedSendIsMarked() {
  auto* page = openMessenger();
  const Json conversation = messengerConversation(page, "personal_malmo.deli");
  QVERIFY(!conversation.is_null());
  (void)page->_openChatView("malmo.deli", conversation["messages"]);
  auto* view = page->openRoute()->findChild<ChatViewPage*>();
  QVERIFY(view);
  QVERIFY(!view->isLoading());
  _env->server.server().setFault("/api/messages/send", {.status = 500});
  view->inputField()->setText("Are you there?");
  QSignalSpy finished(view, &ChatViewPage::sendFinished);
  (void)view->_sendFromView();
  QCOMPARE(view->messages().back()["message"], Json("Are you there?"));
  QVERIFY(view->inputField()->text().isEmpty());
  QVERIFY(finished.wait(5000));
  QCOMPARE(finished.first().first().toBool(), false);
  const qint64 id = view->messages().back()["id"].get<qint64>();
  QVERIFY(view->isMarkedNotSent(id));
  QVERIFY(view->findChild<QWidget*>("chat_not_sent"));
  QCOMPARE(currentBannerText(), QString("Failed to send message"));
  // Closing the view reloads all messages.
  QSignalSpy closed(page, &MessengerPage::chatClosed);
  QVERIFY(page->isChatOpen());
  QVERIFY(!page->header()->buttonsShown());
  QTest::keyClick(page->openRoute(), Qt::Key_Escape);
  QVERIFY(closed.wait(5000));
  QVERIFY(page->header()->buttonsShown());
}

void TestMessengerPage::messageSentDuringReloadStays() {
  auto* page = openMessenger();
  const Json conversation = messengerConversation(page, "order_4471_demo.driver");
  _env->server.server().setFault("/api/messages/orders/4471", {.delayMs = 400});
  (void)page->_openChatView("demo.driver", conversation["messages"]);
  auto* view = page->openRoute()->findChild<ChatViewPage*>();
  QVERIFY(view && view->isLoading());
  view->inputField()->setText("Sent while loading");
  QSignalSpy loaded(view, &ChatViewPage::completeChatLoaded);
  QSignalSpy sent(view, &ChatViewPage::sendFinished);
  (void)view->_sendFromView();
  QVERIFY(loaded.wait(5000));
  if (sent.isEmpty()) QVERIFY(sent.wait(5000));
  int copies = 0;
  for (const Json& m : view->messages()) {
    if (m.value("message", "") == "Sent while loading" ||
        m.value("message_text", "") == "Sent while loading") {
      ++copies;
    }
  }
  QCOMPARE(copies, 1);
  // The order's chat holds the other parties' messages too.
  QVERIFY(view->messages().size() > conversation["messages"].size());
  QCOMPARE(view->countText(), QString("%1 messages").arg(view->messages().size()));
}

void TestMessengerPage::storedBubblesTakeTheListWidth_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("firstWidth");
  QTest::addColumn<int>("firstBubble");
  QTest::addColumn<int>("resizedWidth");
  QTest::addColumn<int>("resizedBubble");
  // The seller's page: a 760 content column from 960 on, bubbles 620 over 820, else 72 %.
  QTest::newRow("seller 1200 then 900") << int(nubo::Mode::business) << 1200 << 547 << 900 << 620;
  QTest::newRow("seller 900 then 1200") << int(nubo::Mode::business) << 900 << 620 << 1200 << 547;
  // The driver's page: three quarters of the page.
  QTest::newRow("driver 1200 then 900") << int(nubo::Mode::driver) << 1200 << 900 << 900 << 675;
}

// A reopened conversation: its stored lines are laid out at the width of the list they show in,
// before and after a resize, and a short line is not cut.
void TestMessengerPage::storedBubblesTakeTheListWidth() {
  QFETCH(int, mode);
  QFETCH(int, firstWidth);
  QFETCH(int, firstBubble);
  QFETCH(int, resizedWidth);
  QFETCH(int, resizedBubble);
  const QString longAnswer = QString("Your pears sold best this week. ").repeated(12).trimmed();
  const QString shortQuestion = QStringLiteral("How did my pears sell this week?");
  const Json stored = Json::array({Json{{"role", "user"}, {"text", shortQuestion.toStdString()}},
                                   Json{{"role", "model"}, {"text", longAnswer.toStdString()}}});
  PreferenceStore::instance().setString(nubo::historyKey(nubo::Mode(mode)),
                                        QString::fromStdString(stored.dump()));
  // Pushed over the window as the messenger pushes it, so that the page follows the window.
  _window = std::make_unique<BusinessWindow>();
  _window->resize(firstWidth, 900);
  QWidget* frame = _window->host(new QWidget());
  auto* page = new NuboAiChatPage(nubo::Mode(mode), true);
  QVERIFY(PushedPageRoute::push(page, frame));
  QCOMPARE(page->messages().size(), 2u);
  const auto bubbleOf = [page](const char* row) {
    QWidget* line = page->findChild<QWidget*>(QString::fromLatin1(row));
    return line ? line->findChild<QWidget*>(QStringLiteral("nubo_bubble")) : nullptr;
  };
  QWidget* answer = bubbleOf("nubo_model_row");
  QWidget* question = bubbleOf("nubo_user_row");
  QVERIFY(answer && question);
  auto* questionText = question->findChild<QLabel*>();
  QVERIFY(questionText);
  QCOMPARE(questionText->text(), shortQuestion);
  const int questionNeeds = questionText->fontMetrics().horizontalAdvance(shortQuestion);
  QTRY_COMPARE(answer->width(), firstBubble);
  QVERIFY(questionText->width() >= questionNeeds);
  _window->resize(resizedWidth, 900);
  QTRY_COMPARE(answer->width(), resizedBubble);
  QVERIFY(questionText->width() >= questionNeeds);
}

void TestMessengerPage::assistantHistoryAndForms() {
  PreferenceStore::instance().setString("selected_language", "pt_BR");
  auto* page = openAssistant(nubo::Mode::business);
  QCOMPARE(page->username(), QString("@demo.seller"));
  QSignalSpy answered(page, &NuboAiChatPage::answered);
  page->inputField()->setText("   ");
  (void)page->_sendMessage();
  QCOMPARE(page->messages().size(), 0u);
  page->inputField()->setText("First question");
  (void)page->_sendMessage();
  QVERIFY(answered.wait(5000));
  const QString first = QString::fromStdString(page->messages()[1]["text"].get<std::string>());
  QVERIFY2(first.contains("language pt") && first.contains("0 earlier"), qPrintable(first));
  for (int i = 0; i < 5; ++i) {
    page->inputField()->setText(QStringLiteral("More %1").arg(i));
    (void)page->_sendMessage();
    QVERIFY(answered.wait(5000));
  }
  QCOMPARE(page->messages().size(), 12u);
  page->inputField()->setText("Thirteenth");
  (void)page->_sendMessage();
  QVERIFY(answered.wait(5000));
  QVERIFY(QString::fromStdString(page->messages().back()["text"].get<std::string>())
              .contains("10 earlier"));

  // Driver mode sends everything it holds.
  Json thirty = Json::array();
  for (int i = 0; i < 30; ++i) thirty.push_back(nubo::line(i % 2 ? "model" : "user", "x"));
  PreferenceStore::instance().setString("nubo_ai_chat_history",
                                        QString::fromStdString(thirty.dump()));
  auto* driver = openAssistant(nubo::Mode::driver);
  QSignalSpy driverAnswered(driver, &NuboAiChatPage::answered);
  driver->inputField()->setText("Route?");
  (void)driver->_sendMessage();
  QVERIFY(driverAnswered.wait(5000));
  const QString line = QString::fromStdString(driver->messages().back()["text"].get<std::string>());
  QVERIFY2(line.contains("30 earlier") && line.contains("pt_BR") == false, qPrintable(line));
}

void TestMessengerPage::assistantErrorLines() {
  auto* page = openAssistant(nubo::Mode::business);
  QSignalSpy answered(page, &NuboAiChatPage::answered);
  const auto ask = [&](const char* text) {
    page->inputField()->setText(text);
    (void)page->_sendMessage();
    return answered.wait(5000)
               ? QString::fromStdString(page->messages().back()["text"].get<std::string>())
               : QString("(no answer)");
  };
  QCOMPARE(ask("#empty"), QString("AI did not respond"));
  QCOMPARE(ask("#details"), QString("Error: The assistant is resting"));
  auto& server = _env->server.server();
  server.setFault("/api/movexa/nubo-ai/chat",
                  {.status = 500, .replaceBody = std::string("<html>down</html>")});
  QCOMPARE(ask("Hello"), QString("Error 500. Please try again."));
  server.clearFaults();
  NuboAiChatPage::setTimeoutForTesting(150);
  server.setFault("/api/movexa/nubo-ai/chat", {.delayMs = 600});
  QVERIFY(ask("Slow").startsWith("Network error: "));
  // Error lines are part of the stored conversation.
  const auto stored = nubo::restoreHistory(
      PreferenceStore::instance().getString("nubo_ai_chat_history_business").value_or(""));
  QVERIFY(stored);
  QCOMPARE(stored->size(), 8u);
  QCOMPARE((*stored)[3]["text"], Json("Error: The assistant is resting"));
}

void TestMessengerPage::assistantClosedMidRequest_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("storedLines");
  QTest::newRow("business keeps the question") << int(nubo::Mode::business) << 1;
  QTest::newRow("driver stores nothing") << int(nubo::Mode::driver) << 0;
}

void TestMessengerPage::assistantClosedMidRequest() {
  QFETCH(int, mode);
  QFETCH(int, storedLines);
  _env->server.server().setFault("/api/movexa/nubo-ai/chat", {.delayMs = 300});
  auto* page = openAssistant(nubo::Mode(mode));
  page->inputField()->setText("Are you there?");
  (void)page->_sendMessage();
  QVERIFY(page->isSending());
  delete page;
  QTest::qWait(500);
  const QString key = nubo::historyKey(nubo::Mode(mode));
  const auto stored =
      nubo::restoreHistory(PreferenceStore::instance().getString(key).value_or("[]"));
  QCOMPARE(int(stored.value_or(Json::array()).size()), storedLines);
}

void TestMessengerPage::revealTakesAboutTwoSeconds() {
  _window = std::make_unique<BusinessWindow>();
  int done = 0;
  const QString text(140, QChar('a'));
  auto* reveal = new NuboTypewriterText(text, QFont(), Qt::black, [&done] { ++done; });
  QElapsedTimer clock;
  clock.start();
  _window->host(reveal);
  QTRY_VERIFY_WITH_TIMEOUT(done > 0, 6000);
  const qint64 elapsed = clock.elapsed();
  QVERIFY2(elapsed >= 1900 && elapsed < 4000, qPrintable(QString::number(elapsed)));
  QCOMPARE(reveal->shownText(), text);
  QTest::qWait(50);
  QCOMPARE(done, 1);
  // Removed while revealing: nothing fires afterwards.
  int late = 0;
  auto* second = new NuboTypewriterText(text, QFont(), Qt::black, [&late] { ++late; });
  _window->layout()->addWidget(second);
  second->show();
  QTest::qWait(60);
  QVERIFY(second->charCount() > 0);
  delete second;
  QTest::qWait(100);
  QCOMPARE(late, 0);
}

void TestMessengerPage::assistantSheetOverThePanel() {
  _window = std::make_unique<BusinessWindow>();
  QWidget* panel = QuillonBottomSheet::buildDesktopPanelHost(false, 360);
  _window->host(panel);
  QTRY_VERIFY(TellumoDesktopSheetStackController::instance().isPanelAttached());
  auto* page = new NuboAiChatPage(nubo::Mode::business, true);
  QPointer<PushedPageRoute> route = PushedPageRoute::push(page, panel);
  QVERIFY(route);
  (void)page->_confirmClearNuboMessages();
  QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
  QVERIFY(TellumoDesktopSheetStackController::instance().entries().empty());
  // Sheets of the frame itself still go to the panel.
  (void)QuillonBottomSheet::show(new QWidget(), panel);
  QTRY_COMPARE(TellumoDesktopSheetStackController::instance().entries().size(), 1);
}

void TestMessengerPage::entranceIsDrawnNotResized() {
  _window = std::make_unique<BusinessWindow>();
  auto* host = _window->host(new QWidget());
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, Qt::white);
  host->setPalette(palette);
  auto* card = new PaintedBox(QColor(255, 0, 0));
  auto* section = new MessengerSection(card, 0, false, host);
  section->setGeometry(40, 60, 400, 200);
  section->show();
  // Element 0 at 0.2 of the run: eased 0.488, so 97.44 % about the top centre, 15.36 px above
  // its place, at 48.8 % opacity.
  section->setProgress(0.2);
  QCOMPARE(card->geometry(), QRect(0, 0, 400, 200));
  const QImage shot = host->grab().toImage();
  QRect drawn;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (shot.pixelColor(x, y).green() < 200) drawn |= QRect(x, y, 1, 1);
    }
  }
  const QRectF expected(45.12, 44.64, 389.76, 194.88);
  QVERIFY2(std::abs(drawn.left() - expected.left()) <= 1.5 &&
               std::abs(drawn.top() - expected.top()) <= 1.5 &&
               std::abs(drawn.right() + 1 - expected.right()) <= 1.5 &&
               std::abs(drawn.bottom() + 1 - expected.bottom()) <= 1.5,
           qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(drawn.left())
                          .arg(drawn.top())
                          .arg(drawn.width())
                          .arg(drawn.height())));
  const QColor middle = shot.pixelColor(240, 140);
  QVERIFY2(std::abs(middle.green() - 131) <= 4 && middle.red() == 255, qPrintable(middle.name()));
  section->setProgress(1.0);
  QVERIFY(!section->graphicsEffect());

  // A card within the rising block is drawn with both motions, as if the block were drawn whole.
  auto* block = new QWidget(host);
  block->setGeometry(0, 0, 400, 300);
  auto* inner = new MessengerSection(new QWidget(), 1, false, block);
  inner->setGeometry(0, 100, 400, 100);
  inner->setOuter(block, 1, true);
  inner->setProgress(0.6);
  const QRectF both = inner->paintedTransform().mapRect(QRectF(0, 0, 400, 100));
  QVERIFY2(std::abs(both.left() - 2.0788) < 0.01 && std::abs(both.top() - 1.0584) < 0.01 &&
               std::abs(both.bottom() - 100.019) < 0.01 && std::abs(both.right() - 397.9212) < 0.01,
           qPrintable(QStringLiteral("%1,%2 %3,%4")
                          .arg(both.left())
                          .arg(both.top())
                          .arg(both.right())
                          .arg(both.bottom())));
  QVERIFY(std::abs(inner->paintedOpacity() - 0.80243) < 1e-4);
}

void TestMessengerPage::sendButtonAcrossASend() {
  _env->server.server().setFault("/api/movexa/nubo-ai/chat", {.delayMs = 700});
  auto* page = openAssistant(nubo::Mode::business);
  NuboSendButton* send = page->sendButton();
  QCOMPARE(send->switchValue(), 0.0);
  QCOMPARE(send->buttonScale(), 1.0);
  QVERIFY(send->button()->isActive());
  QSignalSpy answered(page, &NuboAiChatPage::answered);
  page->inputField()->setText("Busy day?");
  (void)page->_sendMessage();
  // Held where they are, to be stepped below.
  QVariantAnimation* fade = send->switchController();
  QVariantAnimation* shrink = send->scaleController();
  fade->pause();
  shrink->pause();
  QVERIFY(send->isSending());
  QVERIFY(!send->button()->isActive());
  QVERIFY(send->isRingTurning());
  // Pressing while the question is out sends nothing and keeps the text.
  page->inputField()->setText("Second");
  QTest::mouseClick(send->button(), Qt::LeftButton);
  QTest::qWait(20);
  QCOMPARE(page->messages().size(), 1u);
  QCOMPARE(page->inputField()->text(), QString("Second"));

  // Arrow and ring cross linearly over 220 ms.
  fade->setCurrentTime(110);
  QVERIFY(std::abs(send->arrowOpacity() - 0.5) < 1e-6 &&
          std::abs(send->ringOpacity() - 0.5) < 1e-6);
  fade->setCurrentTime(220);
  QCOMPARE(send->switchValue(), 1.0);
  // The shrink to 0.96 overshoots on its way (ease-out-back) and settles at 180 ms.
  double lowest = 1.0;
  for (int t = 0; t <= 170; t += 10) {
    shrink->setCurrentTime(t);
    lowest = std::min(lowest, send->buttonScale());
  }
  QVERIFY2(lowest < 0.959, qPrintable(QString::number(lowest)));
  shrink->setCurrentTime(180);
  QVERIFY(std::abs(send->buttonScale() - 0.96) < 1e-9);

  QVERIFY(!answered.isEmpty() || answered.wait(5000));
  QVERIFY(!send->isSending());
  QVERIFY(send->button()->isActive());
  QTRY_COMPARE(send->switchValue(), 0.0);
  QTRY_COMPARE(send->buttonScale(), 1.0);
  QTRY_VERIFY(!send->isRingTurning());

  // The driver's button swaps at once and keeps its size.
  auto* driver = openAssistant(nubo::Mode::driver);
  NuboSendButton* driverSend = driver->sendButton();
  QSignalSpy driverAnswered(driver, &NuboAiChatPage::answered);
  driver->inputField()->setText("Next stop?");
  (void)driver->_sendMessage();
  QCOMPARE(driverSend->switchValue(), 1.0);
  QCOMPARE(driverSend->buttonScale(), 1.0);
  QVERIFY(driverAnswered.wait(5000));
  QCOMPARE(driverSend->switchValue(), 0.0);
}

void TestMessengerPage::businessRevealGrows() {
  auto* page = openAssistant(nubo::Mode::business);
  QSignalSpy answered(page, &NuboAiChatPage::answered);
  page->inputField()->setText("Hello");
  (void)page->_sendMessage();
  QVERIFY(answered.wait(5000));
  NuboGrowIn* growth = page->revealGrowth();
  NuboTypewriterText* reveal = page->revealingText();
  QVERIFY(growth && reveal);
  // The growth starts when the answer is first shown; it is held there at once.
  QVariantAnimation* ctrl = growth->controller();
  QElapsedTimer waited;
  waited.start();
  while (ctrl->state() != QAbstractAnimation::Running && waited.elapsed() < 5000)
    QCoreApplication::processEvents();
  QCOMPARE(ctrl->state(), QAbstractAnimation::Running);
  ctrl->pause();
  ctrl->setCurrentTime(0);
  const QRect geometry = reveal->geometry();
  const QPointF leftMiddle(0, reveal->height() / 2.0);
  const QTransform start = growth->drawnTransform();
  QVERIFY(QLineF(start.map(leftMiddle), leftMiddle).length() < 1e-9);
  QVERIFY(std::abs(start.m11() - 0.98) < 1e-9 && std::abs(start.m22() - 0.98) < 1e-9);
  // Ease-out cubic: most of the growth is done at half time (linear would stand at 0.99).
  ctrl->setCurrentTime(140);
  const double half = growth->drawnTransform().m11();
  QVERIFY2(half > 0.9965 && half < 1.0, qPrintable(QString::number(half)));
  QCOMPARE(reveal->geometry(), geometry);
  ctrl->setCurrentTime(280);
  QVERIFY(growth->drawnTransform().isIdentity());
  QVERIFY(!reveal->graphicsEffect());

  // The driver's answer does not grow.
  auto* driver = openAssistant(nubo::Mode::driver);
  QSignalSpy driverAnswered(driver, &NuboAiChatPage::answered);
  driver->inputField()->setText("Hello");
  (void)driver->_sendMessage();
  QVERIFY(driverAnswered.wait(5000));
  QVERIFY(driver->revealingText());
  QVERIFY(!driver->revealGrowth());
}

void TestMessengerPage::driverPageRises() {
  // Held at its start before the page is shown, to be stepped below.
  _window = std::make_unique<BusinessWindow>();
  auto* page = new NuboAiChatPage(nubo::Mode::driver, true);
  QVariantAnimation* ctrl = page->pageEntranceController();
  QVERIFY(ctrl);
  ctrl->pause();
  _window->host(page);
  ctrl->setCurrentTime(0);
  const double rise = 0.04 * page->height();
  QVERIFY(rise > 10);
  QCOMPARE(page->pageEntranceOpacity(), 0.0);
  QVERIFY(std::abs(page->pageEntranceOffset() - rise) < 1e-9);
  const QPoint header = page->backButton()->mapTo(page, QPoint(0, 0));
  ctrl->setCurrentTime(250);
  const double opacity = page->pageEntranceOpacity();
  QVERIFY2(opacity > 0.5 && opacity < 1.0, qPrintable(QString::number(opacity)));
  QVERIFY(std::abs(page->pageEntranceOffset() - (1 - opacity) * rise) < 1e-9);
  // Drawn lower, not laid out lower.
  QCOMPARE(page->backButton()->mapTo(page, QPoint(0, 0)), header);
  ctrl->setCurrentTime(500);
  QCOMPARE(page->pageEntranceOpacity(), 1.0);
  QCOMPARE(page->pageEntranceOffset(), 0.0);
  QVERIFY(!openAssistant(nubo::Mode::business)->pageEntranceController());
}

void TestMessengerPage::longListBuildsTheCardsInView() {
  constexpr int kPartners = 80;
  _env->server.server().withState([](devserver::DevState& state) {
    for (int i = 0; i < kPartners; ++i) {
      state.messengerMessages.push_back(Json{{"id", 90000 + i},
                                             {"sender", "bulk." + std::to_string(100 + i)},
                                             {"receiver", "demo.seller"},
                                             {"message", "Crates for Friday?"},
                                             {"message_type", "text"},
                                             {"isRead", true},
                                             // Apart, so every visit lists them in one order.
                                             {"sentAt", QDateTime(QDate(2026, 1, 1), QTime(10, 0))
                                                            .addSecs(-60 * i)
                                                            .toString(Qt::ISODate)
                                                            .toStdString()}});
    }
  });
  auto& server = _env->server.server();
  const auto lookups = [&server] {
    return server.requestCount("/api/driver/user-data/:name") +
           server.requestCount("/api/business/profile/:name");
  };
  auto* page = openMessenger();
  QVERIFY(int(page->conversations().size()) > kPartners);
  const auto cards = [page] { return page->listBox()->findChildren<ConversationCard*>(); };
  const int built = int(cards().size());
  QVERIFY2(built > 5 && built < kPartners, qPrintable(QString::number(built)));
  // Only the partners of the cards built are looked up, each once.
  QTRY_VERIFY_WITH_TIMEOUT(page->userProfiles().size() >= built, 20000);
  QTest::qWait(100);
  QVERIFY2(page->userProfiles().size() < kPartners / 2,
           qPrintable(QString::number(page->userProfiles().size())));
  QCOMPARE(server.requestCount("/api/driver/user-data/bulk.179"), 0);
  const int firstVisit = lookups();
  QVERIFY2(firstVisit <= 2 * int(cards().size()), qPrintable(QString::number(firstVisit)));

  page->scrollArea()->verticalScrollBar()->setValue(
      page->scrollArea()->verticalScrollBar()->maximum());
  QTRY_VERIFY(int(cards().size()) > built);
  // The oldest conversation is the last card, built once it came into view, and only then
  // looked up.
  bool lastShown = false;
  for (ConversationCard* card : cards()) {
    auto* name = card->findChild<QLabel*>("conversation_name");
    if (name && name->text() == "bulk.179") lastShown = card->isVisible();
  }
  QVERIFY(lastShown);
  QTRY_COMPARE_WITH_TIMEOUT(server.requestCount("/api/driver/user-data/bulk.179"), 1, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(page->userProfiles().contains("bulk.179"), 20000);

  // The next visit (the shell builds the page anew) asks for no partner known in the session:
  // every name has been asked for once.
  _window.reset();
  auto* again = openMessenger();
  QTRY_VERIFY(!again->listBox()->findChildren<ConversationCard*>().isEmpty());
  QTest::qWait(300);
  QVERIFY(again->userProfiles().contains("bulk.179"));
  for (const QString& name : again->userProfiles().keys()) {
    QVERIFY2(server.requestCount("/api/driver/user-data/" + name.toStdString()) == 1,
             qPrintable(name));
  }
  // A new session starts without them.
  (void)waitForTask(AppSettings::instance().logout());
  QVERIFY(PartnerProfiles::instance().profiles().isEmpty());
}

// A chat of 2,000 messages: the newest show at the bottom at once and only rows near the view
// are built; a send adds one bubble and keeps the others; scrolling up builds the older rows in
// their order while the rows on screen stay where they are.
void TestMessengerPage::longChatBuildsNearTheViewAndAppends() {
  constexpr int kMessages = 2000;
  Json messages = Json::array();
  for (int i = 0; i < kMessages; ++i) {
    const bool own = i % 2 == 1;
    messages.push_back(Json{{"id", 50000 + i},
                            {"sender", own ? "demo.seller" : "long.buyer"},
                            {"receiver", own ? "long.buyer" : "demo.seller"},
                            {"message", "Line " + std::to_string(i)},
                            {"message_type", "text"},
                            {"sentAt", "2026-01-01T10:00:00Z"}});
  }
  _window = std::make_unique<BusinessWindow>();
  QWidget* frame = _window->host(new QWidget());
  auto* view = new ChatViewPage(
      "long.buyer", messages, [](QString) { return chatAccepted(); }, std::nullopt,
      messenger::sellerNames(QStringLiteral("demo.seller"), QStringLiteral("demo.seller")),
      "demo.seller", true);
  QVERIFY(PushedPageRoute::push(view, frame));
  QScrollArea* scroll = view->findChild<QScrollArea*>();
  QVERIFY(scroll);
  QWidget* viewport = scroll->viewport();
  // The rows built, by the text they show (rows taken out for deletion are hidden).
  const auto rows = [view] {
    QHash<QString, QWidget*> byText;
    for (QWidget* row : view->findChildren<QWidget*>()) {
      if (row->objectName() != "chat_own_row" && row->objectName() != "chat_partner_row") continue;
      if (row->isHidden()) continue;
      if (auto* text = row->findChild<QLabel*>("chat_text")) byText.insert(text->text(), row);
    }
    return byText;
  };
  const auto topIn = [viewport](QWidget* row) { return row->mapTo(viewport, QPoint(0, 0)).y(); };
  const auto inView = [viewport, topIn](QWidget* row) {
    const int top = topIn(row);
    return row->isVisible() && top >= 0 && top + row->height() <= viewport->height();
  };
  QTRY_VERIFY_WITH_TIMEOUT(rows().contains("Line 1999") && inView(rows().value("Line 1999")),
                           20000);
  const int built = int(rows().size());
  QVERIFY2(built < 200, qPrintable(QString::number(built)));

  // A send appends one bubble at the bottom; the bubbles already built stay.
  const QPointer<QWidget> kept = rows().value("Line 1998");
  view->inputField()->setText("Fresh line");
  QSignalSpy sent(view, &ChatViewPage::sendFinished);
  (void)view->_sendFromView();
  QVERIFY(!sent.isEmpty() || sent.wait(5000));
  QTest::qWait(50);
  QVERIFY(kept && !kept->isHidden());
  QCOMPARE(int(rows().size()), built + 1);
  QTRY_VERIFY_WITH_TIMEOUT(inView(rows().value("Fresh line")), 20000);
  QVERIFY(topIn(rows().value("Fresh line")) > topIn(kept));
  QCOMPARE(view->countText(), QString("2001 messages"));
  // The glide to the newest message ends before the seller scrolls.
  QTest::qWait(600);

  // Scrolling to the top builds older rows above; what is on screen does not move.
  QScrollBar* bar = scroll->verticalScrollBar();
  for (int step = 0; step < 400 && !rows().contains("Line 0"); ++step) {
    const int before = int(rows().size());
    bar->setValue(bar->minimum());
    QWidget* anchor = nullptr;
    for (QWidget* row : rows()) {
      if (inView(row) && (!anchor || topIn(row) < topIn(anchor))) anchor = row;
    }
    QVERIFY(anchor);
    const QPointer<QWidget> held = anchor;
    const int heldTop = topIn(anchor);
    // Every frame painted while the rows come in shows the held row where it was.
    QList<int> painted;
    PaintWatch watch(viewport, [&] {
      if (held) painted << topIn(held);
    });
    QTRY_VERIFY_WITH_TIMEOUT(int(rows().size()) > before, 20000);
    // The view is put back by the height of what came in above.
    QTRY_VERIFY(bar->value() > 0);
    QVERIFY(held);
    QCOMPARE(topIn(held), heldTop);
    for (const int top : painted) QCOMPARE(top, heldTop);
  }
  QVERIFY(rows().contains("Line 0"));
  bar->setValue(bar->minimum());
  const QHash<QString, QWidget*> all = rows();
  QCOMPARE(int(all.size()), kMessages + 1);
  for (int i = 1; i < kMessages; ++i) {
    const QString above = QStringLiteral("Line %1").arg(i - 1);
    const QString below = QStringLiteral("Line %1").arg(i);
    QVERIFY2(topIn(all.value(above)) < topIn(all.value(below)), qPrintable(below));
  }
  QVERIFY(inView(all.value("Line 0")));
}

TELLUMO_TEST_MAIN(TestMessengerPage)
#include "test_messenger_page.moc"
