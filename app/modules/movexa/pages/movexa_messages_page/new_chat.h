#pragma once

#include <QWidget>

#include "modules/movexa/pages/movexa_messages_page/driver_chat_frame.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tellumo::app {

class QuillonButton;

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
class NewChatPage final : public DriverChatFrame {
  Q_OBJECT
 public:
  NewChatPage(MovexaMessagesPage* tab, QString partner, QString displayName, QString userType,
              bool isLight, QWidget* parent = nullptr);
  [[nodiscard]] const QString& partner() const { return _partner; }
  [[nodiscard]] QString chipText() const;
  [[nodiscard]] int reloadCounter() const { return _reloadCounter; }
  QCoro::Task<void> send();

 private:
  QCoro::Task<Json> _fetchMessages() override;
  void _showMessages() override;

  QString _partner;
  QString _displayName;
  QString _userType;
  QLabel* _chip = nullptr;
};

}  // namespace tellumo::app
