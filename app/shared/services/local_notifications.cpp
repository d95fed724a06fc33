/*
 * Answers each notification request with false and a console line, keeping no state but one
 * recorder. That recorder is a function-local static reached through an accessor, so tests can set
 * it without touching the singleton.
 */
#include "shared/services/local_notifications.h"

#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {
std::function<void(const LocalNotifications::Announcement&)>& localNotificationsRecorder() {
  static std::function<void(const LocalNotifications::Announcement&)> recorder;
  return recorder;
}
}  // namespace

LocalNotifications& LocalNotifications::instance() {
  static LocalNotifications notifications;
  return notifications;
}

bool LocalNotifications::initialize() {
  consoleLine(QStringLiteral("❌ Local notifications: not available on this platform"));
  return false;
}

bool LocalNotifications::requestPermission() {
  consoleLine(QStringLiteral("❌ Local notifications: no permission to ask on this platform"));
  return false;
}

bool LocalNotifications::show(qint32 id, const QString& title, const QString& body) {
  // The recorder runs before the failure is reported, so a test sees the announcement although
  // show() returns false. An empty recorder is skipped.
  if (localNotificationsRecorder()) localNotificationsRecorder()({id, title, body});
  consoleLine(QStringLiteral("❌ Local notification not shown: not available on this platform"));
  return false;
}

void LocalNotifications::setRecorderForTesting(std::function<void(const Announcement&)> recorder) {
  // Passing nullptr leaves an empty function, which show() tests for.
  localNotificationsRecorder() = std::move(recorder);
}

}  // namespace tellumo::app
