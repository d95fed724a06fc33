#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace tellumo::app {

// Tells a waiting coroutine that the task it bounds has finished.
class TaskDeadlineRelay final : public QObject {
  Q_OBJECT
 signals:
  void finished();
};

namespace task_deadline_detail {

template <typename T>
QCoro::Task<void> relay(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out,
                        QPointer<TaskDeadlineRelay> relay) {
  T value = co_await task;
  *out = std::move(value);
  if (relay) emit relay->finished();
}

}  // namespace task_deadline_detail

// Waits for `task` at most `limit`; none when the limit passed first. A task given up on goes on
// by itself and its result is dropped.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  auto out = std::make_shared<std::optional<T>>();
  auto relay = std::make_unique<TaskDeadlineRelay>();
  QCoro::Task<void> running = task_deadline_detail::relay<T>(
      std::move(task), out, QPointer<TaskDeadlineRelay>(relay.get()));
  if (!out->has_value()) {
    auto finished = qCoro(relay.get(), &TaskDeadlineRelay::finished, limit);
    co_await finished;
  }
  co_return std::move(*out);
}

}  // namespace tellumo::app
