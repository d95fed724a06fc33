#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppSettings;
class AutoLoginModalContent;

// The first screen when a session token is stored: resumes the stored user, after a proof of
// identity in the re-authentication sheet when the account is protected (biometric unlock
// on, two-factor protection, or a two-factor check that could not be made). A sheet closed
// without proof ends in the forced logout and the login page, except while the backend gave
// no answer at all: then the sheet offers Retry, and leaving it keeps everything stored.
class AutoLoginPage final : public QWidget {
  Q_OBJECT

 public:
  explicit AutoLoginPage(QWidget* parent = nullptr);

  // {"biometric_enabled": 1|0, "has_2fa_enabled": 1|0, "twofa": null}; null before the check.
  [[nodiscard]] const Json& securitySummary() const { return _securitySummary; }
  [[nodiscard]] bool isAuthenticated() const { return _authenticated; }
  // The last two-factor check got no answer (refused, timed out, no route).
  [[nodiscard]] bool isServerUnreachable() const { return _unreachable; }

  // The time-out of the start-up two-factor check; tests shorten it (0 restores 5 s).
  static void setCheckTimeoutForTesting(int ms);
  // The folder the forced logout empties: the program's own folder in the system's
  // temporary directory; none when the program has no name (then nothing is touched).
  [[nodiscard]] static QString temporaryFolder();

 signals:
  // The check ended: the page left, or the sheet opened (for tests and the start-up trace).
  void checkFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> _checkSilentLogin();
  QCoro::Task<void> _doCheckSilentLogin();
  // Stores the side, id, name and e-mail the backend names for the stored token; false when it
  // names none, after the login page has been shown with the reason.
  QCoro::Task<bool> _restoreSessionFromBackend(AppSettings& settings);
  // The login page with `message` in a banner, after dropping the stored token if asked.
  QCoro::Task<void> _showLoginForEndedSession(QString message, bool dropToken);
  QCoro::Task<void> _showLoginModalFromContext(AppSettings& settings);
  QCoro::Task<void> _forceLogoutAndClearLocalData();
  // Repeats the two-factor check for the sheet's Retry and goes on as an answered check would.
  QCoro::Task<void> _retryCheck();
  // The login page with everything stored left as it is.
  void _leaveKeepingLocalData();
  void _leaveFor(const QString& userType);

  Json _securitySummary;
  bool _authenticated = false;
  // An answered retry found nothing to prove: the user resumes as at a start with the backend up.
  bool _resumed = false;
  bool _biometric = false;
  bool _unreachable = false;
  bool _started = false;
  QPointer<AutoLoginModalContent> _sheet;
};

}  // namespace tellumo::app
