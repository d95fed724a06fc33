#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/messenger_page/messenger_rules.h"
#include "shared/widgets/pushed_page_route.h"
#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace tellumo::app {

struct ApiResponse;
class ConversationCard;
class LocalizationScope;
class MessengerHeader;
class MessengerPage;

// The pull-to-refresh action: one more load of all messages.
QCoro::Task<void> messengerPullRefresh(QPointer<MessengerPage> page);
class TellumoSliverRefreshControl;

// The seller's messages page of the business shell: the conversations with buyers and drivers,
// pinned first and newest first, the assistant's card above them, and the chat view and sheets
// that a card and the header open. The shell creates it without arguments on every visit.
class MessengerPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLoadTimeoutMs = 30000;
  static constexpr int kSendTimeoutMs = 10000;
  static constexpr int kHeaderEntranceMs = 400;
  static constexpr int kContentEntranceMs = 800;

  explicit MessengerPage(QWidget* parent = nullptr);
  ~MessengerPage() override;

  // State read by the list, the sheets and tests.
  [[nodiscard]] const Json& messages() const { return *_messages; }
  // The conversation records with their messages (copied: the list itself keeps positions).
  [[nodiscard]] Json conversations() const;
  [[nodiscard]] int conversationCount() const { return int(_groups.records.size()); }
  [[nodiscard]] int totalMessages() const { return _totalMessages; }
  [[nodiscard]] int unreadCount() const { return _unreadCount; }
  [[nodiscard]] const QStringList& pinnedChats() const { return _pinnedChats; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isChatOpen() const { return _isChatOpen; }
  // The partners looked up in this session (kept across visits of the page).
  [[nodiscard]] const QHash<QString, Json>& userProfiles() const;
  // The name forms of the signed-in seller.
  [[nodiscard]] messenger::SellerNames sellerNames() const;
  [[nodiscard]] MessengerHeader* header() const { return _header; }
  [[nodiscard]] QWidget* listBox() const { return _listBox; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  // The list's staggered entrance (800 ms, once after the first frame).
  [[nodiscard]] QVariantAnimation* contentAnimController() const { return _contentAnimController; }

  QCoro::Task<void> _loadMessages();
  // What a load does with the backend's answer to GET /api/messages/all (its records are
  // taken over).
  void _applyMessagesReply(ApiResponse reply);
  [[nodiscard]] static Json _loadMessagesFromLocal();
  static void _saveMessagesToLocal(const Json& messages);
  // True while the messages of the last reply are shown but not yet in the cache: the cache is
  // written after the list's first frame, or at once when one is needed before.
  [[nodiscard]] bool cacheWritePending() const { return _cacheUnsaved; }
  void _writePendingCache();
  void _loadPinnedChats();
  void _savePinnedChats();
  void _togglePinChat(const QString& id);
  [[nodiscard]] Json _getUniqueConversations() const;

  // Partners' avatars: one lookup per name in the session (failures included), asked for
  // when the name's card is built.
  void _checkUserType(const QString& name);

  // The chat view over the shell; reloads all messages when it closes.
  QCoro::Task<void> _openChatView(QString otherPerson, Json messages);
  // Posts one message of the chat view; true when the backend took it (200 or 201).
  QCoro::Task<bool> _sendDirectMessage(QString receiver, Json orderValue, QString text);
  // The assistant in business mode over the shell.
  QCoro::Task<void> _openNuboAiChat();

  // Actions around the conversations (all local but the blocked users).
  QCoro::Task<bool> _showDeleteChatConfirmation(QString name);
  // The card's delete action: the confirmation, then the delete.
  QCoro::Task<void> _confirmAndDelete(QString name);
  void _deleteChatWithUser(const QString& name);
  QCoro::Task<void> _showMessengerSettingsBottomSheet();
  QCoro::Task<void> _showClearAllChatsBottomSheet();
  void _clearAllChats();
  QCoro::Task<void> _showDeletedUsersBottomSheet();
  QCoro::Task<void> _showBlockedUsersBottomSheet();
  // The blocked users, or none when they could not be loaded.
  [[nodiscard]] static QCoro::Task<std::optional<Json>> _loadBlockedUsers();
  QCoro::Task<bool> _unblockUser(QString name);

  // The route of the chat or assistant page while one is open.
  [[nodiscard]] PushedPageRoute* openRoute() const { return _openRoute; }

 signals:
  // A load of all messages has ended (with whatever it gave).
  void messagesLoaded();
  void chatClosed();

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _setMessages(Json messages);
  // Serialises the messages off the UI thread and caches them when that is done, unless a
  // later write or a clear came first.
  void _writeCacheInBackground();
  // The messages of the conversation `id` (shown at `index` when the list was built).
  [[nodiscard]] Json _conversationMessages(int index, const QString& id) const;
  void _recount();
  void _refresh();
  void _rebuildList();
  [[nodiscard]] QWidget* _buildConversationRow(int index, bool isLight);
  // Where the staggered entrance stands for a section built now.
  [[nodiscard]] double _entranceProgress() const;
  void _onContentTick(double value);
  [[nodiscard]] bool _isLight() const;
  // The page is built before it has a place in the tree: its texts follow the language of the
  // tree it comes to, and every later change of it.
  void _watchLocalization();
  void _applyTexts();
  void _showProfile(const QString& name, const Json& profile);

  // Shared with a cache write running off the UI thread; replaced, never changed in place.
  std::shared_ptr<const Json> _messages = std::make_shared<const Json>(Json::array());
  messenger::ConversationGroups _groups;
  int _totalMessages = 0;
  int _unreadCount = 0;
  QStringList _pinnedChats;
  bool _isLoading = true;
  bool _isFirstLoad = true;
  bool _isChatOpen = false;
  QMultiHash<QString, QPointer<ConversationCard>> _cardsByName;
  quint64 _loadGeneration = 0;
  bool _contentStarted = false;
  bool _cacheUnsaved = false;
  bool _cacheWriteQueued = false;
  // Tells a background cache write whether it is still the latest.
  quint64 _cacheGeneration = 0;
  quint64 _cacheDumpGeneration = 0;

  QStackedWidget* _stack = nullptr;
  QWidget* _spinnerBox = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _column = nullptr;
  MessengerHeader* _header = nullptr;
  QWidget* _listBox = nullptr;
  QVBoxLayout* _list = nullptr;
  TellumoSliverRefreshControl* _refreshControl = nullptr;
  QVariantAnimation* _headerAnimController = nullptr;
  QVariantAnimation* _contentAnimController = nullptr;
  QList<QPointer<QWidget>> _sections;
  QPointer<PushedPageRoute> _openRoute;
  QPointer<LocalizationScope> _scope;
  bool _textsApplied = false;
};

}  // namespace tellumo::app
