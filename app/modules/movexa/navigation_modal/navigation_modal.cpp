#include "modules/movexa/navigation_modal/navigation_modal.h"

#include <QTimer>
#include <QVBoxLayout>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_view.h"
#include "shared/navigation/navigator.h"

namespace tellumo::app {

namespace {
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
  emit removed();
}

void NavigationModal::build(bool /*light*/) {
  if (_state) return;
  _state = new NavigationModalState(this);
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
  _state->initState();
  _view->refresh();
}

void NavigationModal::scheduleRefresh() {
  // Several state changes of one step draw once.
  if (_refreshQueued) return;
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
