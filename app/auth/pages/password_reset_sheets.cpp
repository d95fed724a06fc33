/*
 * Carries a password reset through three sheets: one asks for the e-mail, one for the code sent to
 * it, one for the new password. Each sheet checks its input locally, posts it without a session,
 * and on success closes with a value for the next step; on failure it stays open and shows a
 * notification. No state is shared between the sheets, so the e-mail and later the code are passed
 * in through the constructors. Within a sheet, a busy flag and refresh() keep the primary button
 * in step with the running request.
 */
#include "auth/pages/password_reset_sheets.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "auth/pages/sign_in_layout.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Anonymous: a reset must not carry whatever session this machine still holds.
QCoro::Task<ApiResponse> postAnonymous(QString path, Json body) {
  // The body has to be a JSON object, since a key is added to it here. The function is no
  // coroutine itself: it moves the finished request into send() and returns that task for the
  // caller to await.
  ApiRequest request;
  request.method = "POST";
  request.path = std::move(path);
  body["isMovexaMode"] = false;
  request.body = std::move(body);
  request.signedIn = false;
  return ApiClient::send(std::move(request));
}

// The order of the tests matters: a timeout gets its own text before the general case of no
// answer. The last line assumes that the caller has already found the reply answered but without
// JSON, so calling this for a good reply would give a wrong text.
QString resetTransportText(const ApiResponse& reply) {
  if (reply.timedOut) return QStringLiteral("Request timeout");
  if (!reply.answered()) return reply.error;
  return QStringLiteral("The reply is not JSON");
}

// Gives an empty string when "message" is absent or not a string; callers take that as the sign to
// show their own localized text.
QString replyMessage(const ApiResponse& reply) {
  const Json message = reply.member("message");
  return message.is_string() ? QString::fromStdString(message.get<std::string>()) : QString();
}

void showTransportError(QWidget* context, const ApiResponse& reply) {
  TopNotification::error(context, AppLocalizations::ofOrEnglish(context).errorPrefix() +
                                      QStringLiteral(": ") + resetTransportText(reply));
}

// Head of every reset sheet: grip, icon and title, the centred description.
QVBoxLayout* buildHead(QWidget* sheet, QuillonGlyph glyph, const QString& title,
                       const QString& description, double opacity) {
  QVBoxLayout* column = signInSheetColumn(sheet);
  column->addWidget(new DragHandle(sheet));
  column->addWidget(signInTitleRow(glyph, title, sheet));
  column->addSpacing(16);
  QLabel* text = signInLabel(description, 14, 400, opacity, sheet);
  text->setObjectName(QStringLiteral("sheet_description"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  column->addSpacing(24);
  return column;
}

// Tail of every reset sheet: the primary button, 12 px, Cancel, 16 px.
void buildTail(QWidget* sheet, QVBoxLayout* column, QuillonButton* primary) {
  column->addSpacing(24);
  column->addWidget(primary);
  column->addSpacing(12);
  QuillonButton* cancel = signInButton(
      AppLocalizations::ofOrEnglish(sheet).cancel(),
      [sheet] {
        // The scope is looked up at the press, not while the sheet is still being built. Closing
        // without a value sets a cancel apart from a success, which passes one.
        if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
      },
      false, 48, sheet);
  cancel->setObjectName(QStringLiteral("cancel_button"));
  column->addWidget(cancel);
  column->addSpacing(16);
  column->addStretch(1);
}

// Changes three options on a copy of the current ones, so size and style survive. While busy the
// button has no handler, so a second press cannot start a second request; the action passed in is
// then dropped, and the call with busy false has to supply it again.
void setBusy(QuillonButton* button, bool busy, const QString& label,
             std::function<void()> action) {
  QuillonButtonOptions options = button->options();
  options.label = label;
  options.isLoading = busy;
  options.onPressed = busy ? std::function<void()>() : std::move(action);
  button->setOptions(std::move(options));
}

// The value differs by sheet: an object with "email", an object with "code", or plain true.
// Whoever opens a sheet relies on that shape.
void closeResetSheetWith(QWidget* sheet, Json value) {
  if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(std::move(value));
}

}  // namespace

// --- e-mail ------------------------------------------------------------------------------

ForgotPasswordSheet::ForgotPasswordSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("forgot_password_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
  QVBoxLayout* column = buildHead(this, QuillonGlyph::LockRotate, l10n.forgotPassword(),
                                  l10n.enterEmailToResetPassword(), 0.7);
  QuillonTextFieldOptions options;
  options.hint = l10n.yourEmailCom();
  options.prefixIcon = QuillonIcon{QuillonGlyph::Mail};
  options.keyboardType = QuillonKeyboardType::Email;
  options.autofocus = true;
  _email = new QuillonTextField(std::move(options), this);
  _email->setObjectName(QStringLiteral("email_field"));
  column->addWidget(_email);
  // Created without a handler; refresh() at the end of the constructor installs it, which is why
  // _send must be set before that call.
  _send = signInButton(l10n.sendResetLink(), {}, true, 48, this);
  _send->setObjectName(QStringLiteral("primary_button"));
  buildTail(this, column, _send);
  refresh();
}

void ForgotPasswordSheet::refresh() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The look of this one changes its label instead of spinning.
  QuillonButtonOptions options = _send->options();
  options.label = _sending ? l10n.sending() : l10n.sendResetLink();
  options.onPressed = _sending ? std::function<void()>() : [this] { (void)_sendCode(); };
  _send->setOptions(std::move(options));
}

QCoro::Task<void> ForgotPasswordSheet::_sendCode() {
  // The sheet can be destroyed while the request runs, and the coroutine would still resume. The
  // guard is tested right after the wait, before any member is touched.
  QPointer self(this);
  const QString email = _email->text().trimmed();
  if (email.isEmpty() || !email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.'))) {
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).pleaseEnterYourEmail());
    co_return;
  }
  _sending = true;
  refresh();
  Json body = Json::object();
  body["email"] = email.toStdString();
  const ApiResponse reply =
      co_await postAnonymous(QStringLiteral("/api/auth/forgot-password"), std::move(body));
  if (!self) co_return;
  // Reset before the outcome is examined, so the button works again on every path that leaves the
  // sheet open.
  _sending = false;
  refresh();
  if (!reply.answered()) {
    showTransportError(this, reply);
  } else if (reply.status == 200) {
    // Status 200 alone counts as success here and the body is not read, unlike in the two later
    // sheets. The trimmed address is handed on, so the next steps use exactly what was sent.
    closeResetSheetWith(this, Json{{"email", email.toStdString()}});
  } else {
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).failedToSendResetCode());
  }
}

// --- code --------------------------------------------------------------------------------

VerifyResetCodeSheet::VerifyResetCodeSheet(QString email, QWidget* parent)
    : QWidget(parent), _email(std::move(email)) {
  setObjectName(QStringLiteral("verify_reset_code_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
  QVBoxLayout* column =
      buildHead(this, QuillonGlyph::ShieldCheck, l10n.verifyCode(),
                l10n.enter8DigitCodeSentTo() + QLatin1Char(' ') + _email, 0.6);
  _code = QuillonTextField::code(this);
  _code->setObjectName(QStringLiteral("code_field"));
  column->addWidget(_code);
  _verify = signInButton(l10n.verifyCode(), {}, true, 48, this);
  _verify->setObjectName(QStringLiteral("primary_button"));
  buildTail(this, column, _verify);
  refresh();
}

void VerifyResetCodeSheet::refresh() {
  setBusy(_verify, _verifying, AppLocalizations::ofOrEnglish(this).verifyCode(),
          [this] { (void)_verifyCode(); });
}

QCoro::Task<void> VerifyResetCodeSheet::_verifyCode() {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString code = _code->text().trimmed();
  // Counted after trimming: "12345678 " passes, "1234567" does not. Whether the characters are
  // digits is not tested at this point.
  if (code.size() != 8) {
    TopNotification::error(this, l10n.pleaseEnterThe8DigitCode());
    co_return;
  }
  _verifying = true;
  refresh();
  Json body = Json::object();
  body["email"] = _email.toStdString();
  body["code"] = code.toStdString();
  const ApiResponse reply =
      co_await postAnonymous(QStringLiteral("/api/auth/verify-reset-code"), std::move(body));
  if (!self) co_return;
  _verifying = false;
  refresh();
  // Fetched anew after the wait, so the texts below do not depend on the reference taken before
  // it.
  const AppLocalizations& tr = AppLocalizations::ofOrEnglish(this);
  // Four outcomes. No answer, or a 200 without JSON, is a transport error; a 200 that reports
  // success closes the sheet; a 200 that reports failure shows the backend's message if there is
  // one; any other status shows the fixed text and ignores the message.
  if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    showTransportError(this, reply);
  } else if (reply.status == 200 && reply.success()) {
    // The code travels on because the final request has to present it again.
    closeResetSheetWith(this, Json{{"code", code.toStdString()}});
  } else if (reply.status == 200) {
    const QString message = replyMessage(reply);
    TopNotification::error(this, message.isEmpty() ? tr.invalidOrExpiredCode() : message);
  } else {
    TopNotification::error(this, tr.invalidOrExpiredCode());
  }
}

// --- new password ------------------------------------------------------------------------

NewPasswordSheet::NewPasswordSheet(QString email, QString code, QWidget* parent)
    : QWidget(parent), _email(std::move(email)), _code(std::move(code)) {
  setObjectName(QStringLiteral("new_password_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
  QVBoxLayout* column = buildHead(this, QuillonGlyph::LockRotate, l10n.newPassword(),
                                  l10n.enterYourNewPassword(), 0.7);
  _password = QuillonTextField::password(l10n.newPassword(), QuillonIcon{QuillonGlyph::Lock},
                                         true, {}, this);
  _password->setObjectName(QStringLiteral("new_password_field"));
  column->addWidget(_password);
  column->addSpacing(16);
  _confirmation = QuillonTextField::password(l10n.confirmNewPassword(),
                                             QuillonIcon{QuillonGlyph::Lock}, false, {}, this);
  _confirmation->setObjectName(QStringLiteral("confirm_password_field"));
  column->addWidget(_confirmation);
  _reset = signInButton(l10n.resetPassword(), {}, true, 48, this);
  _reset->setObjectName(QStringLiteral("primary_button"));
  buildTail(this, column, _reset);
  refresh();
}

void NewPasswordSheet::refresh() {
  setBusy(_reset, _resetting, AppLocalizations::ofOrEnglish(this).resetPassword(),
          [this] { (void)_resetPassword(); });
}

QCoro::Task<void> NewPasswordSheet::_resetPassword() {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Not trimmed, unlike the e-mail and the code: spaces are part of a password and count towards
  // its length.
  const QString password = _password->text();
  // Length is tested before equality, so a seven-character password with a differing confirmation
  // reports only the length.
  if (password.size() < 8) {
    TopNotification::error(this, l10n.passwordMustBeAtLeast8Chars());
    co_return;
  }
  if (_confirmation->text() != password) {
    TopNotification::error(this, l10n.passwordsDoNotMatch());
    co_return;
  }
  _resetting = true;
  refresh();
  Json body = Json::object();
  // E-mail and code go along with the new password, as the request carries no session that could
  // tie it to the earlier steps.
  body["email"] = _email.toStdString();
  body["code"] = _code.toStdString();
  body["newPassword"] = password.toStdString();
  const ApiResponse reply =
      co_await postAnonymous(QStringLiteral("/api/auth/reset-password"), std::move(body));
  if (!self) co_return;
  _resetting = false;
  refresh();
  const AppLocalizations& tr = AppLocalizations::ofOrEnglish(this);
  if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    showTransportError(this, reply);
  } else if (reply.status == 200 && reply.success()) {
    // Nothing is left to hand on, so a bare true marks the finished reset.
    closeResetSheetWith(this, true);
  } else if (reply.status == 200) {
    const QString message = replyMessage(reply);
    TopNotification::error(this, message.isEmpty() ? tr.failedToResetPassword() : message);
  } else {
    TopNotification::error(this, tr.failedToResetPassword());
  }
}

}  // namespace tellumo::app

#include "moc_password_reset_sheets.cpp"
