/*
 * Sets up the shared ground, column and message stack of a chat page and runs its reloads. A
 * derived page calls pageColumn and addMessageStack while building itself, then _reload, which
 * needs the stack to exist. From there control goes to the page's _fetchMessages, the answer lands
 * in _messages, and _showMessages turns it into widgets before messagesShown is emitted.
 */
#include "modules/movexa/pages/movexa_messages_page/driver_chat_frame.h"

#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

// Starts no load here: _reload calls pure virtual methods, which cannot reach the derived page
// before its own constructor runs.
DriverChatFrame::DriverChatFrame(MovexaMessagesPage* tab, bool isLight, QWidget* parent)
    : QWidget(parent), _tab(tab), _isLight(isLight) {}

void DriverChatFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), _isLight ? Qt::white : Qt::black);
}

QVBoxLayout* DriverChatFrame::pageColumn() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(10);
  return layout;
}

void DriverChatFrame::addMessageStack(QVBoxLayout* column,
                                      const std::function<QWidget*(QStackedWidget*)>& buildEmpty,
                                      std::optional<QMargins> bubbleMargins) {
  _stack = new QStackedWidget(this);
  _spinner = new QWidget(_stack);
  auto* spinnerLayout = new QVBoxLayout(_spinner);
  spinnerLayout->addWidget(new TellumoLoadingIndicator(80, _spinner), 0, Qt::AlignCenter);
  _stack->addWidget(_spinner);
  _empty = buildEmpty(_stack);
  _stack->addWidget(_empty);
  _scroll = new QScrollArea(_stack);
  setUpPageScroll(_scroll);
  if (bubbleMargins) {
    _bubbles = new QWidget();
    _bubbles->setAutoFillBackground(false);
    _bubbleList = new QVBoxLayout(_bubbles);
    _bubbleList->setContentsMargins(*bubbleMargins);
    _bubbleList->setSpacing(4);
    _scroll->setWidget(_bubbles);
  }
  _stack->addWidget(_scroll);
  column->addWidget(_stack, 1);
}

bool DriverChatFrame::showEmptyWhenNone() {
  if (_messages.is_array() && !_messages.empty() && _tab) return false;
  _stack->setCurrentWidget(_empty);
  return true;
}

QCoro::Task<void> DriverChatFrame::_reload() {
  QPointer<DriverChatFrame> self(this);
  if (!_tab) co_return;
  // Numbers this load so that a late answer can be dropped. If loads 1 and 2 overlap, answer 1
  // finds _loadGeneration at 2 and returns, leaving _loading true for answer 2. self is tested
  // first because the page may be destroyed during the wait.
  const quint64 generation = ++_loadGeneration;
  _loading = true;
  _stack->setCurrentWidget(_spinner);
  Json messages = co_await _fetchMessages();
  if (!self || generation != _loadGeneration) co_return;
  _messages = std::move(messages);
  _loading = false;
  _showMessages();
  emit messagesShown();
}

}  // namespace tellumo::app

#include "moc_driver_chat_frame.cpp"
