/*
 * Declares the entry point that attaches the Firebase Auth channel's handler.
 */
#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

void FirebaseAuthPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
