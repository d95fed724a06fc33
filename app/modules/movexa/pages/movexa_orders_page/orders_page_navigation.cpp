// The running navigation as the Orders tab sees it, and the hand-off of one to three orders to
// the navigation screen.
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "modules/movexa/navigation_modal/navigation_modal.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "modules/movexa/pages/movexa_orders_page/orders_page_timing.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The stages a saved run may still be navigated in; the "movexa_" forms are the same stages.
bool navigationStageAllowed(const QString& status) {
  // The prefix is 7 characters long, so "movexa_picked_up" is compared as "picked_up". "delivered"
  // passes as well, which lets _checkActiveNavigation reach its own branch for a delivered order
  // instead of treating the run as invalid here.
  QString plain = status;
  if (plain.startsWith(QStringLiteral("movexa_"))) plain = plain.mid(7);
  return plain == QStringLiteral("accepted") || plain == QStringLiteral("ready_for_pickup") ||
         plain == QStringLiteral("picked_up") || plain == QStringLiteral("delivered");
}

// Does nothing when the widget has no sheet scope around it, so a button callback can call it
// without checking first.
void handoffClose(QWidget* sheet) {
  if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
}

// A hand-off sheet: its column under the drag handle.
QVBoxLayout* handoffSheet(QWidget* sheet, const char* name) {
  sheet->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  return column;
}

// Cancel, one share of the row, and the sheet's own action, two shares.
void handoffButtons(QVBoxLayout* column, const AppLocalizations& l10n, QWidget* sheet,
                    QuillonButton* action) {
  auto* buttons = driverui::row(12);
  auto* cancel = new QuillonButton({.label = l10n.tr(QStringLiteral("cancel")),
                                    .onPressed = [sheet] { handoffClose(sheet); },
                                    .isSecondary = true});
  buttons->addWidget(cancel, 1);
  buttons->addWidget(action, 2);
  column->addLayout(buttons);
  // The stretch takes up spare height, so the sheet's content stays packed at the top.
  column->addStretch(1);
}

// The batch map of a run over `orders`, made now.
OrderRecord handoffBatch(const OrderRecords& orders) {
  Json members = Json::array();
  // Copies the record's JSON into the array, so the batch map is a snapshot: a status written
  // later to a board record does not show up in the batch.
  for (const OrderRecord& record : orders) members.push_back(*record);
  return std::make_shared<Json>(orderboard::batchMap(Clock::now().toMSecsSinceEpoch(), members));
}

// Gives the id as a JSON number for lookups in the order list, or JSON null when it has no integer
// form. Callers must test for null before they search with it.
Json navigationIdAsLookup(const Json& id) {
  const std::optional<qint64> number = orderboard::idAsInteger(id);
  return number ? Json(*number) : Json();
}

}  // namespace

// The notifier is true only when the flag is set and a run record is held. It is computed here and
// nowhere else in this code, so _activeNavigationOrder must be assigned or reset before this call;
// otherwise listeners get a value based on the old record.
void MovexaOrdersPage::setHasActiveNavigation(bool active) {
  _hasActiveNavigation = active;
  navigationRunActiveNotifier().setValue(_hasActiveNavigation && _activeNavigationOrder);
}

// Forgets the run on the page only; the backend's saved run is removed by _clearInvalidNavigation.
// All tab pages are marked dirty because an order card on any of them may have shown the run.
void MovexaOrdersPage::_clearActiveNavigationState() {
  if (!attached()) return;
  _activeNavigationOrder.reset();
  setHasActiveNavigation(false);
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
}

// Counts from the statuses in _allOrders, so callers write a new status first. With at least one
// open order the run is left alone; with none left, a flagged run is cleared.
void MovexaOrdersPage::_updateActiveOrderCount() {
  int open = 0;
  for (const OrderRecord& order : _allOrders) {
    if (orderboard::isOpenStatus(orderboard::statusOf(*order))) ++open;
  }
  if (open == 0 && _hasActiveNavigation) _clearActiveNavigationState();
}

// A run id stands for a whole run rather than one order, so with such an id the answer is true for
// whichever order is asked about. Otherwise the two order ids must match.
bool MovexaOrdersPage::_isOrderActiveInNavigation(const Json& order) const {
  if (!_hasActiveNavigation || !_activeNavigationOrder) return false;
  const Json running = orderboard::orderId(*_activeNavigationOrder);
  if (orderboard::isRunId(running)) return true;
  return orderboard::sameId(orderboard::orderId(order), running);
}

// Three answers: true keeps the run, false lets the caller clear it, and an empty optional means
// the question could not be settled. A missing driver id, a failed request or a malformed list
// gives the empty one, so a network problem does not delete a saved run.
QCoro::Task<std::optional<bool>> MovexaOrdersPage::_verifyOrderExists(Json orderId) {
  QPointer self(this);
  // A run id has no entry of its own among the orders, so it is accepted without a lookup.
  if (orderboard::isRunId(orderId)) co_return true;
  const Json lookup = navigationIdAsLookup(orderId);
  // An id without an integer form cannot match an order, which counts as a definite no rather than
  // as unknown.
  if (lookup.is_null()) co_return false;
  // The whole list decides, whatever tab is shown.
  if (const OrderRecord local = findIn(_allOrders, lookup)) {
    // The board's copy settles the matter without a request, also when its status is outside the
    // allowed stages and the answer is therefore false.
    co_return navigationStageAllowed(orderboard::statusOf(*local));
  }
  const std::optional<QString> driverId = boardDriverId();
  if (!driverId) co_return std::nullopt;
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/driver-acceptances/") + ApiClient::segment(*driverId);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The page can be destroyed while the request is under way, so self is tested before anything
  // else happens.
  if (!self) co_return std::nullopt;
  const Json acceptances = reply.member("acceptances");
  if (reply.status != 200 || !reply.success() || !acceptances.is_array()) co_return std::nullopt;
  for (const Json& entry : acceptances) {
    if (orderboard::sameId(orderboard::orderId(entry), lookup)) {
      co_return navigationStageAllowed(orderboard::statusOf(entry));
    }
  }
  // A successful list without the order: it is no longer the driver's.
  co_return false;
}

// Deletes the saved run on the backend and, once that succeeded, on the page. A failed request
// leaves the page's run untouched.
QCoro::Task<void> MovexaOrdersPage::_clearInvalidNavigation(Json orderId) {
  QPointer self(this);
  // Entered before the request is sent, because the callers test this set first: a second check
  // that arrives during the wait then sends no second DELETE. After success the id stays in the
  // set.
  _clearedNavigationOrderIds.insert(orderId);
  ApiRequest request;
  request.method = "DELETE";
  request.path =
      QStringLiteral("/api/navigation/clear/") + ApiClient::segment(orderboard::idText(orderId));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status == 200 && reply.success()) {
    _clearActiveNavigationState();
    // With the page as the timer's context object, Qt drops the call if the page is destroyed
    // first. The attached() test covers a page that still exists but is no longer shown.
    QTimer::singleShot(orderstiming::closingDelayMs, this, [this] {
      if (attached()) (void)_loadAcceptedOrders();
    });
    co_return;
  }
  // The clearing failed, so the id is released and the next check may try again.
  _clearedNavigationOrderIds.remove(orderId);
}

// Brings the page in line with the backend's saved run in three requests: the run, whether its
// order is still valid, and the order's current status. After each wait the page may be gone or
// detached, so that is tested before members are touched. Once the first reply is in, the paths
// that still have a live, attached page end with loadFinished("navigation").
QCoro::Task<void> MovexaOrdersPage::_checkActiveNavigation() {
  QPointer self(this);
  if (!attached()) co_return;
  const std::optional<QString> driverId = boardDriverId();
  if (!driverId) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/api/navigation/active/") + ApiClient::segment(*driverId);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self || !attached()) co_return;
  // Captures the bare page pointer, so it may be called only after self has been tested since the
  // last wait.
  const auto done = [this] { emit loadFinished(QStringLiteral("navigation")); };
  if (!reply.answered()) {
    // Without an answer the flag goes off but _activeNavigationOrder is kept. An answer with a
    // status other than 200, handled next, changes neither.
    setHasActiveNavigation(false);
    scheduleRebuild();
    done();
    co_return;
  }
  if (reply.status != 200) {
    done();
    co_return;
  }
  // Tested before value() is used below, since value() throws on JSON that is not an object. The
  // same reason stands behind the is_object() test on the navigation entry.
  if (!reply.isObject()) {
    setHasActiveNavigation(false);
    scheduleRebuild();
    done();
    co_return;
  }
  const Json navigation = reply.member("navigation");
  // The comparison is strict: a number 1 or a text "true" in "success" is not equal to the
  // boolean, and the run is then cleared as if none were saved.
  if (reply.json.value("success", Json()) != Json(true) || navigation.is_null()) {
    _clearActiveNavigationState();
    done();
    co_return;
  }
  if (!navigation.is_object()) {
    setHasActiveNavigation(false);
    scheduleRebuild();
    done();
    co_return;
  }
  const Json id = navigation.value("order_id", Json());
  const Json started = navigation.value("navigation_started", Json(false));
  const Json driving = navigation.value("driver_started_driving", Json(false));
  const Json phase = navigation.value("current_phase", Json(""));
  // The type is tested first because get<std::string>() throws on a phase that is not text. Any
  // phase containing "completed" counts, not just that exact word.
  const bool completed =
      phase.is_string() && QString::fromStdString(phase.get<std::string>()).contains("completed");

  const std::optional<bool> valid = co_await _verifyOrderExists(id);
  if (!self || !attached()) co_return;
  if (!valid) {
    // The check could not tell: the saved run stays as it is.
    done();
    co_return;
  }
  if (!*valid) {
    // An id already in the set is being cleared or has been cleared, so no further DELETE is sent
    // and the check just ends.
    if (!_clearedNavigationOrderIds.contains(id)) {
      co_await _clearInvalidNavigation(id);
      if (!self) co_return;
    }
    done();
    co_return;
  }

  // For a run id no board record is looked up: local stays null and a placeholder record takes its
  // place further down.
  const bool runId = orderboard::isRunId(id);
  OrderRecord local;
  if (!runId) {
    const Json lookup = navigationIdAsLookup(id);
    if (!lookup.is_null()) local = findIn(_allOrders, lookup);
  }

  // The backend's status wins. The board's copy is used only when the request got no answer or no
  // JSON. If a JSON reply refuses the order, the status stays empty, which the comparisons below
  // treat as not delivered.
  std::optional<QString> status;
  ApiRequest orderRequest;
  orderRequest.path =
      QStringLiteral("/api/movexa/orders/") + ApiClient::segment(orderboard::idText(id));
  const ApiResponse orderReply = co_await ApiClient::send(std::move(orderRequest));
  if (!self || !attached()) co_return;
  const Json fresh = orderReply.member("order");
  if (orderReply.status == 200 && orderReply.success() && fresh.is_object()) {
    status = orderboard::statusOf(fresh);
    // The record is shared with the board's list, so this write also updates what the order cards
    // and the filter read.
    if (const OrderRecord entry = findIn(_allOrders, id)) {
      (*entry)["status"] = status->toStdString();
    }
  } else if ((!orderReply.answered() || !orderReply.hasJson()) && local) {
    status = orderboard::statusOf(*local);
  }

  // A finished phase on an order that is not known to be delivered means the saved run is stale.
  // An empty status also compares unequal to "delivered", so it takes this branch too.
  if (completed && status != QStringLiteral("delivered")) {
    if (!_clearedNavigationOrderIds.contains(id)) {
      co_await _clearInvalidNavigation(id);
      if (!self) co_return;
    }
    done();
    co_return;
  }
  // The run ends here, and the board follows in a fixed order: the status is written first,
  // because both the filter and the open-order count read it.
  if (status == QStringLiteral("delivered")) {
    if (!_clearedNavigationOrderIds.contains(id)) {
      co_await _clearInvalidNavigation(id);
      if (!self || !attached()) co_return;
    }
    if (const OrderRecord entry = findIn(_allOrders, id)) (*entry)["status"] = "delivered";
    _filteredOrders = _filterOrders(_allOrders);
    _updateActiveOrderCount();
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
    done();
    co_return;
  }
  // Accepts a boolean or null in both fields, null meaning not running. Another type makes the
  // entry unreadable, and the flag is switched off.
  if ((!started.is_boolean() && !started.is_null()) ||
      (!driving.is_boolean() && !driving.is_null())) {
    setHasActiveNavigation(false);
    scheduleRebuild();
    done();
    co_return;
  }
  const bool running = started == Json(true) || driving == Json(true);
  // One of the two flags is enough, but there must also be something to show: a board record or a
  // run id. A single order missing from the board resets the run, even if the backend says it is
  // being driven.
  if (running && (local || runId)) {
    _activeNavigationOrder = local ? local
                                   : std::make_shared<Json>(orderboard::placeholderOrder(
                                         id, AppLocalizations::ofOrEnglish(this)));
    setHasActiveNavigation(true);
  } else {
    _activeNavigationOrder.reset();
    setHasActiveNavigation(false);
  }
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
  done();
}

// --- Hand-off ----------------------------------------------------------------------------------

void MovexaOrdersPage::_openNavigationModal(OrderRecord order) {
  if (!order) return;
  if (_isMultiSelectMode && !_selectedOrderIds.empty()) {
    _showMultiOrderConfirmation();
    return;
  }
  if (_hasActiveNavigation && _activeNavigationOrder) {
    if (!orderboard::sameId(orderboard::orderId(*_activeNavigationOrder),
                            orderboard::orderId(*order))) {
      _showAddToNavigationDialog(order);
      return;
    }
    _isHeaderHidden = true;
    // Passing the running record itself matters, because pushNavigation restores the batch only
    // when it receives that same pointer.
    pushNavigation(order->contains("batch_orders") ? order : _activeNavigationOrder, {});
    return;
  }
  _activeNavigationOrder = order;
  setHasActiveNavigation(true);
  _isHeaderHidden = true;
  pushNavigation(order, {});
}

// Expects a non-null order, with _activeNavigationOrder and _isHeaderHidden already set by the
// caller: the page is rebuilt at once, before the modal covers it. An empty batch means that the
// members may have to be looked up here.
void MovexaOrdersPage::pushNavigation(OrderRecord order, OrderRecords batch) {
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  rebuild();
  navigationModalOpenNotifier().setValue(true);
  const bool light = AppSettings::instance().isLightMode(this);
  auto* modal = new NavigationModal;
  modal->order = order;
  // A batch made here carries the board's own maps; one restored from elsewhere has none.
  if (batch.empty() && order->contains("batch_orders")) {
    // Compares pointers, not contents: members are looked up only for the record the page holds as
    // its running one. Members no longer in _allOrders are left out of the batch.
    if (order.get() == _activeNavigationOrder.get() &&
        _activeNavigationOrder->contains("batch_orders")) {
      for (const Json& member : (*order)["batch_orders"]) {
        if (OrderRecord own = findIn(_allOrders, orderboard::orderId(member))) batch.push_back(own);
      }
    }
  }
  modal->batchOrders = batch;
  modal->onNavigationStarted = [] { consoleLine(QStringLiteral("🧭 Navigation started")); };
  QPointer self(this);
  // The callback holds the order by shared pointer, so the record lives as long as the modal needs
  // it, while the page is held weakly and may go first.
  modal->onNavigationCompleted = [self, order] {
    if (self) self->_handleNavigationCompleted(order);
  };
  modal->build(light);
  // Closing is handled through this signal whichever way the modal was shown, so the open notifier
  // set above is reset in both cases.
  connect(modal, &NavigationModal::removed, this, &MovexaOrdersPage::closingSteps);
  _navigationModal = modal;
  if (Navigator* root = Navigator::rootOf(this)) {
    (void)root->push(modal, {QStringLiteral("navigation_modal"), nullptr}, PageTransition::Fade);
  } else {
    // No navigator around the board (a page on its own): cover its window.
    QWidget* host = window();
    modal->setParent(host);
    modal->setGeometry(host->rect());
    modal->show();
    modal->raise();
  }
  emit navigationOpened();
}

// The notifier is reset before the attached() test; otherwise a page detached in the meantime
// would leave the application believing that the modal is still open.
void MovexaOrdersPage::closingSteps() {
  navigationModalOpenNotifier().setValue(false);
  if (!attached()) return;
  _isHeaderHidden = false;
  scheduleRebuild();
  (void)_loadAcceptedOrders();
  (void)afterClosing();
  emit navigationClosed();
}

// The second refresh after closing. The timer lives in the coroutine's frame and not in the page,
// so the page can disappear during the wait and is tested afterwards.
QCoro::Task<void> MovexaOrdersPage::afterClosing() {
  QPointer self(this);
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(orderstiming::closingDelayMs);
  co_await timer;
  if (!self || !attached()) co_return;
  (void)_checkActiveNavigation();
  (void)_loadAcceptedOrders();
}

// Expects _activeNavigationOrder to be set, as it is dereferenced at once; _openNavigationModal
// checks that before it calls.
void MovexaOrdersPage::_showAddToNavigationDialog(OrderRecord order) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  OrderRecords current;
  if (_activeNavigationOrder->contains("batch_orders")) {
    for (const Json& member : (*_activeNavigationOrder)["batch_orders"]) {
      OrderRecord own = findIn(_allOrders, orderboard::orderId(member));
      // A member that has left the board is kept as a copy of its batch entry, so it still counts
      // towards the limit and stays in the extended route.
      current.push_back(own ? own : std::make_shared<Json>(member));
    }
  } else {
    current.push_back(_activeNavigationOrder);
  }
  const int n = static_cast<int>(current.size());
  // Three orders is the limit for a route. With two running the sheet opens and the route grows to
  // three; with three a warning appears and nothing changes.
  if (n >= 3) {
    TopNotification::warning(this, l10n.tr(QStringLiteral("max3OrdersNavigation")));
    return;
  }
  const bool light = AppSettings::instance().isLightMode(this);
  const QColor fg = driverui::foreground(light);
  auto* sheet = new QWidget;
  QVBoxLayout* column = handoffSheet(sheet, "add_to_route_sheet");
  auto* head = driverui::row(12);
  head->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Map, .color = fg, .size = 24}));
  auto* titles = driverui::column(2);
  titles->addWidget(new driverui::Text(l10n.tr(QStringLiteral("addToRoute")), 20, 700, fg));
  auto* count = new driverui::Text(QString::number(n) + QStringLiteral(" order") +
                                       (n > 1 ? QStringLiteral("s") : QString()) +
                                       QStringLiteral(" already in route"),
                                   13, 400, driverui::tint(light, 0.6));
  count->setObjectName(QStringLiteral("add_to_route_count"));
  titles->addWidget(count);
  head->addLayout(titles, 1);
  column->addLayout(head);
  column->addWidget(new QuillonDivider);
  const auto infoCard = [&](QuillonGlyph glyph, const QString& label, const QString& bold) {
    auto* line = driverui::row(12);
    line->addWidget(new driverui::Glyph({.glyph = glyph, .color = fg, .size = 20}));
    auto* texts = driverui::column(2);
    texts->addWidget(new driverui::Text(label, 13, 500, driverui::tint(light, 0.7)));
    if (!bold.isEmpty()) texts->addWidget(new driverui::Text(bold, 15, 700, fg));
    line->addLayout(texts, 1);
    return new QuillonCard(driverui::box(line), {.color = driverui::tint(light, 0.05)});
  };
  column->addWidget(infoCard(QuillonGlyph::Plus, l10n.tr(QStringLiteral("addingToRoute")),
                             orderboard::handoffBusinessName(*order)));
  // The number is the size after adding: with two orders in the route the card shows "(3)". The
  // empty last argument leaves out the bold second line.
  auto* optimized = infoCard(QuillonGlyph::Map,
                             l10n.tr(QStringLiteral("routeOptimized")) + QStringLiteral(" (") +
                                 QString::number(n + 1) + QLatin1Char(')'),
                             QString());
  optimized->setObjectName(QStringLiteral("add_to_route_optimized"));
  column->addWidget(optimized);
  QPointer self(this);
  // The callback keeps its own copy of the list gathered above, so the route is extended from the
  // orders as they were when the sheet opened.
  auto* add = new QuillonButton(
      {.label = l10n.tr(QStringLiteral("addToRoute")), .onPressed = [self, sheet, order, current] {
         handoffClose(sheet);
         if (self) self->_addOrderToExistingNavigation(order, current);
       }});
  add->setObjectName(QStringLiteral("add_to_route_confirm"));
  handoffButtons(column, l10n, sheet, add);
  (void)QuillonBottomSheet::show(sheet, this);
}

// Makes a new batch map rather than changing the running record, and hands over the member records
// with it, so pushNavigation has no need to look them up.
void MovexaOrdersPage::_addOrderToExistingNavigation(OrderRecord order, OrderRecords current) {
  current.push_back(order);
  _activeNavigationOrder = handoffBatch(current);
  setHasActiveNavigation(true);
  _isHeaderHidden = true;
  pushNavigation(_activeNavigationOrder, current);
}

void MovexaOrdersPage::_showMultiOrderConfirmation() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  OrderRecords selected;
  // Walks the board instead of the selection, so the rows follow the board's order rather than the
  // order of tapping, and selected ids that are no longer on the board drop out.
  for (const OrderRecord& order : _allOrders) {
    if (_selectedOrderIds.contains(orderboard::orderId(*order))) selected.push_back(order);
  }
  if (selected.empty()) {
    TopNotification::warning(this, l10n.tr(QStringLiteral("noOrdersSelected")));
    return;
  }
  const bool light = AppSettings::instance().isLightMode(this);
  const QColor fg = driverui::foreground(light);
  auto* sheet = new QWidget;
  QVBoxLayout* column = handoffSheet(sheet, "multi_order_sheet");
  auto* head = driverui::row(12);
  head->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Pin, .color = fg, .size = 24}));
  head->addWidget(new driverui::Text(l10n.tr(QStringLiteral("multiOrderNavigation")), 20, 700, fg),
                  1);
  column->addLayout(head);
  column->addWidget(new QuillonDivider);
  int position = 1;
  for (const OrderRecord& order : selected) {
    auto* line = driverui::row(12);
    line->addWidget(
        driverui::pill(QString::number(position++), light ? Qt::white : Qt::black, fg, 13, 700));
    line->addWidget(new driverui::Text(orderboard::handoffBusinessName(*order), 15, 600, fg), 1);
    line->addWidget(new driverui::Glyph(
        {.glyph = QuillonGlyph::CheckCircleFilled, .color = QColor(0xFF34C759), .size = 20}));
    column->addWidget(new QuillonCard(driverui::box(line), {.color = driverui::tint(light, 0.05)}));
  }
  auto* note = driverui::row(12);
  note->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Map, .color = fg, .size = 20}));
  note->addWidget(new driverui::Text(l10n.tr(QStringLiteral("routeWillBeOptimized")), 13, 500, fg),
                  1);
  column->addWidget(new QuillonCard(driverui::box(note), {.color = driverui::tint(light, 0.05)}));
  QPointer self(this);
  auto* start = new QuillonButton({.label = l10n.tr(QStringLiteral("startNavigation")),
                                   .onPressed =
                                       [self, sheet, selected] {
                                         handoffClose(sheet);
                                         if (self) self->_startMultiOrderNavigation(selected);
                                       },
                                   .leadingIcon = {.glyph = QuillonGlyph::Pin}});
  start->setObjectName(QStringLiteral("multi_order_start"));
  handoffButtons(column, l10n, sheet, start);
  (void)QuillonBottomSheet::show(sheet, this);
}

void MovexaOrdersPage::_startMultiOrderNavigation(OrderRecords orders) {
  _activeNavigationOrder = handoffBatch(orders);
  setHasActiveNavigation(true);
  _isHeaderHidden = true;
  // Selection mode ends before pushNavigation, which rebuilds the page at once and would otherwise
  // draw it with the selection still showing. The orders were passed by value, so clearing the ids
  // does not affect them.
  _selectedOrderIds.clear();
  _isMultiSelectMode = false;
  pushNavigation(_activeNavigationOrder, orders);
}

// Marks the navigated orders delivered on the board straight away, ahead of the backend's own
// list, which afterCompletion fetches later. A batch marks each member it finds on the board; a
// single order marks itself.
void MovexaOrdersPage::_handleNavigationCompleted(OrderRecord navigated) {
  if (attached() && navigated) {
    if (navigated->contains("batch_orders") && (*navigated)["batch_orders"].is_array()) {
      for (const Json& member : (*navigated)["batch_orders"]) {
        if (OrderRecord own = findIn(_allOrders, orderboard::orderId(member))) {
          (*own)["status"] = "delivered";
        }
      }
    } else if (OrderRecord own = findIn(_allOrders, orderboard::orderId(*navigated))) {
      (*own)["status"] = "delivered";
    }
    _filteredOrders = _filterOrders(_allOrders);
    _updateActiveOrderCount();
    // The count above clears the run only when no open order is left. With others still open the
    // finished run has to be dropped here, record first and flag second.
    _activeNavigationOrder.reset();
    setHasActiveNavigation(false);
    std::fill(_pageDirty.begin(), _pageDirty.end(), true);
    scheduleRebuild();
  }
  (void)afterCompletion();
}

QCoro::Task<void> MovexaOrdersPage::afterCompletion() {
  QPointer self(this);
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(orderstiming::completionDelayMs);
  co_await timer;
  if (!self || !attached()) co_return;
  // The load is started but not awaited yet, so the navigation check runs alongside it. The filter
  // is applied again after the load has finished, because it has to work on the new list.
  QCoro::Task<void> load = _loadAcceptedOrders();
  (void)_checkActiveNavigation();
  co_await load;
  if (!self || !attached()) co_return;
  _filteredOrders = _filterOrders(_allOrders);
  scheduleRebuild();
}

}  // namespace tellumo::app
