#pragma once

#include <functional>

namespace tellumo::engine {
class Engine;
}

namespace tellumo::app {

// Callbacks for the end of the next drawn frame. The engine keeps a single next-frame slot, so
// every application-side request goes through this one queue, which takes that slot once per
// frame. Without an engine (tests, tools) the queue drains on the next event-loop turn.
class FrameScheduler final {
 public:
  FrameScheduler() = delete;

  static void setEngine(engine::Engine* engine);
  [[nodiscard]] static engine::Engine* engine();

  // Runs `callback` once, after the next frame the application draws; no frame is requested.
  static void addPostFrameCallback(std::function<void()> callback);
  // Asks the engine to draw a frame soon (no-op without an engine).
  static void requestFrame();
};

}  // namespace tellumo::app
