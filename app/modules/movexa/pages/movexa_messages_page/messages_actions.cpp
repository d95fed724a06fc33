// Pins, hidden chats and blocks of the driver's Messages tab, the confirmation before hiding,
// and the settings sheet with its three lists.
#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace dm = driver_messages;
using namespace messages_ui;

namespace {

// Each key names one string list in the preferences, used by both the load and the save functions.
// Renaming a key makes a list already stored under the old one unreachable, so pins or hidden
// chats would seem to vanish.
const QString kPinnedKey = QStringLiteral("movexa_pinned_chats");
const QString kDeletedKey = QStringLiteral("movexa_deleted_chats");
}  // namespace

// ---- stored sets

void MovexaMessagesPage::_loadPinnedChats() {
  // A key that was not stored yet reads as an empty list, so a first start simply has no pins. The
  // set in memory is replaced as a whole, and changes that were not saved before are lost.
  _pinnedChats =
      dm::OrderedSet(PreferenceStore::instance().getStringList(kPinnedKey).value_or(QStringList()));
}

void MovexaMessagesPage::_loadDeletedChats() {
  _deletedChats = dm::OrderedSet(
      PreferenceStore::instance().getStringList(kDeletedKey).value_or(QStringList()));
}

void MovexaMessagesPage::_savePinnedChats() {
  // The complete set is written each time, not just the change. A failed write leaves the set in
  // memory as it is, so the pin still shows until the stored list is loaded again.
  if (!PreferenceStore::instance().setStringList(kPinnedKey, _pinnedChats.entries())) {
    consoleLine(QStringLiteral("💬 Messages: the pinned chats could not be saved"));
  }
}

void MovexaMessagesPage::_saveDeletedChats() {
  // The Restore button saves through here. _deleteChat writes both lists itself, because it needs
  // the results to tell the driver about a failure.
  if (!PreferenceStore::instance().setStringList(kDeletedKey, _deletedChats.entries())) {
    consoleLine(QStringLiteral("💬 Messages: the hidden chats could not be saved"));
  }
}

// ---- blocks

QCoro::Task<void> MovexaMessagesPage::_loadBlockedUsers() {
  // The page can be closed while the request is under way. The guarded pointer then turns null, so
  // it has to be tested after the wait and before any member is touched.
  QPointer<MovexaMessagesPage> self(this);
  const PreferenceStore& prefs = PreferenceStore::instance();
  QString name = prefs.getString(QStringLiteral("username")).value_or(QString());
  // The second key is consulted only when the first one is absent or holds an empty name.
  if (name.isEmpty()) name = prefs.getString(QStringLiteral("movexa_username")).value_or(QString());
  ApiRequest request;
  request.path = QStringLiteral("/api/blocked-users/") + ApiClient::segment(name);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // The order of the tests matters: the key is looked up only once the body is known to be an
  // object. The flag must be the boolean true, so a text "true" counts as a failure.
  if (reply.status == 200 && reply.isObject() &&
      reply.json.value("success", Json(false)) == Json(true)) {
    // The new set is built aside and then replaces the old one, so names no longer on the server's
    // list disappear. A success without a list gives an empty set, while a failed reply leaves the
    // previous set in place.
    dm::OrderedSet blocked;
    const Json list = reply.member("blocked_users");
    if (list.is_array()) {
      for (const Json& entry : list) {
        // An entry that is not a string is skipped and the rest of the list is still used.
        if (entry.is_string()) blocked.insert(QString::fromStdString(entry.get<std::string>()));
      }
    }
    _blockedUsers = std::move(blocked);
    // While the page is loading, the new set is stored without a redraw.
    if (!_isLoading) _rebuild();
  } else {
    consoleLine(
        QStringLiteral("💬 Messages: the blocked users could not be loaded (%1)").arg(reply.status));
  }
  // Emitted after success and failure alike, so a listener learns that the attempt has ended, not
  // that it worked. A page destroyed during the wait emits nothing.
  emit blockedUsersLoaded();
}

bool MovexaMessagesPage::_isUserBlocked(const QString& username) const {
  return _blockedUsers.contains(username);
}

QCoro::Task<void> MovexaMessagesPage::_blockUser(QString username, QString displayName) {
  co_await _changeBlock(std::move(username), std::move(displayName), true);
}

QCoro::Task<void> MovexaMessagesPage::_unblockUser(QString username, QString displayName) {
  co_await _changeBlock(std::move(username), std::move(displayName), false);
}

QCoro::Task<void> MovexaMessagesPage::_changeBlock(QString username, QString displayName,
                                                   bool block) {
  // Blocking and unblocking share this path. The set changes only after the server has accepted
  // the request, so a refusal leaves both the set and the screen as they were and nothing has to
  // be rolled back. The result is not written to the preferences; _loadBlockedUsers gets the set
  // from the server.
  QPointer<MovexaMessagesPage> self(this);
  ApiRequest request;
  request.method = "POST";
  request.path = block ? QStringLiteral("/api/blocked-users/block")
                       : QStringLiteral("/api/blocked-users/unblock");
  request.body =
      Json{{"blocker_id", _currentUserId.toStdString()}, {"blocked_id", username.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // A block may be answered with 200 or 201, an unblock only with 200. A reply of 201 therefore
  // inserts the name when blocking, but ends in the error message when unblocking.
  const bool accepted = block ? (reply.status == 200 || reply.status == 201) : reply.status == 200;
  if (!accepted) {
    consoleLine((block ? QStringLiteral("Failed to block user: ")
                       : QStringLiteral("Failed to unblock user: ")) +
                QString::number(reply.status));
    TopNotification::error(this, block ? t.failedToBlockUser() : t.failedToUnblockUser());
    co_return;
  }
  if (block) {
    _blockedUsers.insert(username);
  } else {
    _blockedUsers.remove(username);
  }
  _rebuild();
  // The display name serves this text only; the request and the set both use the username.
  TopNotification::success(this, displayName + QLatin1Char(' ') +
                                     (block ? t.userHasBeenBlocked() : t.userHasBeenUnblocked()));
  QuillonHaptics::mediumImpact();
}

// ---- pins and hiding

void MovexaMessagesPage::_togglePinChat(const QString& chatId) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // Membership in the set decides the direction, so two calls with the same id end where they
  // began. The set changes first, since both the redraw and the save below read it.
  if (_pinnedChats.contains(chatId)) {
    _pinnedChats.remove(chatId);
    TopNotification::info(this, t.chatUnpinned());
  } else {
    _pinnedChats.insert(chatId);
    TopNotification::success(this, t.chatPinned());
  }
  _rebuild();
  _savePinnedChats();
  QuillonHaptics::mediumImpact();
}

QCoro::Task<void> MovexaMessagesPage::_deleteChat(QString chatId) {
  // Hiding happens on this device: the id goes into the stored set and no request is sent. The pin
  // is dropped as well, so that an id is not left both pinned and hidden.
  _deletedChats.insert(chatId);
  _pinnedChats.remove(chatId);
  // The chat also has to leave the loaded lists before the rebuild. This is why restoring it later
  // needs a new fetch.
  dm::removeChat(chatId, _conversations, _groups);
  _rebuild();
  // Both writes run before either result is tested. Joining the calls in one condition with ||
  // would skip the second write whenever the first one failed.
  const bool savedDeleted =
      PreferenceStore::instance().setStringList(kDeletedKey, _deletedChats.entries());
  const bool savedPinned =
      PreferenceStore::instance().setStringList(kPinnedKey, _pinnedChats.entries());
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  if (!savedDeleted || !savedPinned) {
    consoleLine(t.errorDeletingChat() + QStringLiteral(": the preferences could not be saved"));
    TopNotification::error(this, t.failedToDeleteChat());
    co_return;
  }
  TopNotification::success(this, t.chatDeleted());
  QuillonHaptics::mediumImpact();
  co_return;
}

// Gives true only when the sheet closes with the value true, which the delete button sends. Cancel
// sends false, and any other closing value counts as a refusal too.
QCoro::Task<bool> MovexaMessagesPage::_showDeleteConfirmation(bool isLight) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  QVBoxLayout* column = nullptr;
  QWidget* sheet = sheetBox(QStringLiteral("delete_confirmation"), &column);
  column->addWidget(sheetTitle(QuillonGlyph::Trash, kRed, t.deleteChat(), {}, isLight, sheet));
  column->addWidget(sheetLabel(t.deleteConversationConfirm(), 15, 400, ink(isLight, 0.7), sheet));
  QuillonButtonOptions confirm;
  confirm.label = t.delete_();
  confirm.backgroundColor = kRed;
  confirm.foregroundColor = Qt::white;
  // An infinite width asks the button to take the full width of the sheet.
  confirm.width = std::numeric_limits<double>::infinity();
  auto* deleteButton = new QuillonButton(confirm, sheet);
  deleteButton->setObjectName(QStringLiteral("delete_confirm"));
  // The callback needs the pointer to its own button, which exists only after construction. The
  // options are therefore read back, completed with the callback and set again; the cancel button
  // below is wired in the same way.
  QuillonButtonOptions options = deleteButton->options();
  options.onPressed = [deleteButton] { closeSheetOf(deleteButton, Json(true)); };
  deleteButton->setOptions(options);
  column->addWidget(deleteButton);
  QuillonButtonOptions cancel;
  cancel.label = t.cancel();
  cancel.isSecondary = true;
  cancel.width = std::numeric_limits<double>::infinity();
  auto* cancelButton = new QuillonButton(cancel, sheet);
  cancelButton->setObjectName(QStringLiteral("delete_cancel"));
  options = cancelButton->options();
  options.onPressed = [cancelButton] { closeSheetOf(cancelButton, Json(false)); };
  cancelButton->setOptions(options);
  column->addWidget(cancelButton);
  // Nothing of the page is used after this wait, so no guard is needed here; the caller checks
  // whether the page still exists.
  const Json answer = co_await QuillonBottomSheet::show(sheet, this);
  co_return answer == Json(true);
}

// The id is taken by value because the coroutine continues after its caller has returned. A
// reference could point to a destroyed string once the driver answers.
QCoro::Task<void> MovexaMessagesPage::_confirmAndDelete(QString chatId) {
  QPointer<MovexaMessagesPage> self(this);
  const bool confirmed = co_await _showDeleteConfirmation(_isLight());
  if (!self || !confirmed) co_return;
  co_await _deleteChat(chatId);
}

// ---- settings sheet and its lists

QCoro::Task<void> MovexaMessagesPage::_showSettingsBottomSheet(bool isLight) {
  // The settings sheet closes with the name of the tapped row, and only then is the matching list
  // opened. The two sheets are therefore shown one after the other, not stacked.
  QPointer<MovexaMessagesPage> self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  QVBoxLayout* column = nullptr;
  QWidget* sheet = sheetBox(QStringLiteral("messages_settings_sheet"), &column);
  column->addWidget(sheetTitle(QuillonGlyph::Settings, ink(isLight), t.settings(),
                               t.manageChatPreferences(), isLight, sheet));
  // The name is both the value the sheet closes with and the ending of the row's object name. It
  // must match one of the words compared at the end of this function, or a tap would close the
  // sheet and open nothing.
  struct Entry {
    QString name;
    QString title;
    QString subtitle;
    QuillonIcon icon;
  };
  // The counts are those of the moment the sheet opens.
  const Entry entries[] = {
      {QStringLiteral("pinned"), t.pinnedChats(),
       QString::number(_pinnedChats.size()) + QLatin1Char(' ') + t.pinned(),
       QuillonIcon{QuillonGlyph::Pin, std::nullopt, kOrange}},
      {QStringLiteral("blocked"), t.blockedUsers(),
       QString::number(_blockedUsers.size()) + QLatin1Char(' ') + t.blocked(),
       QuillonIcon{QuillonGlyph::PersonCircle, std::nullopt, kRed}},
      {QStringLiteral("deleted"), t.deletedChats(),
       QString::number(_deletedChats.size()) + QLatin1Char(' ') + t.deleted(),
       QuillonIcon{QuillonGlyph::Trash, std::nullopt, ink(isLight, 0.6)}},
  };
  bool firstRow = true;
  for (const Entry& entry : entries) {
    // A divider is placed before each row except the first, so three rows get two dividers and
    // none hangs at either end.
    if (!firstRow) column->addWidget(new QuillonDivider({}, sheet));
    firstRow = false;
    QuillonListTile* row = nullptr;
    const QString name = entry.name;
    row = QuillonListTile::navigation(
        entry.icon, entry.title, [sheet, name] { closeSheetOf(sheet, Json(name.toStdString())); },
        entry.subtitle);
    // The row is created without a parent, so it is attached to the sheet here. It is then
    // destroyed together with the sheet whose pointer its callback holds.
    row->setParent(sheet);
    row->setObjectName(QStringLiteral("settings_") + name);
    column->addWidget(row);
  }
  column->addStretch(1);
  const Json picked = co_await QuillonBottomSheet::show(sheet, this, heightShare(this, 0.75));
  // A sheet closed without a choice gives no string, and the function ends there.
  if (!self || !picked.is_string()) co_return;
  const std::string which = picked.get<std::string>();
  // The choice is held in a local string, so the comparisons that follow a finished list sheet do
  // not touch the page, which may be gone by then. At most one of the three words matches.
  if (which == "pinned") co_await _showPinnedUsersModal(isLight);
  if (which == "blocked") co_await _showBlockedUsersModal(isLight);
  if (which == "deleted") co_await _showDeletedChatsModal(isLight);
}

namespace {

// The header and, when there is nothing to list, the empty state of one list sheet.
struct ListSheet {
  // These pointers own nothing: the widgets belong to the sheet and become invalid when it is
  // destroyed.
  QWidget* sheet = nullptr;
  QVBoxLayout* column = nullptr;
  QLabel* count = nullptr;
  QWidget* rows = nullptr;
  QVBoxLayout* rowsColumn = nullptr;
};

ListSheet listSheet(const QString& name, QuillonGlyph glyph, const QColor& color,
                    const QString& title, bool isLight) {
  ListSheet list;
  list.sheet = sheetBox(name, &list.column);
  // The subtitle is a single space to begin with; each caller replaces it with its count.
  auto* head = sheetTitle(glyph, color, title, QStringLiteral(" "), isLight, list.sheet);
  // The label is found by object name, and the callers use the result without a null test. The
  // name must therefore stay equal to the one sheetTitle gives its subtitle.
  list.count = head->findChild<QLabel*>(QStringLiteral("sheet_subtitle"));
  list.column->addWidget(head);
  // The rows get a container of their own, so a redraw can clear its layout while the header and
  // its count label stay in place.
  list.rows = new QWidget(list.sheet);
  list.rowsColumn = new QVBoxLayout(list.rows);
  list.rowsColumn->setContentsMargins(0, 0, 0, 0);
  list.rowsColumn->setSpacing(8);
  list.column->addWidget(list.rows);
  list.column->addStretch(1);
  return list;
}

QWidget* emptyState(QuillonGlyph glyph, const QString& text, QWidget* parent) {
  // The box goes into the same layout as ordinary rows, so a redraw treats it as one of them. Its
  // colours come from the parent's theme, which is why the parent must not be null.
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("empty_state"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 24, 0, 24);
  column->addWidget(new GlyphView(glyph, 56, QuillonTheme::hintColor(parent), box), 0,
                    Qt::AlignHCenter);
  auto* label = sheetLabel(text, 15, 500, QuillonTheme::hintColor(parent), box);
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label);
  return box;
}

QWidget* actionButton(const QString& label, std::function<void()> onPressed, QWidget* parent) {
  QuillonButtonOptions options;
  options.label = label;
  options.backgroundColor = kActionGreen;
  options.foregroundColor = Qt::white;
  options.height = 34;
  // The callback can be passed at construction because it does not refer to the button itself,
  // unlike those of the confirmation sheet.
  options.onPressed = std::move(onPressed);
  return new QuillonButton(options, parent);
}

QWidget* entryRow(QuillonIcon icon, const QString& title, QWidget* trailing, QWidget* parent) {
  QuillonListTileOptions options;
  options.title = title;
  options.leadingIcon = std::move(icon);
  // The trailing widget may be null, as in the pinned list, whose rows carry no button.
  options.trailing = trailing;
  auto* row = new QuillonListTile(options, parent);
  row->setObjectName(QStringLiteral("entry_row"));
  return row;
}

}  // namespace

// This list offers no action, so it is built once and needs neither a redraw function nor a guard.
// After the sheet closes nothing of the page is read.
QCoro::Task<void> MovexaMessagesPage::_showPinnedUsersModal(bool isLight) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  ListSheet list = listSheet(QStringLiteral("pinned_chats_sheet"), QuillonGlyph::Pin, kOrange,
                             t.pinnedChats(), isLight);
  list.count->setText(QString::number(_pinnedChats.size()) + QLatin1Char(' ') + t.pinned());
  if (_pinnedChats.size() == 0) {
    list.rowsColumn->addWidget(emptyState(QuillonGlyph::Pin, t.noPinnedChats(), list.rows));
  }
  for (const QString& id : _pinnedChats.entries()) {
    QuillonCardOptions card;
    card.color = cardColor(isLight);
    card.padding = QMargins(4, 4, 4, 4);
    list.rowsColumn->addWidget(new QuillonCard(
        entryRow(QuillonIcon{QuillonGlyph::Pin, std::nullopt, kOrange},
                 dm::pinnedChatTitle(id, _conversations, _groups), nullptr, nullptr),
        card, list.rows));
  }
  co_await QuillonBottomSheet::show(list.sheet, this, heightShare(this, 0.7));
}

QCoro::Task<void> MovexaMessagesPage::_showDeletedChatsModal(bool isLight) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  ListSheet list = listSheet(QStringLiteral("deleted_chats_sheet"), QuillonGlyph::Trash,
                             ink(isLight, 0.6), t.deletedChats(), isLight);
  QPointer<MovexaMessagesPage> self(this);
  // The guard on the rows stands for the whole sheet: the count label and the layout are plain
  // pointers, but they live in the same sheet and may be used only while the rows exist.
  QPointer<QWidget> rows = list.rows;
  QLabel* count = list.count;
  QVBoxLayout* layout = list.rowsColumn;
  // The sheet redraws its rows and count as each Restore takes effect.
  auto fill = std::make_shared<std::function<void()>>();
  *fill = [self, rows, count, layout, isLight, fill] {
    if (!self || !rows) return;
    const AppLocalizations& tr = AppLocalizations::ofOrEnglish(self);
    clearRows(layout);
    count->setText(QString::number(self->_deletedChats.size()) + QLatin1Char(' ') + tr.deleted());
    // The count has been set to zero by now, and the empty state takes the place of the rows.
    if (self->_deletedChats.size() == 0) {
      layout->addWidget(emptyState(QuillonGlyph::CheckCircle, tr.noDeletedChats(), rows));
      return;
    }
    bool first = true;
    for (const QString& id : self->_deletedChats.entries()) {
      if (!first) layout->addWidget(new QuillonDivider({}, rows));
      first = false;
      // The kind of a hidden chat is read from its id alone, because _deleteChat removed its
      // record from the loaded lists. An id such as order_42 gets the bag, one without that prefix
      // the persons icon.
      const bool order = id.startsWith(QLatin1String("order_"));
      std::weak_ptr<std::function<void()>> refill = fill;
      auto* restore = actionButton(
          tr.restore(),
          [self, id, refill] {
            if (!self) return;
            QuillonHaptics::mediumImpact();
            // The id must leave the set before the redraw, which builds its rows from that set.
            // The lambda holds its own copy of the id, independent of the list being walked here.
            self->_deletedChats.remove(id);
            if (auto again = refill.lock()) (*again)();
            self->_saveDeletedChats();
            // A rebuild alone cannot bring the chat back, since its record was taken out of the
            // loaded lists. The orders and groups are therefore requested again, and the success
            // message does not wait for them.
            self->_rebuild();
            (void)self->_fetchOrders();
            (void)self->_loadUserGroups();
            TopNotification::success(self, AppLocalizations::ofOrEnglish(self).chatRestored());
          },
          rows);
      restore->setObjectName(QStringLiteral("restore_") + id);
      layout->addWidget(entryRow(QuillonIcon{order ? QuillonGlyph::Bag : QuillonGlyph::Persons},
                                 dm::hiddenChatTitle(id, tr.orderNumber()), restore, rows));
    }
  };
  (*fill)();
  co_await QuillonBottomSheet::show(list.sheet, this, heightShare(this, 0.7));
}

// Works like the hidden chats sheet, with one difference: a restored chat leaves its list at once,
// while a blocked name stays until the server has answered the unblock request.
QCoro::Task<void> MovexaMessagesPage::_showBlockedUsersModal(bool isLight) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  ListSheet list = listSheet(QStringLiteral("blocked_users_sheet"), QuillonGlyph::Close, kRed,
                             t.blockedUsers(), isLight);
  QPointer<MovexaMessagesPage> self(this);
  QPointer<QWidget> rows = list.rows;
  QLabel* count = list.count;
  QVBoxLayout* layout = list.rowsColumn;
  auto fill = std::make_shared<std::function<void()>>();
  *fill = [self, rows, count, layout, fill] {
    if (!self || !rows) return;
    const AppLocalizations& tr = AppLocalizations::ofOrEnglish(self);
    clearRows(layout);
    count->setText(QString::number(self->_blockedUsers.size()) + QLatin1Char(' ') + tr.blocked());
    if (self->_blockedUsers.size() == 0) {
      layout->addWidget(emptyState(QuillonGlyph::ShieldCheck, tr.noBlockedUsers(), rows));
      return;
    }
    const QStringList names = self->_blockedUsers.entries();
    bool first = true;
    for (const QString& name : names) {
      if (!first) layout->addWidget(new QuillonDivider({}, rows));
      first = false;
      std::weak_ptr<std::function<void()>> refill = fill;
      auto* unblock = actionButton(
          tr.unblock(),
          [self, name, refill] {
            if (!self) return;
            // This feedback answers the tap itself; _changeBlock gives another one once the server
            // has accepted.
            QuillonHaptics::mediumImpact();
            (void)unblockFromSheet(self, name, refill);
          },
          rows);
      unblock->setObjectName(QStringLiteral("unblock_") + name);
      layout->addWidget(
          entryRow(QuillonIcon{QuillonGlyph::Close, std::nullopt, kRed}, name, unblock, rows));
    }
  };
  (*fill)();
  co_await QuillonBottomSheet::show(list.sheet, this, heightShare(this, 0.7));
}

// Arguments are taken by value because the button's callback does not wait for this coroutine and
// may be gone before it ends.
QCoro::Task<void> unblockFromSheet(QPointer<MovexaMessagesPage> page, QString name,
                                   std::weak_ptr<std::function<void()>> refill) {
  if (!page) co_return;
  // The set holds usernames only, so the username also serves as the display name in the message.
  co_await page->_unblockUser(name, name);
  if (!page) co_return;
  // The redraw follows a refusal as well: the set is then unchanged and the name simply appears
  // again. If the sheet has closed meanwhile, the redraw function returns at its own check of the
  // rows.
  if (auto again = refill.lock()) (*again)();
}

}  // namespace tellumo::app
