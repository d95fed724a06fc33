/*
 * Draws one conversation of the driver's messages: the bubbles, and the sheet with header, message
 * list and input bar. The sheet's constructor works out who the partner is from the page's
 * summary, builds the widgets and then starts the first load; `_fetchMessages` gets the records
 * from the tab and `_showMessages` turns them into bubbles. Typing `#` opens a picker whose choice
 * becomes the order reference, while a chosen file waits on the tab. `send` uploads that file,
 * sends the text and reloads. Code that resumes after a wait checks its `QPointer` to the sheet
 * first.
 */
#include "modules/movexa/pages/movexa_messages_page/conversation_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

#include <qcoro/qcorotimer.h>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_messages_page/chat_attachment_rules.h"
#include "modules/movexa/pages/movexa_messages_page/chat_input_row.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

using namespace messages_ui;
namespace record = chat_message_record;

// ---- bubble

MessageBubble::MessageBubble(const Json& message, bool isMine, bool isLight, QWidget* attachment,
                             QWidget* parent)
    : QWidget(parent), _isMine(isMine), _isLight(isLight), _attachment(attachment) {
  // A bubble shows either the attachment widget or a text label, so `_textLabel` is set only for
  // bubbles without an attachment; `resizeEvent` relies on that.
  setObjectName(isMine ? QStringLiteral("bubble_mine") : QStringLiteral("bubble_theirs"));
  _time = record::driverBubbleTime(message);
  const std::optional<qint64> order = record::orderId(message);
  // Order 42 gives the tag "#42". A direct message leaves `_tag` empty and gets no tag row.
  if (order && *order != 0) _tag = QLatin1Char('#') + QString::number(*order);
  const record::ContentKind kind = record::contentKind(message, record::Reader::driverMessages);
  // For an image or a pdf `_text` holds the file name, which is empty when the record has none.
  _text = kind == record::ContentKind::text ? record::text(message, record::Reader::driverMessages)
                                            : record::fileName(message, QString());
  // An own bubble is filled with `ink(isLight)`, so its text takes the opposite ink to stand out.
  // The partner's bubble has only an outline and keeps the normal ink.
  const QColor textColor = isMine ? ink(!isLight) : ink(isLight);
  auto* outer = new QHBoxLayout(this);
  // The 60 pixels stay free on the side away from the writer. `resizeEvent` subtracts the same 60,
  // the 14 + 14 of the column's side margins and the row's spacing of 8, so a change to one of
  // these numbers has to be made there too.
  outer->setContentsMargins(isMine ? 60 : 0, 2, isMine ? 0 : 60, 2);
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(4);
  if (!_tag.isEmpty()) {
    auto* tag = textLabel(_tag, 11, 600, textColor, _body);
    tag->setObjectName(QStringLiteral("order_tag"));
    column->addWidget(tag);
  }
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  if (_attachment) {
    // Makes the body the owner of the attachment, which is then deleted together with the bubble.
    _attachment->setParent(_body);
    row->addWidget(_attachment, 1);
  } else {
    _textLabel = textLabel(_text, 16, 400, textColor, _body);
    _textLabel->setWordWrap(true);
    // The label gets the bounded text, while `_text` keeps the full one.
    _textLabel->setText(shown_text::bounded(_text, shown_text::kPage));
    row->addWidget(_textLabel, 1);
  }
  if (!_time.isEmpty()) {
    QColor faded = textColor;
    faded.setAlphaF(isMine ? 0.5 : 0.4);
    _timeLabel = textLabel(_time, 10, 400, faded, _body);
    row->addWidget(_timeLabel, 0, Qt::AlignBottom);
  }
  column->addLayout(row);
  // The stretch takes up the spare width: in front of the body it pushes an own bubble to the
  // right, behind it a partner's bubble to the left.
  if (isMine) outer->addStretch(1);
  outer->addWidget(_body, 0);
  if (!isMine) outer->addStretch(1);
}

void MessageBubble::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!_textLabel) return;
  // A wrapped label asks for a narrow box of its own accord; a text that fits on one line of
  // the room the bubble has keeps to one line, a longer one wraps at that room.
  const QFontMetrics metrics(_textLabel->font());
  int natural = 0;
  // What the label shows, and of each line only what could stand on one.
  for (const QString& line : _textLabel->text().split(u'\n')) {
    // The widest line decides. The 2 extra pixels leave a little slack, so that a line that just
    // fits is not wrapped.
    natural = std::max(natural, metrics.horizontalAdvance(line.left(shown_text::kLine)) + 2);
  }
  const int time = _timeLabel ? _timeLabel->sizeHint().width() + 8 : 0;
  // With a width of 400 and a time label 30 wide, `time` is 38 and the room 400 - 60 - 28 - 38 =
  // 274. A text 120 wide then asks for 120, one 900 wide for 274. In a very narrow widget the room
  // turns negative, and the outer `max` holds the result at 0.
  const int room = width() - 60 - 28 - time;
  const int wanted = std::max(0, std::min(natural, room));
  // Setting a minimum width makes the layout run again, so an unchanged value is not set a second
  // time from within a resize.
  if (_textLabel->minimumWidth() != wanted) _textLabel->setMinimumWidth(wanted);
}

// The bubble's shape is painted by this widget behind its child `_body`, whose geometry it
// follows.
void MessageBubble::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(_body->geometry());
  if (_isMine) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink(_isLight));
  } else {
    p.setPen(QPen(ink(_isLight, 0.12), 1));
    p.setBrush(Qt::NoBrush);
  }
  // The half-pixel inset puts the one-pixel outline on pixel centres, so it is drawn sharp and
  // stays inside the body's rectangle.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// ---- sheet

ConversationSheet::ConversationSheet(MovexaMessagesPage* tab, qint64 orderId,
                                     const QString& partner, bool isLight, QWidget* parent)
    : DriverChatFrame(tab, isLight, parent), _orderId(orderId) {
  setObjectName(QStringLiteral("conversation_sheet"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(tab);
  // May be null when the tab knows no summary for this conversation; the uses below test it before
  // reading.
  const Json* summary = tab->summaryFor(orderId, partner);
  if (orderId != 0) {
    _partnerName = tab->_getCustomerNameForOrder(orderId);
  } else {
    _partnerName = summary
                       ? json::textOr(json::first(*summary, {"customer_name", "other_username"}),
                                      t.userFallback())
                       : t.userFallback();
  }
  if (summary) {
    // Without this name the sheet has no partner to ask about: no profile is fetched, the `#`
    // picker does not open, and `send` takes the `_sendMessage` route.
    if (const Json* name = json::first(*summary, {"other_username"})) {
      _partnerUsername = json::textOr(name);
    }
    const QString sender = json::textOr(json::first(*summary, {"sender"}));
    // The summary describes a message by its sender and receiver. If the sender is neither this
    // user's id nor this user's name, the partner wrote it and `sender_type` is the partner's
    // kind; otherwise the partner is the receiver.
    const bool partnerSent = sender != tab->currentUserId() && sender != tab->myUsername();
    QString type =
        json::textOr(json::first(*summary, {partnerSent ? "sender_type" : "receiver_type"}));
    // The summaries name the partner's kind directly.
    if (type.isEmpty()) type = json::textOr(json::first(*summary, {"other_user_type"}));
    // "customer" is the last resort, used when the message's own type and `other_user_type` are
    // both empty.
    _partnerType =
        MovexaMessagesPage::normalizeUserType(type.isEmpty() ? QStringLiteral("customer") : type);
  } else {
    consoleLine(QStringLiteral("💬 Messages: no summary for this conversation"));
  }
  // Order 42 gives "order_42"; a direct conversation gives "direct_" followed by the partner's
  // user name.
  _chatId = orderId != 0 ? QStringLiteral("order_") + QString::number(orderId)
                         : QStringLiteral("direct_") + _partnerUsername.value_or(QString());

  QVBoxLayout* layout = pageColumn();
  // Header.
  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  // The callbacks below capture this guarded pointer instead of `this`. It becomes null when the
  // sheet is deleted, so a late call does nothing.
  QPointer<ConversationSheet> self(this);
  auto* back = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::ChevronLeft},
      [self] {
        if (self) emit self->closeRequested();
      },
      {}, this);
  back->setObjectName(QStringLiteral("conversation_back"));
  header->addWidget(back);
  _avatar = new ChatAvatar(40, isLight, this);
  _avatar->setLetters(_partnerName.left(1).toUpper());
  header->addWidget(_avatar);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(8);
  _title = textLabel(_partnerName, 17, 600, ink(isLight), this);
  titleRow->addWidget(_title);
  // Kinds other than "business" and "driver" get the grey colour and, below, the buyer's label.
  // Both choices must test the same kinds to stay in step.
  QColor badgeColor = _partnerType == QLatin1String("business") ? kBlue
                      : _partnerType == QLatin1String("driver") ? kDriverGreen
                                                                : ink(isLight, 0.5);
  const QString badge = _partnerType == QLatin1String("business") ? t.sellerLabel()
                        : _partnerType == QLatin1String("driver") ? t.driverLabel()
                                                                  : t.buyerLabel();
  _badge = textLabel(badge, 11, 600, badgeColor, this);
  QColor ground = badgeColor;
  ground.setAlphaF(0.1);
  _badge->setContentsMargins(8, 2, 8, 2);
  // The colours are written with their alpha, because the plain form of `name()` would drop it and
  // turn the faint ground into a solid one.
  _badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;}")
                            .arg(ground.name(QColor::HexArgb), badgeColor.name(QColor::HexArgb)));
  titleRow->addWidget(_badge);
  titleRow->addStretch(1);
  titles->addLayout(titleRow);
  _subtitle = textLabel(orderId != 0 ? t.order() + QStringLiteral(" #") + QString::number(orderId)
                                     : t.directMessage(),
                        13, 400, ink(isLight, 0.5), this);
  titles->addWidget(_subtitle);
  header->addLayout(titles, 1);
  QuillonIcon dots;
  dots.icon = dotsIcon(ink(isLight));
  QuillonIconButtonOptions round;
  round.isSecondary = true;
  round.size = 36;
  if (!isLight) round.backgroundColor = ink(false, 0.12);
  auto* options = QuillonButton::icon(
      dots,
      [self, isLight] {
        // The title is read at the moment of the tap, so the options get the name as the profile
        // may have changed it since.
        if (!self || !self->_tab) return;
        QuillonHaptics::lightImpact();
        (void)self->_tab->_showChatOptionsBottomSheet(
            isLight, self->_partnerUsername.value_or(QString()), self->_title->text(),
            self->_chatId, QPointer<QWidget>(self.data()));
      },
      round, this);
  options->setObjectName(QStringLiteral("conversation_options_button"));
  header->addWidget(options);
  WindowButtonsCorner::keepClear(header, this);
  layout->addLayout(header);
  if (_partnerUsername && !_partnerUsername->isEmpty()) {
    const QString name = *_partnerUsername;
    const QString type = _partnerType;
    // The sheet calls this kind "driver", but the profile lookup is given "movexa" for it.
    // `_partnerType` itself stays as it is for the badge and for sending.
    const QString shownType = type == QLatin1String("driver") ? QStringLiteral("movexa") : type;
    tab->_getProfileFuture(name, shownType)
        ->whenDone(this, [self](const std::optional<Json>& profile) {
          // Until the profile arrives, and also when there is none, the header keeps the name and
          // letter taken from the summary or the order.
          if (!self || !profile) return;
          const QString first = json::textOr(json::first(*profile, {"firstName"}));
          // The profile's first name gives the letter; when it is empty the partner's name from
          // the constructor does.
          self->_avatar->setLetters(
              (first.isEmpty() ? self->_partnerName : first).left(1).toUpper());
          const QString picture = json::textOr(json::first(*profile, {"profilePicture"}));
          if (!picture.isEmpty()) self->_avatar->setPicture(ApiConfig::getImageUrl(picture));
          self->_title->setText(
              driver_messages::displayName(&*profile, self->_partnerType, self->_partnerName));
        });
  }

  // Messages.
  addMessageStack(
      layout,
      [&t, isLight](QStackedWidget* stack) {
        auto* empty = new QWidget(stack);
        empty->setObjectName(QStringLiteral("conversation_empty"));
        auto* emptyLayout = new QVBoxLayout(empty);
        // This stretch and the one at the end share the spare height and keep the placeholder in
        // the middle.
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(
            new GlyphView(QuillonGlyph::ChatBubble, 56, ink(isLight, 0.15), empty), 0,
            Qt::AlignHCenter);
        auto* none = textLabel(t.noMessagesYet(), 17, 600, ink(isLight), empty);
        none->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(none);
        auto* start = textLabel(t.startTheConversation(), 14, 400, ink(isLight, 0.5), empty);
        start->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(start);
        emptyLayout->addStretch(1);
        return empty;
      },
      QMargins(0, 0, 0, 0));

  // Input bar: picker, reference chip, field and send button.
  _picker = new QWidget(this);
  _picker->setObjectName(QStringLiteral("shared_order_picker"));
  _picker->setMaximumHeight(150);
  _pickerList = new QVBoxLayout(_picker);
  _pickerList->setContentsMargins(0, 0, 0, 0);
  _pickerList->setSpacing(4);
  // The picker starts hidden, as do the chip and the pending row below. `_showPickerAndChip` and
  // `_showPending` later decide about them from the state.
  _picker->hide();
  layout->addWidget(_picker);
  _chip = new QWidget(this);
  _chip->setObjectName(QStringLiteral("order_reference_chip"));
  auto* chipRow = new QHBoxLayout(_chip);
  chipRow->setContentsMargins(0, 0, 0, 0);
  _chipText = textLabel(QString(), 14, 600, kBlue, _chip);
  chipRow->addWidget(_chipText);
  // These options serve both small close buttons, the one of the chip and the one of the pending
  // attachment.
  QuillonIconButtonOptions small;
  small.size = 24;
  small.isSecondary = true;
  auto* clear = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Close},
      [self] {
        if (self) self->clearReference();
      },
      small, _chip);
  clear->setObjectName(QStringLiteral("order_reference_clear"));
  chipRow->addWidget(clear);
  chipRow->addStretch(1);
  _chip->hide();
  layout->addWidget(_chip);
  // The pending attachment with its remove button.
  _pending = new QWidget(this);
  _pending->setObjectName(QStringLiteral("pending_attachment"));
  auto* pendingRow = new QHBoxLayout(_pending);
  pendingRow->setContentsMargins(0, 0, 0, 0);
  pendingRow->setSpacing(6);
  pendingRow->addWidget(new GlyphView(QuillonGlyph::Document, 16, ink(isLight, 0.7), _pending));
  _pendingText = textLabel(QString(), 14, 500, ink(isLight), _pending);
  pendingRow->addWidget(_pendingText);
  auto* removePending = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Close},
      [self] {
        if (self) self->clearPendingAttachment();
      },
      small, _pending);
  removePending->setObjectName(QStringLiteral("pending_remove"));
  pendingRow->addWidget(removePending);
  pendingRow->addStretch(1);
  _pending->hide();
  layout->addWidget(_pending);
  ChatInputRowOptions input;
  input.name = QStringLiteral("conversation");
  input.hint = t.message();
  input.isLight = isLight;
  input.onAdd = [self] {
    if (self) self->showAttachmentOptions();
  };
  input.onChanged = [self](const QString& text) {
    // The returned task is dropped on purpose: the coroutine has already started and runs on
    // without its handle.
    if (self) (void)self->_onInputChanged(text);
  };
  input.onSend = [self] {
    if (self) (void)self->send();
  };
  const ChatInputRow inputRow = chatInputRow(input, this);
  _add = inputRow.add;
  _input = inputRow.field;
  _send = inputRow.send;
  layout->addLayout(inputRow.layout);

  (void)_reload();
}

QString ConversationSheet::titleText() const { return _title->text(); }
QString ConversationSheet::subtitleText() const { return _subtitle->text(); }
QString ConversationSheet::badgeText() const { return _badge->text(); }

QCoro::Task<Json> ConversationSheet::_fetchMessages() {
  // A direct conversation passes order id 0, and an unknown partner goes in as an empty name.
  return _tab->_fetchMessagesForConversation(_orderId, _partnerUsername.value_or(QString()));
}

void ConversationSheet::_showMessages() {
  // The list is rebuilt from scratch at each call, so the old rows have to go before anything is
  // added.
  clearRows(_bubbleList);
  if (showEmptyWhenNone()) return;
  const int count = int(_messages.size());
  for (int position = 0; position < count; ++position) {
    const Json& message = _messages[std::size_t(position)];
    const bool mine = record::isOwnForDriver(message, _tab->myUsername(), _tab->currentUserId());
    // Only images and pdfs get a content widget from the tab. A null attachment makes the bubble
    // show its text.
    const bool attached =
        record::contentKind(message, record::Reader::driverMessages) != record::ContentKind::text;
    QWidget* attachment = attached ? _tab->_buildMessageContent(message, mine, _isLight) : nullptr;
    auto* bubble = new MessageBubble(message, mine, _isLight, attachment);
    // Every opening plays the entrance anew, the newest bubble quickest.
    const int fromNewest = count - 1 - position;
    const Json* id = json::first(message, {"id", "message_id"});
    // The bubble is handed to a card that plays the entrance, offset by 30 pixels towards the side
    // of its writer: right for own messages, left for the partner's.
    auto* animated = new AnimatedChatCard(bubble, driver_messages::bubbleEntranceMs(fromNewest),
                                          _bubbles, QPoint(mine ? 30 : -30, 0));
    // The number of openings is part of the name, so the same message is named differently each
    // time: message 17 at the third opening is "order_msg_3_17". A record without an id uses its
    // position.
    animated->setObjectName(QStringLiteral("order_msg_%1_%2")
                                .arg(_tab->conversationOpenCount())
                                .arg(id ? json::textOr(id) : QString::number(position)));
    _bubbleList->addWidget(animated);
  }
  // Takes up the height left over, so a few bubbles stay at the top instead of spreading out.
  _bubbleList->addStretch(1);
  // Brings the list back in case the empty page was showing.
  _stack->setCurrentWidget(_scroll);
}

// Takes the text by value, because a coroutine can outlive the string its caller passed. The
// picker opens only when `#` is the last character typed, and closes once the text holds no `#` at
// all; "#4" therefore leaves it open.
QCoro::Task<void> ConversationSheet::_onInputChanged(QString text) {
  QPointer<ConversationSheet> self(this);
  if (text.endsWith(QLatin1Char('#')) && !_pickerShown) {
    const QString partner = _partnerUsername.value_or(QString());
    if (partner.isEmpty() || !_tab) {
      consoleLine(QStringLiteral("💬 Messages: no partner to look shared orders up with"));
      co_return;
    }
    // Counted as shown from now on, so further typing asks no second time.
    _pickerShown = true;
    Json orders = co_await _tab->_getSharedOrders(partner);
    if (!self) co_return;
    // The `#` may have been deleted, or the picker closed, while the orders were on their way. The
    // late answer is then dropped.
    if (!_pickerShown) co_return;
    _sharedOrders = std::move(orders);
    _showPickerAndChip();
  } else if (!text.contains(QLatin1Char('#')) && _pickerShown) {
    _pickerShown = false;
    _showPickerAndChip();
  }
}

void ConversationSheet::pickOrder(const Json& order) {
  const QString text = _input->text();
  // Removes only a `#` at the very end: "Hi #" becomes "Hi ", while one further forward stays.
  if (text.endsWith(QLatin1Char('#'))) _input->setText(text.left(text.size() - 1));
  const Json* id = json::first(order, {"order_id"});
  // An order without a readable id leaves no reference, even if one was set before.
  _orderReference = id ? json::integer(*id) : std::nullopt;
  _pickerShown = false;
  _showPickerAndChip();
  QuillonHaptics::lightImpact();
}

void ConversationSheet::clearReference() {
  _orderReference.reset();
  _showPickerAndChip();
}

// Draws the picker and the chip from `_pickerShown`, `_sharedOrders` and `_orderReference`. Code
// that changes one of them calls this afterwards, or the screen would keep the old state.
void ConversationSheet::_showPickerAndChip() {
  clearRows(_pickerList);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_tab);
  // `_pickerShown` alone is not enough: it is already true while the orders are being fetched, and
  // stays true when the answer is empty. Nothing is shown in either case.
  const bool showPicker = _pickerShown && _sharedOrders.is_array() && !_sharedOrders.empty();
  if (showPicker) {
    QPointer<ConversationSheet> self(this);
    for (const Json& order : _sharedOrders) {
      const QString id = json::textOr(json::first(order, {"order_id"}));
      // A row that looks like something to press: a card with the tag, the order and a chevron.
      auto* line = new QWidget();
      auto* across = new QHBoxLayout(line);
      across->setContentsMargins(12, 8, 10, 8);
      across->setSpacing(10);
      auto* tag = new QLabel(line);
      tag->setPixmap(tagIcon(kBlue).pixmap(16, 16));
      across->addWidget(tag, 0, Qt::AlignVCenter);
      across->addWidget(
          textLabel(t.order() + QStringLiteral(" #") + id, 14, 500, ink(_isLight), line), 1);
      across->addWidget(new GlyphView(QuillonGlyph::ChevronRight, 14, ink(_isLight, 0.4), line), 0,
                        Qt::AlignVCenter);
      QuillonCardOptions look;
      look.color = cardColor(_isLight);
      look.borderRadius = 12;
      look.padding = QMargins(0, 0, 0, 0);
      auto* card = new QuillonCard(line, look);
      QuillonTapOptions tap;
      // Each row keeps its own copy of the order, because `_sharedOrders` may be replaced by a
      // later answer.
      tap.onTap = [self, order] {
        if (self) self->pickOrder(order);
      };
      auto* row = new QuillonTap(card, tap, _picker);
      row->setCursor(Qt::PointingHandCursor);
      row->setObjectName(QStringLiteral("shared_order_") + id);
      _pickerList->addWidget(row);
    }
  }
  _picker->setVisible(showPicker);
  if (_orderReference) _chipText->setText(t.orderNumber() + QString::number(*_orderReference));
  // Without a reference the chip is hidden, so the text left in it from an earlier one is not
  // seen.
  _chip->setVisible(_orderReference.has_value());
}

void ConversationSheet::showAttachmentOptions() {
  if (!_tab) return;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  QPointer<ConversationSheet> self(this);
  // The choice comes back through this callback, possibly after the sheet has closed, hence the
  // check.
  _tab->_showAttachmentOptions(this, _isLight, [self](QString path, QString kind) {
    if (self) self->setPendingAttachment(path, kind);
  });
}

void ConversationSheet::setPendingAttachment(const QString& path, const QString& kind) {
  if (!_tab) return;
  // The pending file is kept on the tab, not in the sheet, and a second choice replaces the first.
  // `_showPending` only mirrors what the tab holds.
  _tab->_selectedFile = path;
  _tab->_selectedFileType = kind;
  _showPending();
}

void ConversationSheet::clearPendingAttachment() {
  if (_tab) {
    _tab->_selectedFile.reset();
    _tab->_selectedFileType.clear();
  }
  _showPending();
}

QString ConversationSheet::pendingText() const {
  // `isHidden` looks at the row's own flag, so the answer is also right while the sheet itself is
  // not on screen; `isVisible` would be false then.
  return _pending->isHidden() ? QString() : _pendingText->text();
}

void ConversationSheet::_showPending() {
  // A tab that has gone counts as nothing pending, so the row is hidden.
  const bool pending = _tab && _tab->_selectedFile;
  if (pending) {
    const QString name = chat_attachments::diskFileName(*_tab->_selectedFile);
    _pendingText->setText(name);
  }
  _pending->setVisible(pending);
}

QCoro::Task<void> ConversationSheet::send() {
  QPointer<ConversationSheet> self(this);
  // The text is taken before the first wait, so what is typed during an upload does not change the
  // message being sent.
  const QString text = _input->text().trimmed();
  if (!_tab) co_return;
  // A copy, since the tab's selection can change or be cleared while the upload runs.
  const std::optional<QString> attachment = _tab->_selectedFile;
  // Spaces alone count as empty: without a file, nothing is sent and nothing reloaded.
  if (text.isEmpty() && !attachment) co_return;
  QuillonHaptics::lightImpact();
  const QString partner = _partnerUsername.value_or(QString());
  if (attachment) {
    // The attachment goes first; a failed upload keeps it and the text for another try.
    const MovexaMessagesPage::UploadResult uploaded =
        co_await _tab->_uploadFileToServer(*attachment, _orderId, _tab->_selectedFileType, partner);
    // Either the sheet or the tab may have been deleted during the wait, and both are used below.
    if (!self || !_tab) co_return;
    if (!uploaded.ok) {
      consoleLine(QStringLiteral("📤 Upload failed: %1").arg(uploaded.error));
      TopNotification::error(this, AppLocalizations::ofOrEnglish(_tab).failedToSendMessage());
      co_return;
    }
    if (const int pause = MovexaMessagesPage::sendPauseMs(); pause > 0) {
      // The timer lives in the coroutine's own frame, so it survives the wait. Execution resumes
      // at its timeout without blocking the interface.
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(pause);
      co_await timer;
      if (!self || !_tab) co_return;
    }
    // Done only once the upload has succeeded and before the text goes out. If the text then
    // fails, another try sends the text without uploading the file again.
    clearPendingAttachment();
    // A file on its own is complete at this point; the list is reloaded and no empty text message
    // follows.
    if (text.isEmpty()) {
      ++_reloadCounter;
      co_await _reload();
      co_return;
    }
  }
  bool sent = false;
  // A direct message needs the partner's name. With order id 0 and no name known, the general
  // route is taken with order id 0.
  if (_orderId != 0 || partner.isEmpty()) {
    sent = co_await _tab->_sendMessage(_orderId, text, _orderReference);
  } else {
    sent = co_await _tab->_sendDirectMessage(partner, text, _partnerType);
  }
  if (!self) co_return;
  if (const int pause = MovexaMessagesPage::sendPauseMs(); pause > 0) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(pause);
    co_await timer;
    if (!self) co_return;
  }
  // A message that did not go keeps its text for another try.
  if (sent) {
    _input->setText(QString());
  } else {
    TopNotification::error(this, AppLocalizations::ofOrEnglish(_tab).failedToSendMessage());
  }
  // Reached after success and failure alike: the reference is dropped, the picker closed and the
  // list loaded again, so the sheet shows what the server now holds.
  _orderReference.reset();
  _pickerShown = false;
  _showPickerAndChip();
  ++_reloadCounter;
  co_await _reload();
}

}  // namespace tellumo::app

#include "moc_conversation_sheet.cpp"
