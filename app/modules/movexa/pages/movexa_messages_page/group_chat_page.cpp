/*
 * Draws a group's list row, its message bubbles and the page that shows one group conversation and
 * sends to it. The page gets its data through the tab: _reload in the base class awaits
 * _fetchMessages, then _showMessages hands _buildRow to an IncrementalRows, and _buildRow asks the
 * tab for a bubble and wraps it in an entrance animation. send() goes through the tab too and then
 * reloads, so a sent message appears from the fetched list and not from the input text. A bubble
 * starts with the sender details in its message and is updated by setProfile.
 */
#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_messages_page/chat_input_row.h"
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/incremental_rows.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

using namespace messages_ui;
namespace dm = driver_messages;

namespace {

// A rounded square holding one glyph, with an optional pin badge at its upper right.
class GroupIcon final : public QWidget {
 public:
  // A pinned icon is 6 larger both ways, which leaves room for the badge to stick out past the
  // square. With size 52 the widget is 58 by 58 and the square keeps its 52, moved down by 6.
  GroupIcon(int size, bool isLight, bool pinned, QWidget* parent)
      : QWidget(parent), _isLight(isLight), _pinned(pinned) {
    setFixedSize(size + (pinned ? 6 : 0), size + (pinned ? 6 : 0));
    _size = size;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, pinnedInset(), _size, _size);
    p.setPen(Qt::NoPen);
    p.setBrush(ink(_isLight, 0.08));
    p.drawRoundedRect(box, _size * 0.3, _size * 0.3);
    const double glyph = _size * 0.5;
    paintQuillonGlyph(p, QuillonGlyph::Persons,
                      QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                      ink(_isLight, 0.8));
    if (!_pinned) return;
    // Ends flush with the widget's top right corner: for size 52 it starts at x 40 and is 18 wide,
    // reaching 58.
    const QRectF badge(_size + 6 - 18, 0, 18, 18);
    p.setBrush(kOrange);
    p.drawEllipse(badge);
    paintQuillonGlyph(p, QuillonGlyph::Pin, badge.adjusted(4, 4, -4, -4), Qt::white);
  }

 private:
  [[nodiscard]] double pinnedInset() const { return _pinned ? 6 : 0; }
  bool _isLight;
  bool _pinned;
  int _size = 0;
};

// The small "D" or "B" badge at an avatar's lower right.
class KindBadge final : public QLabel {
 public:
  // The letter keeps to the right edge, 4 in, because paintEvent draws the glyph in the left part,
  // from x 3 to 13. Text and glyph use the ink opposite to the pill's, so they stay readable on it
  // in both themes.
  KindBadge(bool isLight, QWidget* parent) : QLabel(parent), _isLight(isLight) {
    setTextFormat(Qt::PlainText);
    setFixedSize(24, 14);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QuillonTextStyle{8, 700, std::nullopt, ink(!isLight)}.applyTo(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ink(!isLight));
    setPalette(palette);
    setContentsMargins(0, 0, 4, 0);
  }
  void setKind(bool driver) {
    _driver = driver;
    setText(driver ? QStringLiteral("D") : QStringLiteral("B"));
  }

 protected:
  // The pill goes down first, then QLabel draws the letter over it. The inner block ends the
  // painter before the base class runs, since Qt allows one active painter at a time on a widget.
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(ink(_isLight));
      p.drawRoundedRect(QRectF(rect()), 7, 7);
      paintQuillonGlyph(p, _driver ? QuillonGlyph::CubeBox : QuillonGlyph::Buildings,
                        QRectF(3, 2, 10, 10), ink(!_isLight));
    }
    QLabel::paintEvent(event);
  }

 private:
  bool _isLight;
  bool _driver = false;
};

}  // namespace

// ---- list row

GroupChatCard::GroupChatCard(const Json& group, bool pinned, bool isLight, const QString& timeText,
                             QWidget* parent)
    : QWidget(parent), _pinned(pinned) {
  setObjectName(QStringLiteral("group_chat_card"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(parent);
  auto* inner = new QWidget();
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(new GroupIcon(52, isLight, pinned, inner), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* first = new QHBoxLayout();
  first->setSpacing(8);
  _title = elidedLabel(json::textOr(json::first(group, {"name"}), t.groupChat()), 16, 600,
                       ink(isLight), inner);
  // Takes the spare width, so a long name is shortened while the time beside it keeps its place.
  first->addWidget(_title, 1);
  // Without a time no label is made, and timeText() then answers with an empty string from the
  // null _time.
  if (!timeText.isEmpty()) {
    _time = textLabel(timeText, 13, 400, ink(isLight, 0.4), inner);
    _time->setObjectName(QStringLiteral("time_label"));
    first->addWidget(_time, 0, Qt::AlignVCenter);
  }
  texts->addLayout(first);
  auto* second = new QHBoxLayout();
  second->setSpacing(6);
  if (json::flag(json::first(group, {"isHost"}), json::FlagTrue)) {
    // Made for a host alone: hostShown() reads the pointer itself as the answer, so this label
    // must not be created and merely hidden.
    _host =
        pillLabel(t.host(), 11, QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 26), kBlue, inner);
    _host->setObjectName(QStringLiteral("host_badge"));
    second->addWidget(_host, 0, Qt::AlignVCenter);
  }
  const Json* count = json::first(group, {"memberCount"});
  // A missing or unreadable count becomes 0, so the line then starts with "0 members".
  const qint64 members = count ? json::integer(*count).value_or(0) : 0;
  const QString last = json::textOr(json::first(group, {"lastMessage"}), t.tapToOpenChat());
  _summary = elidedLabel(QString::number(members) + QStringLiteral(" members • ") + last, 14, 400,
                         ink(isLight, 0.5), inner);
  second->addWidget(_summary, 1);
  texts->addLayout(second);
  row->addLayout(texts, 1);
  row->addWidget(new GlyphView(QuillonGlyph::ChevronRight, 16, ink(isLight, 0.3), inner), 0,
                 Qt::AlignVCenter);

  QuillonCardOptions options;
  if (isLight) options.color = cardColor(isLight);
  options.borderRadius = 20;
  auto* card = new QuillonCard(inner, options, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
}

QString GroupChatCard::titleText() const { return _title->full(); }
QString GroupChatCard::summaryText() const { return _summary->full(); }
QString GroupChatCard::timeText() const { return _time ? _time->text() : QString(); }

// ---- bubble

GroupMessageBubble::GroupMessageBubble(const Json& message, bool isMine, bool isLight,
                                       QWidget* content, QWidget* parent)
    : QWidget(parent), _message(message), _isMine(isMine), _isLight(isLight) {
  // `content` must not be null: it is moved into _box below and belongs to this bubble from then
  // on. An own bubble gets no avatar, kind badge or name, so those three pointers stay null and
  // the other methods have to allow for that.
  setObjectName(isMine ? QStringLiteral("group_bubble_mine") : QStringLiteral("group_bubble"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(parent);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 4, 0, 4);
  outer->setSpacing(8);
  if (isMine) outer->addStretch(1);
  if (!isMine) {
    auto* holder = new QWidget(this);
    // Holds the 40 wide avatar and lets the badge hang over its lower right: at (22, 32) with a
    // size of 24 by 14 the badge ends exactly at (46, 46).
    holder->setFixedSize(46, 46);
    _avatar = new ChatAvatar(40, isLight, holder);
    _avatar->setGeometry(0, 0, 40, 40);
    _avatar->setLetters(dm::groupMemberName(nullptr, message).left(1).toUpper());
    _kindBadge = new KindBadge(isLight, holder);
    _kindBadge->move(22, 32);
    // Gives the badge a first letter until a profile brings the member's type. It comes after
    // _kindBadge is set, as showKind skips a null badge.
    showKind(t.businessLabel());
    outer->addWidget(holder, 0, Qt::AlignTop);
  }
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  if (!isMine) {
    _name = textLabel(dm::groupMemberName(nullptr, message), 12, 500, ink(isLight, 0.5), this);
    _name->setObjectName(QStringLiteral("member_name"));
    column->addWidget(_name);
  }
  _box = new QWidget(this);
  auto* boxLayout = new QVBoxLayout(_box);
  // Own messages need padding inside the filled shape that paintEvent draws; the others have no
  // fill, so their content sits flush with the name above.
  boxLayout->setContentsMargins(isMine ? 14 : 0, isMine ? 10 : 2, isMine ? 14 : 0, isMine ? 10 : 2);
  boxLayout->setSpacing(4);
  const Json* order = json::first(message, {"order_id"});
  // An order id that is missing, unreadable or 0 counts as no order: the tag row is left out and
  // orderTag() stays empty.
  const qint64 orderId = order ? json::integer(*order).value_or(0) : 0;
  if (orderId != 0) {
    _tag = t.orderNumber() + QString::number(orderId);
    auto* tagRow = new QHBoxLayout();
    tagRow->setSpacing(4);
    const QColor grey(0x6C, 0x75, 0x7D);
    tagRow->addWidget(new GlyphView(QuillonGlyph::Bag, 11, grey, _box));
    auto* tag = textLabel(_tag, 10, 600, grey, _box);
    tag->setObjectName(QStringLiteral("order_tag"));
    tagRow->addWidget(tag);
    tagRow->addStretch(1);
    boxLayout->addLayout(tagRow);
  }
  content->setParent(_box);
  boxLayout->addWidget(content);
  column->addWidget(_box, 0, isMine ? Qt::AlignRight : Qt::AlignLeft);
  outer->addLayout(column, 0);
  if (!isMine) outer->addStretch(1);
}

void GroupMessageBubble::showKind(const QString& userType) {
  // The match is exact and case-sensitive: "Driver" gives "D", and any other text, "driver"
  // included, gives "B".
  _kind = userType == QLatin1String("Driver") ? QStringLiteral("D") : QStringLiteral("B");
  // The header knows the badge as a QLabel because KindBadge is local to this file. The cast holds
  // as long as the constructor stores nothing but a KindBadge here.
  if (_kindBadge) static_cast<KindBadge*>(_kindBadge)->setKind(_kind == QLatin1String("D"));
}

// Updates the bubble in place once the member's profile is known. The kept _message is passed
// along with the profile to work out the name. Own bubbles return early, since they have no name
// label or avatar to update, and so does an absent profile, which leaves the first details
// standing.
void GroupMessageBubble::setProfile(const std::optional<Json>& profile) {
  if (_isMine || !profile) return;
  const QString name = dm::groupMemberName(&*profile, _message);
  _name->setText(shown_text::bounded(name, shown_text::kLine));
  _avatar->setLetters(name.left(1).toUpper());
  const QString picture = json::textOr(json::first(*profile, {"profilePicture"}));
  // An empty picture or type in the profile is skipped, so the letters and the badge already shown
  // remain.
  if (!picture.isEmpty()) _avatar->setPicture(ApiConfig::getImageUrl(picture));
  const QString type = json::textOr(json::first(*profile, {"userType"}));
  if (!type.isEmpty()) showKind(type);
}

QString GroupMessageBubble::nameText() const { return _name ? _name->text() : QString(); }

// Paints the fill behind _box from the parent. _box is a direct child, so its geometry is already
// in this widget's coordinates.
void GroupMessageBubble::paintEvent(QPaintEvent*) {
  if (!_isMine) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ink(_isLight));
  QRect box = _box->geometry();
  p.drawRoundedRect(QRectF(box), 20, 20);
}

// ---- page

GroupChatPage::GroupChatPage(MovexaMessagesPage* tab, const Json& group, bool isLight,
                             int openCount, QWidget* parent)
    : DriverChatFrame(tab, isLight, parent), _openCount(openCount) {
  setObjectName(QStringLiteral("group_chat_page"));
  // The page fills all of itself (paintEvent): what lies beneath it, the tab with its list, is
  // not painted again at every frame of a scroll.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(tab);
  _groupId = dm::groupChatIdOf(group);
  _displayName = json::textOr(json::first(group, {"name"}), t.unnamedGroup());
  QVBoxLayout* layout = pageColumn();

  auto* bar = new QHBoxLayout();
  bar->setSpacing(12);
  // The button and send callbacks hold this guarded pointer instead of a bare `this`, so a call
  // that comes after the page is gone does nothing.
  QPointer<GroupChatPage> self(this);
  QuillonIconButtonOptions round;
  round.isSecondary = true;
  round.size = 36;
  auto* back = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::ChevronLeft},
      [self] {
        if (self) emit self->closeRequested();
      },
      round, this);
  back->setObjectName(QStringLiteral("group_back"));
  bar->addWidget(back);
  bar->addWidget(new GroupIcon(48, isLight, false, this));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(textLabel(_displayName, 18, 600, ink(isLight), this));
  titles->addWidget(textLabel(t.groupChat(), 14, 400, ink(isLight, 0.5), this));
  bar->addLayout(titles, 1);
  QuillonIcon dots;
  dots.icon = dotsIcon(ink(isLight));
  auto* options = QuillonButton::icon(
      dots,
      [self, isLight] {
        // The tab is tracked separately from the page, so both are checked before its menu is
        // opened.
        if (!self || !self->_tab) return;
        QuillonHaptics::lightImpact();
        (void)self->_tab->_showChatOptionsMenu(self->_groupId, self->_displayName, isLight,
                                               QPointer<QWidget>(self.data()));
      },
      round, this);
  options->setObjectName(QStringLiteral("group_options_button"));
  bar->addWidget(options);
  WindowButtonsCorner::keepClear(bar, this);
  layout->addLayout(bar);

  // The list of messages is made anew at each showing.
  addMessageStack(
      layout,
      [&t, isLight](QStackedWidget* stack) {
        // This builder may hold `t` by reference because addMessageStack calls it before returning
        // and does not store it.
        auto* empty = new QWidget(stack);
        empty->setObjectName(QStringLiteral("group_empty"));
        auto* emptyLayout = new QVBoxLayout(empty);
        emptyLayout->addStretch(1);
        auto* emptyIcon = new QWidget(empty);
        emptyIcon->setFixedSize(100, 100);
        auto* iconLayout = new QVBoxLayout(emptyIcon);
        iconLayout->addWidget(
            new GlyphView(QuillonGlyph::Conversation, 48, ink(isLight, 0.3), emptyIcon), 0,
            Qt::AlignCenter);
        // HexArgb keeps the alpha in the colour's name; the default form would drop it and turn
        // the faint 0.06 tint into a solid colour.
        emptyIcon->setStyleSheet(QStringLiteral("background:%1;border-radius:24px;")
                                     .arg(ink(isLight, 0.06).name(QColor::HexArgb)));
        emptyIcon->setAttribute(Qt::WA_StyledBackground);
        emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
        auto* emptyTitle = textLabel(t.groupChat(), 22, 700, ink(isLight), empty);
        emptyTitle->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(emptyTitle);
        auto* emptyLine = textLabel(t.startChattingWithGroup(), 15, 400, ink(isLight, 0.5), empty);
        emptyLine->setAlignment(Qt::AlignCenter);
        emptyLine->setWordWrap(true);
        emptyLayout->addWidget(emptyLine);
        emptyLayout->addStretch(1);
        return empty;
      },
      std::nullopt);
  // No bubble margins were passed, so the scroll area is still empty and _bubbles and _bubbleList
  // stay null. _showMessages gives it a widget once messages are there.
  _scroll->setObjectName(QStringLiteral("group_messages"));

  ChatInputRowOptions input;
  input.name = QStringLiteral("group");
  input.hint = t.message();
  input.isLight = isLight;
  input.style = QuillonTextStyle{16, 400, std::nullopt, ink(isLight)};
  input.onSend = [self] {
    if (self) (void)self->send();
  };
  const ChatInputRow inputRow = chatInputRow(input, this);
  // Set before the first reload below and used by send(), which reads and clears this field.
  _input = inputRow.field;
  _send = inputRow.send;
  layout->addLayout(inputRow.layout);

  (void)_reload();
}

bool GroupChatPage::showsEmptyState() const { return _stack->currentWidget() == _empty; }

// Uses _tab unchecked because _reload tests it just before this call, with no suspension in
// between.
QCoro::Task<Json> GroupChatPage::_fetchMessages() { return _tab->_fetchGroupMessages(_groupId); }

// Rebuilds the whole list from _messages. The old rows and their builder go first, so that no
// builder is left adding rows to a discarded layout. Nulling _rowsBuilder matters for the early
// return below: the next call would otherwise delete it a second time.
void GroupChatPage::_showMessages() {
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  delete _rowsBuilder;
  _rowsBuilder = nullptr;
  // Also stops here when the tab is gone, as _buildRow needs it to make the bubbles.
  if (showEmptyWhenNone()) return;
  // One clock for the whole showing: _buildRow passes its elapsed time along, so a row made later,
  // on scrolling up, can be told apart from one made at the start.
  _entrance.start();
  auto* list = new QWidget();
  _rows = new QVBoxLayout(list);
  _rows->setContentsMargins(0, 8, 0, 8);
  _rows->setSpacing(4);
  // A short chat sits at the bottom, by its newest message.
  _rows->addStretch(1);
  _scroll->setWidget(list);
  list->setAutoFillBackground(false);
  _stack->setCurrentWidget(_scroll);
  IncrementalRows::Options options;
  options.count = int(_messages.size());
  options.first = 20;
  options.batch = 20;
  // Index 0 is the stretch added above. Rows go in from index 1, below it, which keeps a short
  // chat pushed to the bottom.
  options.insertAt = 1;
  options.towardStart = true;
  // A block added above moves its twenty rows, not every message of a long chat.
  options.rowsPerBlock = 20;
  _rowsBuilder = new IncrementalRows(_rows, _scroll->verticalScrollBar(), options,
                                     [this](int index) { return _buildRow(index); });
  _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
}

// Counts from the newest message back, while _messages runs from oldest to newest. With 45
// messages, index 0 reads position 44 and index 44 reads position 0. The index must be below the
// message count, or the unsigned subtraction wraps round to a huge position.
QWidget* GroupChatPage::_buildRow(int indexFromBottom) {
  const std::size_t position = _messages.size() - 1 - std::size_t(indexFromBottom);
  const Json& message = _messages[position];
  const bool mine = dm::isOwnGroupMessage(message, _tab->currentUserId(), _tab->myUsername());
  QWidget* bubble = _tab->_buildGroupMessageBubble(message, mine, _isLight);
  // A message without an id is named by its distance from the bottom instead, which shifts when
  // newer messages arrive.
  const QString id = json::textOr(json::first(message, {"id"}), QString::number(indexFromBottom));
  // Made in the page's window, where the bubble already is: taking a widget out of a window
  // walks that window's focus chain, every widget of a long chat.
  auto* animated = new AnimatedChatCard(bubble, dm::bubbleEntranceMs(indexFromBottom), this,
                                        QPoint(mine ? 30 : -30, 0), _entrance.elapsed());
  // The open count keeps names from different openings of a chat apart: count 3 and id 57 give
  // "grp_msg_3_57".
  animated->setObjectName(QStringLiteral("grp_msg_%1_%2").arg(_openCount).arg(id));
  return animated;
}

// Sends the trimmed text and then reloads, whether or not the sending succeeded. Blank text or a
// missing tab ends it before anything changes.
QCoro::Task<void> GroupChatPage::send() {
  QPointer<GroupChatPage> self(this);
  const QString text = _input->text().trimmed();
  if (text.isEmpty() || !_tab) co_return;
  // Cleared before the wait, so a second press while the message is on its way finds an empty
  // field and does not send it twice.
  _input->setText(QString());
  const bool sent = co_await _tab->_sendGroupMessage(_groupId, text);
  if (!self) co_return;
  // A message that did not go comes back into the field for another try.
  if (!sent) {
    // Text typed during the wait takes precedence: the failed message is put back only into a
    // field that is still empty.
    if (_input->text().isEmpty()) _input->setText(text);
    TopNotification::error(this, AppLocalizations::ofOrEnglish(_tab).failedToSendMessage());
  }
  // Counts the reloads that follow a send; the load made on opening is not included, so it starts
  // from 0.
  ++_reloadCounter;
  co_await _reload();
}

}  // namespace tellumo::app

#include "moc_group_chat_page.cpp"
