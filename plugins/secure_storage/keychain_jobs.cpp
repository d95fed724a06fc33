#include "secure_storage/keychain_jobs.h"

#include <chrono>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace tellumo::plugins::secure_storage {

namespace {

// Long enough for a person to unlock the keyring at a prompt.
constexpr std::chrono::milliseconds kJobTimeout = std::chrono::minutes(2);

QCoro::Task<KeychainOutcome> runJob(QKeychain::Job* job) {
  job->setInsecureFallback(false);
  job->setAutoDelete(false);
  // The task connects to the signal before it suspends, so starting after it
  // cannot miss the answer.
  auto finished = qCoro(job, &QKeychain::Job::finished, kJobTimeout);
  job->start();
  const auto done = co_await std::move(finished);
  KeychainOutcome outcome;
  if (!done) {
    // The keychain library still refers to the job; it deletes itself once it ends.
    job->setAutoDelete(true);
    outcome.error = QStringLiteral("The keychain did not answer in time");
    co_return outcome;
  }
  switch (job->error()) {
    case QKeychain::NoError:
      outcome.status = KeychainOutcome::Status::Ok;
      if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
        outcome.text = read->textData();
      break;
    case QKeychain::EntryNotFound:
      outcome.status = KeychainOutcome::Status::NotFound;
      break;
    default:
      outcome.error = job->errorString();
      if (outcome.error.isEmpty())
        outcome.error = QStringLiteral("The keychain refused the request");
      break;
  }
  job->deleteLater();
  co_return outcome;
}

}  // namespace

QCoro::Task<KeychainOutcome> readEntry(QString service, QString key) {
  auto* job = new QKeychain::ReadPasswordJob(service);
  job->setKey(key);
  co_return co_await runJob(job);
}

QCoro::Task<KeychainOutcome> writeEntry(QString service, QString key, QString text) {
  auto* job = new QKeychain::WritePasswordJob(service);
  job->setKey(key);
  job->setTextData(text);
  co_return co_await runJob(job);
}

QCoro::Task<KeychainOutcome> deleteEntry(QString service, QString key) {
  auto* job = new QKeychain::DeletePasswordJob(service);
  job->setKey(key);
  co_return co_await runJob(job);
}

}  // namespace tellumo::plugins::secure_storage
