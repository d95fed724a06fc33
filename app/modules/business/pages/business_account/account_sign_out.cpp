// The seller's sign-out: a confirmation, then the backend is told as far as it can be reached,
// both stores on this machine are emptied, the session in memory ends and the login page is
// all that is left.
#include <QVBoxLayout>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/security_parts.h"
#include "shared/navigation/navigator.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace pp = payment_parts;
namespace sp = security_parts;

// Builds the confirmation sheet and shows it over the given context, or over the page itself when
// context is null. Nothing is signed out here: the red button hands over to _performSignOut, while
// Cancel only closes the sheet.
void BusinessAccountPage::_showSignOutModal(QWidget* context, bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("sign_out_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(14);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(sp::sheetTitle(QuillonGlyph::Power, l10n.signOut()));
  column->addSpacing(8);
  column->addWidget(pp::iconTile(QuillonGlyph::ExitSquare, sp::kSecurityRed, 72), 0,
                    Qt::AlignHCenter);
  QWidget* message = pp::wrappedText(l10n.signOutConfirm(), 15, 0.7, isLight, Qt::AlignCenter);
  message->setObjectName(QStringLiteral("sign_out_message"));
  column->addWidget(message);
  column->addSpacing(8);

  // The button callbacks run later, when the page or the sheet may already be gone. Guarded
  // pointers turn null in that case, whereas a captured raw pointer would dangle.
  QPointer self(this);
  QPointer<QWidget> confirmation(sheet);
  QuillonButtonOptions confirm;
  confirm.label = l10n.signOut();
  confirm.height = 50;
  confirm.backgroundColor = sp::kSecurityRed;
  confirm.foregroundColor = QColor(Qt::white);
  confirm.onPressed = [self, confirmation] {
    QuillonHaptics::heavyImpact();
    // The task is dropped on purpose: a QCoro task starts at once and runs to its end without
    // anyone awaiting it.
    if (self) (void)self->_performSignOut(confirmation);
  };
  auto* confirmButton = new QuillonButton(confirm);
  confirmButton->setObjectName(QStringLiteral("sign_out_confirm"));
  column->addWidget(confirmButton);
  QuillonButtonOptions cancel;
  cancel.label = l10n.cancel();
  cancel.isSecondary = true;
  cancel.height = 50;
  cancel.onPressed = [confirmation] {
    QuillonHaptics::lightImpact();
    if (!confirmation) return;
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(confirmation)) {
      scope->closeSheet();
    }
  };
  auto* cancelButton = new QuillonButton(cancel);
  cancelButton->setObjectName(QStringLiteral("sign_out_cancel"));
  column->addWidget(cancelButton);
  (void)QuillonBottomSheet::show(sheet, context ? context : this);
}

// Runs in a fixed order: close the sheet, read the token, tell the backend, empty both stores,
// reset the session in memory, then navigate. The token has to be read before the stores are
// emptied, because _getStoredToken looks in secure storage first.
QCoro::Task<void> BusinessAccountPage::_performSignOut(QPointer<QWidget> sheet) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Put together before the first co_await, so the failure branch needs no further lookup through
  // the page.
  const QString failed = l10n.errorSigningOut() + QStringLiteral(": ");
  // One confirmation starts one sign-out: the sheet goes before anything else.
  if (sheet) {
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
  }
  _showSafeNotification(l10n.signingOut(), false, true);
  const std::optional<QString> token = co_await _getStoredToken();
  // A page that goes away during the token read ends the sign-out here, with nothing cleared. Past
  // this point the work goes on without the page, and each use of a member is guarded by self.
  if (!self) co_return;
  if (token) {
    // Only told: whatever the backend answers, the sign-out on this machine goes on.
    ApiRequest request = StoredToken::request("POST", QStringLiteral("/api/auth/logout"), token);
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    // Status 200 alone is not enough: the body must also carry success as the boolean true. Any
    // other answer is only logged, with its status and message.
    if (reply.status == 200 && reply.member("success") == Json(true)) {
      consoleLine(QStringLiteral("✅ Signed out on the server"));
    } else if (reply.answered()) {
      consoleLine(QStringLiteral("⚠️ Server sign-out answered %1: %2")
                      .arg(reply.status)
                      .arg(reply.message(QStringLiteral("no message"))));
    } else {
      consoleLine(QStringLiteral("⚠️ Server sign-out failed: ") + reply.error);
    }
  }
  PreferenceStore& preferences = PreferenceStore::instance();
  // Both stores are emptied before either result is looked at, so a failure in the preferences
  // does not keep the secrets from being deleted.
  const bool preferencesCleared = preferences.clear();
  const SecureStorage storage;
  const bool secretsCleared = co_await storage.deleteAll();
  if (!preferencesCleared || !secretsCleared) {
    // When both stores failed, the preferences' error is the one shown. The method then stops
    // before the session reset and the login page, so the seller stays on this page with the
    // message.
    const QString why = preferencesCleared ? storage.lastError() : preferences.lastError();
    if (self) _showSafeNotification(failed + why, true);
    if (self) ++_securityChangesFinished;
    co_return;
  }
  const bool loggedOut = co_await AppSettings::instance().logout();
  if (!loggedOut) consoleLine(QStringLiteral("⚠️ The session in memory was reset with errors"));
  // The store is empty now: the theme, language and text size held in memory go back to their
  // defaults with it, so that the next sign-in of this run does not wear this seller's.
  co_await AppSettings::instance().loadUserData();
  if (!self) co_return;
  // With a null profile and loading switched off, _rebuild shows the "unable to load" text instead
  // of the old seller's sections. The members are settled before the navigation, which removes
  // this page's route.
  _userData = Json();
  _isLoading = false;
  _rebuild();
  ++_securityChangesFinished;
  if (Navigator* navigator = Navigator::rootOf(this)) {
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const RouteSettings&) { return false; });
  }
}

}  // namespace tellumo::app
