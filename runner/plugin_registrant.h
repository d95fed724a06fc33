#pragma once

#include <QString>

namespace tellumo::engine {
class Engine;
}

namespace tellumo::runner {

// Binds every native plug-in to the engine, in a fixed order. Secure storage, geolocation with
// the permission handler, and printing are loaded on their first call from secure_storage.so,
// location.so and printing.so in `moduleFolder` (the application module's folder) or the build's
// data folder.
void RegisterNativePlugins(engine::Engine* engine, const QString& moduleFolder = {});

}  // namespace tellumo::runner
