#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class NavigationModalState;
class NavigationScreenView;

// The full-screen navigation page the order board hands a run to: one driver order record, a
// batch map with `order_id` (the run id) and `batch_orders`, or a saved run's placeholder. The
// run's records are the board's own maps (`batchOrders` for a batch), so what the screen writes
// into them the board sees. The page owns the run's state and draws it.
class NavigationModal final : public QWidget {
  Q_OBJECT

 public:
  explicit NavigationModal(QWidget* parent = nullptr);
  ~NavigationModal() override;

  std::shared_ptr<Json> order;
  std::vector<std::shared_ptr<Json>> batchOrders;
  std::function<void()> onNavigationStarted;
  std::function<void()> onNavigationCompleted;

  // Makes the state from the fields and starts it; call once they are set. The look follows
  // the app's theme at every redraw; `light` is the board's at the time of opening.
  void build(bool light);
  // Removes the page: pops it from its navigator, or closes the window-level overlay.
  void close();

  [[nodiscard]] NavigationModalState* state() const { return _state; }
  [[nodiscard]] NavigationScreenView* view() const { return _view; }
  // Draws the state now instead of on the next turn of the event loop.
  void refreshNow();

  // The open modal, if any (tests).
  [[nodiscard]] static NavigationModal* current();
  // Fire the callbacks as the guidance would (tests).
  void startForTesting();
  void completeForTesting();

 Q_SIGNALS:
  // The page left the screen (also when it was removed without close()).
  void removed();

 private:
  void scheduleRefresh();

  void closeOwnSheets();

  NavigationModalState* _state = nullptr;
  NavigationScreenView* _view = nullptr;
  bool _refreshQueued = false;
  // The side sheets open before the screen: the screen's own are the others.
  QList<QPointer<QWidget>> _sheetsBefore;
};

}  // namespace tellumo::app
