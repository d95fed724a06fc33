#pragma once

#include <QString>

namespace tellumo::engine {
class Engine;
}

namespace tellumo::runner {

// Binds every native plug-in to the engine, in a fixed order. Printing is loaded on its first
// call from printing.so in `moduleFolder` (the application module's folder) or the build's
// data folder.
void RegisterNativePlugins(engine::Engine* engine, const QString& moduleFolder = {});

}  // namespace tellumo::runner
