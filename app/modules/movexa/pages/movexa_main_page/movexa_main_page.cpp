/*
 * Runs the driver frame: a sidebar, its resize handle and the page area side by side, with their
 * shared state kept in the frame. Sidebar taps, settled swipes, handle drags and notifiers change
 * the current tab or the sidebar width, and refreshView() then passes the combined state to the
 * parts. The user card's record is loaded by a coroutine at the start and again on request, and it
 * may finish after the frame has gone. The constructor also starts the location service and the
 * timers of the AI checks; the destructor stops the service and removes the listeners.
 */
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_main_page/movexa_pager.h"
#include "modules/movexa/pages/movexa_main_page/movexa_sidebar.h"
#include "modules/movexa/pages/movexa_main_page/profile_rules.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_resize_handle.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/services/api_client.h"
// Complete here: the maps page keeps a guarded pointer to its map view.
#include "shared/widgets/map/tile_map_view.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/driver_location_service.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

// Read when a frame is constructed, so new values affect only frames made afterwards.
int gFirstCheckMs = ai::kFirstCheckDelayMs;
int gCheckPeriodMs = ai::kCheckPeriodMs;

constexpr int kSidebarAnimationMs = 200;

}  // namespace

// Zero or a negative number restores that default, so a test can undo its change with (0, 0),
// which gives 15000 and 120000 again.
void MovexaMainPage::setAiTimingForTesting(int firstCheckMs, int periodMs) {
  gFirstCheckMs = firstCheckMs > 0 ? firstCheckMs : ai::kFirstCheckDelayMs;
  gCheckPeriodMs = periodMs > 0 ? periodMs : ai::kCheckPeriodMs;
}

MovexaMainPage::MovexaMainPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_main_page"));
  setAutoFillBackground(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _sidebar = new MovexaSidebar([this](int index) { _navigateToPage(index); }, this);
  layout->addWidget(_sidebar);
  // The handle keeps no geometry of its own: it reports hover, drag distance, end of drag and tap,
  // in this order of the callbacks, and the frame works out the width.
  _handle = new SidebarResizeHandle(SidebarResizeHandle::Actions{
                                        [this](bool on) { _isResizeHandleHovered = on; },
                                        [this](double dx) { onHandleDrag(dx); },
                                        [this] { onHandleDragEnd(); },
                                        [this] { onHandleTap(); },
                                    },
                                    this);
  layout->addWidget(_handle);
  // 1. The page area: Home and Orders are kept once made, the other tabs start afresh.
  _pager = new MovexaPager(
      kMovexaTabCount, [this](int index) { return makePage(index); }, {kHomeTab, kOrdersTab}, this);
  layout->addWidget(_pager, 1);
  // After _navigateToPage the index is already current and nothing happens. A different index
  // means the page area moved by itself, as after a swipe, and the sidebar has to catch up.
  connect(_pager, &MovexaPager::pageSettled, this, [this](int index) {
    if (index == _currentIndex) return;
    _currentIndex = index;
    refreshView();
  });
  _widthAnimation = new QVariantAnimation(this);
  _widthAnimation->setDuration(kSidebarAnimationMs);
  _widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
  // Records the width at each step, so an animation interrupted halfway can continue from what is
  // on screen.
  connect(_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _shownSidebarWidth = v.toDouble();
    _sidebar->setFixedWidth(static_cast<int>(std::lround(_shownSidebarWidth)));
  });
  _sidebar->setFixedWidth(static_cast<int>(_sidebarWidth));

  // 2. The location ping, not awaited.
  (void)startDriverLocationService();
  // 3. The notifiers.
  _listeners[0] = hideDockNotifier().addListener([this] { _onDockVisibilityChanged(); }, this);
  // Shares its handler with the dock notifier. Each slot of _listeners belongs to one notifier,
  // and the destructor removes by the same slots, so the order must match there.
  _listeners[1] =
      bottomSheetOpenNotifier().addListener([this] { _onDockVisibilityChanged(); }, this);
  _listeners[2] = activeOrderNotifier().addListener([this] { _onActiveOrderChanged(); }, this);
  _listeners[3] = refreshUserDataNotifier().addListener([this] { _onRefreshUserData(); }, this);
  _listeners[4] = mapsBottomSwipeDirectionNotifier().addListener(
      [this] { _onMapsBottomSwipeNavigation(); }, this);
  // 4. The last side used.
  (void)AppSettings::instance().setLastApp();
  // 5. The user card's profile, not awaited.
  (void)_loadUserData();
  // 6. and 7. The AI checks: every 120 s, and once 15 s after the start. Both belong to the
  // frame and end with it.
  _aiSuggestionTimer = new QTimer(this);
  // Counted from the start of the frame, not from the first check: with the defaults, checks fall
  // due at 15, 120 and 240 seconds. The shortest gap, 105 seconds, still exceeds the minimum
  // spacing of 90.
  _aiSuggestionTimer->setInterval(gCheckPeriodMs);
  connect(_aiSuggestionTimer, &QTimer::timeout, this, [this] { (void)_checkAiOrderSuggestions(); });
  _aiSuggestionTimer->start();
  QTimer::singleShot(gFirstCheckMs, this, [this] { (void)_checkAiOrderSuggestions(); });

  connect(&AppSettings::instance(), &AppSettings::changed, this, &MovexaMainPage::refreshView);
  // The first refresh needs the sidebar, handle and page area, so it comes after all three are
  // made.
  refreshView();
}

// The flag is set first, so a notifier or settings change that arrives during the teardown returns
// early instead of touching half-destroyed parts.
MovexaMainPage::~MovexaMainPage() {
  _disposed = true;
  (void)stopDriverLocationService();
  hideDockNotifier().removeListener(_listeners[0]);
  bottomSheetOpenNotifier().removeListener(_listeners[1]);
  activeOrderNotifier().removeListener(_listeners[2]);
  refreshUserDataNotifier().removeListener(_listeners[3]);
  mapsBottomSwipeDirectionNotifier().removeListener(_listeners[4]);
  _aiSuggestionTimer->stop();
}

// The factory the page area calls when it needs a tab. The pages are made without a parent, and an
// index that is no known tab gives null.
QWidget* MovexaMainPage::makePage(int index) {
  switch (index) {
    case kHomeTab:
      return new MovexaHomePage();
    case kMapsTab:
      return new MovexaMapsPage();
    case kOrdersTab:
      return new MovexaOrdersPage();
    case kMessagesTab:
      return new MovexaMessagesPage();
    case kAccountTab:
      return new MovexaAccountPage();
    default:
      return nullptr;
  }
}

// A palette change can mean a switch between light and dark. refreshView() may set the palette
// itself and so lead back here; its colour comparison ends that loop.
void MovexaMainPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refreshView();
}

void MovexaMainPage::refreshView() {
  if (_disposed) return;
  const AppSettings& settings = AppSettings::instance();
  const bool light = settings.isLightMode(this);
  QPalette p = palette();
  const QColor background = light ? QColor(Qt::white) : QColor(Qt::black);
  // Sets the palette only on a real difference. Without this test each refresh would raise another
  // palette change, which would call for another refresh.
  if (p.color(QPalette::Window) != background) {
    p.setColor(QPalette::Window, background);
    setPalette(p);
  }
  SidebarView view;
  view.currentIndex = _currentIndex;
  // Judged by the target width, not by the animated one, so the sidebar switches between its
  // narrow and wide form once, at the start of an animation.
  view.wide = _sidebarWidth > SidebarGeometry::kWideAbove;
  view.light = light;
  view.userData = _userData;
  view.settingsName = settings.userName();
  view.baseUrl = ApiConfig::baseUrl();
  _sidebar->setView(view);
  _handle->setLight(light);
  // On the map a sideways drag must move the map, not the pages. Swiping away from that tab goes
  // through the bottom swipe notifier instead.
  _pager->setDragEnabled(_currentIndex != kMapsTab);
}

// Ignores the current tab and indexes out of range, without haptics. The index is stored before
// the page area moves, so the pageSettled that follows finds it current and does not refresh
// again.
void MovexaMainPage::_navigateToPage(int index, bool animate) {
  if (index == _currentIndex || index < 0 || index >= kMovexaTabCount) return;
  _currentIndex = index;
  refreshView();
  _pager->showPage(index, animate);
  QuillonHaptics::selectionClick();
}

void MovexaMainPage::applySidebarWidth(bool animate) {
  // A running animation would overwrite the new width at its next step, so it is stopped first in
  // both cases.
  _widthAnimation->stop();
  if (!animate) {
    _shownSidebarWidth = _sidebarWidth;
    _sidebar->setFixedWidth(static_cast<int>(std::lround(_sidebarWidth)));
  } else {
    // Starts from the width on screen rather than the previous target, which avoids a jump when a
    // tap comes during an animation.
    _widthAnimation->setStartValue(_shownSidebarWidth);
    _widthAnimation->setEndValue(_sidebarWidth);
    _widthAnimation->start();
  }
  refreshView();
}

// The geometry rules work on a temporary copy of the three sidebar fields. Only the width and the
// collapsed flag are taken back; the remembered width is written by onHandleTap alone.
void MovexaMainPage::onHandleDrag(double dx) {
  SidebarGeometry g{_sidebarWidth, _isSidebarCollapsed, _sidebarWidthBeforeCollapse};
  g.dragBy(dx);
  _sidebarWidth = g.width;
  _isSidebarCollapsed = g.collapsed;
  // The sidebar follows the pointer at once; only snaps and taps animate.
  applySidebarWidth(false);
}

void MovexaMainPage::onHandleDragEnd() {
  SidebarGeometry g{_sidebarWidth, _isSidebarCollapsed, _sidebarWidthBeforeCollapse};
  g.endDrag();
  // True only when endDrag moved the width to a resting place. Otherwise the sidebar already
  // stands where the pointer left it and there is nothing to animate.
  const bool snapped = g.width != _sidebarWidth;
  _sidebarWidth = g.width;
  _isSidebarCollapsed = g.collapsed;
  applySidebarWidth(snapped);
}

void MovexaMainPage::onHandleTap() {
  SidebarGeometry g{_sidebarWidth, _isSidebarCollapsed, _sidebarWidthBeforeCollapse};
  g.tap();
  _sidebarWidth = g.width;
  _isSidebarCollapsed = g.collapsed;
  // Keeps the width from which the sidebar was collapsed, so that a later tap can restore it.
  _sidebarWidthBeforeCollapse = g.widthBeforeCollapse;
  applySidebarWidth(true);
}

void MovexaMainPage::_onDockVisibilityChanged() {
  if (_disposed) return;
  consoleLine(QStringLiteral("[MovexaMainPage] hideDock: %1, bottomSheetOpen: %2")
                  .arg(QLatin1String(hideDockNotifier().value() ? "true" : "false"),
                       QLatin1String(bottomSheetOpenNotifier().value() ? "true" : "false")));
  refreshView();
}

void MovexaMainPage::_onActiveOrderChanged() {
  if (_disposed) return;
  // Only with the map in front is the sheet flag cleared; on other tabs a change of the active
  // order leaves it alone.
  if (_currentIndex == kMapsTab) bottomSheetOpenNotifier().setValue(false);
}

void MovexaMainPage::_onRefreshUserData() {
  if (_disposed) return;
  (void)_loadUserData();
}

void MovexaMainPage::_onMapsBottomSwipeNavigation() {
  if (_disposed) return;
  const int direction = mapsBottomSwipeDirectionNotifier().value();
  const std::optional<int> target = mapsSwipeTarget(_currentIndex, direction);
  // Zero is the resting value and asks for nothing, so the call that the reset below may cause
  // ends here.
  if (direction == 0 || _currentIndex != kMapsTab) return;
  // Cleared before navigating, so the swipe is used up once and the next one in the same direction
  // is again a change of value.
  mapsBottomSwipeDirectionNotifier().setValue(0);
  if (target) _navigateToPage(*target, true);
}

// Looks for the profile by user name first. Without a name, or when the server answers but not
// with a success, it searches the driver list by e-mail. A request without an answer ends the
// load, and the failure paths leave the earlier record in place.
QCoro::Task<void> MovexaMainPage::_loadUserData() {
  // The frame can be destroyed while a request is pending. The guard is tested after each
  // co_await, before any member is used.
  QPointer self(this);
  const AppSettings& settings = AppSettings::instance();
  const ProfileLookup lookup = profileLookupFrom(PreferenceStore::instance(), settings.userName());

  if (lookup.userName && !lookup.userName->isEmpty()) {
    ApiRequest request;
    request.path = QStringLiteral("/api/movexa/profile/") + ApiClient::segment(*lookup.userName);
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    if (!self) co_return;
    if (!reply.answered()) {
      consoleLine(QStringLiteral("❌ Driver profile could not be loaded: ") + reply.error);
      co_return;
    }
    // Stops here instead of trying the e-mail: a broken reply says nothing about whether the
    // profile exists.
    if (reply.status == 200 && !reply.hasJson()) {
      consoleLine(QStringLiteral("❌ Driver profile reply is not JSON"));
      co_return;
    }
    if (reply.status == 200 && reply.success()) {
      const Json user = reply.member("user");
      // A null user in a successful reply clears the card's record, leaving the sidebar with the
      // name from the settings.
      _userData = user.is_null() ? std::nullopt : std::optional<Json>(user);
      emit userDataChanged();
      refreshView();
      co_return;
    }
  }

  if (!lookup.email || lookup.email->isEmpty()) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/api/driver/all-users");
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Driver list could not be loaded: ") + reply.error);
    co_return;
  }
  if (reply.status != 200 || !reply.success()) co_return;
  const std::optional<Json> list = driverListOf(reply.json);
  if (!list) {
    consoleLine(QStringLiteral("❌ Driver list reply holds no list"));
    co_return;
  }
  // Points into the list held by this coroutine, so the entry is copied into _userData below
  // before the list goes away.
  const Json* match = driverEntryByEmail(*list, *lookup.email);
  if (!match) co_return;
  // Only the signed-in driver's own entry: a shared e-mail must not hand over another profile.
  if (!mayAdoptDriverEntry(*match, AppSettings::extractUsernameFromToken(settings.authToken()))) {
    consoleLine(
        QStringLiteral("⚠️ The driver list entry for this e-mail is not the signed-in user's"));
    co_return;
  }
  // The name from the list entry is stored under both keys. A value that is not text becomes an
  // empty string.
  const QString username = json::text(match->at("username")).value_or(QString());
  PreferenceStore& prefs = PreferenceStore::instance();
  (void)prefs.setString(QStringLiteral("username"), username);
  (void)prefs.setString(QStringLiteral("movexa_username"), username);
  _userData = *match;
  emit userDataChanged();
  refreshView();
}

}  // namespace tellumo::app

#include "moc_movexa_main_page.cpp"
