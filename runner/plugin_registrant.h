#pragma once

namespace tellumo::engine {
class Engine;
}

namespace tellumo::runner {

// Binds every native plug-in to the engine, in a fixed order.
void RegisterNativePlugins(engine::Engine* engine);

}  // namespace tellumo::runner
