#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// Serves `activate`: brings the runner's top-level window back to the foreground.
void WindowToFrontPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
