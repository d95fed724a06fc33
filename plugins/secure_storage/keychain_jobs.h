#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tellumo::plugins::secure_storage {

// What one keychain job came to.
struct KeychainOutcome {
  enum class Status { Ok, NotFound, Failed };
  Status status = Status::Failed;
  QString text;   // the stored text, for a read that found it
  QString error;  // the keychain's message, for a failure

  bool ok() const { return status == Status::Ok; }
  bool failed() const { return status == Status::Failed; }
};

// One job each; the plain-text fallback is always off. A job that does not
// finish in time (a keyring prompt nobody answers) counts as failed.
[[nodiscard]] QCoro::Task<KeychainOutcome> readEntry(QString service, QString key);
[[nodiscard]] QCoro::Task<KeychainOutcome> writeEntry(QString service, QString key, QString text);
[[nodiscard]] QCoro::Task<KeychainOutcome> deleteEntry(QString service, QString key);

}  // namespace tellumo::plugins::secure_storage
