// An application module for engine tests: tells the native side that its
// registrant and entry point ran, in that order.
#include "tellumo/engine/engine.h"
#include "tellumo/engine/export.h"
#include "tellumo/engine/method_channel.h"

namespace {
void report(tellumo::engine::Engine* engine, const char* step) {
  tellumo::engine::MethodChannel channel(engine->messenger(), tellumo::engine::Side::App,
                                         "test/module");
  channel.invokeMethod(step, tellumo::Json::object());
}
}  // namespace

TELLUMO_APP_EXPORT void tellumo_app_register_plugins(tellumo::engine::Engine* engine) {
  report(engine, "registrant");
}

TELLUMO_APP_EXPORT void tellumo_app_main(tellumo::engine::Engine* engine) { report(engine, "main"); }

TELLUMO_APP_EXPORT void custom_entry(tellumo::engine::Engine* engine) { report(engine, "custom"); }
