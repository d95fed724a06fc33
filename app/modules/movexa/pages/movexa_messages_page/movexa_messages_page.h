#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"
#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace tellumo::app {

enum class ImageSource;
class MessagesHeader;
class MovexaMessagesPage;
class PartnerLookup;
class TellumoSliverRefreshControl;

QCoro::Task<void> runPartnerLookup(QPointer<MovexaMessagesPage> page,
                                   std::shared_ptr<PartnerLookup> lookup, QString username,
                                   QString userType, QString key);
QCoro::Task<void> messagesPullRefresh(QPointer<MovexaMessagesPage> page);
// The blocked-users sheet's Unblock: the request, then the sheet's rows again.
QCoro::Task<void> unblockFromSheet(QPointer<MovexaMessagesPage> page, QString name,
                                   std::weak_ptr<std::function<void()>> refill);

// One partner lookup shared by every card that asks for the same key until the next list load:
// it finishes once, with a profile or with nothing.
class PartnerLookup final : public QObject {
  Q_OBJECT
 public:
  [[nodiscard]] bool isDone() const { return _done; }
  [[nodiscard]] const std::optional<Json>& profile() const { return _profile; }
  // Runs `then` with the result now, or when it arrives while `context` lives.
  void whenDone(QObject* context, std::function<void(const std::optional<Json>&)> then);
  void finish(std::optional<Json> profile);

 signals:
  void finished();

 private:
  bool _done = false;
  std::optional<Json> _profile;
};

// The driver's Messages tab: the assistant's card, then the driver's conversations with
// unread counts, pinned ones first; pins, hidden chats and blocks, and their lists. Constructed
// without arguments, as the driver frame makes all its tabs.
class MovexaMessagesPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLoadTimeoutMs = 10000;
  static constexpr int kHeaderEntranceMs = 600;
  static constexpr int kHeaderFadeMs = 150;

  explicit MovexaMessagesPage(QWidget* parent = nullptr);
  ~MovexaMessagesPage() override;

  // State read by the list, the sheets and tests.
  [[nodiscard]] const Json& conversations() const { return _conversations; }
  [[nodiscard]] const Json& groups() const { return _groups; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] const QString& currentUserId() const { return _currentUserId; }
  [[nodiscard]] const std::optional<QString>& myUsername() const { return _myUsername; }
  [[nodiscard]] int listGeneration() const { return _listGeneration; }
  [[nodiscard]] bool isChatOpen() const { return _isChatOpen; }
  [[nodiscard]] bool isHeaderHidden() const { return _isHeaderHidden; }
  [[nodiscard]] const driver_messages::OrderedSet& pinnedChats() const { return _pinnedChats; }
  [[nodiscard]] const driver_messages::OrderedSet& deletedChats() const { return _deletedChats; }
  [[nodiscard]] const driver_messages::OrderedSet& blockedUsers() const { return _blockedUsers; }
  [[nodiscard]] const QHash<QString, Json>& profileCache() const { return _profileCache; }
  [[nodiscard]] MessagesHeader* header() const { return _header; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] QWidget* listBox() const { return _listBox; }
  // The list's items as the last build made them (assistant card not included).
  [[nodiscard]] const std::vector<driver_messages::ListItem>& items() const { return _items; }

  QCoro::Task<void> _fetchOrders();
  QCoro::Task<void> _refreshData();
  [[nodiscard]] std::shared_ptr<PartnerLookup> _getProfileFuture(const QString& username,
                                                                 const QString& userType);
  void _loadPinnedChats();
  void _loadDeletedChats();
  QCoro::Task<void> _loadBlockedUsers();
  void _savePinnedChats();
  void _saveDeletedChats();
  [[nodiscard]] bool _isUserBlocked(const QString& username) const;
  QCoro::Task<void> _blockUser(QString username, QString displayName);
  QCoro::Task<void> _unblockUser(QString username, QString displayName);
  void _togglePinChat(const QString& chatId);
  QCoro::Task<void> _deleteChat(QString chatId);
  QCoro::Task<bool> _showDeleteConfirmation(bool isLight);
  // A row's delete action: the confirmation, then the hiding.
  QCoro::Task<void> _confirmAndDelete(QString chatId);
  QCoro::Task<void> _showSettingsBottomSheet(bool isLight);
  QCoro::Task<void> _showPinnedUsersModal(bool isLight);
  QCoro::Task<void> _showDeletedChatsModal(bool isLight);
  QCoro::Task<void> _showBlockedUsersModal(bool isLight);
  QCoro::Task<void> _openNuboAiChat(bool isLight);

  // One order or direct conversation (order id 0 with the partner's user name).
  QCoro::Task<void> _showLiquidGlassBottomSheet(qint64 orderId, bool isLight, QString partner);
  [[nodiscard]] static QString normalizeUserType(const QString& type);
  [[nodiscard]] QString _getCustomerNameForOrder(qint64 orderId) const;
  // The conversation's summary, or null.
  [[nodiscard]] const Json* summaryFor(qint64 orderId, const QString& partner) const;
  QCoro::Task<Json> _fetchMessagesForConversation(qint64 orderId, QString partner);
  QCoro::Task<Json> _fetchDirectMessages(QString username, QString userType = {});
  QCoro::Task<Json> _getSharedOrders(QString username);
  // True when the backend took the message; a conversation without a known order and partner
  // sends nothing.
  QCoro::Task<bool> _sendMessage(qint64 orderId, QString text, std::optional<qint64> reference);
  QCoro::Task<bool> _sendDirectMessage(QString username, QString text, QString receiverType);
  void _markMessagesAsRead(qint64 orderId, const QString& partner);
  QCoro::Task<void> _markMessagesAsReadOnServer(qint64 orderId, QString partner);
  // Groups.
  QCoro::Task<void> _loadUserGroups();
  QCoro::Task<void> _checkAndOpenNewGroup();
  QCoro::Task<void> _showGroupChatBottomSheet(Json group, bool isLight);
  QCoro::Task<Json> _fetchGroupMessages(QString groupId);
  // True when the backend took the message; nothing is posted without a group and a sender.
  QCoro::Task<bool> _sendGroupMessage(QString groupId, QString text);
  [[nodiscard]] QWidget* _buildGroupMessageBubble(const Json& message, bool isMine, bool isLight);
  [[nodiscard]] QWidget* _buildTextMessage(const Json& message, bool isMine, bool isLight);
  [[nodiscard]] int groupChatOpenCount() const { return _groupChatOpenCount; }
  // Group loads that ended, whatever they gave.
  [[nodiscard]] int groupLoads() const { return _groupLoads; }
  // The pause before a just-created group opens; tests shorten it.
  static void setNewGroupWaitForTesting(int ms);
  static constexpr int kNewGroupWaitMs = 1000;
  // The options sheets inside a chat; `chatPage` closes when the chat is deleted there.
  QCoro::Task<void> _showChatOptionsBottomSheet(bool isLight, QString otherUser,
                                                QString displayName, QString chatId,
                                                QPointer<QWidget> chatPage);
  QCoro::Task<void> _showChatOptionsMenu(QString groupId, QString groupName, bool isLight,
                                         QPointer<QWidget> chatPage);
  [[nodiscard]] int conversationOpenCount() const { return _conversationOpenCount; }

  // New chat.
  QCoro::Task<void> _showNewChatModal(bool isLight);
  QCoro::Task<Json> _searchUsers(QString query);
  [[nodiscard]] QWidget* _buildUserSearchResult(const Json& hit, bool isLight, QWidget* sheet);
  QCoro::Task<void> _startNewChat(QString partner, QString displayName, QString userType,
                                  bool isLight);

  // Choosing and uploading an attachment.
  struct UploadResult {
    bool ok = false;
    QString error;
  };
  void _showError(const QString& message);
  // Shows the menu and returns; `onPicked` gets (file path, kind) once a selector gave a file.
  void _showAttachmentOptions(QWidget* context, bool isLight,
                              std::function<void(QString, QString)> onPicked);
  QCoro::Task<std::optional<ImageSource>> _showImageSourceDialog();
  QCoro::Task<std::optional<QString>> _selectImage();
  QCoro::Task<std::optional<QString>> _selectPDF();
  // Uploads into the conversation of `orderId` (0: the direct one with `partner`); ok only for
  // an answer 200 or 201.
  QCoro::Task<UploadResult> _uploadFileToServer(QString path, qint64 orderId, QString kind,
                                                QString partner);
  // The attachment waiting for the next send, and its kind ("image" or "pdf").
  std::optional<QString> _selectedFile;
  QString _selectedFileType;

  // Attachments.
  [[nodiscard]] QWidget* _buildImageMessage(const Json& message, bool isMine, bool isLight);
  [[nodiscard]] QWidget* _buildPDFMessage(const Json& message, bool isMine, bool isLight);
  // The content of a bubble by `message_type`: image, PDF, else text.
  [[nodiscard]] QWidget* _buildMessageContent(const Json& message, bool isMine, bool isLight);
  [[nodiscard]] static QString _normalizeLegacyChatFileUrl(const QString& url);
  [[nodiscard]] static QStringList _chatImageUrlCandidates(const QString& url);
  QCoro::Task<void> _openPDF(QString url);
  void _showFullScreenImage(QStringList candidates);
  QCoro::Task<void> _downloadImage(QStringList candidates);
  // Downloads go here instead of the user's download folder; none: that folder again.
  static void setDownloadFolderForTesting(std::optional<QString> folder);
  // The preference `username`, else the current user.
  [[nodiscard]] QString me() const;
  static constexpr int kReadMarkTimeoutMs = 5000;
  // The pause after a send before the list reloads; tests set 0.
  static void setSendPauseForTesting(int ms);
  [[nodiscard]] static int sendPauseMs();
  void _hideHeader();
  void _showHeader();

  // Entrance animations run this many times their length; tests set 0.
  static void setAnimationScaleForTesting(double scale);
  [[nodiscard]] static double animationScale();

 signals:
  // A conversation load ended (with whatever it gave).
  void conversationsLoaded();
  // A conversation page was pushed (the page) and closed.
  void conversationOpened(QWidget* sheet);
  void conversationClosed();
  void blockedUsersLoaded();
  void groupsLoaded();
  void groupChatOpened(QWidget* page);
  void imageViewerOpened(QWidget* viewer);
  void attachmentSheetShown(QWidget* sheet);
  void newChatSheetShown(QWidget* sheet);
  void optionsSheetShown(QWidget* sheet);
  void newChatOpened(QWidget* page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend QCoro::Task<void> runPartnerLookup(QPointer<MovexaMessagesPage>,
                                            std::shared_ptr<PartnerLookup>, QString, QString,
                                            QString);
  [[nodiscard]] bool _isLight() const;
  QCoro::Task<void> _runAttachmentMenu(QPointer<QWidget> context, bool isLight,
                                       std::function<void(QString, QString)> onPicked);
  void _cleanupSharedPreferences();
  void _debugLogUserIdentity();
  void _loadMyUsername();
  QCoro::Task<std::optional<Json>> _loadProfileData(QString username, QString userType,
                                                    QString key);
  // Opens the chat of `groupId` when the groups hold it; true when they did.
  bool _openListedGroup(const QString& groupId);
  // Refreshes header and list after a state change.
  void _rebuild();
  void _buildMessagesList(bool isLight);
  [[nodiscard]] QWidget* _buildOrderChatCard(const driver_messages::ListItem& item, bool isLight);
  [[nodiscard]] QWidget* _buildGroupChatCard(const driver_messages::ListItem& item, bool isLight);
  [[nodiscard]] QWidget* _buildAnimatedChatCard(QWidget* card, int index);
  // Blocks and unblocks: one request, its banner, the set changed.
  QCoro::Task<void> _changeBlock(QString username, QString displayName, bool block);

  Json _conversations = Json::array();
  Json _groups = Json::array();
  bool _isLoading = true;
  QString _currentUserId;
  std::optional<QString> _myUsername;
  int _listGeneration = 0;
  // When the list's rows began their entrance.
  QElapsedTimer _listEntrance;
  int _groupChatOpenCount = 0;
  int _groupLoads = 0;
  int _groupLoadsRunning = 0;
  // A just-created group still to open once the running group load has ended.
  std::optional<QString> _newGroupAfterLoad;
  int _conversationOpenCount = 0;
  driver_messages::OrderedSet _pinnedChats;
  driver_messages::OrderedSet _deletedChats;
  driver_messages::OrderedSet _blockedUsers;
  QHash<QString, Json> _profileCache;
  QHash<QString, std::shared_ptr<PartnerLookup>> _profileFutures;
  QSet<QString> _profilesLoading;
  bool _isChatOpen = false;
  bool _isHeaderHidden = false;
  std::vector<driver_messages::ListItem> _items;

  QVariantAnimation* _headerAnimController = nullptr;
  QVariantAnimation* _headerVisibilityController = nullptr;
  MessagesHeader* _header = nullptr;
  QStackedWidget* _stack = nullptr;
  QWidget* _spinnerBox = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _listBox = nullptr;
  QVBoxLayout* _list = nullptr;
  TellumoSliverRefreshControl* _refreshControl = nullptr;
};

}  // namespace tellumo::app
