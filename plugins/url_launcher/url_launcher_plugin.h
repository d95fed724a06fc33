#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// Serves the URL launcher channel: opens web links in the system browser.
void UrlLauncherPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
