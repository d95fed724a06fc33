/*
 * Stands in for push messaging on a desktop without it: asking for the options throws, and the
 * background handler logs one line and returns before it reads the message.
 */
#include "firebase_options.h"

#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {
// The push stack has no desktop SDK here, so no default app ever exists.
bool defaultFirebaseAppExists() { return false; }

// Keeps a missing text apart from an empty one, which would print nothing after its label.
QString orNull(const std::optional<QString>& text) {
  return text ? *text : QStringLiteral("null");
}
}  // namespace

FirebaseOptions DefaultFirebaseOptions::currentPlatform() {
  throw UnsupportedError(
      "DefaultFirebaseOptions have not been configured for linux - you can reconfigure this by "
      "running the Firebase configuration tool of the UI toolkit again.");
}

// The message is taken by value, so the coroutine holds its own copy; exceptions derived from
// std::exception end as a log line.
QCoro::Task<void> firebaseMessagingBackgroundHandler(PushMessage message) {
  try {
    if (!defaultFirebaseAppExists()) {
      consoleLine(QStringLiteral("🔥 Firebase not initialized in background handler"));
      co_return;
    }
    consoleLine(QStringLiteral("📱 Background message received: %1").arg(message.messageId));
    const auto& n = message.notification;
    consoleLine(QStringLiteral("📱 Title: %1").arg(n ? orNull(n->title) : QStringLiteral("null")));
    consoleLine(QStringLiteral("📱 Body: %1").arg(n ? orNull(n->body) : QStringLiteral("null")));
  } catch (const std::exception& error) {
    consoleLine(QStringLiteral("💥 Error in background message handler: %1").arg(error.what()));
  }
}

}  // namespace tellumo::app
