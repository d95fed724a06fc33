#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_rules.h"
#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace tellumo::app {

class NuboSendButton;
class QuillonButton;
class QuillonTextField;
class QuillonTransformEffect;

// The assistant's chat page, for the driver and for the seller: one conversation per mode kept on
// this machine, each question sent with the earlier lines as context, each answer revealed
// character by character. Closes through its back button (or Escape on its route).
class NuboAiChatPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideLayoutWidth = 960;

  NuboAiChatPage(nubo::Mode mode, bool isLight, QWidget* parent = nullptr);
  ~NuboAiChatPage() override;

  [[nodiscard]] nubo::Mode mode() const { return _mode; }
  [[nodiscard]] const Json& messages() const { return _messages; }
  [[nodiscard]] bool isSending() const { return _isSending; }
  [[nodiscard]] std::optional<int> typingIndex() const { return _typingIndex; }
  [[nodiscard]] const QSet<int>& enteringIndices() const { return _enteringIndices; }
  [[nodiscard]] const QString& username() const { return _username; }
  [[nodiscard]] QuillonTextField* inputField() const { return _input; }
  [[nodiscard]] NuboSendButton* sendButton() const { return _sendButton; }
  [[nodiscard]] QuillonButton* clearButton() const { return _clearButton; }
  [[nodiscard]] QuillonButton* backButton() const { return _backButton; }
  // The reveal of the newest answer while it runs.
  [[nodiscard]] NuboTypewriterText* revealingText() const { return _revealing; }
  // The seller's look: the revealing answer's growth into its full size.
  [[nodiscard]] NuboGrowIn* revealGrowth() const { return _revealGrowth; }
  // Driver mode: the page's entrance (none in business mode), and what it draws now.
  [[nodiscard]] QVariantAnimation* pageEntranceController() const { return _pageEntranceCtrl; }
  [[nodiscard]] double pageEntranceOpacity() const;
  [[nodiscard]] double pageEntranceOffset() const;
  [[nodiscard]] bool isWideLayout() const;
  // Shortens the 30 s total wait (0: back to it).
  static void setTimeoutForTesting(int ms);

  // The send button and Enter; the coroutine ends after the answer is stored.
  QCoro::Task<void> _sendMessage();
  // Shows the confirmation and clears on Delete.
  QCoro::Task<void> _confirmClearNuboMessages();

 signals:
  // The page asks its route to close.
  void closeRequested();
  // The answer line was appended and stored.
  void answered();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Every bubble shown takes the width rule of the list's present width.
  void _fitBubbles();
  void _loadUsername();
  void _loadNuboMessages();
  void _saveChatHistory();
  void _scrollToBottom();
  void _buildHeader(QVBoxLayout* column);
  void _buildInputBar(QVBoxLayout* column);
  void _appendRow(int index);
  void _rebuildList();
  void _showTyping(bool shown);
  void _applyLayout();
  void _applyPageEntrance();
  void _refreshControls();
  [[nodiscard]] QWidget* _buildBubble(int index);
  [[nodiscard]] QWidget* _buildTypingIndicator();
  [[nodiscard]] int _bubbleMaxWidth() const;
  [[nodiscard]] QColor _textColor() const;

  nubo::Mode _mode;
  bool _isLight;
  Json _messages = Json::array();
  bool _isSending = false;
  std::optional<int> _typingIndex;
  QSet<int> _enteringIndices;
  QString _username;

  QWidget* _columnBox = nullptr;
  QuillonButton* _backButton = nullptr;
  QuillonButton* _clearButton = nullptr;
  QStackedWidget* _body = nullptr;
  NuboAnimatedWelcome* _welcome = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _listBox = nullptr;
  QVBoxLayout* _list = nullptr;
  QWidget* _typing = nullptr;
  QPointer<NuboTypewriterText> _revealing;
  QPointer<NuboGrowIn> _revealGrowth;
  QVariantAnimation* _pageEntranceCtrl = nullptr;
  QPointer<QuillonTransformEffect> _pageEntrance;
  QuillonTextField* _input = nullptr;
  NuboSendButton* _sendButton = nullptr;
  QWidget* _inputRow = nullptr;
};

}  // namespace tellumo::app
