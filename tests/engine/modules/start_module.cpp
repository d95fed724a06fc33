// A start module for engine tests: leaves a named widget in the view, so a test can see that it
// drew before anything else ran.
#include <QWidget>

#include "tellumo/engine/engine.h"
#include "tellumo/engine/export.h"
#include "tellumo/engine/view.h"

TELLUMO_APP_EXPORT void tellumo_app_start(tellumo::engine::Engine* engine) {
  auto* content = new QWidget(engine->view());
  content->setObjectName("test_start_content");
}
