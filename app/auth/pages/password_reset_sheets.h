#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

class QuillonButton;
class QuillonTextField;

// The three sheets of a password reset. Each sends its own request and closes with what the
// next one needs: the e-mail sheet with {"email"}, the code sheet with {"code"}, the
// new-password sheet with true. A reply that arrives after its sheet closed changes nothing.
class ForgotPasswordSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit ForgotPasswordSheet(QWidget* parent = nullptr);
  [[nodiscard]] QuillonTextField* emailField() const { return _email; }
  [[nodiscard]] QuillonButton* sendButton() const { return _send; }

 private:
  QCoro::Task<void> _sendCode();
  void refresh();

  QuillonTextField* _email = nullptr;
  QuillonButton* _send = nullptr;
  bool _sending = false;
};

class VerifyResetCodeSheet final : public QWidget {
  Q_OBJECT
 public:
  VerifyResetCodeSheet(QString email, QWidget* parent = nullptr);
  [[nodiscard]] QuillonTextField* codeField() const { return _code; }
  [[nodiscard]] QuillonButton* verifyButton() const { return _verify; }

 private:
  QCoro::Task<void> _verifyCode();
  void refresh();

  QString _email;
  QuillonTextField* _code = nullptr;
  QuillonButton* _verify = nullptr;
  bool _verifying = false;
};

class NewPasswordSheet final : public QWidget {
  Q_OBJECT
 public:
  NewPasswordSheet(QString email, QString code, QWidget* parent = nullptr);
  [[nodiscard]] QuillonTextField* passwordField() const { return _password; }
  [[nodiscard]] QuillonTextField* confirmationField() const { return _confirmation; }
  [[nodiscard]] QuillonButton* resetButton() const { return _reset; }

 private:
  QCoro::Task<void> _resetPassword();
  void refresh();

  QString _email;
  QString _code;
  QuillonTextField* _password = nullptr;
  QuillonTextField* _confirmation = nullptr;
  QuillonButton* _reset = nullptr;
  bool _resetting = false;
};

}  // namespace tellumo::app
