#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tellumo::app {

class MovexaMessagesPage;
class QuillonButton;
class QuillonTextField;

// The New Chat sheet: a search field whose every change asks the backend for users (only the
// answer to the text still in the field is shown) and the hits as rows.
class NewChatSheet final : public QWidget {
  Q_OBJECT
 public:
  NewChatSheet(MovexaMessagesPage* tab, bool isLight, QWidget* parent = nullptr);
  [[nodiscard]] QuillonTextField* field() const { return _field; }
  [[nodiscard]] const Json& hits() const { return _hits; }
  [[nodiscard]] bool isSearching() const { return _searching; }
  // "start", "searching", "none" or "hits".
  [[nodiscard]] QString bodyState() const;
  void clear();

 signals:
  void hitsShown();

 private:
  QCoro::Task<void> _onChanged(QString text);
  void _show();

  QPointer<MovexaMessagesPage> _tab;
  bool _isLight;
  Json _hits = Json::array();
  bool _searching = false;
  quint64 _generation = 0;
  QuillonTextField* _field = nullptr;
  QuillonButton* _clear = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  QWidget* _start = nullptr;
  QWidget* _none = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _rows = nullptr;
};

// The page of a direct conversation started from a hit: header with the type chip, the
// messages, and the input bar.
class NewChatPage final : public QWidget {
  Q_OBJECT
 public:
  NewChatPage(MovexaMessagesPage* tab, QString partner, QString displayName, QString userType,
              bool isLight, QWidget* parent = nullptr);
  [[nodiscard]] const QString& partner() const { return _partner; }
  [[nodiscard]] QString chipText() const;
  [[nodiscard]] int reloadCounter() const { return _reloadCounter; }
  [[nodiscard]] bool isLoadingMessages() const { return _loading; }
  [[nodiscard]] const Json& messages() const { return _messages; }
  [[nodiscard]] QuillonTextField* input() const { return _input; }
  QCoro::Task<void> send();

 signals:
  void closeRequested();
  void messagesShown();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> _reload();
  void _showMessages();

  QPointer<MovexaMessagesPage> _tab;
  QString _partner;
  QString _displayName;
  QString _userType;
  bool _isLight;
  int _reloadCounter = 0;
  quint64 _loadGeneration = 0;
  bool _loading = true;
  Json _messages = Json::array();
  QLabel* _chip = nullptr;
  QStackedWidget* _stack = nullptr;
  QWidget* _spinner = nullptr;
  QWidget* _empty = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _bubbles = nullptr;
  QVBoxLayout* _bubbleList = nullptr;
  QuillonTextField* _input = nullptr;
};

}  // namespace tellumo::app
