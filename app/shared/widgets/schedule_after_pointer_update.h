#pragma once

#include <functional>

class QObject;

namespace tellumo::app {

// Defers a state change caused by the pointer entering or leaving a view until the next drawn
// frame has finished, so no view changes while that frame's pointer events are dispatched.
// Returns at once; actions run in the order they were scheduled. The action itself must check
// that its view still exists before it changes anything.
void scheduleAfterPointerUpdate(std::function<void()> action);

// The same, with the action dropped when `context` is destroyed first.
void scheduleAfterPointerUpdate(QObject* context, std::function<void()> action);

}  // namespace tellumo::app
