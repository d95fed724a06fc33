#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The full-screen navigation page the order board hands a run to: one driver order record, or a
// batch map with `order_id` (the run id) and `batch_orders`. The run's records are the board's
// own maps (`batchOrders` for a batch), so what the screen writes into them the board sees. This
// body shows the run and closes; the guidance itself grows here.
class NavigationModal final : public QWidget {
  Q_OBJECT

 public:
  explicit NavigationModal(QWidget* parent = nullptr);
  ~NavigationModal() override;

  std::shared_ptr<Json> order;
  std::vector<std::shared_ptr<Json>> batchOrders;
  std::function<void()> onNavigationStarted;
  std::function<void()> onNavigationCompleted;

  // Builds the body from the fields; call once they are set.
  void build(bool light);
  // Removes the page: pops it from its navigator, or closes the window-level overlay.
  void close();

  // The open modal, if any (tests).
  [[nodiscard]] static NavigationModal* current();
  // Fire the callbacks as the guidance would (tests).
  void startForTesting();
  void completeForTesting();

 Q_SIGNALS:
  // The page left the screen (also when it was removed without close()).
  void removed();
};

}  // namespace tellumo::app
