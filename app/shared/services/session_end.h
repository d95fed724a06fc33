#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// The end of a session on this machine, whoever ends it: what the signed-in account left behind
// goes as at the user's own sign-out, and a session the backend refuses while it is in use ends
// the same way, announced to the root view so that the login page can say why.
class SessionEnd final : public QObject {
  Q_OBJECT

 public:
  // The process-wide one.
  static SessionEnd& instance();

  // Empties the preference store (set-aside copies of a corrupt file included), every entry of
  // the secure store and the program's temporary folder, ends the session held in memory and
  // loads the emptied stores again, so nothing of the account stays in memory either. Empty
  // when everything went, else why not (the rest is done all the same).
  [[nodiscard]] static QCoro::Task<QString> clearLocalData();

  // The program's own folder in the system's temporary directory (downloaded documents); none
  // when the program has no plain name.
  [[nodiscard]] static QString temporaryFolder();
  // Deletes what that folder holds (links as links), never the folder itself.
  static void emptyTemporaryFolder();

  // A signed-in call with `token` came back 401 or 403 from `path`. Unless a check runs already,
  // the backend is asked once more, after any token renewal under way, whether it still knows
  // the session; when it refuses that too and `token` is still the session's, the session ends
  // (clearLocalData) and ended() is emitted.
  void noticeRefusal(const QString& token, const QString& path);
  // Token renewals report here, so that a refusal is judged after them.
  static void renewalStarted();
  static void renewalEnded();

  [[nodiscard]] bool isChecking() const { return _checking; }
  // Sessions ended by a refusal since the start (tests).
  [[nodiscard]] int refusalsEnded() const { return _ended; }

 signals:
  // The backend refused the session and this machine no longer holds it.
  void ended();

 private:
  SessionEnd() = default;
  QCoro::Task<void> _confirmRefusal(QString token);
  QCoro::Task<bool> _afterRenewals();

  bool _checking = false;
  int _ended = 0;
};

}  // namespace tellumo::app
