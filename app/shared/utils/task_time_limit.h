#pragma once

#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace tellumo::app {

namespace time_limit_detail {

template <typename T>
struct Race {
  std::optional<T> value;
  QTimer wake;
};

// Runs on by itself after a time-out: the task it awaits must end before its frame goes.
template <typename T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::shared_ptr<Race<T>> race) {
  T value = co_await task;
  race->value = std::move(value);
  race->wake.start(0);
}

}  // namespace time_limit_detail

// The task's value, or none when `limit` passes first. A task that is still running at the
// limit goes on to its end unobserved; whatever it completes with is dropped.
template <typename T>
QCoro::Task<std::optional<T>> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  auto race = std::make_shared<time_limit_detail::Race<T>>();
  race->wake.setSingleShot(true);
  race->wake.start(limit);
  // A task that is already done restarts the timer at 0, which still fires after the await.
  (void)time_limit_detail::runToEnd(std::move(task), race);
  co_await race->wake;
  co_return race->value;
}

}  // namespace tellumo::app
