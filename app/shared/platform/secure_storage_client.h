#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// The keyring-backed credential store (session token, two-factor code). Every
// call turns a failure into a value; `lastError()` then tells why. A call may
// outlive the object that started it.
class SecureStorage final {
 public:
  SecureStorage();

  // The stored text; none when the key is absent or the store failed.
  [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) const;
  [[nodiscard]] QCoro::Task<bool> write(QString key, QString value) const;
  // True when the key is gone afterwards (an absent key included).
  [[nodiscard]] QCoro::Task<bool> remove(QString key) const;
  // False when the key is absent or the store failed.
  [[nodiscard]] QCoro::Task<bool> containsKey(QString key) const;
  // Removes every key this program stored.
  [[nodiscard]] QCoro::Task<bool> deleteAll() const;

  // "code: message" of the last failed call; empty after a call that worked.
  QString lastError() const { return *_lastError; }

 private:
  ChannelClient _channel;
  std::shared_ptr<QString> _lastError;
};

}  // namespace tellumo::app
