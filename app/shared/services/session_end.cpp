#include "shared/services/session_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"

namespace tellumo::app {

namespace {

int gRenewals = 0;

// A renewal that never reports back must not hold the check for ever.
constexpr int kRenewalWaitMs = 90000;
constexpr int kRenewalPollMs = 20;

// Deletes what is inside `folder`, never the folder itself; entries that resist are skipped.
void emptyFolder(const QString& folder) {
  QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) {
    // A link is removed as a link: what it points to belongs to someone else.
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.absoluteFilePath()).removeRecursively();
    } else {
      QFile::remove(entry.absoluteFilePath());
    }
  }
}

}  // namespace

SessionEnd& SessionEnd::instance() {
  static SessionEnd* one = new SessionEnd();
  return *one;
}

QString SessionEnd::temporaryFolder() {
  const QString name = QCoreApplication::applicationName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
    return {};
  }
  return QDir(QDir::tempPath()).filePath(name);
}

void SessionEnd::emptyTemporaryFolder() { emptyFolder(temporaryFolder()); }

QCoro::Task<QString> SessionEnd::clearLocalData() {
  QString failure;
  PreferenceStore& preferences = PreferenceStore::instance();
  if (!preferences.clear()) failure = preferences.lastError();
  const SecureStorage storage;
  const bool secretsCleared = co_await storage.deleteAll();
  if (!secretsCleared && failure.isEmpty()) failure = storage.lastError();
  emptyTemporaryFolder();
  AppSettings& settings = AppSettings::instance();
  const bool loggedOut = co_await settings.logout();
  if (!loggedOut) consoleLine(QStringLiteral("⚠️ The session in memory was reset with errors"));
  // The stores are empty now: theme, language and text size in memory go back to their
  // defaults with them.
  co_await settings.loadUserData();
  co_return failure;
}

void SessionEnd::renewalStarted() { ++gRenewals; }

void SessionEnd::renewalEnded() {
  if (gRenewals > 0) --gRenewals;
}

void SessionEnd::noticeRefusal(const QString& token, const QString& path) {
  // The sign-out's own call may be refused: the session is ending there anyway.
  if (_checking || token.isEmpty() || path == QLatin1String("/api/auth/logout")) return;
  const std::optional<QString> current = AppSettings::instance().authToken();
  if (!current || *current != token) return;
  (void)_confirmRefusal(token);
}

// Returns once no token renewal runs (or a renewal has taken far too long); false when the
// session end went away meanwhile.
QCoro::Task<bool> SessionEnd::_afterRenewals() {
  QPointer self(this);
  int waited = 0;
  do {
    co_await QCoro::sleepFor(std::chrono::milliseconds(kRenewalPollMs));
    if (!self) co_return false;
    waited += kRenewalPollMs;
  } while (gRenewals > 0 && waited < kRenewalWaitMs);
  co_return true;
}

QCoro::Task<void> SessionEnd::_confirmRefusal(QString token) {
  QPointer self(this);
  _checking = true;
  // A loader that renews the token after a refusal does so right away: its outcome counts first.
  if (!co_await _afterRenewals()) co_return;
  AppSettings& settings = AppSettings::instance();
  if (settings.authToken() != std::optional<QString>(token)) {
    _checking = false;
    co_return;
  }
  // One screen's 401 may be its own answer (a wrong password); the session's own record is the
  // backend's word on the session.
  ApiRequest request;
  request.path = QStringLiteral("/api/users/profile");
  request.token = token;
  request.timeoutMs = 15000;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // A renewal that began meanwhile voids the old token before it stores the new one: once it is
  // over, a token that changed is a session that goes on.
  if (reply.sessionExpired() && !co_await _afterRenewals()) co_return;
  if (!reply.sessionExpired() || settings.authToken() != std::optional<QString>(token)) {
    _checking = false;
    co_return;
  }
  consoleLine(
      QStringLiteral("⚠️ The backend refused the session; signing out on this machine"));
  const QString failure = co_await clearLocalData();
  if (!self) co_return;
  if (!failure.isEmpty()) {
    consoleLine(QStringLiteral("⚠️ Clearing after the refused session: ") + failure);
  }
  _checking = false;
  ++_ended;
  emit ended();
}

}  // namespace tellumo::app
