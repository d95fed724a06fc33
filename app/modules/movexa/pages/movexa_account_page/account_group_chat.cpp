// The group chat sheet: the messages loaded once, runs of one sender, own sends shown at once
// and marked when the backend did not take them.
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "modules/movexa/pages/movexa_account_page/account_group_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/incremental_rows.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Rows are built in blocks of this many, newest first: two blocks at once (two sheet heights of
// one-line messages), then one more each time the driver scrolls near the top.
constexpr int kChatBlockRows = 20;
constexpr int kChatFirstBlocks = 2;

// The send control: an up-arrow in a filled circle.
class ChatSendFace final : public QWidget {
 public:
  explicit ChatSendFace(bool light) : _light(light) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::foreground(_light));
    p.drawEllipse(rect());
    QPen pen(_light ? Qt::white : Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The centre comes from QRectF because QRect::center works in whole pixels: for 36 by 36 it
    // would give (17, 17) instead of (18, 18). The stem then runs from y = 26 up to y = 10, where
    // the head has its tip.
    const QPointF c = QRectF(rect()).center();
    p.drawLine(QPointF(c.x(), c.y() + 8), QPointF(c.x(), c.y() - 8));
    QPainterPath head;
    head.moveTo(c.x() - 6, c.y() - 2);
    head.lineTo(c.x(), c.y() - 8);
    head.lineTo(c.x() + 6, c.y() - 2);
    p.drawPath(head);
  }

 private:
  bool _light;
};

// The avatar of another member's run: the first letter in a circle.
class ChatAvatar final : public QWidget {
 public:
  ChatAvatar(QString letter, bool light) : _letter(std::move(letter)), _light(light) {
    setFixedSize(32, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::tint(_light, 0.1));
    p.drawEllipse(rect());
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(ui::foreground(_light));
    p.drawText(rect(), Qt::AlignCenter, _letter);
  }

 private:
  QString _letter;
  bool _light;
};

// Null or a value of another type gives empty text, so callers can pass a field straight from the
// backend's JSON.
QString chatText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

// Builds the header and the input bar once; later changes go through `_body`, whose content
// `rebuildBody` replaces as the chat moves between loading, empty and filled.
GroupChatSheet::GroupChatSheet(MovexaAccountPage* page, Json group, bool light)
    : _page(page), _group(std::move(group)), _light(light) {
  setObjectName(QStringLiteral("group_chat_sheet"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(page);
  _groupId = chatText(_group.value("groupId", Json()));
  const QString name =
      _group.value("name", Json()).is_string() ? chatText(_group["name"]) : t.unnamedGroup();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);

  auto* header = ui::row(12);
  header->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Persons, ui::foreground(light), 26,
                                                 ui::tint(light, 0.08), 52, 14}));
  auto* titles = ui::column(2);
  auto* title = new ui::Text(name, 24, 700, ui::foreground(light));
  title->setObjectName(QStringLiteral("chat_title"));
  title->setElided(true);
  titles->addWidget(title);
  auto* count =
      new ui::Text(QString::number(account::chatMemberCount(_group)) + QStringLiteral(" members"),
                   13, 500, ui::tint(light, 0.6));
  count->setObjectName(QStringLiteral("chat_member_count"));
  titles->addWidget(count);
  header->addLayout(titles, 1);
  QuillonIconButtonOptions round;
  round.isSecondary = true;
  auto* gear = QuillonButton::icon(
      {QuillonGlyph::Settings},
      [this] {
        QuillonHaptics::lightImpact();
        // The opener sees the value and opens the settings of the same group.
        if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet("settings");
      },
      round);
  gear->setObjectName(QStringLiteral("chat_settings"));
  header->addWidget(gear);
  column->addLayout(header);

  _body = new QWidget();
  _bodyLayout = new QVBoxLayout(_body);
  _bodyLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(_body, 1);

  auto* bar = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.05), 24, {}, 1, {12, 6, 6, 6}});
  bar->setMinimumHeight(48);
  bar->setMaximumHeight(120);
  auto* barRow = ui::row(8);
  QuillonTextFieldOptions options;
  options.hint = t.message();
  options.minLines = 1;
  options.maxLines = 5;
  options.keyboardType = QuillonKeyboardType::Multiline;
  options.textCapitalization = QuillonCapitalization::Sentences;
  // The bar is the field's surface.
  options.filled = false;
  _field = new QuillonTextField(options);
  _field->setObjectName(QStringLiteral("chat_field"));
  barRow->addWidget(_field, 1);
  QuillonTapOptions tap;
  // A QCoro task that is dropped goes on running, so the tap handler need not wait for the send.
  tap.onTap = [this] { (void)sendMessage(); };
  auto* send = new QuillonTap(new ChatSendFace(light), std::move(tap));
  send->setObjectName(QStringLiteral("chat_send"));
  send->setCursor(Qt::PointingHandCursor);
  barRow->addWidget(send, 0, Qt::AlignBottom);
  bar->column()->addLayout(barRow);
  column->addWidget(bar);

  // The body is filled before the request starts, so the sheet is not blank while the messages are
  // on their way.
  rebuildBody();
  (void)loadMessages();
}

// The height is 92% of the page's window: 920 for a window of 1000, or 828 from the assumed 900
// when there is no page.
QSize GroupChatSheet::sizeHint() const {
  const QWidget* window = _page ? _page->window() : nullptr;
  return {520, int((window ? window->height() : 900) * 0.92)};
}

// The id stays JSON, so a number or a string goes to the backend in the type it came in. "userId"
// wins over "id" and a null is passed over: {"userId": null, "id": 7} gives 7. Without a usable
// account map the result is null.
Json GroupChatSheet::ownId() const {
  const std::shared_ptr<Json> map = _page ? _page->accountMap() : nullptr;
  if (!map || !map->is_object()) return Json();
  for (const char* key : {"userId", "id"}) {
    const auto it = map->find(key);
    if (it != map->end() && !it->is_null()) return *it;
  }
  return Json();
}

// The own id and the fallback name are read before the wait and handed on with the reply, so
// nothing is read from the page after it. `self` is checked first on resuming, because the sheet
// can be closed while the request runs.
QCoro::Task<void> GroupChatSheet::loadMessages() {
  QPointer self(this);
  const QString fallback = AppLocalizations::ofOrEnglish(_page).userFallback();
  const Json own = ownId();
  QCoro::Task<ApiResponse> call =
      ApiClient::get(QStringLiteral("/api/group-messages/") + ApiClient::segment(_groupId));
  const ApiResponse reply = co_await std::move(call);
  if (!self) co_return;
  applyMessagesReply(reply, own, fallback);
}

// Takes the own id and the fallback name as they stand now, for a caller that has just a reply.
void GroupChatSheet::applyMessagesReply(const ApiResponse& reply) {
  applyMessagesReply(reply, ownId(), AppLocalizations::ofOrEnglish(_page).userFallback());
}

// Status 200 with JSON replaces the list, and a "messages" member that is not an array leaves it
// empty. Any other reply keeps the entries there are. Loading ends either way, so a failed load
// with no entries shows the empty notice instead of a lasting indicator.
void GroupChatSheet::applyMessagesReply(const ApiResponse& reply, const Json& own,
                                        const QString& fallback) {
  if (reply.status == 200 && reply.hasJson()) {
    const Json messages = reply.member("messages");
    // From here on an index taken earlier no longer names the same entry.
    _entries = Json::array();
    if (messages.is_array()) {
      for (const Json& message : messages) {
        _entries.push_back(account::chatEntryFromMessage(message, own, fallback));
      }
    }
  } else {
    consoleLine(QStringLiteral("⚠️ Group messages not loaded: ") +
                (reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error));
  }
  _loading = false;
  // A new list, opened at its newest message.
  rebuildBody();
  scrollToEnd(100, 300);
}

// Shows the message before the backend has answered: the entry is added and drawn, the field is
// cleared, and `deliver` then settles whether it was sent. Text of nothing but spaces ends here
// and leaves the field as it is.
QCoro::Task<void> GroupChatSheet::sendMessage() {
  QPointer self(this);
  const QString text = _field->text().trimmed();
  if (text.isEmpty()) co_return;
  const std::shared_ptr<Json> map = _page ? _page->accountMap() : nullptr;
  const Json first = map && map->is_object() ? map->value("firstName", Json()) : Json();
  const QString sender =
      first.is_string() ? chatText(first) : AppLocalizations::ofOrEnglish(_page).youLabel();
  // These are the keys `buildRow` reads, plus "sending", by which `deliver` recognises an entry
  // made here when the reply arrives.
  Json entry{{"text", text.toStdString()},
             {"isMe", true},
             {"sender", sender.toStdString()},
             {"timestamp", account::localMessageTimestamp(Clock::now()).toStdString()},
             {"sending", true}};
  _entries.push_back(std::move(entry));
  const int index = int(_entries.size()) - 1;
  _field->setText(QString());
  // `_rows` is null while the indicator or the empty notice is showing. The first message of an
  // empty chat therefore rebuilds the body, which turns the notice into a list.
  if (_rows) {
    appendRow(index);
  } else {
    rebuildBody();
  }
  scrollToEnd(50, 200);
  co_await deliver(index);
}

// Runs from the tap on a failed row's mark and sends the same entry again in its place, without
// adding a second one.
QCoro::Task<void> GroupChatSheet::resend(int index) {
  if (index < 0 || index >= int(_entries.size())) co_return;
  // The flag is cleared below before the request goes out, so a second tap stops here instead of
  // sending the message twice.
  if (_entries[index].value("failed", false) != true) co_return;
  _entries[index]["failed"] = false;
  _entries[index]["sending"] = true;
  refreshRow(index);
  co_await deliver(index);
}

// Posts the entry at `index` and writes the outcome back to it. `sendMessage` and `resend` both
// set "sending" and draw the row before they call this.
QCoro::Task<void> GroupChatSheet::deliver(int index) {
  QPointer self(this);
  // This reference is good only up to the wait: a message added meanwhile can move the array's
  // storage. The body copies what it needs, and the entry is looked up again by index afterwards.
  const Json& entry = _entries[index];
  Json body{{"groupId", _groupId.toStdString()},
            {"userId", ownId()},
            {"message", entry["text"]},
            {"senderName", entry["sender"]}};
  QCoro::Task<ApiResponse> call =
      ApiClient::post(QStringLiteral("/api/group-messages/send"), std::move(body));
  const ApiResponse reply = co_await std::move(call);
  if (!self) co_return;
  const bool sent = reply.status == 200;
  consoleLine(
      sent ? QStringLiteral("Group message sent")
           : QStringLiteral("⚠️ Group message not sent: ") +
                 (reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error));
  // A load that finished meanwhile may have replaced the list.
  if (index >= int(_entries.size()) || !_entries[index].contains("sending")) co_return;
  _entries[index]["sending"] = false;
  // "failed" is what makes `buildRow` show the mark that leads to `resend`.
  _entries[index]["failed"] = !sent;
  refreshRow(index);
}

// The delay gives new rows time to be laid out before the movement starts. With `this` as the
// timer's context, nothing fires once the sheet is gone.
void GroupChatSheet::scrollToEnd(int delayMs, int durationMs) {
  QTimer::singleShot(delayMs, this, [this, durationMs] {
    // The body may have been rebuilt without a list during the delay.
    if (!_scroll) return;
    QPointer<QScrollBar> bar = _scroll->verticalScrollBar();
    const int from = bar->value();
    // The list is the animation's parent, so a rebuild that deletes the list ends the run with it.
    auto* run = new QVariantAnimation(_scroll);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(durationMs);
    run->setEasingCurve(QEasingCurve::OutCubic);
    // The end is read at every step, not when the run starts: rows still waiting to be laid out
    // (a slow machine) move it. Once there, the rows' builder keeps the view at the end.
    connect(run, &QVariantAnimation::valueChanged, bar, [bar, from](const QVariant& v) {
      // From 100 with a maximum of 500, the halfway step is 300; if the maximum has grown to 700
      // by then, it is 400.
      bar->setValue(from + qRound((bar->maximum() - from) * v.toDouble()));
    });
    connect(run, &QAbstractAnimation::finished, bar, [bar] { bar->setValue(bar->maximum()); });
    run->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

// Empties `_body` for `rebuildBody`. The builder goes first, because it works on the layout and
// the scroll bar that are removed next.
void GroupChatSheet::clearBody() {
  delete _rowsBuilder;
  // takeAt hands over the layout item but not its widget, so the two are released separately. The
  // widget is hidden at once, as deleteLater keeps it until the event loop runs and it would
  // otherwise show beside the new content.
  while (QLayoutItem* item = _bodyLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Null pointers tell `scrollToEnd`, `sendMessage` and `refreshRow` that there is no list to work
  // on.
  _scroll = nullptr;
  _rows = nullptr;
  _rowWidgets.clear();
}

// Draws one of three states from `_loading` and `_entries`: the indicator, the empty notice or the
// list.
void GroupChatSheet::rebuildBody() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const bool light = _light;
  clearBody();
  // Loading is tested before emptiness, so a chat whose messages have not arrived is not announced
  // as having none.
  if (_loading) {
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("chat_loading"));
    box->setFixedSize(24, 24);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    boxLayout->addWidget(new TellumoLoadingIndicator(20));
    _bodyLayout->addWidget(box, 1, Qt::AlignCenter);
    return;
  }
  if (_entries.empty()) {
    auto* empty = new QWidget();
    empty->setObjectName(QStringLiteral("chat_empty"));
    auto* column = ui::column(12);
    column->addStretch(1);
    column->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChatBubble, ui::tint(light, 0.5),
                                                   36, ui::tint(light, 0.06), 80, 24}),
                      0, Qt::AlignHCenter);
    auto* title = new ui::Text(t.noMessagesYet(), 24, 700, ui::foreground(light));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new ui::Text(t.sendFirstMessage(), 15, 400, ui::tint(light, 0.6));
    hint->setObjectName(QStringLiteral("chat_empty_hint"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    empty->setLayout(column);
    _bodyLayout->addWidget(empty, 1);
    return;
  }
  _scroll = new QScrollArea();
  _scroll->setObjectName(QStringLiteral("chat_list"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(_scroll);
  auto* list = new QWidget();
  _rows = new QVBoxLayout(list);
  _rows->setContentsMargins(16, 16, 16, 16);
  _rows->setSpacing(0);
  // Below the rows: a short chat sits at the top.
  _rows->addStretch(1);
  _scroll->setWidget(list);
  // setWidget fills the content with the window colour; the sheet's own colour shows through.
  list->setAutoFillBackground(false);
  _bodyLayout->addWidget(_scroll, 1);

  const QWidget* host = _page ? _page->window() : window();
  // Bubbles take up to 72% of the window's width, 720 of 1000. Rows built or added later use the
  // same value.
  _bubbleMax = int((host ? host->width() : 1000) * 0.72);
  // The shapes, the time and the row slots must be ready before the builder is created, because
  // its callback uses them through `buildRow`.
  _shapes = account::chatRunShapes(_entries);
  _now = Clock::now();
  const int count = int(_entries.size());
  // A null slot stands for a row not built yet; `refreshRow` leaves such a row alone.
  _rowWidgets.assign(std::size_t(count), nullptr);
  // Only the newest rows are built, older ones as the driver scrolls up; rows sent later are
  // added below them by appendRow.
  IncrementalRows::Options options;
  options.count = count;
  // With 50 entries, 40 rows are built at the start and the 10 oldest wait for scrolling.
  options.first = kChatFirstBlocks * kChatBlockRows;
  options.batch = kChatBlockRows;
  options.towardStart = true;
  options.rowsPerBlock = kChatBlockRows;
  // `count` is captured by value, so messages sent later do not shift the older rows: with 50
  // loaded, the row after the first 40 is index 9, however many have been added since.
  _rowsBuilder =
      new IncrementalRows(_rows, _scroll->verticalScrollBar(), options, [this, count](int built) {
        // Rows are counted from the newest.
        const int index = count - 1 - built;
        QWidget* row = buildRow(index);
        _rowWidgets[std::size_t(index)] = row;
        return row;
      });
}

// Adds the widget for an entry that is already the last in `_entries`, without rebuilding the
// list, so the rows built so far stay as they are.
void GroupChatSheet::appendRow(int index) {
  // The old shapes are kept for comparison, to find out whether the row above has to be drawn
  // again.
  const std::vector<account::ChatRowShape> before = std::move(_shapes);
  _shapes = account::chatRunShapes(_entries);
  _now = Clock::now();
  _rowWidgets.resize(_entries.size(), nullptr);
  // The row above may no longer end its run (its time goes, its gap narrows).
  const std::size_t above = std::size_t(index) - 1;
  // For index 0 the unsigned `above` wraps round to a huge value, so the first row is ruled out
  // before it is used.
  if (index > 0 && above < before.size() &&
      (before[above].runStart != _shapes[above].runStart ||
       before[above].runEnd != _shapes[above].runEnd)) {
    refreshRow(index - 1);
  }
  QWidget* row = buildRow(index);
  _rowWidgets[std::size_t(index)] = row;
  // Above the closing stretch.
  _rows->insertWidget(_rows->count() - 1, row);
  // Shown now rather than on a later turn, so the next layout pass counts it.
  if (_rows->parentWidget()->isVisible()) row->show();
}

// Draws a row again by building a new widget and putting it in the old one's place, since a change
// of state can add or remove parts such as the mark or the time.
void GroupChatSheet::refreshRow(int index) {
  if (!_rows) {
    rebuildBody();
    return;
  }
  QWidget* old = std::size_t(index) < _rowWidgets.size() ? _rowWidgets[std::size_t(index)] : nullptr;
  // A row not built yet is built from the entry as it stands when it comes into view.
  if (!old || !old->parentWidget()) return;
  // In a block of loaded rows, or in the list itself for rows sent since.
  auto* box = qobject_cast<QBoxLayout*>(old->parentWidget()->layout());
  // -1 means the old widget is not in a box layout that could take the new one, and the row stays
  // as it is.
  const int at = box ? box->indexOf(old) : -1;
  if (at < 0) return;
  QWidget* row = buildRow(index);
  _rowWidgets[std::size_t(index)] = row;
  // The new row goes in first and pushes the old one down by a place, so the position found above
  // is still right when it is used.
  box->insertWidget(at, row);
  box->removeWidget(old);
  old->hide();
  // The tap that calls `resend` comes from inside the old row, so deleting it at once would
  // destroy a widget whose handler is still running.
  old->deleteLater();
  if (box->parentWidget()->isVisible()) row->show();
}

// Builds one row from the entry and its place in a run of messages by the same sender. `_shapes`,
// `_now` and `_bubbleMax` have to be current for the list before this is called.
QWidget* GroupChatSheet::buildRow(int i) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const bool light = _light;
  const Json& entry = _entries[std::size_t(i)];
  const account::ChatRowShape shape = _shapes[std::size_t(i)];
  const bool mine = entry.value("isMe", false);
  const QString sender = chatText(entry.value("sender", Json()));
  auto* row = new QWidget();
  auto* line = ui::row(8);
  // Rows of one run sit close together: three in a run get gaps of 3, 3 and 12. For another
  // member, the avatar and name go on the first, and the time on the last.
  line->setContentsMargins(0, 0, 0, shape.runEnd ? 12 : 3);
  if (!mine) {
    if (shape.runStart) {
      line->addWidget(
          new ChatAvatar(sender.isEmpty() ? QStringLiteral("U") : sender.left(1).toUpper(), light),
          0, Qt::AlignTop);
    } else {
      // The width of `ChatAvatar`, so that the later bubbles of a run line up under the first.
      line->addSpacing(32);
    }
  } else {
    // The stretch comes before the bubble for own messages and after it for others, which pushes
    // them to opposite sides.
    line->addStretch(1);
  }
  auto* stack = ui::column(4);
  const Qt::Alignment side = mine ? Qt::AlignRight : Qt::AlignLeft;
  if (!mine && shape.runStart) {
    auto* name =
        new ui::Text(sender.isEmpty() ? t.userFallback() : sender, 13, 600, ui::tint(light, 0.7));
    name->setObjectName(QStringLiteral("chat_sender"));
    stack->addWidget(name, 0, side);
  }
  // Own bubbles take the inverse colours of the others'.
  const bool inverse = mine;
  auto* bubble = new ui::Panel(ui::PanelStyle{
      inverse ? ui::foreground(light) : ui::tint(light, 0.07), 18, {}, 1, {14, 10, 14, 10}});
  bubble->setObjectName(mine ? QStringLiteral("chat_bubble_mine")
                             : QStringLiteral("chat_bubble_other"));
  bubble->setMaximumWidth(_bubbleMax);
  auto* text =
      new ui::Text(chatText(entry.value("text", Json())), 16, 400,
                   inverse ? (light ? QColor(Qt::white) : QColor(Qt::black)) : ui::foreground(light));
  text->setObjectName(QStringLiteral("chat_text"));
  text->setWordWrap(true);
  bubble->column()->addWidget(text);
  stack->addWidget(bubble, 0, side);
  // The mark takes the place of the time, even on the last row of a run.
  if (entry.value("failed", false) == true) {
    QuillonTapOptions again;
    // The handler keeps the index rather than the entry, and `resend` checks both the range and
    // the flag before it acts.
    again.onTap = [this, i] { (void)resend(i); };
    auto* mark =
        new QuillonTap(new ui::Text(t.failedToSendMessage(), 12, 600, QColor(0xE5, 0x39, 0x35)),
                       std::move(again));
    mark->setObjectName(QStringLiteral("chat_not_sent"));
    mark->setCursor(Qt::PointingHandCursor);
    stack->addWidget(mark, 0, side);
  } else if (shape.runEnd) {
    const Json stamp = entry.value("timestamp", Json());
    auto* time =
        new ui::Text(account::messageTimeLabel(&stamp, _now), 12, 500, ui::tint(light, 0.5));
    time->setObjectName(QStringLiteral("chat_time"));
    stack->addWidget(time, 0, side);
  }
  line->addLayout(stack);
  if (!mine) line->addStretch(1);
  row->setLayout(line);
  return row;
}

// Shows the chat and, if it was closed through the settings button, opens the settings of the same
// group once the chat sheet has given its result.
QCoro::Task<void> MovexaAccountPage::_showGroupChatModal(Json group) {
  QPointer self(this);
  // The sheet gets a copy of the group, as the original is still needed for the settings.
  auto* sheet = new GroupChatSheet(this, group, light());
  const Json result = co_await presentSheet(sheet, Frame::chat);
  // The page may be gone by the time the sheet closes, so `self` is tested first; any result other
  // than "settings" ends here.
  if (!self || result != Json("settings")) co_return;
  QCoro::Task<void> settings = _showGroupSettingsModal(std::move(group));
  co_await std::move(settings);
}

}  // namespace tellumo::app
