// The account settings sheet's deletion: the confirmation with the password, the request, and
// the sign-out that follows a confirmed deletion.
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "shared/widgets/driver_ui.h"
#include "shared/navigation/navigator.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kDeletionRed(0xFF, 0x3B, 0x30);

}  // namespace

// What is deleted, the password and the two buttons; the field and both buttons rest while the
// request runs.
class DeleteAccountSheet final : public accountsheet::AccountSheetBox {
 public:
  DeleteAccountSheet(AccountSettingsModal* settings, bool light)
      : AccountSheetBox(settings, 0.9), _settings(settings), _light(light) {
    setObjectName(QStringLiteral("delete_account_sheet"));
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(settings);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* body = new QWidget();
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(14);
    content->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Warning, kDeletionRed, 30,
                                                    ui::withAlpha(kDeletionRed, 0.12), 64, 32}),
                       0, Qt::AlignHCenter);
    auto* title =
        ui::wrapped(new ui::Text(t.deleteAccountQuestion(), 22, 700, ui::foreground(light)));
    title->setAlignment(Qt::AlignCenter);
    content->addWidget(title);
    auto* warning = new ui::Text(t.permanentDeleteWarning(), 14, 500, ui::tint(light, 0.6));
    warning->setAlignment(Qt::AlignCenter);
    warning->setWordWrap(true);
    content->addWidget(warning);
    QuillonTextFieldOptions field;
    field.hint = t.enterYourPasswordToConfirm();
    field.prefixIcon = {QuillonGlyph::Lock, 18};
    field.obscureText = true;
    field.showObscureToggle = true;
    _password = new QuillonTextField(field);
    _password->setObjectName(QStringLiteral("delete_password"));
    content->addWidget(_password);
    auto* box = new ui::Panel(
        ui::PanelStyle{ui::withAlpha(kDeletionRed, 0.06), 14, ui::withAlpha(kDeletionRed, 0.2)});
    box->column()->setSpacing(8);
    box->column()->addWidget(new ui::Text(t.whatWillBeDeleted(), 14, 700, ui::foreground(light)));
    for (const QString& line :
         {t.allPersonalInformation(), t.deliveryHistoryAndRecords(), t.vehicleAndPaymentInfo(),
          t.groupMemberships(), t.loginCredentialsAndSettings()}) {
      box->column()->addWidget(_buildDeletedItem(line));
    }
    content->addWidget(box);
    content->addStretch(1);
    // Only the scroll area stretches. The two buttons are added outside it, so they stay in place
    // when the text is longer than the sheet.
    auto* scroll = accountsheet::scrollArea(body);
    column->addWidget(scroll, 1);
    _delete = new QuillonButton();
    _delete->setObjectName(QStringLiteral("delete_confirm"));
    column->addWidget(_delete);
    _cancel = new QuillonButton();
    _cancel->setObjectName(QStringLiteral("delete_cancel"));
    column->addWidget(_cancel);
    // Gives the buttons their first labels and handlers, so it has to come after the field and
    // both buttons are made.
    setDeleting(false);
  }

  [[nodiscard]] bool isDeleting() const { return _isDeleting; }

 private:
  QWidget* _buildDeletedItem(const QString& text) {
    auto* line = ui::row(8);
    line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Close, kDeletionRed, 14}));
    auto* label = new ui::Text(text, 13, 500, ui::tint(_light, 0.7));
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return ui::box(line);
  }

  // Builds both buttons' options anew on each call. While deleting, neither gets an `onPressed`,
  // so a second tap cannot send a second request and Cancel cannot close the sheet.
  void setDeleting(bool deleting) {
    _isDeleting = deleting;
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
    _password->setEnabled(!deleting);
    QuillonButtonOptions remove;
    remove.label = t.deleteAccount();
    remove.height = 48;
    remove.isLoading = deleting;
    remove.backgroundColor = kDeletionRed;
    remove.foregroundColor = Qt::white;
    if (!deleting) remove.onPressed = [this] { (void)press(); };
    _delete->setOptions(remove);
    QuillonButtonOptions cancel;
    cancel.label = t.cancel();
    cancel.isSecondary = true;
    cancel.height = 48;
    if (!deleting) {
      cancel.onPressed = [this] {
        QuillonHaptics::lightImpact();
        accountsheet::closeSheetOf(this);
      };
    }
    _cancel->setOptions(cancel);
  }

  // Runs one attempt: checks the field, blocks the sheet, hands the password to the settings
  // sheet's _deleteAccount and unblocks afterwards. That method shows the result itself and
  // returns nothing, so the outcome is read from whether this sheet is still open.
  QCoro::Task<void> press() {
    QPointer<QWidget> self(this);
    // Only an empty or blank field is refused; the password itself goes as typed.
    const QString password = _password->text();
    if (password.trimmed().isEmpty()) {
      TopNotification::error(this, AppLocalizations::ofOrEnglish(this).pleaseEnterYourPassword());
      co_return;
    }
    setDeleting(true);
    if (!_settings) co_return;
    QCoro::Task<void> deleting = _settings->_deleteAccount(password, self);
    co_await deleting;
    // After a confirmed deletion _deleteAccount has closed this sheet, so it stays blocked; after
    // a refusal it is still open and can be tried again. `self` is tested first because the sheet
    // may have been destroyed during the wait.
    if (self && accountsheet::stillOpen(this)) setDeleting(false);
  }

  QPointer<AccountSettingsModal> _settings;
  bool _light;
  QuillonTextField* _password;
  QuillonButton* _delete;
  QuillonButton* _cancel;
  bool _isDeleting = false;
};

QCoro::Task<void> AccountSettingsModal::_showDeleteAccountConfirmation() {
  QCoro::Task<void> shown = showOptionSheet(new DeleteAccountSheet(this, _isLightMode));
  co_await shown;
}

// Sends the deletion and, on status 200, clears the local sign-in and goes to the login page. The
// coroutine may outlive the settings sheet it belongs to, so what it needs from `this` is taken
// before the first co_await and later uses go through QPointers. Messages appear on
// `confirmation`; once that is closed, none is shown.
QCoro::Task<void> AccountSettingsModal::_deleteAccount(QString password,
                                                       QPointer<QWidget> confirmation) {
  QPointer self(this);
  // Both sheets may be gone by the time the answer comes; the navigator stays.
  QPointer<Navigator> navigator = _navigator ? _navigator.data() : Navigator::rootOf(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // Copies of the texts, since they may be shown after this sheet is gone.
  const QString deleted = t.accountDeletedSuccessfully();
  const QString refused = t.failedToDeleteAccount();
  const QString retry = t.failedToDeleteAccountTryAgain();
  const QString noToken = t.authTokenNotFound();
  // Asked anew at each use, as the sheet can close during any of the waits. The captured reference
  // is to the parameter, which lives in the coroutine's frame as long as the lambda does.
  const auto confirmationOpen = [&confirmation] {
    return confirmation && accountsheet::stillOpen(confirmation);
  };
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  // Without a token no request goes out and nothing stored is touched; press() then unblocks the
  // sheet.
  if (!token || token->isEmpty()) {
    if (confirmationOpen()) TopNotification::error(confirmation, noToken);
    co_return;
  }
  ApiRequest request =
      StoredToken::request("POST", QStringLiteral("/api/auth/account-delete"), token);
  request.body = Json{{"password", password.toStdString()}};
  QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await call;
  // The status alone decides; the body of a 200 is not read. The account is gone on the backend by
  // now, so the clean-up runs without asking whether either sheet still exists.
  if (reply.status == 200) {
    consoleLine(QStringLiteral("✅ Account deleted"));
    // The results of these steps are dropped, so one that reports failure does not keep the later
    // ones, or the login page, from their turn.
    QCoro::Task<bool> signOut = AppSettings::instance().logout();
    (void)co_await signOut;
    (void)PreferenceStore::instance().clear();
    const SecureStorage storage;
    QCoro::Task<bool> removeToken = storage.remove(QStringLiteral("auth_token"));
    (void)co_await removeToken;
    QCoro::Task<bool> removeCode = storage.remove(QStringLiteral("two_factor_code"));
    (void)co_await removeCode;
    // The message goes out before its sheet is closed, and the confirmation closes before the
    // settings sheet it was opened from.
    if (confirmationOpen()) {
      TopNotification::success(confirmation, deleted);
      accountsheet::closeSheetOf(confirmation);
    }
    if (self && open()) accountsheet::closeSheetOf(this);
    if (navigator) {
      // The predicate answers false for every route, so no signed-in page is picked to stay under
      // the login page.
      navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                         [](const RouteSettings&) { return false; });
    }
    co_return;
  }
  // The retry text stands when no answer came or the body is not JSON. With JSON, the backend's
  // `message` is used if it is text, else the refusal text: a 401 with an empty object gives
  // `refused`, a 502 with an HTML page gives `retry`.
  QString failure = retry;
  if (reply.answered() && reply.hasJson()) {
    const Json* message = json::first(reply.json, {"message"});
    failure = message ? json::text(*message).value_or(refused) : refused;
  }
  consoleLine(
      QStringLiteral("❌ Account not deleted: ") +
      (reply.answered() ? QStringLiteral("HTTP ") + QString::number(reply.status) : reply.error));
  if (confirmationOpen()) TopNotification::error(confirmation, failure);
}

}  // namespace tellumo::app
