/*
 * Searches for users and holds a direct chat with one of them. NewChatSheet turns each edit of its
 * field into a search run by the messages tab, and its one display step, _show(), picks the page
 * to display from the search flag, the hits and the field's text. NewChatPage frames the
 * conversation with a single partner: it loads messages and sends text through the same tab, then
 * reloads after each attempt. Both keep only view state and leave the requests to the tab. Their
 * coroutines can outlast the widgets, so they test a QPointer after waiting, before touching
 * members.
 */
#include "modules/movexa/pages/movexa_messages_page/new_chat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>

#include "modules/movexa/pages/movexa_messages_page/chat_input_row.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "modules/movexa/pages/movexa_messages_page/conversation_sheet.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

using namespace messages_ui;
namespace record = chat_message_record;

namespace {

// An icon over a title and a line, centred.
QWidget* stateBox(const QString& name, QuillonGlyph glyph, int iconSize, const QString& title,
                  const QString& line, bool isLight, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(new GlyphView(glyph, iconSize, ink(isLight, 0.3), box), 0, Qt::AlignHCenter);
  auto* heading = textLabel(title, 17, 600, ink(isLight), box);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  auto* below = textLabel(line, 14, 400, ink(isLight, 0.5), box);
  below->setAlignment(Qt::AlignCenter);
  below->setWordWrap(true);
  column->addWidget(below);
  column->addStretch(1);
  return box;
}

}  // namespace

// ---- sheet

NewChatSheet::NewChatSheet(MovexaMessagesPage* tab, bool isLight, QWidget* parent)
    : QWidget(parent), _tab(tab), _isLight(isLight) {
  setObjectName(QStringLiteral("new_chat_sheet"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(tab);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);
  auto* heading = new QHBoxLayout();
  heading->setSpacing(10);
  heading->addWidget(new GlyphView(QuillonGlyph::ChatBubble, 20, ink(isLight), this));
  heading->addWidget(textLabel(t.newChat(), 22, 700, ink(isLight), this), 1);
  column->addLayout(heading);
  column->addWidget(textLabel(t.searchForUsers(), 14, 400, ink(isLight, 0.5), this));

  // One surface for magnifier, text and clear button: the focus outline the field draws then
  // runs along the search bar's own edge.
  QPointer<NewChatSheet> self(this);
  QuillonIconButtonOptions clearLook;
  clearLook.size = 28;
  clearLook.backgroundColor = QColor(Qt::transparent);
  clearLook.foregroundColor = ink(isLight, 0.5);
  _clear = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::CloseCircleFilled, 18},
      [self] {
        if (self) self->clear();
      },
      clearLook);
  _clear->setObjectName(QStringLiteral("new_chat_clear"));
  // Hidden at first because the field starts empty; from then on _onChanged() sets its visibility
  // from the text.
  _clear->hide();
  QuillonTextFieldOptions field;
  field.hint = t.enterNameOrId();
  field.prefixIcon = QuillonIcon{QuillonGlyph::Search, 18, ink(isLight, 0.5)};
  field.suffixIcon = _clear;
  field.fillColor = cardColor(isLight);
  // The driver types at once: the sheet exists to search.
  field.autofocus = true;
  // Dropping the returned task does not cancel the search: a QCoro task starts at once and runs on
  // without its handle. The guarded pointer covers an edit reported while the sheet is going away.
  field.onChanged = [self](const QString& text) {
    if (self) (void)self->_onChanged(text);
  };
  _field = new QuillonTextField(field, this);
  _field->setObjectName(QStringLiteral("new_chat_field"));
  column->addWidget(_field);

  _body = new QStackedWidget(this);
  _spinner = new QWidget(_body);
  auto* spinnerLayout = new QVBoxLayout(_spinner);
  spinnerLayout->addWidget(new TellumoLoadingIndicator(80, _spinner), 0, Qt::AlignCenter);
  _body->addWidget(_spinner);
  _start = stateBox(QStringLiteral("new_chat_start"), QuillonGlyph::Persons, 52, t.searchForUsers(),
                    t.enterNameOrId(), isLight, _body);
  _body->addWidget(_start);
  _none = stateBox(QStringLiteral("new_chat_none"), QuillonGlyph::Search, 52, t.noUsersFound(),
                   QStringLiteral("Try a different search term"), isLight, _body);
  _body->addWidget(_none);
  auto* scroll = new QScrollArea(_body);
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the row list follow the viewport's width, which matters because the horizontal scroll bar
  // is switched off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  _list = new QWidget();
  _list->setAutoFillBackground(false);
  _rows = new QVBoxLayout(_list);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(8);
  scroll->setWidget(_list);
  _body->addWidget(scroll);
  column->addWidget(_body, 1);
  // Must stay last: _show() reads the field and switches between the stacked pages, so all of them
  // have to exist.
  _show();
}

// Names the page that _show() picks, testing in the same order: a running search wins over old
// hits, and hits win over the field's text. Keep the two in step when adding a state.
QString NewChatSheet::bodyState() const {
  if (_searching) return QStringLiteral("searching");
  if (!_hits.empty()) return QStringLiteral("hits");
  return _field->text().isEmpty() ? QStringLiteral("start") : QStringLiteral("none");
}

// Returns the sheet to its start page. Raising the generation first makes an answer still on its
// way stale, so _onChanged() drops it instead of filling the emptied sheet.
void NewChatSheet::clear() {
  ++_generation;
  _field->setText(QString());
  _hits = Json::array();
  _searching = false;
  _show();
}

// Runs one search per edit, without a delay, so several can be under way at once. Each takes its
// own generation number: typing "a" then "an" might give 1 and 2, and when the answer for "a"
// arrives, 1 no longer matches 2 and it is discarded, whichever answer comes first. The text is
// taken by value because it is needed again after the wait.
QCoro::Task<void> NewChatSheet::_onChanged(QString text) {
  QPointer<NewChatSheet> self(this);
  const quint64 generation = ++_generation;
  _clear->setVisible(!text.isEmpty());
  // An empty text asks for nothing and ends any spinner at once. The generation was already raised
  // above, so an earlier search cannot bring its hits back.
  if (text.isEmpty() || !_tab) {
    _hits = Json::array();
    _searching = false;
    _show();
    co_return;
  }
  // The previous hits stay in _hits during the search; the spinner shows because _show() tests
  // this flag first.
  _searching = true;
  _show();
  Json hits = co_await _tab->_searchUsers(text);
  // Only the answer to the text still in the field counts.
  if (!self || generation != _generation || _field->text() != text) co_return;
  _hits = std::move(hits);
  _searching = false;
  _show();
  emit hitsShown();
}

// Rebuilds the rows from scratch on each call, so calling it again never doubles them. Change
// _searching, _hits and the field's text before calling it.
void NewChatSheet::_show() {
  clearRows(_rows);
  if (_searching) {
    _body->setCurrentWidget(_spinner);
    return;
  }
  if (_hits.empty()) {
    _body->setCurrentWidget(_field->text().isEmpty() ? _start : _none);
    return;
  }
  for (const Json& hit : _hits) {
    if (_tab) _rows->addWidget(_tab->_buildUserSearchResult(hit, _isLight, this));
  }
  // Takes up the spare height, so a few hits stay at the top instead of spreading out.
  _rows->addStretch(1);
  // QScrollArea puts its widget inside a viewport, so the list's grandparent is the scroll area,
  // the page that was added to the stack.
  _body->setCurrentWidget(_list->parentWidget()->parentWidget());
}

// ---- page

NewChatPage::NewChatPage(MovexaMessagesPage* tab, QString partner, QString displayName,
                         QString userType, bool isLight, QWidget* parent)
    : DriverChatFrame(tab, isLight, parent),
      _partner(std::move(partner)),
      _displayName(std::move(displayName)),
      _userType(std::move(userType)) {
  setObjectName(QStringLiteral("new_chat_page"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(tab);
  QVBoxLayout* layout = pageColumn();
  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  QPointer<NewChatPage> self(this);
  QuillonIconButtonOptions round;
  round.isSecondary = true;
  round.size = 36;
  if (!isLight) round.backgroundColor = ink(false, 0.12);
  auto* back = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::ChevronLeft, 20},
      [self] {
        if (self) emit self->closeRequested();
      },
      round, this);
  back->setObjectName(QStringLiteral("new_chat_back"));
  header->addWidget(back);
  auto* name = elidedLabel(_displayName, 20, 700, ink(isLight), this);
  header->addWidget(name, 1);
  // Buyer is the fallback: a user type other than "business" or "movexa", an empty one included,
  // gets the buyer's label in muted ink.
  QColor chipColor = ink(isLight, 0.5);
  QString chip = t.buyerLabel();
  if (_userType == QLatin1String("business")) {
    chipColor = kBlue;
    chip = t.sellerLabel();
  } else if (_userType == QLatin1String("movexa")) {
    chipColor = kDriverGreen;
    chip = t.driverLabel();
  }
  // The chip's background is its text colour at a tenth of the opacity, so a new user type needs
  // just one colour.
  QColor ground = chipColor;
  ground.setAlphaF(0.1);
  _chip = pillLabel(chip, 12, ground, chipColor, this);
  _chip->setObjectName(QStringLiteral("new_chat_chip"));
  header->addWidget(_chip, 0, Qt::AlignVCenter);
  WindowButtonsCorner::keepClear(header, this);
  layout->addLayout(header);

  addMessageStack(
      layout,
      [&t, isLight](QStackedWidget* stack) {
        return stateBox(QStringLiteral("new_chat_empty"), QuillonGlyph::ChatBubble, 64,
                        t.noMessagesYet(), t.startTheConversation(), isLight, stack);
      },
      QMargins(0, 16, 0, 16));

  ChatInputRowOptions input;
  input.name = QStringLiteral("new_chat");
  input.hint = t.message();
  input.isLight = isLight;
  input.sendIconSize = 18;
  input.onSend = [self] {
    if (self) (void)self->send();
  };
  const ChatInputRow inputRow = chatInputRow(input, this);
  _input = inputRow.field;
  layout->addLayout(inputRow.layout);
  (void)_reload();
}

QString NewChatPage::chipText() const { return _chip->text(); }

QCoro::Task<Json> NewChatPage::_fetchMessages() {
  return _tab->_fetchDirectMessages(_partner, _userType);
}

// Rebuilds all bubbles from _messages. With nothing to show, showEmptyWhenNone() ends the work
// before any bubble is made.
void NewChatPage::_showMessages() {
  clearRows(_bubbleList);
  if (showEmptyWhenNone()) return;
  // Placed before the bubbles, the stretch pushes a short conversation down towards the input row.
  _bubbleList->addStretch(1);
  for (const Json& message : _messages) {
    const bool mine = record::isOwnForDriver(message, _tab->myUsername(), _tab->currentUserId());
    // Only content other than text gets a widget built by the tab; for plain text the bubble
    // receives null.
    const bool attached =
        record::contentKind(message, record::Reader::driverMessages) != record::ContentKind::text;
    QWidget* attachment = attached ? _tab->_buildMessageContent(message, mine, _isLight) : nullptr;
    _bubbleList->addWidget(new MessageBubble(message, mine, _isLight, attachment, _bubbles));
  }
  _stack->setCurrentWidget(_scroll);
}

// Sends the trimmed text, so input of spaces alone counts as empty and nothing is posted.
QCoro::Task<void> NewChatPage::send() {
  QPointer<NewChatPage> self(this);
  const QString text = _input->text().trimmed();
  if (text.isEmpty() || !_tab) co_return;
  QuillonHaptics::lightImpact();
  const bool sent = co_await _tab->_sendDirectMessage(_partner, text, _userType);
  // The page or the tab may have gone during the request; the banners and the reload need both.
  if (!self || !_tab) co_return;
  // A message that did not go keeps its text for another try.
  if (sent) {
    _input->setText(QString());
    TopNotification::success(this, AppLocalizations::ofOrEnglish(_tab).messageSent());
  } else {
    TopNotification::error(this, AppLocalizations::ofOrEnglish(_tab).failedToSendMessage());
  }
  // Reached after a failed send as well, so the conversation is fetched again either way.
  ++_reloadCounter;
  co_await _reload();
}

}  // namespace tellumo::app

#include "moc_new_chat.cpp"
