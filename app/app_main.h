#pragma once

#include <qcoro/qcorotask.h>

#include "shared/platform/window_manager_client.h"

class QWidget;

namespace tellumo::engine {
class Engine;
}

namespace tellumo::app {

// The application's start: the start screen, window shape, backend discovery, the
// push-service attempt, then the root view. Completes once the root view runs.
QCoro::Task<void> main(engine::Engine* engine);

// The UI binding: the engine the application runs in and the view it draws into.
class AppBinding final {
 public:
  static void ensureInitialized(engine::Engine* engine);
  static engine::Engine* engine();
  // Makes `root` the application's whole view, replacing what was there; without a view
  // `root` is deleted.
  static void runApp(QWidget* root);
  // The shape `main` gives the program window before it shows it.
  [[nodiscard]] static WindowOptions windowOptions();
};

}  // namespace tellumo::app
