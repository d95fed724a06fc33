/*
 * Runs a chat page between the seller and one other person, starting from the messages passed in
 * and, when there is a non-zero order id, replacing them with the order's full history from the
 * backend. _messages holds the conversation and _rowWidgets runs parallel to it, with a null slot
 * until a row is built. Sending adds a local message and its row first, then awaits the send
 * callback and rebuilds that row if delivery failed. Messages sent while a load is running are
 * also kept in _sentDuringLoad, so that the reply can't wipe them out. Both coroutines check a
 * QPointer after their await, because the page may be closed meanwhile.
 */
#include "modules/business/pages/messenger_page/chat_view_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/chat_page_frame.h"
#include "shared/widgets/incremental_rows.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

namespace record = chat_message_record;

const QColor kChatBlue(0xFF007AFFu);
// Rows built at once when the list is shown, and per block as the seller scrolls up: a block
// added above moves its rows, not every message of a long chat.
constexpr int kChatFirstRows = 40;
constexpr int kChatBlockRows = 20;

// The one place a bubble's text becomes a label: caption, document title and plain message.
QLabel* chatBubbleText(const QString& text, int weight, const QColor& ink, QWidget* parent) {
  return chat_frame::label(text, 15, weight, ink, parent, true);
}

// The partner's letter on the orange-to-pink tile; the seller's on a blue circle.
class ChatLetterTile final : public QWidget {
 public:
  // The letter is the name's first character in upper case, so "anna" gives "A"; an empty name
  // falls back to "U".
  ChatLetterTile(const QString& name, int size, bool own, QWidget* parent)
      : QWidget(parent),
        _letter(name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper()),
        _own(own) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (_own) {
      p.setBrush(kChatBlue);
      p.drawEllipse(QRectF(rect()));
    } else {
      QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
      gradient.setColorAt(0, QColor(0xFFFF9500u));
      gradient.setColorAt(1, QColor(0xFFFF2D55u));
      p.setBrush(gradient);
      // The corner radius scales with the tile: 11.2 px on the 40 px header tile, 7.84 px on the
      // 28 px tiles beside the bubbles.
      p.drawRoundedRect(QRectF(rect()), width() * 0.28, width() * 0.28);
    }
    QFont f = font();
    // The cast drops the fraction, so a 40 px tile gets a 16 px letter (16.8) and a 28 px tile an
    // 11 px one (11.76).
    f.setPixelSize(int(height() * 0.42));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, _letter);
  }

 private:
  QString _letter;
  bool _own;
};

// Stands in for a picture that did not load: a pale photo mark.
class ChatPhotoMark final : public QWidget {
 public:
  explicit ChatPhotoMark(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.3);
    // A 44 by 34 frame centred in the widget; the hills and the sun below are placed from its
    // edges, so the whole mark moves with the widget's size.
    const QRectF box(width() / 2.0 - 22, height() / 2.0 - 17, 44, 34);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 6, 6);
    QPainterPath hills;
    // An open zigzag from the lower left to the lower right. The brush is off, so it is stroked
    // and not filled.
    hills.moveTo(box.left() + 6, box.bottom() - 6);
    hills.lineTo(box.left() + 17, box.top() + 15);
    hills.lineTo(box.left() + 26, box.bottom() - 12);
    hills.lineTo(box.left() + 31, box.top() + 20);
    hills.lineTo(box.right() - 6, box.bottom() - 6);
    p.drawPath(hills);
    p.drawEllipse(QPointF(box.right() - 11, box.top() + 10), 3, 3);
  }
};

// The rounded ground behind one message. It owns a vertical layout from construction on, which
// _buildMessageBubble fetches with layout() and fills with the picture, card, text and time.
class ChatBubble final : public QWidget {
 public:
  ChatBubble(bool own, bool isLight, QWidget* parent)
      : QWidget(parent), _own(own), _isLight(isLight) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->setSpacing(6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Own messages sit on blue at 80% opacity. The partner's get a faint veil over the page: black
    // at 13/255 (about 5%) in the light theme, white at 20/255 (about 8%) in the dark one.
    QColor fill = kChatBlue;
    fill.setAlphaF(0.8);
    if (!_own) fill = _isLight ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 20);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 18, 18);
  }

 private:
  bool _own;
  bool _isLight;
};

// Makes an up arrow by turning the right arrow a quarter turn anticlockwise; with Qt's y axis
// pointing down, a negative angle turns that way. It is rendered at 48 px first, so the rotated
// copy keeps some detail when drawn smaller.
QIcon chatUpArrow(const QColor& color) {
  const QPixmap arrow = quillonIcon(QuillonGlyph::ArrowRight, color).pixmap(48, 48);
  return QIcon(arrow.transformed(QTransform().rotate(-90), Qt::SmoothTransformation));
}

// The url is taken by value so that the coroutine owns its copy; the bubble whose tap started it
// may be rebuilt or deleted while the launcher is still being awaited.
QCoro::Task<void> chatOpenAttachment(QString url) {
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  // A url that can't be launched ends the tap silently, without a notification.
  if (!can) co_return;
  // The in-app browser is the system browser on this platform.
  (void)co_await launcher.launch(url, UrlLauncher::Mode::InAppWebView);
}

}  // namespace

// Builds the header, the stack of spinner and message list, and the input row, then shows the
// messages it was given. Anything but a JSON array counts as an empty chat, so later code can
// index and append without checking the type again.
ChatViewPage::ChatViewPage(QString otherPerson, Json messages, SendCallback onSend,
                           std::optional<qint64> orderId, messenger::SellerNames names,
                           QString ownName, bool isLight, QWidget* parent)
    : QWidget(parent),
      _otherPerson(std::move(otherPerson)),
      _messages(messages.is_array() ? std::move(messages) : Json::array()),
      _onSend(std::move(onSend)),
      _orderId(orderId),
      _names(std::move(names)),
      _ownName(std::move(ownName)),
      _light(isLight) {
  setObjectName(QStringLiteral("chat_view_page"));
  const bool light = _isLight();
  const QColor ink = light ? QColor(Qt::black) : QColor(Qt::white);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 8);
  outer->setSpacing(8);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(12);
  QuillonIconButtonOptions back;
  back.isSecondary = true;
  _backButton = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::ChevronLeft}, [this] { emit closeRequested(); }, back, this);
  _backButton->setObjectName(QStringLiteral("chat_back"));
  bar->addWidget(_backButton);
  bar->addWidget(new ChatLetterTile(_otherPerson, 40, false, this));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(chat_frame::label(_otherPerson, 17, 700, ink, this));
  _count = chat_frame::label(QString(), 13, 400, QuillonTheme::withAlpha(ink, 0.5), this);
  titles->addWidget(_count);
  bar->addLayout(titles, 1);
  outer->addLayout(bar);

  auto* bodyBox = new QWidget(this);
  bodyBox->setMaximumWidth(980);
  auto* bodyColumn = new QVBoxLayout(bodyBox);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  _body = new QStackedWidget(bodyBox);
  _spinner = new QWidget(_body);
  auto* spinnerLayout = new QVBoxLayout(_spinner);
  spinnerLayout->addWidget(new TellumoLoadingIndicator(20, _spinner), 0, Qt::AlignCenter);
  _body->addWidget(_spinner);
  _scroll = new QScrollArea(_body);
  setUpPageScroll(_scroll);
  _body->addWidget(_scroll);
  bodyColumn->addWidget(_body, 1);

  auto* inputRow = new QHBoxLayout();
  inputRow->setSpacing(10);
  QuillonTextFieldOptions field;
  field.hint = AppLocalizations::ofOrEnglish(this).typeAMessage();
  field.textCapitalization = QuillonCapitalization::Sentences;
  // Typing re-evaluates the send button, which is created further down; the callback therefore
  // relies on the field not changing until the constructor has got past that point.
  field.onChanged = [this](const QString&) { _updateSendButton(); };
  _input = new QuillonTextField(field, bodyBox);
  _input->setObjectName(QStringLiteral("chat_input"));
  inputRow->addWidget(_input, 1);
  QuillonIconButtonOptions send;
  send.backgroundColor = kChatBlue;
  send.foregroundColor = Qt::white;
  QuillonIcon arrow;
  arrow.icon = chatUpArrow(Qt::white);
  // Created without an action; _updateSendButton sets one as soon as the field holds text other
  // than spaces.
  _sendButton = QuillonButton::icon(arrow, nullptr, send, bodyBox);
  _sendButton->setObjectName(QStringLiteral("chat_send"));
  inputRow->addWidget(_sendButton);
  bodyColumn->addLayout(inputRow);
  // At most 980 wide, centred.
  auto* centre = new QHBoxLayout();
  centre->addStretch(0);
  centre->addWidget(bodyBox, 1);
  centre->addStretch(0);
  outer->addLayout(centre, 1);
  bodyBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  // Needs both the field and the button, so it comes after the two are built.
  _updateSendButton();
  _showMessages();
  _body->setCurrentWidget(_scroll);
  // An order id of 0 is treated like no order at all. The load task starts running at once, up to
  // its first suspension, so the spinner has already replaced the list when the constructor
  // returns.
  if (_orderId && *_orderId != 0) {
    (void)_loadCompleteChat();
  } else {
    // Even with a delay of 0 the scroll waits for the event loop, after this constructor has
    // finished.
    _scrollToBottom(0);
  }
}

ChatViewPage::~ChatViewPage() = default;

QString ChatViewPage::countText() const { return _count->text(); }

// Decides both the side and colour of a bubble and, after a load, which backend messages may stand
// for one just sent. A sender has to match one of the seller's names exactly.
bool ChatViewPage::isOwn(const Json& message) const {
  return _names.matchesExactly(record::sender(message));
}

// Gives the time of day as local "HH:mm", such as "09:05", or an empty string when the text is
// empty or can't be read as a time. An empty result leaves the stamp out of the bubble.
QString ChatViewPage::_formatMessageTime(const QString& text) {
  if (text.isEmpty()) return {};
  // record::time reads from a message, so the bare text is wrapped in an object with the sentAt
  // key. That holds for a createdAt value too, since the caller has already picked which one to
  // pass.
  const std::optional<QDateTime> at =
      record::time(Json{{record::key::sentAt, text.toStdString()}}, record::Reader::sellerChatView);
  if (!at) return {};
  // A time already in local terms is shown as it is; one in UTC or with an offset is converted
  // first.
  const QDateTime shown = at->timeSpec() == Qt::LocalTime ? *at : at->toLocalTime();
  return shown.toString(QStringLiteral("HH:mm"));
}

// Lists the addresses to try for an attachment. An empty list makes _buildMessageBubble fall back
// to a plain text bubble, whatever kind the message claims to be.
QStringList ChatViewPage::_orderChatFileCandidates(const Json& message) {
  const std::optional<QString> url = record::attachmentUrl(message, record::Reader::sellerChatView);
  if (!url) return {};
  return ApiConfig::getImageUrlCandidates(*url);
}

// Builds one complete row from a message and the current _failed state, without touching _messages
// or _rowWidgets. Changing how a message looks therefore means building a new row and swapping it
// in, as _refreshRow does.
QWidget* ChatViewPage::_buildMessageBubble(const Json& message) {
  const bool light = _isLight();
  const bool own = isOwn(message);
  const QColor ink = own ? QColor(Qt::white) : (light ? QColor(Qt::black) : QColor(Qt::white));
  const QString text = record::text(message, record::Reader::sellerChatView);
  const QString sender = record::sender(message);
  const record::ContentKind kind = record::contentKind(message, record::Reader::sellerChatView);
  const QStringList candidates = _orderChatFileCandidates(message);

  // Created without a parent; whoever asked for the row has to place it in a parent widget, as
  // _appendRow and _refreshRow do.
  auto* row = new QWidget();
  row->setObjectName(own ? QStringLiteral("chat_own_row") : QStringLiteral("chat_partner_row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* bubble = new ChatBubble(own, light, row);
  bubble->setObjectName(QStringLiteral("chat_bubble"));
  bubble->setMaximumWidth(620);
  // This cast holds because the ChatBubble constructor installs a QVBoxLayout; another layout type
  // there would break it.
  auto* content = static_cast<QVBoxLayout*>(bubble->layout());

  if (kind == record::ContentKind::image && !candidates.isEmpty()) {
    NetworkImageOptions options;
    options.cornerRadius = 12;
    options.cover = true;
    auto* image = new NetworkImageView(options, bubble);
    image->setObjectName(QStringLiteral("chat_image"));
    image->setFixedHeight(200);
    image->setMinimumWidth(260);
    image->setFallback(new ChatPhotoMark(image));
    image->setCandidates(candidates);
    QuillonTapOptions tap;
    // Copied into the lambda, since the candidates list is gone by the time of a tap. A tap opens
    // the first candidate, even if the view ended up loading a later one.
    const QString first = candidates.first();
    tap.onTap = [first] { (void)chatOpenAttachment(first); };
    tap.borderRadius = 12;
    content->addWidget(new QuillonTap(image, tap, bubble));
    // A picture's text may be just its storage path, such as "uploads/a.jpg"; it is then left out,
    // as is blank text. A real caption appears under the picture.
    if (!text.trimmed().isEmpty() && !text.contains(QLatin1String("uploads/"))) {
      content->addWidget(chatBubbleText(text, 400, ink, bubble));
    }
  } else if (kind == record::ContentKind::pdf && !candidates.isEmpty()) {
    auto* card = new QWidget(bubble);
    card->setObjectName(QStringLiteral("chat_pdf_card"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(6, 6, 6, 6);
    cardRow->setSpacing(10);
    cardRow->addWidget(
        new chat_frame::Glyph(QuillonGlyph::DocumentFilled, 26, QColor(0xFFFF3B30u), card));
    // The text serves as the document's title; without one, a localized prompt to tap stands in.
    const QString title =
        text.isEmpty() ? AppLocalizations::ofOrEnglish(this).tapToViewDetails() : text;
    cardRow->addWidget(chatBubbleText(title, 600, ink, card), 1);
    cardRow->addWidget(new chat_frame::Glyph(QuillonGlyph::ArrowUpRight, 18, ink, card));
    QuillonTapOptions tap;
    const QString first = candidates.first();
    tap.onTap = [first] { (void)chatOpenAttachment(first); };
    tap.borderRadius = 12;
    content->addWidget(new QuillonTap(card, tap, bubble));
  } else {
    // Also the fallback for a picture or PDF with no usable address, so such a message still shows
    // its text.
    QLabel* label = chatBubbleText(text, 400, ink, bubble);
    label->setObjectName(QStringLiteral("chat_text"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(label);
  }
  const QString time = _formatMessageTime(
      json::textOr(json::first(message, {record::key::sentAt, record::key::createdAt})));
  // A message without an integer id gets -1, which is not a key _sendFromView stores, as its keys
  // are clock values in milliseconds.
  const qint64 localId = json::integer(message.value("id", Json())).value_or(-1);
  const bool failed = own && _failed.value(localId);
  QString footer = time;
  // A failed message reads, for instance, "<failure text> · 14:05", or the failure text alone when
  // no time is known.
  if (failed) {
    footer = AppLocalizations::ofOrEnglish(this).failedToSendMessage() +
             (time.isEmpty() ? QString() : QStringLiteral(" · ") + time);
  }
  if (!footer.isEmpty()) {
    auto* stamp =
        chat_frame::label(footer, 11, failed ? 600 : 400,
                          failed ? QColor(0xFFFFD60Au) : QuillonTheme::withAlpha(ink, 0.6), bubble);
    stamp->setObjectName(failed ? QStringLiteral("chat_not_sent") : QStringLiteral("chat_time"));
    content->addWidget(stamp, 0, own ? Qt::AlignRight : Qt::AlignLeft);
  }

  // The stretch pushes the row to the right for the seller and to the left for the partner, with
  // the letter tile on the outer side in both cases.
  if (own) {
    layout->addStretch(1);
    layout->addWidget(bubble);
    layout->addWidget(new ChatLetterTile(_ownName, 28, true, row), 0, Qt::AlignBottom);
  } else {
    layout->addWidget(new ChatLetterTile(sender, 28, false, row), 0, Qt::AlignBottom);
    layout->addWidget(bubble);
    layout->addStretch(1);
  }
  return row;
}

// Returns null both for an index out of range and for a message whose row hasn't been built yet or
// has been deleted; callers can't tell these apart.
QWidget* ChatViewPage::rowAt(int index) const {
  if (index < 0 || std::size_t(index) >= _rowWidgets.size()) return nullptr;
  return _rowWidgets[std::size_t(index)];
}

int ChatViewPage::builtRows() const {
  return int(std::count_if(_rowWidgets.begin(), _rowWidgets.end(),
                           [](const QPointer<QWidget>& row) { return !row.isNull(); }));
}

// Counts the messages held, not the rows built: a chat of 95 reads "95 messages" while only its
// newest 40 have widgets.
void ChatViewPage::_updateCount() {
  _count->setText(QString::number(_messages.size()) + QStringLiteral(" messages"));
}

// Rebuilds the list from _messages, dropping every existing row. Used for the first display and
// after a load, whether or not that load succeeded.
void ChatViewPage::_showMessages() {
  // The builder works on the old layout and fills _rowWidgets through its callback, so it must go
  // before either is replaced.
  delete _rowsBuilder;
  // takeWidget hands ownership back, so the old list has to be deleted here; deleteLater puts that
  // off until control is back in the event loop.
  if (QWidget* old = _scroll->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  _listBox = new QWidget();
  _list = new QVBoxLayout(_listBox);
  _list->setContentsMargins(0, 12, 0, 12);
  _list->setSpacing(10);
  // Below the rows: a short chat sits at the top.
  _list->addStretch(1);
  _scroll->setWidget(_listBox);
  // setWidget turns the fill on; the page's own ground shows through in both themes.
  _listBox->setAutoFillBackground(false);
  const int count = int(_messages.size());
  // One empty slot per message, set before the builder exists because its callback writes into
  // these slots by index.
  _rowWidgets.assign(std::size_t(count), nullptr);
  IncrementalRows::Options options;
  options.count = count;
  options.first = kChatFirstRows;
  options.batch = kChatBlockRows;
  options.towardStart = true;
  options.rowsPerBlock = kChatBlockRows;
  // Rows are counted from the newest; the builder keeps the view at the end while blocks come
  // in above, until the seller scrolls away from it.
  _rowsBuilder = new IncrementalRows(
      _list, _scroll->verticalScrollBar(), options, [this, count](int fromNewest) {
        // Turns the builder's count from the newest into a message index: with 95 messages, 0
        // gives 94 and 94 gives 0. The count is captured at this moment, so rows appended later
        // don't shift the mapping for older blocks.
        const int index = count - 1 - fromNewest;
        QWidget* row = _buildMessageBubble(_messages[std::size_t(index)]);
        _rowWidgets[std::size_t(index)] = row;
        return row;
      });
  _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
  _updateCount();
}

// Adds the row for a message already pushed to the end of _messages, without rebuilding the list.
// The builder isn't involved, so the row sits directly in _list and not in one of its blocks.
void ChatViewPage::_appendRow(int index) {
  // Grows the slots to match _messages; existing entries keep their place because new messages
  // come at the end.
  _rowWidgets.resize(_messages.size(), nullptr);
  QWidget* row = _buildMessageBubble(_messages[std::size_t(index)]);
  row->setParent(_listBox);
  _rowWidgets[std::size_t(index)] = row;
  // Above the closing stretch.
  _list->insertWidget(_list->count() - 1, row);
  // Shown now rather than on a later turn, so the next layout pass counts it.
  if (_listBox->isVisible()) row->show();
  _updateCount();
}

// Swaps one row for a fresh one built from the current message and failure state, at the same
// position in whichever layout holds it.
void ChatViewPage::_refreshRow(int index) {
  QWidget* old = rowAt(index);
  // A row not built yet is built from the message as it stands when it comes into view.
  if (!old || !old->parentWidget()) return;
  // In a block of loaded rows, or in the list itself for rows sent since.
  auto* box = qobject_cast<QBoxLayout*>(old->parentWidget()->layout());
  const int at = box ? box->indexOf(old) : -1;
  if (at < 0) return;
  QWidget* row = _buildMessageBubble(_messages[std::size_t(index)]);
  row->setParent(old->parentWidget());
  _rowWidgets[std::size_t(index)] = row;
  // Inserted while the old row is still in the layout, so the position found above stays valid;
  // the old row moves down one and is then removed.
  box->insertWidget(at, row);
  box->removeWidget(old);
  old->hide();
  old->deleteLater();
  if (box->parentWidget()->isVisible()) row->show();
}

// Glides to the newest message after the delay, leaving time for layout to count new rows. The
// scroll bar is looked up when the timer fires, so a list rebuilt in between is the one that
// moves.
void ChatViewPage::_scrollToBottom(int delayMs) {
  QPointer<ChatViewPage> self(this);
  QTimer::singleShot(delayMs, this, [self] {
    if (self) chat_frame::glideToEnd(self->_scroll->verticalScrollBar());
  });
}

// Gives the button an action while the trimmed text isn't empty and clears it otherwise. Runs on
// typing and again after a send empties the field.
void ChatViewPage::_updateSendButton() {
  QuillonButtonOptions options = _sendButton->options();
  if (_input->text().trimmed().isEmpty()) {
    options.onPressed = nullptr;
  } else {
    options.onPressed = [this] { (void)_sendFromView(); };
  }
  _sendButton->setOptions(options);
}

// Fetches the order's messages and rebuilds the list. A failed or unexpected reply leaves
// _messages as it was, and the page still leaves the spinner and emits completeChatLoaded.
QCoro::Task<void> ChatViewPage::_loadCompleteChat() {
  if (!_orderId || *_orderId == 0) co_return;
  QPointer<ChatViewPage> self(this);
  _isLoading = true;
  // Starts empty for this load; _sendFromView adds to it as long as _isLoading is set.
  _sentDuringLoad = Json::array();
  _body->setCurrentWidget(_spinner);
  ApiRequest request;
  request.path = QStringLiteral("/api/messages/orders/") + ApiClient::segment(*_orderId);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The page may have been destroyed during the request, so no member may be touched before this
  // check.
  if (!self) co_return;
  if (!reply.answered()) {
    qWarning().noquote() << "Error loading complete chat:" << reply.error;
  } else if (reply.status == 200 && !reply.hasJson()) {
    qWarning().noquote() << "Error loading complete chat: the reply is not JSON";
  } else if (reply.status == 200 && reply.isObject() &&
             reply.json.value("success", Json(false)) == Json(true) &&
             reply.json.contains("messages") && reply.json["messages"].is_array()) {
    Json loaded = Json::array();
    for (const Json& message : reply.json["messages"]) {
      // Entries that aren't objects are dropped, because the bubble code reads each message by
      // key.
      if (message.is_object()) loaded.push_back(message);
    }
    // A message typed during the load stays unless the backend already returns it.
    for (const Json& sent : _sentDuringLoad) {
      // Compared by text among the seller's own messages, as the local id is a clock value made up
      // on this side and can't be matched with the backend's.
      const QString text = record::text(sent, record::Reader::sellerChatView);
      const bool returned = std::any_of(loaded.begin(), loaded.end(), [&](const Json& m) {
        return isOwn(m) && record::text(m, record::Reader::sellerChatView) == text;
      });
      if (!returned) loaded.push_back(sent);
    }
    _messages = std::move(loaded);
    // Safe to request before the list is rebuilt: no await follows, so the timer can't fire until
    // _showMessages below has run.
    _scrollToBottom(100);
  }
  _sentDuringLoad = Json::array();
  _isLoading = false;
  // Runs after a failed load too; messages sent meanwhile are already in _messages and get their
  // rows again.
  _showMessages();
  _body->setCurrentWidget(_scroll);
  emit completeChatLoaded();
}

// Shows the message before it is delivered, then hands the text to the callback. Blank input is
// ignored, and the text is sent trimmed.
QCoro::Task<void> ChatViewPage::_sendFromView() {
  const QString text = _input->text().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<ChatViewPage> self(this);
  const QDateTime now = Clock::now();
  // The send time in milliseconds doubles as the message's id until the backend's copy replaces
  // it, and is the key under which a failure is recorded.
  const qint64 localId = now.toMSecsSinceEpoch();
  Json local = Json::object();
  local["id"] = localId;
  local["sender"] = _ownName.toStdString();
  local["receiver"] = _otherPerson.toStdString();
  local["message"] = text.toStdString();
  local["sentAt"] = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
  local["isRead"] = false;
  local["message_type"] = "text";
  local["type"] = "user";
  _messages.push_back(local);
  // _messages alone isn't enough here, since a successful reply replaces it; this second copy is
  // what _loadCompleteChat merges back in.
  if (_isLoading) _sentDuringLoad.push_back(local);
  _appendRow(int(_messages.size()) - 1);
  _input->setText(QString());
  _updateSendButton();
  QuillonHaptics::lightImpact();
  _scrollToBottom(100);
  // Without a callback the message stays on the page as typed, and sendFinished is not emitted.
  if (!_onSend) co_return;
  QCoro::Task<bool> sending = _onSend(text);
  const bool delivered = co_await sending;
  if (!self) co_return;
  if (!delivered) {
    // Recorded before the row is refreshed, because _buildMessageBubble reads _failed to choose
    // the footer.
    _failed.insert(localId, true);
    // Found by its id: a reload may have put other messages around it meanwhile.
    for (std::size_t i = _messages.size(); i-- > 0;) {
      // Searched from the newest back, where a fresh message usually sits. The sender is checked
      // as well, so a partner's message with the same id isn't redrawn.
      if (json::integer(_messages[i].value("id", Json())) == localId && isOwn(_messages[i])) {
        _refreshRow(int(i));
        break;
      }
    }
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).failedToSendMessage());
  }
  emit sendFinished(delivered);
}

void ChatViewPage::paintEvent(QPaintEvent*) {
  // Paints the page's ground, which stays visible behind the messages because _showMessages turns
  // off the list's own fill.
  QPainter p(this);
  p.fillRect(rect(), _isLight() ? QColor(Qt::white) : QColor(Qt::black));
}

}  // namespace tellumo::app

#include "moc_chat_view_page.cpp"
