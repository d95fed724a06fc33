/*
 * Declares the entry point that registers the Firebase Core plug-in.
 */
#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

void FirebaseCorePluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
