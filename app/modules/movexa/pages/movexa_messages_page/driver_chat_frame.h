#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tellumo::app {

class MovexaMessagesPage;
class QuillonTextField;

// What the driver's full-window chat pages share: the tab that loads and sends for them, their
// white or black ground, the messages' stack (first-load spinner, empty state, scroll) and its
// reload, of which only the newest answer is shown. Each page builds its own header, bubbles
// and input bar.
class DriverChatFrame : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] bool isLoadingMessages() const { return _loading; }
  [[nodiscard]] const Json& messages() const { return _messages; }
  [[nodiscard]] QuillonTextField* input() const { return _input; }

 signals:
  void closeRequested();
  void messagesShown();

 protected:
  DriverChatFrame(MovexaMessagesPage* tab, bool isLight, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;

  // The page's column, in the margins these pages share.
  [[nodiscard]] QVBoxLayout* pageColumn();
  // Adds the messages' stack to `column`: the spinner, the empty state `buildEmpty` makes on the
  // stack, and the scroll. With `bubbleMargins` the scroll holds `_bubbles`, a column of bubbles
  // 4 apart (`_bubbleList`).
  void addMessageStack(QVBoxLayout* column,
                       const std::function<QWidget*(QStackedWidget*)>& buildEmpty,
                       std::optional<QMargins> bubbleMargins);
  // Shows the empty state when there are no messages to show (or no tab to build them); true then.
  [[nodiscard]] bool showEmptyWhenNone();

  QCoro::Task<void> _reload();
  // The conversation's messages as the backend has them now.
  [[nodiscard]] virtual QCoro::Task<Json> _fetchMessages() = 0;
  virtual void _showMessages() = 0;

  QPointer<MovexaMessagesPage> _tab;
  bool _isLight;
  int _reloadCounter = 0;
  quint64 _loadGeneration = 0;
  bool _loading = true;
  Json _messages = Json::array();

  QStackedWidget* _stack = nullptr;
  QWidget* _spinner = nullptr;
  QWidget* _empty = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _bubbles = nullptr;
  QVBoxLayout* _bubbleList = nullptr;
  QuillonTextField* _input = nullptr;
};

}  // namespace tellumo::app
