/*
 * Feeds the seller's order list: it fetches orders over HTTP, holds them in memory, raises
 * notifications for changes and opens the order details and revenue chart sheets. Startup, the
 * poll timer and the refresh control all end in _loadOrders, which parses a reply, compares it
 * with the previous list for alerts, and then swaps in the new list and redraws. Coroutines
 * started here are mostly not awaited, so loads can overlap; _loadSeq and _appliedSeq decide which
 * replies count. Opening an order also marks it read in memory, in the preference store and on the
 * server, in that order.
 */
#include "modules/business/pages/orders_page/orders_page.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/business/pages/orders_page/order_details_rules.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/revenue_chart_sheet.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Returns a reference to a function-local static, so the setter writes the same value that
// _startOrderCheckTimer reads. It is shared by all pages in the process.
int& ordersCheckIntervalOverride() {
  static int ms = 0;
  return ms;
}

// What a reply says, reduced to what the page applies.
struct OrdersPageReply {
  bool ok = false;
  std::vector<Json> orders;
  Json body;
  QString error;
};

// Takes the orders out of `reply`: a list of thousands is not copied.
OrdersPageReply ordersPageRead(ApiResponse& reply) {
  OrdersPageReply out;
  // Returns with `error` empty, which tells _loadOrders that the reply was refused by its status
  // or shape and not by a malformed list.
  if (reply.status != 200 || !reply.isObject()) return out;
  Json& body = reply.json;
  const auto success = body.find("success");
  const auto list = body.find("orders");
  // `success` must be the JSON boolean true: a number 1 or the text "true" is refused as well.
  if (success == body.end() || !success->is_boolean() || !success->get<bool>() ||
      list == body.end()) {
    return out;
  }
  if (!list->is_array()) {
    out.error = QStringLiteral("orders is not a list");
    return out;
  }
  // One bad element rejects the whole list. The check finishes before the first move, so `reply`
  // is still intact when an error is returned.
  for (const Json& order : *list) {
    if (!order.is_object()) {
      out.error = QStringLiteral("an order is not an object");
      return out;
    }
  }
  out.orders.reserve(list->size());
  // Leaves moved-from elements behind in `reply.json`, so the list there must not be read after
  // this point.
  for (Json& order : *list) out.orders.push_back(std::move(order));
  // The totals read only the reply's figures.
  out.body = Json::object();
  if (const auto stats = body.find("stats"); stats != body.end()) out.body["stats"] = *stats;
  out.ok = true;
  return out;
}

// A missing key, a null and a value that json::text can't turn into text all print as "null", so a
// log line can't tell them apart.
QString ordersPageRawText(const Json& order, const char* key) {
  const auto it = order.find(key);
  if (it == order.end() || it->is_null()) return QStringLiteral("null");
  return json::text(*it).value_or(QStringLiteral("null"));
}

}  // namespace

// Order matters: _startUp runs inside this constructor up to its first real suspension, so the
// widgets, the animations and the first _rebuild have to be in place before it.
OrdersPage::OrdersPage(QWidget* parent)
    : QWidget(parent), _settings(&AppSettings::instance()), _scroll(new QScrollArea(this)) {
  setObjectName(QStringLiteral("orders_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scroll);
  _scroll->setObjectName(QStringLiteral("orders_scroll"));
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  applyQuillonScrollBars(_scroll);
  _scroll->setAutoFillBackground(false);
  _scroll->viewport()->setAutoFillBackground(false);
  _refresh = new TellumoSliverRefreshControl(_scroll, [this] { return _loadOrders(); });
  connect(_settings, &AppSettings::changed, this, &OrdersPage::_restyle);

  _setupAnimations();
  _rebuild();
  _startUp();
}

// The timers and animations are child objects, deleted only after this class's own members are
// gone. Cutting the settings signal and stopping the timers first keeps their callbacks from
// reaching a half-destroyed page.
OrdersPage::~OrdersPage() {
  disconnect(_settings, nullptr, this, nullptr);
  if (_orderCheckTimer) _orderCheckTimer->stop();
  if (_liveLocationTimer) _liveLocationTimer->stop();
}

void OrdersPage::setOrderCheckIntervalForTesting(int ms) { ordersCheckIntervalOverride() = ms; }

// Sets up a one-time entrance from 0 to 1, whose steps go through _contentProgress to
// _applyEntrance, and an endless pulse.
void OrdersPage::_setupAnimations() {
  _contentAnimController = new QVariantAnimation(this);
  _contentAnimController->setStartValue(0.0);
  _contentAnimController->setEndValue(1.0);
  _contentAnimController->setDuration(800);
  connect(_contentAnimController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) {
            _contentProgress = value.toDouble();
            _applyEntrance();
          });
  _pulseController = new QVariantAnimation(this);
  _pulseController->setDuration(2000);
  _pulseController->setStartValue(1.0);
  // The peak comes halfway, at 1000 of 2000 ms. Start and end are both 1.0, so the endless loop
  // has no jump where it wraps.
  _pulseController->setKeyValueAt(0.5, 1.2);
  _pulseController->setEndValue(1.0);
  _pulseController->setEasingCurve(QEasingCurve::InOutSine);
  _pulseController->setLoopCount(-1);
  _pulseController->start();
  QPointer self(this);
  // The entrance starts 150 ms after construction and runs 800 ms, ending at about 950 ms. The
  // flag is tested when the delay fires, not when it is set.
  QTimer::singleShot(150, this, [self] {
    if (self && !self->_entranceFinished) self->_contentAnimController->start();
  });
}

void OrdersPage::finishEntranceForTesting() {
  // Also when the delayed start has not come yet: it must not play the entrance again.
  _entranceFinished = true;
  _contentAnimController->stop();
  // Stopping an animation leaves its value where it was, so the final progress is set by hand.
  _contentProgress = 1.0;
  _applyEntrance();
}

// Read ids come first, so the first list is drawn with them known. _loadOrders is not awaited: the
// poll timer starts counting while the first request may still be under way.
QCoro::Task<void> OrdersPage::_startUp() {
  QPointer self(this);
  co_await _loadPersistedReadIds();
  if (!self) co_return;
  _loadOrders();
  _startOrderCheckTimer();
}

// Nothing is awaited here, so the whole body runs before control returns to _startUp. With no
// stored ids the redraw is skipped.
QCoro::Task<void> OrdersPage::_loadPersistedReadIds() {
  const QStringList stored = PreferenceStore::instance()
                                 .getStringList(QString::fromLatin1(kReadOrderIdsKey))
                                 .value_or(QStringList());
  if (stored.isEmpty()) co_return;
  for (const QString& id : stored) _readOrderIds.insert(id);
  _rebuild();
}

void OrdersPage::_startOrderCheckTimer() {
  _orderCheckTimer = new QTimer(this);
  _orderCheckTimer->setObjectName(QStringLiteral("order_check_timer"));
  // The override is read once per page: a later change leaves a running timer alone, and zero or a
  // negative value selects the default.
  const int interval = ordersCheckIntervalOverride();
  _orderCheckTimer->setInterval(interval > 0 ? interval : kOrderCheckIntervalMs);
  connect(_orderCheckTimer, &QTimer::timeout, this, [this] { _loadOrders(); });
  _orderCheckTimer->start();
}

// Starting a load does not cancel an earlier one. With loads 4 and 5 under way, if 5 answers first
// then _appliedSeq is 5 and 4 is dropped, since 4 < 5. If 4 answers first it is applied, and 5
// replaces it later.
QCoro::Task<void> OrdersPage::_loadOrders() {
  QPointer self(this);
  const quint64 seq = ++_loadSeq;
  consoleLine(QStringLiteral("📦 Loading orders from database..."));
  const std::optional<QString> token = co_await StoredToken::read();
  // The page can be destroyed while the coroutine is suspended, so `self` is tested after each
  // await before a member is touched.
  if (!self) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/api/business/orders");
  StoredToken::apply(request, token);
  ApiResponse reply = co_await ApiClient::sendRenewing(std::move(request));
  if (!self) co_return;
  // Bodies may hold buyers' addresses and phones: the console gets the status and a count.
  consoleLine(QStringLiteral("📡 Orders response: %1").arg(reply.status));

  // A newer load has already applied its reply; this older one changes nothing.
  if (seq < _appliedSeq) {
    // A dropped load still counts as finished and emits loadFinished, so a listener waiting for
    // that signal is not left hanging.
    ++_loadsDropped;
    ++_loadsFinished;
    emit loadFinished();
    co_return;
  }
  // Claimed before the reply is judged, so a failed reply also makes older pending loads stale.
  _appliedSeq = seq;

  OrdersPageReply read = ordersPageRead(reply);
  if (!read.ok) {
    // Three causes are told apart: a malformed list, no answer at all, and an answer that was
    // refused, such as a 200 whose `success` is false.
    if (!read.error.isEmpty()) {
      consoleLine(QStringLiteral("❌ Error loading orders: %1").arg(read.error));
    } else if (!reply.answered()) {
      consoleLine(QStringLiteral("❌ Error loading orders: %1").arg(reply.error));
    } else {
      consoleLine(QStringLiteral("⚠️ Orders request failed (%1), keeping the last list")
                      .arg(reply.status));
    }
    if (reply.sessionExpired() && !_sessionBannerShown) {
      _sessionBannerShown = true;
      TopNotification::error(this, AppLocalizations::ofOrEnglish(this).sessionExpiredPleaseLogin());
    }
    // The kept list looks as it did; only a failed first load changes the view.
    const bool wasLoading = _isLoading;
    if (_isLoading) _firstLoadFailed = true;
    _isLoading = false;
    ++_loadsFinished;
    if (wasLoading) _rebuild();
    emit loadFinished();
    co_return;
  }

  consoleLine(QStringLiteral("📡 Orders received: %1").arg(read.orders.size()));
  // At most five orders are logged, and just their id and split fields.
  for (size_t i = 0; i < read.orders.size() && i < 5; ++i) {
    const Json& order = read.orders[i];
    consoleLine(QStringLiteral("🔍 ORDER #%1: split_order=%2, split_order_part=%3, "
                               "parent_order_id=%4")
                    .arg(ordersPageRawText(order, "id"), ordersPageRawText(order, "split_order"),
                         ordersPageRawText(order, "split_order_part"),
                         ordersPageRawText(order, "parent_order_id")));
  }
  if (!_hadGoodLoad) {
    // The first good load of this page announces nothing, also after a failed first one.
    _knownOrderIds = orders::idTextsOf(read.orders);
  } else {
    // Both checks must run before `_orders` is replaced below, because the acceptance check
    // compares the old records with the received ones.
    _checkForNewOrders(read.orders);
    _checkForNewMovexaAcceptedOrders(read.orders);
  }
  // Has to precede the move of `read.orders`, which the totals are computed from.
  const orders::Totals totals = orders::totalsFor(read.body, read.orders);
  // The 30-s poll mostly brings the same list: then the page stays as it is drawn.
  const bool unchanged = !_isLoading && !_firstLoadFailed && totals.orders == _totalOrders &&
                         totals.revenue == _totalRevenue && read.orders == _orders;
  _hadGoodLoad = true;
  _sessionBannerShown = false;
  _firstLoadFailed = false;
  // An empty first reply has 0 orders and 0 revenue, equal to the initial members, so the
  // comparison also tests _isLoading; without that the loading view would stay. Records are
  // compared in order, so the same orders in another sequence count as a change.
  if (!unchanged) {
    _orders = std::move(read.orders);
    _totalOrders = totals.orders;
    _totalRevenue = totals.revenue;
  }
  _isLoading = false;
  consoleLine(QStringLiteral("✅ Orders loaded successfully: %1 orders, Revenue: $%2")
                  .arg(_totalOrders)
                  .arg(_totalRevenue));
  ++_loadsFinished;
  // The state is complete and redrawn before ordersChanged goes out, so its listeners see the new
  // list. loadFinished follows whether or not anything changed.
  if (!unchanged) {
    _rebuild();
    emit ordersChanged();
  }
  emit loadFinished();
}

void OrdersPage::_checkForNewOrders(const std::vector<Json>& received) {
  const QString fallback = AppLocalizations::ofOrEnglish(this).customer();
  for (const int index : orders::newOrderIndices(_knownOrderIds, received)) {
    const Json& order = received[size_t(index)];
    _showNewOrderNotification(orders::customerText(order, fallback), order,
                              orders::orderAmount(order));
  }
  // The set is replaced, not extended: an id absent from this reply is no longer known. It also
  // grows here for orders just announced, so the next poll does not announce them again.
  _knownOrderIds = orders::idTextsOf(received);
}

// Keeps no record of its own: the caller's later replacement of `_orders` is what stops an
// acceptance from being announced twice.
void OrdersPage::_checkForNewMovexaAcceptedOrders(const std::vector<Json>& received) {
  for (const int index : orders::acceptedOrderIndices(_orders, received)) {
    _showMovexaAcceptedNotification(received[size_t(index)]);
  }
}

void OrdersPage::_showNewOrderNotification(const QString& customer, const Json& order,
                                           double amount) {
  QuillonHaptics::heavyImpact();
  TopNotification::success(this, QStringLiteral("🎉 ") +
                                     AppLocalizations::ofOrEnglish(this).newOrderFrom() +
                                     QStringLiteral(" #") + orders::displayOrderNumberFor(order) +
                                     QStringLiteral(" from ") + customer + QStringLiteral(" - ") +
                                     _settings->formatCurrency(amount));
}

void OrdersPage::_showMovexaAcceptedNotification(const Json& order) {
  QuillonHaptics::lightImpact();
  TopNotification::info(this, QStringLiteral("🚀 ") +
                                  AppLocalizations::ofOrEnglish(this).orderAcceptedByDriver() +
                                  QStringLiteral(" #") + orders::displayOrderNumberFor(order));
}

// Both parameters are copies, because openOrder does not await this and its locals are gone once
// the coroutine suspends.
QCoro::Task<void> OrdersPage::_markOrderRead(QString id, Json order) {
  QPointer self(this);
  // Only a numeric 1 counts as read on the server's side. An id already in the set also ends here,
  // so reopening an order sends no second PATCH.
  const Json* isRead = json::first(order, {"is_read"});
  if ((isRead && isRead->is_number() && isRead->get<double>() == 1.0) ||
      _readOrderIds.contains(id)) {
    co_return;
  }
  _readOrderIds.insert(id);
  _rebuild();
  PreferenceStore& store = PreferenceStore::instance();
  const QString key = QString::fromLatin1(kReadOrderIdsKey);
  // The stored list is read again and appended to, not overwritten from `_readOrderIds`, so ids
  // saved since this page started are kept.
  QStringList stored = store.getStringList(key).value_or(QStringList());
  if (!stored.contains(id)) {
    stored << id;
    store.setStringList(key, stored);
  }
  // Other ids are remembered locally but have no server record to update.
  if (!orders::isRealOrderId(id)) co_return;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  ApiRequest request;
  request.method = "PATCH";
  request.path =
      QStringLiteral("/api/business/orders/") + ApiClient::segment(id) + QStringLiteral("/read");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // Needs no `self` test, as only the coroutine's own copies are used from here. A failure is just
  // logged: the order stays read locally.
  if (!reply.answered()) {
    consoleLine(
        QStringLiteral("⚠️ Could not mark order %1 as read in DB: %2").arg(id, reply.error));
  }
}

void OrdersPage::setSelectedFilter(const QString& key) {
  _selectedFilter = key;
  _rebuild();
}

// Changes only the set in memory; nothing is written to the preference store here.
void OrdersPage::togglePin(const QString& id) {
  if (_pinnedOrderIds.contains(id)) {
    _pinnedOrderIds.remove(id);
  } else {
    _pinnedOrderIds.insert(id);
  }
  _rebuild();
}

// `index` counts positions in `_orders`, not rows on screen, and one out of range is ignored.
void OrdersPage::openOrder(int index) {
  if (index < 0 || index >= int(_orders.size())) return;
  // A copy, so both calls below work on the same record whatever a reload does to `_orders`.
  const Json order = _orders[size_t(index)];
  QuillonHaptics::lightImpact();
  // Runs up to its first await before returning, so the order is already marked and redrawn when
  // the sheet opens.
  _markOrderRead(orders::orderIdText(order), order);
  _showOrderDetails(order, _settings->isLightMode(this));
}

// The results are positions in `_orders` and hold only until the next load replaces that list.
std::vector<int> OrdersPage::shownOrderIndices() const {
  return orders::applyFilter(_orders, _selectedFilter, _pinnedOrderIds);
}

void OrdersPage::_showOrderDetails(const Json& order, bool isLight) {
  // The related split orders are picked from the list as it is now.
  auto* sheet = new OrderDetailsSheet(this, order, orders::splitFamily(order, _orders), isLight);
  _openDetails = sheet;
  // Not awaited: the sheet lives on its own until it is closed.
  (void)QuillonBottomSheet::show(sheet, this);
}

void OrdersPage::_showRevenueChart(bool isLight) {
  QuillonHaptics::lightImpact();
  // The formatter captures nothing and asks the settings on each call, so it does not depend on
  // the page staying alive.
  auto* sheet = new RevenueChartSheet(_orders, isLight, [](double amount) {
    return AppSettings::instance().formatCurrency(amount);
  });
  _openChart = sheet;
  (void)QuillonBottomSheet::show(sheet, this);
}

// Called on every show and on reparenting, since a widget may be placed under its final parent
// after construction.
void OrdersPage::_watchLocalization() {
  LocalizationScope::follow(this, _scope, [this] { _restyle(); });
}

void OrdersPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) _watchLocalization();
  if (event->type() == QEvent::PaletteChange) _restyle();
}

void OrdersPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _watchLocalization();
}

}  // namespace tellumo::app

#include "moc_orders_page.cpp"
