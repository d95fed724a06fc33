// The tab's operations on one conversation: opening its page, loading it with its fall-backs,
// shared orders, sending into it, and the read marks.
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "modules/movexa/pages/movexa_messages_page/conversation_sheet.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/pushed_page_route.h"

namespace tellumo::app {

namespace dm = driver_messages;

namespace {

// The value lives in a function-local static and is handed out by reference, so
// setSendPauseForTesting() can overwrite what sendPauseMs() later reads. It is shared by the whole
// process, not held per page, and a changed value stays until it is set again.
int& sendPause() {
  static int ms = 500;
  return ms;
}

// A reply counts as good when three things hold: status 200, a JSON object as body, and a
// "success" member equal to the boolean true. isObject() is tested before value(), so the member
// is looked up on an object alone. A missing "success" counts as false.
bool goodAnswer(const ApiResponse& reply) {
  return reply.status == 200 && reply.isObject() &&
         reply.json.value("success", Json(false)) == Json(true);
}

// Anything but an array under that name becomes an empty array, so callers can loop over the
// result without checking its type.
Json listMember(const ApiResponse& reply, const char* name) {
  const Json list = reply.member(name);
  return list.is_array() ? list : Json::array();
}

}  // namespace

void MovexaMessagesPage::setSendPauseForTesting(int ms) { sendPause() = ms; }
int MovexaMessagesPage::sendPauseMs() { return sendPause(); }

// The stored name is read again on each call and wins over _currentUserId, which serves when
// nothing is stored or the stored value is empty. A changed "username" preference therefore shows
// up in the next request built with me().
QString MovexaMessagesPage::me() const {
  const QString stored =
      PreferenceStore::instance().getString(QStringLiteral("username")).value_or(QString());
  return stored.isEmpty() ? _currentUserId : stored;
}

// Maps the one type "movexa" to "driver" and passes every other value through unchanged, the empty
// string included.
QString MovexaMessagesPage::normalizeUserType(const QString& type) {
  return type == QLatin1String("movexa") ? QStringLiteral("driver") : type;
}

// Returns the first match, as a pointer into _conversations. It is valid only until that list
// changes, so a coroutine must copy what it needs from it before its first co_await.
const Json* MovexaMessagesPage::summaryFor(qint64 orderId, const QString& partner) const {
  for (const Json& summary : _conversations) {
    // A non-zero order id decides alone and partner is ignored, which is why callers with an order
    // may pass {}. With id 0 the summary must itself have no order and name the same partner:
    // summaryFor(0, "anna") skips a summary for order 42 with anna.
    if (orderId != 0 ? dm::orderIdOf(summary) == orderId
                     : dm::orderIdOf(summary) == 0 && dm::otherUsername(summary) == partner) {
      return &summary;
    }
  }
  return nullptr;
}

QString MovexaMessagesPage::_getCustomerNameForOrder(qint64 orderId) const {
  const Json* summary = summaryFor(orderId, {});
  // The two fall-backs tell two cases apart: "Customer" when the order is not listed, "User" when
  // it is listed but its summary has no name.
  if (!summary) return QStringLiteral("Customer");
  const QString name = dm::otherUsername(*summary);
  return name.isEmpty() ? QStringLiteral("User") : name;
}

// Runs for as long as the conversation is open: it suspends while the page is on screen and puts
// the tab back in order afterwards. partner is taken by value because a reference parameter could
// dangle once the coroutine has suspended.
QCoro::Task<void> MovexaMessagesPage::_showLiquidGlassBottomSheet(qint64 orderId, bool isLight,
                                                                  QString partner) {
  // This page may be destroyed while the coroutine waits. The QPointer then turns null, and no
  // member may be touched after a co_await before it has been tested.
  QPointer<MovexaMessagesPage> self(this);
  ++_conversationOpenCount;
  _markMessagesAsRead(orderId, partner);
  _isChatOpen = true;
  _header->setButtonsShown(false);
  _hideHeader();
  auto* sheet = new ConversationSheet(this, orderId, partner, isLight);
  emit conversationOpened(sheet);
  // Without a root navigator the sheet is pushed as a route of its own. Both branches connect
  // closeRequested before they wait, since that signal is what lets the sheet end the wait. If no
  // route comes back, nothing is awaited and the clean-up below follows at once.
  if (Navigator* navigator = Navigator::rootOf(this)) {
    connect(sheet, &ConversationSheet::closeRequested, navigator,
            [navigator] { navigator->pop(); });
    co_await navigator->push(sheet, {QStringLiteral("conversation"), nullptr});
  } else {
    QPointer<PushedPageRoute> route = PushedPageRoute::push(sheet, this);
    if (route) {
      connect(sheet, &ConversationSheet::closeRequested, route, &PushedPageRoute::pop);
      co_await PushedPageRoute::waitClosed(route);
    }
  }
  if (!self) co_return;
  // An attachment not sent goes with its page.
  _selectedFile.reset();
  _selectedFileType.clear();
  _isChatOpen = false;
  _header->setButtonsShown(true);
  _showHeader();
  emit conversationClosed();
  co_await _fetchOrders();
}

// Tries up to two endpoints and gives an empty array on any failure, so a caller cannot tell a
// failed load from an empty conversation.
QCoro::Task<Json> MovexaMessagesPage::_fetchMessagesForConversation(qint64 orderId,
                                                                    QString partner) {
  QPointer<MovexaMessagesPage> self(this);
  const Json* summary = summaryFor(orderId, partner);
  // The name is copied out here because the summary pointer may no longer be valid after the first
  // co_await.
  const QString username = summary ? dm::otherUsername(*summary) : QString();
  if (orderId == 0 && !username.isEmpty()) co_return co_await _fetchDirectMessages(username);
  // An order with a known partner is first asked for by the pair of users, narrowed by order_id.
  // An order that is not listed, or is listed without a name, goes straight to the request by
  // order below.
  if (orderId != 0 && !username.isEmpty()) {
    ApiRequest request;
    request.path = QStringLiteral("/api/messages/user/") + ApiClient::segment(_currentUserId) +
                   QLatin1Char('/') + ApiClient::segment(username);
    request.query.addQueryItem(QStringLiteral("order_id"), QString::number(orderId));
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return Json::array();
    if (goodAnswer(reply)) co_return listMember(reply, "messages");
    // No answer, or one without JSON, ends the attempt here. A refusal that does carry JSON falls
    // through: for order 42, a 404 with a JSON body leads on to /api/messages/orders/42/messages.
    // A good answer with an empty list has already returned and causes no second request.
    if (!reply.answered() || !reply.hasJson()) {
      consoleLine(QStringLiteral("💬 Messages: the conversation could not be loaded"));
      co_return Json::array();
    }
  }
  if (orderId > 0) {
    ApiRequest request;
    request.path =
        QStringLiteral("/api/messages/orders/") + ApiClient::segment(orderId) + "/messages";
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return Json::array();
    if (goodAnswer(reply)) co_return listMember(reply, "messages");
  }
  co_return Json::array();
}

// Needs no QPointer, unlike the method above: me() is read before the request goes out, and after
// the co_await only the local reply is used. Keep it so, or add a guard.
QCoro::Task<Json> MovexaMessagesPage::_fetchDirectMessages(QString username, QString userType) {
  ApiRequest request;
  request.path = QStringLiteral("/api/messages/direct/") + ApiClient::segment(me()) +
                 QLatin1Char('/') + ApiClient::segment(username);
  if (!userType.isEmpty()) request.query.addQueryItem(QStringLiteral("user_type"), userType);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  co_return goodAnswer(reply) ? listMember(reply, "messages") : Json::array();
}

QCoro::Task<Json> MovexaMessagesPage::_getSharedOrders(QString username) {
  ApiRequest request;
  request.path = QStringLiteral("/api/messages/shared-orders/") +
                 ApiClient::segment(_currentUserId) + QLatin1Char('/') +
                 ApiClient::segment(username);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  co_return goodAnswer(reply) ? listMember(reply, "orders") : Json::array();
}

QCoro::Task<bool> MovexaMessagesPage::_sendMessage(qint64 orderId, QString text,
                                                   std::optional<qint64> reference) {
  // A message goes only to its own order and that order's partner; without both nothing is
  // posted rather than guessing one from the list.
  const qint64 target = orderId != 0 ? orderId : reference.value_or(0);
  // With orderId 0 and reference 17 the target is 17, used for the lookup, the path and the body
  // alike. A non-zero orderId wins over any reference. The order must be in _conversations, as its
  // summary is where the receiver's name comes from.
  const Json* summary = target != 0 ? summaryFor(target, {}) : nullptr;
  const QString receiver = summary ? dm::otherUsername(*summary) : QString();
  if (target == 0 || receiver.isEmpty()) {
    consoleLine(QStringLiteral("💬 Messages: no order or partner to send to"));
    co_return false;
  }
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/messages/orders/") + ApiClient::segment(target) + "/messages";
  request.body = Json{{"sender", me().toStdString()},
                      {"receiver", receiver.toStdString()},
                      {"message_text", text.toStdString()},
                      {"message_type", "text"},
                      {"sender_type", "movexa"},
                      {"receiver_type", "business"},
                      {"order_id", target}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // Success is judged by the status alone, 200 or 201; the body is not read. The caller learns of
  // a failure through the returned false.
  const bool sent = reply.status == 200 || reply.status == 201;
  if (!sent) consoleLine(QStringLiteral("💬 Messages: sending failed (%1)").arg(reply.status));
  co_return sent;
}

QCoro::Task<bool> MovexaMessagesPage::_sendDirectMessage(QString username, QString text,
                                                         QString receiverType) {
  if (username.isEmpty()) co_return false;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/messages/direct");
  // Unlike an order message, this body has no order_id, and the receiver's type comes from the
  // caller instead of being fixed to "business".
  request.body = Json{{"sender", me().toStdString()},
                      {"receiver", username.toStdString()},
                      {"message_text", text.toStdString()},
                      {"message_type", "text"},
                      {"sender_type", "movexa"},
                      {"receiver_type", receiverType.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  const bool sent = reply.status == 200 || reply.status == 201;
  if (!sent) consoleLine(QStringLiteral("💬 Messages: sending failed (%1)").arg(reply.status));
  co_return sent;
}

void MovexaMessagesPage::_markMessagesAsRead(qint64 orderId, const QString& partner) {
  // Applies the same matching rule as summaryFor(), but in its own loop because it has to change
  // the entry and summaryFor() returns a const pointer. Keep the two conditions alike, or the
  // entry marked here may differ from the one opened.
  for (Json& summary : _conversations) {
    const bool match = orderId != 0
                           ? dm::orderIdOf(summary) == orderId
                           : dm::orderIdOf(summary) == 0 && dm::otherUsername(summary) == partner;
    if (match) {
      // The count drops to 0 before the server has been asked, so the rebuilt list shows it at
      // once. If the server call then fails, the failure is logged and the count is not put back.
      summary["message_count"] = 0;
      break;
    }
  }
  _rebuild();
  (void)_markMessagesAsReadOnServer(orderId, partner);
}

// Started without being awaited, so it may still be running after the page is gone. It reads
// members only before its co_await, and its one report of a failure is the log line.
QCoro::Task<void> MovexaMessagesPage::_markMessagesAsReadOnServer(qint64 orderId, QString partner) {
  ApiRequest request;
  request.method = "POST";
  request.timeoutMs = kReadMarkTimeoutMs;
  if (orderId != 0) {
    request.path =
        QStringLiteral("/api/messages/orders/") + ApiClient::segment(orderId) + "/mark-read";
    // read_at has milliseconds but no zone offset, in the form 2024-05-01T09:30:00.000.
    request.body =
        Json{{"reader", "driver_system"},
             {"read_at",
              Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString()}};
  } else {
    // Without an order the partner's name is part of the path, so an empty one ends the call
    // before anything is sent.
    if (partner.isEmpty()) co_return;
    request.path = QStringLiteral("/api/messages/direct/") + ApiClient::segment(me()) +
                   QLatin1Char('/') + ApiClient::segment(partner) + "/mark-read";
  }
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The order endpoint must also report success in its reply, while for a direct conversation
  // status 200 is enough.
  if (reply.status != 200 || (orderId != 0 && !reply.success())) {
    consoleLine(QStringLiteral("💬 Messages: the read mark failed (%1)").arg(reply.status));
  }
}

}  // namespace tellumo::app
