#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// The backend base URL of this process, found once at start, and the URLs
// built from it.
class ApiConfig final {
 public:
  // Probes the configured candidates in order; the first to answer 200 on
  // "/api/health" becomes the base URL, else the default backend. Never fails.
  static QCoro::Task<void> initializeNetworking();

  // The active base URL, or the default backend before discovery has ended.
  static QString baseUrl();
  static QString defaultBaseUrl();
  static QStringList fallbackUrls();
  // The candidates in probe order, empty entries left out.
  static QStringList candidates();

  // Probe time-out per candidate; a setting for tests only.
  static void setProbeTimeoutMs(int ms);
  // Forgets the discovered URL (tests).
  static void resetForTesting();

 private:
  static QCoro::Task<bool> probe(QString candidate);
};

}  // namespace tellumo::app
