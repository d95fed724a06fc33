#include "secure_storage/store_operations.h"

#include <QDebug>
#include <QStringList>

#include "secure_storage/keychain_jobs.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::plugins::secure_storage {

namespace {

struct IndexRead {
  bool ok = false;
  QStringList keys;
  QString error;
};

QCoro::Task<IndexRead> readIndex(QString service) {
  const KeychainOutcome outcome = co_await readEntry(service, QString::fromUtf8(kKeyIndexKey));
  IndexRead index;
  if (outcome.failed()) {
    index.error = outcome.error;
    co_return index;
  }
  index.ok = true;
  if (outcome.status == KeychainOutcome::Status::NotFound) co_return index;
  const std::string text = outcome.text.toStdString();
  const Json json = parseJsonValue(text);
  if (json.is_discarded() || !json.is_array()) {
    // Only key names are lost; their values stay readable and are still
    // removed one by one.
    qWarning("[secure_storage] the key index is unreadable; starting a new one");
    co_return index;
  }
  for (const Json& key : json) {
    if (key.is_string()) index.keys.append(QString::fromStdString(key.get<std::string>()));
  }
  co_return index;
}

// An empty index is removed, so nothing of the program stays in the keychain.
QCoro::Task<KeychainOutcome> writeIndex(QString service, QStringList keys) {
  const QString indexKey = QString::fromUtf8(kKeyIndexKey);
  if (keys.isEmpty()) co_return co_await deleteEntry(service, indexKey);
  Json json = Json::array();
  for (const QString& key : keys) json.push_back(key.toStdString());
  co_return co_await writeEntry(service, indexKey, QString::fromStdString(json.dump()));
}

}  // namespace

QCoro::Task<StoreAnswer> writeValue(QString service, QString key, QString value) {
  // The index is written first: a key listed without a value costs nothing,
  // a value missing from the index would survive deleteAll.
  IndexRead index = co_await readIndex(service);
  if (!index.ok) co_return StoreAnswer::failure(index.error);
  if (!index.keys.contains(key)) {
    index.keys.append(key);
    const KeychainOutcome indexed = co_await writeIndex(service, index.keys);
    if (indexed.failed()) co_return StoreAnswer::failure(indexed.error);
  }
  const KeychainOutcome written = co_await writeEntry(service, key, value);
  if (written.failed()) co_return StoreAnswer::failure(written.error);
  co_return StoreAnswer::success();
}

QCoro::Task<StoreAnswer> readValue(QString service, QString key) {
  const KeychainOutcome outcome = co_await readEntry(service, key);
  if (outcome.failed()) co_return StoreAnswer::failure(outcome.error);
  if (outcome.status == KeychainOutcome::Status::NotFound) co_return StoreAnswer::success();
  co_return StoreAnswer::success(outcome.text.toStdString());
}

QCoro::Task<StoreAnswer> containsValue(QString service, QString key) {
  const KeychainOutcome outcome = co_await readEntry(service, key);
  if (outcome.failed()) co_return StoreAnswer::failure(outcome.error);
  co_return StoreAnswer::success(outcome.ok());
}

QCoro::Task<StoreAnswer> deleteValue(QString service, QString key) {
  // The value goes first: a stale index entry is harmless, a value whose
  // index entry is gone would survive deleteAll.
  const KeychainOutcome deleted = co_await deleteEntry(service, key);
  if (deleted.failed()) co_return StoreAnswer::failure(deleted.error);
  IndexRead index = co_await readIndex(service);
  if (!index.ok) co_return StoreAnswer::failure(index.error);
  if (index.keys.removeAll(key) > 0) {
    const KeychainOutcome indexed = co_await writeIndex(service, index.keys);
    if (indexed.failed()) co_return StoreAnswer::failure(indexed.error);
  }
  co_return StoreAnswer::success();
}

QCoro::Task<StoreAnswer> deleteAllValues(QString service) {
  const IndexRead index = co_await readIndex(service);
  if (!index.ok) co_return StoreAnswer::failure(index.error);
  QStringList remaining;
  QString firstError;
  for (const QString& key : index.keys) {
    const KeychainOutcome deleted = co_await deleteEntry(service, key);
    if (deleted.failed()) {
      remaining.append(key);
      if (firstError.isEmpty()) firstError = deleted.error;
    }
  }
  // Keys that could not be removed stay listed for the next attempt.
  const KeychainOutcome indexed = co_await writeIndex(service, remaining);
  if (!firstError.isEmpty()) co_return StoreAnswer::failure(firstError);
  if (indexed.failed()) co_return StoreAnswer::failure(indexed.error);
  co_return StoreAnswer::success();
}

}  // namespace tellumo::plugins::secure_storage
