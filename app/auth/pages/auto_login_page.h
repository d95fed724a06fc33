#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppSettings;

// The first screen when a session token is stored: resumes the stored user, after a proof of
// identity in the re-authentication sheet when the account is protected (biometric unlock
// on, two-factor protection, or a two-factor check that could not be made). A sheet closed
// without proof ends in the forced logout and the login page.
class AutoLoginPage final : public QWidget {
  Q_OBJECT

 public:
  explicit AutoLoginPage(QWidget* parent = nullptr);

  // {"biometric_enabled": 1|0, "has_2fa_enabled": 1|0, "twofa": null}; null before the check.
  [[nodiscard]] const Json& securitySummary() const { return _securitySummary; }
  [[nodiscard]] bool isAuthenticated() const { return _authenticated; }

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

 private:
  QCoro::Task<void> _checkSilentLogin();
  QCoro::Task<void> _doCheckSilentLogin();
  QCoro::Task<void> _showLoginModalFromContext(AppSettings& settings);
  QCoro::Task<void> _forceLogoutAndClearLocalData();
  void _leaveFor(const QString& userType);

  Json _securitySummary;
  bool _authenticated = false;
  bool _started = false;
};

}  // namespace tellumo::app
