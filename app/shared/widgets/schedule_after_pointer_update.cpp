#include "shared/widgets/schedule_after_pointer_update.h"

#include <QCoreApplication>
#include <QPointer>

#include "shared/widgets/frame_scheduler.h"

namespace tellumo::app {

void scheduleAfterPointerUpdate(std::function<void()> action) {
  FrameScheduler::addPostFrameCallback([action = std::move(action)]() mutable {
    // After the frame's own work: queued behind whatever the frame callback set off.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action),
                              Qt::QueuedConnection);
  });
}

void scheduleAfterPointerUpdate(QObject* context, std::function<void()> action) {
  QPointer<QObject> guard(context);
  scheduleAfterPointerUpdate([guard, action = std::move(action)] {
    if (guard && action) action();
  });
}

}  // namespace tellumo::app
