/*
 * Lays out the code-entry sheet once, in the constructor, and from then on only turns user actions
 * into signals: a code to verify, a wish for another e-mail, a cancel. No request is sent and no
 * busy state is kept here, so the receiver of the signals drives what follows and can end the
 * sheet through close(). The step flag is fixed at construction and decides both the description
 * and whether a resend button exists.
 */
#include "auth/pages/login_two_factor_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include "auth/pages/sign_in_layout.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

LoginTwoFactorSheet::LoginTwoFactorSheet(Json userId, bool isStaticCodeStep, QWidget* parent)
    : QWidget(parent), _userId(std::move(userId)), _isStaticCodeStep(isStaticCodeStep) {
  setObjectName(QStringLiteral("login_two_factor_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
  QVBoxLayout* column = signInSheetColumn(this);
  column->addWidget(new DragHandle(this));
  column->addWidget(signInTitleRow(QuillonGlyph::LockShield, l10n.twoFactorAuthentication(), this));
  column->addSpacing(16);
  QLabel* description = signInLabel(isStaticCodeStep ? l10n.pleaseEnter8DigitAuthCode()
                                                     : l10n.verificationCodeDescription(),
                                    14, 400, 0.7, this);
  description->setObjectName(QStringLiteral("sheet_description"));
  description->setAlignment(Qt::AlignHCenter);
  column->addWidget(description);
  column->addSpacing(24);

  // The backend judges the code: the field filters nothing and only limits the length.
  QuillonTextFieldOptions options;
  options.hint = QStringLiteral("00000000");
  options.keyboardType = QuillonKeyboardType::Number;
  // Matches the eight zeros of the hint, so the two change together.
  options.maxLength = 8;
  options.counterText = QString();
  options.textAlign = Qt::AlignHCenter;
  options.autofocus = true;
  options.onSubmitted = [this](const QString& text) { emit verifyRequested(text.trimmed()); };
  _code = new QuillonTextField(std::move(options), this);
  _code->setObjectName(QStringLiteral("code_field"));
  column->addWidget(_code);
  column->addSpacing(24);

  _verify = signInButton(
      l10n.verifyCode(), [this] { emit verifyRequested(_code->text().trimmed()); }, true, 48,
      this);
  _verify->setObjectName(QStringLiteral("verify_button"));
  column->addWidget(_verify);
  column->addSpacing(12);
  // In the static-code step _resend stays null, so users of resendButton() have to test it first.
  if (!isStaticCodeStep) {
    _resend = signInButton(l10n.resendEmail(), [this] { emit resendRequested(); }, false, 48, this);
    _resend->setObjectName(QStringLiteral("resend_button"));
    column->addWidget(_resend);
    column->addSpacing(12);
  }
  _cancel = signInButton(
      l10n.cancel(),
      [this] {
        // Closing comes before the signal, so a handler of cancelled() meets a sheet already on
        // its way out.
        close();
        emit cancelled();
      },
      false, 48, this);
  _cancel->setObjectName(QStringLiteral("cancel_button"));
  column->addWidget(_cancel);
  column->addSpacing(16);
  column->addStretch(1);
}

// Emits nothing itself: cancelled() comes from the Cancel button, not from this call.
void LoginTwoFactorSheet::close() {
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
}

}  // namespace tellumo::app

#include "moc_login_two_factor_sheet.cpp"
