#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// Serves the displays and the pointer position, in logical pixels.
void ScreenInfoPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
