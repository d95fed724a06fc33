#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/messenger_page/messenger_rules.h"
#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tellumo::app {

class IncrementalRows;
class QuillonButton;
class QuillonTextField;

// One conversation of the seller full screen: text, image and PDF messages, the seller's own on
// the right, and an input bar whose messages show at once. An order's chat is loaded again in
// full when the view opens.
class ChatViewPage final : public QWidget {
  Q_OBJECT

 public:
  // Hands a typed message to the messenger; true when the backend took it.
  using SendCallback = std::function<QCoro::Task<bool>(QString text)>;

  ChatViewPage(QString otherPerson, Json messages, SendCallback onSend,
               std::optional<qint64> orderId, messenger::SellerNames names, QString ownName,
               bool isLight, QWidget* parent = nullptr);
  ~ChatViewPage() override;

  [[nodiscard]] const Json& messages() const { return _messages; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] QuillonTextField* inputField() const { return _input; }
  [[nodiscard]] QuillonButton* sendButton() const { return _sendButton; }
  [[nodiscard]] QuillonButton* backButton() const { return _backButton; }
  [[nodiscard]] QString countText() const;
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  // The row of message `index`; null while it is not built.
  [[nodiscard]] QWidget* rowAt(int index) const;
  [[nodiscard]] int builtRows() const;
  // Local messages whose send failed, by their `id`.
  [[nodiscard]] bool isMarkedNotSent(qint64 localId) const { return _failed.value(localId); }

  // The time of day under a bubble: zoned times in local time, others as written.
  [[nodiscard]] static QString _formatMessageTime(const QString& text);
  [[nodiscard]] static QStringList _orderChatFileCandidates(const Json& message);
  [[nodiscard]] bool isOwn(const Json& message) const;

  QCoro::Task<void> _loadCompleteChat();
  // The send button's action.
  QCoro::Task<void> _sendFromView();

 signals:
  void closeRequested();
  void completeChatLoaded();
  void sendFinished(bool delivered);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The whole list anew: the newest messages at once, older ones as the seller scrolls up.
  void _showMessages();
  // The row of a message just added at the end.
  void _appendRow(int index);
  // The row of `index` built again in its place, when it is built.
  void _refreshRow(int index);
  void _updateCount();
  void _scrollToBottom(int delayMs);
  void _updateSendButton();
  [[nodiscard]] QWidget* _buildMessageBubble(const Json& message);
  [[nodiscard]] bool _isLight() const { return _light; }

  QString _otherPerson;
  Json _messages;
  SendCallback _onSend;
  std::optional<qint64> _orderId;
  messenger::SellerNames _names;
  QString _ownName;
  bool _light = true;
  bool _isLoading = false;
  // Messages sent while the order chat reloads: kept when the reload replaces the list.
  Json _sentDuringLoad = Json::array();
  QHash<qint64, bool> _failed;

  QuillonButton* _backButton = nullptr;
  QLabel* _count = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _listBox = nullptr;
  QVBoxLayout* _list = nullptr;
  QPointer<IncrementalRows> _rowsBuilder;
  // The built row of each message, null while not built.
  std::vector<QPointer<QWidget>> _rowWidgets;
  QuillonTextField* _input = nullptr;
  QuillonButton* _sendButton = nullptr;
};

}  // namespace tellumo::app
