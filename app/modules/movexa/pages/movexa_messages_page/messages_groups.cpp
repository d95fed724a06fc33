// The tab's driver groups: loading them, their rows, the group chat page's requests and
// bubbles, and opening a group that was just created.
#include <QLabel>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/chat_swipe_actions.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_swipe_action.h"

namespace tellumo::app {

namespace dm = driver_messages;
using namespace messages_ui;

namespace {

// Holds the wait used by _checkAndOpenNewGroup(), starting at kNewGroupWaitMs. The returned
// reference is what the test setter writes through.
int& newGroupWait() {
  static int ms = MovexaMessagesPage::kNewGroupWaitMs;
  return ms;
}

// Besides status 200, the body must be an object whose "success" is the boolean true; a missing
// member reads as false.
bool goodGroupAnswer(const ApiResponse& reply) {
  return reply.status == 200 && reply.isObject() &&
         reply.json.value("success", Json(false)) == Json(true);
}

}  // namespace

void MovexaMessagesPage::setNewGroupWaitForTesting(int ms) { newGroupWait() = ms; }

// Fetches the user's groups and, once no other load is running, opens a newly created group that
// _checkAndOpenNewGroup() left waiting. Several loads may overlap, which is why they are counted
// and not held in a flag.
QCoro::Task<void> MovexaMessagesPage::_loadUserGroups() {
  QPointer<MovexaMessagesPage> self(this);
  PreferenceStore& prefs = PreferenceStore::instance();
  QString username = prefs.getString(QStringLiteral("username")).value_or(QString());
  if (username.isEmpty()) {
    username = prefs.getString(QStringLiteral("movexa_username")).value_or(QString());
  }
  // Only a name that was found replaces _currentUserId. With both preferences empty, an id known
  // from earlier stays in use.
  if (!username.isEmpty()) _currentUserId = username;
  if (_currentUserId.isEmpty()) {
    // With no user there is nothing to ask for, yet the load is still counted and announced, so a
    // listener to groupsLoaded() is not left waiting.
    ++_groupLoads;
    emit groupsLoaded();
    co_return;
  }
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa-groups/user/") + ApiClient::segment(_currentUserId);
  // Raised before the request and lowered after it, so a value above 0 means a list is still on
  // its way. _checkAndOpenNewGroup() relies on this to choose between waiting and giving up.
  ++_groupLoadsRunning;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  --_groupLoadsRunning;
  if (goodGroupAnswer(reply)) {
    const Json list = reply.member("groups");
    Json kept = Json::array();
    if (list.is_array()) {
      for (const Json& group : list) {
        // Chats deleted in this tab are left out here, otherwise a reload would bring them back
        // while the server still lists them.
        if (!_deletedChats.contains(dm::groupChatIdOf(group))) kept.push_back(group);
      }
    }
    _groups = std::move(kept);
    ++_listGeneration;
    _rebuild();
  } else if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    // The request or its body failed: no groups rather than stale ones.
    consoleLine(QStringLiteral("👥 Groups: loading failed"));
    _groups = Json::array();
    _rebuild();
  } else {
    // An answer that is a refusal keeps the groups already shown. A 403, or a 200 with "success"
    // false, lands here, whereas a 200 without JSON took the branch above and emptied the list.
    consoleLine(QStringLiteral("👥 Groups: the answer was refused (%1)").arg(reply.status));
  }
  ++_groupLoads;
  emit groupsLoaded();
  // With two loads running, the first to finish leaves the count at 1 and skips this block, and
  // the second handles the waiting group.
  if (_newGroupAfterLoad && _groupLoadsRunning == 0) {
    // The id is taken and cleared in one step before the group is opened, so a later load cannot
    // open it a second time.
    const QString wanted = *std::exchange(_newGroupAfterLoad, std::nullopt);
    if (!_openListedGroup(wanted)) {
      consoleLine(QStringLiteral("👥 Groups: the new group is not listed"));
    }
  }
}

// True means the group was found and its page started, not that the page has been closed again.
// The group is passed by value, so a reload that replaces _groups does not affect the open page.
bool MovexaMessagesPage::_openListedGroup(const QString& groupId) {
  for (const Json& group : _groups) {
    if (dm::groupChatIdOf(group) == groupId) {
      (void)_showGroupChatBottomSheet(group, _isLight());
      return true;
    }
  }
  return false;
}

// The load is started before the check. A QCoro task runs at once up to its first suspension, so a
// request already in flight is counted in _groupLoadsRunning when the check looks at it after its
// wait.
void MovexaMessagesPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A group created while this tab was kept: its list comes again with the group in it.
  if (PreferenceStore::instance().containsKey(QStringLiteral("new_group_to_open"))) {
    (void)_loadUserGroups();
    (void)_checkAndOpenNewGroup();
  }
}

// Opens the group named by the "new_group_to_open" preference. It waits a moment for the list,
// looks once, and then either hands the id to a running load or logs that the group is missing.
QCoro::Task<void> MovexaMessagesPage::_checkAndOpenNewGroup() {
  QPointer<MovexaMessagesPage> self(this);
  PreferenceStore& prefs = PreferenceStore::instance();
  const std::optional<QString> wanted = prefs.getString(QStringLiteral("new_group_to_open"));
  if (!wanted) co_return;
  // Consumed once, whether or not the group is then found.
  prefs.remove(QStringLiteral("new_group_to_open"));
  // The timer lives in the coroutine's frame, so it lasts through the wait without needing an
  // owner. The page may go away meanwhile, hence the test of self right after.
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(newGroupWait());
  co_await timer;
  if (!self) co_return;
  if (_openListedGroup(*wanted)) co_return;
  // The list is still on its way (a slow backend): look again once it is in.
  if (_groupLoadsRunning > 0) {
    // From here _loadUserGroups() takes over. If the list takes longer than the wait, the group
    // opens when the last running load ends. A second new group arriving before then replaces this
    // id.
    _newGroupAfterLoad = *wanted;
    co_return;
  }
  consoleLine(QStringLiteral("👥 Groups: the new group is not listed"));
}

// Follows the same course as opening a conversation: hide the header, push the page, wait,
// restore. There is no read mark here. group is a copy of its own, because the list it came from
// may be replaced while the page is open.
QCoro::Task<void> MovexaMessagesPage::_showGroupChatBottomSheet(Json group, bool isLight) {
  QPointer<MovexaMessagesPage> self(this);
  ++_groupChatOpenCount;
  _isChatOpen = true;
  _header->setButtonsShown(false);
  _hideHeader();
  auto* page = new GroupChatPage(this, group, isLight, _groupChatOpenCount);
  emit groupChatOpened(page);
  if (Navigator* navigator = Navigator::rootOf(this)) {
    connect(page, &GroupChatPage::closeRequested, navigator, [navigator] { navigator->pop(); });
    co_await navigator->push(page, {QStringLiteral("group_chat"), nullptr});
  } else {
    QPointer<PushedPageRoute> route = PushedPageRoute::push(page, this);
    if (route) {
      connect(page, &GroupChatPage::closeRequested, route, &PushedPageRoute::pop);
      co_await PushedPageRoute::waitClosed(route);
    }
  }
  // Everything below touches members, so a page destroyed during the wait must leave here.
  if (!self) co_return;
  _isChatOpen = false;
  _header->setButtonsShown(true);
  _showHeader();
  emit conversationClosed();
  // The conversations come again; the groups do not.
  co_await _fetchOrders();
}

// An empty id would give a path without a group, so it returns an empty array before any request.
// A failed load gives the same result and differs only by its log line.
QCoro::Task<Json> MovexaMessagesPage::_fetchGroupMessages(QString groupId) {
  if (groupId.isEmpty()) co_return Json::array();
  ApiRequest request;
  request.path =
      QStringLiteral("/api/groups/") + ApiClient::segment(groupId) + QStringLiteral("/messages");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!goodGroupAnswer(reply)) {
    consoleLine(QStringLiteral("👥 Groups: messages could not be loaded (%1)").arg(reply.status));
    co_return Json::array();
  }
  const Json list = reply.member("messages");
  co_return list.is_array() ? list : Json::array();
}

QCoro::Task<bool> MovexaMessagesPage::_sendGroupMessage(QString groupId, QString text) {
  if (groupId.isEmpty() || _currentUserId.isEmpty()) {
    consoleLine(QStringLiteral("👥 Groups: no group or sender to send as"));
    co_return false;
  }
  // The id and the shown name may differ: sender_id is _currentUserId, while sender_name prefers
  // the stored "username" and falls back to the id. Both are read before the co_await, after which
  // no member is used.
  const QString stored =
      PreferenceStore::instance().getString(QStringLiteral("username")).value_or(QString());
  ApiRequest request;
  request.method = "POST";
  request.path =
      QStringLiteral("/api/groups/") + ApiClient::segment(groupId) + QStringLiteral("/messages");
  request.body = Json{{"sender_id", _currentUserId.toStdString()},
                      {"sender_type", "movexa"},
                      {"sender_name", (stored.isEmpty() ? _currentUserId : stored).toStdString()},
                      {"message_text", text.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  const bool sent = reply.status == 200 || reply.status == 201;
  consoleLine(QStringLiteral("👥 Groups: message %1 (%2)")
                  .arg(sent ? QStringLiteral("sent") : QStringLiteral("not sent"))
                  .arg(reply.status));
  co_return sent;
}

QWidget* MovexaMessagesPage::_buildTextMessage(const Json& message, bool isMine, bool isLight) {
  // One's own message takes the ink of the opposite theme, so that its text contrasts with the
  // fill of an own bubble.
  const QColor color = isMine ? ink(!isLight) : ink(isLight);
  const QString text = json::textOr(json::first(message, {"message_text"}));
  auto* label = textLabel(text, 16, 400, color, nullptr);
  label->setObjectName(QStringLiteral("message_text"));
  label->setWordWrap(true);
  // This replaces the text given to textLabel() with one cut to the kPage limit, so an overlong
  // message cannot blow up the layout. The label has no parent yet; whoever receives it has to
  // place it.
  label->setText(shown_text::bounded(text, shown_text::kPage));
  label->setMaximumWidth(520);
  return label;
}

QWidget* MovexaMessagesPage::_buildGroupMessageBubble(const Json& message, bool isMine,
                                                      bool isLight) {
  QWidget* content = _buildMessageContent(message, isMine, isLight);
  auto* bubble = new GroupMessageBubble(message, isMine, isLight, content, this);
  // Only other people's messages need a sender profile. The bubble is returned at once and gets
  // its profile when the future is done, with the bubble as context and a QPointer in case it has
  // been deleted by then.
  if (!isMine) {
    const QString sender = json::textOr(json::first(message, {"sender_id"}));
    if (!sender.isEmpty()) {
      QPointer<GroupMessageBubble> guard(bubble);
      _getProfileFuture(sender, dm::groupSenderType(message))
          ->whenDone(bubble, [guard](const std::optional<Json>& profile) {
            if (guard) guard->setProfile(profile);
          });
    }
  }
  return bubble;
}

QWidget* MovexaMessagesPage::_buildGroupChatCard(const dm::ListItem& item, bool isLight) {
  // item.data points into data owned elsewhere, so this reference is used only while the row is
  // being built. What the callbacks need later is copied into id and copy.
  const Json& group = *item.data;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // lastMessageTime is named ahead of updated_at as the source of the time. With neither present,
  // the card gets an empty time.
  const Json* stamp = json::first(group, {"lastMessageTime", "updated_at"});
  const QString time = stamp ? dm::formatMessageTime(*stamp, Clock::now()) : QString();
  auto* card = new GroupChatCard(group, item.isPinned, isLight, time, this);
  QPointer<MovexaMessagesPage> self(this);
  const QString id = item.id;
  QuillonSwipeActionOptions swipe;
  setChatSwipeActions(
      swipe, item.isPinned, t.unpin(), t.delete_(),
      [self, id] {
        if (self) self->_togglePinChat(id);
      },
      [self, id] {
        if (self) (void)self->_confirmAndDelete(id);
      });
  // The tap may come long after a reload has replaced the list, so the handler holds its own copy
  // of the group.
  const Json copy = group;
  swipe.onTap = [self, copy, isLight] {
    if (!self) return;
    QuillonHaptics::lightImpact();
    (void)self->_showGroupChatBottomSheet(copy, isLight);
  };
  auto* row = new QuillonSwipeAction(card, swipe);
  row->setObjectName(QStringLiteral("group_") + id);
  return row;
}

}  // namespace tellumo::app
