/*
 * Hosts the navigation screen as a page and ties its state object to its view. Building copies the
 * order data and callbacks into the state, connects its signals and then starts it. State changes
 * return through a queued refresh that merges them into one redraw. Closing disposes the state,
 * closes the sheets opened since building and leaves through the navigator.
 */
#include "modules/movexa/navigation_modal/navigation_modal.h"

#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_view.h"
#include "shared/navigation/navigator.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"

namespace tellumo::app {

namespace {
// The QPointer clears itself when the modal is destroyed, so current() then returns null; a newer
// modal replaces an older one.
QPointer<NavigationModal>& navigationModalCurrent() {
  static QPointer<NavigationModal> current;
  return current;
}
}  // namespace

NavigationModal::NavigationModal(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigation_modal"));
  navigationModalCurrent() = this;
}

NavigationModal::~NavigationModal() {
  // The run's timers and controllers end with the page; nothing is saved here.
  if (_state) _state->dispose();
  closeOwnSheets();
  emit removed();
}

void NavigationModal::closeOwnSheets() {
  // Sheets the screen opened (delivery, pickup, scanner, map apps) go with it.
  for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) {
    const bool before = std::any_of(_sheetsBefore.begin(), _sheetsBefore.end(),
                                    [sheet](const QPointer<QWidget>& s) { return s == sheet; });
    if (!before && !sheet->isClosing()) sheet->closeWith(nullptr);
  }
}

void NavigationModal::build(bool /*light*/) {
  if (_state) return;
  // Recorded before the state starts, so sheets already open are left alone on closing.
  for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) _sheetsBefore.append(sheet);
  _state = new NavigationModalState(this);
  // Copied once, so these members must be set before the first build.
  _state->order = order;
  _state->batchOrders = batchOrders;
  _state->onNavigationStarted = onNavigationStarted;
  _state->onNavigationCompleted = onNavigationCompleted;
  _state->context = this;
  QPointer<NavigationModal> self(this);
  _state->closeScreen = [self] {
    if (self) self->close();
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _view = new NavigationScreenView(_state, this);
  layout->addWidget(_view);
  connect(_state, &NavigationModalState::changed, this, &NavigationModal::scheduleRefresh);
  connect(_state, &NavigationModalState::waitingTicked, this, [this] {
    if (_view && !_view->refreshWaiting()) scheduleRefresh();
  });
  _state->initState();
  _view->refresh();
}

void NavigationModal::scheduleRefresh() {
  // Several state changes of one step draw once.
  if (_refreshQueued) return;
  // Cleared again before the redraw, so a change raised during it queues another.
  _refreshQueued = true;
  QTimer::singleShot(0, this, [this] {
    _refreshQueued = false;
    if (_view) _view->refresh();
  });
}

void NavigationModal::refreshNow() {
  if (_view) _view->refresh();
}

void NavigationModal::close() {
  if (_state) _state->dispose();
  closeOwnSheets();
  // Only the current page may pop; otherwise the navigator would remove a different one.
  if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this) {
    navigator->pop();
    return;
  }
  hide();
  deleteLater();
}

NavigationModal* NavigationModal::current() { return navigationModalCurrent().data(); }

void NavigationModal::startForTesting() {
  if (onNavigationStarted) onNavigationStarted();
}

void NavigationModal::completeForTesting() {
  if (onNavigationCompleted) onNavigationCompleted();
}

}  // namespace tellumo::app

#include "moc_navigation_modal.cpp"
