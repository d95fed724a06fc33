// Two-factor sign-in: the switch of the security sheet, the setup sheet that takes the code and
// the password, the password check and the save through the profile update.
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/security_parts.h"
#include "modules/business/pages/business_account/security_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/stored_token.h"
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

// Wait between closing the setup sheet after a successful save and emptying its fields.
constexpr int kReleaseDelayMs = 100;

// Accepts null and a sheet that has no scope; both simply do nothing.
void twoFactorCloseSheet(QWidget* sheet) {
  if (QuillonBottomSheetScope* scope = sheet ? QuillonBottomSheetScope::of(sheet) : nullptr) {
    scope->closeSheet();
  }
}

// The setup sheet: the code, the password with its eye, Enable and Cancel. It owns what was
// typed; both fields are emptied when it is done with them.
class TwoFactorSetupSheet final : public QWidget {
 public:
  // The sheet has no parent while it is being built, so language and theme are asked of the page.
  // The refresh callback is kept for as long as the sheet lives, because one sheet can submit more
  // than once.
  TwoFactorSetupSheet(BusinessAccountPage* page, BusinessAccountPage::SecurityRefresh refresh)
      : _page(page), _refresh(std::move(refresh)) {
    setObjectName(QStringLiteral("two_factor_setup_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
    column->addWidget(sp::sheetTitle(QuillonGlyph::ShieldCheck, l10n.enable2FA()));
    column->addWidget(
        pp::wrappedText(l10n.addExtraLayerSecurity(), 14, 0.6, QuillonTheme::isLight(page)));
    column->addSpacing(6);
    column->addWidget(pp::line(l10n.twoFACode(), 14, 600));

    QuillonTextFieldOptions code;
    code.hint = l10n.tr(QStringLiteral("12345678"));
    code.keyboardType = QuillonKeyboardType::Number;
    code.maxLength = 8;
    code.counterText = QString();
    code.textAlign = Qt::AlignCenter;
    code.style = QuillonTextStyle{28, 700, 8.0, {}};
    _code = new QuillonTextField(code);
    _code->setObjectName(QStringLiteral("two_factor_code"));
    column->addWidget(_code);

    column->addWidget(pp::line(l10n.confirmPassword(), 14, 600));
    QuillonTextFieldOptions password;
    password.hint = l10n.enterPassword();
    password.obscureText = true;
    // The eye is created before the field that carries it. That works because flipHidden touches
    // _password only on a press, when the constructor has long set it.
    _eye = QuillonButton::icon(
        QuillonIcon{QuillonGlyph::Eye}, [this] { flipHidden(); },
        QuillonIconButtonOptions{.isSecondary = true, .size = 36});
    _eye->setObjectName(QStringLiteral("two_factor_eye"));
    password.suffixIcon = _eye;
    _password = new QuillonTextField(password);
    _password->setObjectName(QStringLiteral("two_factor_password"));
    column->addWidget(_password);
    column->addStretch(1);

    QPointer<TwoFactorSetupSheet> self(this);
    QuillonButtonOptions enable;
    enable.label = l10n.enable2FA();
    enable.height = 50;
    // _enable2FA takes its arguments by value, so it keeps its own copies of both texts while it
    // waits, even if the fields are emptied meanwhile. _refresh is copied rather than moved: after
    // a refused password the sheet stays open and Enable can be pressed again.
    enable.onPressed = [self] {
      if (!self || !self->_page) return;
      QuillonHaptics::lightImpact();
      // As typed: neither the code nor the password is trimmed.
      (void)self->_page->_enable2FA(self->_code->text(), self->_password->text(), self->_refresh,
                                    QPointer<QWidget>(self.data()));
    };
    auto* enableButton = new QuillonButton(enable);
    enableButton->setObjectName(QStringLiteral("two_factor_enable"));
    column->addWidget(enableButton);
    QuillonButtonOptions cancel;
    cancel.label = l10n.cancel();
    cancel.isSecondary = true;
    cancel.height = 50;
    cancel.onPressed = [self] {
      if (!self) return;
      QuillonHaptics::lightImpact();
      twoFactorCloseSheet(self);
      // Empties the fields on the next pass of the event loop, once the close call has returned.
      // With self as the context, the timer is dropped if the sheet is destroyed first.
      QTimer::singleShot(0, self, [self] {
        if (self) self->release();
      });
    };
    auto* cancelButton = new QuillonButton(cancel);
    cancelButton->setObjectName(QStringLiteral("two_factor_cancel"));
    column->addWidget(cancelButton);
  }

  [[nodiscard]] bool passwordHidden() const { return _hidden; }

  // Forgets what was typed.
  void release() {
    // Runs after Cancel and after a saved code. A refused attempt leaves both fields as they are,
    // so the seller can correct them and try again.
    _code->setText(QString());
    _password->setText(QString());
  }

 private:
  void flipHidden() {
    _hidden = !_hidden;
    _password->setObscured(_hidden);
    // An open eye while the password is hidden, a crossed one while it shows.
    _eye->setIcon(QuillonIcon{_hidden ? QuillonGlyph::Eye : QuillonGlyph::EyeSlash});
  }

  // The page is not owned and may go first; the Enable callback checks this pointer before using
  // it.
  QPointer<BusinessAccountPage> _page;
  // Takes a function that applies a change to the page's data, and is called only once the backend
  // has accepted that change.
  BusinessAccountPage::SecurityRefresh _refresh;
  QuillonTextField* _code;
  QuillonTextField* _password;
  QuillonButton* _eye;
  // Must start out equal to the obscureText given to the password field, or the first press on the
  // eye would seem to do nothing.
  bool _hidden = true;
};

}  // namespace

// Switching on only opens the setup sheet, and _enable2FA does the saving from there. Switching
// off needs neither code nor password: it saves a zero flag together with a null code.
QCoro::Task<void> BusinessAccountPage::_toggle2FA(bool enable, SecurityRefresh refresh) {
  QPointer self(this);
  if (enable) {
    // Nothing changes until the setup sheet has saved the code.
    _show2FASetupModal(this, std::move(refresh));
    co_return;
  }
  Json fields = Json::object();
  fields["has_2fa_enabled"] = 0;
  fields["twofa"] = nullptr;
  const bool accepted = co_await _updateUserData(fields);
  if (!self) co_return;
  if (accepted) {
    // The local profile changes only after the save was accepted, so a refused switch-off leaves
    // _userData as it was.
    refresh([this] {
      _userData["has_2fa_enabled"] = 0;
      _userData["twofa"] = nullptr;
    });
    _showSafeNotification(AppLocalizations::ofOrEnglish(this).twoFADisabledSuccess());
  }
  // Counts the finished attempt whether it was accepted or not. The switch-on path returned
  // earlier and is counted in _enable2FA instead.
  ++_securityChangesFinished;
}

void BusinessAccountPage::_show2FASetupModal(QWidget* context, SecurityRefresh refresh) {
  auto* sheet = new TwoFactorSetupSheet(this, std::move(refresh));
  // The sheet may take 70 % of the page's height: a page 800 high gives 560. A page without a
  // height yet counts as 900, which gives 630.
  const double height = (this->height() > 0 ? this->height() : 900) * 0.7;
  (void)QuillonBottomSheet::show(sheet, context ? context : this,
                                 QuillonSheetOptions{.isDismissible = true, .maxHeight = height});
}

// Checks the input, has the password confirmed, saves the code, and only then updates the local
// profile and closes the sheet. Code, password and callback come by value because a reference
// could dangle across the waits; the sheet comes as a guarded pointer because it may be closed
// meanwhile.
QCoro::Task<void> BusinessAccountPage::_enable2FA(QString code, QString password,
                                                  SecurityRefresh refresh,
                                                  QPointer<QWidget> sheet) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Input that fails the rules is reported here, before any request is sent, and the sheet stays
  // open.
  const srules::TwoFactorInput input = srules::checkTwoFactorInput(code, password);
  if (input != srules::TwoFactorInput::valid) {
    _showSafeNotification(srules::twoFactorInputMessage(input, l10n), true);
    ++_securityChangesFinished;
    co_return;
  }
  // The save carries no password: the backend confirms it first.
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest check =
      StoredToken::request("POST", QStringLiteral("/api/auth/verify-password"), token);
  check.body = Json{{"password", password.toStdString()}};
  const ApiResponse checked = co_await ApiClient::send(std::move(check));
  if (!self) co_return;
  // The text handed on for a failed check: an answer with status 503 gives "HTTP 503". Without an
  // answer it is the transport error, or the JSON error when the former is empty.
  const QString reason = checked.answered()
                             ? QStringLiteral("HTTP %1").arg(checked.status)
                             : (checked.error.isEmpty() ? checked.jsonError : checked.error);
  // An answer without JSON is passed on as a null value, so the outcome is judged from status and
  // reason.
  const srules::FormOutcome confirmed = srules::passwordCheckOutcome(
      checked.status, checked.hasJson() ? checked.json : Json(), reason, l10n);
  if (!confirmed.done) {
    _showSafeNotification(confirmed.error, true);
    ++_securityChangesFinished;
    co_return;
  }
  Json fields = Json::object();
  fields["has_2fa_enabled"] = 1;
  // Saved as text, not as a number, so a code such as 00123456 keeps its leading zeros.
  fields["twofa"] = code.toStdString();
  const bool accepted = co_await _updateUserData(fields);
  if (!self) co_return;
  if (accepted) {
    refresh([this, code] {
      _userData["has_2fa_enabled"] = 1;
      _userData["twofa"] = code.toStdString();
    });
    twoFactorCloseSheet(sheet);
    if (sheet) {
      QPointer<QWidget> typed = sheet;
      // The page is the timer's context, so nothing fires once the page is gone, and typed is null
      // if the sheet was destroyed within the 100 ms. The cast is needed because the sheet arrives
      // here as a plain QWidget; on null it yields null.
      QTimer::singleShot(kReleaseDelayMs, this, [typed] {
        if (auto* setup = dynamic_cast<TwoFactorSetupSheet*>(typed.data())) setup->release();
      });
    }
    _showSafeNotification(l10n.twoFAEnabledSuccess());
  }
  // Each ending reached while the page still exists raises this counter once: bad input, refused
  // password, refused save and success alike.
  ++_securityChangesFinished;
}

}  // namespace tellumo::app
