// The Orders tab's state, life cycle and view: header, tab selector, pager and the list pages.
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/home_entrance.h"
#include "modules/movexa/pages/movexa_orders_page/board_pager.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_orders_page/orders_page_timing.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/local_notifications.h"
#include "shared/widgets/incremental_rows.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/rebuild_schedule.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace orderstiming {
// Variables rather than the constants themselves, so that setTimingForTesting can change them.
// Each is read when it is used: refreshMs when startPage creates the timer, so a later change
// leaves a running timer as it is, and resumeDelayMs at each return to the foreground.
int refreshMs = kRefreshMs;
int resumeDelayMs = kResumeDelayMs;
int completionDelayMs = kCompletionDelayMs;
int closingDelayMs = kClosingDelayMs;
bool animations = true;
}  // namespace orderstiming

namespace {

// About three screenfuls of cards.
constexpr int kBoardFirstCards = 6;

// Empties a layout: nested rows' widgets go too, so no control of an earlier build stays behind.
void ordersClearLayout(QLayout* layout, const QWidget* keep = nullptr) {
  // Taking item 0 until none is left empties the layout whatever its length. Widgets are hidden at
  // once but deleted later, because a rebuild can follow from a handler of one of them. `keep`
  // leaves the layout too but is neither hidden nor deleted, so the caller has to add it again.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != keep) {
      w->hide();
      w->deleteLater();
    }
    // A nested layout is its own layout item, so it is emptied first and then freed by the delete
    // below.
    if (QLayout* inner = item->layout()) ordersClearLayout(inner, keep);
    delete item;
  }
}

// Takes `bar` to `place` as the new list's rows are laid out, until the driver scrolls it.
void ordersKeepPlace(QScrollBar* bar, int place) {
  // A list at the top needs no help. Otherwise `watch` is the context of the three connections, so
  // deleting it ends them together; as a child of the bar it also goes with the list.
  if (place <= 0) return;
  auto* watch = new QObject(bar);
  QObject::connect(bar, &QScrollBar::rangeChanged, watch, [bar, watch, place](int, int max) {
    // The range grows as rows are laid out, so the place may be out of reach at first. For place
    // 900, a maximum of 400 moves the bar to 400; when the maximum reaches 1000 the bar goes to
    // 900 and the watch ends.
    bar->setValue(std::min(place, max));
    if (max >= place) watch->deleteLater();
  });
  // setValue does not emit actionTriggered, so the restoring above does not end itself; a wheel
  // turn, a key or a press on the slider does.
  QObject::connect(bar, &QScrollBar::actionTriggered, watch, &QObject::deleteLater);
  QObject::connect(bar, &QScrollBar::sliderPressed, watch, &QObject::deleteLater);
}

QStringList ordersTabLabels(const AppLocalizations& l10n) {
  // The order is that of the tab indexes: the selector's index goes both to filterForIndex and to
  // the pager, so moving a label means moving its filter and page as well.
  return {l10n.tr(QStringLiteral("openLabel")), l10n.tr(QStringLiteral("delivered")),
          l10n.tr(QStringLiteral("allLabel")), QStringLiteral("Requests")};
}

}  // namespace

void MovexaOrdersPage::setTimingForTesting(int refreshMs, int resumeDelayMs, int completionDelayMs,
                                           int closingDelayMs) {
  // Zero or a negative value brings back the default, so a call with four zeros undoes an earlier
  // one.
  orderstiming::refreshMs = refreshMs > 0 ? refreshMs : orderstiming::kRefreshMs;
  orderstiming::resumeDelayMs = resumeDelayMs > 0 ? resumeDelayMs : orderstiming::kResumeDelayMs;
  orderstiming::completionDelayMs =
      completionDelayMs > 0 ? completionDelayMs : orderstiming::kCompletionDelayMs;
  orderstiming::closingDelayMs =
      closingDelayMs > 0 ? closingDelayMs : orderstiming::kClosingDelayMs;
}

// Set this before constructing a page: the constructor decides there whether the header gets its
// entrance controller. List entrances and tab moves read the flag each time they are built or
// started.
void MovexaOrdersPage::setAnimationsForTesting(bool enabled) { orderstiming::animations = enabled; }

// Builds the frame only. Loading and the refresh timer wait for the first showEvent, so a page
// that is created but not yet shown asks for nothing.
MovexaOrdersPage::MovexaOrdersPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movexa_orders_page"));
  // The page's own change handler follows palette and style: both mark its pages as well.
  _rebuildSchedule = new RebuildSchedule(
      this, [this] { rebuild(); }, RebuildSchedule::Watch::nothing);
  setAutoFillBackground(true);
  _notificationsPlugin = &LocalNotifications::instance();

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _content = new QWidget(this);
  _content->setMaximumWidth(800);
  // The content takes nearly the whole width until it meets its maximum of 800; past that the two
  // stretches share the rest. A page 1000 wide has 100 free on either side.
  outer->addStretch(1);
  outer->addWidget(_content, 1000);
  outer->addStretch(1);

  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _headerAnimController = new QVariantAnimation(this);
  _headerAnimController->setStartValue(0.0);
  _headerAnimController->setEndValue(1.0);
  _headerAnimController->setDuration(orderstiming::animations ? 600 : 1);
  _headerInner = new QWidget;
  _headerInner->setObjectName(QStringLiteral("orders_header"));
  // updateHeader casts this layout back to QVBoxLayout and refills it, so its type must stay the
  // same.
  _headerInner->setLayout(new QVBoxLayout);
  _headerInner->layout()->setContentsMargins(20, 16, 20, 8);
  _header =
      new EntranceBox(_headerInner, orderstiming::animations ? _headerAnimController : nullptr, 0,
                      1, -50, _content);
  column->addWidget(_header);

  auto* pagerHost = new QWidget(_content);
  auto* grid = new QGridLayout(pagerHost);
  grid->setContentsMargins(0, 0, 0, 0);
  _pager = new BoardPager(pagerHost);
  // Empty placeholders, one for each tab. setPage replaces only an index that exists, so
  // rebuildPage depends on all four being there from the start.
  for (int i = 0; i < 4; ++i) _pager->addPage(new QWidget);
  grid->addWidget(_pager, 0, 0);
  _startButtonHost = new QWidget(pagerHost);
  _startButtonHost->setObjectName(QStringLiteral("orders_start_with_host"));
  auto* startLayout = new QVBoxLayout(_startButtonHost);
  startLayout->setContentsMargins(20, 0, 20, 20);
  // Same grid cell as the pager, so the button floats over the lists instead of taking height from
  // them.
  grid->addWidget(_startButtonHost, 0, 0, Qt::AlignBottom);
  _startButtonHost->hide();
  column->addWidget(pagerHost, 1);

  connect(_pager, &BoardPager::pageChanged, this, [this](int index) {
    // Every page the pager passes applies its filter, as the tab selector's jump goes by.
    _selectedTabIndex = index;
    _changeFilterByIndex(index);
    scheduleRebuild();
  });
  connect(&AppSettings::instance(), &AppSettings::changed, this, [this] {
    // Texts are fetched while a page is built, so existing pages would keep the old language or
    // theme. All are marked, and rebuild() renews those in view.
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          &MovexaOrdersPage::onApplicationStateChanged);
}

MovexaOrdersPage::~MovexaOrdersPage() {
  // A screen covering this page's own window is its child and goes after this part of the page:
  // its farewell must not reach a page that is half gone.
  if (_navigationModal) disconnect(_navigationModal, nullptr, this, nullptr);
  // No board, no Resume to keep clear.
  navigationRunActiveNotifier().setValue(false);
}

// Becomes true at the first show. The timer and the delayed resume check test it before they load
// anything.
bool MovexaOrdersPage::attached() const { return _started; }

bool MovexaOrdersPage::refreshRunning() const { return _refreshTimer && _refreshTimer->isActive(); }

void MovexaOrdersPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows find the page started and keep its state, its loaded orders and its one refresh
  // timer.
  if (!_started) startPage();
}

void MovexaOrdersPage::startPage() {
  _started = true;
  if (orderstiming::animations) _headerAnimController->start();
  // Draws the page from its present state before the loads are started, so there is something to
  // see without waiting for them. What the loads return is dropped here, unlike in the pull to
  // refresh, which hands it to the control.
  rebuild();
  (void)_loadAcceptedOrders();
  (void)_loadDriverRequests();
  (void)_loadDriverPricingSettings(false);
  (void)_initRequestNotifications();
  (void)_refreshDriverLocationForRequests();
  (void)_checkActiveNavigation();
  _refreshTimer = new QTimer(this);
  _refreshTimer->setInterval(orderstiming::refreshMs);
  connect(_refreshTimer, &QTimer::timeout, this, &MovexaOrdersPage::onRefreshTick);
  // The first tick comes one full interval after the loads above, so the two do not fall together.
  _refreshTimer->start();
}

void MovexaOrdersPage::onRefreshTick() {
  // Only what can change while the page is open is fetched again; pricing settings and the
  // notification setup are left to startPage.
  if (!attached()) return;
  (void)_checkActiveNavigation();
  (void)_loadAcceptedOrders();
  (void)_loadDriverRequests();
  (void)_refreshDriverLocationForRequests();
}

void MovexaOrdersPage::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive || !attached()) return;
  // The page is the timer's context, so a page destroyed during the delay gets no call. Only the
  // navigation check is hurried; the orders wait for the next refresh tick.
  QTimer::singleShot(orderstiming::resumeDelayMs, this, [this] {
    if (attached()) (void)_checkActiveNavigation();
  });
}

void MovexaOrdersPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // Colours are chosen for light or dark while the widgets are built, so a palette change needs
    // new pages, not just a repaint.
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
  }
}

// --- Filters -----------------------------------------------------------------------------------

OrderRecords MovexaOrdersPage::_filterOrders(const OrderRecords& orders) const {
  // Requests are held in a list of their own, so the orders passed in play no part here. The
  // result goes to _filteredOrders, while the pages on screen are built from _filterOrdersByType,
  // which has its own rule for "all": a change to what a tab shows belongs there.
  if (_currentFilter == QStringLiteral("requests")) return _driverRequests;
  OrderRecords out;
  for (const OrderRecord& order : orders) {
    const QString status = orderboard::statusOf(*order);
    bool keep = false;
    if (_currentFilter == QStringLiteral("delivered")) {
      keep = status.contains("delivered");
    } else if (_currentFilter == QStringLiteral("all")) {
      keep = orderboard::isVisibleInAllFilter(status);
    } else {
      keep = orderboard::isOpenStatus(status);
    }
    if (keep) out.push_back(order);
  }
  return out;
}

OrderRecords MovexaOrdersPage::_filterOrdersByType(const QString& filter) const {
  // Works from the given filter and not from _currentFilter, because during a swipe two pages are
  // in view and each needs its own rows. A filter that is none of the three names tested here is
  // treated as open.
  if (filter == QStringLiteral("requests")) return _driverRequests;
  OrderRecords out;
  for (const OrderRecord& order : _allOrders) {
    const QString status = orderboard::statusOf(*order);
    bool keep = false;
    if (filter == QStringLiteral("delivered")) {
      keep = status.contains("delivered");
    } else if (filter == QStringLiteral("all")) {
      keep = orderboard::isOpenStatus(status) || status.contains("delivered");
    } else {
      keep = orderboard::isOpenStatus(status);
    }
    if (keep) out.push_back(order);
  }
  return out;
}

int MovexaOrdersPage::_getOpenOrdersCount() const {
  int count = 0;
  for (const OrderRecord& order : _allOrders) {
    // Counts statuses that contain "ready", while the Open tab's rows are chosen by isOpenStatus,
    // so the badge is not simply the length of that list.
    if (orderboard::statusOf(*order).contains("ready")) ++count;
  }
  return count;
}

OrderRecord MovexaOrdersPage::findIn(const OrderRecords& list, const Json& id) const {
  // The first match wins, and null is returned when no record has the id, so callers must test the
  // result.
  for (const OrderRecord& order : list) {
    if (orderboard::sameId(orderboard::orderId(*order), id)) return order;
  }
  return nullptr;
}

void MovexaOrdersPage::_changeFilterByIndex(int index) {
  const QString filter = orderboard::filterForIndex(index);
  // The pager also reports a page whose filter the tab selector has already applied; returning
  // here saves a second filtering and a second load of the requests.
  if (filter == _currentFilter) return;
  _currentFilter = filter;
  _selectedTabIndex = index;
  // No page is marked dirty, since each page's rows follow its own filter. The rebuild is for the
  // header, whose buttons depend on the tab, and for pages still waiting to be built.
  _filteredOrders = _filterOrders(_allOrders);
  scheduleRebuild();
  if (filter == QStringLiteral("requests")) (void)_loadDriverRequests();
}

void MovexaOrdersPage::_toggleMultiSelect() {
  if (_hasActiveNavigation) {
    QuillonHaptics::heavyImpact();
    TopNotification::warning(
        this, AppLocalizations::ofOrEnglish(this).tr(
                  QStringLiteral("Complete current navigation before starting multi-select")));
    return;
  }
  QuillonHaptics::mediumImpact();
  _isMultiSelectMode = !_isMultiSelectMode;
  // Leaving the mode drops the selection, which also takes away the start button; entering it
  // again begins with nothing chosen.
  if (!_isMultiSelectMode) _selectedOrderIds.clear();
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
}

void MovexaOrdersPage::_toggleSelection(const Json& orderId) {
  // Removal is tested before the limit, so with three orders chosen a tap on one of them still
  // takes it out. A tap on a fourth only warns: the set is unchanged and nothing is rebuilt.
  if (_selectedOrderIds.contains(orderId)) {
    _selectedOrderIds.remove(orderId);
  } else if (_selectedOrderIds.size() >= 3) {
    TopNotification::warning(
        this, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("max3OrdersNavigation")));
    return;
  } else {
    _selectedOrderIds.insert(orderId);
  }
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
}

// --- View --------------------------------------------------------------------------------------

void MovexaOrdersPage::scheduleRebuild() { _rebuildSchedule->request(); }

void MovexaOrdersPage::rebuild() {
  const bool light = AppSettings::instance().isLightMode(this);
  _rebuildSchedule->begin(light ? QColor(Qt::white) : QColor(Qt::black));
  _header->setVisible(!_isHeaderHidden);
  updateHeader();
  // Brings the pager to a tab chosen elsewhere. While it moves or is pressed it is left alone,
  // since its own reports set the tab. The jump emits pageChanged for each page passed, which
  // overwrites _selectedTabIndex on the way, but the target was passed by value and still holds.
  if (_pager->currentPage() != _selectedTabIndex && !_pager->isAnimating()) {
    _pager->jumpToPage(_selectedTabIndex);
  }
  // The pages in view are built now; the others when they come into view.
  const double position = _pager->position();
  for (int i = 0; i < 4; ++i) {
    // At rest on 1.0 only page 1 is within reach, as pages 0 and 2 are exactly 1.0 away. At 1.5,
    // where pageChanged reports page 2, both 1 and 2 qualify. A dirty page further off keeps its
    // mark.
    if (std::abs(position - i) < 1.0 && _pageDirty[static_cast<size_t>(i)]) rebuildPage(i);
  }
  updateStartButton();
}

void MovexaOrdersPage::rebuildPage(int index) {
  // Cleared before building, so a mark set while the page is being built is not lost.
  _pageDirty[static_cast<size_t>(index)] = false;
  // A list built again over a list keeps the place it was scrolled to; after a load's spinner
  // the cards come in from the top.
  const auto* old = _pager->page(index)->findChild<QScrollArea*>(QStringLiteral("orders_list"));
  // Must be read before setPage, which discards the old page. A spinner or error page has no such
  // list and gives 0.
  const int place = old ? old->verticalScrollBar()->value() : 0;
  QWidget* page = buildOrdersList(orderboard::filterForIndex(index));
  _pager->setPage(index, page);
  if (auto* list = page->findChild<QScrollArea*>(QStringLiteral("orders_list"))) {
    ordersKeepPlace(list->verticalScrollBar(), place);
  }
}

void MovexaOrdersPage::updateHeader() {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QLayout* layout = _headerInner->layout();
  // The page rebuilds the header on every load and check; Resume itself stays, so a rebuild
  // between its press and release does not swallow the click (right after a start).
  ordersClearLayout(layout, _resumeButton);
  auto* column = static_cast<QVBoxLayout*>(layout);
  column->setSpacing(4);
  const QColor fg = driverui::foreground(light);
  auto* title = new driverui::Text(l10n.tr(QStringLiteral("myOrders")), 28, 700, fg);
  title->setObjectName(QStringLiteral("page_title"));
  column->addWidget(title);
  column->addWidget(new driverui::Text(l10n.tr(QStringLiteral("manageYourDeliveries")), 14, 400,
                                       driverui::tint(light, 0.5)));
  column->addSpacing(12);

  auto* actions = driverui::row(8);
  const int open = _getOpenOrdersCount();
  const QColor badgeFill = open >= 1 ? QColor(0xFF34C759) : (light ? Qt::black : Qt::white);
  const QColor badgeText = open >= 1 ? Qt::white : (light ? Qt::white : Qt::black);
  QWidget* badge = driverui::pill(QString::number(open) + QStringLiteral(" Open"), badgeText,
                                  badgeFill, 13, 600);
  badge->setObjectName(QStringLiteral("orders_open_badge"));
  actions->addWidget(badge);
  const QString resumeLabel = l10n.tr(QStringLiteral("resume"));
  // The label is fixed when the button is made, so a change of language needs a new one. The
  // delete must leave _resumeButton null for the test below to create it.
  if (_resumeButton && _resumeButton->options().label != resumeLabel) delete _resumeButton.data();
  if (_hasActiveNavigation && _activeNavigationOrder) {
    if (!_resumeButton) {
      _resumeButton = new QuillonButton({.label = resumeLabel,
                                         .onPressed =
                                             [this] {
                                               QuillonHaptics::mediumImpact();
                                               // The order is read from the page at the press, not
                                               // captured, so a button kept through many rebuilds
                                               // opens the navigation that is active by then.
                                               _openNavigationModal(_activeNavigationOrder);
                                             },
                                         .backgroundColor = QColor(0xFF34C759),
                                         .foregroundColor = QColor(Qt::white),
                                         .leadingIcon = {.glyph = QuillonGlyph::Pin},
                                         .height = 36});
      _resumeButton->setObjectName(QStringLiteral("orders_resume"));
    }
    // Needed for a kept button as well, because clearing the header took it out of its old row.
    actions->addWidget(_resumeButton);
  } else if (_resumeButton) {
    _resumeButton->hide();
    _resumeButton->deleteLater();
    _resumeButton = nullptr;
  }
  actions->addStretch(1);
  // Tabs 0 to 2 list orders and get the join and multi-select buttons; tab 3, the requests, gets
  // the pricing settings instead.
  if (_selectedTabIndex <= 2) {
    auto* join = QuillonButton::icon({.glyph = QuillonGlyph::Plus}, [this] {
      QuillonHaptics::mediumImpact();
      _showJoinOrderDialog();
    });
    join->setObjectName(QStringLiteral("orders_join"));
    actions->addWidget(join);
    QuillonIconButtonOptions toggleLook;
    if (_isMultiSelectMode) {
      toggleLook.backgroundColor = QColor(0xFF34C759);
      toggleLook.foregroundColor = QColor(Qt::white);
    }
    auto* toggle = QuillonButton::icon(
        {.glyph = _isMultiSelectMode ? QuillonGlyph::Check : QuillonGlyph::SplitRect},
        [this] { _toggleMultiSelect(); }, toggleLook);
    toggle->setObjectName(QStringLiteral("orders_multi_select"));
    // Only the look is dimmed. The button still answers, so a press reaches _toggleMultiSelect and
    // shows the warning that explains the refusal.
    if (_hasActiveNavigation) {
      auto* dim = new QGraphicsOpacityEffect(toggle);
      dim->setOpacity(0.5);
      toggle->setGraphicsEffect(dim);
    }
    actions->addWidget(toggle);
  } else {
    std::function<void()> press;
    // While the settings load the button is given an empty action; the header rebuild after the
    // load gives it a working one.
    if (!_isLoadingPricingSettings) {
      press = [this] {
        QuillonHaptics::lightImpact();
        (void)_openPricingSettings();
      };
    }
    auto* settings = QuillonButton::icon({.glyph = QuillonGlyph::Settings}, press);
    settings->setObjectName(QStringLiteral("orders_pricing_settings"));
    actions->addWidget(settings);
  }
  column->addLayout(actions);
  column->addSpacing(12);
  auto* selector =
      new QuillonSliderExpanded(ordersTabLabels(l10n), _selectedTabIndex, [this](int index) {
        QuillonHaptics::selectionClick();
        // The filter is applied for the target first, then the pager reports its way there. From
        // tab 0 to 2 the filter goes to 2 at once, then to 1 and back to 2 as the pages pass. With
        // animations off, the duration of 0 makes the same reports in one step.
        _changeFilterByIndex(index);
        _pager->animateToPage(index, orderstiming::animations ? 300 : 0);
      });
  selector->setObjectName(QStringLiteral("orders_tab_selector"));
  column->addWidget(selector);
}

void MovexaOrdersPage::updateStartButton() {
  QLayout* layout = _startButtonHost->layout();
  ordersClearLayout(layout);
  const bool shown = _isMultiSelectMode && !_selectedOrderIds.empty() && !_isHeaderHidden;
  // The host is hidden along with its button, so the empty strip does not lie over the list and
  // take its clicks.
  _startButtonHost->setVisible(shown);
  if (!shown) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* button =
      new QuillonButton({.label = l10n.tr(QStringLiteral("startWithOrders")) + QLatin1Char(' ') +
                                  QString::number(_selectedOrderIds.size()),
                         .onPressed =
                             [this] {
                               QuillonHaptics::mediumImpact();
                               _showMultiOrderConfirmation();
                             },
                         .leadingIcon = {.glyph = QuillonGlyph::Pin},
                         .width = std::numeric_limits<double>::infinity(),
                         .height = 56});
  button->setObjectName(QStringLiteral("orders_start_with"));
  layout->addWidget(button);
  // Keeps the button above the pager, which shares its grid cell.
  _startButtonHost->raise();
}

// Returns a page without a parent, which rebuildPage hands to the pager. Loading comes before an
// error, and an error before the rows; the order error is not shown on the requests page, which
// has its own loading flag.
QWidget* MovexaOrdersPage::buildOrdersList(const QString& filter) {
  const bool requests = filter == QStringLiteral("requests");
  const bool loading = requests ? _isLoadingRequests : _isLoading;
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("orders_page_") + filter);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  if (loading) {
    auto* spinner = new TellumoLoadingIndicator(80, page);
    spinner->setObjectName(QStringLiteral("orders_loading"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
  }
  if (!requests && _errorMessage) {
    layout->addWidget(buildErrorState(), 1);
    return page;
  }
  const OrderRecords rows = _filterOrdersByType(filter);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("orders_list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(scroll);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* list = new QVBoxLayout(body);
  // The bottom margin keeps the last card clear of the floating start button: 56 of button and 20
  // below it make 76, which leaves 24 of the 100.
  list->setContentsMargins(16, 4, 16, 100);
  list->setSpacing(12);
  if (rows.empty()) {
    // The empty state sits in the same scroll area as the cards, so an empty list can also be
    // pulled to refresh.
    list->addWidget(buildEmptyState(filter), 1);
  } else {
    QVariantAnimation* entrance = nullptr;
    if (!requests && orderstiming::animations) {
      // One animation drives all the cards of this list and belongs to the body, so a rebuild in
      // mid-entrance takes it away with the cards.
      entrance = new QVariantAnimation(body);
      entrance->setStartValue(0.0);
      entrance->setEndValue(1.0);
      entrance->setDuration(700);
    }
    // The first screenful now, the rest as the list is scrolled: a refresh of hundreds of
    // orders builds what the driver sees.
    const QPointer<QVariantAnimation> running(entrance);
    // The rows are captured by value. Later cards are built as the list is scrolled, perhaps after
    // a refresh has replaced _allOrders, and each position must still mean the same order.
    const auto build = [this, rows, requests, filter, running](int position) -> QWidget* {
      const OrderRecord& row = rows[static_cast<size_t>(position)];
      if (requests) return buildRequestCard(row);
      QWidget* card = buildOrderCard(row, position, filter);
      // Null when animations are off and once the entrance has ended and deleted itself, so cards
      // built later by scrolling appear in place.
      if (running) {
        // 400 ms for the first card and 60 ms more for each one before it, at most 700 ms.
        const double span = (400.0 + std::min(60 * position, 300)) / 700.0;
        card = new EntranceBox(card, running, 0, span, 30);
      }
      // Set after the wrapping, so the name is on the outermost widget. The filter is part of it
      // because one order can stand on both the Open and the All page.
      card->setObjectName(QStringLiteral("order_anim_") +
                          orderboard::idText(orderboard::orderId(*row)) + QLatin1Char('_') +
                          filter);
      return card;
    };
    new IncrementalRows(list, scroll->verticalScrollBar(),
                        {.count = static_cast<int>(rows.size()),
                         .first = kBoardFirstCards,
                         .batch = kBoardFirstCards},
                        build);
    list->addStretch(1);
    // Started after the first cards have been created, so they are attached to it from its first
    // value.
    if (entrance) entrance->start(QAbstractAnimation::DeleteWhenStopped);
  }
  scroll->setWidget(body);
  layout->addWidget(scroll);
  auto refresh =
      requests
          ? TellumoSliverRefreshControl::RefreshCallback([this]() { return _loadDriverRequests(); })
          : TellumoSliverRefreshControl::RefreshCallback(
                [this]() { return _loadAcceptedOrders(); });
  new TellumoSliverRefreshControl(scroll, std::move(refresh));
  return page;
}

}  // namespace tellumo::app

#include "moc_movexa_orders_page.cpp"
