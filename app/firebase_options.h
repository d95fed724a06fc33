#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// An operation this platform does not support.
class UnsupportedError final : public std::runtime_error {
 public:
  explicit UnsupportedError(const std::string& message)
      : std::runtime_error("Unsupported operation: " + message) {}
};

struct FirebaseOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
};

class DefaultFirebaseOptions final {
 public:
  // The options of the running platform; this desktop has none, so it throws UnsupportedError.
  static FirebaseOptions currentPlatform();
};

struct PushNotification {
  std::optional<QString> title;
  std::optional<QString> body;
};

struct PushMessage {
  QString messageId;
  std::optional<PushNotification> notification;
};

// Entry point for push messages that arrive in the background. Nothing
// registers it on this desktop; it never fails.
QCoro::Task<void> firebaseMessagingBackgroundHandler(PushMessage message);

}  // namespace tellumo::app
