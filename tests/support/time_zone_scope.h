#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace tellumo::test {

// Runs the process in another time zone ("TZ" value, e.g. "America/New_York") while it
// lives, and restores the previous one.
class TimeZoneScope final {
 public:
  explicit TimeZoneScope(const char* zone)
      : _had(qEnvironmentVariableIsSet("TZ")), _previous(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TimeZoneScope() {
    if (_had) {
      qputenv("TZ", _previous);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }
  TimeZoneScope(const TimeZoneScope&) = delete;
  TimeZoneScope& operator=(const TimeZoneScope&) = delete;

 private:
  bool _had;
  QByteArray _previous;
};

}  // namespace tellumo::test
