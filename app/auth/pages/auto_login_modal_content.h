#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppSettings;
class QuillonTap;

// The re-authentication sheet of a returning user: biometric unlock (when on), a two-factor
// code (when the backend reported protection) and the password (always). A proof calls
// `onAuthenticated` and closes every sheet it opened and itself; Cancel and Switch Account
// close it without proof.
class AutoLoginModalContent final : public QWidget {
  Q_OBJECT

 public:
  enum class SmallSheet { None, Password, CodeAfterPassword, CodeOnly };

  AutoLoginModalContent(AppSettings& settings, bool isLight, Json securitySummary,
                        std::function<void()> onAuthenticated, QWidget* parent = nullptr);

  // The value the sheet closes with after Switch Account (the user's own sign-out).
  static constexpr const char* kSwitchAccountResult = "switch_account";

  // The two-factor check got no answer: a notice says the server cannot be reached, with a
  // Retry that runs `onRetry`.
  void showServerUnreachable(std::function<void()> onRetry);
  // An answered check replaces the notice: the options follow `securitySummary`.
  void showAnsweredCheck(Json securitySummary);
  [[nodiscard]] bool showsServerUnreachable() const { return _notice != nullptr; }
  [[nodiscard]] bool isRetrying() const { return _retrying; }
  void setRetrying(bool retrying);
  // Closes the sheet because nothing is left to prove.
  void closeResumed();

  [[nodiscard]] bool isLoading() const { return _loading; }
  // The smaller sheet open over this one, and its field and primary button.
  [[nodiscard]] SmallSheet openSmallSheet() const;
  [[nodiscard]] QuillonTextField* smallSheetField() const { return _smallField; }
  [[nodiscard]] QuillonButton* smallSheetPrimary() const { return _smallPrimary; }
  [[nodiscard]] QuillonButton* smallSheetCancel() const { return _smallCancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] bool isDriver() const;
  [[nodiscard]] QColor foreground() const;
  QuillonTap* _buildAuthOption(QuillonGlyph glyph, std::function<void()> action,
                               const QString& label, const QString& name);
  void _buildOptions();
  void setLoading(bool loading);
  void refreshSmallPrimary();
  void openSmall(SmallSheet kind);
  void closeSmall();

  QCoro::Task<void> _authenticateWithBiometric();
  void _showPasswordInput();
  QCoro::Task<void> _authenticateWithPassword();
  void _show2FAInput();
  QCoro::Task<void> _verify2FA();
  QCoro::Task<void> _verify2FAOnly();
  void _navigateToHome();
  // Stores the session of an accepted password (and code); the banner text when it cannot.
  QCoro::Task<std::optional<QString>> storeProof(Json reply);
  // Stores an accepted proof and goes home, or shows why it was refused.
  QCoro::Task<void> finishProof(Json reply);
  QCoro::Task<void> switchAccount();
  void closeWithoutProof();

  AppSettings& _settings;
  bool _isLight;
  Json _securitySummary;
  std::function<void()> _onAuthenticated;
  // Typed texts outlive the smaller sheets, so reopening one shows them again.
  QString _passwordText;
  QString _codeText;
  bool _loading = false;
  bool _biometricStarted = false;
  bool _retrying = false;
  QPointer<QWidget> _options;
  QPointer<QWidget> _notice;
  QPointer<QuillonButton> _retry;
  SmallSheet _smallKind = SmallSheet::None;
  QPointer<QWidget> _small;
  QPointer<QuillonTextField> _smallField;
  QPointer<QuillonButton> _smallPrimary;
  QPointer<QuillonButton> _smallCancel;
};

}  // namespace tellumo::app
