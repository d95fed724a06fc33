#pragma once

#include <QString>

#include <functional>

namespace tellumo::app {

// Local notifications of the system. This desktop build has no implementation: every call
// fails with one console line, as the product's desktop build does, and callers go on.
class LocalNotifications final {
 public:
  struct Announcement {
    qint32 id = 0;
    QString title;
    QString body;
  };

  static LocalNotifications& instance();

  // False: not available here.
  bool initialize();
  bool requestPermission();
  bool show(qint32 id, const QString& title, const QString& body);

  // Sees every announcement that show() is asked for (reset with nullptr).
  static void setRecorderForTesting(std::function<void(const Announcement&)> recorder);

 private:
  LocalNotifications() = default;
};

}  // namespace tellumo::app
