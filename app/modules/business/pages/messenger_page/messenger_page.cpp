/*
 * Fills a list of conversations from two sources in turn: the cached messages, shown before the
 * request goes out, and then the backend's reply, which replaces them. A load ends in _refresh,
 * which chooses between spinner and list and rebuilds the rows from _groups. Because _groups
 * refers to messages by position, it has to be rebuilt whenever _messages is replaced. An accepted
 * reply also leaves the cache unsaved until a paint, the next load or the destructor writes it.
 * Generation counters let a late reply or a late cache write see that something newer has
 * overtaken it.
 */
#include "modules/business/pages/messenger_page/messenger_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/business/pages/messenger_page/messenger_avatars.h"
#include "modules/business/pages/messenger_page/messenger_widgets.h"
#include "modules/business/pages/messenger_page/partner_profiles.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/cache_file.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/chat_swipe_actions.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

const QString kCachedMessagesKey = QStringLiteral("cached_messages");
const QString kPinnedChatsKey = QStringLiteral("pinned_chats");

// Freeing ten thousand records costs about as much as building them: it is done by a worker,
// unless a cache write there still reads them (then that one frees them last).
void releaseInBackground(std::shared_ptr<const Json> messages) {
  if (!messages) return;
  // Moved into the job, so this thread keeps no reference that could turn out to be the last one.
  QThreadPool::globalInstance()->start(
      [messages = std::move(messages)]() mutable { messages.reset(); });
}

}  // namespace

QCoro::Task<void> messengerPullRefresh(QPointer<MessengerPage> page) {
  // Tested once, before the load starts. Nothing here touches the page after the wait, so it may
  // go away in between.
  if (!page) co_return;
  QCoro::Task<void> load = page->_loadMessages();
  co_await load;
}

namespace {}  // namespace

// The widgets must all exist before the load at the end: that coroutine runs straight away up to
// its first wait and may already switch the stack, set the header's counts and fill the list from
// the cache.
MessengerPage::MessengerPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("messenger_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget(this);
  outer->addWidget(_stack);

  _spinnerBox = new QWidget(_stack);
  auto* spinnerLayout = new QVBoxLayout(_spinnerBox);
  spinnerLayout->addWidget(new TellumoLoadingIndicator(80, _spinnerBox), 0, Qt::AlignCenter);
  _stack->addWidget(_spinnerBox);

  _scroll = new QScrollArea(_stack);
  applyQuillonScrollBars(_scroll);
  _scroll->setObjectName(QStringLiteral("messenger_scroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _scroll->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget();
  holder->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(20, 12, 20, 24);
  _column = new QWidget(holder);
  _column->setMaximumWidth(1080);
  centre->addWidget(_column, 1, Qt::AlignTop);
  auto* column = new QVBoxLayout(_column);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The callbacks given to child widgets hold a guarded pointer and test it, so a late call after
  // the page is gone does nothing.
  QPointer<MessengerPage> self(this);
  _header = new MessengerHeader(
      [self] {
        if (!self) return;
        QuillonHaptics::lightImpact();
        (void)self->_showBlockedUsersBottomSheet();
      },
      [self] {
        if (self) (void)self->_showMessengerSettingsBottomSheet();
      },
      _column);
  auto* headerSection = new MessengerSection(_header, 0, false, _column);
  column->addWidget(headerSection);
  _listBox = new QWidget(_column);
  _listBox->setObjectName(QStringLiteral("messenger_list"));
  _list = new QVBoxLayout(_listBox);
  _list->setContentsMargins(0, 0, 0, 0);
  _list->setSpacing(10);
  column->addWidget(_listBox);
  column->addStretch(1);
  _scroll->setWidget(holder);
  _stack->addWidget(_scroll);
  _refreshControl = new TellumoSliverRefreshControl(
      _scroll, [self]() -> QCoro::Task<void> { return messengerPullRefresh(self); });
  // The header's section stays at position 0 for the life of the page; _rebuildList erases only
  // what comes after it.
  _sections << headerSection;

  _headerAnimController = new QVariantAnimation(this);
  _headerAnimController->setStartValue(0.0);
  _headerAnimController->setEndValue(1.0);
  _headerAnimController->setDuration(kHeaderEntranceMs);
  _headerAnimController->setEasingCurve(QEasingCurve::OutCubic);
  connect(_headerAnimController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _header->setEntrance(v.toDouble()); });
  _contentAnimController = new QVariantAnimation(this);
  _contentAnimController->setStartValue(0.0);
  _contentAnimController->setEndValue(1.0);
  _contentAnimController->setDuration(kContentEntranceMs);
  connect(_contentAnimController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _onContentTick(v.toDouble()); });
  _header->setEntrance(0);
  _headerAnimController->start();

  connect(&PartnerProfiles::instance(), &PartnerProfiles::profileFound, this,
          &MessengerPage::_showProfile);
  _stack->setCurrentWidget(_spinnerBox);
  // The pins come before the load, because grouping the cached messages already sorts by them.
  _loadPinnedChats();
  (void)_loadMessages();
}

// The last chance for an unsaved reply: a background write that finishes later finds the page gone
// and drops its text.
MessengerPage::~MessengerPage() { _writePendingCache(); }

bool MessengerPage::_isLight() const { return AppSettings::instance().isLightMode(this); }

messenger::SellerNames MessengerPage::sellerNames() const {
  const PreferenceStore& prefs = PreferenceStore::instance();
  return messenger::sellerNames(prefs.getString(QStringLiteral("username")),
                                AppSettings::instance().userName());
}

// A missing, unreadable or wrongly shaped cache gives an empty list, which _loadMessages takes as
// nothing to show yet.
Json MessengerPage::_loadMessagesFromLocal() {
  // In a file of its own: however many messages it holds, the preferences stay small.
  const std::optional<std::string> stored = CacheFile::forKey(kCachedMessagesKey)->read();
  if (!stored) return Json::array();
  const Json parsed = parseJsonValue(*stored, {.maxBytes = std::size_t(CacheFile::kMaxBytes)});
  if (parsed.is_discarded() || !parsed.is_array()) {
    qWarning().noquote() << "Messenger: the cached messages are unreadable";
    return Json::array();
  }
  Json maps = Json::array();
  // Entries that are not objects are dropped, so the grouping receives message objects only.
  for (const Json& item : parsed) {
    if (item.is_object()) maps.push_back(item);
  }
  return maps;
}

// The dump is one compact line. Invalid UTF-8 is replaced in it, where the default handler would
// throw.
void MessengerPage::_saveMessagesToLocal(const Json& messages) {
  // The file is written off the UI thread.
  CacheFile::forKey(kCachedMessagesKey)
      ->write(messages.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QCoro::Task<void> MessengerPage::_loadMessages() {
  QPointer<MessengerPage> self(this);
  // Loads are not serialised; the one started last decides what the page shows.
  const quint64 generation = ++_loadGeneration;
  // The cache read below must hold the messages on screen.
  _writePendingCache();
  // Only the first load brings up the spinner; a later one leaves the list on screen while it
  // waits.
  if (_isFirstLoad) {
    _isLoading = true;
    _refresh();
  }
  Json cached = _loadMessagesFromLocal();
  // With an empty cache the first load keeps its spinner until the reply has been handled.
  if (!cached.empty()) {
    _setMessages(std::move(cached));
    _recount();
    _isLoading = false;
    _refresh();
  }

  ApiRequest request;
  request.path = QStringLiteral("/api/messages/all");
  request.timeoutMs = kLoadTimeoutMs;
  ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The page may have been destroyed during the wait, so this test has to come before any member
  // is read.
  if (!self) co_return;
  // If a pull to refresh starts while load 1 is waiting, the counter becomes 2; the reply of load
  // 1 is then dropped without touching the list or sending messagesLoaded.
  if (generation != _loadGeneration) co_return;

  _applyMessagesReply(std::move(reply));
  emit messagesLoaded();
}

// Takes a new list only from a 200 reply whose object has success true and an array under
// messages. In the other cases the messages on screen stay, and the page still leaves its loading
// state.
void MessengerPage::_applyMessagesReply(ApiResponse reply) {
  bool accepted = false;
  if (!reply.answered()) {
    qWarning().noquote() << "Messenger: loading messages failed:" << reply.error;
  } else if (reply.status != 200) {
    qWarning().noquote() << "Messenger: loading messages answered" << reply.status;
  } else if (!reply.hasJson()) {
    qWarning().noquote() << "Messenger: the messages reply is not JSON";
  } else if (reply.isObject() && reply.json.value("success", Json(false)) == Json(true) &&
             reply.json.contains("messages")) {
    // A reference into the reply, so the records can be moved out instead of copied.
    Json& records = reply.json["messages"];
    if (records.is_array()) {
      messenger::NormalisedMessages taken =
          messenger::normaliseAndGroup(std::move(records), sellerNames(), _pinnedChats);
      // Messages and groups come from the same pass and are replaced together: the groups'
      // positions fit this array and no other.
      _setMessages(std::move(taken.messages));
      _groups = std::move(taken.groups);
      _totalMessages = int(_messages->size());
      _unreadCount = _groups.unreadTotal;
      _cacheUnsaved = true;
      // Makes a background write that still carries the previous list outdated.
      ++_cacheGeneration;
      accepted = true;
    } else {
      qWarning().noquote() << "Messenger: the reply's messages are not a list";
    }
  }
  // Groups the kept messages again, so a seller name changed since the last grouping also takes
  // effect after a failed load.
  if (!accepted) _recount();
  // Both flags are cleared before _refresh, which would otherwise show the spinner again.
  _isLoading = false;
  _isFirstLoad = false;
  _refresh();
  // Writing the cache costs as much as the list; it waits for the list's first frame, unless
  // no frame is coming.
  if (!_cacheUnsaved) return;
  // The requested paint starts the write from paintEvent. A hidden page gets no paint, so it
  // writes at once.
  if (isVisible()) {
    update();
  } else {
    _writePendingCache();
  }
}

// Serialises on the calling thread, unlike _writeCacheInBackground, so the text has been handed to
// the cache file on return. Does nothing when the cache is up to date.
void MessengerPage::_writePendingCache() {
  if (!_cacheUnsaved) return;
  _cacheUnsaved = false;
  // A background write still serialising the same list sees the new number and discards its text.
  ++_cacheGeneration;
  _saveMessagesToLocal(*_messages);
}

void MessengerPage::_writeCacheInBackground() {
  // _cacheUnsaved stays true until the text comes back, and the page can be painted many times
  // before that. Remembering the generation being serialised keeps those paints from starting the
  // same work again.
  if (!_cacheUnsaved || _cacheDumpGeneration == _cacheGeneration) return;
  _cacheDumpGeneration = _cacheGeneration;
  QPointer<MessengerPage> self(this);
  const quint64 generation = _cacheGeneration;
  // The job shares ownership of the list, so _setMessages may replace _messages while the dump is
  // still reading the old one.
  QThreadPool::globalInstance()->start([self, generation, messages = _messages]() mutable {
    std::string text = messages->dump(-1, ' ', false, Json::error_handler_t::replace);
    // Given up here on the worker: if the page has moved on to another list, freeing the old one
    // need not fall to the UI thread.
    messages.reset();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Posted to the application object because the page may be gone by now; the page's members are
    // read only once the call runs on the application's thread.
    QMetaObject::invokeMethod(
        app,
        [self, generation, text = std::move(text)]() mutable {
          // A page that went meanwhile wrote its messages itself.
          if (!self || !self->_cacheUnsaved || generation != self->_cacheGeneration) return;
          self->_cacheUnsaved = false;
          CacheFile::forKey(kCachedMessagesKey)->write(std::move(text));
        },
        Qt::QueuedConnection);
  });
}

// The new list is in place before the old one is handed off, so _messages is never null, which
// messages() and the grouping depend on. Callers must bring _groups up to date afterwards.
void MessengerPage::_setMessages(Json messages) {
  releaseInBackground(std::exchange(_messages, std::make_shared<const Json>(std::move(messages))));
}

void MessengerPage::_recount() {
  const messenger::SellerNames names = sellerNames();
  // Counts the messages that belong to no conversation too, so it can exceed what the cards hold
  // together.
  _totalMessages = int(_messages->size());
  _groups = messenger::groupConversationIndex(*_messages, names, _pinnedChats);
  _unreadCount = _groups.unreadTotal;
}

Json MessengerPage::conversations() const {
  Json out = Json::array();
  for (std::size_t i = 0; i < _groups.records.size(); ++i) {
    out.push_back(messenger::conversationWithMessages(_groups, i, *_messages));
  }
  return out;
}

// The index is only a first guess, since a new reply or a pin may have reordered the records after
// the card was built. A chat built at 3 and now at 0 fails the id test and is found by the search
// from the start. If the id has vanished, the search stops at records.size() and
// conversationMessages returns an empty list.
Json MessengerPage::_conversationMessages(int index, const QString& id) const {
  const Json& records = _groups.records;
  const auto idOf = [&records](std::size_t i) {
    return json::textOr(json::first(records[i], {"id"}));
  };
  std::size_t at = std::size_t(index);
  if (index < 0 || at >= records.size() || idOf(at) != id) {
    at = 0;
    while (at < records.size() && idOf(at) != id) ++at;
  }
  return messenger::conversationMessages(_groups, at, *_messages);
}

// Groups the messages afresh instead of reading _groups, so it follows the current seller name and
// pins.
Json MessengerPage::_getUniqueConversations() const {
  return messenger::groupConversations(*_messages, sellerNames(), _pinnedChats);
}

void MessengerPage::_loadPinnedChats() {
  _pinnedChats = PreferenceStore::instance().getStringList(kPinnedChatsKey).value_or(QStringList());
}

void MessengerPage::_savePinnedChats() {
  if (!PreferenceStore::instance().setStringList(kPinnedChatsKey, _pinnedChats)) {
    qWarning().noquote() << "Messenger: the pins could not be saved";
  }
}

// Pins belong to a conversation id, not to a partner, so two orders of one buyer are pinned
// separately. The pins change only the order of the records; hence a regrouping is enough and the
// counters stay as they are.
void MessengerPage::_togglePinChat(const QString& id) {
  if (_pinnedChats.contains(id)) {
    _pinnedChats.removeAll(id);
  } else {
    _pinnedChats << id;
  }
  _savePinnedChats();
  _groups = messenger::groupConversationIndex(*_messages, sellerNames(), _pinnedChats);
  _refresh();
}

const QHash<QString, Json>& MessengerPage::userProfiles() const {
  return PartnerProfiles::instance().profiles();
}

void MessengerPage::_checkUserType(const QString& name) {
  PartnerProfiles::instance().request(name);
}

void MessengerPage::_showProfile(const QString& name, const Json& profile) {
  // Only the partner's avatars change; the list is not built again.
  for (const QPointer<ConversationCard>& card : _cardsByName.values(name)) {
    // One partner can have several cards, one per order and a personal one. A card deleted since
    // reads as null here.
    if (card) card->setProfile(name, profile);
  }
}

// The name is taken by value, because the coroutine outlives the call that started it while the
// confirmation is open.
QCoro::Task<void> MessengerPage::_confirmAndDelete(QString name) {
  QPointer<MessengerPage> self(this);
  QCoro::Task<bool> confirmation = _showDeleteChatConfirmation(name);
  const bool confirmed = co_await confirmation;
  if (!self || !confirmed) co_return;
  _deleteChatWithUser(name);
}

// The one place that switches between spinner and list. While loading it leaves the header and
// rows untouched, so _isLoading must be cleared before the call that is meant to show new data.
void MessengerPage::_refresh() {
  if (_isLoading) {
    _stack->setCurrentWidget(_spinnerBox);
    return;
  }
  _stack->setCurrentWidget(_scroll);
  _header->setCounts(conversationCount(), _unreadCount);
  _header->setButtonsShown(!_isChatOpen);
  _rebuildList();
}

void MessengerPage::_rebuildList() {
  const bool isLight = _isLight();
  // Keeps element 0, the header's section, which is not built again.
  _sections.erase(_sections.begin() + 1, _sections.end());
  _cardsByName.clear();
  while (QLayoutItem* item = _list->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden now but deleted later: a rebuild can come from an action of one of these very rows,
      // such as a pin, whose handler is still running.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  QPointer<MessengerPage> self(this);
  auto* nubo = new NuboAiEntryCard(isLight, [self] {
    if (self) (void)self->_openNuboAiChat();
  });
  // The list block rises from below as element 1; the assistant card only moves with it.
  auto* nuboSection = new MessengerSection(nubo, _listBox);
  nuboSection->setOuter(_listBox, 1, true);
  _list->addWidget(nuboSection);
  _sections << nuboSection;
  // Cards are built as they come near the viewport: a refresh costs the cards in view. Every
  // reply builds the list again, so few are built ahead; scrolling builds the next ones
  // before they show.
  _list->addWidget(new LazyRows(
      _scroll,
      LazyRowsOptions{
          .count = conversationCount(),
          .build = [this, isLight](int index) { return _buildConversationRow(index, isLight); },
          .spacing = _list->spacing(),
          .eagerRows = 10,
          .reach = 0.25}));
  // Joins the entrance where it stands, so a rebuild does not replay it from the beginning.
  nuboSection->setProgress(_entranceProgress());
}

// Gives 0 before the page is first shown, the animation's value while it runs, and 1 when it is
// not running. A row scrolled into view long afterwards is therefore built in its final place.
double MessengerPage::_entranceProgress() const {
  if (!_contentStarted) return 0.0;
  if (_contentAnimController->state() != QAbstractAnimation::Running) return 1.0;
  return _contentAnimController->currentValue().toDouble();
}

QWidget* MessengerPage::_buildConversationRow(int index, bool isLight) {
  // An index without a record gets an empty widget, so the record access below stays within range.
  if (index < 0 || index >= conversationCount()) return new QWidget();
  const Json& conversation = _groups.records[std::size_t(index)];
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString name = json::textOr(json::first(conversation, {"otherPerson"}), l10n.unknown());
  const QString id = json::textOr(json::first(conversation, {"id"}), name);
  const bool pinned = _pinnedChats.contains(id);
  PartnerProfiles& profiles = PartnerProfiles::instance();
  const Json profile = profiles.profiles().value(name, Json::object());
  auto* card = new ConversationCard(conversation, pinned, profile, isLight);
  // Registered before the lookup is requested, so that _showProfile can find the card whenever the
  // answer comes.
  _cardsByName.insert(name, card);
  // Initials until the lookup ends.
  if (!profiles.contains(name)) profiles.request(name);
  QPointer<MessengerPage> self(this);
  QuillonSwipeActionOptions swipe;
  // The messages are copied when the chat opens, not for every card built.
  swipe.onTap = [self, name, index, id] {
    if (!self) return;
    QuillonHaptics::lightImpact();
    (void)self->_openChatView(name, self->_conversationMessages(index, id));
  };
  setChatSwipeActions(
      swipe, pinned, l10n.unpin(), l10n.delete_(),
      [self, id] {
        if (self) self->_togglePinChat(id);
      },
      [self, name] {
        if (self) (void)self->_confirmAndDelete(name);
      });
  auto* row = new QuillonSwipeAction(card, swipe);
  row->setObjectName(QStringLiteral("conversation_row"));
  // Each card drops in from above as element 1, 2, ... within the rising block.
  auto* section = new MessengerSection(row, index + 1, false);
  section->setOuter(_listBox, 1, true);
  section->setProgress(_entranceProgress());
  _sections << section;
  return section;
}

void MessengerPage::_onContentTick(double value) {
  // The entries are guarded pointers: a section deleted by a rebuild reads as null, and the cast
  // then skips it.
  for (const auto& section : _sections) {
    if (auto* s = qobject_cast<MessengerSection*>(section.data())) s->setProgress(value);
  }
}

void MessengerPage::_watchLocalization() {
  LocalizationScope::follow(this, _scope, [this] { _applyTexts(); });
}

void MessengerPage::_applyTexts() {
  _header->setTitle(AppLocalizations::ofOrEnglish(this).messages());
  // Cards built before the page had its place (from the cache) are built again by the load that
  // follows; a later change of the language builds them again here.
  if (_textsApplied && !_isLoading) _rebuildList();
  _textsApplied = true;
}

void MessengerPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _watchLocalization();
  // Later visits to the page only follow the language again; the entrance is not repeated.
  if (_contentStarted) return;
  // Set before the timer fires, so a second show event in between cannot queue another start.
  _contentStarted = true;
  QPointer<MessengerPage> self(this);
  // After the first frame, and only once while the page lives.
  QTimer::singleShot(0, this, [self] {
    if (self) self->_contentAnimController->start();
  });
}

void MessengerPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) _watchLocalization();
  // Cards receive light or dark when they are built, so a palette change needs new ones. During a
  // load that is left to the _refresh at its end.
  if (event->type() == QEvent::PaletteChange && !_isLoading) _rebuildList();
}

void MessengerPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), _isLight() ? QColor(Qt::white) : QColor(Qt::black));
  if (!_cacheUnsaved || _cacheWriteQueued) return;
  // Several paints can come before the timer fires; the flag lets only the first of them queue a
  // write.
  _cacheWriteQueued = true;
  // Queued, so the frame being painted reaches the screen first.
  QTimer::singleShot(0, this, [this] {
    _cacheWriteQueued = false;
    _writeCacheInBackground();
  });
}

}  // namespace tellumo::app

#include "moc_messenger_page.cpp"
