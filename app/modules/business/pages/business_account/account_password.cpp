// The password change and the account deletion: each a sheet with its password fields, the
// checks before anything is sent, the request and what its reply means.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/security_parts.h"
#include "modules/business/pages/business_account/security_rules.h"
#include "shared/navigation/navigator.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

namespace tellumo::app {

namespace pp = payment_parts;
namespace sp = security_parts;
namespace srules = security_rules;

namespace {

// Builds the two sheets and runs the request behind each. A sheet's confirm button copies the
// typed text into _changePassword or _deleteAccount, which checks it, reads the stored token,
// sends one request and turns the reply into a notification. Both are coroutines whose task the
// button drops, so the outcome shows only through notifications, the sheet closing and
// _securityChangesFinished. That counter goes up once on each path that ends while the page still
// exists. After a wait the page may be gone, so its members are used again only after a check of
// self.
void passwordCloseSheet(QWidget* sheet) {
  // A sheet that was already deleted arrives as null through its QPointer, and one outside any
  // scope yields no scope; in both cases nothing happens.
  if (QuillonBottomSheetScope* scope = sheet ? QuillonBottomSheetScope::of(sheet) : nullptr) {
    scope->closeSheet();
  }
}

// Shared by the confirm and cancel buttons of both sheets. The name becomes the object name.
// Passing a ground colour also turns the text white, while without one the button keeps its
// default colours.
QuillonButton* passwordButton(const QString& label, bool secondary, const char* name,
                              std::function<void()> onPressed,
                              std::optional<QColor> ground = std::nullopt) {
  QuillonButtonOptions options;
  options.label = label;
  options.isSecondary = secondary;
  options.height = 50;
  options.onPressed = std::move(onPressed);
  if (ground) {
    options.backgroundColor = *ground;
    options.foregroundColor = QColor(Qt::white);
  }
  auto* button = new QuillonButton(options);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// The texts of a reply that is no answer to work with: no connection, or no JSON.
QString passwordFailureText(const ApiResponse& reply) {
  // The connection error comes first, because a request without an answer has no body whose JSON
  // could be blamed.
  if (!reply.answered()) return reply.error;
  return reply.jsonError.isEmpty() ? QStringLiteral("The reply is not JSON") : reply.jsonError;
}

}  // namespace

// Returns a label with its obscured field below and hands the field itself back through the out
// parameter, which must not be null. The host has no parent yet, so the caller has to put it into
// a layout.
QWidget* BusinessAccountPage::_buildPasswordField(const QString& label, const QString& hint,
                                                  QuillonTextField** field, bool isLight) {
  (void)isLight;
  auto* host = new QWidget();
  QVBoxLayout* column = pp::column(host, 6);
  column->addWidget(pp::line(label, 14, 600));
  // The eye comes before its field, which it only knows once the field exists.
  auto target = std::make_shared<QPointer<QuillonTextField>>();
  // The click handler is created before either widget exists, so it captures shared holders that
  // are filled in further down. The QPointer inside turns null when its widget is deleted, which
  // the handler checks before use.
  auto eyeRef = std::make_shared<QPointer<QuillonButton>>();
  QuillonButton* eye = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::EyeSlash},
      [target, eyeRef] {
        QuillonTextField* input = *target;
        QuillonButton* button = *eyeRef;
        if (!input || !button) return;
        // Each eye flips only its own field: crossed while hidden, open while shown.
        input->setObscured(!input->isObscured());
        // The icon is read from the state after the flip: a hidden field becomes shown,
        // isObscured() is now false, and the open eye appears.
        button->setIcon(
            QuillonIcon{input->isObscured() ? QuillonGlyph::EyeSlash : QuillonGlyph::Eye});
      },
      QuillonIconButtonOptions{.isSecondary = true, .size = 36});
  eye->setObjectName(QStringLiteral("password_eye"));
  *eyeRef = eye;
  QuillonTextFieldOptions options;
  options.hint = hint;
  // The field starts hidden, which matches the crossed eye the button was created with.
  options.obscureText = true;
  options.suffixIcon = eye;
  auto* input = new QuillonTextField(options);
  *target = input;
  column->addWidget(input);
  *field = input;
  return host;
}

// Only builds and shows the sheet; the typed values are checked in _changePassword once the button
// is pressed. A null context falls back to this page as the anchor.
void BusinessAccountPage::_showChangePasswordModal(QWidget* context, bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("change_password_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(14);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(sp::sheetTitle(QuillonGlyph::Lock, l10n.changePassword()));
  auto* fields = new QWidget();
  QVBoxLayout* fieldColumn = pp::column(fields, 14);
  // Filled in by _buildPasswordField through its out parameter, so they may be used only after the
  // three calls below.
  QuillonTextField* current = nullptr;
  QuillonTextField* next = nullptr;
  QuillonTextField* confirmation = nullptr;
  fieldColumn->addWidget(
      _buildPasswordField(l10n.currentPassword(), l10n.currentPasswordHint(), &current, isLight));
  fieldColumn->addWidget(
      _buildPasswordField(l10n.newPassword(), l10n.newPasswordHint(), &next, isLight));
  fieldColumn->addWidget(_buildPasswordField(l10n.confirmPassword(), l10n.confirmNewPasswordHint(),
                                             &confirmation, isLight));
  current->setObjectName(QStringLiteral("password_current"));
  next->setObjectName(QStringLiteral("password_new"));
  confirmation->setObjectName(QStringLiteral("password_confirmation"));
  fieldColumn->addWidget(pp::wrappedText(l10n.atLeastEightCharacters(), 12, 0.55, isLight));
  column->addWidget(fields);

  // The sheet and the page can disappear independently while the handlers still exist, so the
  // handlers hold guarded pointers to the page, the sheet and the three fields rather than plain
  // ones.
  QPointer self(this);
  QPointer<QWidget> guard(sheet);
  QPointer<QuillonTextField> a(current), b(next), c(confirmation);
  column->addWidget(
      passwordButton(l10n.changePassword(), false, "password_change", [self, guard, a, b, c] {
        QuillonHaptics::lightImpact();
        if (!self || !a || !b || !c) return;
        (void)self->_changePassword(a->text(), b->text(), c->text(), guard);
      }));
  column->addWidget(passwordButton(l10n.cancel(), true, "password_cancel", [guard] {
    QuillonHaptics::lightImpact();
    passwordCloseSheet(guard);
  }));
  (void)QuillonBottomSheet::show(sheet, context ? context : this,
                                 QuillonSheetOptions{.isDismissible = true});
}

// The arguments are taken by value because the coroutine outlives the click that started it, and
// the fields may be deleted while it waits.
QCoro::Task<void> BusinessAccountPage::_changePassword(QString current, QString next,
                                                       QString confirmation,
                                                       QPointer<QWidget> sheet) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString failed = l10n.errorChangingPassword() + QStringLiteral(": ");
  // Runs before the token is read, so input that breaks a rule costs no storage access and no
  // request, and the sheet stays open for a correction.
  const srules::PasswordInput input = srules::checkPasswordChange(current, next, confirmation);
  if (input != srules::PasswordInput::valid) {
    _showSafeNotification(srules::passwordInputMessage(input, l10n), true);
    ++_securityChangesFinished;
    co_return;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  std::optional<QString> userId = _appSettings->userId();
  // An empty stored id counts as missing, so the fallbacks below still get their turn. The order
  // is the settings id, then the profile's username, then its email, and the first one present
  // wins.
  if (userId && userId->isEmpty()) userId.reset();
  // The stand-in records name nobody: their placeholders must not reach the backend.
  if (!userId && _hasRealProfile) userId = json::text(_userData.value("username", Json()));
  if (!userId && _hasRealProfile) userId = json::text(_userData.value("email", Json()));
  if (!userId) {
    _showSafeNotification(failed + QStringLiteral("Exception: User ID not found"), true);
    ++_securityChangesFinished;
    co_return;
  }
  if (!token || token->isEmpty()) {
    _showSafeNotification(l10n.authRequiredLogin(), true);
    ++_securityChangesFinished;
    co_return;
  }
  ApiRequest request =
      StoredToken::request("PUT", QStringLiteral("/api/auth/change-password"), token);
  request.body = Json{{"userId", userId->toStdString()},
                      {"currentPassword", current.toStdString()},
                      {"newPassword", next.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // A 200 without JSON cannot be judged, so it is reported like a lost connection. Another status
  // without JSON, such as a 500, still goes to passwordChangeOutcome, which receives the status as
  // well.
  if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    _showSafeNotification(failed + passwordFailureText(reply), true);
  } else if (const srules::FormOutcome outcome =
                 srules::passwordChangeOutcome(reply.status, reply.json, l10n);
             outcome.done) {
    // The sheet closes only on success. After a failure it stays open with the typed text, so the
    // user can correct it and try again.
    passwordCloseSheet(sheet);
    _showSafeNotification(l10n.passwordChangedSuccess());
  } else {
    _showSafeNotification(outcome.error, true);
  }
  ++_securityChangesFinished;
}

// Asks for the password before the deletion. The text and the field scroll together, while the
// title, the warning and both buttons stay outside the scrolling part and remain visible on a low
// window.
void BusinessAccountPage::_showDeleteAccountModal(QWidget* context, bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Serves both as the anchor of the sheet and as the source of its height limit, so the two refer
  // to the same widget.
  QWidget* anchor = context ? context : this;
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("delete_account_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(12);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(sp::sheetTitle(QuillonGlyph::Trash, l10n.deleteAccount(), sp::kSecurityRed));
  column->addWidget(pp::line(l10n.thisActionCannotBeUndone(), 14, 600, 1.0, sp::kSecurityRed));
  auto* body = new QWidget();
  QVBoxLayout* bodyColumn = pp::column(body, 12);
  bodyColumn->addWidget(pp::wrappedText(l10n.allDataWillBeDeleted(), 14, 0.7, isLight));
  QuillonTextField* password = nullptr;
  bodyColumn->addWidget(
      _buildPasswordField(l10n.confirmPasswordHintDelete(), l10n.password(), &password, isLight));
  password->setObjectName(QStringLiteral("delete_password"));
  bodyColumn->addStretch(1);
  column->addWidget(sp::scrolling(body), 1);

  QPointer self(this);
  QPointer<QWidget> guard(sheet);
  QPointer<QuillonTextField> field(password);
  column->addWidget(passwordButton(
      l10n.deleteAccount(), false, "delete_confirm",
      [self, guard, field] {
        QuillonHaptics::heavyImpact();
        if (self && field) (void)self->_deleteAccount(field->text(), guard);
      },
      sp::kSecurityRed));
  column->addWidget(passwordButton(l10n.cancel(), true, "delete_cancel", [guard] {
    QuillonHaptics::lightImpact();
    passwordCloseSheet(guard);
  }));
  // The sheet may take 65 percent of the anchor's height: 800 gives 520. An anchor that has no
  // height yet counts as 900, which gives 585 rather than a sheet limited to nothing.
  const double height = (anchor->height() > 0 ? anchor->height() : 900) * 0.65;
  (void)QuillonBottomSheet::show(sheet, anchor,
                                 QuillonSheetOptions{.isDismissible = true, .maxHeight = height});
}

// Deletes the account on the backend first and wipes the local data only after the reply confirms
// it, so a refused or failed request leaves preferences and secrets untouched.
QCoro::Task<void> BusinessAccountPage::_deleteAccount(QString password, QPointer<QWidget> sheet) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // As typed: a password of blanks goes to the backend, which decides.
  if (password.isEmpty()) {
    _showSafeNotification(l10n.enterPassword(), true);
    ++_securityChangesFinished;
    co_return;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token || token->isEmpty()) {
    _showSafeNotification(l10n.authRequiredLoginAgain(), true);
    ++_securityChangesFinished;
    co_return;
  }
  // The sheet closes before the request goes out, so later failures appear as notifications on the
  // page and another try means opening the sheet again. The password is this coroutine's own copy
  // and survives the field.
  passwordCloseSheet(sheet);
  _showSafeNotification(l10n.verifyingPassword(), false, true);
  ApiRequest request =
      StoredToken::request("POST", QStringLiteral("/api/auth/account-delete"), token);
  request.body = Json{{"password", password.toStdString()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    _showSafeNotification(
        l10n.errorDeletingAccount() + QStringLiteral(": ") + passwordFailureText(reply), true);
    ++_securityChangesFinished;
    co_return;
  }
  const srules::FormOutcome outcome = srules::deletionOutcome(reply.status, reply.json, l10n);
  if (!outcome.done) {
    _showSafeNotification(outcome.error, true);
    ++_securityChangesFinished;
    co_return;
  }
  // The account is gone: nothing of it stays on this machine, every token key included, and the
  // settings in memory follow the emptied stores.
  if (!PreferenceStore::instance().clear()) {
    // A store that cannot be cleared is only logged. The account no longer exists on the backend,
    // so the remaining clean-up has to go on.
    consoleLine(QStringLiteral("⚠️ Preferences could not be cleared: ") +
                PreferenceStore::instance().lastError());
  }
  const SecureStorage storage;
  // No check of self follows this wait on purpose: the wipe uses only shared stores and locals,
  // and has to finish even when the page is closed meanwhile.
  const bool secretsCleared = co_await storage.deleteAll();
  if (!secretsCleared) {
    consoleLine(QStringLiteral("⚠️ The secure store could not be cleared: ") +
                storage.lastError());
  }
  // Has to come after both stores were cleared, since loading earlier would bring the old user's
  // values back into memory.
  co_await AppSettings::instance().loadUserData();
  if (!self) co_return;
  _showSafeNotification(l10n.accountDeletedSuccess());
  ++_securityChangesFinished;
  // Navigation comes last because it can take this page away, and the notification and the counter
  // above still need it. The predicate accepts no route, so none of the earlier ones is kept.
  if (Navigator* navigator = Navigator::rootOf(this)) {
    navigator->showNamedAndRemoveUntil(QStringLiteral("/"),
                                       [](const RouteSettings&) { return false; });
  }
}

}  // namespace tellumo::app
