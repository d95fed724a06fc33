/*
 * Builds and runs one assistant conversation. The constructor assembles header, message area and
 * input bar, then restores the stored lines. A question goes from the input field into
 * `_messages`, gets a row, is posted with its history, and the reply takes the same path back as a
 * model line. Rows are built from `_messages` by index, and `_typingIndex` and `_enteringIndices`
 * must be set before a row is built, because they decide whether it is revealed or animated. The
 * mode picks colours, widths, haptics and when history is saved. Coroutines hold a QPointer to the
 * page, since it may be destroyed while they wait.
 */
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_send_button.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/chat_page_frame.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_easing.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/quillon_transform_effect.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

namespace {

// Shared by every page in the process. A value above 0 replaces nubo::kTimeoutMs when a request is
// built; 0 leaves the normal wait in force.
int gNuboTimeoutOverrideMs = 0;

// QColor's QRgb constructor ignores the top byte and makes the colour opaque, so translucent
// shades have to go through nuboAlpha.
const QColor kNuboPageViolet(0xFF6C63FFu);
const QColor kNuboPageTeal(0xFF3ECFCFu);
const QColor kNuboPageRed(0xFFFF3B30u);

// Works on its own copy, so the shared constants stay opaque. `alpha` runs from 0 to 1.
QColor nuboAlpha(QColor c, double alpha) {
  c.setAlphaF(alpha);
  return c;
}

// The logo in a rounded square.
class NuboLogoTile final : public QWidget {
 public:
  NuboLogoTile(bool isLight, int size, QWidget* parent)
      : QWidget(parent), _logo(nuboLogo(isLight)) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The radius is fixed while the size is not: at the 40 px the header asks for, 20 is half the
    // side and the clip becomes a circle.
    clip.addRoundedRect(QRectF(rect()), 20, 20);
    p.setClipPath(clip);
    // With a null pixmap nothing is drawn, but the tile still keeps its fixed place in the header.
    if (!_logo.isNull()) p.drawPixmap(QRectF(rect()), _logo, QRectF(_logo.rect()));
  }

 private:
  QPixmap _logo;
};

// A bubble's ground: the mode's colours and corners.
class NuboBubbleFrame final : public QWidget {
 public:
  NuboBubbleFrame(nubo::Mode mode, bool isLight, bool isUser, bool shadow, QWidget* parent)
      : QWidget(parent), _mode(mode), _isLight(isLight), _isUser(isUser), _shadow(shadow) {
    auto* layout = new QVBoxLayout(this);
    // nuboFitBubble reads these margins back to work out the room left for text, so they can
    // change here without a second edit.
    layout->setContentsMargins(16, 11, 16, 11);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel keeps antialiased edges inside the widget, and 2 px more are left below for
    // the shadow. A 40 px high bubble has its box from 0.5 to 37.5, and the shadow, moved down by
    // 2, ends at 39.5.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
    QPainterPath path;
    if (_mode == nubo::Mode::driver) {
      const double r = 18, small = 4;
      // The tight corner sits at the bottom on the speaker's side: right for the user, left for
      // the assistant.
      const double bl = _isUser ? r : small, br = _isUser ? small : r;
      path.moveTo(box.left() + r, box.top());
      // The outline runs clockwise from the top edge. Each arcTo first draws a straight line from
      // the current point to the arc's start, which is how the sides appear without any lineTo.
      path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
      path.arcTo(QRectF(box.right() - 2 * br, box.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
      path.arcTo(QRectF(box.left(), box.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
      path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
      path.closeSubpath();
      if (_isUser) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, kNuboPageViolet);
        gradient.setColorAt(1, kNuboPageTeal);
        p.fillPath(path, gradient);
        // Returning here means the user's gradient bubble gets no shadow, whatever `_shadow` says.
        return;
      }
      // Painted before the ground, which then covers all but the strip that sticks out below.
      if (_shadow) p.fillPath(path.translated(0, 2), QColor(0, 0, 0, 10));
      p.fillPath(path, _isLight ? QColor(Qt::white) : QColor(0xFF0A0A0Au));
      return;
    }
    // Business bubbles have four equal corners and do not look at `_shadow`.
    path.addRoundedRect(box, 18, 18);
    if (_isUser) {
      p.fillPath(path, _isLight ? QColor(Qt::black) : QColor(Qt::white));
    } else {
      p.fillPath(path, _isLight ? QColor(0, 0, 0, 15) : QColor(255, 255, 255, 36));
    }
  }

 private:
  nubo::Mode _mode;
  bool _isLight;
  bool _isUser;
  bool _shadow;
};

// Dynamic property in which _buildBubble leaves the text's unwrapped width on the label, for
// nuboFitBubble to read at each later resize.
constexpr char kNuboTextWidth[] = "nuboTextWidth";

// A bubble at most `maxWidth` wide (with its entrance wrapper, when it has one), its text as wide
// as it needs up to that, so that a short line stays on one line and a long one wraps at the
// bubble's edge.
void nuboFitBubble(QWidget* bubble, QWidget* shown, int maxWidth) {
  // Example: with a maxWidth of 300 and side margins of 16 the room is 268. A text 100 wide gets a
  // minimum of 100 and stays on one line; one 500 wide gets 268 and wraps.
  bubble->setMaximumWidth(maxWidth);
  if (shown != bubble) shown->setMaximumWidth(maxWidth);
  auto* label = bubble->findChild<QLabel*>(QStringLiteral("nubo_bubble_text"));
  // Bubbles holding the typewriter text or the typing dots have no such label and take just the
  // maximum width.
  if (!label) return;
  const QMargins margins = bubble->layout()->contentsMargins();
  // The clamp covers a page that is still too narrow for the margins, where the room would come
  // out negative.
  const int room = std::max(0, maxWidth - margins.left() - margins.right());
  label->setMinimumWidth(std::min(label->property(kNuboTextWidth).toInt(), room));
}

// The confirmation of clearing the conversation.
class NuboClearSheet final : public QWidget {
 public:
  // Reports the choice by closing its sheet with true or false; the clearing itself is done by
  // _confirmClearNuboMessages.
  NuboClearSheet(nubo::Mode mode, const QColor& textColor, QWidget* parent = nullptr)
      : QWidget(parent) {
    setObjectName(QStringLiteral("nubo_clear_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    const bool business = mode == nubo::Mode::business;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    column->addWidget(new DragHandle(this));
    auto* title = new QHBoxLayout();
    title->setSpacing(10);
    title->addWidget(new chat_frame::Glyph(QuillonGlyph::Trash, 22, textColor, this));
    auto* heading = chat_frame::label(business ? l10n.deleteChat() : l10n.clearChat(), 22, 700,
                                      textColor, this);
    title->addWidget(heading, 1);
    column->addLayout(title);
    auto* body = chat_frame::label(
        business ? l10n.thisActionCannotBeUndone() : l10n.deleteNuboHistoryConfirm(), 14, 400,
        business ? nuboAlpha(textColor, 0.7) : textColor, this, true);
    // The question takes the sheet's width and wraps in it, however narrow the window.
    body->setMinimumWidth(0);
    column->addWidget(body);
    QuillonButtonOptions del;
    del.label = l10n.delete_();
    del.backgroundColor = kNuboPageRed;
    del.foregroundColor = Qt::white;
    del.width = std::numeric_limits<double>::infinity();
    del.onPressed = [this, business] {
      if (business) QuillonHaptics::mediumImpact();
      // The scope is looked up at the press, because during construction this widget has not yet
      // been handed to the bottom sheet. Without a scope the press closes nothing.
      if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(true);
    };
    auto* deleteButton = new QuillonButton(del, this);
    deleteButton->setObjectName(QStringLiteral("nubo_clear_delete"));
    column->addWidget(deleteButton);
    QuillonButtonOptions cancel;
    cancel.label = l10n.cancel();
    cancel.isSecondary = true;
    cancel.width = std::numeric_limits<double>::infinity();
    cancel.onPressed = [this, business] {
      if (business) QuillonHaptics::lightImpact();
      if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(false);
    };
    auto* cancelButton = new QuillonButton(cancel, this);
    cancelButton->setObjectName(QStringLiteral("nubo_clear_cancel"));
    column->addWidget(cancelButton);
  }
};

}  // namespace

NuboAiChatPage::NuboAiChatPage(nubo::Mode mode, bool isLight, QWidget* parent)
    : QWidget(parent), _mode(mode), _isLight(isLight) {
  setObjectName(QStringLiteral("nubo_ai_chat_page"));
  setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _columnBox = new QWidget(this);
  // Being aligned, the column gets its size hint instead of the full width, so _applyLayout has to
  // give it a minimum width.
  outer->addWidget(_columnBox, 1, Qt::AlignHCenter);
  auto* column = new QVBoxLayout(_columnBox);
  column->setContentsMargins(16, 12, 16, 8);
  column->setSpacing(0);

  _buildHeader(column);
  column->addWidget(new QuillonDivider(
      QuillonDividerOptions{1, QMargins(0, 10, 0, 0), nuboAlpha(_textColor(), 0.06)}, this));

  _body = new QStackedWidget(this);
  _welcome = new NuboAnimatedWelcome(_textColor(), _isLight, _body);
  _body->addWidget(_welcome);
  _scroll = new QScrollArea(_body);
  setUpPageScroll(_scroll);
  _listBox = new QWidget();
  // As wide as the view, never held wider by its bubbles: their widths follow the list's.
  _listBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _listBox->installEventFilter(this);
  _list = new QVBoxLayout(_listBox);
  _list->setContentsMargins(0, 16, 0, 16);
  _list->setSpacing(10);
  // This stretch must remain the list's last item: it keeps short conversations at the top, and
  // the inserting code counts on it by using `count() - 1`.
  _list->addStretch(1);
  _scroll->setWidget(_listBox);
  // setWidget turns the fill on; the page's own ground shows through in both themes.
  _listBox->setAutoFillBackground(false);
  _body->addWidget(_scroll);
  column->addWidget(_body, 1);

  _buildInputBar(column);

  if (_mode == nubo::Mode::driver) {
    // The page fades in and rises from 4 % of its height below its place, drawn so, while its
    // layout stays where it ends.
    _pageEntrance = new QuillonTransformEffect(_columnBox);
    // Set before the animation starts, so the page cannot show at full opacity first.
    _pageEntrance->setOpacity(0);
    // The widget takes ownership of the effect. Setting nullptr when the animation finishes
    // deletes it, which also clears the QPointer `_pageEntrance` and so marks the entrance as
    // over.
    _columnBox->setGraphicsEffect(_pageEntrance);
    _pageEntranceCtrl = new QVariantAnimation(this);
    _pageEntranceCtrl->setStartValue(0.0);
    _pageEntranceCtrl->setEndValue(1.0);
    _pageEntranceCtrl->setDuration(500);
    _pageEntranceCtrl->setEasingCurve(sheet_easing::easeOut());
    connect(_pageEntranceCtrl, &QVariantAnimation::valueChanged, this,
            &NuboAiChatPage::_applyPageEntrance);
    connect(_pageEntranceCtrl, &QVariantAnimation::finished, this, [this] {
      if (_pageEntrance) _columnBox->setGraphicsEffect(nullptr);
    });
    _pageEntranceCtrl->start();
  }

  // These calls come last because restoring needs the list and the stacked body, and
  // _refreshControls needs both the clear and the send button.
  _loadUsername();
  _loadNuboMessages();
  _applyLayout();
  _refreshControls();
}

NuboAiChatPage::~NuboAiChatPage() = default;

void NuboAiChatPage::_applyPageEntrance() {
  // Null in business mode and once the entrance has finished, so resizeEvent can call this at any
  // time.
  if (!_pageEntrance) return;
  const double e = _pageEntranceCtrl->currentValue().toDouble();
  _pageEntrance->setOpacity(e);
  // On a page 800 px high the offset is 32 px at the start, 16 px at half the eased value and 0 at
  // the end.
  _pageEntrance->setTransform(QTransform::fromTranslate(0, (1.0 - e) * 0.04 * height()));
}

// Without an effect the page is drawn plainly, so this reports full opacity and pageEntranceOffset
// reports no shift.
double NuboAiChatPage::pageEntranceOpacity() const {
  return _pageEntrance ? _pageEntrance->opacity() : 1.0;
}

double NuboAiChatPage::pageEntranceOffset() const {
  return _pageEntrance ? _pageEntrance->transform().dy() : 0.0;
}

// Takes effect from the next question; a request already sent keeps the wait it was given.
void NuboAiChatPage::setTimeoutForTesting(int ms) { gNuboTimeoutOverrideMs = ms; }

QColor NuboAiChatPage::_textColor() const {
  return _isLight ? QColor(Qt::black) : QColor(Qt::white);
}

bool NuboAiChatPage::isWideLayout() const {
  // The limit is inclusive: 960 px is wide, 959 is not. The driver's page is not wide at any
  // width.
  return _mode == nubo::Mode::business && width() >= kWideLayoutWidth;
}

void NuboAiChatPage::_buildHeader(QVBoxLayout* column) {
  const bool business = _mode == nubo::Mode::business;
  const QColor text = _textColor();
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  QuillonIconButtonOptions back;
  back.isSecondary = !business;
  back.size = 40;
  if (business) back.backgroundColor = QColor(Qt::transparent);
  back.foregroundColor = text;
  _backButton = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::ChevronLeft},
      [this, business] {
        if (business) QuillonHaptics::lightImpact();
        emit closeRequested();
      },
      back, this);
  _backButton->setObjectName(QStringLiteral("nubo_back"));
  row->addWidget(_backButton);
  row->addWidget(new NuboLogoTile(_isLight, 40, this));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(chat_frame::label(QStringLiteral("NuboAI"), 16, 700, text, this));
  auto* status = new QHBoxLayout();
  status->setSpacing(4);
  status->addWidget(new NuboPulsingDot(_mode, this));
  // The text is set once here and does not follow the state of requests.
  status->addWidget(chat_frame::label(AppLocalizations::ofOrEnglish(this).online(), 12, 500,
                                      business ? nuboAlpha(text, 0.55) : kNuboPageTeal, this));
  status->addStretch(1);
  titles->addLayout(status);
  row->addLayout(titles, 1);
  QuillonIconButtonOptions clear;
  clear.isSecondary = !business;
  clear.size = business ? 40 : 36;
  if (business) clear.backgroundColor = QColor(Qt::transparent);
  clear.foregroundColor = business ? text : nuboAlpha(text, 0.5);
  _clearButton = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Trash},
      [this, business] {
        if (business) QuillonHaptics::lightImpact();
        (void)_confirmClearNuboMessages();
      },
      clear, this);
  _clearButton->setObjectName(QStringLiteral("nubo_clear"));
  row->addWidget(_clearButton);
  WindowButtonsCorner::keepClear(row, this);
  column->addLayout(row);
}

void NuboAiChatPage::_buildInputBar(QVBoxLayout* column) {
  const bool business = _mode == nubo::Mode::business;
  _inputRow = new QWidget(this);
  auto* row = new QHBoxLayout(_inputRow);
  row->setContentsMargins(0, 10, 0, 8);
  row->setSpacing(10);
  QuillonTextFieldOptions field;
  field.hint = AppLocalizations::ofOrEnglish(this).messageNuboAi();
  field.maxLines = 5;
  field.minLines = 1;
  field.textInputAction = QuillonInputAction::Send;
  field.textCapitalization = QuillonCapitalization::Sentences;
  // The submitted string is ignored because _sendMessage reads the field itself. Enter and the
  // button thus share the same trimming and the same guard against a second send.
  field.onSubmitted = [this](const QString&) { (void)_sendMessage(); };
  _input = new QuillonTextField(field, _inputRow);
  _input->setObjectName(QStringLiteral("nubo_input"));
  row->addWidget(_input, 1);
  NuboSendButtonStyle send;
  if (business) {
    send.background = _isLight ? QColor(Qt::black) : QColor(Qt::white);
    send.ink = _isLight ? QColor(Qt::white) : QColor(Qt::black);
    send.switchMs = 220;
    send.sendingScale = 0.96;
    send.scaleMs = 180;
    // The control value 1.275 lies above 1, so the scale overshoots its target before it settles.
    send.scaleCurve = sheet_easing::bezier(0.175, 0.885, 0.32, 1.275);  // ease-out-back
  } else {
    send.background = kNuboPageViolet;
    send.ink = Qt::white;
  }
  _sendButton = new NuboSendButton(
      send, [this] { (void)_sendMessage(); }, _inputRow);
  _sendButton->setObjectName(QStringLiteral("nubo_send"));
  // Keeps the button level with the last line as the field grows up to five lines.
  row->addWidget(_sendButton, 0, Qt::AlignBottom);
  column->addWidget(_inputRow);
}

// Read once per page, so a name stored later is picked up by the next page that is built.
void NuboAiChatPage::_loadUsername() {
  _username =
      nubo::usernameFor(_mode, PreferenceStore::instance().getString(QStringLiteral("username")));
}

void NuboAiChatPage::_loadNuboMessages() {
  const std::optional<QString> stored =
      PreferenceStore::instance().getString(nubo::historyKey(_mode));
  // With nothing stored the welcome stays up, as the first widget added to a QStackedWidget is its
  // current one.
  if (!stored) return;
  const std::optional<Json> restored = nubo::restoreHistory(*stored);
  // An unreadable history is left in the store and the page starts empty; the next save replaces
  // it.
  if (!restored) {
    if (_mode == nubo::Mode::business) {
      qWarning().noquote() << "❌ Error loading Nubo messages: the stored history is unreadable";
    }
    return;
  }
  if (_mode == nubo::Mode::business) {
    _messages = *restored;
  } else {
    for (const Json& line : *restored) _messages.push_back(line);
  }
  if (_mode == nubo::Mode::business) {
    qInfo().noquote()
        << QStringLiteral("📦 Loaded %1 NuboAI messages from local").arg(_messages.size());
  }
  _rebuildList();
  if (!restored->empty()) _scrollToBottom();
}

// Writes the whole conversation again under the mode's key. A failed write does not stop the
// callers: business mode logs it, driver mode goes on without a message.
void NuboAiChatPage::_saveChatHistory() {
  const Json stored = nubo::storedHistory(_messages);
  const bool saved = PreferenceStore::instance().setString(nubo::historyKey(_mode),
                                                           QString::fromStdString(stored.dump()));
  if (_mode != nubo::Mode::business) return;
  if (saved) {
    qInfo().noquote()
        << QStringLiteral("💾 NuboAI messages saved: %1 messages").arg(_messages.size());
  } else {
    qWarning().noquote() << "❌ Error saving Nubo messages: the preference store refused";
  }
}

QCoro::Task<void> NuboAiChatPage::_sendMessage() {
  const QString text = _input->text().trimmed();
  // One question at a time: while a reply is awaited the typed text stays in the field and nothing
  // is added.
  if (text.isEmpty() || _isSending) co_return;
  QPointer<NuboAiChatPage> self(this);
  QuillonHaptics::lightImpact();
  const int userIndex = int(_messages.size());
  // Must precede _appendRow, since _buildBubble looks in this set to decide on the entrance
  // animation.
  _enteringIndices.insert(userIndex);
  _messages.push_back(nubo::line(QStringLiteral("user"), text));
  _isSending = true;
  _appendRow(userIndex);
  // Shown after the question's row is in, so the dots stand below it.
  _showTyping(true);
  _refreshControls();
  _input->setText(QString());
  _scrollToBottom();
  // Business mode stores the question at once. Driver mode stores it together with the answer, so
  // a driver page closed during the wait does not keep the question.
  if (_mode == nubo::Mode::business) _saveChatHistory();

  // Built after the push, so `_messages` already ends with this question when historyFor gets it.
  const Json history = nubo::historyFor(_mode, _messages);
  const AppSettings& settings = AppSettings::instance();
  const QString appLanguage = AppLocalizations::ofOrEnglish(this).locale().languageCode();
  const QString selected = _mode == nubo::Mode::business
                               ? PreferenceStore::instance()
                                     .getString(QStringLiteral("selected_language"))
                                     .value_or(QStringLiteral("System"))
                               : settings.selectedLanguage();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/nubo-ai/chat");
  request.body =
      nubo::requestBody(text, _username, history, nubo::languageFor(_mode, selected, appLanguage),
                        settings.currencySymbol(), _mode);
  request.timeoutMs = gNuboTimeoutOverrideMs > 0 ? gNuboTimeoutOverrideMs : nubo::kTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The page may have been destroyed during the wait; no member may be touched before this check.
  if (!self) co_return;

  nubo::Exchange exchange;
  exchange.status = reply.status;
  exchange.timedOut = reply.timedOut;
  exchange.error = reply.error;
  if (reply.hasJson()) exchange.body = reply.json;
  // Failures and timeouts pass through here too. Whatever text comes back becomes a model line and
  // is stored like any other answer.
  const nubo::Answer answer =
      nubo::answerFor(_mode, exchange, {AppLocalizations::ofOrEnglish(this).aiNoResponse()});
  if (!answer.logLine.isEmpty()) qWarning().noquote() << answer.logLine;

  // Taken after the wait, because a clear in the meantime empties `_messages`; the answer then
  // gets index 0.
  const int answerIndex = int(_messages.size());
  _enteringIndices.insert(answerIndex);
  _messages.push_back(nubo::line(QStringLiteral("model"), answer.text));
  _isSending = false;
  // Belongs before the next line: an earlier reveal's callback resets `_typingIndex` whichever
  // answer it names, and would wipe the new index if it ran later.
  if (_revealing) _revealing->showAll();
  _typingIndex = answerIndex;
  // Removes the dots first, so _appendRow puts the answer directly before the stretch.
  _showTyping(false);
  _appendRow(answerIndex);
  _refreshControls();
  _saveChatHistory();
  _scrollToBottom();
  emit answered();
}

QCoro::Task<void> NuboAiChatPage::_confirmClearNuboMessages() {
  QPointer<NuboAiChatPage> self(this);
  const Json confirmed =
      co_await QuillonBottomSheet::show(new NuboClearSheet(_mode, _textColor()), this);
  // Anything other than true, such as Cancel, leaves the conversation as it is.
  if (!self || confirmed != Json(true)) co_return;
  PreferenceStore::instance().remove(nubo::historyKey(_mode));
  _messages = Json::array();
  // Both index records are emptied along with the lines they refer to; a leftover index would
  // animate or reveal an unrelated later line.
  _enteringIndices.clear();
  _typingIndex.reset();
  _rebuildList();
  _refreshControls();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  TopNotification::success(this,
                           _mode == nubo::Mode::business ? l10n.deleted() : l10n.chatDeleted());
}

// Driver bubbles take 75 % of the page: 400 gives 300. Business goes by the list: 400 gives 312,
// 700 gives 504, 900 gives 620. In the wide layout the list is capped at 760, so bubbles there
// reach 547 at most.
int NuboAiChatPage::_bubbleMaxWidth() const {
  if (_mode == nubo::Mode::driver) return int(width() * 0.75);
  const int w = _listBox ? _listBox->width() : width();
  if (w > 820) return 620;
  if (w > 600) return int(w * 0.72);
  return int(w * 0.78);
}

// Any role other than "user" is drawn as an answer. The row is returned without a parent;
// inserting it into the list's layout gives it one.
QWidget* NuboAiChatPage::_buildBubble(int index) {
  const Json& message = _messages[std::size_t(index)];
  const bool isUser = message.value("role", "") == "user";
  const QString text = QString::fromStdString(message.value("text", ""));
  auto* row = new QWidget();
  row->setObjectName(isUser ? QStringLiteral("nubo_user_row") : QStringLiteral("nubo_model_row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bubble = new NuboBubbleFrame(_mode, _isLight, isUser, true, row);
  bubble->setObjectName(QStringLiteral("nubo_bubble"));
  const QColor ink =
      isUser ? (_mode == nubo::Mode::driver || _isLight ? QColor(Qt::white) : QColor(Qt::black))
             : _textColor();
  const int weight = isUser && _mode == nubo::Mode::business ? 500 : 400;
  // Just the line named by `_typingIndex` is revealed. Once the reveal's callback has reset the
  // index, a rebuild gives the same line a plain, selectable label.
  if (!isUser && _typingIndex == index) {
    QFont font = this->font();
    font.setPixelSize(15);
    QPointer<NuboAiChatPage> self(this);
    auto* reveal = new NuboTypewriterText(text, font, ink, [self] {
      if (self) self->_typingIndex.reset();
    });
    reveal->setObjectName(QStringLiteral("nubo_reveal"));
    _revealing = reveal;
    if (_mode == nubo::Mode::business) {
      _revealGrowth = new NuboGrowIn(reveal, 0.98, 280, sheet_easing::easeOutCubic());
    }
    bubble->layout()->addWidget(reveal);
  } else {
    auto* label = chat_frame::label(text, 15, weight, ink, bubble, true);
    label->setObjectName(QStringLiteral("nubo_bubble_text"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Measured now because a wrapping label does not report this width later. The 4 px are slack:
    // an advance of 100 is kept as 104.
    label->setProperty(kNuboTextWidth, label->fontMetrics().horizontalAdvance(text) + 4);
    bubble->layout()->addWidget(label);
  }
  QWidget* shown = bubble;
  if (_enteringIndices.contains(index)) {
    QPointer<NuboAiChatPage> self(this);
    shown = new NuboAnimatedBubble(bubble, isUser, [self, index] {
      // Forgetting the index keeps a later _rebuildList from playing the entrance again.
      if (self) self->_enteringIndices.remove(index);
    });
  }
  // Comes after the label and the wrapper exist, as both receive widths here.
  nuboFitBubble(bubble, shown, _bubbleMaxWidth());
  // A stretch before the bubble pushes it right for the user; one after it holds answers on the
  // left.
  if (isUser) layout->addStretch(1);
  layout->addWidget(shown);
  if (!isUser) layout->addStretch(1);
  return row;
}

QWidget* NuboAiChatPage::_buildTypingIndicator() {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("nubo_typing"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bubble = new NuboBubbleFrame(_mode, _isLight, false, false, row);
  // Shares its name with the message bubbles so that _fitBubbles finds and resizes it too.
  bubble->setObjectName(QStringLiteral("nubo_bubble"));
  nuboFitBubble(bubble, bubble, _bubbleMaxWidth());
  auto* dots = new QHBoxLayout();
  dots->setSpacing(0);
  for (int delay : {0, 200, 400}) dots->addWidget(new NuboAiDot(delay, _mode, bubble));
  dots->addStretch(1);
  // The cast holds because NuboBubbleFrame's constructor installs a QVBoxLayout; QLayout itself
  // has no addLayout.
  static_cast<QVBoxLayout*>(bubble->layout())->addLayout(dots);
  if (_mode == nubo::Mode::business) {
    static_cast<QVBoxLayout*>(bubble->layout())->addSpacing(6);
    bubble->layout()->addWidget(new NuboThinkingText(_isLight, bubble));
  }
  layout->addWidget(bubble);
  layout->addStretch(1);
  return row;
}

void NuboAiChatPage::_appendRow(int index) {
  _body->setCurrentWidget(_scroll);
  // Before the stretch at the end, and before the typing indicator when it shows.
  int at = _list->count() - 1;
  if (_typing) at = _list->indexOf(_typing);
  // Example: two messages, the dots and the stretch make four items. The dots are at 2, so the new
  // row goes in at 2 and pushes them down.
  _list->insertWidget(at, _buildBubble(index));
}

void NuboAiChatPage::_rebuildList() {
  _revealing = nullptr;
  // The loop below deletes the dots with the other rows. Without this reset the pointer would
  // dangle, and _showTyping(true) would take the dots as still shown.
  _typing = nullptr;
  while (_list->count() > 1) {
    QLayoutItem* item = _list->takeAt(0);
    // takeAt hands over the layout item alone, so the widget has to be deleted separately. The
    // loop stops at one item, the stretch.
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < int(_messages.size()); ++i)
    _list->insertWidget(_list->count() - 1, _buildBubble(i));
  if (_isSending) _showTyping(true);
  _body->setCurrentWidget(_messages.empty() ? static_cast<QWidget*>(_welcome) : _scroll);
}

void NuboAiChatPage::_showTyping(bool shown) {
  // Repeated calls with the same value change nothing, so there is at most one indicator.
  if (shown && !_typing) {
    _typing = _buildTypingIndicator();
    _list->insertWidget(_list->count() - 1, _typing);
  } else if (!shown && _typing) {
    // Deleting the widget also takes it out of the list's layout.
    delete _typing;
    _typing = nullptr;
  }
}

void NuboAiChatPage::_refreshControls() {
  const bool business = _mode == nubo::Mode::business;
  // The driver's trash button is hidden while there is nothing to clear; the seller's stays
  // visible.
  _clearButton->setVisible(business || !_messages.empty());
  _sendButton->setSending(_isSending);
}

void NuboAiChatPage::_scrollToBottom() {
  QPointer<NuboAiChatPage> self(this);
  // Waits for the next turn of the event loop, so the new row can be laid out before the scroll
  // bar's end is used. By then a clear may have brought back the welcome, hence the check inside.
  QTimer::singleShot(0, this, [self] {
    if (!self || self->_body->currentWidget() != self->_scroll) return;
    chat_frame::glideToEnd(self->_scroll->verticalScrollBar());
  });
}

void NuboAiChatPage::_fitBubbles() {
  const int maxWidth = _bubbleMaxWidth();
  // Wrappers are widened here as well as bubbles, since a wrapper's old maximum would hold its
  // bubble back. That is why the bubble is passed twice below.
  for (auto* wrapper : _listBox->findChildren<NuboAnimatedBubble*>()) {
    wrapper->setMaximumWidth(maxWidth);
  }
  for (QWidget* bubble : _listBox->findChildren<QWidget*>(QStringLiteral("nubo_bubble"))) {
    nuboFitBubble(bubble, bubble, maxWidth);
  }
}

bool NuboAiChatPage::eventFilter(QObject* watched, QEvent* event) {
  // Bubbles built before the list had its width (a stored conversation) take it when it comes.
  if (watched == _listBox && event->type() == QEvent::Resize) _fitBubbles();
  // The event is watched, not consumed, so the list still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void NuboAiChatPage::_applyLayout() {
  if (isWideLayout()) {
    _columnBox->setMaximumWidth(1100);
    _columnBox->layout()->setContentsMargins(24, 24, 24, 24);
    _listBox->setMaximumWidth(760);
  } else {
    _columnBox->setMaximumWidth(QWIDGETSIZE_MAX);
    _columnBox->layout()->setContentsMargins(16, 12, 16, 8);
    _listBox->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  // A 1000 px wide page gives the column 1000, a 1400 px one gives 1100 with the rest as side
  // space; the narrow layout uses the full width.
  _columnBox->setMinimumWidth(std::min(width(), isWideLayout() ? 1100 : width()));
}

void NuboAiChatPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyLayout();
  // The driver's bubbles follow the page's own width.
  if (_mode == nubo::Mode::driver) _fitBubbles();
  // The entrance offset depends on the page's height, so a resize during the animation has to
  // recompute it.
  _applyPageEntrance();
}

void NuboAiChatPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The page and the list box have auto-fill turned off, so the theme's ground comes from this
  // fill.
  p.fillRect(rect(), _isLight ? QColor(Qt::white) : QColor(Qt::black));
}

}  // namespace tellumo::app

#include "moc_nubo_ai_chat_page.cpp"
