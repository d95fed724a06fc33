#pragma once

#include <QDateTime>

namespace tellumo::app {

// The one source of the current time. Runs with the system clock until a test
// sets it; a set clock stands still until it is advanced or reset.
class Clock final {
 public:
  Clock() = delete;

  // Local time.
  [[nodiscard]] static QDateTime now();

  static void setNow(const QDateTime& now);
  // Moves a set clock forward (or back, with a negative amount); a running
  // clock is first frozen at the present moment.
  static void advance(qint64 milliseconds);
  // Back to the system clock.
  static void reset();
  [[nodiscard]] static bool isSet();
};

}  // namespace tellumo::app
