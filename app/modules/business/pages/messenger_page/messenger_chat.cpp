// The messenger's chat view and assistant: opening them over the shell, and posting a message.
#include "modules/business/pages/messenger_page/chat_view_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/messenger_page/messenger_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

// Integers pass through and other values are parsed from their text, so 17 and "17" both give 17,
// while text that is no whole number gives no id.
std::optional<qint64> messengerOrderIdOf(const Json& orderValue) {
  if (orderValue.is_number_integer()) return orderValue.get<qint64>();
  const QString text = json::textOr(&orderValue);
  bool ok = false;
  const qint64 id = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Takes its arguments by value, so the coroutine's frame keeps them alive during the send. A page
// that is already gone counts as not delivered.
QCoro::Task<bool> messengerSendVia(QPointer<MessengerPage> page, QString receiver, Json orderValue,
                                   QString text) {
  if (!page) co_return false;
  QCoro::Task<bool> send =
      page->_sendDirectMessage(std::move(receiver), std::move(orderValue), std::move(text));
  const bool delivered = co_await send;
  co_return delivered;
}

}  // namespace

// Stays suspended until the chat view closes, then restores the header and reloads. The first
// message's order_id stands for the whole conversation; an empty list gives null, which sends as a
// direct message.
QCoro::Task<void> MessengerPage::_openChatView(QString otherPerson, Json messages) {
  QPointer<MessengerPage> self(this);
  const Json orderValue =
      messages.is_array() && !messages.empty() ? messages[0].value("order_id", Json()) : Json();
  const messenger::SellerNames names = sellerNames();
  const QString ownName = PreferenceStore::instance()
                              .getString(QStringLiteral("username"))
                              .value_or(AppSettings::instance().userName().value_or(QString()));
  _isChatOpen = true;
  _header->setButtonsShown(false);
  // The lambda is no coroutine itself; it just returns the task. The task holds copies of the
  // captures, so a send under way survives the destruction of the callback.
  ChatViewPage::SendCallback onSend = [self, otherPerson,
                                       orderValue](QString text) -> QCoro::Task<bool> {
    return messengerSendVia(self, otherPerson, orderValue, std::move(text));
  };
  auto* page = new ChatViewPage(otherPerson, messages, std::move(onSend),
                                messengerOrderIdOf(orderValue), names, ownName, _isLight(), this);
  QPointer<PushedPageRoute> route = PushedPageRoute::push(page, this);
  _openRoute = route;
  // Without a route there is nothing to wait for, and the code below undoes the open state at
  // once.
  if (route) {
    connect(page, &ChatViewPage::closeRequested, route, &PushedPageRoute::pop);
    QCoro::Task<void> closed = PushedPageRoute::waitClosed(route);
    co_await closed;
  }
  // The page can be destroyed while the chat is open, so its members may be used again only after
  // this check.
  if (!self) co_return;
  _isChatOpen = false;
  _header->setButtonsShown(true);
  qInfo().noquote() << "🔄 Reloading messages after chat closed to update unread counts";
  (void)_loadMessages();
  emit chatClosed();
}

// Posts to the order's chat or to the general send endpoint, which expect different field names.
// Text that is blank after trimming is refused without a request, and just 200 and 201 count as
// delivered.
QCoro::Task<bool> MessengerPage::_sendDirectMessage(QString receiver, Json orderValue,
                                                    QString text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) co_return false;
  const PreferenceStore& prefs = PreferenceStore::instance();
  const QString sender =
      prefs.getString(QStringLiteral("username"))
          .value_or(prefs.getString(QStringLiteral("user_name")).value_or(QString()));
  const QString orderText = json::textOr(&orderValue);
  // Null, 0, 0.0 and "0" mean no order; 17 and "17" both go to the order's chat.
  const bool forOrder = !orderValue.is_null() &&
                        !(orderValue.is_number() && orderValue.get<double>() == 0) &&
                        orderText != QLatin1String("0");
  ApiRequest request;
  request.method = "POST";
  request.timeoutMs = kSendTimeoutMs;
  Json body = Json::object();
  if (forOrder) {
    request.path =
        QStringLiteral("/api/messages/orders/") + ApiClient::segment(orderText) + "/messages";
    body["message_text"] = trimmed.toStdString();
    body["sender"] = sender.toStdString();
    body["receiver"] = receiver.toStdString();
    body["type"] = "user";
    body["message_type"] = "text";
    // The body keeps the order id in the JSON type it arrived in, while the path uses its text
    // form.
    body["order_id"] = orderValue;
  } else {
    request.path = QStringLiteral("/api/messages/send");
    body["sender_id"] = sender.toStdString();
    body["sender_type"] = "business";
    // One recipient type for every partner, whatever kind the conversation's records name.
    body["recipient_type"] = "driver";
    body["receiver_id"] = receiver.toStdString();
    body["order_id"] = 0;
    body["message"] = trimmed.toStdString();
  }
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  const bool delivered = reply.status == 200 || reply.status == 201;
  if (!delivered) {
    qWarning().noquote() << "❌ Error sending direct message:"
                         << (reply.answered() ? QStringLiteral("status %1").arg(reply.status)
                                              : reply.error);
  }
  co_return delivered;
}

// Follows the same open, wait and restore steps as _openChatView, but closing it neither reloads
// the messages nor emits chatClosed.
QCoro::Task<void> MessengerPage::_openNuboAiChat() {
  QPointer<MessengerPage> self(this);
  QuillonHaptics::lightImpact();
  _isChatOpen = true;
  _header->setButtonsShown(false);
  auto* page = new NuboAiChatPage(nubo::Mode::business, _isLight(), this);
  QPointer<PushedPageRoute> route = PushedPageRoute::push(page, this);
  _openRoute = route;
  if (route) {
    connect(page, &NuboAiChatPage::closeRequested, route, &PushedPageRoute::pop);
    QCoro::Task<void> closed = PushedPageRoute::waitClosed(route);
    co_await closed;
  }
  if (!self) co_return;
  _isChatOpen = false;
  _header->setButtonsShown(true);
}

}  // namespace tellumo::app
