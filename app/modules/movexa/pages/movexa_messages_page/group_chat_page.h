#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <optional>

#include "modules/movexa/pages/movexa_messages_page/driver_chat_frame.h"

class QLabel;

namespace tellumo::app {

class ChatAvatar;
class IncrementalRows;
class QuillonButton;

namespace messages_ui {
class ElidedLabel;
}

// A group's row in the tab's list: icon with the pin badge, name and time, the host badge,
// member count and newest line.
class GroupChatCard final : public QWidget {
  Q_OBJECT
 public:
  GroupChatCard(const Json& group, bool pinned, bool isLight, const QString& timeText,
                QWidget* parent = nullptr);
  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString summaryText() const;
  [[nodiscard]] QString timeText() const;
  [[nodiscard]] bool hostShown() const { return _host != nullptr; }
  [[nodiscard]] bool pinShown() const { return _pinned; }

 private:
  bool _pinned;
  messages_ui::ElidedLabel* _title = nullptr;
  messages_ui::ElidedLabel* _summary = nullptr;
  QLabel* _time = nullptr;
  QLabel* _host = nullptr;
};

// One group message: one's own at the right in a filled box; another member's at the left with
// avatar, kind badge and name, which the member's profile fills in when it arrives.
class GroupMessageBubble final : public QWidget {
  Q_OBJECT
 public:
  GroupMessageBubble(const Json& message, bool isMine, bool isLight, QWidget* content,
                     QWidget* parent = nullptr);
  void setProfile(const std::optional<Json>& profile);
  [[nodiscard]] bool isMine() const { return _isMine; }
  [[nodiscard]] QString nameText() const;
  [[nodiscard]] QString kindText() const { return _kind; }
  [[nodiscard]] QString orderTag() const { return _tag; }
  [[nodiscard]] ChatAvatar* avatar() const { return _avatar; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showKind(const QString& userType);
  Json _message;
  bool _isMine;
  bool _isLight;
  QString _tag;
  QString _kind;
  QWidget* _box = nullptr;
  ChatAvatar* _avatar = nullptr;
  QLabel* _name = nullptr;
  QLabel* _kindBadge = nullptr;
};

// The full-window page of one group chat: the top bar, the messages (newest at the bottom,
// older ones built as the driver scrolls up) and the input bar. Messages are asked for when it
// opens and after each send.
class GroupChatPage final : public DriverChatFrame {
  Q_OBJECT
 public:
  GroupChatPage(MovexaMessagesPage* tab, const Json& group, bool isLight, int openCount,
                QWidget* parent = nullptr);

  [[nodiscard]] const QString& groupId() const { return _groupId; }
  [[nodiscard]] const QString& displayName() const { return _displayName; }
  [[nodiscard]] int reloadCounter() const { return _reloadCounter; }
  [[nodiscard]] QuillonButton* sendButton() const { return _send; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] bool showsEmptyState() const;

  // The send button's action.
  QCoro::Task<void> send();

 private:
  QCoro::Task<Json> _fetchMessages() override;
  void _showMessages() override;
  [[nodiscard]] QWidget* _buildRow(int indexFromBottom);

  QString _groupId;
  QString _displayName;
  int _openCount;
  // When the shown messages began their entrance.
  QElapsedTimer _entrance;

  QVBoxLayout* _rows = nullptr;
  IncrementalRows* _rowsBuilder = nullptr;
  QuillonButton* _send = nullptr;
};

}  // namespace tellumo::app
