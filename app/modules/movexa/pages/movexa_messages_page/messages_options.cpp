// The options sheets opened from inside a chat: block or unblock and delete for an order or
// direct conversation, delete for a group.
#include <QVBoxLayout>
#include <limits>

#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"

namespace tellumo::app {

using namespace messages_ui;

namespace {

// The button is created first and its options are set a second time because the press handler
// needs the button's own pointer: closeSheetOf starts from it to find the sheet around it.
// Cancelling closes with a null Json, which both callers below read as no choice.
QuillonButton* cancelButton(const QString& text, const QString& name, QWidget* sheet) {
  QuillonButtonOptions cancel;
  cancel.label = text;
  cancel.isSecondary = true;
  cancel.width = std::numeric_limits<double>::infinity();
  auto* button = new QuillonButton(cancel, sheet);
  button->setObjectName(name);
  QuillonButtonOptions options = button->options();
  options.onPressed = [button] {
    QuillonHaptics::lightImpact();
    closeSheetOf(button, Json());
  };
  button->setOptions(options);
  return button;
}

QWidget* card(QWidget* inner, bool isLight, QWidget* sheet) {
  QuillonCardOptions options;
  // Only the light theme sets a colour. In the dark theme the card keeps the default of
  // QuillonCardOptions.
  if (isLight) options.color = cardColor(isLight);
  options.borderRadius = 16;
  options.padding = QMargins(0, 4, 0, 4);
  return new QuillonCard(inner, options, sheet);
}

}  // namespace

// The arguments are taken by value because the coroutine is suspended while the sheet is open, and
// references into the caller could be gone by then. The sheet only reports a choice as text,
// "block" or "delete", and the work is done here after it has closed.
QCoro::Task<void> MovexaMessagesPage::_showChatOptionsBottomSheet(bool isLight, QString otherUser,
                                                                  QString displayName,
                                                                  QString chatId,
                                                                  QPointer<QWidget> chatPage) {
  // The page can be destroyed while the sheet is open. This pointer then turns null, and it has to
  // be tested after the wait before any member is used.
  QPointer<MovexaMessagesPage> self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  QVBoxLayout* column = nullptr;
  QWidget* sheet = sheetBox(QStringLiteral("chat_options"), &column);
  column->addWidget(
      sheetTitle(QuillonGlyph::Person, ink(isLight), displayName, t.chatOptions(), isLight, sheet));
  auto* inner = new QWidget();
  auto* rows = new QVBoxLayout(inner);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Read once, before the sheet is built. The row's text and the action taken after the wait both
  // follow this value, so the user gets what the row said even if the block list changes
  // meanwhile.
  const bool blocked = _isUserBlocked(otherUser);
  QuillonListTile* block = QuillonListTile::navigation(
      QuillonIcon{blocked ? QuillonGlyph::ShieldCheck : QuillonGlyph::Hand, std::nullopt, kBlue},
      blocked ? t.unblock() : t.blockUser(),
      [sheet] {
        QuillonHaptics::lightImpact();
        closeSheetOf(sheet, Json("block"));
      },
      (blocked ? QStringLiteral("Receive messages from ")
               : QStringLiteral("Stop receiving messages from ")) +
          displayName);
  block->setParent(inner);
  block->setObjectName(QStringLiteral("chat_options_block"));
  rows->addWidget(block);
  rows->addWidget(new QuillonDivider({}, inner));
  QuillonListTile* remove = QuillonListTile::destructive(
      QuillonIcon{QuillonGlyph::Trash, std::nullopt, kRed}, t.deleteChat(),
      [sheet] {
        QuillonHaptics::lightImpact();
        closeSheetOf(sheet, Json("delete"));
      },
      t.removeConversation());
  remove->setParent(inner);
  remove->setObjectName(QStringLiteral("chat_options_delete"));
  rows->addWidget(remove);
  column->addWidget(card(inner, isLight, sheet));
  column->addWidget(cancelButton(t.cancel(), QStringLiteral("chat_options_cancel"), sheet));
  column->addStretch(1);
  // Emitted before the wait, with the sheet fully built. After the co_await below the signal would
  // come only once the sheet had been closed.
  emit optionsSheetShown(sheet);
  const Json picked = co_await QuillonBottomSheet::show(sheet, this);
  // The type test also protects the get below, which throws for a Json that is not a string, such
  // as the null from the cancel button.
  if (!self || !picked.is_string()) co_return;
  if (picked.get<std::string>() == "block") {
    if (blocked) {
      co_await _unblockUser(otherUser, displayName);
    } else {
      co_await _blockUser(otherUser, displayName);
    }
    co_return;
  }
  // Deleting from inside the chat asks nothing and closes the chat as well.
  (void)_deleteChat(chatId);
  // The deletion is not awaited, so the chat page is asked to close without waiting for its end.
  // The pointer is null if that page has already gone, and the call goes by name because chatPage
  // is known here only as a QWidget.
  if (chatPage) QMetaObject::invokeMethod(chatPage, "closeRequested");
}

// Unlike the sheet above, this one asks for confirmation before deleting and waits for the
// deletion to end before it closes the chat page.
QCoro::Task<void> MovexaMessagesPage::_showChatOptionsMenu(QString groupId, QString groupName,
                                                           bool isLight,
                                                           QPointer<QWidget> chatPage) {
  QPointer<MovexaMessagesPage> self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  QVBoxLayout* column = nullptr;
  QWidget* sheet = sheetBox(QStringLiteral("group_options"), &column);
  column->addWidget(sheetTitle(QuillonGlyph::Conversation, ink(isLight), groupName, t.chatOptions(),
                               isLight, sheet));
  auto* inner = new QWidget();
  auto* rows = new QVBoxLayout(inner);
  rows->setContentsMargins(0, 0, 0, 0);
  QuillonListTile* remove = QuillonListTile::destructive(
      QuillonIcon{QuillonGlyph::Trash, std::nullopt, kRed}, t.deleteChatLocal(),
      [sheet] { closeSheetOf(sheet, Json("delete")); }, t.removeConversation());
  remove->setParent(inner);
  remove->setObjectName(QStringLiteral("group_options_delete"));
  rows->addWidget(remove);
  column->addWidget(card(inner, isLight, sheet));
  column->addWidget(cancelButton(t.cancel(), QStringLiteral("group_options_cancel"), sheet));
  column->addStretch(1);
  emit optionsSheetShown(sheet);
  const Json picked = co_await QuillonBottomSheet::show(sheet, this);
  // Comparing whole Json values needs no type test: a null from cancelling is simply unequal to
  // "delete".
  if (!self || picked != Json("delete")) co_return;
  QuillonHaptics::mediumImpact();
  const bool confirmed = co_await _showDeleteConfirmation(isLight);
  // The confirmation is a second wait, so the page has to be checked again before _deleteChat is
  // called on it.
  if (!self || !confirmed) co_return;
  co_await _deleteChat(groupId);
  if (self && chatPage) QMetaObject::invokeMethod(chatPage, "closeRequested");
}

}  // namespace tellumo::app
