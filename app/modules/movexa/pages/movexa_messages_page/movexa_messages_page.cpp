/*
 * Runs the messages tab: it loads the conversations, builds the list from them, looks up the
 * partners' profiles and fades the header around an open chat. A load replaces the conversations
 * and calls _rebuild, which switches from spinner to list and builds the rows anew; each row that
 * comes near the viewport then asks for its partner's profile. Rows with the same partner and type
 * share one lookup, kept by key until the next load clears the maps. The page can be destroyed
 * while a request is pending, so the coroutines hold a weak pointer to it and test that before
 * touching a member again.
 */
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/chat_swipe_actions.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"

namespace tellumo::app {

namespace dm = driver_messages;

namespace {

// A single value for the whole process, returned by reference so that the setter can write to it;
// the header animations and the row entrances both read it.
double& animationScaleValue() {
  static double scale = 1.0;
  return scale;
}

// A missing name and a stored empty one both come back as an empty string, which callers take as
// having no user.
QString storedUsername() {
  return PreferenceStore::instance().getString(QStringLiteral("username")).value_or(QString());
}

}  // namespace

// The arguments are taken by value because the coroutine outlives the call that started it. The
// shared pointer keeps the lookup alive until its result is delivered, even when the page has
// dropped it from its maps. The page is used untested in the first step, so it must exist when
// this is called.
QCoro::Task<void> runPartnerLookup(QPointer<MovexaMessagesPage> page,
                                   std::shared_ptr<PartnerLookup> lookup, QString username,
                                   QString userType, QString key) {
  std::optional<Json> profile = co_await page->_loadProfileData(username, userType, key);
  // Only the loading mark depends on the page. The lookup is finished either way, with an empty
  // result if the page went away.
  if (page) page->_profilesLoading.remove(key);
  lookup->finish(std::move(profile));
}

QCoro::Task<void> messagesPullRefresh(QPointer<MovexaMessagesPage> page) {
  if (!page) co_return;
  co_await page->_refreshData();
}

// If the result is already there, the callback runs at once, before this returns, so whatever it
// uses must be ready beforehand. Otherwise it runs once when the lookup finishes, or not at all if
// `context` is destroyed first.
void PartnerLookup::whenDone(QObject* context,
                             std::function<void(const std::optional<Json>&)> then) {
  if (_done) {
    then(_profile);
    return;
  }
  connect(
      this, &PartnerLookup::finished, context, [this, then = std::move(then)] { then(_profile); },
      Qt::SingleShotConnection);
}

// Result and flag are stored before the signal, so callbacks read the final profile and a whenDone
// made from inside one is answered directly. An empty profile is a finished result too: the lookup
// found nothing.
void PartnerLookup::finish(std::optional<Json> profile) {
  _profile = std::move(profile);
  _done = true;
  emit finished();
}

// A scale of 0 puts rows in place at once and cuts the header animations to 1 ms. It affects
// animations set up afterwards, not those already running.
void MovexaMessagesPage::setAnimationScaleForTesting(double scale) {
  animationScaleValue() = scale;
}
double MovexaMessagesPage::animationScale() { return animationScaleValue(); }

MovexaMessagesPage::MovexaMessagesPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_messages_page"));
  const bool isLight = _isLight();
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(20, 12, 20, 0);
  auto* column = new QWidget(this);
  // With the 20 px margins on both sides, the column stops growing once the page is wider than 840
  // px.
  column->setMaximumWidth(800);
  outer->addWidget(column, 1);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The callbacks below capture this weak pointer and test it, so a late call does nothing once
  // the page is gone.
  QPointer<MovexaMessagesPage> self(this);
  _header = new MessagesHeader(
      isLight,
      [self] {
        if (!self) return;
        QuillonHaptics::mediumImpact();
        (void)self->_showNewChatModal(self->_isLight());
      },
      [self] {
        if (!self) return;
        QuillonHaptics::mediumImpact();
        (void)self->_showSettingsBottomSheet(self->_isLight());
      },
      column);
  layout->addWidget(_header);

  // Holds two pages, the spinner and the scrolling list; _rebuild picks between them from
  // _isLoading.
  _stack = new QStackedWidget(column);
  _spinnerBox = new QWidget(_stack);
  auto* spinnerLayout = new QVBoxLayout(_spinnerBox);
  spinnerLayout->addWidget(new TellumoLoadingIndicator(80, _spinnerBox), 0, Qt::AlignCenter);
  _stack->addWidget(_spinnerBox);
  _scroll = new QScrollArea(_stack);
  applyQuillonScrollBars(_scroll);
  _scroll->setObjectName(QStringLiteral("messages_scroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  // The list takes the viewport's width, which is why the horizontal bar can stay off.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  _listBox = new QWidget();
  _listBox->setObjectName(QStringLiteral("messages_list"));
  _listBox->setAutoFillBackground(false);
  _list = new QVBoxLayout(_listBox);
  _list->setContentsMargins(0, 4, 0, 24);
  _list->setSpacing(10);
  _scroll->setWidget(_listBox);
  _stack->addWidget(_scroll);
  layout->addWidget(_stack, 1);
  // The lambda is not a coroutine itself: it passes the weak pointer by value to a free one, so
  // the running refresh does not depend on the lambda's captures staying alive.
  _refreshControl = new TellumoSliverRefreshControl(
      _scroll, [self]() -> QCoro::Task<void> { return messagesPullRefresh(self); });

  // Start-up: animations, the stored sets, then the loads side by side.
  _headerAnimController = new QVariantAnimation(this);
  _headerAnimController->setStartValue(0.0);
  _headerAnimController->setEndValue(1.0);
  // At least 1 ms, so that a scale of 0 still gives an animation with a length that ends at 1.
  _headerAnimController->setDuration(std::max(1, int(kHeaderEntranceMs * animationScale())));
  _headerAnimController->setEasingCurve(QEasingCurve::OutCubic);
  _headerVisibilityController = new QVariantAnimation(this);
  // From 1 to 1: until _hideHeader sets a real range, this factor leaves the entrance fade
  // unchanged.
  _headerVisibilityController->setStartValue(1.0);
  _headerVisibilityController->setEndValue(1.0);
  _headerVisibilityController->setEasingCurve(QEasingCurve::OutCubic);
  // Both animations report here and the header gets their product, so neither overwrites the
  // other. An entrance at 0.5 with a visibility of 0.4 gives an opacity of 0.2.
  const auto fade = [this] {
    const double entrance = _headerAnimController->currentValue().toDouble();
    const QVariant visible = _headerVisibilityController->currentValue();
    _header->setOpacity(entrance * (visible.isValid() ? visible.toDouble() : 1.0));
  };
  connect(_headerAnimController, &QVariantAnimation::valueChanged, this, fade);
  connect(_headerVisibilityController, &QVariantAnimation::valueChanged, this, fade);
  // Set before the start, so the header is not drawn at full opacity for a moment.
  _header->setOpacity(0);
  _headerAnimController->start();

  _stack->setCurrentWidget(_spinnerBox);
  // The stored sets come before _fetchOrders, which filters by the deleted chats and, without a
  // stored user name, goes on to _rebuild within the call itself.
  _loadPinnedChats();
  _loadDeletedChats();
  (void)_loadBlockedUsers();
  (void)_fetchOrders();
  (void)_loadUserGroups();
  (void)_checkAndOpenNewGroup();
  _cleanupSharedPreferences();
  _debugLogUserIdentity();
  _loadMyUsername();
}

MovexaMessagesPage::~MovexaMessagesPage() = default;

bool MovexaMessagesPage::_isLight() const { return AppSettings::instance().isLightMode(this); }

void MovexaMessagesPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The page paints the ground itself; the viewport and the list box do not fill theirs, so this
  // colour shows between the cards.
  p.fillRect(rect(), _isLight() ? Qt::white : Qt::black);
}

void MovexaMessagesPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) update();
}

// Drops the stored e-mail, and a user id only when it contains an "@", which means an address was
// saved in its place. Other ids stay.
void MovexaMessagesPage::_cleanupSharedPreferences() {
  PreferenceStore& prefs = PreferenceStore::instance();
  if (prefs.containsKey(QStringLiteral("email"))) prefs.remove(QStringLiteral("email"));
  const std::optional<QString> userId = prefs.getString(QStringLiteral("user_id"));
  if (userId && userId->contains(QLatin1Char('@'))) prefs.remove(QStringLiteral("user_id"));
}

void MovexaMessagesPage::_debugLogUserIdentity() {
  consoleLine(QStringLiteral("💬 Messages: stored user name %1, current user %2, messages as %3")
                  .arg(storedUsername(), _currentUserId, _myUsername.value_or(QString())));
}

void MovexaMessagesPage::_loadMyUsername() {
  const QString stored = storedUsername();
  _myUsername = stored.isEmpty() ? _currentUserId : stored;
}

// Loads the conversations and rebuilds the list. Every path that finds the page still alive ends
// the loading state, rebuilds and emits conversationsLoaded, whether the load succeeded or not.
// Without a stored user name no request is made and the list is empty.
QCoro::Task<void> MovexaMessagesPage::_fetchOrders() {
  QPointer<MovexaMessagesPage> self(this);
  const QString username = storedUsername();
  if (username.isEmpty()) {
    _conversations = Json::array();
    _isLoading = false;
    _rebuild();
    emit conversationsLoaded();
    co_return;
  }
  if (!_myUsername || _myUsername->isEmpty()) _myUsername = username;
  if (_currentUserId.isEmpty()) _currentUserId = username;
  // Dropped together so that the rebuilt rows ask for fresh profiles. A lookup still running holds
  // its own reference and goes on to answer the cards waiting for it.
  _profileCache.clear();
  _profileFutures.clear();
  _profilesLoading.clear();

  ApiRequest request;
  request.path = QStringLiteral("/api/messages/user/") + ApiClient::segment(username);
  request.timeoutMs = kLoadTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json messages = reply.member("messages");
  // All four conditions must hold: status 200, an object, "success" equal to true and an array of
  // messages. A missing "success" counts as false. The object test has to come before value(),
  // which needs an object to read from.
  if (reply.status == 200 && reply.isObject() &&
      reply.json.value("success", Json(false)) == Json(true) && messages.is_array()) {
    Json kept = Json::array();
    for (const Json& summary : messages) {
      // Deleted chats are filtered out here, on the device, because the reply may still contain
      // them.
      if (!_deletedChats.contains(dm::chatIdOf(summary))) kept.push_back(summary);
    }
    _conversations = std::move(kept);
    // Raised only by a successful load. It is part of the rows' object names, so rows from
    // different loads can be told apart.
    ++_listGeneration;
  } else {
    // The reason is taken in order: time-out, then the transport error, then the message in the
    // reply.
    QString why = reply.timedOut ? QStringLiteral("time-out") : reply.error;
    if (why.isEmpty()) why = reply.message(QStringLiteral("Unknown error"));
    consoleLine(QStringLiteral("💬 Messages: loading conversations failed (%1): %2")
                    .arg(reply.status)
                    .arg(why));
    // A failed load empties the list; conversations from an earlier load are not kept.
    _conversations = Json::array();
  }
  _isLoading = false;
  _rebuild();
  emit conversationsLoaded();
}

QCoro::Task<void> MovexaMessagesPage::_refreshData() {
  // Both loads run side by side.
  QCoro::Task<void> orders = _fetchOrders();
  // A QCoro task starts running when it is called, so both requests are under way before the first
  // co_await and the wait is that of the slower one. After it only the local tasks are touched, so
  // the page needs no test here.
  QCoro::Task<void> groups = _loadUserGroups();
  co_await orders;
  co_await groups;
}

// While loading, only the spinner is shown and the header is left alone. _fetchOrders does not set
// _isLoading back to true, so a pull to refresh leaves the present rows in view until the reply is
// there.
void MovexaMessagesPage::_rebuild() {
  if (_isLoading) {
    _stack->setCurrentWidget(_spinnerBox);
    return;
  }
  _stack->setCurrentWidget(_scroll);
  _header->setUnread(dm::unreadTotal(_conversations, _blockedUsers));
  // A load can finish while a chat is open; the buttons must then stay hidden.
  _header->setButtonsShown(!_isChatOpen);
  _buildMessagesList(_isLight());
}

void MovexaMessagesPage::_buildMessagesList(bool isLight) {
  // takeAt hands over the layout item but not its widget. The item is deleted here, while the
  // widget goes later, since a rebuild may be started from a handler of one of these rows. Hiding
  // it at once keeps old rows from showing among the new ones. The stretch has no widget.
  while (QLayoutItem* item = _list->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // Must be filled before the lazy rows are made, because their builder reads this list by index.
  _items = dm::listItems(_groups, _conversations, _pinnedChats, _blockedUsers);
  // The common start of the entrance: rows built later measure their delay from here.
  _listEntrance.start();
  QPointer<MovexaMessagesPage> self(this);
  auto* nubo = new NuboEntryCard(isLight, [self, isLight] {
    if (self) (void)self->_openNuboAiChat(isLight);
  });
  _list->addWidget(_buildAnimatedChatCard(nubo, 0));
  // Rows are built as they come near the viewport: a long list costs the rows in view.
  _list->addWidget(new LazyRows(
      _scroll, LazyRowsOptions{.count = int(_items.size()),
                               .build =
                                   [this, isLight](int index) {
                                     // The row count was fixed when the list was built, so _items
                                     // may not shrink without building the list again.
                                     const dm::ListItem& item = _items[std::size_t(index)];
                                     QWidget* card = item.type == dm::ListItem::Type::group
                                                         ? _buildGroupChatCard(item, isLight)
                                                         : _buildOrderChatCard(item, isLight);
                                     // Index 0 belongs to the assistant's card, so the first
                                     // conversation or group enters as 1.
                                     return _buildAnimatedChatCard(card, index + 1);
                                   },
                               .spacing = _list->spacing()}));
  // Keeps a short list at the top instead of spreading it over the height.
  _list->addStretch(1);
}

QWidget* MovexaMessagesPage::_buildAnimatedChatCard(QWidget* card, int index) {
  // Made in the page's window, where the card already is: taking a widget out of a window walks
  // that window's focus chain, every widget of a long list.
  auto* animated = new AnimatedChatCard(card, dm::entranceDurationMs(index), this, QPoint(0, 30),
                                        _listEntrance.isValid() ? _listEntrance.elapsed() : 0);
  animated->setObjectName(QStringLiteral("chat_anim_%1_%2").arg(_listGeneration).arg(index));
  return animated;
}

// Builds one conversation's row: the card from its summary, the profile lookups that complete it,
// and the swipe wrapper with the pin, delete and tap actions.
QWidget* MovexaMessagesPage::_buildOrderChatCard(const dm::ListItem& item, bool isLight) {
  const Json& summary = *item.data;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // The last message's time is preferred and the update time stands in for it. With neither, the
  // text is empty and the card makes no time label.
  const Json* stamp = json::first(summary, {"last_message_time", "updated_at"});
  const QString time = stamp ? dm::formatMessageTime(*stamp, Clock::now()) : QString();
  auto* card = new OrderChatCard(summary, item.isPinned, isLight, time, this);
  // The same default as in OrderChatCard, so the lookup uses the type the card shows.
  const QString type =
      json::textOr(json::first(summary, {"other_user_type"}), QStringLiteral("customer"));
  const QString partner = dm::otherUsername(summary);
  const QString named = json::textOr(json::first(summary, {"other_username", "sender_id"}));
  // Made before whenDone, which calls back at once if the profile is already known.
  QPointer<OrderChatCard> guard(card);
  _getProfileFuture(partner, type)->whenDone(card, [guard](const std::optional<Json>& profile) {
    if (guard) guard->setProfile(profile);
  });
  // When the summary gives two different names, both are looked up. The profile that arrives last
  // decides what the card shows, and a lookup that finds nothing changes nothing.
  if (named != partner) {
    _getProfileFuture(named, type)->whenDone(card, [guard](const std::optional<Json>& profile) {
      if (guard) guard->setProfile(profile);
    });
  }

  QPointer<MovexaMessagesPage> self(this);
  // Copied because the swipe callbacks outlive `item`, which refers to an entry of a list that the
  // next rebuild replaces.
  const QString id = item.id;
  QuillonSwipeActionOptions swipe;
  setChatSwipeActions(
      swipe, item.isPinned, t.unpin(), t.delete_(),
      [self, id] {
        if (self) self->_togglePinChat(id);
      },
      [self, id] {
        if (self) (void)self->_confirmAndDelete(id);
      });
  const qint64 orderId = dm::orderIdOf(summary);
  swipe.onTap = [self, orderId, partner, isLight] {
    if (!self) return;
    QuillonHaptics::lightImpact();
    (void)self->_showLiquidGlassBottomSheet(orderId, isLight, partner);
  };
  auto* row = new QuillonSwipeAction(card, swipe);
  row->setObjectName(QStringLiteral("conv_") + id);
  return row;
}

// Looks for a shared lookup first, then for a cached profile, and only then starts a request. The
// lookup enters the map before the request starts, so a second row with the same key finds it and
// sends none of its own.
std::shared_ptr<PartnerLookup> MovexaMessagesPage::_getProfileFuture(const QString& username,
                                                                     const QString& userType) {
  const QString key = dm::profileKey(username, userType);
  if (auto it = _profileFutures.constFind(key); it != _profileFutures.cend()) return *it;
  auto lookup = std::make_shared<PartnerLookup>();
  _profileFutures.insert(key, lookup);
  if (auto cached = _profileCache.constFind(key); cached != _profileCache.cend()) {
    lookup->finish(*cached);
    return lookup;
  }
  // Marked before the start, because runPartnerLookup removes the mark when it ends and could
  // otherwise do so before it was set.
  _profilesLoading.insert(key);
  // One request per key; every card waiting on it shares the one result.
  (void)runPartnerLookup(QPointer<MovexaMessagesPage>(this), lookup, username, userType, key);
  return lookup;
}

// Tries the partner's possible sources one after another and returns the first usable profile. A
// status other than 200 moves on to the next source; a 200 reply without success or without an
// object ends the search with no result.
QCoro::Task<std::optional<Json>> MovexaMessagesPage::_loadProfileData(QString username,
                                                                      QString userType,
                                                                      QString key) {
  QPointer<MovexaMessagesPage> self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // Both texts are copied before the first co_await, so the steps after it need nothing from the
  // page's localizations.
  const QString driverText = t.driverLabel();
  const QString businessText = t.business();
  QStringList statuses;
  for (const dm::ProfileRequest& step : dm::profileRequests(username, userType)) {
    ApiRequest request;
    request.path = step.path;
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return std::nullopt;
    // Collected for the log: a miss on the first source followed by a hit reads "404,200".
    statuses << QString::number(reply.status);
    if (reply.status != 200) continue;
    if (!reply.success()) break;
    // The profile may be under "data" or, when that is null, under "user".
    Json data = reply.member("data");
    if (data.is_null()) data = reply.member("user");
    if (!data.is_object()) break;
    Json profile = dm::chatPartnerProfile(data, step.table, driverText, businessText);
    // Only a found profile is cached. A miss lives on as a finished lookup in _profileFutures, so
    // rows built later get the empty result without a new request until the maps are cleared.
    _profileCache.insert(key, profile);
    consoleLine(QStringLiteral("👤 Profile of %1 (%2): %3")
                    .arg(username, userType, statuses.join(QLatin1Char(','))));
    co_return profile;
  }
  consoleLine(QStringLiteral("👤 No profile for %1 (%2): %3")
                  .arg(username, userType, statuses.join(QLatin1Char(','))));
  co_return std::nullopt;
}

// Opens the assistant's chat and stays suspended until it closes. The open flag, the buttons and
// the header fade are changed before and put back after the wait, so each way of showing the page
// has to return only on closing.
QCoro::Task<void> MovexaMessagesPage::_openNuboAiChat(bool isLight) {
  QPointer<MovexaMessagesPage> self(this);
  QuillonHaptics::lightImpact();
  _isChatOpen = true;
  _header->setButtonsShown(false);
  _hideHeader();
  auto* page = new NuboAiChatPage(nubo::Mode::driver, isLight, this);
  if (Navigator* navigator = Navigator::rootOf(this)) {
    // Connected before the push, since the co_await does not return until the chat has closed.
    // With the navigator as context, the connection ends with it and the captured pointer stays
    // valid for the handler.
    connect(page, &NuboAiChatPage::closeRequested, navigator, [navigator] { navigator->pop(); });
    co_await navigator->push(page, {QStringLiteral("nubo_ai_chat"), nullptr});
  } else {
    QPointer<PushedPageRoute> route = PushedPageRoute::push(page, this);
    // If no route could be made there is nothing to wait for, and the header comes straight back.
    if (route) {
      connect(page, &NuboAiChatPage::closeRequested, route, &PushedPageRoute::pop);
      co_await PushedPageRoute::waitClosed(route);
    }
  }
  if (!self) co_return;
  _isChatOpen = false;
  _header->setButtonsShown(true);
  _showHeader();
}

// Fades the header out from wherever it is now, so hiding it during a fade-in does not jump:
// stopped at 0.6, it runs from 0.6 to 0 over the full fade time. The flag turns a repeated call
// into a no-op, which would otherwise restart the fade.
void MovexaMessagesPage::_hideHeader() {
  if (_isHeaderHidden) return;
  _isHeaderHidden = true;
  _headerVisibilityController->stop();
  // Read before the new start value is set, because changing the range makes the animation work
  // out its current value again.
  const QVariant current = _headerVisibilityController->currentValue();
  _headerVisibilityController->setStartValue(current.isValid() ? current.toDouble() : 1.0);
  _headerVisibilityController->setEndValue(0.0);
  _headerVisibilityController->setDuration(std::max(1, int(kHeaderFadeMs * animationScale())));
  _headerVisibilityController->start();
}

// The counterpart of _hideHeader, running up to 1 from the present value. Without a preceding hide
// it does nothing, so the entrance fade is not disturbed.
void MovexaMessagesPage::_showHeader() {
  if (!_isHeaderHidden) return;
  _isHeaderHidden = false;
  _headerVisibilityController->stop();
  const QVariant current = _headerVisibilityController->currentValue();
  _headerVisibilityController->setStartValue(current.isValid() ? current.toDouble() : 0.0);
  _headerVisibilityController->setEndValue(1.0);
  _headerVisibilityController->setDuration(std::max(1, int(kHeaderFadeMs * animationScale())));
  _headerVisibilityController->start();
}

}  // namespace tellumo::app

#include "moc_movexa_messages_page.cpp"
