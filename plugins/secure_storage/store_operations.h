#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::plugins::secure_storage {

// The keychain cannot list its entries, so the program keeps the names of the
// keys it wrote in an entry of its own under this reserved key.
inline constexpr const char* kKeyIndexKey = "__tellumo_secure_storage_keys__";

// The reply to one channel call: a value, or the keychain's message. Never
// carries a stored value in the message.
struct StoreAnswer {
  bool ok = false;
  Json value;
  QString error;

  static StoreAnswer success(Json value = nullptr) { return {true, std::move(value), {}}; }
  static StoreAnswer failure(QString error) { return {false, nullptr, std::move(error)}; }
};

// Each runs to its end on its own; the caller runs them one at a time so that
// the read-modify-write of the key index never interleaves.
[[nodiscard]] QCoro::Task<StoreAnswer> writeValue(QString service, QString key, QString value);
[[nodiscard]] QCoro::Task<StoreAnswer> readValue(QString service, QString key);
[[nodiscard]] QCoro::Task<StoreAnswer> containsValue(QString service, QString key);
[[nodiscard]] QCoro::Task<StoreAnswer> deleteValue(QString service, QString key);
[[nodiscard]] QCoro::Task<StoreAnswer> deleteAllValues(QString service);

}  // namespace tellumo::plugins::secure_storage
