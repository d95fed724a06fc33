#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "auth/pages/login_two_factor_sheet.h"
#include "tellumo/engine/json.h"

class QLabel;
class QVariantAnimation;

namespace tellumo::app {

class QuillonButton;
class QuillonTap;
class QuillonTextField;
class SignInWordMark;

// The sign-in screen of sellers; it also offers the seller registration. Ways on: password
// (with the two-factor step the backend may ask for), password reset, Google. Every request
// is a seller's, whatever account signs in.
class LoginPage final : public QWidget {
  Q_OBJECT

 public:
  explicit LoginPage(QWidget* parent = nullptr);
  ~LoginPage() override;

  [[nodiscard]] bool isLoading() const { return _isLoading; }

  [[nodiscard]] QuillonTextField* identifierField() const { return _identifier; }
  [[nodiscard]] QuillonTextField* passwordField() const { return _password; }
  [[nodiscard]] QuillonButton* signInButton() const { return _signIn; }
  [[nodiscard]] QuillonTap* googleButton() const { return _google; }
  [[nodiscard]] QuillonTap* forgotPasswordLink() const { return _forgot; }
  [[nodiscard]] SignInWordMark* wordMark() const { return _wordMark; }
  // The code sheet while one is open.
  [[nodiscard]] LoginTwoFactorSheet* codeSheet() const { return _codeSheet; }

  // Delays between a closing sheet and the next step; tests shorten them (0 restores).
  static void setStepDelaysForTesting(int scalePercent);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build();
  void applyTheme();
  void setLoading(bool loading);
  void readRouteArguments();

  QCoro::Task<void> _login();
  // Stores the session of a sign-in result that holds a user record; false (banner shown)
  // when it does not.
  QCoro::Task<bool> _storeSignedInUser(Json result, bool withProfile, bool setMethod);
  void _navigateToHome();
  void _showSuccessDialog(const QString& message);
  void _show2FABottomSheet(Json userId, bool isStaticCodeStep = true);
  QCoro::Task<void> _verifyCode(QString code);
  QCoro::Task<void> _resendEmail(Json userId);
  QCoro::Task<void> _showForgotPasswordModal();
  QCoro::Task<void> _showVerifyCodeModal(QString email);
  QCoro::Task<void> _showNewPasswordModal(QString email, QString code);
  QCoro::Task<void> _signInWithGoogle();

  bool _isLoading = false;
  bool _argumentsRead = false;
  QLabel* _forgotLabel = nullptr;
  QLabel* _googleLabel = nullptr;
  QWidget* _content = nullptr;
  QuillonTextField* _identifier = nullptr;
  QuillonTextField* _password = nullptr;
  QuillonButton* _signIn = nullptr;
  QuillonTap* _forgot = nullptr;
  QuillonTap* _google = nullptr;
  SignInWordMark* _wordMark = nullptr;
  QPointer<LoginTwoFactorSheet> _codeSheet;
  QVariantAnimation* _entrance = nullptr;
};

}  // namespace tellumo::app
