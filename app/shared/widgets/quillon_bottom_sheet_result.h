#pragma once

#include <coroutine>
#include <memory>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The value one sheet closes with, handed to the code that opened it. It completes once (later
// calls are ignored) and resumes the waiting opener from the event loop, never inside the call
// that closed the sheet: the opener may open or close sheets again at once.
class SheetResult final {
 public:
  [[nodiscard]] static std::shared_ptr<SheetResult> create();

  // False when it had already completed.
  bool complete(Json value);
  [[nodiscard]] bool isCompleted() const { return _done; }

  // Completes with the value; null when the sheet closed without one.
  [[nodiscard]] static QCoro::Task<Json> wait(std::shared_ptr<SheetResult> result);

 private:
  struct Awaiter;
  SheetResult() = default;

  bool _done = false;
  Json _value;
  std::coroutine_handle<> _waiter;
};

}  // namespace tellumo::app
