#pragma once

#include <QWidget>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class QuillonButton;
class QuillonTextField;

// The code sheet of a password sign-in that the backend answered with a two-factor request:
// the static-code step or the e-mail step. It only shows and reports; the login page sends.
class LoginTwoFactorSheet final : public QWidget {
  Q_OBJECT

 public:
  LoginTwoFactorSheet(Json userId, bool isStaticCodeStep, QWidget* parent = nullptr);

  [[nodiscard]] const Json& userId() const { return _userId; }
  [[nodiscard]] bool isStaticCodeStep() const { return _isStaticCodeStep; }
  [[nodiscard]] QuillonTextField* codeField() const { return _code; }
  [[nodiscard]] QuillonButton* verifyButton() const { return _verify; }
  // Only in the e-mail step.
  [[nodiscard]] QuillonButton* resendButton() const { return _resend; }
  [[nodiscard]] QuillonButton* cancelButton() const { return _cancel; }

  // Closes the sheet (once); nothing when it is already closing.
  void close();

 signals:
  void verifyRequested(const QString& code);
  void resendRequested();
  void cancelled();

 private:
  Json _userId;
  bool _isStaticCodeStep;
  QuillonTextField* _code = nullptr;
  QuillonButton* _verify = nullptr;
  QuillonButton* _resend = nullptr;
  QuillonButton* _cancel = nullptr;
};

}  // namespace tellumo::app
