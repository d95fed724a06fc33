// The messenger's actions: deleting a conversation, the settings sheet, clearing all chats, and
// the deleted and blocked users.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/messenger_page/messenger_widgets.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/cache_file.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Opaque red 255, 59, 48: the QRgb constructor of QColor ignores the leading alpha byte. The
// confirm buttons and two of the settings icons share it.
const QColor kActionsRed(0xFFFF3B30u);

// Wrapped labels are bounded as a block and the others as a single line, so a caller that passes
// long text should also pass `wrap`.
QLabel* actionsLabel(const QString& text, double size, int weight, QWidget* parent,
                     bool wrap = false, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(parent);
  // User names end up in these labels. Left at its automatic format, QLabel would render a name
  // that looks like markup as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(shown_text::bounded(text, wrap ? shown_text::kBlock : shown_text::kLine));
  label->setWordWrap(wrap);
  label->setAlignment(align);
  QuillonTextStyle{size, weight, std::nullopt, {}}.applyTo(label);
  return label;
}

void actionsFaint(QLabel* label, double alpha) {
  QPalette palette = label->palette();
  QColor c = palette.color(QPalette::WindowText);
  c.setAlphaF(alpha);
  palette.setColor(QPalette::WindowText, c);
  label->setPalette(palette);
}

// Without a colour of its own the glyph asks the theme for the text colour inside paintEvent, so a
// repaint after a theme change picks up the new colour.
class ActionsGlyph final : public QWidget {
 public:
  ActionsGlyph(QuillonGlyph glyph, int size, std::optional<QColor> color, QWidget* parent,
               double alpha = 1.0)
      : QWidget(parent), _glyph(glyph), _color(color), _alpha(alpha) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = _color.value_or(QuillonTheme::textColor(this));
    // The widget's alpha multiplies the colour's own: 0.25 on an opaque colour paints at 0.25, on
    // a half-transparent one at 0.125.
    paintQuillonGlyph(p, _glyph, QRectF(rect()), QuillonTheme::withAlpha(c, _alpha * c.alphaF()));
  }

 private:
  QuillonGlyph _glyph;
  std::optional<QColor> _color;
  double _alpha;
};

// The returned layout has no parent yet, so the caller must add it to the layout of `parent`,
// which already owns the glyph and the label. The label's stretch of 1 lets it take the width the
// icon leaves.
QHBoxLayout* actionsTitle(QuillonGlyph glyph, const QString& text, QWidget* parent,
                          std::optional<QColor> color = std::nullopt) {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(4, 4, 4, 8);
  row->setSpacing(10);
  row->addWidget(new ActionsGlyph(glyph, 22, color, parent));
  row->addWidget(actionsLabel(text, 20, 800, parent), 1);
  return row;
}

// A `background` also switches the label to white; without one both colours stay at the button's
// defaults. The destructive confirm buttons pass kActionsRed here.
QuillonButton* actionsButton(const QString& label, bool secondary, std::function<void()> onPressed,
                             QWidget* parent, std::optional<QColor> background = std::nullopt) {
  QuillonButtonOptions options;
  options.label = label;
  options.isSecondary = secondary;
  options.height = 48;
  options.width = std::numeric_limits<double>::infinity();
  options.onPressed = std::move(onPressed);
  if (background) {
    options.backgroundColor = background;
    options.foregroundColor = Qt::white;
  }
  return new QuillonButton(options, parent);
}

// Finds the enclosing sheet from the content widget and closes it. `value` becomes the result that
// the coroutine awaiting QuillonBottomSheet::show goes on with; outside a sheet the call does
// nothing.
void actionsClose(QWidget* content, Json value) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(std::move(value));
}

// An empty state: a large faint icon and two lines, centred.
QWidget* actionsEmptyState(QuillonGlyph glyph, const QString& title, const QString& hint,
                           QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 32, 0, 32);
  column->setSpacing(8);
  column->addWidget(new ActionsGlyph(glyph, 56, std::nullopt, box, 0.25), 0, Qt::AlignHCenter);
  column->addWidget(actionsLabel(title, 17, 700, box, true, Qt::AlignHCenter));
  auto* second = actionsLabel(hint, 14, 400, box, true, Qt::AlignHCenter);
  actionsFaint(second, 0.5);
  column->addWidget(second);
  return box;
}

// The blocked users: loaded once when the sheet opens and again after each unblock.
class MessengerBlockedSheet final : public QWidget {
 public:
  MessengerBlockedSheet(QPointer<MessengerPage> page, QWidget* parent = nullptr)
      : QWidget(parent), _page(std::move(page)) {
    setObjectName(QStringLiteral("blocked_users_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(new DragHandle(this));
    column->addLayout(
        actionsTitle(QuillonGlyph::Hand, AppLocalizations::ofOrEnglish(this).blockedUsers(), this));
    _content = new QVBoxLayout();
    column->addLayout(_content, 1);
    // The indicator has to be in place before load() starts. load() ends in showList, which clears
    // the area first, so the reverse order could leave an indicator beside a finished list.
    showLoading();
    (void)load();
  }

 private:
  // takeAt(0) hands over the first item and moves the rest up, so the loop ends when the layout is
  // empty. The item belongs to the caller from then on, but deleting it does not delete its
  // widget, hence the two separate deletions.
  void clearContent() {
    while (QLayoutItem* item = _content->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // deleteLater waits for the event loop, so a row is not destroyed inside a handler of its
        // own that is still running. Hiding it first keeps it from being drawn over the new
        // content until then.
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
  }

  void showLoading() {
    clearContent();
    _content->addWidget(new TellumoLoadingIndicator(20, this), 0, Qt::AlignCenter);
  }

  // Tells three results apart: no value means the load failed, an empty array means nobody is
  // blocked, and anything else gives a row for each entry. The old content goes first in all three
  // cases.
  void showList(const std::optional<Json>& entries) {
    clearContent();
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    if (!entries) {
      auto* failed = actionsEmptyState(QuillonGlyph::Warning, l10n.failedToLoad(), QString(), this);
      failed->setObjectName(QStringLiteral("blocked_users_failed"));
      _content->addWidget(failed);
      return;
    }
    if (entries->empty()) {
      auto* none = actionsEmptyState(QuillonGlyph::Hand, l10n.noBlockedUsers(),
                                     l10n.usersYouBlockWillAppearHere(), this);
      none->setObjectName(QStringLiteral("blocked_users_empty"));
      _content->addWidget(none);
      return;
    }
    for (const Json& entry : *entries) _content->addWidget(buildRow(entry));
  }

  // An entry without a name still gets a row, under the localized "unknown" text, but no unblock
  // button.
  QWidget* buildRow(const Json& entry) {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    const std::optional<QString> name = json::firstText(entry, {"blocked_username"});
    const QString shown = name.value_or(l10n.unknown());
    const QString at = json::textOr(json::first(entry, {"blocked_at"}));
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("blocked_user_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    // The tile takes its letter from the shown text, so "anna" gives "A"; "U" stands in when that
    // text is empty. The 20px radius on a 40 by 40 label draws a circle.
    auto* tile = new QLabel(shown.isEmpty() ? QStringLiteral("U") : shown.left(1).toUpper(), row);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    QuillonTextStyle{16, 700, std::nullopt, {}}.applyTo(tile);
    const bool light = QuillonTheme::isLight(this);
    tile->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:20px;")
                            .arg(light ? "#111111" : "#F2F2F2", light ? "#FFFFFF" : "#000000"));
    layout->addWidget(tile);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(actionsLabel(shown, 15, 600, row));
    // The time line is left out altogether when the entry has no readable time, so the name then
    // stands alone in the column.
    if (!at.isEmpty()) {
      auto* when = actionsLabel(QStringLiteral("Blocked ") +
                                    messenger::formatBlockedTime(at, Clock::now(), l10n.justNow()),
                                13, 400, row);
      when->setObjectName(QStringLiteral("blocked_user_time"));
      actionsFaint(when, 0.5);
      texts->addWidget(when);
    }
    layout->addLayout(texts, 1);
    // Without a name there is nobody to unblock.
    if (name && !name->isEmpty()) {
      QuillonButtonOptions unblock;
      unblock.label = l10n.unblock();
      unblock.height = 36;
      unblock.backgroundColor = QColor(0xFF007AFFu);
      unblock.foregroundColor = Qt::white;
      // The handler runs long after this function has returned and the loaded entries are gone, so
      // it captures its own copy of the name.
      const QString who = *name;
      unblock.onPressed = [this, who] {
        QuillonHaptics::lightImpact();
        (void)unblockAndReload(who);
      };
      auto* button = new QuillonButton(unblock, row);
      button->setObjectName(QStringLiteral("blocked_user_unblock"));
      layout->addWidget(button);
    }
    return row;
  }

  // Replaces the list once the reply is in. It shows no loading indicator itself, so after an
  // unblock the old rows stay visible until the new ones are ready.
  QCoro::Task<void> load() {
    QPointer<MessengerBlockedSheet> self(this);
    QCoro::Task<std::optional<Json>> loading = MessengerPage::_loadBlockedUsers();
    const std::optional<Json> entries = co_await loading;
    // The seller can close the sheet while the request runs; `this` is then gone and must not be
    // touched.
    if (!self) co_return;
    showList(entries);
  }

  // Reloads whether or not the unblock succeeded, so the rows follow what the backend reports and
  // not what the button assumed. The name is taken by value because the coroutine still needs it
  // after the click handler has returned.
  QCoro::Task<void> unblockAndReload(QString name) {
    QPointer<MessengerBlockedSheet> self(this);
    // With the page gone there is nothing to send the request through; the list is still loaded
    // again, since loading needs no page.
    if (_page) {
      QCoro::Task<bool> unblocking = _page->_unblockUser(name);
      (void)co_await unblocking;
    }
    if (!self) co_return;
    QCoro::Task<void> reloading = load();
    co_await reloading;
  }

  // A guarded pointer, as the sheet does not own the page and has to notice when it is destroyed.
  QPointer<MessengerPage> _page;
  QVBoxLayout* _content = nullptr;
};

}  // namespace

// Resolves to the seller's answer and deletes nothing itself; the caller acts on a true result.
QCoro::Task<bool> MessengerPage::_showDeleteChatConfirmation(QString name) {
  QPointer<MessengerPage> self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("delete_chat_sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(12);
  column->addWidget(new DragHandle(content));
  column->addLayout(actionsTitle(QuillonGlyph::Trash, l10n.deleteChat(), content));
  column->addWidget(actionsLabel(QStringLiteral("Are you sure you want to delete the chat with ") +
                                     name + QStringLiteral("? This action cannot be undone."),
                                 15, 400, content, true, Qt::AlignHCenter));
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  // Both handlers hold a bare `content` pointer. That works because the buttons are children of
  // `content` and cannot outlive it.
  auto* cancel = actionsButton(
      l10n.cancel(), true,
      [content] {
        QuillonHaptics::lightImpact();
        actionsClose(content, false);
      },
      content);
  cancel->setObjectName(QStringLiteral("delete_chat_cancel"));
  auto* confirm = actionsButton(
      l10n.delete_(), false,
      [content] {
        QuillonHaptics::lightImpact();
        actionsClose(content, true);
      },
      content, kActionsRed);
  confirm->setObjectName(QStringLiteral("delete_chat_confirm"));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(confirm, 1);
  column->addLayout(buttons);
  const Json result = co_await QuillonBottomSheet::show(content, this);
  // The page may be destroyed while the sheet is open, and that counts as a refusal.
  if (!self) co_return false;
  // Comparing with JSON true makes any other result a no, including a null that carries no answer,
  // with no conversion that could throw.
  co_return result == Json(true);
}

// Filters the conversation out of the list in memory, recounts, and then refreshes the view; no
// request is sent. `name` is read again for the notification at the end, so it must not refer to a
// string that _setMessages or _refresh replaces.
void MessengerPage::_deleteChatWithUser(const QString& name) {
  // Deletes stay local: the cache keeps the reply as it came.
  _writePendingCache();
  // What the conversations showed goes, as the grouping matched it (any letter case).
  _setMessages(messenger::withoutConversation(*_messages, name, sellerNames()));
  _recount();
  _refresh();
  TopNotification::success(
      this, AppLocalizations::ofOrEnglish(this).chatDeleted() + QStringLiteral(" - ") + name);
}

// The tiles open nothing themselves. They close this sheet with a word, and the coroutine opens
// the matching sheet after the await, so two sheets are not stacked on each other.
QCoro::Task<void> MessengerPage::_showMessengerSettingsBottomSheet() {
  QPointer<MessengerPage> self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("messenger_settings_sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(4);
  column->addWidget(new DragHandle(content));
  column->addLayout(actionsTitle(QuillonGlyph::Settings, l10n.settings(), content));
  auto* blocked = QuillonListTile::navigation(
      QuillonIcon{QuillonGlyph::Hand, std::nullopt, kActionsRed}, l10n.blockedUsers(),
      [content] { actionsClose(content, "blocked"); }, l10n.manageBlockedContacts());
  blocked->setObjectName(QStringLiteral("settings_blocked"));
  // The tile was created without a parent; addWidget makes it a child of `content`, which then
  // owns it. The other two tiles work the same way.
  column->addWidget(blocked);
  column->addWidget(new QuillonDivider({}, content));
  auto* deleted = QuillonListTile::navigation(
      QuillonIcon{QuillonGlyph::Trash, std::nullopt, QColor(0xFFFF9500u)}, l10n.deletedUsers(),
      [content] { actionsClose(content, "deleted"); }, l10n.viewRecentlyDeletedChats());
  deleted->setObjectName(QStringLiteral("settings_deleted"));
  column->addWidget(deleted);
  column->addWidget(new QuillonDivider({}, content));
  auto* clear = QuillonListTile::destructive(
      QuillonIcon{QuillonGlyph::Trash, std::nullopt, kActionsRed}, l10n.clearAllChats(),
      [content] { actionsClose(content, "clear"); }, l10n.deleteAllMessageHistory());
  clear->setObjectName(QStringLiteral("settings_clear"));
  column->addWidget(clear);
  column->addSpacing(8);
  column->addWidget(actionsButton(
      l10n.cancel(), true, [content] { actionsClose(content, nullptr); }, content));
  const Json choice = co_await QuillonBottomSheet::show(content, this);
  // Cancel closes with null, and get<std::string> throws on a value that is no string, so the type
  // check has to come first.
  if (!self || !choice.is_string()) co_return;
  const std::string picked = choice.get<std::string>();
  // One word was picked, so at most one of the three matches. The follow-up sheet is not awaited:
  // this coroutine ends while that sheet is still open.
  if (picked == "blocked") (void)_showBlockedUsersBottomSheet();
  if (picked == "deleted") (void)_showDeletedUsersBottomSheet();
  if (picked == "clear") (void)_showClearAllChatsBottomSheet();
}

// Unlike the confirmation for a single chat, this one carries out the action itself, and only when
// the sheet closed with true.
QCoro::Task<void> MessengerPage::_showClearAllChatsBottomSheet() {
  QPointer<MessengerPage> self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("clear_all_sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(12);
  column->addWidget(new DragHandle(content));
  column->addLayout(actionsTitle(QuillonGlyph::Trash, l10n.clearAllChats(), content));
  column->addWidget(actionsLabel(l10n.deleteAllMessageHistory(), 15, 400, content, true));
  auto* confirm = actionsButton(
      l10n.delete_(), false,
      [content] {
        QuillonHaptics::mediumImpact();
        actionsClose(content, true);
      },
      content, kActionsRed);
  confirm->setObjectName(QStringLiteral("clear_all_confirm"));
  column->addWidget(confirm);
  column->addWidget(actionsButton(
      l10n.cancel(), true,
      [content] {
        QuillonHaptics::lightImpact();
        actionsClose(content, false);
      },
      content));
  const Json result = co_await QuillonBottomSheet::show(content, this);
  if (!self || result != Json(true)) co_return;
  _clearAllChats();
}

// Storage goes before memory. The first removal that fails returns at once, so the messages stay
// on screen and no success is reported, though keys earlier in the list are already removed by
// then.
void MessengerPage::_clearAllChats() {
  PreferenceStore& prefs = PreferenceStore::instance();
  for (const char* key :
       {"cached_messages", "nubo_ai_chat_history_business", "nubo_ai_chat_history"}) {
    // forKey gives null for a key that has no cache file, and then just the preference is removed.
    const QString name = QString::fromLatin1(key);
    // The messages live in a file of their own; an old preference of the key goes as well.
    if (CacheFile* cache = CacheFile::forKey(name); cache && !cache->remove()) return;
    if (!prefs.remove(name)) return;
  }
  // Nothing written later brings the cleared messages back.
  _cacheUnsaved = false;
  ++_cacheGeneration;
  _setMessages(Json::array());
  _recount();
  _refresh();
  TopNotification::success(this, AppLocalizations::ofOrEnglish(this).chatDeleted());
}

QCoro::Task<void> MessengerPage::_showDeletedUsersBottomSheet() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("deleted_users_sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->addWidget(new DragHandle(content));
  column->addLayout(actionsTitle(QuillonGlyph::Trash, l10n.deletedUsers(), content));
  column->addWidget(actionsEmptyState(QuillonGlyph::Box, l10n.noDeletedUsers(),
                                      l10n.deletedUsersWillAppearHere(), content),
                    1);
  QuillonSheetOptions options;
  // Caps the sheet at 70 percent of the window height, so a window 1000 pixels high allows 700.
  // The blocked users sheet uses the same limit.
  options.maxHeight = window() ? window()->height() * 0.7 : 600.0;
  (void)co_await QuillonBottomSheet::show(content, this, options);
}

// The sheet loads its own rows and unblocks through the page pointer it is given, so there is no
// result to read when it closes.
QCoro::Task<void> MessengerPage::_showBlockedUsersBottomSheet() {
  QuillonSheetOptions options;
  options.maxHeight = window() ? window()->height() * 0.7 : 600.0;
  (void)co_await QuillonBottomSheet::show(new MessengerBlockedSheet(QPointer<MessengerPage>(this)),
                                          this, options);
}

// No value means the load failed and an empty array means nobody is blocked; the sheet words the
// two differently. It touches no page state, which is why nothing guards the page after the await.
QCoro::Task<std::optional<Json>> MessengerPage::_loadBlockedUsers() {
  ApiRequest request;
  request.path = QStringLiteral("/api/messages/blocked-users");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The checks run in this order because `reply` is const: indexing a const JSON object with an
  // absent key is undefined, so contains() must come before the [] access.
  if (reply.status == 200 && reply.success() && reply.json.contains("blocked_users") &&
      reply.json["blocked_users"].is_array()) {
    Json entries = Json::array();
    for (const Json& entry : reply.json["blocked_users"]) {
      // Entries that are no objects are dropped, so the row builder can read fields by key. An
      // array of one object and the number 5 yields one row.
      if (entry.is_object()) entries.push_back(entry);
    }
    co_return entries;
  }
  // Logs a missing answer or an unreadable body. A readable reply that was turned down above also
  // ends in no value, but without a log line.
  if (!reply.answered() || !reply.hasJson()) {
    qWarning().noquote() << "❌ Error loading blocked users:"
                         << (reply.answered() ? reply.jsonError : reply.error);
  }
  co_return std::nullopt;
}

// Tells the seller the outcome itself through a notification, so the sheet can ignore the returned
// bool.
QCoro::Task<bool> MessengerPage::_unblockUser(QString name) {
  QPointer<MessengerPage> self(this);
  ApiRequest request;
  request.method = "DELETE";
  request.path = QStringLiteral("/api/messages/unblock-user");
  Json body = Json::object();
  body["blocked_username"] = name.toStdString();
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // False here means that the page is gone, not that the backend refused. The localizations are
  // looked up after this check because they need a live widget.
  if (!self) co_return false;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // A 200 whose body says it failed is a failure too.
  const bool refused = reply.isObject() && reply.json.value("success", Json(true)) == Json(false);
  // A body without a `success` field counts as success, and so does one that is no object; an
  // explicit false refuses. After a success the message reload is started but not awaited, so it
  // runs alongside the sheet's own reload.
  if (reply.status == 200 && !refused) {
    TopNotification::success(
        this, l10n.userSuccessfullyUnblocked() + QStringLiteral(": \"") + name + u'"');
    (void)_loadMessages();
    co_return true;
  }
  // An answered request logs its status, an unanswered one the transport error, as there is no
  // useful status then.
  qWarning().noquote() << "❌ Error unblocking user:"
                       << (reply.answered() ? QStringLiteral("Server error: %1").arg(reply.status)
                                            : reply.error);
  TopNotification::error(this, l10n.errorUnblockingUser() + QStringLiteral(": \"") + name + u'"');
  co_return false;
}

}  // namespace tellumo::app
