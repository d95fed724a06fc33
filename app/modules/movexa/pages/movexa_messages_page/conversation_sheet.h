#pragma once

#include <QWidget>
#include <optional>

#include "modules/movexa/pages/movexa_messages_page/driver_chat_frame.h"

class QLabel;
class QVBoxLayout;

namespace tellumo::app {

class ChatAvatar;
class QuillonButton;

// One message as a bubble: own ones at the right, filled; the partner's at the left.
class MessageBubble final : public QWidget {
  Q_OBJECT
 public:
  // `attachment` is an image or PDF message's content, shown instead of the text.
  MessageBubble(const Json& message, bool isMine, bool isLight, QWidget* attachment = nullptr,
                QWidget* parent = nullptr);
  [[nodiscard]] QWidget* attachment() const { return _attachment; }
  [[nodiscard]] bool isMine() const { return _isMine; }
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QString timeText() const { return _time; }
  [[nodiscard]] QString orderTag() const { return _tag; }
  // The label of a text message (null for an attachment).
  [[nodiscard]] QLabel* messageLabel() const { return _textLabel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool _isMine;
  QLabel* _textLabel = nullptr;
  QLabel* _timeLabel = nullptr;
  bool _isLight;
  QString _text;
  QString _time;
  QString _tag;
  QWidget* _body = nullptr;
  QWidget* _attachment = nullptr;
};

// The full-window page of one order or direct conversation: partner, messages and the input
// bar with the "#" shared-order picker. Its state lives from opening to closing.
class ConversationSheet final : public DriverChatFrame {
  Q_OBJECT
 public:
  ConversationSheet(MovexaMessagesPage* tab, qint64 orderId, const QString& partner, bool isLight,
                    QWidget* parent = nullptr);

  [[nodiscard]] qint64 orderId() const { return _orderId; }
  [[nodiscard]] const QString& partnerName() const { return _partnerName; }
  [[nodiscard]] const std::optional<QString>& partnerUsername() const { return _partnerUsername; }
  [[nodiscard]] const QString& partnerType() const { return _partnerType; }
  [[nodiscard]] const QString& chatId() const { return _chatId; }
  [[nodiscard]] bool pickerShown() const { return _pickerShown; }
  [[nodiscard]] const Json& sharedOrders() const { return _sharedOrders; }
  [[nodiscard]] const std::optional<qint64>& orderReference() const { return _orderReference; }
  [[nodiscard]] int refreshCounter() const { return _reloadCounter; }
  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString subtitleText() const;
  [[nodiscard]] QString badgeText() const;
  [[nodiscard]] QuillonButton* sendButton() const { return _send; }
  [[nodiscard]] QWidget* pickerBox() const { return _picker; }

  QCoro::Task<void> send();
  void pickOrder(const Json& order);
  void clearReference();
  // The add button's action: the attachment menu, whose pick becomes the pending attachment.
  void showAttachmentOptions();
  void setPendingAttachment(const QString& path, const QString& kind);
  void clearPendingAttachment();
  [[nodiscard]] QString pendingText() const;
  [[nodiscard]] QuillonButton* addButton() const { return _add; }

 private:
  QCoro::Task<Json> _fetchMessages() override;
  void _showMessages() override;
  QCoro::Task<void> _onInputChanged(QString text);
  void _showPickerAndChip();
  void _showPending();

  qint64 _orderId;
  QString _partnerName;
  std::optional<QString> _partnerUsername;
  QString _partnerType = QStringLiteral("customer");
  QString _chatId;
  Json _sharedOrders = Json::array();
  bool _pickerShown = false;
  std::optional<qint64> _orderReference;

  ChatAvatar* _avatar = nullptr;
  QLabel* _title = nullptr;
  QLabel* _badge = nullptr;
  QLabel* _subtitle = nullptr;
  QWidget* _picker = nullptr;
  QVBoxLayout* _pickerList = nullptr;
  QWidget* _chip = nullptr;
  QLabel* _chipText = nullptr;
  QuillonButton* _send = nullptr;
  QuillonButton* _add = nullptr;
  QWidget* _pending = nullptr;
  QLabel* _pendingText = nullptr;
};

}  // namespace tellumo::app
