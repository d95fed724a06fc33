/*
 * Collects callbacks in one process-wide queue and runs them together, from the engine's
 * next-frame callback or, without an engine, from a zero timer. While `armed` is set a drain is
 * already on its way, so further callbacks just join the queue.
 */
#include "shared/widgets/frame_scheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

struct FrameQueue {
  QPointer<engine::Engine> engine;
  std::vector<std::function<void()>> pending;
  bool armed = false;
};

FrameQueue& queue() {
  static FrameQueue instance;
  return instance;
}

void drain() {
  auto& q = queue();
  // Cleared before the callbacks run, so that one which adds another can arm the next drain.
  q.armed = false;
  // Callbacks added while these run wait for the frame after this one.
  auto callbacks = std::exchange(q.pending, {});
  for (auto& callback : callbacks) {
    if (callback) callback();
  }
}

void arm() {
  auto& q = queue();
  if (q.armed) return;
  q.armed = true;
  if (q.engine) {
    q.engine->SetNextFrameCallback(&drain);
  } else {
    QTimer::singleShot(0, QCoreApplication::instance(), &drain);
  }
}

}  // namespace

void FrameScheduler::setEngine(engine::Engine* engine) {
  auto& q = queue();
  q.engine = engine;
  if (q.armed && !q.pending.empty()) {
    // arm returns early while this is set, and the waiting callbacks would never be handed to the
    // new engine.
    q.armed = false;
    arm();
  }
}

engine::Engine* FrameScheduler::engine() { return queue().engine; }

void FrameScheduler::addPostFrameCallback(std::function<void()> callback) {
  queue().pending.push_back(std::move(callback));
  arm();
}

void FrameScheduler::requestFrame() {
  if (auto* engine = queue().engine.data()) engine->ForceRedraw();
}

}  // namespace tellumo::app
