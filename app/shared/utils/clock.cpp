/*
 * Serves the current time from one process-wide optional value: while it is empty, now() asks the
 * system clock, and once filled, now() repeats it.
 */
#include "shared/utils/clock.h"

#include <optional>

namespace tellumo::app {

namespace {
std::optional<QDateTime>& fixedNow() {
  static std::optional<QDateTime> value;
  return value;
}
}  // namespace

QDateTime Clock::now() {
  if (fixedNow()) return *fixedNow();
  return QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime& now) { fixedNow() = now; }

void Clock::advance(qint64 milliseconds) {
  // Without a frozen time there would be nothing to add to.
  if (!fixedNow()) fixedNow() = QDateTime::currentDateTime();
  fixedNow() = fixedNow()->addMSecs(milliseconds);
}

void Clock::reset() { fixedNow().reset(); }

bool Clock::isSet() { return fixedNow().has_value(); }

}  // namespace tellumo::app
