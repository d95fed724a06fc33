#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tellumo::test {

namespace detail {
template <typename T>
struct WaitState {
  std::optional<T> value;
  bool done = false;
};
struct VoidWaitState {
  bool done = false;
};
}  // namespace detail

// Named apart from QCoro::waitFor, which argument lookup would also find.
// Runs the event loop until `task` finishes or `timeoutMs` passes and returns its value if it
// finished. A task that is still running at the deadline is left alive on purpose: destroying a
// suspended coroutine under its awaiter would be a use-after-free of its own.
template <typename T>
std::optional<T> waitForTask(QCoro::Task<T>&& task, int timeoutMs = 10000) {
  auto state = std::make_shared<detail::WaitState<T>>();
  auto* owned = new QCoro::Task<T>(std::move(task));
  auto* chained = new auto(owned->then([state](T result) {
    state->value = std::move(result);
    state->done = true;
  }));
  QDeadlineTimer deadline(timeoutMs);
  while (!state->done && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!state->done) QTest::qWait(1);
  }
  if (state->done) {
    delete chained;
    delete owned;
  }
  return state->value;
}

// The same for a task without a value: true when it finished in time.
inline bool waitForTask(QCoro::Task<void>&& task, int timeoutMs = 10000) {
  auto state = std::make_shared<detail::VoidWaitState>();
  auto* owned = new QCoro::Task<void>(std::move(task));
  auto* chained = new auto(owned->then([state]() { state->done = true; }));
  QDeadlineTimer deadline(timeoutMs);
  while (!state->done && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!state->done) QTest::qWait(1);
  }
  if (state->done) {
    delete chained;
    delete owned;
  }
  return state->done;
}

}  // namespace tellumo::test
