// Entry of the start module data/start.so: the start screen alone, so that the window's first
// frame waits neither for the application module nor for the libraries it brings.

#include <QVBoxLayout>

#include "start_screen.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/export.h"
#include "tellumo/engine/view.h"

TELLUMO_APP_EXPORT void tellumo_app_start(tellumo::engine::Engine* engine) {
  QWidget* view = engine ? engine->view() : nullptr;
  if (!view) return;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The same folder the application's start screen reads its logos from.
  layout->addWidget(
      new tellumo::app::StartScreen(engine->assetsDirectory() + QStringLiteral("/images")));
}
