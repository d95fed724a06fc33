// Entry symbols of the application module.

#include "app_main.h"
#include "shared/services/console_log.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/export.h"

// Binds the application's halves of the plug-ins to the engine's channels.
TELLUMO_APP_EXPORT void tellumo_app_register_plugins(tellumo::engine::Engine* engine) {
  tellumo::app::installConsoleSink();
  tellumo::app::AppBinding::ensureInitialized(engine);
}

TELLUMO_APP_EXPORT void tellumo_app_main(tellumo::engine::Engine* engine) {
  // Runs on by itself; the engine keeps no handle on it.
  tellumo::app::main(engine);
}
