/*
 * Reads and writes text values by key through the storage service's channel. Each operation awaits
 * one reply and passes it to note, which records the outcome in a shared error text. The return
 * value alone is ambiguous for read and containsKey; the error text separates "not there" from
 * "failed". When calls overlap, the text belongs to the one that finished last.
 */
#include "shared/platform/secure_storage_client.h"

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// Records the outcome; true when the call worked.
bool note(QString& lastError, const MethodResponse& response) {
  if (response.ok()) {
    lastError.clear();
    return true;
  }
  // Code "locked" with message "No keyring" becomes "locked: No keyring".
  lastError = QString::fromStdString(response.code + ": " + response.message);
  return false;
}

// Argument objects are built outside the coroutines: GCC 12 cannot keep an
// initializer list in a coroutine frame.
Json keyArguments(const QString& key) { return Json{{"key", key.toStdString()}}; }

Json writeArguments(const QString& key, const QString& value) {
  return Json{{"key", key.toStdString()}, {"value", value.toStdString()}};
}

}  // namespace

SecureStorage::SecureStorage()
    : _channel(plugins::kSecureStorageChannel), _lastError(std::make_shared<QString>()) {}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) const {
  // The coroutine holds its own reference to the error text, so writing the outcome after the wait
  // does not depend on this object.
  auto lastError = _lastError;
  const MethodResponse response = co_await _channel.invoke("read", keyArguments(key));
  if (!note(*lastError, response)) co_return std::nullopt;
  if (response.result.is_string()) {
    co_return QString::fromStdString(response.result.get<std::string>());
  }
  // A null reply means there is no value for the key and leaves the error text empty; any other
  // non-text reply is an error.
  if (!response.result.is_null()) *lastError = QStringLiteral("malformed-reply: not a text");
  co_return std::nullopt;
}

QCoro::Task<bool> SecureStorage::write(QString key, QString value) const {
  auto lastError = _lastError;
  const MethodResponse response = co_await _channel.invoke("write", writeArguments(key, value));
  co_return note(*lastError, response);
}

QCoro::Task<bool> SecureStorage::remove(QString key) const {
  auto lastError = _lastError;
  // The channel's name for this is "delete", a C++ keyword that cannot name the method.
  const MethodResponse response = co_await _channel.invoke("delete", keyArguments(key));
  co_return note(*lastError, response);
}

QCoro::Task<bool> SecureStorage::containsKey(QString key) const {
  auto lastError = _lastError;
  const MethodResponse response = co_await _channel.invoke("containsKey", keyArguments(key));
  if (!note(*lastError, response)) co_return false;
  // The call itself worked, so note has just cleared the error text; it is set again here to mark
  // this false as a failure.
  if (!response.result.is_boolean()) {
    *lastError = QStringLiteral("malformed-reply: not a bool");
    co_return false;
  }
  co_return response.result.get<bool>();
}

QCoro::Task<bool> SecureStorage::deleteAll() const {
  auto lastError = _lastError;
  const MethodResponse response = co_await _channel.invoke("deleteAll");
  co_return note(*lastError, response);
}

}  // namespace tellumo::app
