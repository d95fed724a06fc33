/*
 * Hands one closing value from complete() to the coroutine in wait(), in either order: a value
 * already there is returned without suspending, otherwise the stored handle is resumed through the
 * event loop.
 */
#include "shared/widgets/quillon_bottom_sheet_result.h"

#include <QCoreApplication>
#include <utility>

namespace tellumo::app {

struct SheetResult::Awaiter {
  // Shared ownership keeps the result alive while the opener is suspended, even after the sheet
  // drops its own pointer.
  std::shared_ptr<SheetResult> result;
  bool await_ready() const noexcept { return result->_done; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { result->_waiter = handle; }
  Json await_resume() const { return result->_value; }
};

std::shared_ptr<SheetResult> SheetResult::create() {
  return std::shared_ptr<SheetResult>(new SheetResult());
}

bool SheetResult::complete(Json value) {
  if (_done) return false;
  // Set before the resume is queued, since await_resume reads the value.
  _done = true;
  _value = std::move(value);
  if (auto waiter = std::exchange(_waiter, {})) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
  return true;
}

QCoro::Task<Json> SheetResult::wait(std::shared_ptr<SheetResult> result) {
  // A named awaiter: GCC 12 destroys a temporary one twice across the suspension.
  Awaiter awaiter{std::move(result)};
  Json value = co_await awaiter;
  co_return value;
}

}  // namespace tellumo::app
